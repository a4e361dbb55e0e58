/// @file
/// Reading the debugger's command line.
#include "debugger/startup_options.h"

#include "foundations/error_reporter.h"

namespace {

/// Reports one parameter message; true when it asks for the usage text.
bool parameterMessage(ERROR_REPORTER* reporter, const char* key, int position, const char* text) {
    if (reporter == nullptr)
        return true;
    // A position of 0 means none: the message then takes the text alone, otherwise the position
    // comes first and the text second. What the reporter returns decides whether the caller asks
    // for the usage text.
    return position > 0 ? reporter->report(key, position, text) : reporter->report(key, text);
}

} // namespace

// One index walks the arguments and `value` moves the same index, so an option's value is never
// scanned as an option: in "-grp -cons", "-cons" becomes a group name and the console mode stays
// unset.
CStartupOptions scanStartupArguments(const std::vector<std::string>& arguments,
                                     ERROR_REPORTER* reporter) {
    CStartupOptions options;
    const std::size_t count = arguments.size();
    // An option left without its value names itself; the scan then ends, nothing follows it.
    auto value = [&](std::size_t& i) -> const std::string* {
        if (i + 1 >= count) {
            if (parameterMessage(reporter, "ALL_waiting_for_parameter", 0, arguments[i].c_str()))
                options.usageRequested = true;
            return nullptr;
        }
        // The index moves onto the value before it is read, so the loop's own increment goes past
        // it, and a caller that reports `i` afterwards gives the position of the value, not of the
        // option.
        return &arguments[++i];
    };
    // The first model file is kept; a second one, bare or after -ftv0, is reported as an error and
    // dropped.
    auto modelFile = [&](const std::string& file, std::size_t position) {
        if (options.modelFile) {
            if (parameterMessage(reporter, "ALL_parameter_error", static_cast<int>(position),
                                 file.c_str()))
                options.usageRequested = true;
            return;
        }
        options.modelFile = file;
    };
    for (std::size_t i = 1; i < count; ++i) {
        const std::string& arg = arguments[i];
        if (arg == "-lang") {
            if (const std::string* text = value(i)) {
                LANGUAGE language = LANG_NONE;
                if (parse_language(text->c_str(), language)) {
                    options.language = language;
                    // The messages that follow are already in the language chosen.
                    if (reporter != nullptr)
                        reporter->catalogue().set_language(language);
                } else if (parameterMessage(reporter, "ALL_parameter_error", static_cast<int>(i),
                                            text->c_str()))
                    options.usageRequested = true;
            }
        } else if (arg == "-tr" || arg == "-ce" || arg == "-wd") {
            // The value is consumed and dropped. Left in place, it would reach the last branch and
            // be taken for the model file.
            value(i);
        } else if (arg == "-seq") {
            if (const std::string* file = value(i)) {
                options.sequenceFile = *file;
                // Whatever follows the sequence file is the verification file.
                if (i + 1 < count) {
                    // With "-seq" at 1 and four arguments in all, the sequence file is argument 2
                    // and the verification file argument 3. When nothing follows the sequence
                    // file, the console mode stays as it was.
                    options.verificationFile = arguments[++i];
                    options.consoleMode = true;
                }
            }
        } else if (arg == "-ftv0") {
            const std::size_t position = i + 1;
            if (const std::string* file = value(i))
                modelFile(*file, position);
        } else if (arg == "-grp") {
            if (const std::string* group = value(i))
                options.groups.push_back(*group);
        } else if (arg == "-wait") {
            options.waitAtEnd = true;
        } else if (arg == "-cons") {
            options.consoleMode = true;
        } else if (arg == "-h") {
            options.usageRequested = true;
        } else if (!arg.empty() && arg[0] == '-') {
            // An unknown option asks for the usage text whatever the reporter answers, so the
            // result of the report is not used here.
            options.usageRequested = true;
            parameterMessage(reporter, "ALL_parameter_error", static_cast<int>(i), arg.c_str());
        } else {
            modelFile(arg, i);
        }
    }
    return options;
}

LANGUAGE configuredLanguage(std::string_view configured) {
    // The view is copied into a string because the parser takes a null-terminated text, which a
    // view does not promise.
    LANGUAGE language = LANG_NONE;
    // A LANG the reader does not know leaves the default rather than failing a start.
    if (!parse_language(std::string(configured).c_str(), language))
        language = LANG_NONE;
    return language;
}

LANGUAGE startLanguage(std::optional<LANGUAGE> commandLine, std::string_view configured) {
    return commandLine ? *commandLine : configuredLanguage(configured);
}

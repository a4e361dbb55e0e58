/// @file
/// The console companion's commands.
#include "tlv0.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <string_view>

#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/loader.h"
#include "frontend/scanner.h"
#include "exec/exec_messages.h"
#include "exec/model_printer.h"
#include "exec/tlv_model.h"
#include "rir/rir_file.h"
#include "tlv0_messages.h"

namespace {

bool is_help(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "help"; }

/// Usage texts follow the chosen language; before any is chosen, the user's locale decides,
/// since no model has been read yet.
void print_usage(const char* key) {
    LANGUAGE saved = message_catalogue().language();
    if (saved == LANG_NONE) {
        std::string locale = platform::environment("LC_ALL");
        if (locale.empty())
            locale = platform::environment("LANG");
        message_catalogue().set_language(locale.rfind("fr", 0) == 0 ? LANG_FRENCH : LANG_ENGLISH);
    }
    platform::console_write(stdout, message_catalogue().text_of(key));
    message_catalogue().set_language(saved);
}

/// Options shared by the commands that read a model.
struct MODEL_OPTIONS {
    LANGUAGE language = LANG_NONE;
    std::vector<std::string> files;
    std::string output;    // -o
    bool optimise = false; // -optim
    std::vector<std::string> groups; // -grp, repeated
    bool help = false;
};

/// Reads `-lang X` and plain arguments; reports a wrong option with its 1-based position.
bool read_options(const std::vector<std::string>& args, MODEL_OPTIONS& options) {
    ERROR_REPORTER& reporter = process_reporter();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        int position = static_cast<int>(i) + 2; // after the program and the command
        if (is_help(arg)) {
            options.help = true;
        } else if (arg == "-lang") {
            if (i + 1 == args.size()) {
                reporter.report("ALL_waiting_for_parameter", arg.c_str());
                return false;
            }
            const std::string& value = args[++i];
            if (value.empty() || !parse_language(value.c_str(), options.language)) {
                reporter.report("ALL_parameter_error", position + 1, value.c_str());
                return false;
            }
        } else if (arg == "-o") {
            if (i + 1 == args.size()) {
                reporter.report("ALL_waiting_for_parameter", arg.c_str());
                return false;
            }
            options.output = args[++i];
        } else if (arg == "-grp") {
            if (i + 1 == args.size()) {
                reporter.report("ALL_waiting_for_parameter", arg.c_str());
                return false;
            }
            options.groups.push_back(args[++i]);
        } else if (arg == "-optim") {
            options.optimise = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            reporter.report("ALL_parameter_error", position, arg.c_str());
            return false;
        } else {
            options.files.push_back(arg);
        }
    }
    return true;
}

void start_command(const MODEL_OPTIONS& options) {
    // The model file decides its own vocabulary, and the language of the messages unless the
    // command line chose one.
    message_catalogue().set_language(options.language);
    model_keyword_catalogue().set_language(LANG_NONE);
    scanner_set_language(LANG_NONE);
}

/// Reads the options of a command on one model and chooses the languages. Gives -1 when the
/// command goes on, else its exit status: 0 after the usage text, 1 after a wrong command line.
int read_model_command(const std::vector<std::string>& args, const char* usage,
                       MODEL_OPTIONS& options) {
    ERROR_REPORTER& reporter = process_reporter();
    if (!read_options(args, options))
        return 1;
    if (options.help) {
        print_usage(usage);
        return 0;
    }
    start_command(options);
    if (options.files.size() != 1) {
        if (options.files.empty())
            reporter.report("CLI_no_model");
        else
            reporter.report("ALL_parameter_error", 3, options.files[1].c_str());
        return 1;
    }
    return -1;
}

} // namespace

int tlv0_check(const std::vector<std::string>& args) {
    register_tlv0_messages();
    ERROR_REPORTER& reporter = process_reporter();
    MODEL_OPTIONS options;
    if (int status = read_model_command(args, "CLI_check_usage", options); status >= 0)
        return status;
    const char* path = options.files.front().c_str();
    int errors = reporter.total_error_count();
    PARSE_PARAM model;
    bool ok = load(model, path) && reporter.total_error_count() == errors;
    if (ok)
        reporter.report("CLI_model_checked", path);
    else
        reporter.report("CLI_model_rejected", path, reporter.total_error_count() - errors);
    return ok ? 0 : 1;
}

int tlv0_compile(const std::vector<std::string>& args) {
    register_tlv0_messages();
    ERROR_REPORTER& reporter = process_reporter();
    MODEL_OPTIONS options;
    if (int status = read_model_command(args, "CLI_compile_usage", options); status >= 0)
        return status;
    if (options.output.empty()) {
        reporter.report("CLI_no_output");
        return 1;
    }
    const char* path = options.files.front().c_str();
    int errors = reporter.total_error_count();
    PARSE_PARAM model;
    bool ok = load(model, path) && reporter.total_error_count() == errors;
    if (!ok) {
        reporter.report("CLI_model_rejected", path, reporter.total_error_count() - errors);
        return 1;
    }
    model.optimise(options.optimise);
    if (!write_rir(model, options.output.c_str()))
        return 1;
    reporter.report("CLI_model_compiled", path, options.output.c_str());
    return 0;
}

namespace {

bool has_extension(const std::string& path, const char* extension) {
    std::size_t n = std::strlen(extension);
    return path.size() >= n && path.compare(path.size() - n, n, extension) == 0;
}

/// Loads a model for the engine: a compiled file as it is, a model text through the front end
/// and a compiled file in the temporary folder, as the debugger does at each start.
bool load_executable_model(const std::string& path, TLV_MODEL& model) {
    ERROR_REPORTER& reporter = process_reporter();
    std::string compiled = path;
    std::string temporary;
    if (!has_extension(path, ".rir")) {
        int errors = reporter.total_error_count();
        PARSE_PARAM source;
        if (!load(source, path.c_str()) || reporter.total_error_count() != errors) {
            reporter.report("CLI_model_rejected", path.c_str(),
                            reporter.total_error_count() - errors);
            return false;
        }
        temporary = platform::join_path(platform::temp_dir(),
                                        "tlv0_" + std::to_string(::getpid()) + ".rir");
        if (!write_rir(source, temporary.c_str()))
            return false;
        compiled = temporary;
    }
    bool ok = model.read(compiled.c_str());
    if (!temporary.empty())
        platform::remove_file(temporary);
    if (!ok)
        reporter.report("CLI_error_in_loading_rir", path.c_str());
    return ok;
}

} // namespace

int tlv0_print(const std::vector<std::string>& args) {
    register_tlv0_messages();
    register_engine_messages();
    ERROR_REPORTER& reporter = process_reporter();
    MODEL_OPTIONS options;
    if (int status = read_model_command(args, "CLI_print_usage", options); status >= 0)
        return status;
    int errors = reporter.total_error_count();
    TLV_MODEL model;
    if (!load_executable_model(options.files.front(), model))
        return 1;
    if (!model.buildSubModel(options.groups, true) || !model.layoutReferenceValues() ||
        !model.completeModel(true) || reporter.total_error_count() != errors)
        return 1;
    std::string text;
    printModel(model, text);
    platform::console_write(stdout, text);
    return 0;
}

int tlv0_main(const std::vector<std::string>& args) {
    register_tlv0_messages();
    if (args.empty()) {
        process_reporter().report("CLI_no_command");
        print_usage("CLI_usage");
        return 1;
    }
    const std::string& command = args.front();
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (is_help(command)) {
        print_usage("CLI_usage");
        return 0;
    }
    if (command == "check")
        return tlv0_check(rest);
    if (command == "compile")
        return tlv0_compile(rest);
    if (command == "print")
        return tlv0_print(rest);
    process_reporter().report("CLI_unknown_command", command.c_str());
    return 1;
}

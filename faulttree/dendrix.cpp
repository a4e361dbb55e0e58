/// @file
/// The fault-tree generator's command line and the order of its run.
#include "dendrix.h"

#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "foundations/version.h"
#include "ft_generator.h"
#include "ft_messages.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct COMMAND_LINE {
    FT_RUN_OPTIONS run;
    int plainArguments = 0;
    bool syntaxError = false;
    bool wait = false;
    bool traceFailed = false; // the trace file could not be created: the run ends at once
    std::string tracePath;
};

/// A trace level: a decimal number, nothing else.
bool read_level(const char* text, int& level) {
    // An empty text must be refused here: strtol would convert nothing and leave `end` on the
    // terminator, which would pass below as level 0.
    if (*text == '\0')
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an ERANGE left by an earlier call
    // would refuse a good level.
    errno = 0;
    long value = std::strtol(text, &end, 10);
    // "12x" leaves `end` on the x and is refused, as is "-1" by its sign. The INT_MAX bound
    // matters where long is wider than int.
    if (*end != '\0' || errno == ERANGE || value < 0 || value > INT_MAX)
        return false;
    level = static_cast<int>(value);
    return true;
}

/// The trace file, created at once; it is emptied only once the whole command line is read
/// and it is known not to be a file the run reads (`empty_trace`).
std::FILE* create_trace(const char* path) {
    // Not through a link another user left in a shared folder, nor a name swapped meanwhile.
    const int fd = platform::open_in_place(path);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr)
        ::close(fd);
    return file;
}

/// False, with the reason reported, when the trace would destroy the model or the
/// parameters, or cannot be emptied.
bool empty_trace(const COMMAND_LINE& line) {
    ERROR_REPORTER& reporter = process_reporter();
    for (const std::string* read : {&line.run.rirFile, &line.run.parameterFile})
        if (platform::same_file(line.tracePath, *read)) {
            reporter.report("ALL_output_is_input", platform::name_text(line.tracePath).c_str());
            return false;
        }
    // A device or a pipe has nothing to empty.
    struct stat status {};
    const int fd = ::fileno(line.run.trace.file);
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::ftruncate(fd, 0) != 0) {
        reporter.report("ALL_error_in_create_file", platform::name_text(line.tracePath).c_str());
        return false;
    }
    return true;
}

/// An output path that another output names too, so that one would replace the other; null
/// when there is none.
const std::string* output_given_twice(const COMMAND_LINE& line) {
    const std::string* outputs[] = {&line.run.outputFile, &line.run.modelTextFile,
                                    &line.run.mefFile, &line.run.dotFile, &line.tracePath};
    for (std::size_t i = 0; i < std::size(outputs); ++i)
        for (std::size_t j = i + 1; j < std::size(outputs); ++j)
            if (platform::same_file(*outputs[i], *outputs[j]))
                return outputs[j];
    return nullptr;
}

void read_command_line(int argc, const char* const* argv, COMMAND_LINE& line) {
    ERROR_REPORTER& reporter = process_reporter();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] == nullptr ? "" : argv[i];
        const bool hasValue = i + 1 < argc && argv[i + 1] != nullptr;
        if (arg == "-wait") {
            line.wait = true;
        } else if (arg == "-trace") {
            if (i + 2 >= argc || argv[i + 2] == nullptr || !hasValue) {
                line.syntaxError = true;
                i = argc;
                continue;
            }
            int level = 0;
            if (!read_level(argv[i + 1], level))
                line.syntaxError = true;
            const char* path = argv[i + 2];
            i += 2;
            if (line.run.trace.file != nullptr)
                std::fclose(line.run.trace.file);
            line.run.trace.file = create_trace(path);
            line.run.trace.level = level;
            line.tracePath = path;
            if (line.run.trace.file == nullptr) {
                reporter.report("ALL_error_in_create_file", platform::name_text(path).c_str());
                line.traceFailed = true;
                return;
            }
        } else if (arg == "-o" || arg == "-otv" || arg == "-mef" || arg == "-dot" ||
                   arg == "-lang" || arg == "-Tlv0lang") {
            if (!hasValue) {
                line.syntaxError = true;
                continue;
            }
            const char* value = argv[++i];
            if (arg == "-o") {
                line.run.outputFile = value;
            } else if (arg == "-otv") {
                line.run.modelTextFile = value;
            } else if (arg == "-mef") {
                line.run.mefFile = value;
            } else if (arg == "-dot") {
                line.run.dotFile = value;
            } else {
                LANGUAGE language = LANG_NONE;
                if (!parse_language(value, language)) {
                    line.syntaxError = true;
                    continue;
                }
                if (arg == "-lang") {
                    message_catalogue().set_language(language);
                } else {
                    model_keyword_catalogue().set_language(language);
                    if (message_catalogue().language() == LANG_NONE)
                        message_catalogue().set_language(language);
                }
            }
        } else if (line.plainArguments == 0) {
            line.run.rirFile = arg;
            ++line.plainArguments;
        } else if (line.plainArguments == 1) {
            line.run.parameterFile = arg;
            ++line.plainArguments;
        } else {
            line.syntaxError = true;
        }
    }
}

enum class INFORMATION { none, usage, version };

/// `--help` or `--version` anywhere but as an option's value: the program tells that alone.
/// The languages given before it are taken, so that the usage reads as the run would.
INFORMATION information_asked(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] == nullptr ? "" : argv[i];
        if (arg == "--help")
            return INFORMATION::usage;
        if (arg == "--version")
            return INFORMATION::version;
        if (arg == "-trace") {
            i += 2;
        } else if (arg == "-lang" || arg == "-Tlv0lang") {
            LANGUAGE language = LANG_NONE;
            if (i + 1 < argc && argv[i + 1] != nullptr && parse_language(argv[i + 1], language)) {
                if (arg == "-lang" || message_catalogue().language() == LANG_NONE)
                    message_catalogue().set_language(language);
                if (arg == "-Tlv0lang")
                    model_keyword_catalogue().set_language(language);
            }
            ++i;
        } else if (arg == "-o" || arg == "-otv" || arg == "-mef" || arg == "-dot") {
            ++i;
        }
    }
    return INFORMATION::none;
}

/// The usage or the version, on the standard output since it was asked for; false when it
/// could not be written.
bool tell(INFORMATION information, std::FILE* output) {
    ERROR_REPORTER& reporter = process_reporter();
    std::FILE* messages = reporter.stream();
    reporter.set_stream(output);
    reporter.report_plain(information == INFORMATION::usage ? "FT_syntax" : "FT_begin_execute",
                          program_version().c_str());
    reporter.set_stream(messages);
    if (output != nullptr && (std::fflush(output) != 0 || std::ferror(output) != 0)) {
        reporter.report("ALL_error_in_write_output");
        return false;
    }
    return true;
}

void wait_for_key(std::FILE* input) {
    process_reporter().report("FT_end_of_process");
    if (input != nullptr)
        (void)std::fgetc(input);
}

} // namespace

int dendrix_main(int argc, const char* const* argv, std::FILE* input, std::FILE* output) {
    register_dendrix_messages();
    ERROR_REPORTER& reporter = process_reporter();
    if (const INFORMATION asked = information_asked(argc, argv); asked != INFORMATION::none)
        return tell(asked, output) ? 0 : 1;
    reporter.report("FT_begin_execute", program_version().c_str());

    COMMAND_LINE line;
    line.run.standardOutput = output;
    platform::environment("MMI_SIMU", &line.run.pageDrawing);
    read_command_line(argc, argv, line);
    if (line.traceFailed)
        return 1;
    if (line.run.trace.file != nullptr && !empty_trace(line)) {
        std::fclose(line.run.trace.file);
        return 1;
    }
    const bool wellFormed = !line.syntaxError && line.plainArguments == 2;
    if (const std::string* twice = wellFormed ? output_given_twice(line) : nullptr) {
        reporter.report("ALL_output_twice", platform::name_text(*twice).c_str());
        if (line.run.trace.file != nullptr)
            std::fclose(line.run.trace.file);
        return 1;
    }

    bool ok = false;
    if (wellFormed) {
        // A model too large for the machine ends with a message, and what was being written
        // is removed as the run unwinds.
        run_within_memory([&] {
            FT_GENERATOR generator(line.run);
            ok = generator.run();
        });
    } else {
        reporter.report_plain("FT_syntax", program_version().c_str());
    }
    if (line.wait)
        wait_for_key(input);
    // A trace cut short by a full disk would read as a complete one.
    if (line.run.trace.file != nullptr) {
        const bool traced = std::ferror(line.run.trace.file) == 0;
        if (std::fclose(line.run.trace.file) != 0 || !traced) {
            reporter.report("ALL_error_in_write_file", platform::name_text(line.tracePath).c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}

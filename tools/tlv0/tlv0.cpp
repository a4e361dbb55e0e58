/// @file
/// The console companion's commands.
#include "tlv0.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <memory>
#include <optional>
#include <string_view>

#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/loader.h"
#include "frontend/scanner.h"
#include "exec/exec_messages.h"
#include "exec/model_printer.h"
#include "exec/tlv_model.h"
#include "rir/rir_file.h"
#include "debugger/configuration.h"
#include "debugger/sequence_ops.h"
#include "debugger/simulation_session.h"
#include "debugger/user_expression.h"
#include "simulation/simulation.h"
#include "stepper.h"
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
    bool allowJson = false; // the command knows --json and --seq: the stepper
    bool json = false;
    std::string sequenceFile; // --seq
    /// The command takes expressions, which may begin with a minus sign.
    bool allowExpressions = false;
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
        } else if (arg == "--json" && options.allowJson) {
            options.json = true;
        } else if (arg == "--seq" && options.allowJson) {
            if (i + 1 == args.size()) {
                reporter.report("ALL_waiting_for_parameter", arg.c_str());
                return false;
            }
            options.sequenceFile = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-' &&
                   !(options.allowExpressions && !options.files.empty())) {
            // After the model, an expression may well begin with a minus sign.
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

/// The same for the commands that take more plain arguments after the model: `missing` is
/// reported when the model comes alone.
int read_model_and_arguments(const std::vector<std::string>& args, const char* usage,
                             const char* missing, MODEL_OPTIONS& options) {
    if (!read_options(args, options))
        return 1;
    if (options.help) {
        print_usage(usage);
        return 0;
    }
    start_command(options);
    if (options.files.size() < 2) {
        process_reporter().report(options.files.empty() ? "CLI_no_model" : missing);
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
    if (platform::same_file(options.output, path)) {
        reporter.report("ALL_output_is_input", options.output.c_str());
        return 1;
    }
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
    platform::WORKING_FOLDER working;
    if (!has_extension(path, ".rir")) {
        int errors = reporter.total_error_count();
        PARSE_PARAM source;
        if (!load(source, path.c_str()) || reporter.total_error_count() != errors) {
            reporter.report("CLI_model_rejected", path.c_str(),
                            reporter.total_error_count() - errors);
            return false;
        }
        // In a folder of the run's own, which no other user can enter.
        temporary = working.create("model.rir");
        if (temporary.empty()) {
            reporter.report("ALL_error_in_create_file", platform::temp_dir().c_str());
            return false;
        }
        if (!write_rir(source, temporary.c_str()))
            return false;
        compiled = temporary;
    }
    bool ok = model.read(compiled.c_str());
    if (!temporary.empty())
        working.remove(temporary);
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

namespace {

/// A simulation started for a console command: from a model text through the debugging
/// session (expressions can then be read), from a compiled file through the simulation
/// service alone.
class CONSOLE_SIMULATION {
public:
    ~CONSOLE_SIMULATION() {
        session_.reset();
        unloadModel();
    }

    /// Starts with the whole initial phase run, so that the first state is planned.
    bool start(const MODEL_OPTIONS& options) {
        ERROR_REPORTER& reporter = process_reporter();
        const std::string& path = options.files.front();
        if (has_extension(path, ".rir")) {
            std::vector<std::string> groups = options.groups;
            return loadRir(path.c_str()) && selectGroups(groups, false) && startRun();
        }
        int errors = reporter.total_error_count();
        if (!load(source_, path.c_str()) || reporter.total_error_count() != errors) {
            reporter.report("CLI_model_rejected", path.c_str(),
                            reporter.total_error_count() - errors);
            return false;
        }
        session_ = std::make_unique<CSimulationSession>(source_,
                                                        model_keyword_catalogue().language());
        CStartOptions start;
        start.groups = options.groups.empty() ? modelGroupNames(source_) : options.groups;
        // The compiled copy goes to the session's private folder.
        start.interactive = false;
        return session_->start(start);
    }

    CUserExpressions* expressions() { return session_ ? session_->expressions() : nullptr; }
    CSequenceSession* session() { return session_.get(); }

private:
    PARSE_PARAM source_;
    std::unique_ptr<CSimulationSession> session_;
};

} // namespace

int tlv0_step(const std::vector<std::string>& args) {
    register_tlv0_messages();
    registerSessionMessages();
    MODEL_OPTIONS options;
    options.allowJson = true;
    if (int status = read_model_command(args, "CLI_step_usage", options); status >= 0)
        return status;
    CSequenceList sequences;
    if (!options.sequenceFile.empty() && !loadSequenceFile(options.sequenceFile, sequences))
        return 1;
    CONSOLE_SIMULATION simulation;
    if (!simulation.start(options))
        return 1;
    TLV0_STEPPER stepper(simulation.expressions(), simulation.session(), stdout, options.json);
    stepper.sequences = std::move(sequences);
    stepper.modelFile = options.files.front();
    stepper.run(stdin);
    return 0;
}

int tlv0_eval(const std::vector<std::string>& args) {
    register_tlv0_messages();
    registerSessionMessages();
    ERROR_REPORTER& reporter = process_reporter();
    MODEL_OPTIONS options;
    options.allowExpressions = true;
    if (int status = read_model_and_arguments(args, "CLI_eval_usage", "CLI_no_expression",
                                              options);
        status >= 0)
        return status;
    if (has_extension(options.files.front(), ".rir")) {
        reporter.report("CLI_eval_needs_source");
        return 1;
    }
    MODEL_OPTIONS model = options;
    model.files.resize(1);
    CONSOLE_SIMULATION simulation;
    if (!simulation.start(model))
        return 1;
    CUserExpressions& expressions = *simulation.expressions();
    TLV_STATE_INT& state = *currentSequence()->currentState();
    bool all = true;
    for (std::size_t i = 1; i < options.files.size(); ++i) {
        std::string text = options.files[i];
        if (platform::console_conversion_enabled())
            text = platform::utf8_to_latin1(text);
        const std::size_t index = expressions.add(text);
        std::string line;
        if (index == 0) {
            platform::console_write(stderr, expressions.lastMessages());
            all = false;
        } else {
            const CUserValue value = expressions.evaluate(index, state);
            all = all && value.ok;
            line = expressions.valueText(value, CBooleanWords::english);
        }
        platform::console_write(stdout, line + "\n");
    }
    return all ? 0 : 1;
}

int tlv0_verify(const std::vector<std::string>& args) {
    register_tlv0_messages();
    registerSessionMessages();
    ERROR_REPORTER& reporter = process_reporter();
    MODEL_OPTIONS options;
    if (int status = read_model_and_arguments(args, "CLI_verify_usage", "CLI_no_sequence_file",
                                              options);
        status >= 0)
        return status;
    if (options.files.size() > 2) {
        reporter.report("ALL_parameter_error", 4, options.files[2].c_str());
        return 1;
    }
    const std::string& path = options.files.front();
    if (platform::same_file(options.output, path)) {
        reporter.report("ALL_output_is_input", options.output.c_str());
        return 1;
    }
    int errors = reporter.total_error_count();
    PARSE_PARAM source;
    if (!load(source, path.c_str()) || reporter.total_error_count() != errors) {
        reporter.report("CLI_model_rejected", path.c_str(), reporter.total_error_count() - errors);
        return 1;
    }
    // The calculation options are those the engineer last chose for this model; the console
    // reads the configuration and never writes it.
    CConfiguration configuration(platform::system_config_dirs(), platform::user_config_dir());
    const CFileSettings& record = configuration.selectFile(path);
    CSimulationSession session(source, model_keyword_catalogue().language());
    CStartOptions& start = session.options;
    start.groups = !options.groups.empty()  ? options.groups
                   : !record.groups.empty() ? record.groups
                                            : modelGroupNames(source);
    // A group of a record left from an older model would read as a fault of the model.
    if (options.groups.empty()) {
        const std::vector<std::string> known = modelGroupNames(source);
        for (const std::string& group : record.groups)
            if (std::find(known.begin(), known.end(), group) == known.end())
                reporter.report("CLI_groups_from_configuration", group.c_str(),
                                configuration.fileOf(record).c_str());
    }
    start.optimiseRuleOrder = record.optimRI;
    start.maxTurns = record.maxTurn;
    start.maxTurnsFixed = record.maxTurnFix;
    start.forbidSimultaneous = record.altarica != 0;
    start.checkIndependence = record.occDependence != 0;
    start.interactive = false; // the compiled copy goes to the session's private folder
    CSequenceList sequences;
    std::optional<std::string> verified;
    if (!options.output.empty())
        verified = options.output;
    const bool ran = verifySequences(session, sequences, options.files[1], verified);
    // The window colours the failed sequences; the console names them.
    if (ran)
        for (std::size_t i = 0; i < sequences.size(); ++i)
            if (sequences[i].validity.state == SequenceValidity::State::failed)
                reporter.report("CLI_sequence_failed", static_cast<int>(i + 1),
                                sequences[i].name.c_str(),
                                sequences[i].validity.errorText.c_str());
    return ran ? 0 : 1;
}

namespace {

int run_command(const std::vector<std::string>& args) {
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
    if (command == "step")
        return tlv0_step(rest);
    if (command == "eval")
        return tlv0_eval(rest);
    if (command == "verify")
        return tlv0_verify(rest);
    process_reporter().report("CLI_unknown_command", command.c_str());
    return 1;
}

} // namespace

int tlv0_main(const std::vector<std::string>& args) {
    register_tlv0_messages();
    int status = 1;
    run_within_memory([&] { status = run_command(args); });
    // What a command wrote to a full disk or a closed pipe is lost: it did not do its job.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        process_reporter().report("ALL_error_in_write_output");
        return 1;
    }
    return status;
}

/// @file
/// The console companion's commands.
#include "tlv0.h"

#include "debugger/calculation_options.h"
#include "debugger/configuration.h"
#include "debugger/debugger_messages.h"
#include "debugger/sequence_export.h"
#include "debugger/sequence_ops.h"
#include "debugger/simulation_session.h"
#include "debugger/startup_options.h"
#include "debugger/user_expression.h"
#include "exec/exec_messages.h"
#include "exec/model_printer.h"
#include "exec/tlv_model.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "foundations/version.h"
#include "frontend/loader.h"
#include "frontend/scanner.h"
#include "rir/rir_file.h"
#include "simulation/simulation.h"
#include "stepper.h"
#include "tlv0_messages.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool is_help(const std::string& arg) {
    return arg == "--help" || arg == "-h" || arg == "help";
}

/// Usage texts follow the chosen language; before any is chosen, the user's locale decides,
/// since no model has been read yet. `more`, when given, is a text that follows.
void print_usage(const char* key, const char* more = nullptr) {
    LANGUAGE saved = message_catalogue().language();
    if (saved == LANG_NONE) {
        std::string locale = platform::environment("LC_ALL");
        if (locale.empty())
            locale = platform::environment("LANG");
        message_catalogue().set_language(locale.rfind("fr", 0) == 0 ? LANG_FRENCH : LANG_ENGLISH);
    }
    platform::console_write(stdout, message_catalogue().text_of(key));
    if (more != nullptr)
        platform::console_write(stdout, message_catalogue().text_of(more));
    message_catalogue().set_language(saved);
}

/// Options shared by the commands that read a model.
struct MODEL_OPTIONS {
    LANGUAGE language = LANG_NONE;
    std::vector<std::string> files;
    std::string output;              // -o
    bool optimise = false;           // -optim
    std::vector<std::string> groups; // -grp, repeated
    bool help = false;
    bool allowJson = false; // the command knows --json and --seq: the stepper
    bool json = false;
    std::string sequenceFile; // --seq
    /// The command takes expressions, which may begin with a minus sign.
    bool allowExpressions = false;
    /// The command starts simulations and takes the calculation options.
    bool allowCalculation = false;
    CCalculationChoices calculation;
    /// The --const values as given, OBJECT.CONSTANT=EXPRESSION each (names may hold dots:
    /// they are told apart on the model).
    std::vector<std::string> constants;
    /// Whether the options the debugger recorded for the model are used (--config,
    /// --no-config): the options given win over them either way.
    bool useRecord = true;
    /// The debugger's configuration, read once for the command when it is used: its LANG
    /// before anything is told, its record when the simulation starts.
    std::shared_ptr<CConfiguration> configuration;
    /// The options only a model text can take, as given, for the refusal on a compiled one.
    std::vector<std::string> sourceOnly;
    /// The command writes exports of the sequences it replays (--export, --export-format):
    /// the verifier.
    bool allowExport = false;
    std::string exportFolder;
    std::optional<CExportFormat> exportFormat;  // none: both
    std::vector<std::string> exportExpressions; // --export-expr, as given
};

/// A turn count: decimal digits making a number from 1 to INT_MAX, nothing else.
bool read_turns(const std::string& text, int& turns) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < static_cast<unsigned long long>(CCalculationOptions::minTurns) ||
        value > static_cast<unsigned long long>(INT_MAX))
        return false;
    turns = static_cast<int>(value);
    return true;
}

/// OBJECT.CONSTANT=EXPRESSION: a name, a dot, a name, an equals sign and an expression, none
/// of them empty.
bool well_formed_constant(const std::string& text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals + 1 >= text.size())
        return false;
    const std::size_t dot = text.find('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < equals;
}

/// Reads one calculation option at `i` (moving past its value); false when `arg` is none.
/// `ok` becomes false, with the reason reported, for a wrong value.
bool read_calculation_option(const std::vector<std::string>& args, std::size_t& i,
                             MODEL_OPTIONS& options, bool& ok) {
    ERROR_REPORTER& reporter = process_reporter();
    const std::string& arg = args[i];
    CCalculationChoices& c = options.calculation;
    if (arg == "--optimise" || arg == "-optim" || arg == "--no-optimise") {
        c.optimiseRuleOrder = arg != "--no-optimise";
        options.sourceOnly.push_back(arg);
    } else if (arg == "--forbid-simultaneous") {
        c.forbidSimultaneous = true;
    } else if (arg == "--check-independence") {
        c.checkIndependence = true;
    } else if (arg == "--config" || arg == "--no-config") {
        options.useRecord = arg == "--config";
    } else if (arg == "--max-turns" || arg == "--max-turns-fixed" || arg == "--const") {
        if (i + 1 == args.size()) {
            reporter.report("ALL_waiting_for_parameter", arg.c_str());
            ok = false;
            return true;
        }
        const std::string& value = args[++i];
        if (arg == "--const") {
            if (!well_formed_constant(value)) {
                reporter.report("CLI_bad_constant_option", value.c_str());
                ok = false;
            }
            options.constants.push_back(value);
            options.sourceOnly.push_back(arg);
            return true;
        }
        int turns = 0;
        if (!read_turns(value, turns)) {
            reporter.report("CLI_bad_turns", value.c_str(), arg.c_str());
            ok = false;
            return true;
        }
        (arg == "--max-turns" ? c.maxTurns : c.maxTurnsFixed) = turns;
    } else {
        return false;
    }
    return true;
}

/// Reads `-lang X` and plain arguments; reports a wrong option with its 1-based position.
bool read_options(const std::vector<std::string>& args, MODEL_OPTIONS& options) {
    ERROR_REPORTER& reporter = process_reporter();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        int position = static_cast<int>(i) + 2; // after the program and the command
        bool ok = true;
        if (options.allowCalculation && read_calculation_option(args, i, options, ok)) {
            if (!ok)
                return false;
            continue;
        }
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
            // What is wrong further on the command line is told in the language asked.
            message_catalogue().set_language(options.language);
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
        } else if ((arg == "--export" || arg == "--export-format" || arg == "--export-expr") &&
                   options.allowExport) {
            if (i + 1 == args.size()) {
                reporter.report("ALL_waiting_for_parameter", arg.c_str());
                return false;
            }
            const std::string& value = args[++i];
            if (arg == "--export") {
                options.exportFolder = value;
            } else if (arg == "--export-expr") {
                options.exportExpressions.push_back(value);
            } else if (value == "csv" || value == "json") {
                options.exportFormat = value == "csv" ? CExportFormat::csv : CExportFormat::json;
            } else {
                reporter.report("ALL_parameter_error", position + 1, value.c_str());
                return false;
            }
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

/// The configuration a command that simulates reads, unless --no-config keeps it out; null
/// for the others.
CConfiguration* command_configuration(MODEL_OPTIONS& options) {
    if (!options.allowCalculation || !options.useRecord)
        return nullptr;
    // The console reads the configuration and never writes it.
    if (!options.configuration)
        options.configuration = std::make_shared<CConfiguration>(platform::system_config_dirs(),
                                                                 platform::user_config_dir());
    return options.configuration.get();
}

/// The messages' language: -lang's, else the one the debugger's configuration gives its own
/// messages (LANG), for the commands that read it.
void choose_language(MODEL_OPTIONS& options) {
    std::optional<LANGUAGE> given;
    if (options.language != LANG_NONE)
        given = options.language;
    // Made in any case for the record, the configuration is read only when first asked.
    CConfiguration* configuration = command_configuration(options);
    message_catalogue().set_language(startLanguage(
        given, !given && configuration != nullptr ? configuration->lang() : std::string()));
}

void start_command() {
    // The model file decides its own vocabulary.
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
    choose_language(options);
    if (options.help) {
        print_usage(usage, options.allowCalculation ? "CLI_calculation_options" : nullptr);
        return 0;
    }
    start_command();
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
    choose_language(options);
    if (options.help) {
        print_usage(usage, options.allowCalculation ? "CLI_calculation_options" : nullptr);
        return 0;
    }
    start_command();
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
        reporter.report("CLI_model_checked", platform::name_text(path).c_str());
    else
        reporter.report("CLI_model_rejected", platform::name_text(path).c_str(),
                        reporter.total_error_count() - errors);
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
        reporter.report("ALL_output_is_input", platform::name_text(options.output).c_str());
        return 1;
    }
    int errors = reporter.total_error_count();
    PARSE_PARAM model;
    bool ok = load(model, path) && reporter.total_error_count() == errors;
    if (!ok) {
        reporter.report("CLI_model_rejected", platform::name_text(path).c_str(),
                        reporter.total_error_count() - errors);
        return 1;
    }
    model.optimise(options.optimise);
    if (!write_rir(model, options.output.c_str()))
        return 1;
    reporter.report("CLI_model_compiled", platform::name_text(path).c_str(),
                    platform::name_text(options.output).c_str());
    return 0;
}

namespace {

// The comparison is case-sensitive, so `M.RIR` is taken for a model text. The size test must come
// first: for a path shorter than the extension, `size() - n` would wrap round to a huge position
// and `compare` would throw.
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
            reporter.report("CLI_model_rejected", platform::name_text(path).c_str(),
                            reporter.total_error_count() - errors);
            return false;
        }
        // In a folder of the run's own, which no other user can enter.
        temporary = working.create("model.rir");
        if (temporary.empty()) {
            reporter.report("ALL_error_in_create_file",
                            platform::name_text(platform::temp_dir()).c_str());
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
        reporter.report("CLI_error_in_loading_rir", platform::name_text(path).c_str());
    return ok;
}

} // namespace

// Prints the model as the engine holds it. Both kinds of input end up in one TLV_MODEL, so the
// steps after loading are the same for a text and a compiled file.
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
    // The steps run in this order and each needs the previous one to succeed, as `||` stops at the
    // first failure. The error count catches errors reported by a step that still returned true.
    if (!model.buildSubModel(options.groups, true) || !model.layoutReferenceValues() ||
        !model.completeModel(true) || reporter.total_error_count() != errors)
        return 1;
    // The text is built completely before it is written, and only after every check, so a refused
    // model leaves nothing on standard output.
    std::string text;
    printModel(model, text);
    platform::console_write(stdout, text);
    return 0;
}

namespace {

/// The --const values on `model`: a name holding dots is split at the dot that leaves an
/// object and one of its constants, else at the first one, so that the refusal names the
/// object or the constant that is not there.
CConstantOverrideList constant_overrides(const PARSE_PARAM& model,
                                         const std::vector<std::string>& given) {
    CConstantOverrideList overrides;
    for (std::string text : given) {
        if (platform::console_conversion_enabled())
            text = platform::utf8_to_latin1(text);
        const std::size_t equals = text.find('=');
        const std::string name = text.substr(0, equals);
        std::size_t split = name.find('.');
        for (std::size_t dot = split; dot != std::string::npos; dot = name.find('.', dot + 1)) {
            const SYMBOL object = model.symbols.find(name.substr(0, dot));
            const SYMBOL attribute = model.symbols.find(name.substr(dot + 1));
            const RECORD_NUMBER number = object == 0 ? 0 : model.object_number(object);
            if (number == 0 || attribute == 0)
                continue;
            const PARSE_OBJECT& o = model.object(number);
            const RECORD_NUMBER a = first_attribute_named(o, attribute);
            if (a != 0 && isOverridable(o.attributes[a - 1])) {
                split = dot;
                break;
            }
        }
        overrides.push_back(
            {name.substr(0, split), name.substr(split + 1), text.substr(equals + 1)});
    }
    return overrides;
}

/// The calculation options of a start: the record the debugger keeps for a model text
/// (unless --no-config), then what the command line gives. `source` is null for a compiled
/// model, which has no record. `record`, when given, receives the record followed.
CStartOptions start_options(const MODEL_OPTIONS& options, const PARSE_PARAM* source,
                            std::optional<CFileSettings>* record = nullptr) {
    CCalculationOptions calculation;
    calculation.given = options.calculation;
    calculation.given.groups = options.groups;
    if (source != nullptr) {
        calculation.given.constants = constant_overrides(*source, options.constants);
        if (options.useRecord && options.configuration) {
            CConfiguration& configuration = *options.configuration;
            calculation.record =
                CCalculationOptions::findRecord(configuration, options.files.front());
            // A group of a record left from an older model would read as a fault of the
            // model: say where it came from.
            if (calculation.record && options.groups.empty()) {
                const std::vector<std::string> known = modelGroupNames(*source);
                for (const std::string& group : calculation.record->groups)
                    if (std::find(known.begin(), known.end(), group) == known.end())
                        process_reporter().report(
                            "CLI_groups_from_configuration", group.c_str(),
                            platform::name_text(configuration.fileOf(*calculation.record)).c_str());
            }
            if (record != nullptr)
                *record = calculation.record;
        }
    }
    CStartOptions start = calculation.startOptions(source);
    start.interactive = false;
    return start;
}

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
            // A compiled model has its constants and its rule order written in it.
            if (!options.sourceOnly.empty())
                return !reporter.report("CLI_option_needs_source",
                                        options.sourceOnly.front().c_str());
            const CCalculationChoices& given = options.calculation;
            CCompiledLimits limits;
            limits.maxTurns = given.maxTurns;
            limits.maxTurnsFixed = given.maxTurnsFixed;
            limits.forbidSimultaneous = given.forbidSimultaneous.value_or(false);
            limits.checkIndependence = given.checkIndependence.value_or(false);
            session_ =
                std::make_unique<CSimulationSession>(source_, model_keyword_catalogue().language());
            return session_->startCompiled(path, options.groups, limits);
        }
        int errors = reporter.total_error_count();
        if (!load(source_, path.c_str()) || reporter.total_error_count() != errors) {
            reporter.report("CLI_model_rejected", platform::name_text(path).c_str(),
                            reporter.total_error_count() - errors);
            return false;
        }
        session_ =
            std::make_unique<CSimulationSession>(source_, model_keyword_catalogue().language());
        std::optional<CFileSettings> record;
        CStartOptions start = start_options(options, &source_, &record);
        if (!session_->start(start))
            return false;
        // The breaks the debugger kept for the model, as its window restores them; the
        // session has no configuration to write them back to.
        if (record) {
            session_->restoreBreaks(record->breaks);
            session_->setEvaluationTexts(record->expressions);
        }
        return true;
    }

    CUserExpressions* expressions() { return session_ ? session_->expressions() : nullptr; }
    CSimulationSession& session() { return *session_; }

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
    options.allowCalculation = true;
    if (int status = read_model_command(args, "CLI_step_usage", options); status >= 0)
        return status;
    CSequenceList sequences;
    if (!options.sequenceFile.empty() && !loadSequenceFile(options.sequenceFile, sequences))
        return 1;
    CONSOLE_SIMULATION simulation;
    if (!simulation.start(options))
        return 1;
    TLV0_STEPPER stepper(simulation.session(), stdout, options.json);
    stepper.sequences = std::move(sequences);
    stepper.modelFile = options.files.front();
    stepper.run(stdin);
    return stepper.failed() ? 1 : 0;
}

int tlv0_eval(const std::vector<std::string>& args) {
    register_tlv0_messages();
    registerSessionMessages();
    ERROR_REPORTER& reporter = process_reporter();
    MODEL_OPTIONS options;
    options.allowExpressions = true;
    options.allowCalculation = true;
    if (int status = read_model_and_arguments(args, "CLI_eval_usage", "CLI_no_expression", options);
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

namespace {

/// The folder the exports go to: made when missing (its parent must exist), readable by its
/// owner only, since what it will hold describes the installation studied; an existing
/// folder is used as it is.
bool export_folder(const std::string& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 && errno == ENOENT)
        ::mkdir(folder.c_str(), 0700);
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        registerDebuggerMessages(process_reporter());
        process_reporter().report("FS_folder_not_created", platform::name_text(folder).c_str());
        return false;
    }
    return true;
}

/// The --export-expr expressions read in the running simulation, once for every replay:
/// false, with the parser's messages written, when one is refused (it keeps its column,
/// without values).
bool export_expressions(CSimulationSession& session, const MODEL_OPTIONS& options,
                        std::vector<CExportExpression>& rows) {
    bool ok = true;
    for (std::string text : options.exportExpressions) {
        if (platform::console_conversion_enabled())
            text = platform::utf8_to_latin1(text);
        CUserExpressions* expressions = session.expressions();
        const std::size_t index = expressions == nullptr ? 0 : expressions->add(text);
        if (index == 0) {
            platform::console_write(stderr, expressions == nullptr ? std::string()
                                                                   : expressions->lastMessages());
            ok = false;
        }
        rows.push_back(CExportExpression{text, index});
    }
    return ok;
}

/// Writes the export of the replay just made of `sequence`, the `index`-th of `count`, in
/// the formats asked, with the values of `rows`; false when one cannot be written.
bool export_replay(CSimulationSession& session, const MODEL_OPTIONS& options,
                   const std::vector<std::string>& inputs, std::size_t index, std::size_t count,
                   const CRecordedSequence& sequence, const std::vector<CExportExpression>& rows) {
    CSequenceExport exported = sequenceExport(session, rows);
    const std::string& model = options.files.front();
    const std::size_t slash = model.find_last_of('/');
    exported.model =
        platform::system_name_text(slash == std::string::npos ? model : model.substr(slash + 1));
    exported.name = sequence.name;
    exported.validity = sequence.validity;
    bool ok = true;
    for (CExportFormat format : {CExportFormat::csv, CExportFormat::json}) {
        if (options.exportFormat && *options.exportFormat != format)
            continue;
        const std::string path = platform::join_path(
            options.exportFolder, exportFileName(index + 1, count, sequence.name, format));
        bool input = false;
        for (const std::string& read : inputs)
            input = input || (!read.empty() && platform::same_file(path, read));
        if (input) {
            process_reporter().report("ALL_output_is_input", platform::name_text(path).c_str());
            ok = false;
            continue;
        }
        ok = writeSequenceExport(path, format, exported) && ok;
    }
    return ok;
}

} // namespace

int tlv0_verify(const std::vector<std::string>& args) {
    register_tlv0_messages();
    registerSessionMessages();
    ERROR_REPORTER& reporter = process_reporter();
    // 1 says that some sequence no longer replays: a verification that could not run must not
    // read as that.
    constexpr int notRun = 2;
    MODEL_OPTIONS options;
    options.allowCalculation = true;
    options.allowExport = true;
    if (int status =
            read_model_and_arguments(args, "CLI_verify_usage", "CLI_no_sequence_file", options);
        status >= 0)
        return status == 0 ? 0 : notRun;
    if (options.files.size() > 2) {
        reporter.report("ALL_parameter_error", 4, options.files[2].c_str());
        return notRun;
    }
    const std::string& path = options.files.front();
    if (platform::same_file(options.output, path)) {
        reporter.report("ALL_output_is_input", platform::name_text(options.output).c_str());
        return notRun;
    }
    if ((options.exportFormat || !options.exportExpressions.empty()) &&
        options.exportFolder.empty()) {
        reporter.report("CLI_export_option_alone",
                        options.exportFormat ? "--export-format" : "--export-expr");
        return notRun;
    }
    if (!options.exportFolder.empty() && !export_folder(options.exportFolder))
        return notRun;
    int errors = reporter.total_error_count();
    PARSE_PARAM source;
    if (!load(source, path.c_str()) || reporter.total_error_count() != errors) {
        reporter.report("CLI_model_rejected", platform::name_text(path).c_str(),
                        reporter.total_error_count() - errors);
        return notRun;
    }
    CSimulationSession session(source, model_keyword_catalogue().language());
    CStartOptions& start = session.options;
    start = start_options(options, &source);
    CSequenceList sequences;
    std::optional<std::string> verified;
    if (!options.output.empty())
        verified = options.output;
    CVerificationResult result;
    // Each replay is exported where it stopped, before the next one starts from the first
    // state again.
    bool exported = true;
    bool expressionsRead = false;
    std::vector<CExportExpression> rows;
    CReplayObserver exportReplay;
    if (!options.exportFolder.empty())
        exportReplay = [&](std::size_t index, const CRecordedSequence& sequence,
                           const CReplayStop&) {
            // The expressions are read against the simulation the verification started.
            if (!expressionsRead) {
                expressionsRead = true;
                exported = export_expressions(session, options, rows);
            }
            const std::vector<std::string> inputs = {path, options.files[1], options.output};
            exported =
                export_replay(session, options, inputs, index, sequences.size(), sequence, rows) &&
                exported;
        };
    const bool ran = verifySequences(session, sequences, options.files[1], verified, nullptr,
                                     &result, process_reporter(), exportReplay);
    // The window colours the failed sequences; the console names them.
    if (ran)
        for (std::size_t i = 0; i < sequences.size(); ++i)
            if (sequences[i].validity.state == SequenceValidity::State::failed)
                reporter.report("CLI_sequence_failed", static_cast<int>(i + 1),
                                sequences[i].name.c_str(), sequences[i].validity.errorText.c_str());
    // Exports asked for and not written are a job not done, whatever the sequences gave.
    return !ran || !exported ? notRun : result.errors > 0 ? 1 : 0;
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
    if (command == "--version") {
        platform::console_write(stdout, std::string(message_catalogue().text_of("CLI_version")) +
                                            " " + program_version() + "\n");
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
    // A verification that did not end has its own status, apart from sequences found invalid.
    const int failed = !args.empty() && args.front() == "verify" ? 2 : 1;
    int status = failed;
    run_within_memory([&] { status = run_command(args); });
    // What a command wrote to a full disk or a closed pipe is lost: it did not do its job.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        process_reporter().report("ALL_error_in_write_output");
        return failed;
    }
    return status;
}

/// @file
/// The readers' entries run on bytes for the regression tests.
#include "reader_runs.h"

#include "debugger/configuration.h"
#include "debugger/sequence_file.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "foundations/xml.h"
#include "frontend/loader.h"
#include "frontend/parser.h"
#include "frontend/scanner.h"
#include "rir/rir_file.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string_view>
#include <unistd.h>

namespace {

/// Collects the reports of one run in English, whatever the input's language.
class COLLECT {
public:
    // The reporter's error total runs on across runs, so the count at the start is kept and done()
    // subtracts it: a total of 3 here and 5 at the end gives 2 errors for the run.
    COLLECT() : errors_(process_reporter().total_error_count()) {
        process_reporter().install_accumulator();
        message_catalogue().set_language(LANG_ENGLISH);
    }
    // The languages are process-wide and an input can select one, so they go back to none and the
    // next run does not start in the language of this one.
    ~COLLECT() {
        process_reporter().remove_accumulator();
        set_process_language(LANG_NONE);
        scanner_set_language(0);
    }
    COLLECT(const COLLECT&) = delete;
    COLLECT& operator=(const COLLECT&) = delete;

    // Must be called while the object is alive, after the reader has finished: it copies the text
    // out of the accumulator that the destructor removes.
    READER_RUN done(bool ok) {
        READER_RUN run;
        run.ok = ok;
        run.errors = process_reporter().total_error_count() - errors_;
        run.messages = process_reporter().accumulated_text();
        return run;
    }

private:
    int errors_;
};

// The process id keeps parallel test processes apart. Within one process the same extension gives
// the same path, so each run removes its file before the next one uses the name.
std::string temp_file(const char* extension) {
    return platform::join_path(platform::temp_dir(),
                               "talven_fuzzreg_" + std::to_string(::getpid()) + extension);
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; its own result
    // counts too, since buffered bytes may only fail to reach the disk there.
    return std::fclose(out) == 0 && ok;
}

/// The example models, loaded once, in the state verification leaves them.
struct EXAMPLE {
    std::unique_ptr<PARSE_PARAM> model;
    LANGUAGE language = LANG_NONE;
};

// Loads a model at its first use; index is 0 or 1. The model pointer is set before the load, so a
// failed load is printed once and not tried again. It installs and removes the accumulator itself,
// so a first call has to come before a COLLECT is made.
EXAMPLE& example(int index) {
    static EXAMPLE examples[2];
    EXAMPLE& e = examples[index];
    if (e.model == nullptr) {
        const char* files[2] = {TALVEN_SOURCE_DIR "/examples/pompes.tv",
                                TALVEN_SOURCE_DIR "/examples/pumps.tv"};
        set_process_language(LANG_NONE);
        scanner_set_language(0);
        e.model = std::make_unique<PARSE_PARAM>();
        process_reporter().install_accumulator();
        if (!load(*e.model, files[index]))
            std::fprintf(stderr, "cannot load %s:\n%s", files[index],
                         process_reporter().accumulated_text());
        process_reporter().remove_accumulator();
        // Kept because other runs reset the languages, while expressions for this model are
        // scanned with its own keywords.
        e.language = model_keyword_catalogue().language();
    }
    return e;
}

} // namespace

// The names are also the folder names under fixtures/fuzz and parts of test names, so renaming one
// means moving its fixtures.
const char* reader_name(READER reader) {
    switch (reader) {
    case READER::model:
        return "model";
    case READER::expression:
        return "expression";
    case READER::xml:
        return "xml";
    case READER::rir:
        return "rir";
    case READER::sequence:
        return "sequence";
    case READER::configuration:
        return "configuration";
    }
    return "";
}

READER_RUN run_model(const std::string& bytes) {
    COLLECT collect;
    PARSE_PARAM model;
    bool ok = load_text(model, bytes, "finding.tv");
    return collect.done(ok);
}

// Runs the text against both example models, and is ok only if both accept it. The messages and
// the error count cover the two together.
READER_RUN run_expression(const std::string& bytes) {
    bool ok = true;
    // Both models are loaded before COLLECT exists, so that their loading neither disturbs its
    // accumulator nor counts in its errors.
    for (int i = 0; i < 2; ++i)
        example(i);
    COLLECT collect;
    for (int i = 0; i < 2; ++i) {
        EXAMPLE& e = example(i);
        model_keyword_catalogue().set_language(e.language);
        scanner_set_language(e.language);
        PARSE_PARAM& model = *e.model;
        EXPR_NUMBER number = parse_expression_text(model.expressions, model.symbols, bytes.c_str());
        // The earlier result stands last so that the second model still checks and compiles the
        // text when the first refused it. Number 0 means that nothing was parsed.
        ok = number != 0 && model.expressions.check_and_compile(number, 0, nullptr) && ok;
        // The models serve later runs too, so each expression is rolled back, whether accepted or
        // refused.
        model.rollback();
    }
    return collect.done(ok);
}

READER_RUN run_xml(const std::string& bytes) {
    COLLECT collect;
    XML_PARSER parser(process_reporter());
    return collect.done(parser.load_text("fuzz.xml", bytes));
}

READER_RUN run_rir(const std::string& bytes) {
    std::string path = temp_file(".rir");
    if (!write_file(path, bytes))
        return READER_RUN{};
    // Declared outside the block, which ends the file object before the path is removed.
    READER_RUN run;
    {
        COLLECT collect;
        BINFILE file;
        RIR_MODEL model;
        bool ok = file.open(path.c_str(), "rb") && read_rir(file, model) &&
                  read_rir_optional_sections(file, model);
        // Accepted expressions are also turned into text, which makes the run walk what was read.
        // Numbers start at 1, so the last one equals size().
        if (ok)
            for (EXPR_NUMBER n = 1; n <= model.expressions.size(); ++n)
                (void)model.expressions.text(n);
        run = collect.done(ok);
    }
    platform::remove_file(path);
    return run;
}

READER_RUN run_sequence(const std::string& bytes) {
    std::string path = temp_file(".fds");
    if (!write_file(path, bytes))
        return READER_RUN{};
    READER_RUN run;
    {
        COLLECT collect;
        CSequenceList sequences;
        run = collect.done(loadSequenceFile(path, sequences));
    }
    platform::remove_file(path);
    return run;
}

// Loads the bytes as the configuration under "in", then merges that folder into a second
// configuration under "out" and saves it. The result is that of the save; trouble in either load
// shows only through the messages and the error count.
READER_RUN run_configuration(const std::string& bytes) {
    std::string base = temp_file("_configuration");
    std::string input = platform::join_path(base, "in");
    std::string output = platform::join_path(base, "out");
    std::string inputFolder = platform::join_path(input, CConfiguration::folderName);
    std::string inputFile = platform::join_path(inputFolder, CConfiguration::fileName);
    std::string outputFolder = platform::join_path(output, CConfiguration::folderName);
    std::string outputFile = platform::join_path(outputFolder, CConfiguration::fileName);
    if (!platform::make_directories(inputFolder) || !write_file(inputFile, bytes))
        return READER_RUN{};
    // An output left by an earlier run would otherwise be there when the merged configuration
    // loads.
    platform::remove_file(outputFile);
    READER_RUN run;
    {
        COLLECT collect;
        CConfiguration user({}, input);
        user.load();
        CConfiguration merged({input}, output);
        merged.load();
        run = collect.done(merged.save());
    }
    // With an error code, a failed cleanup does not throw and the result of the run stands.
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
    return run;
}

READER_RUN run_reader(READER reader, const std::string& bytes) {
    switch (reader) {
    case READER::model:
        return run_model(bytes);
    case READER::expression:
        return run_expression(bytes);
    case READER::xml:
        return run_xml(bytes);
    case READER::rir:
        return run_rir(bytes);
    case READER::sequence:
        return run_sequence(bytes);
    case READER::configuration:
        return run_configuration(bytes);
    }
    return READER_RUN{};
}

// Only a whole line counts: a placeholder inside a longer message is not found, and empty messages
// give false.
bool has_uncatalogued_report(const std::string& messages) {
    // The runs report in English; an unknown key gives its placeholder alone, after the error
    // keyword unless it was reported in plain form.
    DISPLAY_CATALOGUE& catalogue = message_catalogue();
    // The keyword must be read in English to match the runs, so the caller's language is put back
    // once it has been copied.
    const LANGUAGE language = catalogue.language();
    catalogue.set_language(LANG_ENGLISH);
    const std::string keyword_form =
        std::string(catalogue.text_of("ERR_error_keyword")) + " : " + UNDEFINED_MESSAGE;
    catalogue.set_language(language);
    std::istringstream lines(messages);
    for (std::string line; std::getline(lines, line);)
        if (line == UNDEFINED_MESSAGE || line == keyword_form)
            return true;
    return false;
}

/// @file
/// The program in-process: its command line, the trace file, the wait for a key, and what a
/// failed run leaves of the output file.
#include "dendrix.h"
#include "file_size_limit.h"
#include "foundations/version.h"
#include "ft_test_support.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the program by calling dendrix_main in the test's own process. Each test gets a work
// folder, and run() leaves the reported text in messages and the standard output in document. The
// language is process-wide, so it is cleared before and after the runs that go through here.
class DENDRIX_TEST : public FT_TEST {
protected:
    void SetUp() override {
        FT_TEST::SetUp();
        // Usage and messages follow the command line, French before any choice.
        set_process_language(LANG_NONE);
        work = ft_temp_path("run");
        platform::make_directories(work);
    }
    // Empties the folder at one level only, since rmdir refuses a folder that still holds
    // anything. A test that makes a subfolder has to remove it itself.
    void TearDown() override {
        if (DIR* dir = ::opendir(work.c_str())) {
            while (dirent* entry = ::readdir(dir))
                if (entry->d_name[0] != '.')
                    platform::remove_file(platform::join_path(work, entry->d_name));
            ::closedir(dir);
        }
        ::rmdir(work.c_str());
        FT_TEST::TearDown();
    }

    /// With no `output`, the standard output goes to a file read back into `document`.
    int run(std::initializer_list<std::string> args, std::FILE* input = nullptr,
            std::FILE* output = nullptr) {
        // The program's name takes the place of argv[0], which the command line leaves out.
        std::vector<std::string> all{"dendrix"};
        all.insert(all.end(), args.begin(), args.end());
        // These pointers lead into the strings of all, so all must be complete before this loop
        // and must outlive the call.
        std::vector<const char*> argv;
        for (const std::string& a : all)
            argv.push_back(a.c_str());
        FT_REPORT_CAPTURE capture;
        // A temporary file is made only when the caller gives no output of its own. With a given
        // output, document stays empty and closing the file is left to the caller.
        std::FILE* kept = output == nullptr ? std::tmpfile() : nullptr;
        const int status = dendrix_main(static_cast<int>(argv.size()), argv.data(), input,
                                        kept != nullptr ? kept : output);
        messages = capture.text();
        document.clear();
        if (kept != nullptr) {
            // The position is at the end of what the run wrote, so it goes back to the start
            // before reading.
            std::rewind(kept);
            for (int c; (c = std::fgetc(kept)) != EOF;)
                document.push_back(static_cast<char>(c));
            std::fclose(kept);
        }
        // The run may have chosen a language, which would otherwise decide the messages of the
        // next run in the same test.
        set_process_language(LANG_NONE);
        return status;
    }

    /// Compiles a fixture model into the work folder.
    std::string compiled(const char* name) {
        // Loads the model's source and writes it in compiled form. The result is always model.rir,
        // so a second call in one test replaces the first model, and this file counts as one in
        // filesInWork().
        PARSE_PARAM source;
        {
            FT_REPORT_CAPTURE capture;
            scanner_set_language(0);
            EXPECT_TRUE(load(source, ft_fixture(std::string("models/") + name).c_str()))
                << capture.text();
        }
        const std::string path = platform::join_path(work, "model.rir");
        EXPECT_TRUE(write_rir(source, path.c_str()));
        // Loading a source sets a language; it is cleared so that the run under test starts with
        // none chosen.
        set_process_language(LANG_NONE);
        return path;
    }

    std::string inWork(const char* name) const { return platform::join_path(work, name); }

    /// What the work folder holds, so that a file left behind shows.
    int filesInWork() const {
        // Counts every entry whose name does not start with a dot, links and pipes included.
        // Temporary files named with a leading dot would not show.
        int files = 0;
        if (DIR* dir = ::opendir(work.c_str())) {
            while (dirent* entry = ::readdir(dir))
                files += entry->d_name[0] != '.';
            ::closedir(dir);
        }
        return files;
    }

    // The first line of every run. It reads the same in French and English, so the tests put it in
    // front of messages in either language.
    static std::string banner() { return "Info    : Dendrix version " + program_version() + "\n"; }

    std::string work;
    // Text reported by the last run() only; each call replaces it.
    std::string messages;
    // What the last run() wrote to its standard output, or nothing when the test gave an output
    // stream.
    std::string document;
};

// Compared in full with what the program reports. Accented letters are single ISO-8859-1 bytes
// written as escapes; the space after \xE0 matters, since a hexadecimal escape takes every
// hexadecimal digit that follows it.
std::string french_usage() {
    return "Usage:\n\tdendrix fichier_rir fichier_param.xml [-o fichier_sortie.xml]\n\t[-wait] "
           "[-trace n fichier_trace]\n\t[-mef fichier_mef.xml] [-dot fichier_arbre.dot]\n\t : "
           "permet de lancer dendrix (version \"" +
           program_version() +
           "\")\n\t\tLe modele (.RIR) est charge et les parametres sont analyses.\n\n\t-o permet "
           "de preciser un fichier de sortie. Par defaut, sortie standard.\n\t-wait permet "
           "d'attendre a la fin du traitement.\n\t-trace permet de preciser un niveau de trace "
           "(de 1 \xE0 10) et le fichier de trace.\n\t-mef permet d'ecrire aussi l'arbre au format "
           "Open-PSA MEF (fichier XML).\n\t-dot permet d'ecrire aussi l'arbre au format Graphviz "
           "(fichier dot).\n";
}

struct SYNTAX_CASE {
    const char* name;
    std::vector<std::string> args;
};

// GoogleTest calls this to show the parameter of a failed case, which would otherwise appear as
// raw bytes.
void PrintTo(const SYNTAX_CASE& c, std::ostream* os) {
    *os << c.name;
}

class DENDRIX_SYNTAX : public DENDRIX_TEST, public ::testing::WithParamInterface<SYNTAX_CASE> {};

TEST_P(DENDRIX_SYNTAX, PrintsTheUsageAndFails) {
    const SYNTAX_CASE& c = GetParam();
    // Built by hand because run() takes an initializer list and the case holds a vector.
    std::vector<std::string> all{"dendrix"};
    all.insert(all.end(), c.args.begin(), c.args.end());
    std::vector<const char*> argv;
    for (const std::string& a : all)
        argv.push_back(a.c_str());
    FT_REPORT_CAPTURE capture;
    // No stream is given: every case must end at the usage, before anything is read or written
    // through one.
    EXPECT_EQ(dendrix_main(static_cast<int>(argv.size()), argv.data(), nullptr, nullptr), 1);
    EXPECT_EQ(capture.text(), banner() + french_usage());
}

// The files named need not exist, as each row fails on the command line itself: too few or too
// many files, an option without its value, or a language letter that is not known. -trace takes
// two values, so a level alone is refused too.
INSTANTIATE_TEST_SUITE_P(
    Arguments, DENDRIX_SYNTAX,
    ::testing::Values(SYNTAX_CASE{"none", {}}, SYNTAX_CASE{"one", {"model.rir"}},
                      SYNTAX_CASE{"three", {"model.rir", "params.xml", "third"}},
                      SYNTAX_CASE{"output_last", {"model.rir", "params.xml", "-o"}},
                      SYNTAX_CASE{"model_text_last", {"model.rir", "params.xml", "-otv"}},
                      SYNTAX_CASE{"bad_language", {"-lang", "x", "model.rir", "params.xml"}},
                      SYNTAX_CASE{"bad_model_language",
                                  {"model.rir", "params.xml", "-Tlv0lang", "z"}},
                      SYNTAX_CASE{"trace_alone", {"model.rir", "params.xml", "-trace"}},
                      SYNTAX_CASE{"trace_level_only", {"model.rir", "params.xml", "-trace", "2"}}));

TEST_F(DENDRIX_TEST, UsageInTheChosenLanguage) {
    // One file where two are needed, which brings the usage, here in English.
    EXPECT_EQ(run({"-lang", "e", "model.rir"}), 1);
    EXPECT_NE(messages.find("\tdendrix rir_file param_file.xml [-o output_file.xml]\n"),
              std::string::npos)
        << messages;
    // The model keywords' language chooses the messages' when they have none.
    EXPECT_EQ(run({"-Tlv0lang", "e"}), 1);
    EXPECT_NE(messages.find("rir_file"), std::string::npos) << messages;
    // Given both, -lang decides the messages and the keyword language does not.
    EXPECT_EQ(run({"-lang", "f", "-Tlv0lang", "e"}), 1);
    EXPECT_NE(messages.find("fichier_rir"), std::string::npos) << messages;
}

TEST_F(DENDRIX_TEST, UncreatableTraceFileEndsTheRunAtOnce) {
    // The folder is never made, so the file cannot be created.
    const std::string trace = inWork("no_such_folder/trace.txt");
    // Neither model.rir nor params.xml exists, and no message speaks of them: the run ends while
    // reading -trace. No language was chosen, so the message is in French.
    EXPECT_EQ(run({"-trace", "3", trace, "model.rir", "params.xml"}), 1);
    EXPECT_EQ(messages, banner() + "Erreur  : Creation du fichier " + trace + " impossible.\n");
}

TEST_F(DENDRIX_TEST, TraceFileIsCreatedWhenItsOptionIsRead) {
    const std::string trace = inWork("trace.txt");
    // The missing second file makes the command line fail, but only after -trace has been read, so
    // the trace file is already there beside the usage.
    EXPECT_EQ(run({"-trace", "1", trace, "model.rir"}), 1);
    EXPECT_TRUE(platform::file_exists(trace));
    EXPECT_EQ(messages, banner() + french_usage());
}

// The command line is wrong as well, which shows that -wait is honoured when the run fails. Its
// message has to be the last one reported.
TEST_F(DENDRIX_TEST, WaitReadsOneCharacter) {
    std::FILE* input = std::tmpfile();
    std::fputs("xy", input);
    std::rewind(input);
    EXPECT_EQ(run({"-wait", "-lang", "e"}, input), 1);
    // Two characters were offered; a position of 1 shows that one was read and the other left.
    EXPECT_EQ(std::ftell(input), 1L);
    std::fclose(input);
    const std::string end = "Info    : End of the process, press a key to quit\n";
    // Stops the test when the text is shorter than the expected ending, since the unsigned
    // subtraction below would wrap round.
    ASSERT_GE(messages.size(), end.size());
    EXPECT_EQ(messages.substr(messages.size() - end.size()), end);
}

TEST_F(DENDRIX_TEST, MissingOrBadModelFile) {
    const std::string missing = inWork("missing.rir");
    // The parameter file is a good one, so the failure can only come from the model.
    EXPECT_EQ(run({"-lang", "e", missing, ft_fixture("params/all_fields.xml")}), 1);
    EXPECT_EQ(messages, banner() + "Error   : The file " + missing + " can't be open.\n" +
                            "Info    : Reason given by the system: " + std::strerror(ENOENT) +
                            "\n");

    // A file that exists but is XML: the message says that the model cannot be loaded and carries
    // no reason from the system.
    const std::string notModel = ft_fixture("params/template.xml");
    EXPECT_EQ(run({"-lang", "e", notModel, ft_fixture("params/all_fields.xml")}), 1);
    EXPECT_EQ(messages,
              banner() + "Error   : The RIR model \"" + notModel + "\" can't be loaded\n");

    // A model source is told apart from other files that are no compiled model.
    const std::string source = ft_fixture("models/valves.tv");
    EXPECT_EQ(run({"-lang", "e", source, ft_fixture("params/all_fields.xml")}), 1);
    EXPECT_EQ(messages, banner() + "Error   : The file " + source +
                            " is a model source (.tv), not a compiled model (RIR): compile it "
                            "first with 'tlv0 compile'.\n");
}

TEST_F(DENDRIX_TEST, ParameterFileWithoutPrefixWritesNothing) {
    const std::string model = compiled("valves.tv");
    const std::string out = inWork("out.xml");
    EXPECT_EQ(run({"-lang", "e", model, ft_fixture("params/no_prefix.xml"), "-o", out}), 1);
    EXPECT_EQ(messages, banner() + "Error   : You have to define the tree prefix\n");
    // The error is found in the parameters, so the output file must not even be created empty.
    EXPECT_FALSE(platform::file_exists(out));
    EXPECT_EQ(document, "");
}

TEST_F(DENDRIX_TEST, UncreatableOutputFile) {
    const std::string model = compiled("valves.tv");
    const std::string out = inWork("no_such_folder/out.xml");
    EXPECT_EQ(run({"-lang", "e", model, ft_fixture("params/v2_stuck.xml"), "-o", out}), 1);
    EXPECT_EQ(messages, banner() + "Error   : The file " + out + " can't be created.\n");
}

TEST_F(DENDRIX_TEST, FailedRunLeavesThePreviousOutput) {
    const std::string model = compiled("valves.tv");
    const std::string out = inWork("out.xml");
    std::FILE* previous = std::fopen(out.c_str(), "w");
    ASSERT_NE(previous, nullptr);
    std::fputs("previous tree\n", previous);
    std::fclose(previous);
    // A correct parameter file but for its test variable: pressure exists in GLOBAL and is not
    // boolean. The run thus gets past reading the files before it fails.
    const std::string params = inWork("integer.xml");
    std::FILE* p = std::fopen(params.c_str(), "w");
    ASSERT_NE(p, nullptr);
    std::fputs("<P PREFIX=\"T_\"><TREE_NAME>t</TREE_NAME>"
               "<TEST_VARIABLE OBJECT=\"GLOBAL\" VARIABLE=\"pressure\"/><TREE/></P>",
               p);
    std::fclose(p);
    EXPECT_EQ(run({"-lang", "e", model, params, "-o", out}), 1);
    EXPECT_NE(messages.find("The variable test names the attribute pressure of the object "
                            "GLOBAL, which is not boolean"),
              std::string::npos)
        << messages;
    // The output is replaced only by a run that succeeds. Had it been opened for writing at the
    // start, it would now be empty.
    EXPECT_EQ(ft_read_file(out), "previous tree\n");
    // Nothing else is left beside it.
    EXPECT_EQ(filesInWork(), 3); // the model, the parameters and the previous output
}

// Two attributes of the same object are tested and only level is not boolean. The report about it
// must be found once and, searching again from the next character, not a second time.
TEST_F(DENDRIX_TEST, ANonBooleanTestOfAnObjectOfManyAttributesIsReportedOnce) {
    const std::string model = compiled("many_attributes.tv");
    const std::string params = inWork("level.xml");
    std::FILE* p = std::fopen(params.c_str(), "w");
    ASSERT_NE(p, nullptr);
    std::fputs("<P PREFIX=\"T_\"><TREE_NAME>t</TREE_NAME>"
               "<TEST_VARIABLE OBJECT=\"GLOBAL\" VARIABLE=\"a39\"/>"
               "<TEST_VARIABLE OBJECT=\"GLOBAL\" VARIABLE=\"level\"/><TREE/></P>",
               p);
    std::fclose(p);
    EXPECT_EQ(run({"-lang", "e", model, params, "-o", inWork("out.xml")}), 1);
    const std::string report =
        "The variable test names the attribute level of the object GLOBAL, which is not boolean";
    const std::size_t at = messages.find(report);
    EXPECT_NE(at, std::string::npos) << messages;
    EXPECT_EQ(messages.find(report, at + 1), std::string::npos) << messages;
}

/// The option of each file a run writes, and how its text starts.
struct WRITTEN_FILE {
    const char* option;
    const char* name;
    // Only the beginning is compared, which is enough to tell that the file holds its own kind of
    // output and not the previous text.
    const char* start;
};
// Shared by several tests, which give all these options to one run or take them one at a time. A
// new kind of output added here is covered by each of them.
const WRITTEN_FILE writtenFiles[] = {
    {"-o", "tree.xml", "<?xml version= \"1.0\" encoding=\"ISO-8859-1\" ?>\n<TREE>"},
    {"-otv", "model.txt", "ORDRE_DES_ETAPES"},
    {"-mef", "tree.mef", "<?xml version= \"1.0\" encoding=\"UTF-8\" ?>\n<opsa-mef>"},
    {"-dot", "tree.dot", "digraph"},
};

TEST_F(DENDRIX_TEST, WritingThroughALinkReplacesTheFileItLeadsTo) {
    const std::string model = compiled("valves.tv");
    std::vector<std::string> args{"-lang", "e",   "-Tlv0lang",
                                  "e",     model, ft_fixture("params/v2_stuck.xml")};
    for (const WRITTEN_FILE& f : writtenFiles) {
        const std::string link = inWork(f.name) + ".link";
        std::FILE* previous = std::fopen(inWork(f.name).c_str(), "w");
        ASSERT_NE(previous, nullptr);
        std::fclose(previous);
        // The link's target is a bare name, which is resolved from the folder holding the link, so
        // it leads to the file made just above.
        ASSERT_EQ(::symlink(f.name, link.c_str()), 0);
        args.insert(args.end(), {f.option, link});
    }
    // Filled only once args is complete, because adding to args could move its strings and leave
    // these pointers dangling.
    std::vector<const char*> argv{"dendrix"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    FT_REPORT_CAPTURE capture;
    ASSERT_EQ(dendrix_main(static_cast<int>(argv.size()), argv.data(), nullptr, nullptr), 0)
        << capture.text();
    // dendrix_main was called directly, so the language that run() would clear is cleared here.
    set_process_language(LANG_NONE);
    for (const WRITTEN_FILE& f : writtenFiles) {
        SCOPED_TRACE(f.option);
        // readlink writes no terminating zero. The array starts zeroed and one byte less than its
        // size is offered, so the text always ends.
        char target[64] = {};
        EXPECT_GT(::readlink((inWork(f.name) + ".link").c_str(), target, sizeof target - 1), 0);
        // The link must still be a link to the same name. Renaming a finished file over the path
        // given would have replaced the link and left its target empty.
        EXPECT_STREQ(target, f.name);
        // rfind with position 0 looks at the beginning only, so a result of 0 means that the text
        // starts with f.start.
        EXPECT_EQ(ft_read_file(inWork(f.name)).rfind(f.start, 0), 0u)
            << ft_read_file(inWork(f.name)).substr(0, 80);
    }
}

// A limit on the size of files stands in for a full disk. Each output is tried alone, so that a
// failure can be put down to the option named in the trace.
TEST_F(DENDRIX_TEST, AFullDiskFailsTheRunAndKeepsThePreviousFile) {
    const std::string model = compiled("valves.tv");
    for (const WRITTEN_FILE& f : writtenFiles) {
        SCOPED_TRACE(f.option);
        const std::string path = inWork(f.name);
        std::FILE* previous = std::fopen(path.c_str(), "w");
        ASSERT_NE(previous, nullptr);
        std::fputs("previous\n", previous);
        std::fclose(previous);
        // The document, when it is not the file under test, goes where no limit applies.
        std::FILE* elsewhere = std::fopen("/dev/null", "w");
        ASSERT_NE(elsewhere, nullptr);
        int status;
        {
            // 64 bytes are less than any of these outputs needs, so the write is cut part way. The
            // block ends with the run, so that the limit does not bear on the checks after it.
            FILE_SIZE_LIMIT limit(64);
            status = run({"-lang", "e", "-Tlv0lang", "e", model, ft_fixture("params/v2_stuck.xml"),
                          f.option, path},
                         nullptr, elsewhere);
        }
        std::fclose(elsewhere);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(messages, banner() + "Error   : The file " + path + " can't be created.\n");
        EXPECT_EQ(ft_read_file(path), "previous\n");
        // Removed before the next round, so that only the compiled model is expected in the
        // folder.
        platform::remove_file(path);
        // Nothing else is left beside it.
        EXPECT_EQ(filesInWork(), 1); // the model
    }
}

// The page drawing that MMI_SIMU asks for is an output like the others: a run that cannot
// write it whole, or fails on another output, leaves the previous drawing as it was.
TEST_F(DENDRIX_TEST, APageDrawingNotWrittenWholeKeepsThePreviousOne) {
    // Compiled before the working folder changes, as all the files this test reads must be found
    // first.
    const std::string model = compiled("valves.tv");
    const std::string params = ft_fixture("params/v2_stuck_pages.xml");
    // The drawing goes to the working folder, with MMI_SIMU set when the run starts.
    struct IN_FOLDER_WITH_SIMU {
        // Changes two things that belong to the whole process, so the destructor puts both back
        // however the test ends. It runs before TearDown, which can then remove a folder that is
        // no longer the current one.
        explicit IN_FOLDER_WITH_SIMU(const std::string& folder) {
            std::filesystem::current_path(folder);
            ::setenv("MMI_SIMU", "1", 1);
        }
        ~IN_FOLDER_WITH_SIMU() {
            ::unsetenv("MMI_SIMU");
            std::filesystem::current_path(saved);
        }
        // Initialised before the constructor's body runs, so it holds the folder that was current
        // before the change.
        const std::filesystem::path saved = std::filesystem::current_path();
    } inWorkFolder(work);
    const std::string drawing = inWork("dendrix.txt");
    std::FILE* elsewhere = std::fopen("/dev/null", "w");
    ASSERT_NE(elsewhere, nullptr);
    // A first run without any limit. It shows that these arguments succeed, so that the failures
    // below come from what each case adds.
    EXPECT_EQ(run({"-lang", "e", "-Tlv0lang", "e", model, params}, nullptr, elsewhere), 0)
        << messages;
    const std::string whole = ft_read_file(drawing);
    EXPECT_EQ(whole.rfind("Page ", 0), 0u) << whole;
    ASSERT_GT(whole.size(), 32u); // so that the limit below cuts it

    // Puts a known drawing in place, runs with the given arguments and limit, then expects the
    // failure and the drawing untouched. An ASSERT in here leaves the lambda only, not the test.
    auto keepsThePrevious = [&](const char* why, std::initializer_list<std::string> args,
                                rlim_t limit, const std::string& expected) {
        SCOPED_TRACE(why);
        std::FILE* previous = std::fopen(drawing.c_str(), "w");
        ASSERT_NE(previous, nullptr);
        std::fputs("previous\n", previous);
        std::fclose(previous);
        int status;
        {
            FILE_SIZE_LIMIT limited(limit);
            status = run(args, nullptr, elsewhere);
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(messages, banner() + expected);
        EXPECT_EQ(ft_read_file(drawing), "previous\n");
        EXPECT_EQ(filesInWork(), 2); // the model and the drawing, nothing beside them
    };
    // The drawing is longer than 32 bytes, as checked above, so it cannot be written whole.
    keepsThePrevious("cut by a full disk", {"-lang", "e", "-Tlv0lang", "e", model, params}, 32,
                     "Error   : The file dendrix.txt can't be created.\n");
    // This drawing could be written without trouble, but the document's folder does not exist. A
    // run that fails on one output must not replace another.
    const std::string noFolder = inWork("none/tree.xml");
    keepsThePrevious("another output failed",
                     {"-lang", "e", "-Tlv0lang", "e", model, params, "-o", noFolder}, RLIM_INFINITY,
                     "Error   : The file " + noFolder + " can't be created.\n");
    // The name is relative and the current folder is the work folder, so it is the very file the
    // drawing goes to.
    keepsThePrevious("the document named as the drawing",
                     {"-lang", "e", "-Tlv0lang", "e", model, params, "-o", "dendrix.txt"},
                     RLIM_INFINITY,
                     "Error   : The file dendrix.txt is given for two outputs: nothing is "
                     "written.\n");
    std::fclose(elsewhere);
}

TEST_F(DENDRIX_TEST, ATreeOrATraceLostOnAFullDeviceFailsTheRun) {
    // Every write to this Linux device fails for want of space. With a buffered stream the error
    // may appear only when the buffer is flushed, so success cannot be decided from the first
    // writes.
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr)
        GTEST_SKIP() << "no /dev/full to fill";
    const std::string model = compiled("valves.tv");
    EXPECT_EQ(run({"-lang", "e", model, ft_fixture("params/v2_stuck.xml")}, nullptr, full), 1);
    EXPECT_EQ(messages, banner() + "Error   : Error while writing the standard output.\n");
    std::fclose(full);

    // The trace is lost but the tree goes to a good file. The run must fail for the trace and
    // still leave the tree.
    EXPECT_EQ(run({"-lang", "e", "-trace", "3", "/dev/full", model,
                   ft_fixture("params/v2_stuck.xml"), "-o", inWork("tree.xml")}),
              1);
    EXPECT_EQ(messages, banner() + "Error   : Error while writing the file /dev/full.\n");
    // The tree itself was written.
    EXPECT_NE(ft_read_file(inWork("tree.xml")).find("<NAME>line</NAME>"), std::string::npos);
}

TEST_F(DENDRIX_TEST, NoOutputOrTraceReplacesAFileTheRunReads) {
    const std::string model = compiled("valves.tv");
    const std::string params = inWork("params.xml");
    // A copy, since the test asks the program to write over it: should the refusal fail, the
    // fixture itself is not touched.
    std::filesystem::copy_file(ft_fixture("params/v2_stuck.xml"), params);
    // Taken before any run and compared after each one, so that even a file truncated or rewritten
    // in part shows.
    const std::string modelBytes = ft_read_file(model), paramBytes = ft_read_file(params);
    struct CASE {
        std::vector<std::string> options;
        // The file that the message has to name: the one both read and asked for as an output.
        std::string named;
    };
    const CASE cases[] = {
        {{"-o", params}, params},          {{"-otv", model}, model},
        {{"-mef", params}, params},        {{"-dot", model}, model},
        {{"-trace", "2", params}, params}, {{"-trace", "2", model}, model},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.options.front());
        std::vector<const char*> argv{"dendrix", "-lang", "e"};
        for (const std::string& o : c.options)
            argv.push_back(o.c_str());
        // The options come before the model and the parameters. A trace is created as soon as its
        // option is read, so the files named later on the line must be known by then, or the trace
        // would empty them.
        argv.push_back(model.c_str());
        argv.push_back(params.c_str());
        FT_REPORT_CAPTURE capture;
        EXPECT_EQ(dendrix_main(static_cast<int>(argv.size()), argv.data(), nullptr, nullptr), 1);
        EXPECT_EQ(capture.text(), banner() + "Error   : The file " + c.named +
                                      " is read by this command: it is not replaced.\n");
        set_process_language(LANG_NONE);
        EXPECT_EQ(ft_read_file(model), modelBytes);
        EXPECT_EQ(ft_read_file(params), paramBytes);
    }

    // The template a parameter file names is read too.
    const std::string config = inWork("config.xml"), templ = inWork("template.xml");
    std::FILE* f = std::fopen(templ.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("<TREE><TITLE>from the template</TITLE></TREE>\n", f);
    std::fclose(f);
    f = std::fopen(config.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f,
                 "<P PREFIX=\"T_\"><TREE_NAME>line</TREE_NAME>"
                 "<TEST_VARIABLE OBJECT=\"V2\" VARIABLE=\"stuck\"/>"
                 "<CONFIG_FILE>%s</CONFIG_FILE></P>\n",
                 templ.c_str());
    std::fclose(f);
    const std::string templBytes = ft_read_file(templ);
    EXPECT_EQ(run({"-lang", "e", model, config, "-o", templ}), 1);
    EXPECT_EQ(messages, banner() + "Error   : The file " + templ +
                            " is read by this command: it is not replaced.\n");
    EXPECT_EQ(ft_read_file(templ), templBytes);
    // The same configuration with another output succeeds, which shows that the refusal above was
    // about the output's name alone.
    EXPECT_EQ(run({"-lang", "e", model, config, "-o", inWork("tree.xml")}), 0) << messages;
}

TEST_F(DENDRIX_TEST, TwoOutputsNamingOneFileAreRefused) {
    const std::string model = compiled("valves.tv");
    const std::string a = inWork("a.xml");
    // The second case spells one file in two ways and goes through a folder that does not exist,
    // so comparing the text of the two paths would miss it. The third pairs a trace with the tree.
    const std::vector<std::string> cases[] = {
        {"-o", a, "-mef", a},
        {"-otv", a, "-dot", inWork("no_folder/../a.xml")},
        {"-trace", "1", a, "-o", a},
    };
    for (const auto& options : cases) {
        SCOPED_TRACE(options.front());
        std::vector<const char*> argv{"dendrix", "-lang", "e"};
        for (const std::string& o : options)
            argv.push_back(o.c_str());
        argv.push_back(model.c_str());
        const std::string params = ft_fixture("params/v2_stuck.xml");
        argv.push_back(params.c_str());
        FT_REPORT_CAPTURE capture;
        EXPECT_EQ(dendrix_main(static_cast<int>(argv.size()), argv.data(), nullptr, nullptr), 1);
        // The message gives the path as it was typed, which is the last option of each case, here
        // with its no_folder/.. left in.
        EXPECT_EQ(capture.text(), banner() + "Error   : The file " + options.back() +
                                      " is given for two outputs: nothing is written.\n");
        set_process_language(LANG_NONE);
        // Only the trace, created as its option is read, is there: empty.
        EXPECT_EQ(ft_read_file(a), "");
        platform::remove_file(a);
    }
}

// The sanitizers reserve more address space than any limit that would make the run fail.
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(DENDRIX_TEST, RunningOutOfMemoryEndsWithAMessageAndKeepsThePreviousOutput) {
    // The model is compiled and the paths are built before any limit applies, so that a lack of
    // memory strikes the run and not its preparation.
    const std::string model = compiled("valves.tv");
    const std::string params = ft_fixture("params/v2_stuck.xml");
    const std::string out = inWork("tree.xml"), said = inWork("said.txt");
    // From less room than the process holds (no new memory at all) to more than the run
    // needs: each limit fails somewhere else, or not at all.
    int failed = 0;
    // From 512 KiB below the present size to 192 KiB above it, by steps of 8 KiB: 89 runs, each in
    // a process of its own.
    for (long room = -(512L << 10); room <= (192L << 10); room += 8192) {
        SCOPED_TRACE(room);
        std::FILE* previous = std::fopen(out.c_str(), "w");
        ASSERT_NE(previous, nullptr);
        std::fputs("previous\n", previous);
        std::fclose(previous);
        // The limit holds for a whole process, so it is set in a child and the test program keeps
        // its own memory.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Opened before the limit is set, as opening a file needs memory too. The child's
            // messages pass to the parent through it.
            std::FILE* text = std::fopen(said.c_str(), "w");
            int status = 2;
            {
                FT_REPORT_CAPTURE capture;
                long pages = 0;
                // The first number of statm is the size of the address space in pages, which is
                // what RLIMIT_AS bounds.
                if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
                    if (std::fscanf(statm, "%ld", &pages) != 1)
                        pages = 0;
                    std::fclose(statm);
                }
                rlimit saved{};
                ::getrlimit(RLIMIT_AS, &saved);
                // Only the soft limit is lowered, so the child can raise it again before it writes
                // its messages out.
                rlimit limited = saved;
                // With 5000 pages of 4096 bytes and a room of 8192, the limit is 20488192 bytes.
                // With a negative room it lies below what is already in use: that memory stays,
                // but no new mapping is granted.
                limited.rlim_cur = static_cast<rlim_t>(pages * ::sysconf(_SC_PAGESIZE) + room);
                ::setrlimit(RLIMIT_AS, &limited);
                const char* argv[] = {"dendrix",      "-lang", "e",        model.c_str(),
                                      params.c_str(), "-o",    out.c_str()};
                // Whatever escapes ends this child, never the test program it copies.
                try {
                    // The status is passed on as the child's exit code: 0 or 1 from the program, 3
                    // when an exception escaped. The child leaves through _exit, so it does not
                    // run the exit handlers or flush the streams copied from the test program.
                    status = dendrix_main(7, argv, nullptr, nullptr);
                } catch (...) {
                    ::_exit(3);
                }
                ::setrlimit(RLIMIT_AS, &saved);
                if (text != nullptr)
                    std::fputs(capture.text().c_str(), text);
            }
            if (text != nullptr)
                std::fclose(text);
            ::_exit(status);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A crash would end the child by a signal and is reported as such, apart from an ordinary
        // failure.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        const std::string messages = ft_read_file(said);
        // Enough room: the run must then be complete, with the tree written and nothing reported
        // after the banner.
        if (WEXITSTATUS(status) == 0) {
            EXPECT_EQ(messages, banner());
            EXPECT_NE(ft_read_file(out).find("<NAME>line</NAME>"), std::string::npos);
            continue;
        }
        ++failed;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        // Searched for and not compared whole, because other text may come with it, depending on
        // where the memory ran out.
        EXPECT_NE(messages.find("Error   : Not enough memory: the run stops.\n"), std::string::npos)
            << messages;
        EXPECT_EQ(ft_read_file(out), "previous\n");
        // Nothing else is left beside it.
        EXPECT_EQ(filesInWork(), 3); // the model, the previous output and what the run said
    }
    // Guards the test itself: if every limit were wide enough, the checks on failure would never
    // have run.
    EXPECT_GT(failed, 0);
}
#endif

TEST_F(DENDRIX_TEST, WritesTheTreeAndThePreparedModel) {
    const std::string model = compiled("valves.tv");
    const std::string out = inWork("tree.xml");
    const std::string text = inWork("model.txt");
    EXPECT_EQ(run({"-lang", "e", "-Tlv0lang", "e", model, ft_fixture("params/v2_stuck.xml"), "-o",
                   out, "-otv", text}),
              0)
        << messages;
    // A successful run says nothing beyond the banner.
    EXPECT_EQ(messages, banner());
    EXPECT_EQ(document, "");
    const std::string tree = ft_read_file(out);
    EXPECT_EQ(tree.rfind("<?xml version= \"1.0\" encoding=\"ISO-8859-1\" ?>\n<TREE>\n"
                         "\t<NAME>line</NAME>\n\t<GATE>\n",
                         0),
              0u)
        << tree;
    // The model as the tree was built from it: the flags stage and the two pseudo-stages.
    const std::string printed = ft_read_file(text);
    // The printed model lists its stages first: propagation, then the three that were added for
    // the tree. A change in the order of those additions shows here.
    EXPECT_EQ(printed.rfind("ORDRE_DES_ETAPES\n\tpropagation\n\tT_\n\treinit\n\toccurrences\n", 0),
              0u)
        << printed.substr(0, 200);
}

TEST_F(DENDRIX_TEST, TreeGoesToStandardOutputByDefault) {
    const std::string model = compiled("valves.tv");
    // The options stand after the two files here, and there is no -o, so the tree has to arrive on
    // the output stream, with the messages kept out of it.
    EXPECT_EQ(run({model, ft_fixture("params/v2_stuck.xml"), "-Tlv0lang", "e"}), 0) << messages;
    EXPECT_EQ(document.rfind("<?xml version= \"1.0\" encoding=\"ISO-8859-1\" ?>\n<TREE>\n"
                             "\t<NAME>line</NAME>\n\t<GATE>\n",
                             0),
              0u)
        << document;
    EXPECT_EQ(messages, banner());
}

TEST_F(DENDRIX_TEST, ModelKeywordLanguageChoosesTheMessagesWhenNoneIsGiven) {
    const std::string model = compiled("valves.tv");
    // -Tlv0lang comes last on the line and still decides the messages, which are reported later,
    // once the parameters are read. The second run adds -lang f, and the same error is then in
    // French.
    EXPECT_EQ(run({model, ft_fixture("params/no_tree_name.xml"), "-Tlv0lang", "e"}), 1);
    EXPECT_EQ(messages, banner() + "Error   : You have to define a tree name\n");
    EXPECT_EQ(run({"-lang", "f", model, ft_fixture("params/no_tree_name.xml"), "-Tlv0lang", "e"}),
              1);
    EXPECT_EQ(messages, banner() + "Erreur  : Vous devez renseigner un nom d'arbre\n");
}

TEST_F(DENDRIX_TEST, UnwritableModelTextIsReported) {
    const std::string model = compiled("valves.tv");
    const std::string text = inWork("no_such_folder/model.txt");
    // Without -o the tree goes to the standard output, which cannot be taken back. The run fails
    // for the model's text, yet the document is complete.
    EXPECT_EQ(run({"-lang", "e", model, ft_fixture("params/v2_stuck.xml"), "-otv", text}), 1);
    EXPECT_EQ(messages, banner() + "Error   : The file " + text + " can't be created.\n");
    // The tree is still written.
    EXPECT_NE(document.find("<NAME>line</NAME>"), std::string::npos) << document;
}

struct FAILED_RUN_CASE {
    const char* name;
    const char* parameters;
    bool dotNowhere; // the Graphviz file goes into a folder that does not exist
    // Expected after the banner. Left empty when dotNowhere is set, since that message contains
    // the work folder's path, known only while the test runs.
    const char* messages;
};

void PrintTo(const FAILED_RUN_CASE& c, std::ostream* os) {
    *os << c.name;
}

class DENDRIX_FAILED_RUN : public DENDRIX_TEST,
                           public ::testing::WithParamInterface<FAILED_RUN_CASE> {};

// All the outputs are asked for at once, each over a previous file, and the run fails at a
// different point in each case. Whatever the point, no file may have been replaced.
TEST_P(DENDRIX_FAILED_RUN, ReplacesNoneOfTheOutputs) {
    const FAILED_RUN_CASE& c = GetParam();
    const std::string model = compiled("valves.tv");
    std::vector<std::string> args{"-lang", "e", model, ft_fixture(c.parameters)};
    for (const WRITTEN_FILE& f : writtenFiles) {
        const std::string path = inWork(f.name);
        std::FILE* previous = std::fopen(path.c_str(), "w");
        ASSERT_NE(previous, nullptr);
        std::fputs("previous\n", previous);
        std::fclose(previous);
        args.insert(args.end(), {f.option, path});
    }
    const std::string nowhere = inWork("no_such_folder/tree.dot");
    // A second -dot after the one from the table: the later one counts, as the expected message
    // names it. tree.dot is then not written at all and must keep its text.
    if (c.dotNowhere)
        args.insert(args.end(), {"-dot", nowhere});
    std::vector<const char*> argv{"dendrix"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    FT_REPORT_CAPTURE capture;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(dendrix_main(static_cast<int>(argv.size()), argv.data(), nullptr, out), 1);
    set_process_language(LANG_NONE);
    std::string expected = c.messages;
    // Replaces the empty text of the case, now that the path is known.
    if (c.dotNowhere)
        expected = "Error   : The file " + nowhere + " can't be created.\n";
    EXPECT_EQ(capture.text(), banner() + expected);
    for (const WRITTEN_FILE& f : writtenFiles) {
        SCOPED_TRACE(f.option);
        EXPECT_EQ(ft_read_file(inWork(f.name)), "previous\n");
    }
    // Nothing is left beside them.
    EXPECT_EQ(filesInWork(), 1 + static_cast<int>(std::size(writtenFiles)));
    // Every output was directed to a file, so nothing may have gone to the standard output, not
    // even part of the tree.
    EXPECT_EQ(std::ftell(out), 0L);
    std::fclose(out);
}

// The rows go from errors in the parameters to a failure of the last file written. The final
// lambda names each test after its case, so these names must be made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DENDRIX_FAILED_RUN,
    ::testing::Values(FAILED_RUN_CASE{"no_tree_name", "params/no_tree_name.xml", false,
                                      "Error   : You have to define a tree name\n"},
                      FAILED_RUN_CASE{"no_test", "params/no_test.xml", false,
                                      "Error   : You have to define at least one variable test\n"},
                      FAILED_RUN_CASE{"error_after_template", "params/error_after_tree.xml", false,
                                      "Error   : Line 5 : unknown loop value 'PERHAPS'\n"},
                      // The last output fails after every other is complete.
                      FAILED_RUN_CASE{"last_output_nowhere", "params/v2_stuck.xml", true, ""}),
    [](const ::testing::TestParamInfo<FAILED_RUN_CASE>& info) { return info.param.name; });

TEST_F(DENDRIX_TEST, ParameterFileWithoutTemplate) {
    const std::string model = compiled("valves.tv");
    // Complete except that it has neither TREE nor CONFIG_FILE, so the only thing missing is the
    // template.
    const std::string params = inWork("params.xml");
    std::FILE* p = std::fopen(params.c_str(), "w");
    ASSERT_NE(p, nullptr);
    std::fputs("<P PREFIX=\"T_\"><TREE_NAME>t</TREE_NAME>"
               "<TEST_VARIABLE OBJECT=\"V2\" VARIABLE=\"stuck\"/></P>",
               p);
    std::fclose(p);
    EXPECT_EQ(run({"-lang", "e", model, params}), 1);
    EXPECT_EQ(messages, banner() + "Error   : The parameter file " + params +
                            " gives no output template (TREE or CONFIG_FILE)\n");
    EXPECT_EQ(document, "");
}

struct EXAMPLE_CASE {
    const char* model;
    const char* parameters;
    // Given to both -lang and -Tlv0lang, so the messages and the model's keywords use the same
    // language.
    const char* language;
    const char* title;
    const char* label; // of the failure the tree uses, expanded
};

void PrintTo(const EXAMPLE_CASE& c, std::ostream* os) {
    *os << c.parameters;
}

class DENDRIX_EXAMPLES : public DENDRIX_TEST, public ::testing::WithParamInterface<EXAMPLE_CASE> {};

// Compiles an example from the source tree and runs it with its own parameter file. The examples
// are used in place, so a change to one of them that stops it from running, or alters the title or
// the label looked for, fails here.
TEST_P(DENDRIX_EXAMPLES, ExampleParameterFilesRun) {
    const EXAMPLE_CASE& c = GetParam();
    PARSE_PARAM source;
    {
        FT_REPORT_CAPTURE capture;
        scanner_set_language(0);
        ASSERT_TRUE(load(source, (TALVEN_SOURCE_DIR "/examples/" + std::string(c.model)).c_str()))
            << capture.text();
    }
    const std::string model = inWork("example.rir");
    ASSERT_TRUE(write_rir(source, model.c_str()));
    set_process_language(LANG_NONE);
    EXPECT_EQ(run({"-lang", c.language, "-Tlv0lang", c.language, model,
                   TALVEN_SOURCE_DIR "/examples/" + std::string(c.parameters)}),
              0)
        << messages;
    EXPECT_EQ(messages, banner());
    // Looks for pieces of the tree rather than the whole, so the rest of an example may change
    // freely. The label is looked for in its final form, with the object's name and class put in.
    EXPECT_NE(document.find(c.title), std::string::npos) << document;
    EXPECT_NE(document.find(c.label), std::string::npos) << document;
    EXPECT_NE(document.find("<PAGE>EI</PAGE>"), std::string::npos) << document;
}

// The same example in English and in French. The accented letter is the single byte \xE9 of
// ISO-8859-1, the encoding the tree declares; the letter s after it is no hexadecimal digit, so
// the escape ends there.
INSTANTIATE_TEST_SUITE_P(Examples, DENDRIX_EXAMPLES,
                         ::testing::Values(EXAMPLE_CASE{"pumps.tv", "pumps_tree.xml", "e",
                                                        "<TITLE>Pumps feeding the tank</TITLE>",
                                                        "<LABEL>P2 (Pump) breaks down</LABEL>"},
                                           EXAMPLE_CASE{
                                               "pompes.tv", "pompes_arbre.xml", "f",
                                               "<TITLE>Pompes alimentant le r\xE9servoir</TITLE>",
                                               "<LABEL>P2 (Pompe) tombe en panne</LABEL>"}));

} // namespace

namespace {

TEST_F(DENDRIX_TEST, ATraceIsNotWrittenThroughALinkOfAnotherUserInASharedFolder) {
    // Giving a link to another user needs root's rights, so the test is skipped for anyone else.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user can be made by root only";
    // TearDown removes files but does not go into folders, so this folder and its link are removed
    // at the end of the test.
    const std::string shared = inWork("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    // The mode given to mkdir is reduced by the process's umask. chmod sets it exactly: writable
    // by all, with the sticky bit, like /tmp.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string victim = inWork("victim.txt");
    {
        std::FILE* f = std::fopen(victim.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("kept\n", f);
        std::fclose(f);
    }
    const std::string trace = shared + "/trace.txt";
    ASSERT_EQ(::symlink(victim.c_str(), trace.c_str()), 0);
    // lchown changes the owner of the link itself; chown would follow it and change victim.txt.
    ASSERT_EQ(::lchown(trace.c_str(), 65534, 65534), 0);
    const std::string model = compiled("valves.tv");
    // The model and the parameters are good, so the run can only fail because of the trace, and
    // the file behind the link must keep its text.
    EXPECT_EQ(run({"-lang", "e", "-trace", "2", trace, model, ft_fixture("params/v2_stuck.xml")}),
              1);
    EXPECT_EQ(messages, banner() + "Error   : The file " + trace + " can't be created.\n");
    EXPECT_EQ(ft_read_file(victim), "kept\n");
    ::unlink(trace.c_str());
    ::rmdir(shared.c_str());
}

} // namespace

namespace {

/// Whether the process waits in a write into a full pipe; nullopt when the system does not
/// tell.
std::optional<bool> writing_into_full_pipe(pid_t process) {
    // On Linux, wchan names the kernel function in which the process sleeps. It reads "0" when the
    // process is not waiting or when the name is withheld, so that value says nothing either way.
    std::ifstream in("/proc/" + std::to_string(process) + "/wchan");
    std::string where;
    if (!(in >> where) || where == "0")
        return std::nullopt;
    return where.find("pipe_write") != std::string::npos;
}

// Stops the program while it is writing its outputs, at a moment the test can recognise: blocked
// on a pipe that nobody empties. The tree, the model's text and the drawing of the tree must all
// still be the previous ones.
TEST_F(DENDRIX_TEST, AStopWhileTheOutputsAreWrittenKeepsEveryPreviousFile) {
    const std::string model = compiled("valves.tv");
    const char* kept[] = {"tree.xml", "model.txt", "tree.dot"};
    for (const char* name : kept) {
        std::FILE* f = std::fopen(inWork(name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("previous\n", f);
        std::fclose(f);
    }
    // The MEF goes into a pipe kept full: its writer waits there until it is stopped.
    const std::string pipe = inWork("mef.pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opened for reading and writing, which on Linux does not wait for another end. O_NONBLOCK
    // concerns this descriptor only, so the filling below ends when the pipe is full, while the
    // run, with its own descriptor, blocks.
    const int held = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    // Kept open until the child has ended: as it is also a reading end, the child's write waits
    // instead of failing for want of a reader.
    ASSERT_GE(held, 0);
    const std::string filler(4096, 'x');
    // Blocks of 4096 bytes go into a pipe whole or not at all on Linux, so the loop stops when
    // there is no room for another one.
    while (::write(held, filler.data(), filler.size()) > 0) {
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string args[] = {"dendrix",
                                    "-lang",
                                    "e",
                                    model,
                                    ft_fixture("params/v2_stuck.xml"),
                                    "-o",
                                    inWork("tree.xml"),
                                    "-otv",
                                    inWork("model.txt"),
                                    "-mef",
                                    pipe,
                                    "-dot",
                                    inWork("tree.dot")};
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        // The child's messages and its standard output are discarded, so they do not mix with the
        // test program's own report.
        std::FILE* quiet = std::fopen("/dev/null", "w");
        ::dup2(::fileno(quiet), 2);
        ::_exit(dendrix_main(static_cast<int>(argv.size()), argv.data(), nullptr, quiet));
    }
    std::optional<bool> waiting;
    // Looks every 10 ms, at most 2000 times, so it waits about 20 seconds. It stops early once the
    // child is seen in the pipe, or when the system does not tell.
    for (int tries = 0; tries < 2000; ++tries) {
        waiting = writing_into_full_pipe(child);
        if (!waiting || *waiting)
            break;
        ::usleep(10000);
    }
    ::kill(child, SIGTERM);
    int status = 0;
    // The child is collected before any skip or failure below, so it does not outlive the test. It
    // also has to be dead before the files are read.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(held);
    // Without knowing where the process waited, the signal may have come at any moment, and the
    // checks below would prove nothing.
    if (!waiting)
        GTEST_SKIP() << "the system does not tell where a process waits";
    ASSERT_TRUE(*waiting) << "the run never wrote into the pipe";
    // The process must really die of the signal it was sent. An ordinary exit would mean that the
    // run had ended by itself or turned the stop into a status.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    for (const char* name : kept) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ft_read_file(inWork(name)), "previous\n");
    }
    EXPECT_EQ(filesInWork(), 5); // the model, the three previous files and the pipe
}

} // namespace

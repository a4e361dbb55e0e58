/// @file
/// The stepper on what the golden transcripts cannot show: a compiled model without its
/// text, and sequences saved to a file and read back.
#include "debugger/sequence_file.h"
#include "debugger/simulation_session.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/loader.h"
#include "simulation/simulation.h"
#include "stepper.h"
#include "tlv0.h"
#include "tlv0_messages.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// The process id in the name keeps test runs going on at the same time apart: process 4242 asking
// for "model.rir" gets "4242_step_model.rir" in the temporary folder. Tests of one process asking
// for the same name share the path, so what a test creates has to be removed before the next one.
std::string temp_file(const char* name) {
    return platform::join_path(platform::temp_dir(), std::to_string(::getpid()) + "_step_" + name);
}

const std::string fixture = std::string(FIXTURES_DIR) + "/simulation/two_pumps.tv";

// Reads in binary, so that carriage returns reach the comparisons unchanged. A file that cannot be
// opened gives an empty string, not an error.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Runs commands through a stepper writing to a temporary file; gives what it wrote.
std::string run(TLV0_STEPPER& stepper, std::FILE* out, const std::vector<std::string>& commands) {
    // The result of a command is not looked at here: a refused one does not stop those after it,
    // and the tests find the refusal in the text or through `failed()`.
    for (const std::string& c : commands)
        stepper.execute(c);
    std::fflush(out);
    // Reading starts again from the beginning of the stream, so a second call on the same `out`
    // also returns what the earlier calls wrote.
    std::rewind(out);
    std::string text;
    char buffer[4096];
    std::size_t n;
    // The loop ends at the end of the file, which is what lets a later command write to the same
    // stream: C allows output after input there without repositioning.
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0)
        text.append(buffer, n);
    return text;
}

// Gives each test an output stream and two temporary paths, and puts back the process-wide state,
// the loaded model and the language, that the tests change.
class STEPPER_TEST : public ::testing::Test {
protected:
    void SetUp() override {
        set_process_language(LANG_ENGLISH);
        registerSessionMessages();
        // A stream open for both writing and reading, as `run` needs; the system deletes its file
        // once it is closed.
        out = std::tmpfile();
        ASSERT_NE(out, nullptr);
    }
    void TearDown() override {
        unloadModel();
        std::fclose(out);
        // Not every test creates these two files; removing them here keeps a later test of the
        // same process, which gets the same paths, from finding old contents.
        platform::remove_file(compiled);
        platform::remove_file(saved);
        set_process_language(LANG_NONE);
    }
    /// A session on the model at `path`, read into `model`, started as `tlv0 step` starts
    /// it; null when it does not start.
    std::unique_ptr<CSimulationSession> startSession(const std::string& path, PARSE_PARAM& model) {
        // Installed before the load so that the loader's diagnostics are collected too, and
        // removed on the one way out, whether the session started or not.
        process_reporter().install_accumulator();
        std::unique_ptr<CSimulationSession> session;
        if (load(model, path.c_str())) {
            session = std::make_unique<CSimulationSession>(model, LANG_ENGLISH);
            CStartOptions options;
            // The groups are taken from the model, so this has to come after the load.
            options.groups = modelGroupNames(model);
            options.interactive = false;
            // A path that TearDown removes.
            options.compiledFile = compiled;
            // A session that did not start is dropped here, so callers have a single null check
            // for a failed load and a failed start. They declare the model before the session, so
            // that it is destroyed after it.
            if (!session->start(options))
                session.reset();
        }
        process_reporter().remove_accumulator();
        return session;
    }

    std::FILE* out = nullptr;
    std::string compiled = temp_file("model.rir");
    std::string saved = temp_file("saved.fds");
};

// The session is built on an empty model and started from the compiled file, so it has no model
// text. Stepping still works, while `eval` and `record` are refused with a message asking for the
// .tv file.
TEST_F(STEPPER_TEST, ACompiledModelStepsButReadsNoExpression) {
    process_reporter().install_accumulator();
    ASSERT_EQ(tlv0_main({"compile", fixture, "-o", compiled}), 0);
    process_reporter().remove_accumulator();
    PARSE_PARAM none;
    CSimulationSession session(none, LANG_ENGLISH);
    process_reporter().install_accumulator();
    ASSERT_TRUE(session.startCompiled(compiled, {}));
    process_reporter().remove_accumulator();
    // With true the stepper answers in JSON, one object a line for each command; the other tests
    // pass false and compare plain text.
    TLV0_STEPPER stepper(session, out, true);
    const std::string text = run(stepper, out, {"next state", "eval fed(GLOBAL)", "record"});
    EXPECT_EQ(text, "{\"command\":\"next\",\"date\":0.0,\"messages\":[{\"criticity\":2,\"key\":"
                    "\"TLVSEQ_info_action_completed\",\"text\":\"Action completed\"}],"
                    "\"ok\":true,\"paused\":false}\n"
                    "{\"command\":\"eval\",\"messages\":[{\"criticity\":6,\"key\":"
                    "\"CLI_eval_needs_source\",\"text\":\"Expressions are read against the "
                    "model text: give the .tv file.\"}],\"ok\":false}\n"
                    "{\"command\":\"record\",\"messages\":[{\"criticity\":6,\"key\":"
                    "\"CLI_step_needs_source\",\"text\":\"Sequences are replayed on the "
                    "model text: give the .tv file.\"}],\"ok\":false}\n");
}

// Goes the whole way round: steps, records, saves, loads the file back, then replays what was
// loaded and compares the dates reached.
TEST_F(STEPPER_TEST, RecordedSequencesAreSavedAndReplayed) {
    PARSE_PARAM model;
    const auto started = startSession(fixture, model);
    ASSERT_NE(started, nullptr);
    CSimulationSession& session = *started;
    TLV0_STEPPER stepper(session, out, false);
    // The blanks around the file's name are not part of it.
    run(stepper, out,
        {"choose 3", "duration 7", "next state", "next state", "record",
         "save \t" + saved + " \t "});
    CSequenceList read;
    // The path is given here without the blanks typed around it, so the load fails if `save` kept
    // them in the name.
    ASSERT_TRUE(loadSequenceFile(saved, read));
    ASSERT_EQ(read.size(), 1u);
    // One branch for each of the two `next state` commands; the first holds the chosen transition
    // and the entered duration of 7.
    ASSERT_EQ(read[0].branches.size(), 2u);
    EXPECT_EQ(read[0].branches[0].duration, 7.0);
    ASSERT_EQ(read[0].branches[0].transitions.size(), 1u);
    EXPECT_EQ(read[0].branches[0].transitions[0], (CSequenceTransition{"failure", "P2", "breaks"}));

    // Replayed from the first state, the sequence leads to the same state.
    const double date = session.currentState()->date;
    // The sequences read from the file replace those in memory, so the replay depends on what was
    // saved. Commands count from 1: `replay 1` is `read[0]`.
    stepper.sequences = read;
    std::fflush(out);
    const long before = std::ftell(out);
    // `first` goes back before the replay; without it the date would already be the expected one
    // and the check would prove nothing.
    run(stepper, out, {"first", "replay 1"});
    EXPECT_EQ(session.currentState()->date, date);
    std::fseek(out, before, SEEK_SET);
    EXPECT_NE(run(stepper, out, {}).find("replayed\n"), std::string::npos);
}

TEST_F(STEPPER_TEST, AnEnteredDurationIsTheOneRecordedBesideAConstantTimeEvent) {
    // The timer is due at 5: a default sojourn exists, and must not replace the one entered.
    PARSE_PARAM model;
    const auto started = startSession(std::string(FIXTURES_DIR) + "/simulation/timer.tv", model);
    ASSERT_NE(started, nullptr);
    TLV0_STEPPER stepper(*started, out, false);
    run(stepper, out, {"choose 2", "duration 3", "next state", "record", "save " + saved});
    // The default sojourn would give 5 here and in the recorded branch; the entered 3 must show in
    // both.
    EXPECT_EQ(started->currentState()->date, 3.0);
    CSequenceList read;
    ASSERT_TRUE(loadSequenceFile(saved, read));
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].branches.size(), 1u);
    EXPECT_EQ(read[0].branches[0].duration, 3.0);
}

TEST_F(STEPPER_TEST, VerificationWritesEachSequenceWithItsValidity) {
    const std::string sequences = std::string(FIXTURES_DIR) + "/simulation/two_pumps.fds";
    // The options are those of the model's record, here the defaults: no configuration.
    ::setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
    ::setenv("XDG_CONFIG_DIRS", "/nonexistent", 1);
    process_reporter().install_accumulator();
    const int status = tlv0_main({"verify", "-lang", "e", fixture, sequences, "-o", saved});
    // Copied into a string while the accumulator is still installed, since the reporter gives just
    // a pointer to its text.
    const std::string messages = process_reporter().accumulated_text();
    process_reporter().remove_accumulator();
    // Sequences that no longer replay: the verification ran and found them.
    ASSERT_EQ(status, 1) << messages;
    EXPECT_NE(messages.find("Verification finished: 3 errors in 5 sequences verified"),
              std::string::npos)
        << messages;
    CSequenceList read;
    ASSERT_TRUE(loadSequenceFile(saved, read));
    ASSERT_EQ(read.size(), 5u);
    // In the order of the sequence file. The three failed entries are the 3 errors of the message
    // above, out of 5 sequences.
    const SequenceValidity expected[] = {
        SequenceValidity::valid(),
        SequenceValidity::valid(),
        SequenceValidity::failed("Error in branch 2 transition 1"), // no rule of P3
        SequenceValidity::failed("Error in branch 1 transition 1"), // a running pump's repair
        SequenceValidity::failed("Error in branch 1"),              // a negative duration
    };
    // The size was asserted to be 5 above, which keeps the index inside `expected`.
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i].validity, expected[i]) << read[i].name;

    // A sequence file that cannot be read: the verification did not run.
    process_reporter().install_accumulator();
    // The model's text is passed where a sequence file is due. Status 2 tells this apart from
    // status 1, a verification that ran and found errors.
    EXPECT_EQ(tlv0_main({"verify", fixture, fixture}), 2);
    process_reporter().remove_accumulator();
}

TEST_F(STEPPER_TEST, NoCommandWritesOverTheModelItReads) {
    // A copy of the model, and a link to it: either name is the model.
    const std::string model = temp_file("own.tv");
    const std::string link = temp_file("own_link.tv");
    std::filesystem::copy_file(fixture, model, std::filesystem::copy_options::overwrite_existing);
    // Creating a link fails when the name exists, so one left by an earlier run is removed first;
    // the copy above overwrites for the same reason.
    platform::remove_file(link);
    std::filesystem::create_symlink(model, link);
    const std::string text = readWhole(model);
    const std::string sequences = std::string(FIXTURES_DIR) + "/simulation/two_pumps.fds";
    ::setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
    ::setenv("XDG_CONFIG_DIRS", "/nonexistent", 1);
    // The output is the model by its own name, then through the link, then the model while the
    // link is what is read. In the last two the names differ, so comparing paths as text would not
    // catch them.
    const std::vector<std::string> commands[] = {
        {"compile", "-lang", "e", model, "-o", model},
        {"compile", "-lang", "e", model, "-o", link},
        {"verify", "-lang", "e", link, sequences, "-o", model},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0] + " -o " + command.back());
        process_reporter().install_accumulator();
        // A verification that did not run has a status of its own.
        EXPECT_EQ(tlv0_main(command), command[0] == "verify" ? 2 : 1);
        // Equality, not a search: nothing else may be reported, and the message shows the name as
        // typed, not the link's target.
        EXPECT_EQ(std::string(process_reporter().accumulated_text()),
                  "Error   : The file " + command.back() +
                      " is read by this command: it is not replaced.\n");
        process_reporter().remove_accumulator();
        EXPECT_EQ(readWhole(model), text);
    }

    PARSE_PARAM source;
    const auto session = startSession(model, source);
    ASSERT_NE(session, nullptr);
    TLV0_STEPPER stepper(*session, out, false);
    // The stepper is told which file the session came from, so that `save` can refuse it; here the
    // link is what is typed.
    stepper.modelFile = model;
    EXPECT_EQ(run(stepper, out, {"record", "save " + link}),
              "sequence 1 recorded, 0 branches\n"
              "Error   : The file " +
                  link + " is read by this command: it is not replaced.\n");
    EXPECT_EQ(readWhole(model), text);
    // TearDown does not know these two paths.
    platform::remove_file(link);
    platform::remove_file(model);
}

} // namespace

namespace {

const std::string exportFixtures = std::string(FIXTURES_DIR) + "/debugger/export";

} // namespace

TEST_F(STEPPER_TEST, ALoadedSequenceReplayedIsExportedWithTheExpressionsAdded) {
    PARSE_PARAM model;
    const auto started = startSession(fixture, model);
    ASSERT_NE(started, nullptr);
    TLV0_STEPPER stepper(*started, out, false);
    stepper.modelFile = fixture;
    process_reporter().install_accumulator();
    ASSERT_TRUE(loadSequenceFile(std::string(FIXTURES_DIR) + "/simulation/two_pumps.fds",
                                 stepper.sequences));
    process_reporter().remove_accumulator();
    const std::string csv = temp_file("replayed.csv");
    // The upper-case extension checks that the format is recognised whatever the case.
    const std::string json = temp_file("replayed.JSON");
    const std::string text =
        run(stepper, out,
            {"expr add fed", "expr add running(P1) AND running(P2)", "expr add 1 +",
             "expr add CURRENT_DATE", "expr remove 4", "replay 2", "export " + csv,
             "export " + json, "export " + temp_file("replayed.txt")});
    EXPECT_NE(text.find("1 fed = TRUE\n2 running(P1) AND running(P2) = TRUE\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("3 states written to " + csv), std::string::npos) << text;
    EXPECT_NE(text.find("must end in .csv or .json"), std::string::npos) << text;
    EXPECT_TRUE(stepper.failed()); // the refused expression and the refused extension
    // Compared byte for byte with the reference files, line ends included.
    EXPECT_EQ(readWhole(csv), readWhole(exportFixtures + "/two_pumps_replay.csv"));
    EXPECT_EQ(readWhole(json), readWhole(exportFixtures + "/two_pumps_replay.json"));
    platform::remove_file(csv);
    platform::remove_file(json);
}

// The evaluation tool's expressions the session was given (a record's) are the first rows of
// `expr list` and columns of an export; one the model no longer reads keeps its row and its
// column, without values, and is said to be so once.
TEST_F(STEPPER_TEST, TheExpressionsKeptForTheModelAreListedAndExported) {
    PARSE_PARAM model;
    const auto started = startSession(fixture, model);
    ASSERT_NE(started, nullptr);
    // Set before the stepper is made, because its constructor is what reports the expression that
    // cannot be read; hence the accumulator around it.
    started->setEvaluationTexts({"fed", "gone + 1", "CURRENT_DATE"});
    register_tlv0_messages();
    process_reporter().install_accumulator();
    TLV0_STEPPER stepper(*started, out, false);
    EXPECT_EQ(std::string(process_reporter().accumulated_text()),
              "Warning : Expression kept for the model without values, wrong expression: "
              "gone + 1\n");
    process_reporter().remove_accumulator();
    stepper.modelFile = fixture;
    const std::string csv = temp_file("kept.csv");
    const std::string text =
        run(stepper, out, {"expr list", "expr add running(P1)", "export " + csv});
    // `expr list` prints three rows and `expr add` prints the list again with a fourth. Cutting at
    // "4 running" leaves the three rows twice.
    EXPECT_EQ(text.substr(0, text.find("4 running")),
              "1 fed = TRUE\n2 gone + 1 (refused)\n3 CURRENT_DATE = 0\n"
              "1 fed = TRUE\n2 gone + 1 (refused)\n3 CURRENT_DATE = 0\n")
        << text;
    // The kept expression that is refused gives a warning and does not count as a failed command.
    EXPECT_FALSE(stepper.failed()) << text;
    std::istringstream exported(readWhole(csv));
    std::string header, first;
    std::getline(exported, header);
    std::getline(exported, first);
    // Lines of the export end in CR LF and getline takes off the LF alone, so the CR stays in the
    // expected text.
    EXPECT_EQ(header.substr(header.find(",fed,")), ",fed,gone + 1,CURRENT_DATE,running(P1)\r");
    // The last 14 characters are the four expression columns with their commas and the CR; the
    // empty field between two commas is `gone + 1`, without a value.
    EXPECT_EQ(first.substr(first.size() - 14), ",TRUE,,0,TRUE\r") << first;
    platform::remove_file(csv);
}

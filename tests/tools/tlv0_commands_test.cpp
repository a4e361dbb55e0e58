/// @file
/// The console companion's commands run in-process: compiling writes a compiled model that
/// reads back, and a failed compilation leaves an existing file as it was.
#include "debugger/configuration.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "rir/rir_file.h"
#include "tlv0.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs tlv0_main with compile arguments, then checks the status it returns, the messages it
// reports and the file it leaves. The fixture holds an accumulator on the process reporter through
// the whole test, so messages() gives what the command reported. The compiled file is read back
// with read_rir, or as plain text where the compilation is meant to fail.
std::string temp_file(const char* name) {
    return platform::join_path(platform::temp_dir(), std::to_string(::getpid()) + "_" + name);
}

class Tlv0Commands : public ::testing::Test {
protected:
    void SetUp() override { process_reporter().install_accumulator(); }
    void TearDown() override {
        process_reporter().remove_accumulator();
        // The language is a setting of the process, so it is cleared before another test runs.
        set_process_language(LANG_NONE);
        platform::remove_file(output);
    }
    std::string messages() { return process_reporter().accumulated_text(); }

    std::string output = temp_file("pumps.rir");
    std::string example = std::string(TALVEN_SOURCE_DIR) + "/examples/pumps.tv";
};

TEST_F(Tlv0Commands, CompileWritesAModelThatReadsBack) {
    ASSERT_EQ(tlv0_main({"compile", "-lang", "e", example, "-o", output}), 0) << messages();
    // Equality, not a search: the command must report this one line and nothing else.
    EXPECT_EQ(messages(), "Info    : The model " + example + " is compiled into " + output + ".\n");
    RIR_MODEL model;
    ASSERT_TRUE(read_rir(output.c_str(), model));
    EXPECT_EQ(model.objects.size(), 3u); // GLOBAL, P1, P2
    ASSERT_EQ(model.steps.size(), 2u);
    EXPECT_STREQ(model.symbols.text(model.steps[0].names[0]), "propagation");
}

TEST_F(Tlv0Commands, OptimisedCompilationAppliesEachStepOnce) {
    ASSERT_EQ(tlv0_main({"compile", "-optim", "-lang", "e", example, "-o", output}), 0)
        << messages();
    RIR_MODEL model;
    ASSERT_TRUE(read_rir(output.c_str(), model));
    // Indexing a vector is not checked, so the count is asserted before the two steps are read.
    ASSERT_EQ(model.steps.size(), 2u);
    // Neither step of the example has a cycle: both become single-turn sub-steps.
    EXPECT_EQ(model.steps[0].turn_count, 1);
    EXPECT_EQ(model.steps[1].turn_count, 1);
}

// A compiled model given to check is recognised by its header, whatever its name, and named
// for what it is instead of being read as a model text.
TEST_F(Tlv0Commands, CheckingACompiledModelSaysWhichCommandsReadIt) {
    const std::string renamed = temp_file("compiled.tv");
    ASSERT_EQ(tlv0_main({"compile", "-lang", "e", example, "-o", output}), 0) << messages();
    std::ifstream in(output, std::ios::binary);
    std::ofstream(renamed, std::ios::binary) << in.rdbuf();
    for (const std::string& path : {output, renamed}) {
        process_reporter().install_accumulator();
        EXPECT_EQ(tlv0_main({"check", "-lang", "e", path}), 1);
        EXPECT_EQ(messages(), "Error   : The file " + path +
                                  " is a compiled model (RIR), not a model source (.tv): read it "
                                  "with 'tlv0 print' or dendrix.\n"
                                  "Info    : The model " +
                                  path + " has 1 error(s).\n");
    }
    process_reporter().install_accumulator();
    EXPECT_EQ(tlv0_main({"check", "-lang", "f", output}), 1);
    EXPECT_EQ(messages(), "Erreur  : Le fichier " + output +
                              " est un mod\xE8le compil\xE9 (RIR), pas un mod\xE8le source (.tv) : "
                              "lisez-le avec 'tlv0 print' ou dendrix.\n"
                              "Info    : Le mod\xE8le " +
                              output + " comporte 1 erreur(s).\n");
    platform::remove_file(renamed);
}

TEST_F(Tlv0Commands, FailedCompilationKeepsThePreviousFile) {
    { std::ofstream(output) << "previous"; }
    std::string broken = temp_file("broken.tv");
    { std::ofstream(broken) << "OBJET o ;\n  ATTRIBUT a = 1 DOMAINE BOOLEEN ;\n"; }
    EXPECT_EQ(tlv0_main({"compile", "-lang", "e", broken, "-o", output}), 1);
    // English messages; the domain is named in the model's own vocabulary.
    EXPECT_NE(messages().find("the expression is not within the domain BOOLEEN"), std::string::npos)
        << messages();
    std::ifstream in(output);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "previous");
    platform::remove_file(broken);
}

TEST_F(Tlv0Commands, CompileIntoAFolderThatDoesNotExist) {
    // The process number joins the folder's name, as in 1234_no_such_folder/pumps.rir, and that
    // folder is not created.
    std::string nowhere = temp_file("no_such_folder/pumps.rir");
    EXPECT_EQ(tlv0_main({"compile", "-lang", "e", example, "-o", nowhere}), 1);
    EXPECT_EQ(messages(), "Error   : The file " + nowhere + " can't be open.\n");
}

/// The debugger's record of the warm-up model, in a configuration folder of the test's own:
/// the commands that simulate follow it unless told otherwise.
class Tlv0RecordedOptions : public Tlv0Commands {
protected:
    void SetUp() override {
        Tlv0Commands::SetUp();
        const char* home = std::getenv("XDG_CONFIG_HOME");
        if (home != nullptr)
            savedHome = home;
        std::filesystem::create_directories(folder);
        {
            CConfiguration configuration({}, folder);
            configuration.selectFile(model);
            configuration.setMaxTurn(1000);
            ASSERT_TRUE(configuration.save()) << messages();
        }
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", "/nonexistent", 1);
    }
    void TearDown() override {
        if (savedHome)
            ::setenv("XDG_CONFIG_HOME", savedHome->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        Tlv0Commands::TearDown();
    }

    std::string folder = temp_file("config");
    std::string model = std::string(TALVEN_SOURCE_DIR) + "/tests/fixtures/simulation/warmup.tv";
    std::string sequences =
        std::string(TALVEN_SOURCE_DIR) + "/tests/fixtures/simulation/warmup.fds";
    std::optional<std::string> savedHome;
};

TEST_F(Tlv0RecordedOptions, EveryCommandFollowsTheRecordUnlessToldOtherwise) {
    // The record's 1000 turns let the warm-up through, in each command alike.
    EXPECT_EQ(tlv0_main({"eval", "-lang", "e", model, "ready(GLOBAL)"}), 0) << messages();
    EXPECT_EQ(tlv0_main({"verify", "-lang", "e", model, sequences}), 0) << messages();
    EXPECT_EQ(tlv0_main({"verify", "-lang", "e", "--config", model, sequences}), 0) << messages();
    process_reporter().install_accumulator();
    // Without the record, or with fewer turns given, the warm-up cannot end.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"eval", "-lang", "e", "--no-config", model, "ready(GLOBAL)"},
          std::vector<std::string>{"eval", "-lang", "e", "--max-turns", "300", model,
                                   "ready(GLOBAL)"}}) {
        EXPECT_EQ(tlv0_main(command), 1) << command[3];
        EXPECT_NE(messages().find("Stage warmup is not stable after"), std::string::npos)
            << messages();
    }
    EXPECT_EQ(tlv0_main({"verify", "-lang", "e", "--no-config", model, sequences}), 2)
        << messages();
    // The configuration is read, never written.
    CConfiguration configuration({}, folder);
    ASSERT_EQ(configuration.files().size(), 1u);
    EXPECT_EQ(configuration.files().front().maxTurn, 1000);
}

TEST_F(Tlv0RecordedOptions, CompiledModelTakesTheTurnLimitGiven) {
    // A compiled model has no record: its limit is the simulation service's own unless one
    // is given, and the one given is the one that stops the warm-up.
    ASSERT_EQ(tlv0_main({"compile", "-lang", "e", model, "-o", output}), 0) << messages();
    process_reporter().install_accumulator();
    EXPECT_EQ(tlv0_main({"step", "-lang", "e", "--max-turns", "300", output}), 1);
    EXPECT_NE(messages().find("Stage warmup is not stable after 300 turns."), std::string::npos)
        << messages();
}

/// A configuration that says English (LANG), as the debugger's window reads it.
class Tlv0ConfiguredLanguage : public Tlv0RecordedOptions,
                               public ::testing::WithParamInterface<std::vector<std::string>> {
protected:
    void SetUp() override {
        Tlv0RecordedOptions::SetUp();
        CConfiguration configuration({}, folder);
        configuration.setLang("en");
        ASSERT_TRUE(configuration.save()) << messages();
        process_reporter().install_accumulator();
    }
    /// The first line `command` reports about a model that is not there.
    std::string firstLine(std::vector<std::string> command) {
        process_reporter().install_accumulator();
        command.push_back(missing);
        if (command.front() == "eval" || command.front() == "verify")
            command.push_back(command.front() == "eval" ? "ready(GLOBAL)" : sequences);
        EXPECT_NE(tlv0_main(command), 0);
        const std::string all = messages();
        return all.substr(0, all.find('\n'));
    }
    std::string missing = temp_file("missing.tv");
};

// Without -lang, the commands that read the configuration tell their messages in its
// language; -lang wins over it, and --no-config keeps it out.
TEST_P(Tlv0ConfiguredLanguage, TheMessagesFollowTheConfigurationWithoutLang) {
    const std::vector<std::string> command = GetParam();
    const std::string english = "Error   : The file " + missing + " can't be open.";
    const std::string french = "Erreur  : Ouverture du fichier " + missing + " impossible.";
    EXPECT_EQ(firstLine(command), english);
    EXPECT_EQ(firstLine({command.front(), "--no-config"}), french);
    EXPECT_EQ(firstLine({command.front(), "-lang", "f"}), french);
    EXPECT_EQ(firstLine({command.front(), "--no-config", "-lang", "e"}), english);
    // The language chosen is the command's own: none is left for the next command.
    EXPECT_EQ(firstLine({"check"}), french);
}

INSTANTIATE_TEST_SUITE_P(Commands, Tlv0ConfiguredLanguage,
                         ::testing::Values(std::vector<std::string>{"step"},
                                           std::vector<std::string>{"eval"},
                                           std::vector<std::string>{"verify"}),
                         [](const auto& info) { return info.param.front(); });

} // namespace

namespace {

const std::string exportFixtures = std::string(FIXTURES_DIR) + "/debugger/export";

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The files of a folder, by name.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(Tlv0Commands, AReadOnlyOutputIsNotReplacedAndTheMessageSaysWhy) {
    { std::ofstream(output) << "previous"; }
    ASSERT_EQ(::chmod(output.c_str(), 0444), 0);
    EXPECT_EQ(tlv0_main({"compile", "-lang", "e", example, "-o", output}), 1);
    EXPECT_EQ(messages(), "Error   : The file " + output + " is read-only: it is not replaced.\n");
    std::ifstream in(output);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "previous");
}

} // namespace

TEST_F(Tlv0Commands, VerifyExportsEachReplayIntoAPrivateFolder) {
    const std::string folder = temp_file("exports");
    std::filesystem::remove_all(folder);
    const std::string model = exportFixtures + "/export.tv";
    const std::string sequences = exportFixtures + "/two_sequences.fds";
    // The second sequence does not replay: it is exported up to where it stopped.
    // The expressions are typed as a console gives them, in UTF-8.
    EXPECT_EQ(
        tlv0_main({"verify", "--export", folder, "--export-expr", "level * 2", "--export-expr",
                   "starts(|pompe \"A\", n\xC2\xB0"
                   "1|)",
                   model, sequences}),
        1)
        << messages();
    const std::vector<std::string> expected = names_in(exportFixtures + "/verified");
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(names_in(folder), expected);
    for (const std::string& name : expected)
        EXPECT_EQ(read_whole(folder + "/" + name), read_whole(exportFixtures + "/verified/" + name))
            << name;
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    // One format only, into the folder that now exists: the other files stay as they were.
    const std::string json = folder + "/" + expected[1];
    std::filesystem::remove(json);
    std::ofstream(folder + "/" + expected[0]) << "previous";
    EXPECT_EQ(tlv0_main({"verify", "--export-format", "json", "--export", folder, "--export-expr",
                         "level * 2", "--export-expr",
                         "starts(|pompe \"A\", n\xC2\xB0"
                         "1|)",
                         model, sequences}),
              1)
        << messages();
    EXPECT_EQ(read_whole(folder + "/" + expected[0]), "previous");
    EXPECT_EQ(read_whole(json), read_whole(exportFixtures + "/verified/" + expected[1]));
    std::filesystem::remove_all(folder);
}

TEST_F(Tlv0Commands, VerifyRefusesAnExportItCannotMake) {
    const std::string model = exportFixtures + "/export.tv";
    const std::string sequences = exportFixtures + "/two_sequences.fds";
    const std::string file = temp_file("not_a_folder");
    std::ofstream(file) << "x";
    EXPECT_EQ(tlv0_main({"verify", "-lang", "e", "--export", file, model, sequences}), 2);
    EXPECT_NE(messages().find("The folder " + file + " can't be created."), std::string::npos)
        << messages();
    EXPECT_EQ(messages().find("Verification finished"), std::string::npos) << messages();
    platform::remove_file(file);
    const std::string deep = temp_file("missing") + "/exports";
    EXPECT_EQ(tlv0_main({"verify", "-lang", "e", "--export", deep, model, sequences}), 2);
    EXPECT_FALSE(std::filesystem::exists(deep));
    EXPECT_EQ(tlv0_main({"verify", "-lang", "e", "--export-format", "json", model, sequences}), 2);
    EXPECT_NE(messages().find("--export-format needs the folder"), std::string::npos) << messages();
    EXPECT_EQ(tlv0_main({"verify", "-lang", "e", "--export-expr", "level", model, sequences}), 2);
    EXPECT_NE(messages().find("--export-expr needs the folder"), std::string::npos) << messages();
    // A refused expression is a job not done, though every export is written.
    const std::string folder = temp_file("refused_expression");
    EXPECT_EQ(tlv0_main({"verify", "-lang", "e", "--export", folder, "--export-expr", "level +",
                         model, sequences}),
              2);
    EXPECT_EQ(names_in(folder).size(), 4u);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(tlv0_main({"verify", "-lang", "e", "--export", temp_file("x"), "--export-format",
                         "xml", model, sequences}),
              2);
    EXPECT_NE(messages().find("xml"), std::string::npos) << messages();
}

namespace {

TEST_F(Tlv0Commands, AGroupLeftInTheConfigurationIsSaidToComeFromIt) {
    const std::string home = temp_file("config");
    const std::string folder = home + "/OVK PRX TOOLS";
    ASSERT_TRUE(platform::make_directories(folder));
    const std::string model = std::string(FIXTURES_DIR) + "/simulation/two_pumps.tv";
    const std::string sequences = std::string(FIXTURES_DIR) + "/simulation/two_pumps.fds";
    const std::string file = folder + "/Tlv0Configuration.xml";
    {
        std::ofstream(file) << "<TLF0_CONFIG><TLV0_FILE NAME=\"" << model
                            << "\" GROUPS=\"old_group\"/></TLF0_CONFIG>";
    }
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    // The simulation cannot start on that group: the verification did not run.
    EXPECT_EQ(tlv0_main({"verify", "-lang", "e", model, sequences}), 2);
    if (saved != nullptr)
        ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_NE(messages().find("Info    : The group old_group comes from the configuration file " +
                              file + " (-grp chooses the groups).\n"),
              std::string::npos)
        << messages();
    EXPECT_NE(messages().find("Unknown group : old_group."), std::string::npos) << messages();
    std::filesystem::remove_all(home);
}

} // namespace

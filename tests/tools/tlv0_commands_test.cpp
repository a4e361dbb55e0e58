/// @file
/// The console companion's commands run in-process: compiling writes a compiled model that
/// reads back, and a failed compilation leaves an existing file as it was.
#include "tlv0.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "rir/rir_file.h"

namespace {

std::string temp_file(const char* name) {
    return platform::join_path(platform::temp_dir(), std::to_string(::getpid()) + "_" + name);
}

class Tlv0Commands : public ::testing::Test {
protected:
    void SetUp() override { process_reporter().install_accumulator(); }
    void TearDown() override {
        process_reporter().remove_accumulator();
        set_process_language(LANG_NONE);
        platform::remove_file(output);
    }
    std::string messages() { return process_reporter().accumulated_text(); }

    std::string output = temp_file("pumps.rir");
    std::string example = std::string(TALVEN_SOURCE_DIR) + "/examples/pumps.tv";
};

TEST_F(Tlv0Commands, CompileWritesAModelThatReadsBack) {
    ASSERT_EQ(tlv0_main({"compile", "-lang", "e", example, "-o", output}), 0) << messages();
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
    ASSERT_EQ(model.steps.size(), 2u);
    // Neither step of the example has a cycle: both become single-turn sub-steps.
    EXPECT_EQ(model.steps[0].turn_count, 1);
    EXPECT_EQ(model.steps[1].turn_count, 1);
}

TEST_F(Tlv0Commands, FailedCompilationKeepsThePreviousFile) {
    {
        std::ofstream(output) << "previous";
    }
    std::string broken = temp_file("broken.tv");
    {
        std::ofstream(broken) << "OBJET o ;\n  ATTRIBUT a = 1 DOMAINE BOOLEEN ;\n";
    }
    EXPECT_EQ(tlv0_main({"compile", "-lang", "e", broken, "-o", output}), 1);
    // English messages; the domain is named in the model's own vocabulary.
    EXPECT_NE(messages().find("the expression is not within the domain BOOLEEN"),
              std::string::npos)
        << messages();
    std::ifstream in(output);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "previous");
    platform::remove_file(broken);
}

TEST_F(Tlv0Commands, CompileIntoAFolderThatDoesNotExist) {
    std::string nowhere = temp_file("no_such_folder/pumps.rir");
    EXPECT_EQ(tlv0_main({"compile", "-lang", "e", example, "-o", nowhere}), 1);
    EXPECT_EQ(messages(), "Error   : The file " + nowhere + " can't be open.\n");
}

} // namespace

namespace {

TEST_F(Tlv0Commands, AReadOnlyOutputIsNotReplacedAndTheMessageSaysWhy) {
    {
        std::ofstream(output) << "previous";
    }
    ASSERT_EQ(::chmod(output.c_str(), 0444), 0);
    EXPECT_EQ(tlv0_main({"compile", "-lang", "e", example, "-o", output}), 1);
    EXPECT_EQ(messages(), "Error   : The file " + output + " is read-only: it is not replaced.\n");
    std::ifstream in(output);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "previous");
}

} // namespace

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
    EXPECT_EQ(tlv0_main({"verify", "-lang", "e", model, sequences}), 1);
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

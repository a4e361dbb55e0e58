/// @file
/// File names outside ASCII, run through the program itself: a name is the system's bytes,
/// made and shown as given, on a UTF-8 console as with MMI_SIMU on an ISO-8859-1 one.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string example = std::string(TALVEN_SOURCE_DIR) + "/examples/pumps.tv";

// An e acute and an e grave as a UTF-8 system writes them, and as an ISO-8859-1 one does.
const std::string e_acute = "\xC3\xA9";
const std::string e_grave = "\xC3\xA8";
const std::string latin1_e_acute = "\xE9";
const std::string latin1_e_grave = "\xE8";

class FILE_NAMES_TEST : public ::testing::Test {
protected:
    void SetUp() override {
        folder = (std::filesystem::temp_directory_path() /
                  ("talven_names_" + std::to_string(::getpid())))
                     .string();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    /// Copies the example model under `name` in the test's folder.
    void model(const std::string& name) {
        std::filesystem::copy_file(example, std::filesystem::path(folder) / name);
    }
    /// Runs tlv0 in the test's folder with `args` (shell words), `input` on its standard input,
    /// MMI_SIMU set or not; gives its standard output and error together.
    std::string run(const std::string& args, bool simu, const std::string& input = "") {
        const std::string in = folder + "/.in", out = folder + "/.out";
        std::ofstream(in, std::ios::binary) << input;
        const std::string command = "cd '" + folder + "' && " +
                                    (simu ? "MMI_SIMU=1 " : "env -u MMI_SIMU ") +
                                    "XDG_CONFIG_HOME=/nonexistent XDG_CONFIG_DIRS=/nonexistent " +
                                    TLV0_PROGRAM + " " + args + " <.in >.out 2>&1";
        status = std::system(command.c_str());
        std::ifstream read(out, std::ios::binary);
        std::stringstream text;
        text << read.rdbuf();
        std::filesystem::remove(in);
        std::filesystem::remove(out);
        return text.str();
    }
    bool exists(const std::string& name) const {
        return std::filesystem::exists(std::filesystem::path(folder) / name);
    }
    std::string folder;
    int status = 0;
};

struct NAMED_CASE {
    const char* what;
    std::string name; // the file's name, in the system's bytes
    bool simu;
};

class CHECK_NAMES_TEST : public FILE_NAMES_TEST,
                         public ::testing::WithParamInterface<NAMED_CASE> {};

TEST_P(CHECK_NAMES_TEST, CheckShowsTheNameAsGiven) {
    const NAMED_CASE& c = GetParam();
    model(c.name);
    const std::string shown = run("check -lang e '" + c.name + "'", c.simu);
    EXPECT_EQ(status, 0) << shown;
    EXPECT_EQ(shown, "Info    : The model " + c.name + " is correct.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Consoles, CHECK_NAMES_TEST,
    ::testing::Values(
        NAMED_CASE{"Utf8Console", "mon mod" + e_grave + "le " + e_acute + ".tv", false},
        NAMED_CASE{"Utf8NameWithMmiSimu", "mon mod" + e_grave + "le " + e_acute + ".tv", true},
        NAMED_CASE{"Latin1ConsoleWithMmiSimu",
                   "mon mod" + latin1_e_grave + "le " + latin1_e_acute + ".tv", true}),
    [](const ::testing::TestParamInfo<NAMED_CASE>& info) { return info.param.what; });

TEST_F(FILE_NAMES_TEST, AModelThatCannotBeOpenedIsNamedAsGiven) {
    const std::string name = "absent " + e_acute + ".tv";
    const std::string shown = run("check -lang e '" + name + "'", false);
    EXPECT_NE(status, 0);
    EXPECT_NE(shown.find(name), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\xC3\x83"), std::string::npos) << shown; // no second encoding
}

TEST_F(FILE_NAMES_TEST, CompileMakesTheOutputNamedAsGiven) {
    model("pumps.tv");
    const std::string output = "sortie " + e_acute + ".rir";
    for (bool simu : {false, true}) {
        const std::string shown = run("compile -lang e pumps.tv -o '" + output + "'", simu);
        EXPECT_EQ(status, 0) << shown;
        EXPECT_EQ(shown, "Info    : The model pumps.tv is compiled into " + output + ".\n");
        EXPECT_TRUE(exists(output));
        EXPECT_FALSE(exists("sortie " + latin1_e_acute + ".rir"));
        std::filesystem::remove(std::filesystem::path(folder) / output);
    }
}

// The typed line is converted to ISO-8859-1 for the model's names; the file names it holds
// are left as they were typed, in UTF-8 on a UTF-8 console as in ISO-8859-1 on a console of
// that code with MMI_SIMU.
TEST_F(FILE_NAMES_TEST, StepSavesAndExportsUnderTheNamesTyped) {
    model("pumps.tv");
    struct TYPED {
        std::string e;     // an e acute as the console types it
        std::string other; // and as the other code would
        bool simu;
    };
    for (const TYPED& t :
         {TYPED{e_acute, latin1_e_acute, false}, TYPED{e_acute, latin1_e_acute, true},
          TYPED{latin1_e_acute, e_acute, true}}) {
        SCOPED_TRACE(t.simu ? "MMI_SIMU" : "UTF-8 console");
        const std::string saved = "s" + t.e + "quences " + t.e + "t" + t.e + ".fds";
        const std::string exported = t.e + "tats.csv";
        const std::string shown =
            run("step -lang e pumps.tv", t.simu,
                "record\nsave " + saved + "\nexport " + exported + "\nquit\n");
        EXPECT_EQ(status, 0) << shown;
        EXPECT_TRUE(exists(saved)) << shown;
        EXPECT_TRUE(exists(exported)) << shown;
        EXPECT_FALSE(exists("s" + t.other + "quences " + t.other + "t" + t.other + ".fds"));
        EXPECT_FALSE(exists(t.other + "tats.csv"));
        EXPECT_NE(shown.find("1 sequences written to " + saved + "\n"), std::string::npos) << shown;
        EXPECT_NE(shown.find(" states written to " + exported + "\n"), std::string::npos) << shown;
        std::filesystem::remove(std::filesystem::path(folder) / saved);
        std::filesystem::remove(std::filesystem::path(folder) / exported);
    }
}

// An export names the model it was made on: the name it was given, in the JSON's UTF-8.
TEST_F(FILE_NAMES_TEST, AJsonExportNamesTheModelAsGiven) {
    const std::string name = "mod" + e_grave + "le.tv";
    model(name);
    for (bool simu : {false, true}) {
        const std::string shown =
            run("step -lang e '" + name + "'", simu, "export export.json\nquit\n");
        EXPECT_EQ(status, 0) << shown;
        std::ifstream in(std::filesystem::path(folder) / "export.json", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("\"model\": \"" + name + "\""), std::string::npos)
            << text.str().substr(0, 120);
        std::filesystem::remove(std::filesystem::path(folder) / "export.json");
    }
}

// A JSON reply is UTF-8 on any console: the names its messages hold come out of it as the
// characters they were given, encoded once, with MMI_SIMU as without.
struct JSON_CASE {
    const char* what;
    std::string e;    // an e acute as the console types it
    std::string utf8; // the same in the JSON's UTF-8
    bool simu;
};

void PrintTo(const JSON_CASE& c, std::ostream* out) {
    *out << c.what;
}

class JSON_NAMES_TEST : public FILE_NAMES_TEST, public ::testing::WithParamInterface<JSON_CASE> {};

TEST_P(JSON_NAMES_TEST, AJsonMessageHoldsTheNameEncodedOnce) {
    const JSON_CASE& c = GetParam();
    const std::string modelName = "mod" + c.e + "le.tv";
    model(modelName);
    const std::string saved = "absent/s" + c.e + "quences " + c.e + "t" + c.e + ".fds";
    const std::string exported = c.e + "tats.txt";
    const std::string shown =
        run("step --json -lang e '" + modelName + "'", c.simu,
            "save " + saved + "\nsave " + modelName + "\nexport " + exported + "\nquit\n");
    auto inUtf8 = [&c](const std::string& name) {
        std::string text;
        for (std::size_t at = 0; at < name.size();) {
            const bool e = name.compare(at, c.e.size(), c.e) == 0;
            text += e ? c.utf8 : name.substr(at, 1);
            at += e ? c.e.size() : 1;
        }
        return text;
    };
    const std::vector<std::string> expected = {
        "The file " + inUtf8(saved) + " can't be created.",
        "The file " + inUtf8(modelName) + " is read by this command: it is not replaced.",
        "The export file " + inUtf8(exported) +
            " must end in .csv or .json, which gives its format.",
    };
    std::vector<std::string> texts;
    std::istringstream lines(shown);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line.front() != '{')
            continue;
        // The parser refuses a text that is not UTF-8.
        const nlohmann::json reply = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(reply.is_discarded()) << line;
        for (const nlohmann::json& message : reply["messages"])
            texts.push_back(message["text"].get<std::string>());
    }
    EXPECT_EQ(texts, expected) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Consoles, JSON_NAMES_TEST,
    ::testing::Values(JSON_CASE{"Utf8Console", e_acute, e_acute, false},
                      JSON_CASE{"Utf8NameWithMmiSimu", e_acute, e_acute, true},
                      JSON_CASE{"Latin1ConsoleWithMmiSimu", latin1_e_acute, e_acute, true}),
    [](const ::testing::TestParamInfo<JSON_CASE>& info) { return info.param.what; });

} // namespace

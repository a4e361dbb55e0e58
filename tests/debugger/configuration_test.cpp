/// @file
/// The configuration: what is written (only what differs from the defaults, in the file's
/// order), the recent-files list, merging the system and user files, and files that cannot
/// be used. This file's literals are compiled to ISO-8859-1.
#include "debugger/configuration.h"
#include "debugger/xml_file.h"
#include "debugger_test_support.h"
#include "file_size_limit.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// It stands outside the unnamed namespace because GoogleTest looks it up in the namespace of
// CFileSettings. The flags print as four digits, so a default record shows 1011: optimRI,
// saisieDate, affichProba, majAuto. Groups appear only as a count, and breaks and expressions not
// at all, so two records that differ only there print alike although they compare unequal.
void PrintTo(const CFileSettings& s, std::ostream* os) {
    *os << "{" << s.name << " seq=" << s.sequenceFile << " groups=" << s.groups.size()
        << " turns=" << s.maxTurn << "/" << s.maxTurnFix << " alt=" << s.altarica
        << " dep=" << s.occDependence << " msg=" << s.msgLevel << " flags=" << s.optimRI
        << s.saisieDate << s.affichProba << s.majAuto << " date=" << s.referenceDate << "}";
}

namespace {

// The other fields keep their defaults, so comparing a whole record with this one also proves that
// nothing else was changed by reading.
CFileSettings named(const char* name) {
    CFileSettings s;
    s.name = name;
    return s;
}

CFileSettings withTurns(const char* name, int turns) {
    CFileSettings s = named(name);
    s.maxTurn = turns;
    return s;
}

// GoogleTest builds a new fixture object for each test, so each starts with no messages and an
// empty scratch folder. The system and user folders do not exist until a test writes a file there
// or a save creates them.
class ConfigurationTest : public ::testing::Test {
protected:
    TEST_REPORTER messages;
    SCRATCH_FOLDER scratch;

    std::string systemFolder() const { return scratch / "system"; }
    std::string userFolder() const { return scratch / "user"; }
    // The subfolder and file name are spelled out here instead of being asked from the
    // configuration, so a change of the location on disk makes these tests fail.
    std::string fileUnder(const std::string& folder) const {
        return folder + "/OVK PRX TOOLS/Tlv0Configuration.xml";
    }
    // Each call gives an object that knows nothing of earlier ones. Tests save through one and
    // check through another, which shows what really went through the file.
    CConfiguration make() {
        return CConfiguration({systemFolder()}, userFolder(), messages.reporter);
    }
};

TEST_F(ConfigurationTest, SavedFileHoldsOnlyWhatDiffersFromTheDefaultsInItsOrder) {
    CFileSettings changed = named("/models/b.tv");
    {
        CConfiguration configuration = make();
        // The language is given in capitals and comes back as "en", both in the file and after
        // reading.
        configuration.setLang("EN");
        configuration.setGeom("01d9cb");
        configuration.setIntGeom("ff00");
        configuration.selectFile("/models/A.tv");
        // Options changed and changed back are defaults again.
        configuration.setMaxTurn(7);
        // 200 is the default, so the record of A.tv ends up with no MAX_TURN attribute: what
        // counts at saving is the value, not whether a setter was called.
        configuration.setMaxTurn(200);
        // Selecting a file makes it the current one, to which the setters below apply, and puts it
        // at the head of the list. That is why b.tv is written before A.tv, though it was selected
        // later.
        configuration.selectFile("/models/b.tv");
        configuration.setGroups({"pompes", "vannes"});
        configuration.setAltarica(1);
        configuration.setOccDependence(1);
        configuration.setSaisieDate(true);
        configuration.setAffichProba(false);
        configuration.setMajAuto(false);
        configuration.setMsgLevel(2);
        configuration.setOptimRI(false);
        configuration.setMaxTurn(500);
        configuration.setMaxTurnFix(20);
        // Byte E9 is an accented letter in ISO-8859-1. The file is UTF-8, so the expected text
        // holds the two bytes C3 A9 instead, and reading has to turn them back into the single
        // byte.
        configuration.setSequenceFile("/s/b\xE9.fds");
        configuration.setReferenceDate(1234);
        // The copy is taken after the last setter, so it holds the complete record to compare with
        // what is read back.
        changed = configuration.current();
        ASSERT_TRUE(configuration.save()) << messages.take();
    }
    const std::string expected =
        "<?xml version= \"1.0\" encoding=\"UTF-8\" ?>\n"
        "<TLF0_CONFIG LANG=\"en\" GEOM=\"01d9cb\" INT_GEOM=\"ff00\">\n"
        "\t<TLV0_FILE NAME=\"/models/b.tv\" GROUPS=\"pompes;vannes\" ALTARICA=\"1\" "
        "OCC_DEPENDENCE=\"1\" SAISIE_DATE=\"1\" AFFICH_PROBA=\"0\" MAJ_AUTO=\"0\" MSG_LEVEL=\"2\" "
        "OPTIM_RI=\"0\" MAX_TURN=\"500\" MAX_TURN_FIX=\"20\" SEQ_FILE=\"/s/b\xC3\xA9.fds\"/>\n"
        "\t<TLV0_FILE NAME=\"/models/A.tv\"/>\n"
        "</TLF0_CONFIG>\n";
    EXPECT_EQ(readWholeFile(fileUnder(userFolder())), expected);

    CConfiguration again = make();
    // The reference date belongs to the run and is not kept.
    changed.referenceDate = 0;
    EXPECT_EQ(again.files(), (std::vector<CFileSettings>{changed, named("/models/A.tv")}));
    EXPECT_EQ(again.lang(), "en");
    EXPECT_EQ(again.geom(), "01d9cb");
    EXPECT_EQ(again.intGeom(), "ff00");
    // Saving what was just read must give the same bytes again; otherwise the file would drift a
    // little with each session.
    ASSERT_TRUE(again.save());
    EXPECT_EQ(readWholeFile(fileUnder(userFolder())), expected);
    EXPECT_EQ(messages.take(), "");
}

// Covers the nested form of a record: as soon as it holds breaks or expressions, its element gets
// children and a closing tag in place of the short form, and the children must come back in the
// same order.
TEST_F(ConfigurationTest, BreaksAndExpressionsAreWrittenInsideTheirRecord) {
    CFileSettings kept = named("/models/b.tv");
    {
        CConfiguration configuration = make();
        configuration.selectFile("/models/b.tv");
        CBreakSetting when;
        when.kind = CBreakKind::condition;
        // The "<" has to be written as an entity inside an attribute. The apostrophes can stay
        // because the attribute is delimited by double quotes.
        when.expression = "count < 3 AND mode = 'd\xE9grad\xE9'";
        CBreakSetting rule;
        rule.kind = CBreakKind::interaction;
        rule.object = "GLOBAL";
        rule.name = "balance";
        // ENABLED is written only for a disabled break. The other three have no such attribute,
        // and reading must take its absence as enabled.
        rule.enabled = false;
        // The copy brings along the object and the name but also enabled = false, so the flag is
        // set back. The watch below is copied from this one and therefore starts out enabled.
        CBreakSetting occurrence = rule;
        occurrence.kind = CBreakKind::occurrence;
        occurrence.enabled = true;
        CBreakSetting watch = occurrence;
        watch.kind = CBreakKind::watch;
        configuration.setBreaks({when, rule, occurrence, watch});
        // An empty expression is still an entry: it is written with an empty TEXT and read back,
        // so the list keeps its length of two.
        configuration.setExpressions({"count + 1", ""});
        kept = configuration.current();
        ASSERT_TRUE(configuration.save()) << messages.take();
    }
    const std::string expected =
        "<?xml version= \"1.0\" encoding=\"UTF-8\" ?>\n"
        "<TLF0_CONFIG GEOM=\"\" INT_GEOM=\"\">\n"
        "\t<TLV0_FILE NAME=\"/models/b.tv\">\n"
        "\t\t<BREAK KIND=\"CONDITION\" EXPR=\"count &lt; 3 AND mode = 'd\xC3\xA9grad\xC3\xA9'\"/>\n"
        "\t\t<BREAK KIND=\"RULE\" OBJECT=\"GLOBAL\" NAME=\"balance\" ENABLED=\"0\"/>\n"
        "\t\t<BREAK KIND=\"OCCURRENCE\" OBJECT=\"GLOBAL\" NAME=\"balance\"/>\n"
        "\t\t<BREAK KIND=\"WATCH\" OBJECT=\"GLOBAL\" NAME=\"balance\"/>\n"
        "\t\t<EXPRESSION TEXT=\"count + 1\"/>\n"
        "\t\t<EXPRESSION TEXT=\"\"/>\n"
        "\t</TLV0_FILE>\n"
        "</TLF0_CONFIG>\n";
    EXPECT_EQ(readWholeFile(fileUnder(userFolder())), expected);
    CConfiguration again = make();
    EXPECT_EQ(again.files(), std::vector<CFileSettings>{kept});
    EXPECT_EQ(messages.take(), "");
}

TEST_F(ConfigurationTest, AFileOfTodaysFormReadsWithoutLossAndWithoutBreaks) {
    // A file written before the records held breaks: everything it held comes back, and is
    // written back as it was.
    writeWholeFile(fileUnder(userFolder()), readWholeFile(fixture("config/user.xml")));
    std::vector<CFileSettings> read;
    {
        CConfiguration configuration = make();
        read = configuration.files();
        // An ASSERT rather than an EXPECT, because read[0] and read[1] are used below and must
        // exist.
        ASSERT_EQ(read.size(), 2u);
        for (const CFileSettings& r : read) {
            EXPECT_TRUE(r.breaks.empty()) << r.name;
            EXPECT_TRUE(r.expressions.empty()) << r.name;
        }
        EXPECT_EQ(read[0].groups, (std::vector<std::string>{"pompes", "vannes"}));
        EXPECT_EQ(read[1].maxTurn, 450);
        ASSERT_TRUE(configuration.save());
    }
    // Empty lists must leave no trace in the file, so both element names are searched for in the
    // text that was written, and a second reading then checks that the records themselves
    // survived.
    const std::string written = readWholeFile(fileUnder(userFolder()));
    EXPECT_EQ(written.find("BREAK"), std::string::npos);
    EXPECT_EQ(written.find("EXPRESSION"), std::string::npos);
    CConfiguration again = make();
    EXPECT_EQ(again.files(), read);
    EXPECT_EQ(again.geom(), "1a1b");
    EXPECT_EQ(messages.take(), "");
}

// GEOM and INT_GEOM are written even when empty, while LANG is left out when it was not set. With
// no records the root element closes itself.
TEST_F(ConfigurationTest, AnEmptyConfigurationWritesTheLayoutOnly) {
    CConfiguration configuration = make();
    ASSERT_TRUE(configuration.save());
    EXPECT_EQ(readWholeFile(fileUnder(userFolder())),
              "<?xml version= \"1.0\" encoding=\"UTF-8\" ?>\n"
              "<TLF0_CONFIG GEOM=\"\" INT_GEOM=\"\"/>\n");
}

// After the loop the order is f9 down to f0. Selecting f0 again moves it to the front without
// adding a record, which leaves f1 as the oldest; f10 then pushes out f1 and not f0. A list
// ordered by first use would fail here.
TEST_F(ConfigurationTest, TheEleventhFileDropsTheLeastRecentlyUsed) {
    CConfiguration configuration = make();
    for (int i = 0; i < 10; ++i)
        configuration.selectFile("/m/f" + std::to_string(i) + ".tv");
    configuration.selectFile("/m/f0.tv");
    EXPECT_EQ(configuration.fileNames().size(), 10u);
    configuration.selectFile("/m/f10.tv");
    EXPECT_EQ(
        configuration.fileNames(),
        (std::vector<std::string>{"/m/f10.tv", "/m/f0.tv", "/m/f9.tv", "/m/f8.tv", "/m/f7.tv",
                                  "/m/f6.tv", "/m/f5.tv", "/m/f4.tv", "/m/f3.tv", "/m/f2.tv"}));
}

// Here two names differing in letter case are two files: each has its record, under its name
// as given, which is the one the recent files open.
TEST_F(ConfigurationTest, EachLetterCaseOfANameIsAFileOfItsOwn) {
    {
        CConfiguration configuration = make();
        configuration.selectFile("/x/Pumps.tv");
        configuration.setMaxTurn(321);
        // The default of 200 turns shows that a new record was made, since the one of Pumps.tv
        // already holds 321.
        const CFileSettings& other = configuration.selectFile("/x/pumps.tv");
        EXPECT_EQ(other.name, "/x/pumps.tv");
        EXPECT_EQ(other.maxTurn, 200);
        EXPECT_EQ(configuration.fileNames(),
                  (std::vector<std::string>{"/x/pumps.tv", "/x/Pumps.tv"}));
        ASSERT_TRUE(configuration.save()) << messages.take();
    }
    CConfiguration configuration = make();
    EXPECT_EQ(configuration.fileNames(), (std::vector<std::string>{"/x/pumps.tv", "/x/Pumps.tv"}));
    const CFileSettings& again = configuration.selectFile("/x/Pumps.tv");
    EXPECT_EQ(again.name, "/x/Pumps.tv");
    EXPECT_EQ(again.maxTurn, 321);
    // After a reload each record can tell which file it came from, here the user's, as there is no
    // system file in this test.
    EXPECT_EQ(configuration.fileOf(again), fileUnder(userFolder()));
    EXPECT_FALSE(CConfiguration::sameFileName("/x/Pumps.tv", "/x/pumps.tv"));
    EXPECT_EQ(messages.take(), "");
}

// A file saved where names were lower-cased still reads, and its records serve the models
// whose path is lower-case.
TEST_F(ConfigurationTest, ARecordSavedLowerCasedIsFoundForALowerCasePath) {
    writeWholeFile(fileUnder(userFolder()),
                   "<TLF0_CONFIG><TLV0_FILE NAME=\"/modeles/pompe.tv\" MAX_TURN=\"321\"/>"
                   "</TLF0_CONFIG>");
    CConfiguration configuration = make();
    // The mixed-case path does not match the saved lower-case name, so it gets a new record with
    // the default 200. Only the exact path finds 321. Both records then stand in the list, the
    // last one selected first.
    EXPECT_EQ(configuration.selectFile("/Modeles/Pompe.tv").maxTurn, 200);
    EXPECT_EQ(configuration.selectFile("/modeles/pompe.tv").maxTurn, 321);
    EXPECT_EQ(configuration.fileNames(),
              (std::vector<std::string>{"/modeles/pompe.tv", "/Modeles/Pompe.tv"}));
    EXPECT_EQ(messages.take(), "");
}

// With no file selected there is no record for the setter to change: the 5 is dropped, current()
// still equals a default record, and neither step reports a message.
TEST_F(ConfigurationTest, WithoutAFileTheDefaultsShowAndChangesAreNotKept) {
    CConfiguration configuration = make();
    EXPECT_FALSE(configuration.hasCurrent());
    configuration.setMaxTurn(5);
    EXPECT_EQ(configuration.current(), CFileSettings{});
    EXPECT_TRUE(configuration.fileNames().empty());
    EXPECT_EQ(messages.take(), "");
}

// Three system folders are offered: the first has no file, the second has one and is used, and the
// third is passed over although it has one too. Neither its language "de" nor its record /x.tv may
// show up in the merged result.
TEST_F(ConfigurationTest, TheSystemFileIsReadFirstThenTheUsersFile) {
    std::string first = scratch / "sys-without";
    std::string second = scratch / "sys-with";
    std::string third = scratch / "sys-later";
    writeWholeFile(fileUnder(second), readWholeFile(fixture("config/system.xml")));
    writeWholeFile(fileUnder(third), "<TLF0_CONFIG LANG=\"de\"><TLV0_FILE NAME=\"/x.tv\"/>"
                                     "</TLF0_CONFIG>");
    writeWholeFile(fileUnder(userFolder()), readWholeFile(fixture("config/user.xml")));

    CConfiguration configuration({first, second, third}, userFolder(), messages.reporter);
    EXPECT_EQ(configuration.systemFile(), fileUnder(second));
    // Asking where the system file is does not read the settings yet; they are still not loaded at
    // this point.
    EXPECT_FALSE(configuration.isLoaded());

    // LANG comes from the system file, GEOM from the user's, INT_GEOM from the system's.
    EXPECT_EQ(configuration.lang(), "en");
    EXPECT_EQ(configuration.geom(), "1a1b");
    EXPECT_EQ(configuration.intGeom(), "0c0d");
    // The expected record has ISO-8859-1 bytes in its sequence file, as strings in memory do,
    // whatever the encoding of the fixture.
    CFileSettings personal = named("/home/perso.tv");
    personal.groups = {"pompes", "vannes"};
    personal.sequenceFile = "/home/s\xE9quences.fds";
    // A record without NAME is ignored; for a name listed twice the first (most recent) one
    // counts, and the user's record of a file replaces the system's.
    EXPECT_EQ(configuration.files(),
              (std::vector<CFileSettings>{withTurns("/site/Commun.tv", 300), personal,
                                          withTurns("/site/partage.tv", 450)}));
    EXPECT_EQ(messages.take(), "");

    // Saving writes the system's records into the user's file too.
    ASSERT_TRUE(configuration.save());
    // No system folder is passed here, so all records this object lists can only come from the
    // user's file.
    CConfiguration userOnly({}, userFolder(), messages.reporter);
    EXPECT_EQ(userOnly.files(), configuration.files());
}

// Six records from each side make twelve. The system's come first in the merged list and the cut
// is made at its end, so u4 and u5 are the ones lost.
TEST_F(ConfigurationTest, MergedRecordsAreCappedAtTen) {
    std::string system = "<TLF0_CONFIG>", user = "<TLF0_CONFIG>";
    for (int i = 0; i < 6; ++i) {
        system += "<TLV0_FILE NAME=\"/s" + std::to_string(i) + ".tv\"/>";
        user += "<TLV0_FILE NAME=\"/u" + std::to_string(i) + ".tv\"/>";
    }
    writeWholeFile(fileUnder(systemFolder()), system + "</TLF0_CONFIG>");
    writeWholeFile(fileUnder(userFolder()), user + "</TLF0_CONFIG>");
    EXPECT_EQ(make().fileNames(),
              (std::vector<std::string>{"/s0.tv", "/s1.tv", "/s2.tv", "/s3.tv", "/s4.tv", "/s5.tv",
                                        "/u0.tv", "/u1.tv", "/u2.tv", "/u3.tv"}));
}

// Each case puts a broken file in one place and a good one in the other. Names, language and
// colours must all come from the good file, including when the broken one starts with valid
// attributes such as LANG="en": nothing read before the fault may remain.
TEST_F(ConfigurationTest, AFileThatCannotBeParsedContributesNothing) {
    const std::string good = "<TLF0_CONFIG LANG=\"fr\" GEOM=\"aa\"><TLV0_FILE NAME=\"/bon.tv\"/>"
                             "</TLF0_CONFIG>";
    struct CASE {
        bool systemBroken;
        const char* text;
        // The path is known only at run time, because each case has its own scratch folder, so the
        // text carries a mark to be replaced.
        const char* expected; ///< %F stands for the broken file's path
    };
    const CASE cases[] = {
        {true, "<TLF0_CONFIG LANG=\"en\">\n<TLV0_FILE NAME=\"/x.tv\">\n</TLF0_CONFIG>",
         "%F(3) : \nWarning : The configuration file %F can't be read: it is ignored.\n"},
        {false, "<TLF0_CONFIG LANG=\"en\" GEOM=bb/>",
         "%F(1) : \nWarning : The configuration file %F can't be read: it is ignored.\n"},
        {false, "",
         "%F(1) : \nWarning : The configuration file %F can't be read: it is ignored.\n"},
        {false, "<AUTRE LANG=\"en\" GEOM=\"bb\"><TLV0_FILE NAME=\"/x.tv\"/></AUTRE>",
         "%F(1) : \nWarning : The configuration file %F can't be read: it is ignored.\n"},
    };
    for (const CASE& c : cases) {
        // A folder for each case keeps the files of the previous one from being picked up.
        SCRATCH_FOLDER folder;
        std::string system = folder / "system", user = folder / "user";
        std::string broken = fileUnder(c.systemBroken ? system : user);
        writeWholeFile(broken, c.text);
        writeWholeFile(fileUnder(c.systemBroken ? user : system), good);
        std::string expected = c.expected;
        // The search restarts from the beginning after each replacement and stops when no mark is
        // left, so the path put in must not contain "%F" itself.
        for (std::size_t at; (at = expected.find("%F")) != std::string::npos;)
            expected.replace(at, 2, broken);

        CConfiguration configuration({system}, user, messages.reporter);
        EXPECT_EQ(configuration.fileNames(), std::vector<std::string>{"/bon.tv"}) << c.text;
        EXPECT_EQ(configuration.lang(), "fr") << c.text;
        EXPECT_EQ(configuration.geom(), "aa") << c.text;
        EXPECT_EQ(messages.take(), expected) << c.text;
    }
    // An unreadable configuration is only a warning: it must not count as an error of the program.
    EXPECT_EQ(messages.reporter.total_error_count(), 0);
}

// Each bad value is refused on its own: 3 is outside the accepted message levels, "beaucoup" is
// not a number, and 99999999999 exceeds a 32-bit int, whose largest value is 2147483647. The valid
// attributes are still applied, and the warnings come in the order of the file with the line of
// each.
TEST_F(ConfigurationTest, BadNumbersKeepTheirDefaultsWithAWarning) {
    writeWholeFile(fileUnder(userFolder()), readWholeFile(fixture("config/bad_values.xml")));
    CConfiguration configuration = make();
    CFileSettings expected = named("/m.tv");
    expected.altarica = 2;
    expected.affichProba = false;
    // Any integer but 0 is true.
    expected.saisieDate = true;
    EXPECT_EQ(configuration.files(), std::vector<CFileSettings>{expected});
    const std::string file = fileUnder(userFolder());
    const std::string kept = " is not valid: the default value is kept.\n";
    EXPECT_EQ(messages.take(),
              file + "(2) : \nWarning : The value '3' of MSG_LEVEL" + kept + file +
                  "(2) : \nWarning : The value 'beaucoup' of MAX_TURN" + kept + file +
                  "(3) : \nWarning : The value '99999999999' of MAX_TURN_FIX" + kept);
}

// Saving is the first thing asked of this object, so save() itself has to read the file
// beforehand. If it wrote the still empty state, the record with 9 turns and the colour "ab" would
// be lost.
TEST_F(ConfigurationTest, SavingBeforeAnyAccessKeepsWhatTheFileHeld) {
    writeWholeFile(fileUnder(userFolder()),
                   "<TLF0_CONFIG GEOM=\"ab\"><TLV0_FILE NAME=\"/a.tv\" MAX_TURN=\"9\"/>"
                   "</TLF0_CONFIG>");
    ASSERT_TRUE(make().save());
    CConfiguration again = make();
    EXPECT_EQ(again.files(), std::vector<CFileSettings>{withTurns("/a.tv", 9)});
    EXPECT_EQ(again.geom(), "ab");
}

// Walks through a save that works, one that fails and one that works again. The failure must give
// one error message, leave the old file byte for byte as it was, and keep the change in memory for
// the next attempt.
TEST_F(ConfigurationTest, AFailedSaveReportsAndLeavesThePreviousFileIntact) {
    CConfiguration configuration = make();
    configuration.selectFile("/a.tv");
    ASSERT_TRUE(configuration.save());
    const std::string file = fileUnder(userFolder());
    const std::string before = readWholeFile(file);

    configuration.setMaxTurn(42);
    {
        // A full disk, even for root.
        FILE_SIZE_LIMIT limit(16);
        // The limit holds only within this scope, so the reads and the second save that follow run
        // without it.
        EXPECT_FALSE(configuration.save());
    }
    EXPECT_EQ(messages.take(), "Error   : Error while writing the file " + file + ".\n");
    EXPECT_EQ(readWholeFile(file), before);
    // The folder must hold nothing but the configuration file, so a failed save may not leave a
    // temporary file behind.
    std::vector<std::string> left;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(file).parent_path()))
        left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{file});

    // The 42 set before the failure is still there and reaches the file without being set again.
    ASSERT_TRUE(configuration.save());
    EXPECT_NE(readWholeFile(file).find("MAX_TURN=\"42\""), std::string::npos);
}

// A plain file stands where the user's folder should be, so no folder can be created under it.
// This does not depend on permissions and therefore fails for root as well.
TEST_F(ConfigurationTest, AFolderThatCannotBeCreatedFailsTheSave) {
    writeWholeFile(scratch / "plain-file", "x");
    CConfiguration configuration({}, scratch / "plain-file", messages.reporter);
    EXPECT_FALSE(configuration.save());
    std::string folder = scratch / "plain-file/OVK PRX TOOLS";
    EXPECT_EQ(messages.take(), "Error   : The folder " + folder + " can't be created.\n");
}

// A higher message level gives a lower threshold: levels 0, 1 and 2 map to 6, 3 and 2.
TEST(MessageLevel, SelectsTheDisplayThreshold) {
    EXPECT_EQ(messageThreshold(0), 6);
    EXPECT_EQ(messageThreshold(1), 3);
    EXPECT_EQ(messageThreshold(2), 2);
}

/// Sets an environment variable for a scope and gives the previous value back.
class ENV_OVERRIDE {
public:
    ENV_OVERRIDE(const char* name, const std::string& value) : name_(name) {
        // The old value is copied into a string before the variable is changed, because the
        // pointer that getenv returns may no longer be valid after setenv.
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that did not exist is removed again rather than set to an empty string, since
    // programs can tell the two apart.
    ~ENV_OVERRIDE() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, at the end of its own life, so copying is
    // ruled out.
    ENV_OVERRIDE(const ENV_OVERRIDE&) = delete;
    ENV_OVERRIDE& operator=(const ENV_OVERRIDE&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the uses here pass string
    // literals.
    const char* name_;
    bool had_;
    std::string old_;
};

// Both variables are set before the first call, so that the shared configuration finds its folders
// in the scratch folder and not in those of the person running the tests. The system list names
// "a", which holds no file, and then "b", which does.
TEST(DebuggerConfiguration, TheProgramsConfigurationUsesThePlatformFolders) {
    SCRATCH_FOLDER scratch;
    ENV_OVERRIDE home("XDG_CONFIG_HOME", scratch.path());
    // The first system folder that holds a file is the one read.
    ENV_OVERRIDE dirs("XDG_CONFIG_DIRS", scratch / "a:" + scratch.path() + "/b");
    writeWholeFile(scratch / "b/OVK PRX TOOLS/Tlv0Configuration.xml", "<TLF0_CONFIG/>");
    CConfiguration& configuration = debuggerConfiguration();
    // Two calls must give the same object: callers share one configuration, and a change made
    // through one reference is seen through the other.
    EXPECT_EQ(&configuration, &debuggerConfiguration());
    EXPECT_EQ(configuration.userFile(), scratch / "OVK PRX TOOLS/Tlv0Configuration.xml");
    EXPECT_EQ(configuration.systemFile(), scratch / "b/OVK PRX TOOLS/Tlv0Configuration.xml");
}

} // namespace

namespace {

// Six processes each save one record to the same user file at about the same moment. A save that
// wrote only what its own process knew would erase the others' records, so each must take in what
// the file has gained since. The race is run three times to make a loss more likely to show.
TEST_F(ConfigurationTest, ConcurrentSavesKeepEveryRecord) {
    // Kept below the ten records a configuration holds, as otherwise the cap would drop some and
    // look like a lost save. Single digits also make the sorted names follow the numbers.
    constexpr int runs = 6;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Records left from the previous round would satisfy the checks even if this round lost
        // some.
        std::filesystem::remove_all(userFolder());
        // The pipe serves as a starting gate. Nothing is ever written to it: a child blocks in
        // read() until the last write end is closed, and then they all get end of file together.
        // Each child must therefore close its own copy of go[1] first, or it would keep the gate
        // shut for itself and the others.
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < runs; ++i) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(go[1]);
                // The record is prepared before waiting at the gate, so that only the saving
                // itself is left to run at the same time. The child then ends through _exit with
                // the result as its status: this skips the destructors, which would delete the
                // scratch folder the other processes still use, and a failed expectation here
                // would not reach the parent.
                CConfiguration configuration = make();
                configuration.selectFile("/m/f" + std::to_string(i) + ".tv");
                configuration.setMaxTurn(100 + i);
                char byte;
                (void)::read(go[0], &byte, 1); // all start saving at once
                ::_exit(configuration.save() ? 0 : 1);
            }
            children.push_back(child);
        }
        ::close(go[0]);
        ::close(go[1]);
        // Each child is waited for before the file is read, so all saves are finished by then.
        // WEXITSTATUS means something only when WIFEXITED holds, so a child killed by a signal
        // counts as a failure.
        for (pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        CConfiguration configuration = make();
        std::vector<std::string> names = configuration.fileNames();
        // Whichever process saves last decides the order in the file, so the names are sorted
        // before they are compared.
        std::sort(names.begin(), names.end());
        ASSERT_EQ(names.size(), static_cast<std::size_t>(runs));
        for (int i = 0; i < runs; ++i) {
            EXPECT_EQ(names[i], "/m/f" + std::to_string(i) + ".tv");
            // Each process used its own number of turns, 100 to 105, so a record that kept its
            // name but got another's value or the default 200 is noticed too.
            EXPECT_EQ(configuration.selectFile(names[i]).maxTurn, 100 + i);
        }
    }
}

} // namespace

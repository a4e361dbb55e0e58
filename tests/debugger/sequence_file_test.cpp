/// @file
/// Sequence files: what a file reads into, what the memory form writes, the exact messages of
/// every read error, and the writer's UTF-8 mode. This file's literals are compiled to
/// ISO-8859-1, like the texts inside the system.
#include "debugger/sequence_file.h"
#include "debugger_test_support.h"
#include "foundations/xml.h"

#include <limits>
#include <ostream>
#include <vector>

// GoogleTest finds this overload through the namespace of its argument, so it has to stay outside
// the unnamed namespace below. Without it a failed comparison would show no readable fields.
void PrintTo(const CRecordedSequence& s, std::ostream* os) {
    *os << "{NOM=\"" << s.name << "\" checked=" << s.checked
        << " validity=" << static_cast<int>(s.validity.state) << ":\"" << s.validity.errorText
        << "\"";
    for (const CSequenceBranch& b : s.branches) {
        *os << " [";
        // A branch without a duration prints nothing here, while a duration of zero prints 0, so
        // the two can be told apart in a failure.
        if (b.duration)
            *os << *b.duration;
        for (const CSequenceTransition& t : b.transitions)
            *os << " " << t.rule << "(" << t.object << "):" << t.transition;
        *os << "]";
    }
    *os << "}";
}

namespace {

using State = SequenceValidity::State;

// The arguments go rule, object, transition. The file writes them the other way round, as TRANS,
// OBJET, REGLE, which is easy to mix up when comparing the two.
CSequenceTransition transition(const char* rule, const char* object, const char* name) {
    return {rule, object, name};
}

/// The content of canonical.fds, which is also exactly what writing it gives.
CSequenceList canonicalSequences() {
    // The three branches cover the possible shapes: a duration with several transitions,
    // transitions without a duration, and a duration without transitions.
    CRecordedSequence first{
        "Perte de la pompe é",
        true,
        SequenceValidity::valid(),
        {{1.5,
          {transition("panne", "P1", "defaillance"), transition("manoeuvre", "V2", "ouverture")}},
         {std::nullopt, {transition("panne", "P1", "reparation")}},
         {2e-07, {}}}};
    // The error text holds the characters that XML must escape. The duration already has only six
    // significant digits, so writing it loses nothing and the file can match byte for byte.
    CRecordedSequence second{"",
                             true,
                             SequenceValidity::failed("Erreur en branche 2 transition 1 <&> \"x\""),
                             {{1.23457e+08, {transition("r", "Échangeur", "défaut")}}}};
    // The default validity is a third state, neither valid nor failed, and must not be turned into
    // either of them by a round trip.
    CRecordedSequence third{"", true, {}, {}};
    return {first, second, third};
}

// load() and save() pass the fixture's reporter along, so messages.take() returns what those two
// calls reported, and nothing from the process reporter.
class SequenceFileTest : public ::testing::Test {
protected:
    TEST_REPORTER messages;
    SCRATCH_FOLDER scratch;

    bool load(const std::string& path, CSequenceList& sequences) {
        return loadSequenceFile(path, sequences, messages.reporter);
    }
    bool save(const std::string& path, const CSequenceList& sequences) {
        return saveSequenceFile(path, sequences, messages.reporter);
    }
};

TEST_F(SequenceFileTest, CanonicalFileReadsIntoItsSequencesAndWritesBackByteForByte) {
    CSequenceList sequences;
    // A fatal assertion is used because the sequences read here are the input of the second half
    // of the test.
    ASSERT_TRUE(load(fixture("sequences/canonical.fds"), sequences)) << messages.take();
    EXPECT_EQ(sequences, canonicalSequences());
    EXPECT_EQ(messages.take(), "");

    // The comparison with the fixture makes the layout part of the contract: indentation,
    // attribute order and escaping can't change without this test failing.
    ASSERT_TRUE(save(scratch / "copy.fds", sequences)) << messages.take();
    EXPECT_EQ(readWholeFile(scratch / "copy.fds"),
              readWholeFile(fixture("sequences/canonical.fds")));
}

TEST_F(SequenceFileTest, BranchWithoutDurationShowsZeroAndWritesNoDuree) {
    CSequenceList sequences = canonicalSequences();
    // The reference points into the list, so the list must not be resized while it is in use.
    const CSequenceBranch& plain = sequences[0].branches[1];
    ASSERT_FALSE(plain.duration.has_value());
    // The zero is for display only. The duration itself stays absent, which is why the file
    // written below has no DUREE.
    EXPECT_EQ(branchDurationText(plain), "0");
    EXPECT_EQ(branchDurationText(sequences[0].branches[0]), "1.5");

    // Name, validity and duration are all at their defaults, so the expected file holds just the
    // branch and its transition: whatever is empty is left out and not written as an empty item.
    CSequenceList one{{"", false, {}, {plain}}};
    ASSERT_TRUE(save(scratch / "plain.fds", one));
    EXPECT_EQ(readWholeFile(scratch / "plain.fds"),
              "<?xml version= \"1.0\" encoding=\"UTF-8\" ?>\n"
              "<LISTE_SEQUENCES>\n"
              "\t<SEQUENCE>\n"
              "\t\t<BRANCHE>\n"
              "\t\t\t<TRANSITION TRANS=\"reparation\" OBJET=\"P1\" REGLE=\"panne\"/>\n"
              "\t\t</BRANCHE>\n"
              "\t</SEQUENCE>\n"
              "</LISTE_SEQUENCES>\n");
}

TEST_F(SequenceFileTest, EverythingTheFormatHoldsSurvivesWritingAndReading) {
    // The values are picked for what could get lost: markup characters and quotes, single bytes
    // above 0x7F, a duration of 0.0 that must not become "none", a negative one, a very large one
    // and infinity.
    CSequenceList written{
        {"a&b <c> \"d\" 'e' \xE9\xC0\xFF",
         false,
         SequenceValidity::failed("Erreur en branche 1"),
         {{0.0, {transition("r&1", "o<1>", "t\"1\"")}},
          {-2.5, {}},
          {1e100, {transition("r", "o", "t"), transition("r", "o", "u")}},
          {std::numeric_limits<double>::infinity(), {}},
          {std::nullopt, {transition("\xE9", "\xE0", "\xFF")}}}},
        {"", true, SequenceValidity::valid(), {}},
    };
    ASSERT_TRUE(save(scratch / "all.fds", written)) << messages.take();

    CSequenceList read;
    ASSERT_TRUE(load(scratch / "all.fds", read)) << messages.take();
    // The check box is not kept in the file: every sequence read is checked.
    for (CRecordedSequence& s : written)
        s.checked = true;
    EXPECT_EQ(read, written);
}

TEST_F(SequenceFileTest, TextsAreWrittenAsUtf8AndTheWriterSettingsComeBack) {
    // The three writer settings are global. They start here with values that would give a
    // different file, so the result shows that saving sets its own and does not depend on the
    // caller's.
    pretty_output = false;
    declare_encoding = false;
    utf8_output = false;
    CSequenceList sequences{{"\xE9t\xE9", false, {}, {}}};
    bool saved = save(scratch / "utf8.fds", sequences);
    // The settings are copied before they are reset, because the checks below are about the state
    // that saving left behind.
    bool pretty = pretty_output, declare = declare_encoding, utf8 = utf8_output;
    pretty_output = declare_encoding = true;
    utf8_output = false;

    // The fatal assertion comes after the reset. If it ended the test earlier, the changed
    // settings would carry over into the tests that follow.
    ASSERT_TRUE(saved);
    EXPECT_FALSE(pretty);
    EXPECT_FALSE(declare);
    EXPECT_FALSE(utf8);
    // Each \xE9 in memory is one ISO-8859-1 byte and becomes the two bytes \xC3\xA9 in the file.
    EXPECT_EQ(readWholeFile(scratch / "utf8.fds"), "<?xml version= \"1.0\" encoding=\"UTF-8\" ?>\n"
                                                   "<LISTE_SEQUENCES>\n"
                                                   "\t<SEQUENCE NOM=\"\xC3\xA9t\xC3\xA9\"/>\n"
                                                   "</LISTE_SEQUENCES>\n");
}

TEST_F(SequenceFileTest, AnEmptyListWritesARootWithoutSequences) {
    // An empty list is not an error when saving: the file is still created, with a self-closing
    // root.
    ASSERT_TRUE(save(scratch / "empty.fds", {}));
    EXPECT_EQ(readWholeFile(scratch / "empty.fds"),
              "<?xml version= \"1.0\" encoding=\"UTF-8\" ?>\n<LISTE_SEQUENCES/>\n");
}

TEST_F(SequenceFileTest, SequencesAreFoundUnderOtherRootsAndWrappers) {
    struct CASE {
        const char* file;
        CSequenceList expected;
    };
    // In the wrapped file the first sequence has the default validity and the second a failure
    // with an empty text. These compare as different, so the reader has to notice that the element
    // is present even when it has no content.
    const CASE cases[] = {
        {"sequences/other_root.fds", {{"seule", true, {}, {{3.0, {transition("r", "o", "t")}}}}}},
        // An empty VALIDITE is a failure without text; an empty DUREE is no duration.
        {"sequences/wrapped.fds",
         {{"un", true, {}, {}},
          {"deux", true, SequenceValidity::failed(""), {{std::nullopt, {}}}}}},
    };
    for (const CASE& c : cases) {
        CSequenceList sequences;
        EXPECT_TRUE(load(fixture(c.file), sequences)) << c.file << "\n" << messages.take();
        EXPECT_EQ(sequences, c.expected) << c.file;
    }
}

TEST_F(SequenceFileTest, DeepWrappersAreWalkedWithoutExhaustingTheStack) {
    // A walk that called itself once per level would need 100000 nested calls here. Lowering the
    // number would make the test pass for such a walk too.
    constexpr int depth = 100000;
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<W>";
    text += "<LISTE_SEQUENCES><SEQUENCE NOM=\"fond\"/></LISTE_SEQUENCES>";
    for (int i = 0; i < depth; ++i)
        text += "</W>";
    writeWholeFile(scratch / "deep.fds", text);

    CSequenceList sequences;
    ASSERT_TRUE(load(scratch / "deep.fds", sequences)) << messages.take();
    // The size is asserted before sequences[0] is read, since indexing an empty vector is
    // undefined.
    ASSERT_EQ(sequences.size(), 1u);
    EXPECT_EQ(sequences[0].name, "fond");
}

TEST_F(SequenceFileTest, EveryReadErrorFailsWithItsMessageAndLeavesNoSequence) {
    struct CASE {
        LANGUAGE language;
        const char* file;
        const char* expected; ///< %F stands for the file's path
    };
    // Unknown tags carry the position inside the message, while attribute and duration errors put
    // it on a line of its own before the message. Errors about the file as a whole give no line
    // number. An empty or blank attribute is reported like an absent one.
    const CASE cases[] = {
        {LANG_ENGLISH, "sequences/malformed.fds",
         "%F(3) : \nError   : Tags </LISTE_SEQUENCES> and </SEQUENCE> doesn't match.\n"},
        {LANG_ENGLISH, "sequences/unknown_in_list.fds", "Error   : %F(3) Tag 'SEQ' unknown.\n"},
        {LANG_ENGLISH, "sequences/unknown_in_sequence.fds",
         "Error   : %F(3) Tag 'TRANSITION' unknown.\n"},
        {LANG_ENGLISH, "sequences/unknown_in_branch.fds", "Error   : %F(5) Tag 'TIR' unknown.\n"},
        {LANG_FRENCH, "sequences/unknown_in_branch.fds", "Erreur  : %F(5) Tag 'TIR' inconnu.\n"},
        {LANG_ENGLISH, "sequences/sequence_outside_list.fds",
         "Error   : %F(3) Tag 'SEQUENCE' unknown.\n"},
        {LANG_ENGLISH, "sequences/missing_trans.fds",
         "%F(4) : \nError   : Attribute 'TRANS' not found.\n"},
        {LANG_ENGLISH, "sequences/empty_objet.fds",
         "%F(4) : \nError   : Attribute 'OBJET' not found.\n"},
        {LANG_FRENCH, "sequences/empty_objet.fds",
         "%F(4) : \nErreur  : L'attribut 'OBJET' n'est pas défini.\n"},
        {LANG_ENGLISH, "sequences/blank_regle.fds",
         "%F(4) : \nError   : Attribute 'REGLE' not found.\n"},
        {LANG_ENGLISH, "sequences/bad_duration.fds",
         "%F(5) : \nError   : The duration '1,5' is not a real number.\n"},
        {LANG_FRENCH, "sequences/bad_duration.fds",
         "%F(5) : \nErreur  : La durée '1,5' n'est pas un nombre réel.\n"},
        {LANG_ENGLISH, "sequences/empty_list.fds",
         "Error   : No sequence can be read in the file:\n\t%F\n"},
        {LANG_FRENCH, "sequences/empty_list.fds",
         "Erreur  : Aucune séquence n'est lisible dans le fichier :\n\t%F\n"},
        {LANG_ENGLISH, "sequences/no_sequence_anywhere.fds",
         "Error   : No sequence can be read in the file:\n\t%F\n"},
        {LANG_ENGLISH, "sequences/no_such_file.fds",
         "Error   : Error during the loading of the file '%F'.\n"},
    };
    for (const CASE& c : cases) {
        // A new reporter for each case starts its language, text and error count afresh, so the
        // count of 1 checked below belongs to this file alone.
        TEST_REPORTER local(c.language);
        std::string path = fixture(c.file);
        std::string expected = c.expected;
        // The search restarts from the beginning after each replacement, so the fixture path must
        // not contain %F itself, or the loop would not end.
        for (std::size_t at; (at = expected.find("%F")) != std::string::npos;)
            expected.replace(at, 2, path);

        // The list starts filled, so finding it empty shows that a failed load clears it; an empty
        // one would prove nothing.
        CSequenceList sequences = canonicalSequences();
        EXPECT_FALSE(loadSequenceFile(path, sequences, local.reporter)) << c.file;
        EXPECT_TRUE(sequences.empty()) << c.file;
        EXPECT_EQ(local.take(), expected) << c.file;
        // Exactly one error is counted, so a broken file does not set off a chain of follow-up
        // errors.
        EXPECT_EQ(local.reporter.total_error_count(), 1) << c.file;
    }
}

TEST_F(SequenceFileTest, AWriteIntoAMissingFolderFailsWithItsMessage) {
    // Nothing creates the folder beforehand. Saving must report this and not create it, unlike
    // writeWholeFile(), which makes the folders on the way.
    std::string nowhere = scratch / "missing/x.fds";
    EXPECT_FALSE(save(nowhere, canonicalSequences()));
    EXPECT_EQ(messages.take(), "Error   : The file " + nowhere + " can't be created.\n");
    EXPECT_FALSE(std::filesystem::exists(scratch / "missing"));
}

} // namespace

/// @file
/// XML reader and writer: decoding, diagnostics with their file(line) lines, exact output bytes,
/// round trips and hostile input. This file's literals are compiled to ISO-8859-1, like the
/// texts inside the system; UTF-8 input is written as byte escapes.
#include "foundations/xml.h"
#include "memory_stream.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

/// Puts the process-wide writer settings at their defaults for a test and back afterwards.
class WRITER_SETTINGS {
public:
    // The three members are initialised from the globals before the body runs, so they hold the
    // values found on entry and not the defaults set below. Objects of this class must end in the
    // reverse order of their creation, or an older setting is put back over a newer one.
    WRITER_SETTINGS() : pretty_(pretty_output), declare_(declare_encoding), utf8_(utf8_output) {
        pretty_output = true;
        declare_encoding = true;
        utf8_output = false;
    }
    // Runs when the fixture is destroyed, which also happens after an ASSERT has left a test
    // early, so a changed setting does not reach the next test.
    ~WRITER_SETTINGS() {
        pretty_output = pretty_;
        declare_encoding = declare_;
        utf8_output = utf8_;
    }

private:
    bool pretty_, declare_, utf8_;
};

/// Names, values and attributes of two trees, compared level by level without recursion so
/// that very deep trees can be compared too.
::testing::AssertionResult same_tree(const XML_NODE& expected, const XML_NODE& actual) {
    // The vector is an explicit stack of node pairs still to compare. It owns nothing, so both
    // trees must outlive the call, and its size is bounded by the heap and not by the call stack.
    std::vector<std::pair<const XML_NODE*, const XML_NODE*>> pending{{&expected, &actual}};
    while (!pending.empty()) {
        auto [e, a] = pending.back();
        pending.pop_back();
        // Names and values are interned symbols, and equal texts share one symbol, so comparing
        // the numbers compares the texts. The texts themselves are fetched just for the failure
        // message.
        if (e->name() != a->name() || e->value() != a->value())
            return ::testing::AssertionFailure()
                   << "<" << e->name_text() << ">" << e->value_text() << " became <"
                   << a->name_text() << ">" << a->value_text();
        // Must come before the loops below: they index both nodes with the counts of the expected
        // one, which is in range for the other node only once the counts are known to be equal.
        if (e->attribute_count() != a->attribute_count() || e->child_count() != a->child_count())
            return ::testing::AssertionFailure()
                   << "counts differ under <" << e->name_text() << ">";
        for (std::size_t i = 0; i < e->attribute_count(); ++i)
            if (e->attribute(i).name != a->attribute(i).name ||
                e->attribute(i).value != a->attribute(i).value)
                return ::testing::AssertionFailure()
                       << "attribute " << xml_text(e->attribute(i).name) << "=\""
                       << xml_text(e->attribute(i).value) << "\" of <" << e->name_text()
                       << "> became " << xml_text(a->attribute(i).name) << "=\""
                       << xml_text(a->attribute(i).value) << "\"";
        for (std::size_t i = 0; i < e->child_count(); ++i) {
            // Parent links are checked in the actual tree, from each child up to its node. The
            // parents of the two starting nodes are not looked at, so a branch can be compared
            // with a detached copy of itself.
            if (a->child(i)->parent() != a)
                return ::testing::AssertionFailure() << "wrong parent under <" << a->name_text();
            // Pairs are taken from the back, so the last child is visited first. That changes
            // which of several differences is reported, not whether one is found.
            pending.emplace_back(e->child(i), a->child(i));
        }
    }
    return ::testing::AssertionSuccess();
}

/// A chain of `depth` nested elements named "a".
std::unique_ptr<XML_NODE> chain(int depth) {
    // The returned root owns the whole chain, and node just points at the innermost element so
    // far. Counting starts at 1 because the root is the first level: chain(3) adds two children,
    // and a depth of 1 or less gives the root alone.
    auto root = std::make_unique<XML_NODE>("a");
    XML_NODE* node = root.get();
    for (int i = 1; i < depth; ++i)
        node = &node->add_child("a");
    return root;
}

/// Number of levels along the first children.
int depth_of(const XML_NODE& root) {
    // The starting node counts as a level, so a leaf has depth 1 and the result matches the
    // argument of chain(). Siblings after the first child are ignored.
    int depth = 1;
    for (const XML_NODE* n = &root; n->child_count() > 0; n = n->child(0))
        ++depth;
    return depth;
}

std::string repeat(std::string_view piece, int times) {
    std::string s;
    // One reservation for the final size, since the deep tests build strings of several hundred
    // thousand bytes. The count must not be negative: the cast would turn it into a huge size.
    s.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        s.append(piece);
    return s;
}

// Writes one node in memory and returns the exact bytes. A depth of 0 or more indents by that many
// tabs, and -1 asks for the compact form without tabs or line feeds. A failed write is recorded as
// a test failure, yet the text gathered so far is still returned.
std::string node_text(const XML_NODE& node, int depth) {
    MEMORY_STREAM out;
    EXPECT_TRUE(node.write_node(out.file(), depth));
    return out.text();
}

// The same for a whole document, with its declaration. The form depends on the three process-wide
// writer settings at the time of the call, so a test must set them first.
std::string document_text(const XML_NODE& node, const char* doctype = nullptr,
                          const char* stylesheet = nullptr) {
    MEMORY_STREAM out;
    EXPECT_TRUE(node.write_document(out.file(), doctype, stylesheet));
    return out.text();
}

// The members are built in the order they are declared and each relies on earlier ones: the
// reporter needs the catalogue and the stream, and the parser needs the reporter. They are
// destroyed in reverse, so the parser goes before what it refers to. Keep this order when adding
// members.
class XmlTest : public ::testing::Test {
protected:
    // First, so that the defaults are in force before anything else is built and are given up
    // last.
    WRITER_SETTINGS settings;
    DISPLAY_CATALOGUE catalogue;
    MEMORY_STREAM out;
    ERROR_REPORTER reporter{catalogue, nullptr, out.file()};
    XML_PARSER parser{reporter};

    // The fixture's tests expect English messages unless they choose a language themselves. The
    // parser member already exists at this point, so its messages are in the catalogue.
    void SetUp() override { catalogue.set_language(LANG_ENGLISH); }

    /// Reads `text` as the file t.xml into an emptied parser.
    bool read(std::string_view text) {
        // A parser that still holds a document refuses the next one, and a failed read can leave a
        // partial document behind, so the release comes before every read and not after it.
        parser.release();
        return parser.load_text("t.xml", text);
    }
    // Valid only while the parser holds a document: after a release, or a read that failed before
    // reaching an element, parser.root() is null and must not be dereferenced. Don't keep the
    // reference across another read(), which releases the tree.
    const XML_NODE& root() const { return *parser.root(); }
    // Everything reported since the test began, as the stream is not emptied between reads. A test
    // with several reads must expect the messages of all of them together.
    std::string messages() { return out.text(); }
};

// ---------------------------------------------------------------------------------------------
// Messages

TEST_F(XmlTest, ParserRegistersTheXmlMessagesInBothLanguages) {
    // A second catalogue is needed because the fixture's parser has already registered its
    // messages in the first one, so their absence could not be observed there.
    DISPLAY_CATALOGUE other_catalogue;
    ERROR_REPORTER bare(other_catalogue, nullptr, nullptr);
    EXPECT_STREQ(bare.message("XML_no_ending_tag").french, UNDEFINED_MESSAGE);
    // Building the parser is what registers the messages, through the reporter it is given. The
    // same lookup mechanism that gave the undefined text just above finds a real entry after this
    // line.
    XML_PARSER registering(bare);
    EXPECT_EQ(bare.message("XML_unknown_char").criticity, 3);

    // Reports each message once with sample arguments. For the mismatch message the first argument
    // is the end tag that was read and the second is the element that is open.
    auto report_all = [this] {
        reporter.report("XML_parser_not_empty");
        reporter.report("XML_error_on_loading_file", "f.xml");
        reporter.report("XML_unknown_char");
        reporter.report("XML_no_tag_ending");
        reporter.report("XML_attr_without_value");
        reporter.report("XML_no_ending_tag", "A");
        reporter.report("XML_no_good_ending_tag", "B", "A");
        reporter.report("XML_unknown_tag", "f.xml", 3, "X");
        reporter.report("XML_attr_not_found", "nom");
    };
    // The language is looked up when a message is reported, so switching the catalogue between two
    // runs of the same lambda gives both sets of texts in one stream, French first.
    catalogue.set_language(LANG_FRENCH);
    report_all();
    catalogue.set_language(LANG_ENGLISH);
    report_all();
    EXPECT_EQ(messages(), "Erreur  : Le parser n'a pas été réinitialisé.\n"
                          "Erreur  : Erreur a la lecture du fichier 'f.xml'\n"
                          "Warning : Caractères inconnus.\n"
                          "Erreur  : On attend une fin de tag '>' dans le fichier XML.\n"
                          "Erreur  : Attribut sans valeur\n"
                          "Erreur  : Le tag </A> est manquant dans le fichier XML.\n"
                          "Erreur  : Non correspondance entre les tags : </B> et <A>\n"
                          "Erreur  : f.xml(3) Tag 'X' inconnu.\n"
                          "Erreur  : L'attribut 'nom' n'est pas défini.\n"
                          "Error   : Parser hasn't been reinit.\n"
                          "Error   : Error during the loading of the file 'f.xml'.\n"
                          "Warning : Unknown characters.\n"
                          "Error   : The end of tag '>' doesn't exist in the XML file.\n"
                          "Error   : Attribute without value.\n"
                          "Error   : The tag </A> is lacking in the XML file.\n"
                          "Error   : Tags </B> and </A> doesn't match.\n"
                          "Error   : f.xml(3) Tag 'X' unknown.\n"
                          "Error   : Attribute 'nom' not found.\n");
    // One run makes nine reports, eight errors and one warning, so two runs give 16 and 2.
    EXPECT_EQ(reporter.error_count(), 16);
    EXPECT_EQ(reporter.warning_count(), 2);
}

// ---------------------------------------------------------------------------------------------
// Reading failures: every message with its context line, in both languages

struct FAILURE_CASE {
    // Label shown when a check fails, to find the case in the table.
    const char* what;
    std::string_view document;
    const char* french; // the two lines printed in French
    const char* english;
};

const FAILURE_CASE failure_cases[] = {
    {"empty document", "",
     "t.xml(1) : \nErreur  : On attend une fin de tag '>' dans le fichier XML.\n",
     "t.xml(1) : \nError   : The end of tag '>' doesn't exist in the XML file.\n"},
    {"only a comment", "<!-- only -->\n",
     "t.xml(2) : \nErreur  : On attend une fin de tag '>' dans le fichier XML.\n",
     "t.xml(2) : \nError   : The end of tag '>' doesn't exist in the XML file.\n"},
    {"single quotes", "<A b='1'/>", "t.xml(1) : \nErreur  : Attribut sans valeur\n",
     "t.xml(1) : \nError   : Attribute without value.\n"},
    {"attribute without equals", "<A\n b />", "t.xml(2) : \nErreur  : Attribut sans valeur\n",
     "t.xml(2) : \nError   : Attribute without value.\n"},
    {"unquoted value", "<A b=1/>", "t.xml(1) : \nErreur  : Attribut sans valeur\n",
     "t.xml(1) : \nError   : Attribute without value.\n"},
    {"nameless attribute", "<A =\"x\"/>", "t.xml(1) : \nErreur  : Attribut sans valeur\n",
     "t.xml(1) : \nError   : Attribute without value.\n"},
    {"punctuation among attributes", "<A><B c=\"1\" ,/></A>",
     "t.xml(1) : \nErreur  : Attribut sans valeur\n",
     "t.xml(1) : \nError   : Attribute without value.\n"},
    {"slash not followed by >", "<A b=\"1\"/ x>",
     "t.xml(1) : \nErreur  : On attend une fin de tag '>' dans le fichier XML.\n",
     "t.xml(1) : \nError   : The end of tag '>' doesn't exist in the XML file.\n"},
    {"text after a child", "<A>\n<B/>text</A>",
     "t.xml(2) : \nErreur  : On attend une fin de tag '>' dans le fichier XML.\n",
     "t.xml(2) : \nError   : The end of tag '>' doesn't exist in the XML file.\n"},
    {"punctuation after a child", "<A><B/>, </A>",
     "t.xml(1) : \nErreur  : Le tag </A> est manquant dans le fichier XML.\n",
     "t.xml(1) : \nError   : The tag </A> is lacking in the XML file.\n"},
    {"end tag of another element", "<A>\n<B>\n</C>\n</A>",
     "t.xml(3) : \nErreur  : Non correspondance entre les tags : </C> et <B>\n",
     "t.xml(3) : \nError   : Tags </C> and </B> doesn't match.\n"},
    {"end tag with more than blanks", "<A></A x>",
     "t.xml(1) : \nErreur  : Non correspondance entre les tags : </A> et <A>\n",
     "t.xml(1) : \nError   : Tags </A> and </A> doesn't match.\n"},
    {"end of text in an end tag", "<A></A",
     "t.xml(1) : \nErreur  : Non correspondance entre les tags : </A> et <A>\n",
     "t.xml(1) : \nError   : Tags </A> and </A> doesn't match.\n"},
    {"end of text in content", "<A>\n<B>\n",
     "t.xml(3) : \nErreur  : Le tag </B> est manquant dans le fichier XML.\n",
     "t.xml(3) : \nError   : The tag </B> is lacking in the XML file.\n"},
    {"end of text in a comment", "<A><!-- x\n",
     "t.xml(2) : \nErreur  : On attend une fin de tag '>' dans le fichier XML.\n",
     "t.xml(2) : \nError   : The end of tag '>' doesn't exist in the XML file.\n"},
    {"end of text in a declaration", "<?xml",
     "t.xml(1) : \nErreur  : On attend une fin de tag '>' dans le fichier XML.\n",
     "t.xml(1) : \nError   : The end of tag '>' doesn't exist in the XML file.\n"},
    {"end of text in CDATA", "<A><![CDATA[x>\n",
     "t.xml(2) : \nErreur  : On attend une fin de tag '>' dans le fichier XML.\n",
     "t.xml(2) : \nError   : The end of tag '>' doesn't exist in the XML file.\n"},
    {"end of text after CDATA brackets", "<A><![CDATA[x]]",
     "t.xml(1) : \nErreur  : On attend une fin de tag '>' dans le fichier XML.\n",
     "t.xml(1) : \nError   : The end of tag '>' doesn't exist in the XML file.\n"},
    {"end of text in a value", "<A b=\"x\n",
     "t.xml(2) : \nErreur  : On attend une fin de tag '>' dans le fichier XML.\n",
     "t.xml(2) : \nError   : The end of tag '>' doesn't exist in the XML file.\n"},
    {"end of text after an attribute name", "<A b", "t.xml(1) : \nErreur  : Attribut sans valeur\n",
     "t.xml(1) : \nError   : Attribute without value.\n"},
    {"end of text after the element name", "<A",
     "t.xml(1) : \nErreur  : On attend une fin de tag '>' dans le fichier XML.\n",
     "t.xml(1) : \nError   : The end of tag '>' doesn't exist in the XML file.\n"},
    {"end of text after a slash", "<A><B/",
     "t.xml(1) : \nErreur  : On attend une fin de tag '>' dans le fichier XML.\n",
     "t.xml(1) : \nError   : The end of tag '>' doesn't exist in the XML file.\n"},
    {"comment holding >", "<A><!-- a > b --></A>", "t.xml(1) : \nErreur  : Attribut sans valeur\n",
     "t.xml(1) : \nError   : Attribute without value.\n"},
};

// Runs the whole table once per language. The parser and the reporter are shared by all cases, so
// this also shows that a failure leaves nothing behind that disturbs the next read.
TEST_F(XmlTest, EveryFailureIsReportedWithItsFileAndLine) {
    for (LANGUAGE language : {LANG_FRENCH, LANG_ENGLISH}) {
        catalogue.set_language(language);
        for (const FAILURE_CASE& c : failure_cases) {
            // A fresh stream per case lets the output be compared whole, without the messages of
            // earlier cases.
            MEMORY_STREAM case_out;
            reporter.set_stream(case_out.file());
            // The total keeps growing over the table, so the check below compares it with its
            // value before this read.
            int errors = reporter.total_error_count();
            EXPECT_FALSE(read(c.document)) << c.what;
            // Both branches are C strings, but the left side is a std::string, so the contents are
            // compared and not the addresses.
            EXPECT_EQ(case_out.text(), language == LANG_FRENCH ? c.french : c.english) << c.what;
            // Exactly one error per failed read: the reader stops at the first one and reports no
            // consequences of it, such as the parent elements left open.
            EXPECT_EQ(reporter.total_error_count(), errors + 1) << c.what;
            // The file and line context set up for the read must be taken off on the failure path
            // too, or later messages would carry a stale context line.
            EXPECT_EQ(reporter.context_depth(), 0) << c.what;
        }
    }
    // The last case's stream no longer exists, so the reporter must be pointed back at the
    // fixture's stream before anything else is reported.
    reporter.set_stream(out.file());
}

// There is no line to name when the file could not be read, so the message stands alone, without
// the "file(line) :" line that the failures above have. No root is left either.
TEST_F(XmlTest, FileFailuresAreReportedWithoutContext) {
    std::string missing = std::string(FIXTURES_DIR) + "/xml/missing.xml";
    EXPECT_FALSE(parser.load_file(missing.c_str()));
    EXPECT_FALSE(parser.load_file(FIXTURES_DIR "/xml")); // a folder opens but cannot be read
    EXPECT_EQ(parser.root(), nullptr);
    EXPECT_EQ(messages(), "Error   : Error during the loading of the file '" + missing + "'.\n" +
                              "Error   : Error during the loading of the file '" FIXTURES_DIR
                              "/xml'.\n");
}

// A file with a NUL byte is refused as a loading error and never parsed. This differs from
// load_text, which accepts such bytes and ends the text they stand in, as the garbage test near
// the end shows.
TEST_F(XmlTest, AFileHoldingANulByteIsNoDocument) {
    // Binary files and devices that give only NUL bytes end the read at once.
    const std::string binary = std::string(::testing::TempDir()) + "/talven_nul.xml";
    { std::ofstream(binary, std::ios::binary) << std::string_view("<A>\0</A>", 9); }
    EXPECT_FALSE(parser.load_file(binary.c_str()));
    EXPECT_EQ(messages(), "Error   : Error during the loading of the file '" + binary + "'.\n");
    std::remove(binary.c_str());
    // The open is just a probe, so the check is skipped on a system without this device.
    if (std::FILE* zero = std::fopen("/dev/zero", "rb")) {
        std::fclose(zero);
        // The device never reaches an end of file. A loader that read up to the end before looking
        // at the bytes would not return from this call.
        EXPECT_FALSE(parser.load_file("/dev/zero"));
        EXPECT_EQ(parser.root(), nullptr);
    }
}

// The context line repeats the path exactly as it was passed, and the parser still gives that name
// after the failure.
TEST_F(XmlTest, ContextNamesTheFileGivenToLoadFile) {
    const char* path = FIXTURES_DIR "/xml/mismatch.xml";
    EXPECT_FALSE(parser.load_file(path));
    EXPECT_EQ(messages(), std::string(path) + "(4) : \nError   : Tags </LANGAGE> and </LANGUE> "
                                              "doesn't match.\n");
    EXPECT_STREQ(parser.file_name(), path);
}

TEST_F(XmlTest, ParserHoldsOneDocumentUntilReleased) {
    // The first document stays in place when the next two loads are refused. Both ways of loading
    // make the same check, and the refusal carries no context line.
    ASSERT_TRUE(parser.load_text("first.xml", "<A/>"));
    EXPECT_FALSE(parser.load_text("second.xml", "<B/>"));
    EXPECT_FALSE(parser.load_file(FIXTURES_DIR "/xml/sequences.xml"));
    EXPECT_STREQ(root().name_text(), "A");
    EXPECT_EQ(messages(), "Error   : Parser hasn't been reinit.\n"
                          "Error   : Parser hasn't been reinit.\n");
    parser.release();
    EXPECT_EQ(parser.root(), nullptr);
    EXPECT_TRUE(parser.load_text("second.xml", "<B/>"));
    EXPECT_STREQ(root().name_text(), "B");

    // A failed read that got as far as the root holds a document too; one that did not, none.
    parser.release();
    // Here C has been read as the root before the text ends, so the parser counts as occupied and
    // the next load is refused until a release. With "no tag" below, no element is ever reached
    // and the next load succeeds at once.
    EXPECT_FALSE(parser.load_text("bad.xml", "<C><D>"));
    EXPECT_FALSE(parser.load_text("next.xml", "<E/>"));
    parser.release();
    EXPECT_FALSE(parser.load_text("bad.xml", "no tag"));
    EXPECT_TRUE(parser.load_text("next.xml", "<E/>"));
}

TEST_F(XmlTest, FailureKeepsTheCompletedPartAndDropsTheOpenBranch) {
    // When the text ends, A, E and G are open. B and C are complete and stay under the root. F is
    // complete as well, but it sits inside the open E and goes with it, so two children remain.
    EXPECT_FALSE(read("<A k=\"1\"><B/><C x=\"1\"><D/></C><E><F/><G>"));
    ASSERT_NE(parser.root(), nullptr);
    EXPECT_STREQ(root().attribute_text("k"), "1");
    ASSERT_EQ(root().child_count(), 2u);
    EXPECT_STREQ(root().child(0)->name_text(), "B");
    EXPECT_STREQ(root().child(1)->name_text(), "C");
    EXPECT_EQ(root().child(1)->child_count(), 1u);

    EXPECT_FALSE(read("<A k=\"1\" j=2>")); // failed attributes leave those already read
    EXPECT_STREQ(root().attribute_text("k"), "1");
}

// With the threshold at 7 nothing is printed and the error total stays at 0, yet the read still
// fails. The result of a read therefore cannot be derived from the reporter's counters.
TEST_F(XmlTest, AnErrorFailsTheReadEvenWhenNotPrinted) {
    reporter.set_minimum_criticity(7);
    EXPECT_FALSE(read("<A></B>"));
    EXPECT_TRUE(read("junk<A/>")); // the warning never stops a read
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(reporter.total_error_count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Reading documents

TEST_F(XmlTest, ReadsAFileWithItsNamesLinesAndDecodedTexts) {
    const char* path = FIXTURES_DIR "/xml/sequences.xml";
    ASSERT_TRUE(parser.load_file(path));
    EXPECT_EQ(messages(), "");
    const XML_NODE& list = root();
    EXPECT_STREQ(list.name_text(), "LISTE_SEQUENCES");
    // The file name is kept as a symbol, like names and values, and needs xml_text() to become
    // readable.
    EXPECT_STREQ(xml_text(list.file()), path);
    EXPECT_EQ(list.line(), 4);
    EXPECT_EQ(list.parent(), nullptr);
    EXPECT_STREQ(list.attribute_text("modele"), "pompe.tv");
    EXPECT_EQ(list.value(), 0u); // blanks between children are no text
    ASSERT_EQ(list.child_count(), 2u);

    const XML_NODE& first = *list.child(0);
    EXPECT_EQ(first.parent(), &list);
    EXPECT_EQ(first.line(), 5);
    EXPECT_STREQ(first.attribute_text("nom"), "Défaillance pompe");
    EXPECT_STREQ(first.attribute_text("valide"), "VRAI");
    ASSERT_EQ(first.child_count(), 2u);
    const XML_NODE& transition = *first.child(0);
    EXPECT_EQ(transition.line(), 6);
    ASSERT_EQ(transition.attribute_count(), 3u);
    EXPECT_STREQ(xml_text(transition.attribute(0).name), "objet");
    EXPECT_EQ(transition.attribute(0).line, 6);
    EXPECT_STREQ(xml_text(transition.attribute(2).name), "duree");
    EXPECT_EQ(transition.attribute(2).line, 7);
    // Compares two symbols, which is enough because the same file name has the same symbol.
    EXPECT_EQ(transition.attribute(2).file, list.file());
    EXPECT_STREQ(first.child(1)->value_text(), "a < b && c > d");

    const XML_NODE& second = *list.child(1);
    EXPECT_STREQ(second.attribute_text("nom"), "Réparation");
    EXPECT_STREQ(second.child(0)->value_text(), "Arrêt & reprise");
    EXPECT_EQ(second.child(0)->line(), 11);
}

struct DECODING_CASE {
    std::string_view raw;
    std::string_view decoded;
};

// Leading blanks are skipped before decoding, so the space made from a leading "&nbsp;" stays.
// Trailing spaces are dropped after decoding, so "a&nbsp;&nbsp;" becomes "a", but the cut stops at
// any other character: "trail \t\n" ends in a line feed and stays whole. Unknown or unfinished
// entities are copied. A two-byte sequence becomes one ISO-8859-1 byte: C3 A9 gives (3 << 6) | 29
// hex, which is E9.
const DECODING_CASE decoding_cases[] = {
    {"a&amp;b &nbsp;", "a&b"},
    {"\xC3\xA9", "\xE9"},
    {"\xC3\xA0 la cl\xC3\xA9", "\xE0 la cl\xE9"},
    {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
    {"&unknown; & &amp", "&unknown; & &amp"},
    {" \t\r\n lead", "lead"},
    {"trail \t\n", "trail \t\n"},
    {"trail   ", "trail"},
    {"a&nbsp;&nbsp;", "a"},
    {"&nbsp;x", " x"},
    {"\xE2\x82\xAC", "\xE2\x82\xAC"}, // longer sequences are copied
    {"\x80\xC3", "\x80\xC3"},         // a lone continuation byte, a cut-off pair
    {"\xC3(", "\xC3("},               // a lead byte followed by no continuation byte
    {"x\xC3\xA9\xC3\xA9y", "x\xE9\xE9y"},
};

TEST_F(XmlTest, AttributeValuesAndElementTextAreDecodedAlike) {
    for (const DECODING_CASE& c : decoding_cases) {
        std::string raw(c.raw), decoded(c.decoded);
        // The same raw text is placed in a value and in the content, so one document checks both
        // paths. A raw text in the table must therefore not hold a literal double quote or "<",
        // which would end the value or the content early.
        ASSERT_TRUE(read("<A v=\"" + raw + "\">" + raw + "</A>")) << raw;
        EXPECT_EQ(root().attribute_text("v"), decoded) << raw;
        EXPECT_EQ(root().value_text(), decoded) << raw;
    }
    EXPECT_EQ(messages(), "");
}

TEST_F(XmlTest, OnlyTheLeadingDoubleQuoteOfATextIsSkipped) {
    // The opening quote is lost and the closing one is kept. A leading quote that must survive has
    // to be given as "&quot;", which is decoded and kept.
    ASSERT_TRUE(read("<A>\"x\"</A>"));
    EXPECT_STREQ(root().value_text(), "x\"");
}

TEST_F(XmlTest, EmptyTextsAreNoSymbol) {
    // The value of w becomes empty in two steps: its leading blanks are skipped, then the space
    // decoded from "&nbsp;" is trimmed as a trailing one.
    ASSERT_TRUE(read("<A v=\"\" w=\"  &nbsp;\">   </A>"));
    EXPECT_EQ(root().attribute_value("v"), 0u);
    EXPECT_EQ(root().attribute_value("w"), 0u);
    // Symbol 0 is also what an absent attribute gives, so the pointer from find_attribute() is the
    // way to tell an empty attribute from a missing one.
    EXPECT_NE(root().find_attribute("v"), nullptr);
    EXPECT_EQ(root().value(), 0u);
}

TEST_F(XmlTest, LongTextsHaveNoLengthLimit) {
    std::string text;
    // The letters cycle, so a text that was cut, or had a piece dropped from it, would not compare
    // equal.
    for (int i = 0; i < 5000; ++i)
        text += static_cast<char>('a' + i % 26);
    ASSERT_TRUE(read("<A v=\"" + text + "\">" + text + "</A>"));
    EXPECT_EQ(root().attribute_text("v"), text);
    EXPECT_EQ(root().value_text(), text);
}

struct CDATA_CASE {
    const char* document;
    const char* value;
};

// A lone ">" does not end the section, which needs "]]" first, and markup inside it makes no child
// elements. An empty section is valid and gives an empty value.
const CDATA_CASE cdata_cases[] = {
    {"<A><![CDATA[a>b]]></A>", "a>b"},
    {"<A><![CDATA[ &amp; \xC3\xA9 ]]></A>", " &amp; \xC3\xA9 "}, // neither decoded nor trimmed
    {"<A>text<![CDATA[c]]></A>", "c"},                           // replaces the text
    {"<A><![CDATA[x]]junk></A>", "x"},                           // up to ">" is discarded
    {"<A><![CDATA[]]></A>", ""},
    {"<A><![CDATA[<B/>]]></A>", "<B/>"},
};

TEST_F(XmlTest, CdataContentIsTakenAsItIs) {
    for (const CDATA_CASE& c : cdata_cases) {
        ASSERT_TRUE(read(c.document)) << c.document;
        EXPECT_STREQ(root().value_text(), c.value) << c.document;
        EXPECT_EQ(root().child_count(), 0u) << c.document;
    }
    ASSERT_TRUE(read("<A><![CDATA[l1\nl2]]>\n<B/></A>"));
    EXPECT_EQ(root().child(0)->line(), 3); // line feeds inside CDATA are counted
}

TEST_F(XmlTest, CommentsInstructionsAndDoctypeAreSkipped) {
    ASSERT_TRUE(read("<?xml version=\"1.0\"?>\n<!-- before -->\n<!DOCTYPE A SYSTEM \"a.dtd\">\n"
                     "<A><!-- inside --><?pi x?><B/><!-- after --></A>"));
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(root().line(), 4);
    ASSERT_EQ(root().child_count(), 1u);
    EXPECT_STREQ(root().child(0)->name_text(), "B");
}

TEST_F(XmlTest, TextBeforeTheRootIsAWarning) {
    ASSERT_TRUE(read("junk\n<A/>"));
    ASSERT_TRUE(read("<!-- a > b --><A/>")); // a ">" ends the comment early
    ASSERT_TRUE(read("\xEF\xBB\xBF<A/>"));   // so does a byte-order mark
    // Plain blanks before the root are normal, so this fourth read adds nothing and three warnings
    // are expected for four reads.
    ASSERT_TRUE(read(" \t\r\n<A/>"));
    EXPECT_EQ(messages(), "t.xml(2) : \nWarning : Unknown characters.\n"
                          "t.xml(1) : \nWarning : Unknown characters.\n"
                          "t.xml(1) : \nWarning : Unknown characters.\n");
    EXPECT_EQ(reporter.total_warning_count(), 3);
    EXPECT_STREQ(root().name_text(), "A");
}

TEST_F(XmlTest, StartAndEndTagForms) {
    // Blanks are accepted around "=", before the end of a tag, and between "/" and ">". Reading
    // stops at the end of the root, so whatever follows it cannot cause an error or a warning.
    for (const char* document :
         {"<A/>", "<A />", "<A x=\"1\"/>", "<A x=\"1\" / >", "<A></A >", "<A>\n</A>",
          "<A x = \"1\" y=\"2\"></A>", "<A/>trailing <<< not read", "<A></A>junk",
          "<A><B/><C></C><D x=\"1\"/></A>"}) {
        ASSERT_TRUE(read(document)) << document;
        EXPECT_STREQ(root().name_text(), "A") << document;
    }
    // Refers to the last document in the list, the one with B, C and D. Keep that document last
    // when adding forms.
    EXPECT_EQ(root().child_count(), 3u);
    EXPECT_EQ(messages(), "");
}

TEST_F(XmlTest, NameCharacters) {
    // Letters above 7F, colons, digits and underscores are all part of a name. The high byte
    // stands alone here, so it is kept unchanged.
    ASSERT_TRUE(read("<a:B_9\xE9 n_1:x=\"v\"/>"));
    EXPECT_STREQ(root().name_text(), "a:B_9\xE9");
    EXPECT_STREQ(root().attribute_text("n_1:x"), "v");
}

TEST_F(XmlTest, DoubleQuotesAreRequired) {
    ASSERT_TRUE(read("<A b=\"1\"/>"));
    EXPECT_EQ(root().attribute_count(), 1u);
    EXPECT_FALSE(read("<A b='1'/>"));
}

TEST_F(XmlTest, AttributeLookups) {
    // A repeated attribute is not an error: all three are stored in order and a lookup returns the
    // first match, so "second" can be reached by index but not by name.
    ASSERT_TRUE(read("<A d=\"first\" e=\"x\" d=\"second\"/>"));
    EXPECT_EQ(root().attribute_count(), 3u);
    EXPECT_STREQ(root().attribute_text("d"), "first");
    EXPECT_STREQ(root().attribute_text(xml_intern("d")), "first");
    EXPECT_EQ(root().attribute_value("e"), xml_intern("x"));
    // A text lookup for a name that nobody has interned must find nothing. attribute_text() then
    // gives an empty string and not a null pointer, so callers can use its result directly.
    EXPECT_EQ(root().find_attribute("never_interned_name_42"), nullptr);
    EXPECT_STREQ(root().attribute_text("never_interned_name_42"), "");
    // Symbol 0 stands for the empty text, which names no attribute, so both spellings of the empty
    // name find nothing.
    EXPECT_EQ(root().find_attribute(SYMBOL{0}), nullptr);
    EXPECT_EQ(root().find_attribute(""), nullptr);
}

TEST_F(XmlTest, FilesWrittenWithCarriageReturnsReadLikeTheirOwnPlatform) {
    const std::string bytes = "<A>\r\n<B v=\"1\"/>\r\n<C>x\r\n</C>\r\n</A>\r\n";
    std::string path = ::testing::TempDir() + "xml_test_crlf.xml";
    // Binary mode keeps the carriage returns exactly as given. The temporary stream is destroyed
    // at the end of the statement, so the file is complete before it is loaded.
    std::ofstream(path, std::ios::binary) << bytes;
    ASSERT_TRUE(parser.load_file(path.c_str()));
    EXPECT_STREQ(root().child(1)->value_text(), "x\n");
    EXPECT_EQ(root().child(1)->line(), 3);
    std::remove(path.c_str());
    ASSERT_TRUE(read(bytes)); // text handed over directly is taken as it is
    EXPECT_STREQ(root().child(1)->value_text(), "x\r\n");
}

// ---------------------------------------------------------------------------------------------
// Building

TEST_F(XmlTest, BuildingAppendsChildrenAndAttributes) {
    // A node made in code has no origin: its file is symbol 0 and its line is 0, while lines read
    // from a document start at 1.
    XML_NODE node("N");
    EXPECT_EQ(node.file(), 0u);
    EXPECT_EQ(node.line(), 0);
    XML_NODE& by_symbol = node.add_child(xml_intern("S"));
    XML_NODE& with_value = node.add_child("V", "text");
    XML_NODE& without_value = node.add_child("W");
    XML_NODE& empty_value = node.add_child("E", "");
    XML_NODE& number = node.add_child("I", -42);
    ASSERT_EQ(node.child_count(), 5u);
    // The reference was taken before four more children were added and still names the same node,
    // so callers may keep such references while a parent grows.
    EXPECT_EQ(node.child(0), &by_symbol);
    EXPECT_EQ(by_symbol.parent(), &node);
    EXPECT_STREQ(with_value.value_text(), "text");
    EXPECT_EQ(without_value.value(), 0u);
    EXPECT_EQ(empty_value.value(), 0u);
    EXPECT_STREQ(number.value_text(), "-42");

    for (LANGUAGE language : {LANG_FRENCH, LANG_ENGLISH}) {
        catalogue.set_language(language); // booleans are spelled the same in both languages
        XML_NODE a("A");
        a.add_attribute("t", true);
        a.add_attribute("f", false);
        a.add_attribute("i", 7);
        a.add_attribute("r", 0.1);
        a.add_attribute("inf", std::numeric_limits<double>::infinity());
        a.add_attribute("s", "texte");
        a.add_attribute("none", "");
        EXPECT_STREQ(a.attribute_text("t"), "VRAI");
        EXPECT_STREQ(a.attribute_text("f"), "FAUX");
        EXPECT_STREQ(a.attribute_text("i"), "7");
        EXPECT_STREQ(a.attribute_text("r"), "0.1");
        EXPECT_STREQ(a.attribute_text("inf"), "+INF");
        EXPECT_STREQ(a.attribute_text("s"), "texte");
        EXPECT_EQ(a.attribute_value("none"), 0u);
        // An attribute with an empty value is still stored, here as the seventh, though its value
        // is symbol 0.
        EXPECT_STREQ(xml_text(a.attribute(6).name), "none");
    }
}

// Symbol 0 is reserved for the empty text, which lets callers test for "no value" by comparing
// with 0. Texts end at the first NUL byte, so "\0tail" is empty and "ab\0cd" is the same text as
// "ab".
TEST_F(XmlTest, InterningNeverGivesASymbolToTheEmptyText) {
    EXPECT_EQ(xml_intern(""), 0u);
    EXPECT_EQ(xml_intern(std::string_view("\0tail", 5)), 0u);
    EXPECT_EQ(xml_intern(std::string_view("ab\0cd", 5)), xml_intern("ab"));
    EXPECT_STREQ(xml_text(0), "");
    EXPECT_NE(xml_intern("x"), 0u);
    EXPECT_EQ(xml_intern("x"), xml_intern(std::string("x")));
}

TEST_F(XmlTest, DeepCopyIsIndependentAndSetsParents) {
    XML_NODE original("R");
    original.add_attribute("a", "1");
    XML_NODE& middle = original.add_child("M", "v");
    middle.add_child("L1");
    middle.add_child("L2").add_attribute("b", 2);
    original.add_child("Last");

    std::unique_ptr<XML_NODE> copy = original.copy();
    // The copied root stands alone, whereas a copy made with add_copy() below gets the receiving
    // node as its parent.
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_TRUE(same_tree(original, *copy));
    EXPECT_NE(copy->child(0), &middle);

    XML_NODE holder("H");
    XML_NODE& added = holder.add_copy(middle);
    EXPECT_EQ(added.parent(), &holder);
    EXPECT_TRUE(same_tree(middle, added));

    // Changes to the copy must not show in the original: middle keeps its two children and its
    // value.
    copy->child(0)->add_child("Extra");
    copy->child(0)->set_value("changed");
    EXPECT_EQ(middle.child_count(), 2u);
    EXPECT_STREQ(middle.value_text(), "v");
}

TEST_F(XmlTest, AdoptedChildrenMoveInOrderWithTheirSubtrees) {
    XML_NODE scratch("S");
    XML_NODE& first = scratch.add_child("A", "1");
    first.add_child("Inner");
    XML_NODE& second = scratch.add_child("B");
    XML_NODE target("T");
    target.add_child("Own");

    // Ownership of the child nodes passes to the target, after the children it already had.
    // References taken earlier stay good, and just the parents of the moved nodes change: Inner
    // still belongs to A.
    target.adopt_children(scratch);
    EXPECT_EQ(scratch.child_count(), 0u);
    ASSERT_EQ(target.child_count(), 3u);
    EXPECT_EQ(target.child(1), &first); // the same nodes, not copies
    EXPECT_EQ(target.child(2), &second);
    EXPECT_EQ(first.parent(), &target);
    EXPECT_EQ(first.child(0)->parent(), &first);
    target.adopt_children(target); // no effect on itself
    EXPECT_EQ(target.child_count(), 3u);
}

// ---------------------------------------------------------------------------------------------
// Writing

/// A tree with every kind of node the writer treats differently.
std::unique_ptr<XML_NODE> writer_sample() {
    // The tests use the children by position: index 3 is the nameless group and index 5 is the
    // nameless empty node. Adding a child before them shifts those numbers.
    auto root = std::make_unique<XML_NODE>("ROOT");
    root->add_attribute("a", "1&2");
    root->add_attribute("q", "say \"hi\" <now>");
    root->add_attribute("apos", "it's");
    root->add_child("EMPTY");
    root->add_child("VALUED", "x < y");
    // When an element has both a value and children, the value is written and the children are
    // left out, so HIDDEN appears in none of the expected outputs.
    root->add_child("BOTH", "shown").add_child("HIDDEN");
    // A nameless node writes no tags of its own. Its children appear at the level where the group
    // itself would stand.
    XML_NODE& group = root->add_child(std::make_unique<XML_NODE>());
    group.add_child("G1");
    group.add_child("G2", 7);
    // The value of a nameless node is written without escaping, which allows a comment in the
    // output. The caller must therefore supply valid markup here.
    root->add_child(std::make_unique<XML_NODE>()).set_value("<!-- raw & kept -->");
    root->add_child(std::make_unique<XML_NODE>());
    root->add_child("NESTED").add_child("INNER").add_attribute("k", "v");
    return root;
}

TEST_F(XmlTest, WriteNodePrettyAndCompact) {
    std::unique_ptr<XML_NODE> root = writer_sample();
    // All three expected outputs are built from this one list, so they differ in tabs and line
    // feeds alone.
    const std::vector<std::string> lines = {
        "<ROOT a=\"1&amp;2\" q=\"say &quot;hi&quot; &lt;now&gt;\" apos=\"it's\">",
        "\t<EMPTY/>",
        "\t<VALUED>x &lt; y</VALUED>",
        "\t<BOTH>shown</BOTH>",
        "\t<G1/>",
        "\t<G2>7</G2>",
        "\t<!-- raw & kept -->",
        "\t<NESTED>",
        "\t\t<INNER k=\"v\"/>",
        "\t</NESTED>",
        "</ROOT>",
    };
    std::string pretty, indented, compact;
    for (const std::string& line : lines) {
        pretty += line + "\n";
        // Starting at depth 2 puts two more tabs before every line, including the nested ones.
        indented += "\t\t" + line + "\n";
        // The compact form drops the leading tabs and the line feeds, so the lines run together.
        compact += line.substr(line.find_first_not_of('\t'));
    }
    EXPECT_EQ(node_text(*root, 0), pretty);
    EXPECT_EQ(node_text(*root, 2), indented);
    EXPECT_EQ(node_text(*root, -1), compact);
    EXPECT_EQ(node_text(*root->child(3), 1), "\t<G1/>\n\t<G2>7</G2>\n"); // transparent group
    EXPECT_EQ(node_text(*root->child(5), 0), "");                        // nameless and empty
}

// The three flags are copied to the process-wide writer settings. For the doctype, a null pointer
// and an empty string both mean that no DOCTYPE line is written.
struct DOCUMENT_CASE {
    bool pretty, declare, utf8;
    const char* doctype;
    const char* stylesheet;
    const char* expected;
};

// Exact bytes matter here, including the blank after "version=", which is present only when an
// encoding is declared. The stylesheet instruction follows the declaration directly, even in the
// pretty form, and the DOCTYPE line ends with a line feed even in the compact form.
const DOCUMENT_CASE document_cases[] = {
    {true, true, false, nullptr, nullptr,
     "<?xml version= \"1.0\" encoding=\"ISO-8859-1\" ?>\n<R>\n\t<C/>\n</R>\n"},
    {true, true, true, nullptr, nullptr,
     "<?xml version= \"1.0\" encoding=\"UTF-8\" ?>\n<R>\n\t<C/>\n</R>\n"},
    {true, false, true, nullptr, nullptr, "<?xml version=\"1.0\"?>\n<R>\n\t<C/>\n</R>\n"},
    {false, true, false, nullptr, nullptr,
     "<?xml version= \"1.0\" encoding=\"ISO-8859-1\" ?><R><C/></R>"},
    {false, false, false, nullptr, nullptr, "<?xml version=\"1.0\"?><R><C/></R>"},
    {true, true, false, "r.dtd", nullptr,
     "<?xml version= \"1.0\" encoding=\"ISO-8859-1\" ?>\n<!DOCTYPE R SYSTEM \"r.dtd\">\n"
     "<R>\n\t<C/>\n</R>\n"},
    {true, true, false, "", nullptr,
     "<?xml version= \"1.0\" encoding=\"ISO-8859-1\" ?>\n<R>\n\t<C/>\n</R>\n"},
    {true, true, true, nullptr, "C:/arbres/style.xsl",
     "<?xml version= \"1.0\" encoding=\"UTF-8\" ?><?xml-stylesheet type=\"text/xsl\" "
     "href=\"file:///C:/arbres/style.xsl\"?>\n<R>\n\t<C/>\n</R>\n"},
    {false, true, false, "r.dtd", "s.xsl",
     "<?xml version= \"1.0\" encoding=\"ISO-8859-1\" ?><?xml-stylesheet type=\"text/xsl\" "
     "href=\"file:///s.xsl\"?><!DOCTYPE R SYSTEM \"r.dtd\">\n<R><C/></R>"},
};

TEST_F(XmlTest, WriteDocumentDeclarationDoctypeAndStylesheet) {
    XML_NODE root("R");
    root.add_child("C");
    for (const DOCUMENT_CASE& c : document_cases) {
        pretty_output = c.pretty;
        declare_encoding = c.declare;
        utf8_output = c.utf8;
        // The label shows "-" for a missing name, because a null C string must not be sent to a
        // stream.
        EXPECT_EQ(document_text(root, c.doctype, c.stylesheet), c.expected)
            << c.pretty << c.declare << c.utf8 << (c.doctype ? c.doctype : "-")
            << (c.stylesheet ? c.stylesheet : "-");
    }
    // A DOCTYPE must name the root element, so a nameless root gets none even when a name is
    // passed. Its child is written at depth 0, without a tab.
    XML_NODE nameless;
    nameless.add_child("C");
    pretty_output = true;
    declare_encoding = false;
    EXPECT_EQ(document_text(nameless, "r.dtd"), "<?xml version=\"1.0\"?>\n<C/>\n");
}

TEST_F(XmlTest, Utf8OutputEncodesEveryHighByteOfEscapedTexts) {
    XML_NODE root("R");
    root.add_attribute("t", "\xE9t\xE9");
    root.add_child("V", "\xE0\xFF\x80");
    // Without UTF-8 output, the bytes go out unchanged. With it, every byte from 80 hex up becomes
    // two: 80 gives C2 80, and FF gives C3 BF, since FF >> 6 is 3 and its low six bits are 3F.
    EXPECT_EQ(node_text(root, 0), "<R t=\"\xE9t\xE9\">\n\t<V>\xE0\xFF\x80</V>\n</R>\n");
    utf8_output = true;
    EXPECT_EQ(node_text(root, 0),
              "<R t=\"\xC3\xA9t\xC3\xA9\">\n\t<V>\xC3\xA0\xC3\xBF\xC2\x80</V>\n</R>\n");
}

TEST_F(XmlTest, ControlCharactersNoDocumentMayHoldAreWrittenAsQuestionMarks) {
    XML_NODE root("R");
    // The literal is split because "b" is a hexadecimal digit: written in one piece, the escape
    // would take it in and name another character.
    root.add_attribute("t", "a\x01"
                            "b\x1b");
    // Tab and line feed are control characters that XML allows, so they pass unchanged while the
    // bell is replaced. The replacement cannot be undone by reading the text back.
    root.add_child("V", "bell\x07 tab\t line\n end");
    const std::string text = node_text(root, 0);
    EXPECT_EQ(text, "<R t=\"a?b?\">\n\t<V>bell? tab\t line\n end</V>\n</R>\n");
    ASSERT_TRUE(read(text));
    // The local variable named root hides the fixture's method, so the method has to be reached
    // through this.
    EXPECT_STREQ(this->root().attribute_text("t"), "a?b?");
}

TEST_F(XmlTest, WritingReportsAStreamError) {
    // The stream is open for reading, so any write to it fails. This gives a reliable output error
    // without filling a disk.
    std::FILE* read_only = std::fopen("/dev/null", "r");
    ASSERT_NE(read_only, nullptr);
    XML_NODE root("R");
    EXPECT_FALSE(root.write_node(read_only, 0));
    EXPECT_FALSE(root.write_document(read_only));
    std::fclose(read_only);
}

// The text writer must give the bytes the node writer gives for the same elements, in every
// output form: values to escape, empty and NUL-cut values, high bytes, nesting.
TEST_F(XmlTest, TextWriterWritesWhatTheNodeWriterWrites) {
    const std::pair<const char*, std::string> values[] = {
        {"plain", "jams"},
        {"escaped", "a<b & \"c\" > d"},
        {"empty", ""},
        {"cut at NUL", std::string("kept\0lost", 9)},
        {"high bytes", "\xE9t\xE9"},
    };
    // The depths cover the top level, an indented start and the compact form, each with both
    // encodings.
    for (bool utf8 : {false, true})
        for (int depth : {0, 2, -1}) {
            utf8_output = utf8;
            SCOPED_TRACE(testing::Message() << "utf8 " << utf8 << ", depth " << depth);
            XML_NODE gate("GATE");
            XML_NODE& daughters = gate.add_child("DAUGHTERS");
            std::string text;
            XML_TEXT out(text);
            // In the compact form -1 must be passed on unchanged. Adding one would give 0, which
            // means the indented form at the top level. For depth 2 the inner element is at 3 and
            // the values at 4.
            const int inner = depth < 0 ? -1 : depth + 1;
            const int leaves = depth < 0 ? -1 : depth + 2;
            // This writer appends to the string and is told the depth on each call. Elements have
            // to be closed by hand, innermost first and with the depth they were opened at.
            out.open("GATE", depth);
            out.open("DAUGHTERS", inner);
            for (const auto& [what, value] : values) {
                // The C string already ends at the NUL byte, whereas leaf() on the next line
                // receives all nine characters. The outputs agree only if leaf() makes the same
                // cut to "kept" itself.
                daughters.add_child("V", value.c_str());
                out.leaf("V", value, leaves);
            }
            out.close("DAUGHTERS", inner);
            out.close("GATE", depth);
            EXPECT_EQ(text, node_text(gate, depth));
        }
}

// A document's bulk written as text goes after the root's children, also when it has none.
TEST_F(XmlTest, DocumentTakesTextAfterTheRootsChildren) {
    std::string more;
    // Written at depth 1, so that the line has the indentation of a child of the root. The text is
    // inserted as it stands and has to bring its own tabs and line feeds.
    XML_TEXT(more).leaf("GATE", "g", 1);
    XML_NODE root("TREE");
    EXPECT_EQ(document_text(root), "<?xml version= \"1.0\" encoding=\"ISO-8859-1\" ?>\n<TREE/>\n");
    MEMORY_STREAM bare;
    // Without children or extra text the root is written as "<TREE/>". Given text, it has to be
    // opened and closed around it instead.
    ASSERT_TRUE(root.write_document(bare.file(), nullptr, nullptr, more));
    EXPECT_EQ(
        bare.text(),
        "<?xml version= \"1.0\" encoding=\"ISO-8859-1\" ?>\n<TREE>\n\t<GATE>g</GATE>\n</TREE>\n");
    root.add_child("NAME", "t");
    root.add_child("GROUP").add_child("INNER", "not the root");
    // Also a piece larger than what the writer gathers before it writes.
    const std::string large = repeat("0123456789", 20000);
    std::string both = more;
    XML_TEXT(both).leaf("GATE", large, 1);
    MEMORY_STREAM filled;
    ASSERT_TRUE(root.write_document(filled.file(), nullptr, nullptr, both));
    // The same two elements are now added as real children, so that the node writer's output can
    // serve as the expected text. The filled stream was written before this and is not affected.
    root.add_child("GATE", "g");
    root.add_child("GATE", large.c_str());
    EXPECT_EQ(filled.text(), document_text(root));
}

struct REAL_CASE {
    double value;
    const char* format;
    const char* text;
};

// Infinities and NaN are spelled by fixed texts whatever the format says, and the sign of a NaN is
// dropped. Other values follow printf: "%g" keeps six significant digits, so 123456789 becomes
// 1.23457e+08.
const REAL_CASE real_cases[] = {
    {std::numeric_limits<double>::infinity(), "%g", "+INF"},
    {-std::numeric_limits<double>::infinity(), "%g", "-INF"},
    {std::numeric_limits<double>::quiet_NaN(), "%g", "NaN"},
    {-std::numeric_limits<double>::quiet_NaN(), "%.3f", "NaN"},
    {0.1, "%g", "0.1"},
    {-2.5, "%g", "-2.5"},
    {1e100, "%g", "1e+100"},
    {123456789.0, "%g", "1.23457e+08"},
    {0.0, "%g", "0"},
    {1.0 / 3.0, "%.3f", "0.333"},
};

TEST(XmlFormatReal, SpecialValuesAndPrintfText) {
    for (const REAL_CASE& c : real_cases)
        EXPECT_EQ(format_real(c.value, c.format), c.text) << c.text;
    EXPECT_EQ(format_real(0.5), "0.5");
    // The width asks for 450 characters, but the result is limited to 399, so a very wide format
    // cuts the text.
    EXPECT_EQ(format_real(1.0, "%450f").size(), 399u);
}

// ---------------------------------------------------------------------------------------------
// Round trips

/// Names, values and attributes that survive writing and reading: no leading or trailing
/// blanks, no nameless nodes.
std::unique_ptr<XML_NODE> round_trip_sample() {
    auto root = std::make_unique<XML_NODE>("MODELE");
    root->add_attribute("nom", "Pompe à eau");
    root->add_attribute("special", "\"<&>'\" quoted");
    root->add_attribute("vide", "");
    XML_NODE& objects = root->add_child("OBJETS");
    // Three objects give both boolean spellings, true for 0 and 2 and false for 1, and small real
    // values that must come back as the same text.
    for (int i = 0; i < 3; ++i) {
        XML_NODE& object = objects.add_child("OBJET");
        object.add_attribute("indice", i);
        object.add_attribute("taux", 1.5e-4 * (i + 1));
        object.add_attribute("actif", i % 2 == 0);
        object.add_child("NOTE", "Arrêt & redémarrage < 5 min");
        object.add_child("VIDE");
    }
    // The leading quote survives only because it is written as an entity, since the reader skips a
    // raw one. The final line feed survives because just trailing spaces are trimmed.
    root->add_child("TEXTE", "\"cité\" ligne 1\nligne 2\n");
    root->add_child("ENTIER", 12);
    root->add_child("FIN");
    return root;
}

// Eight combinations of the settings. The reader goes by the bytes and not by the declared
// encoding, so forms without a declaration must come back equal too. This works for ISO-8859-1
// output as long as no two neighbouring letters look like a two-byte UTF-8 sequence.
TEST_F(XmlTest, RoundTripsInEveryOutputForm) {
    std::unique_ptr<XML_NODE> sample = round_trip_sample();
    for (bool pretty : {true, false})
        for (bool utf8 : {true, false})
            for (bool declare : {true, false}) {
                pretty_output = pretty;
                utf8_output = utf8;
                declare_encoding = declare;
                std::string text = document_text(*sample, "modele.dtd", "style.xsl");
                ASSERT_TRUE(read(text)) << text;
                EXPECT_TRUE(same_tree(*sample, root())) << text;
            }
    EXPECT_EQ(messages(), "");
}

TEST_F(XmlTest, RoundTripThroughAFile) {
    utf8_output = true;
    std::unique_ptr<XML_NODE> sample = round_trip_sample();
    std::string path = ::testing::TempDir() + "xml_test_round_trip.xml";
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(sample->write_document(file));
    // Closing flushes the buffered output, so it has to happen before the file is loaded.
    std::fclose(file);
    ASSERT_TRUE(parser.load_file(path.c_str()));
    EXPECT_TRUE(same_tree(*sample, root()));
    EXPECT_EQ(root().line(), 2);
    EXPECT_EQ(root().child(0)->child(1)->line(), 8);
    std::remove(path.c_str());
}

TEST_F(XmlTest, ReadingAFixtureAndWritingItBack) {
    ASSERT_TRUE(parser.load_file(FIXTURES_DIR "/xml/sequences.xml"));
    utf8_output = true;
    std::string written = node_text(root(), 0);
    // The literals are split after the escape because the following "f" is a hexadecimal digit.
    // The output is normalised: the start tag that spans two lines in the file comes out on one,
    // and the special characters of the value are written as entities.
    EXPECT_EQ(written, "<LISTE_SEQUENCES modele=\"pompe.tv\">\n"
                       "\t<SEQUENCE nom=\"D\xC3\xA9"
                       "faillance pompe\" valide=\"VRAI\">\n"
                       "\t\t<TRANSITION objet=\"P1\" regle=\"defaillance\" duree=\"1.5\"/>\n"
                       "\t\t<COMMENTAIRE>a &lt; b &amp;&amp; c &gt; d</COMMENTAIRE>\n"
                       "\t</SEQUENCE>\n"
                       "\t<SEQUENCE nom=\"R\xC3\xA9paration\" valide=\"FAUX\">\n"
                       "\t\t<NOTE>Arr\xC3\xAAt &amp; reprise</NOTE>\n"
                       "\t</SEQUENCE>\n"
                       "</LISTE_SEQUENCES>\n");
}

// ---------------------------------------------------------------------------------------------
// Hostile input and deep trees

constexpr int deep = 100000;

TEST_F(XmlTest, DeepNestingIsReadWithoutRecursion) {
    ASSERT_TRUE(read(repeat("<a>", deep) + repeat("</a>", deep)));
    EXPECT_EQ(depth_of(root()), deep);
    parser.release();

    // No element is ever closed, so the reader must give up the whole chain at once. A single
    // error is reported, for the innermost element, not one for each level.
    EXPECT_FALSE(read(repeat("<a>", deep)));
    EXPECT_EQ(messages(), "t.xml(1) : \nError   : The tag </a> is lacking in the XML file.\n");
    EXPECT_EQ(root().child_count(), 0u); // the whole open branch is dropped

    EXPECT_FALSE(read(repeat("<a>", deep) + "</b>"));
    // There is one end tag too few, so the root is still open at the end. The comments and the
    // completed B elements make the reader switch between constructs at every level.
    EXPECT_FALSE(read(repeat("<a><!-- c --><b/>", deep) + repeat("</a>", deep - 1)));
}

TEST_F(XmlTest, DeepTreesAreCopiedWrittenAndDestroyedWithoutRecursion) {
    std::unique_ptr<XML_NODE> tree = chain(deep);
    std::unique_ptr<XML_NODE> copy = tree->copy();
    EXPECT_TRUE(same_tree(*tree, *copy));
    std::string compact = node_text(*copy, -1);
    // Every element but the innermost takes 7 bytes, "<a>" and "</a>", and the innermost is "<a/>"
    // with 4. For 100000 levels that is 99999 * 7 + 4 = 699997.
    EXPECT_EQ(compact.size(), static_cast<std::size_t>(deep - 1) * 7 + 4);
    // Indented, it grows with the number of elements, not with the square of the depth.
    const std::unique_ptr<XML_NODE> nested = chain(5000);
    const std::string pretty = node_text(*nested, 0);
    // The compact text has 34997 bytes, so the limit is 419964. One tab per level on both tags of
    // all 5000 elements would need about 25 million, so the indentation must stop growing at some
    // depth.
    EXPECT_LT(pretty.size(), node_text(*nested, -1).size() * 12) << pretty.size();
    ASSERT_TRUE(read(compact));
    EXPECT_TRUE(same_tree(*tree, root()));
    // The trees are destroyed here on purpose. A destructor that called itself for each level
    // could exhaust the call stack at this depth.
    copy.reset();
    tree.reset();
    parser.release();
}

TEST_F(XmlTest, EveryPrefixOfADocumentFailsCleanlyUntilTheRootEnds) {
    const std::string document = "<?xml version=\"1.0\"?>\n<!-- c -->\n"
                                 "<R a=\"1\" b=\"x &amp; y\">\n <E/>\n <F g=\"2\" />\n"
                                 " <T>text</T>\n <C><![CDATA[<raw>]]></C>\n <N><M></M></N>\n"
                                 "</R>\n";
    // One past the ">" of "</R>". Every shorter prefix must fail, and the two lengths from here
    // on, without and with the final line feed, must succeed.
    const std::size_t root_end = document.rfind('>') + 1;
    // Accepts any number of reports, none included, each made of a context line and a message
    // line. Any other output fails the match.
    const std::regex report_lines("(t\\.xml\\(\\d+\\) : \n(Warning|Error  ) : [^\n]+\n)*");
    // Starts with the empty text and includes the full document, so every position inside a tag,
    // value, comment or CDATA section is tried as an end of input.
    for (std::size_t length = 0; length <= document.size(); ++length) {
        MEMORY_STREAM case_out;
        reporter.set_stream(case_out.file());
        int errors = reporter.total_error_count();
        bool ok = read(std::string_view(document).substr(0, length));
        EXPECT_EQ(ok, length >= root_end) << length;
        // A failing prefix adds one error and a successful one adds none, so the result and the
        // counter always agree.
        EXPECT_EQ(reporter.total_error_count(), errors + (ok ? 0 : 1)) << length;
        std::string text = case_out.text();
        EXPECT_TRUE(std::regex_match(text, report_lines)) << length << ": " << text;
        EXPECT_EQ(text.find(UNDEFINED_MESSAGE), std::string::npos) << length;
    }
    reporter.set_stream(out.file());
}

TEST_F(XmlTest, GarbageAndNulBytesNeverBreakTheReader) {
    // The explicit length is needed because the literal holds NUL bytes. Parsing goes on after
    // them: the texts are cut, but the tags that follow are still recognised.
    ASSERT_TRUE(read(std::string_view("<A v=\"x\0y\">a\0b</A>", 18)));
    EXPECT_STREQ(root().attribute_text("v"), "x"); // texts end at a NUL byte
    EXPECT_STREQ(root().value_text(), "a");
    // The NUL does not hide the end tag, which still fails to match. In the next line a NUL before
    // the root does not stop the read.
    EXPECT_FALSE(read(std::string_view("<A>\0</B>", 8)));
    EXPECT_TRUE(read(std::string_view("\0<A/>", 5)));

    // Mostly XML punctuation, so that the reader goes deep into its constructs.
    const std::string alphabet =
        std::string("<<>>//!?=\"\"[]CDATA-ab \n\t&;", 26) + std::string("\0\xC3\xA9\xFF\x80", 5);
    const std::regex report_lines("(t\\.xml\\(\\d+\\) : \n(Warning|Error  ) : [^\n]+\n)*");
    // A fixed seed makes every run try the same inputs, so a failing round number can be
    // reproduced. The plain remainder is used because the generator's sequence is fixed by the
    // standard, while the results of the library's distributions are not.
    std::mt19937 random(20240613u);
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 119, so an empty text can occur as well.
        std::string text(random() % 120, ' ');
        for (char& c : text)
            c = round % 3 == 0 ? static_cast<char>(random() % 256)
                               : alphabet[random() % alphabet.size()];
        // Every second round starts inside a valid root element, so that the random part is read
        // as content and not rejected before any element is found.
        if (round % 2 == 0)
            text.insert(0, "<R a=\"1\">");
        MEMORY_STREAM case_out;
        reporter.set_stream(case_out.file());
        int errors = reporter.total_error_count();
        bool ok = read(text);
        // It is not known which random texts are valid, so the check is on the relation: a failed
        // read reports one error and a successful one reports none.
        EXPECT_EQ(reporter.total_error_count(), errors + (ok ? 0 : 1)) << round;
        EXPECT_TRUE(std::regex_match(case_out.text(), report_lines)) << round;
    }
    reporter.set_stream(out.file());
}

} // namespace

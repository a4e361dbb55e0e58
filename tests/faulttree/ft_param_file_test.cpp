/// @file
/// The parameter file reader: each diagnostic on a small file, the values it stores, the
/// choice of the output template and the limits it derives.
#include "ft_param_file.h"
#include "ft_test_support.h"

#include <cstring>

namespace {

// Compiles the valves model for each test and collects what the reader stores in result. readFile,
// readText and readChildren each run the reader and return what it reported, so a test compares
// the messages and then looks at result. A second read works on the same result, so a test that
// needs a fresh start resets it.
class PARAMETER_FILE_TEST : public FT_TEST {
protected:
    void SetUp() override {
        FT_TEST::SetUp();
        std::string messages;
        model = ft_compile_fixture("valves.tv", &messages);
        ASSERT_NE(model, nullptr) << messages;
    }

    /// Reads a fixture parameter file; gives what was reported.
    std::string readFile(const std::string& name) {
        FT_REPORT_CAPTURE capture;
        read_parameter_file(ft_fixture("params/" + name).c_str(), *model, result);
        return capture.text();
    }

    /// Reads a parameter text; "@FIXTURES@" stands for the parameter fixtures' folder.
    std::string readText(std::string text) {
        const std::string marker = "@FIXTURES@";
        // Each search starts again from the beginning, so the folder's path must not contain the
        // marker itself, or the loop would not end.
        for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker))
            text.replace(at, marker.size(), ft_fixture("params"));
        FT_REPORT_CAPTURE capture;
        XML_PARSER parser(process_reporter());
        EXPECT_TRUE(parser.load_text("params.xml", text)) << capture.text();
        if (parser.root() != nullptr)
            read_parameter_document(*parser.root(), *model, result);
        return capture.text();
    }

    /// A document holding the prefix, a tree name, one test and `children`.
    std::string readChildren(const std::string& children) {
        return readText("<P PREFIX=\"T_\"><TREE_NAME>line</TREE_NAME>"
                        "<TEST_VARIABLE OBJECT=\"V2\" VARIABLE=\"stuck\"/>" +
                        children + "<TREE/></P>");
    }

    // Null means that there is no template, an empty text that the template has no TITLE. A title
    // found belongs to result.outputTemplate and must not be used once that is replaced.
    const char* templateTitle() const {
        const XML_NODE* root = result.outputTemplate.get();
        if (root == nullptr)
            return nullptr;
        for (std::size_t i = 0; i < root->child_count(); ++i)
            if (std::strcmp(root->child(i)->name_text(), "TITLE") == 0)
                return root->child(i)->value_text();
        return "";
    }

    // The name is looked up as the model spells it, with its prefix: T_V1, not V1.
    RECORD_NUMBER objectNumber(const char* name) const {
        return model->object_number(model->symbols.find(name));
    }

    std::unique_ptr<TLV_MODEL> model;
    FT_PARAM_FILE result;
};

/// The same reader on a model whose object has more attributes than are scanned.
class MANY_ATTRIBUTES_FILE_TEST : public PARAMETER_FILE_TEST {
protected:
    // Calls FT_TEST::SetUp directly, passing over PARAMETER_FILE_TEST::SetUp, which would compile
    // valves.tv first.
    void SetUp() override {
        FT_TEST::SetUp();
        std::string messages;
        model = ft_compile_fixture("many_attributes.tv", &messages);
        ASSERT_NE(model, nullptr) << messages;
    }
};

TEST_F(MANY_ATTRIBUTES_FILE_TEST, EachTestFindsItsAttributeWithThePrefixFirst) {
    const std::string messages =
        readText("<P PREFIX=\"T_\"><TREE_NAME>t</TREE_NAME>\n"
                 "<TEST_VARIABLE OBJECT=\"GLOBAL\" VARIABLE=\"a39\"/>\n"
                 "<TEST_VARIABLE OBJECT=\"GLOBAL\" VARIABLE=\"a5\"/>\n"
                 "<TEST_VARIABLE OBJECT=\"GLOBAL\" VARIABLE=\"a0\"/>\n"
                 "<TEST_VARIABLE OBJECT=\"GLOBAL\" VARIABLE=\"a40\"/><TREE/></P>");
    EXPECT_EQ(messages, "Error   : Line 5 : The object 'GLOBAL' does not contain a variable "
                        "named 'a40'\n");
    const RECORD_NUMBER global = objectNumber("GLOBAL");
    // a40 is reported and left out; the other three stay in the order of the document.
    ASSERT_EQ(result.tests.size(), 3u);
    // a5 is stored as T_a5 because the name with the prefix is tried first. a39 and a0 are found
    // by their plain names.
    const char* const names[] = {"a39", "T_a5", "a0"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(result.tests[i].object, global);
        EXPECT_EQ(result.tests[i].attribute, model->symbols.find(names[i])) << names[i];
    }
}

struct MESSAGE_CASE {
    const char* file;
    const char* messages; // everything reported, in English
    // Whether a template is left after the reading; false in every case listed below.
    bool templateGiven;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to be in the namespace of
// MESSAGE_CASE. Without it a failure would show the bytes of the struct.
void PrintTo(const MESSAGE_CASE& c, std::ostream* os) {
    *os << c.file;
}

// PARAMETER_FILE_TEST is already a test fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PARAMETER_MESSAGES : public PARAMETER_FILE_TEST,
                           public ::testing::WithParamInterface<MESSAGE_CASE> {};

TEST_P(PARAMETER_MESSAGES, ReportsEachFaultWithItsLine) {
    const MESSAGE_CASE& c = GetParam();
    EXPECT_EQ(readFile(c.file), c.messages);
    EXPECT_EQ(result.outputTemplate != nullptr, c.templateGiven);
}

// A faulty variable test is not counted. The cases with one therefore give two messages: the fault
// with its line, then the final check that finds no test at all. The final checks name no line.
INSTANTIATE_TEST_SUITE_P(
    EveryMessage, PARAMETER_MESSAGES,
    ::testing::Values(
        MESSAGE_CASE{"no_prefix.xml", "Error   : You have to define the tree prefix\n", false},
        MESSAGE_CASE{"empty_prefix.xml", "Error   : You have to define the tree prefix\n", false},
        MESSAGE_CASE{"bad_simplification.xml",
                     "Error   : Line 3 : unknown simplification value 'SOME'\n", false},
        MESSAGE_CASE{"bad_coherency.xml", "Error   : Line 4 : unknown coherency value 'totale'\n",
                     false},
        MESSAGE_CASE{"bad_unloop.xml", "Error   : Line 5 : unknown loop value 'YES'\n", false},
        MESSAGE_CASE{"test_no_object.xml",
                     "Error   : Line 3 : No object name in the variable test\n"
                     "Error   : You have to define at least one variable test\n",
                     false},
        MESSAGE_CASE{"test_no_variable.xml",
                     "Error   : Line 3 : No variable name in the variable test\n"
                     "Error   : You have to define at least one variable test\n",
                     false},
        MESSAGE_CASE{"test_unknown_object.xml",
                     "Error   : Line 3 : the object 'V3' is not defined in the model\n"
                     "Error   : You have to define at least one variable test\n",
                     false},
        MESSAGE_CASE{"test_unknown_variable.xml",
                     "Error   : Line 3 : The object 'V2' does not contain a variable named "
                     "'open'\n"
                     "Error   : You have to define at least one variable test\n",
                     false},
        MESSAGE_CASE{"max_sons_one.xml",
                     "Error   : Line 4 : The number of sons per gate must be greater than 2\n",
                     false},
        MESSAGE_CASE{"max_h_negative.xml",
                     "Error   : Line 4 : The number of gates in the horizontal direction must be "
                     "greater than 2\n",
                     false},
        MESSAGE_CASE{"max_v_one.xml",
                     "Error   : Line 4 : The number of gates in the vertical direction must be "
                     "greater than 2\n",
                     false},
        // The last checks withdraw the template too: the run must not write a tree without
        // name or test over the previous one.
        MESSAGE_CASE{"no_tree_name.xml", "Error   : You have to define a tree name\n", false},
        MESSAGE_CASE{"no_test.xml", "Error   : You have to define at least one variable test\n",
                     false},
        // An error before TREE keeps it from becoming the template.
        MESSAGE_CASE{"unknown_group.xml", "Error   : Unknown group : pipes.\n", false},
        MESSAGE_CASE{"tree_after_error.xml", "Error   : Line 4 : unknown loop value 'PERHAPS'\n",
                     false},
        MESSAGE_CASE{"missing_config_file.xml",
                     "Error   : Error during the loading of the file 'no_such_template.xml'.\n",
                     false}));

TEST_F(PARAMETER_FILE_TEST, BrokenDocumentIsReportedWithItsPath) {
    const std::string messages = readFile("broken.xml");
    EXPECT_NE(messages.find("broken.xml(3)"), std::string::npos) << messages;
    EXPECT_EQ(result.outputTemplate, nullptr);
    // A document that does not parse leaves the prefix at 0.
    EXPECT_EQ(result.params.prefix, 0u);
}

TEST_F(PARAMETER_FILE_TEST, DocumentsMustBeFiles) {
    // A device would be read for ever.
    {
        FT_REPORT_CAPTURE capture;
        read_parameter_file("/dev/zero", *model, result);
        EXPECT_EQ(capture.text(), "Error   : The file /dev/zero can't be open.\n");
    }
    EXPECT_EQ(result.outputTemplate, nullptr);
    // The same refusal holds for a template file named inside the document. Two TREE elements
    // follow it, one given here and one from readChildren; both come after the error, so neither
    // becomes the template.
    EXPECT_EQ(readChildren("<CONFIG_FILE>/dev/zero</CONFIG_FILE><TREE/>"),
              "Error   : The file /dev/zero can't be open.\n");
    EXPECT_EQ(result.outputTemplate, nullptr);
    // A folder is not a file either, and gets the same message. FT_FIXTURES is a string literal
    // that the compiler joins to its neighbours.
    EXPECT_EQ(readChildren("<CONFIG_FILE>" FT_FIXTURES "</CONFIG_FILE>"),
              "Error   : The file " FT_FIXTURES " can't be open.\n");
}

TEST_F(PARAMETER_FILE_TEST, StoresEveryField) {
    EXPECT_EQ(readFile("all_fields.xml"), "");
    const FT_PARAMS& p = result.params;
    EXPECT_STREQ(model->symbols.text(p.prefix), "T_");
    EXPECT_STREQ(model->symbols.text(p.treeName), "line");
    EXPECT_EQ(p.simplification, FT_MODE_TOTAL);
    EXPECT_EQ(p.coherency, FT_MODE_PARTIAL);
    EXPECT_TRUE(p.unloop);
    EXPECT_EQ(p.comment, FT_COMMENT_OCCURRENCE);
    // The sons limit is brought down to the horizontal one.
    EXPECT_EQ(p.maxSonsGate, 4);
    EXPECT_EQ(p.maxHGates, 4);
    EXPECT_EQ(p.maxVGates, 3);
    EXPECT_TRUE(p.zr5Format);
    // The lines below index the vector, so a wrong size has to end the test here.
    ASSERT_EQ(result.groups.size(), 2u);
    EXPECT_STREQ(model->symbols.text(result.groups[0]), "valves");
    EXPECT_STREQ(model->symbols.text(result.groups[1]), "ALL");
    // Names are taken with the prefix first: V1 is T_V1, and its stuck is T_stuck.
    ASSERT_EQ(result.tests.size(), 3u);
    EXPECT_EQ(result.tests[0].object, objectNumber("T_V1"));
    EXPECT_STREQ(model->symbols.text(result.tests[0].attribute), "T_stuck");
    EXPECT_EQ(result.tests[1].object, objectNumber("V2"));
    // Neither name of this test has the prefix in the model: where no prefixed name is found, the
    // plain one is taken.
    EXPECT_STREQ(model->symbols.text(result.tests[1].attribute), "stuck");
    EXPECT_EQ(result.tests[2].object, objectNumber("GLOBAL"));
    EXPECT_STREQ(model->symbols.text(result.tests[2].attribute), "blocked");
    EXPECT_STREQ(templateTitle(), "valves");
}

TEST_F(PARAMETER_FILE_TEST, DefaultsWhenNothingIsSet) {
    EXPECT_EQ(readChildren(""), "");
    const FT_PARAMS& p = result.params;
    // UNSET says that the document gave no mode. AUCUNE, by contrast, is read as FT_MODE_NONE.
    EXPECT_EQ(p.simplification, FT_MODE_UNSET);
    EXPECT_EQ(p.coherency, FT_MODE_UNSET);
    EXPECT_FALSE(p.unloop);
    // Both bits are on by default, 1 | 2 = 3, the value the word cases below expect when COMMENT
    // is absent.
    EXPECT_EQ(p.comment, FT_COMMENT_INTERACTION | FT_COMMENT_OCCURRENCE);
    EXPECT_EQ(p.maxSonsGate, 0);
    EXPECT_EQ(p.maxHGates, 0);
    EXPECT_EQ(p.maxVGates, 0);
    EXPECT_FALSE(p.zr5Format);
    EXPECT_TRUE(result.groups.empty());
    ASSERT_NE(result.outputTemplate, nullptr);
}

TEST_F(PARAMETER_FILE_TEST, TheLaterTemplateWins) {
    // The text goes through readText, not readFile, so that a folder marker in it is replaced.
    EXPECT_EQ(readText(ft_read_file(ft_fixture("params/tree_then_config.xml"))), "");
    EXPECT_STREQ(templateTitle(), "from the file");
    EXPECT_STREQ(result.outputTemplate->name_text(), "TEMPLATE_FROM_FILE");

    // Without this reset the template of the first document would still be there for the second
    // reading.
    result = FT_PARAM_FILE{};
    EXPECT_EQ(readText(ft_read_file(ft_fixture("params/config_then_tree.xml"))), "");
    EXPECT_STREQ(templateTitle(), "inline");
    EXPECT_STREQ(result.outputTemplate->name_text(), "TREE");
}

TEST_F(PARAMETER_FILE_TEST, TemplateTakenBeforeAnErrorIsKept) {
    const std::string messages =
        readText("<P PREFIX=\"T_\"><TREE_NAME>t</TREE_NAME><TEST_VARIABLE OBJECT=\"V2\" "
                 "VARIABLE=\"stuck\"/><TREE><TITLE>first</TITLE></TREE>"
                 "<COHERENCY>x</COHERENCY><TREE><TITLE>second</TITLE></TREE></P>");
    // The TREE after the error is ignored, but the one already taken is not withdrawn. A missing
    // tree name or variable test is different: those final checks do withdraw it.
    EXPECT_EQ(messages, "Error   : Line 1 : unknown coherency value 'x'\n");
    EXPECT_STREQ(templateTitle(), "first");
}

// The limits expected after reading children; 0 stands for no limit.
struct LIMIT_CASE {
    const char* children;
    std::int32_t sons;
    std::int32_t horizontal;
    std::int32_t vertical;
};

void PrintTo(const LIMIT_CASE& c, std::ostream* os) {
    *os << c.children;
}

class PARAMETER_LIMITS : public PARAMETER_FILE_TEST,
                         public ::testing::WithParamInterface<LIMIT_CASE> {};

TEST_P(PARAMETER_LIMITS, SonsLimitFollowsTheHorizontalOne) {
    const LIMIT_CASE& c = GetParam();
    EXPECT_EQ(readChildren(c.children), "");
    // The smaller of the two limits counts, with 0 as no limit rather than the smallest: 8 sons
    // with 5 across gives 5, 3 sons stays 3, and 0 or no sons limit becomes 5. Nothing flows the
    // other way, so 3 sons alone leaves the horizontal limit at 0.
    EXPECT_EQ(result.params.maxSonsGate, c.sons);
    EXPECT_EQ(result.params.maxHGates, c.horizontal);
    EXPECT_EQ(result.params.maxVGates, c.vertical);
}

// The first three cases give the two elements in both orders, since the sons limit must not depend
// on which is read first.
INSTANTIATE_TEST_SUITE_P(
    Limits, PARAMETER_LIMITS,
    ::testing::Values(
        LIMIT_CASE{"<MAX_H_GATES>5</MAX_H_GATES><MAX_SONS_GATE>0</MAX_SONS_GATE>", 5, 5, 0},
        LIMIT_CASE{"<MAX_H_GATES>5</MAX_H_GATES><MAX_SONS_GATE>8</MAX_SONS_GATE>", 5, 5, 0},
        LIMIT_CASE{"<MAX_SONS_GATE>3</MAX_SONS_GATE><MAX_H_GATES>5</MAX_H_GATES>", 3, 5, 0},
        LIMIT_CASE{"<MAX_H_GATES>5</MAX_H_GATES>", 5, 5, 0},
        LIMIT_CASE{"<MAX_SONS_GATE>3</MAX_SONS_GATE>", 3, 0, 0},
        LIMIT_CASE{"<MAX_V_GATES>0</MAX_V_GATES>", 0, 0, 0},
        LIMIT_CASE{"<MAX_V_GATES>2</MAX_V_GATES>", 0, 0, 2},
        // Beyond the integer range the nearest bound stands, not a wrapped value.
        LIMIT_CASE{"<MAX_V_GATES>99999999999999999999</MAX_V_GATES>", 0, 0, 2147483647}));

struct WORD_CASE {
    const char* children;
    // Two bits: RI sets 1 and RO sets 2, so RO RI gives 3 and a text with neither gives 0.
    std::int32_t comment;
    bool unloop;
};

void PrintTo(const WORD_CASE& c, std::ostream* os) {
    *os << c.children;
}

class PARAMETER_WORDS : public PARAMETER_FILE_TEST,
                        public ::testing::WithParamInterface<WORD_CASE> {};

TEST_P(PARAMETER_WORDS, CommentAndUnloop) {
    const WORD_CASE& c = GetParam();
    EXPECT_EQ(readChildren(c.children), "");
    EXPECT_EQ(result.params.comment, c.comment);
    EXPECT_EQ(result.params.unloop, c.unloop);
}

// The last case has no COMMENT and so shows the default 3; it gives UNLOOP twice, and the second
// value holds. The values for true and false are accepted in English and in French.
INSTANTIATE_TEST_SUITE_P(
    Words, PARAMETER_WORDS,
    ::testing::Values(WORD_CASE{"<COMMENT>RI</COMMENT><UNLOOP>TRUE</UNLOOP>", 1, true},
                      WORD_CASE{"<COMMENT>RO</COMMENT><UNLOOP>VRAI</UNLOOP>", 2, true},
                      WORD_CASE{"<COMMENT>RO RI</COMMENT><UNLOOP>FALSE</UNLOOP>", 3, false},
                      WORD_CASE{"<COMMENT>none</COMMENT><UNLOOP>FAUX</UNLOOP>", 0, false},
                      WORD_CASE{"<UNLOOP>VRAI</UNLOOP><UNLOOP>FAUX</UNLOOP>", 3, false}));

TEST_F(PARAMETER_FILE_TEST, ModesAreCoded) {
    // Case matters: TOTALE is accepted here, while totale is an unknown value among the message
    // cases. FORMAT is given twice, and XML takes back what ZR5 set.
    EXPECT_EQ(readChildren("<SIMPLIFICATION>AUCUNE</SIMPLIFICATION>"
                           "<COHERENCY>TOTALE</COHERENCY><FORMAT>ZR5</FORMAT>"
                           "<FORMAT>XML</FORMAT>"),
              "");
    EXPECT_EQ(result.params.simplification, FT_MODE_NONE);
    EXPECT_EQ(result.params.coherency, FT_MODE_TOTAL);
    EXPECT_FALSE(result.params.zr5Format);
}

TEST_F(PARAMETER_FILE_TEST, ImplicitGroupsFollowTheModelKeywords) {
    // English keywords: TOUT is the group ALL of this English model.
    model_keyword_catalogue().set_language(LANG_ENGLISH);
    EXPECT_EQ(readChildren("<LIST_GROUPS><GROUP>TOUT</GROUP><GROUP>SANS_NOM</GROUP>"
                           "</LIST_GROUPS>"),
              "");
    ASSERT_EQ(result.groups.size(), 2u);
    EXPECT_STREQ(model->symbols.text(result.groups[0]), "ALL");
    EXPECT_STREQ(model->symbols.text(result.groups[1]), "WITHOUT_NAME");

    // French keywords name a group this model does not have.
    result = FT_PARAM_FILE{};
    // In French TOUT stays TOUT, but the English model has that group under the name ALL, so the
    // lookup fails.
    model_keyword_catalogue().set_language(LANG_FRENCH);
    EXPECT_EQ(readChildren("<LIST_GROUPS><GROUP>TOUT</GROUP></LIST_GROUPS>"),
              "Error   : Unknown group : TOUT.\n");
    // An unknown group is reported and not stored.
    EXPECT_TRUE(result.groups.empty());
}

} // namespace

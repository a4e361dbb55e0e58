/// @file
/// The output document on trees built by hand: each gate once, references, loops, negations,
/// constants, pages, expressions, the "ZR5" form and the filtering of the template.
#include "ft_output.h"
#include "ft_test_support.h"
#include "memory_stream.h"

#include <cstring>

namespace {

/// A document as written, and as a reader then sees it.
struct WRITTEN {
    bool ok = false;
    // Filled even when the write fails or the text does not parse, so that a failed test can show
    // it.
    std::string text;
    // Owns the nodes that root() gives, so those last only as long as this WRITTEN.
    std::unique_ptr<XML_PARSER> reader;
    const XML_NODE* root() const { return reader == nullptr ? nullptr : reader->root(); }
};

// Writes to memory, then parses the text again. The reader is left null when either step fails, so
// a test need only check root() for null.
WRITTEN write_and_read(FT_OUTPUT_WRITER& writer, const XML_NODE& outputTemplate,
                       FT_TREE_ELT_RECUP* root) {
    WRITTEN result;
    MEMORY_STREAM out;
    result.ok = writer.write(outputTemplate, root, out.file());
    result.text = out.text();
    if (result.ok) {
        result.reader = std::make_unique<XML_PARSER>(process_reporter());
        if (!result.reader->load_text("written.xml", result.text))
            result.reader.reset();
    }
    return result;
}

// Gives each test a compiled model, a tree with an empty root on that model's symbols, and a copy
// of the template fixture. A test adds gates and events under root, changes params if needed, then
// writes the document.
class OUTPUT_TEST : public FT_TEST {
protected:
    void SetUp() override {
        FT_TEST::SetUp();
        std::string messages;
        // The model comes first: sym, the parameters and the tree all use its symbol table. When
        // an assertion fails here, the test body does not run.
        model = ft_compile_fixture("valves.tv", &messages);
        ASSERT_NE(model, nullptr) << messages;
        params.prefix = sym("T_");
        params.treeName = sym("line");
        tree = std::make_unique<FT_TREE>(model->symbols, params.prefix);
        root = tree->newShared();
        XML_PARSER parser(process_reporter());
        ASSERT_TRUE(parser.load_file(ft_fixture("output/template.xml").c_str()));
        // The parser ends with SetUp, so the template has to be a copy.
        outputTemplate = parser.root()->copy();
    }

    SYMBOL sym(const char* text) { return model->symbols.intern(text); }

    // A null parent leaves the gate unattached; positive = false makes the link to the parent a
    // negation.
    FT_TREE_ELT* gate(std::int32_t type, const char* name, FT_TREE_ELT* parent,
                      bool positive = true) {
        FT_TREE_ELT* e = tree->newShared(type);
        e->name = sym(name);
        if (parent != nullptr)
            parent->addChild(e, positive);
        return e;
    }

    // The failure goes into the name and the object into the tree field. Unlike in gate, parent
    // must not be null.
    FT_TREE_ELT* event(const char* object, const char* failure, FT_TREE_ELT* parent,
                       bool positive = true) {
        FT_TREE_ELT* e = tree->newElement(FT_TYPE_BASIC_EVENT);
        e->name = sym(failure);
        e->tree = sym(object);
        parent->addChild(e, positive);
        return e;
    }

    /// top (OR, page 2) over: a (OR) and s (AND, shared by top and a), a negated flag;
    /// a over s, the constant true and a loop back to top; s over V1's jams and V2's jams
    /// negated and the constant true again.
    void buildValves() {
        top = gate(FT_TYPE_OR, "T_blocked", root);
        top->page = FT_PAGE_TOP;
        top->label = sym("The line is blocked");
        a = gate(FT_TYPE_OR, "7", top);
        a->label = sym("Upstream");
        a->labelNegated = 1;
        shared = gate(FT_TYPE_AND, "8", top);
        a->addChild(shared, true);
        a->addChild(tree->trueLeaf(), true);
        a->addChild(top, false);
        // T_V1 carries the tree's prefix and V2 does not, so both kinds of object name reach the
        // output.
        event("T_V1", "jams", shared);
        event("V2", "jams", shared, false);
        shared->addChild(tree->trueLeaf(), true);
        FT_TREE_ELT* flag = tree->newElement(FT_TYPE_FLAG);
        flag->name = sym("T_valve_flag");
        top->addChild(flag, false);
    }

    // The writer is built anew from tree, model and params as they stand, so a test must set
    // params before this call. The check is an EXPECT because the ASSERT macros cannot be used in
    // a function that returns a value.
    std::string write() {
        FT_OUTPUT_WRITER writer(*tree, *model, params);
        MEMORY_STREAM out;
        EXPECT_TRUE(writer.write(*outputTemplate, root, out.file()));
        return out.text();
    }

    std::unique_ptr<TLV_MODEL> model;
    FT_PARAMS params;
    std::unique_ptr<FT_TREE> tree;
    FT_TREE_ELT_RECUP* root = nullptr;
    FT_TREE_ELT* top = nullptr;
    FT_TREE_ELT* a = nullptr;
    FT_TREE_ELT* shared = nullptr;
    std::unique_ptr<XML_NODE> outputTemplate;
};

TEST_F(OUTPUT_TEST, PlainForm) {
    buildValves();
    // The whole document is compared, so a change in order or spacing fails too.
    EXPECT_EQ(write(), ft_read_file(ft_fixture("output/valves_plain.xml")));
    // The gate of two parents got its page at output.
    EXPECT_EQ(shared->page, FT_PAGE_START);
    EXPECT_EQ(a->page, FT_PAGE_NONE);
    // The mark on top must be down after the write, although the loop under a leads back to it.
    EXPECT_FALSE(top->beingWritten);
}

TEST_F(OUTPUT_TEST, Zr5Form) {
    buildValves();
    // An external reference to a gate of another tree is written after every other gate.
    FT_TREE_ELT* external = gate(FT_TYPE_EXTERNAL, "T_stuck", a);
    external->tree = sym("V2");
    external->label = sym("V2 is stuck");
    params.zr5Format = true;
    EXPECT_EQ(write(), ft_read_file(ft_fixture("output/valves_zr5.xml")));
}

TEST_F(OUTPUT_TEST, ExternalGateInThePlainForm) {
    top = gate(FT_TYPE_OR, "T_blocked", root);
    top->page = FT_PAGE_TOP;
    FT_TREE_ELT* external = gate(FT_TYPE_EXTERNAL, "T_stuck", top);
    external->tree = sym("V2");
    // Set on purpose: the gate's own element must still come out without a PAGE line.
    external->page = FT_PAGE_START;
    const std::string text = write();
    // The prefix is gone from the name: T_stuck is written as stuck, beside the name of the other
    // tree. This is the reference among top's sons, three tabs deep; the gate's own element, one
    // tab deep, is checked next.
    EXPECT_NE(text.find("\t\t\t<GATE>\n\t\t\t\t<TREE>V2</TREE>\n\t\t\t\t<NAME>stuck</NAME>\n"
                        "\t\t\t</GATE>\n"),
              std::string::npos)
        << text;
    // A gate of another tree carries no page of this one.
    EXPECT_NE(text.find("\t<GATE>\n\t\t<TREE>V2</TREE>\n\t\t<NAME>stuck</NAME>\n"
                        "\t\t<TYPE>OU</TYPE>\n\t</GATE>\n"),
              std::string::npos)
        << text;
}

TEST_F(OUTPUT_TEST, VeryDeepTreeIsWritten) {
    FT_TREE_ELT* g = gate(FT_TYPE_OR, "T_blocked", root);
    g->page = FT_PAGE_TOP;
    // Deep enough that a writer with one nested call per level could run out of stack. The
    // document itself stays shallow, since the gates are direct children of its root element.
    constexpr int depth = 50000;
    for (int i = 1; i <= depth; ++i)
        g = gate(FT_TYPE_AND, std::to_string(i).c_str(), g);
    event("V2", "jams", g);
    FT_OUTPUT_WRITER writer(*tree, *model, params);
    const WRITTEN written = write_and_read(writer, *outputTemplate, root);
    const XML_NODE* document = written.root();
    ASSERT_NE(document, nullptr) << written.text.substr(0, 1000);
    // The name, the kept template elements, then one element per gate.
    std::size_t gates = 0;
    for (std::size_t i = 0; i < document->child_count(); ++i)
        gates += std::strcmp(document->child(i)->name_text(), "GATE") == 0;
    // The 50000 gates of the chain and T_blocked above them, 50001 in all.
    EXPECT_EQ(gates, static_cast<std::size_t>(depth) + 1);
    EXPECT_EQ(writer.writtenEvents().size(), 1u);
}

TEST_F(OUTPUT_TEST, VeryDeepTemplateIsCopied) {
    constexpr int depth = 100000;
    // Nests 100000 elements around one object whose failure the tree does not use, so both the
    // copying and the filtering have to go down to the last level.
    std::string text = "<TREE>";
    for (int i = 0; i < depth; ++i)
        text += "<L>";
    text += "<OBJECT><NAME>V9</NAME><FAILURE><NAME>jams</NAME></FAILURE></OBJECT>";
    for (int i = 0; i < depth; ++i)
        text += "</L>";
    text += "</TREE>";
    XML_PARSER parser(process_reporter());
    ASSERT_TRUE(parser.load_text("deep.xml", text));
    buildValves();
    // Written compact: with a tab per level, the lines of 100 000 levels would take 10 GB.
    const bool pretty = pretty_output;
    pretty_output = false;
    FT_OUTPUT_WRITER writer(*tree, *model, params);
    const WRITTEN written = write_and_read(writer, *parser.root(), root);
    // pretty_output is shared by the whole program. It is restored before the assertions, which
    // leave the function on failure and would let the compact form leak into later tests.
    pretty_output = pretty;
    const XML_NODE* document = written.root();
    ASSERT_NE(document, nullptr) << written.text.substr(0, 1000);
    ASSERT_GE(document->child_count(), 2u);
    // Child 0 is the tree's name, so the outermost L is child 1.
    const XML_NODE* level = document->child(1);
    int levels = 0;
    // Counts an L only if it still has a child. Without its object the innermost L is empty and
    // stops the loop, which gives 99999; had the object been kept, the count would be 100000.
    while (level->child_count() > 0 && std::strcmp(level->name_text(), "L") == 0) {
        ++levels;
        level = level->child(0);
    }
    EXPECT_EQ(levels, depth - 1); // the innermost L held only the object, which is not used
}

TEST_F(OUTPUT_TEST, FieldsFollowTheElement) {
    top = gate(FT_TYPE_K_OUT_OF_N, "T_blocked", root);
    top->page = FT_PAGE_TOP;
    top->k = 2;
    // A constant keeps no page unless it is a top event; a gate keeps the page it was given.
    FT_TREE_ELT* constant = gate(FT_TYPE_FALSE, "c", top);
    constant->page = FT_PAGE_START;
    FT_TREE_ELT* paged = gate(FT_TYPE_AND, "p", top);
    paged->page = FT_PAGE_START;
    // Made without event(), which would set an object: the reference then holds a FAILURE line and
    // nothing else.
    FT_TREE_ELT* anonymous = tree->newElement(FT_TYPE_BASIC_EVENT);
    anonymous->name = sym("lost");
    top->addChild(anonymous, true);
    FT_TREE_ELT* constantTop = gate(FT_TYPE_TRUE, "always", root);
    constantTop->page = FT_PAGE_TOP;
    const std::string text = write();
    EXPECT_NE(text.find("\t\t<PAGE>EI</PAGE>\n\t\t<TYPE>K_SUR_N</TYPE>\n\t\t<K>2</K>\n"),
              std::string::npos)
        << text;
    // The constant is written under a generated name, without its page.
    const std::size_t faux = text.find("\t\t<TYPE>FAUX</TYPE>\n");
    ASSERT_NE(faux, std::string::npos) << text;
    // Searches backwards from the constant's type to the start of the same GATE element, so the
    // slice between the two holds its name and would hold its page if one were written.
    const std::size_t element = text.rfind("\t<GATE>\n\t\t<NAME>", faux);
    ASSERT_NE(element, std::string::npos) << text;
    EXPECT_EQ(text.substr(element, faux - element).find("PAGE"), std::string::npos) << text;
    EXPECT_EQ(text.substr(element, faux - element).find("<NAME>c</NAME>"), std::string::npos)
        << text;
    // A gate without sons ends right after its type; FT_PAGE_START is written as STANDARD.
    EXPECT_NE(text.find("\t<GATE>\n\t\t<NAME>p</NAME>\n\t\t<PAGE>STANDARD</PAGE>\n"
                        "\t\t<TYPE>ET</TYPE>\n\t</GATE>\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\t\t\t<BASIC_EVENT>\n\t\t\t\t<FAILURE>lost</FAILURE>\n"
                        "\t\t\t</BASIC_EVENT>\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\t<GATE>\n\t\t<NAME>always</NAME>\n\t\t<PAGE>EI</PAGE>\n"
                        "\t\t<TYPE>VRAI</TYPE>\n\t</GATE>\n"),
              std::string::npos)
        << text;
}

TEST_F(OUTPUT_TEST, NothingWithoutATree) {
    FT_OUTPUT_WRITER writer(*tree, *model, params);
    MEMORY_STREAM out;
    EXPECT_FALSE(writer.write(*outputTemplate, nullptr, out.file()));
    EXPECT_EQ(out.text(), "");
}

TEST_F(OUTPUT_TEST, TemplateKeepsWhatTheTreeUses) {
    buildValves();
    const std::string text = write();
    // V9's only failure is not in the tree: the object goes; V1 keeps jams, not leaks.
    EXPECT_EQ(text.find("V9"), std::string::npos) << text;
    EXPECT_EQ(text.find("leaks"), std::string::npos) << text;
    EXPECT_NE(text.find("<LABEL>V1 (Valve) jams</LABEL>"), std::string::npos) << text;
    EXPECT_NE(text.find("<LABEL>V2 jams</LABEL>"), std::string::npos) << text;
    // An AFFECT_FIAB element opens with V2: that entry survives the filter, while the one for V1's
    // leaks, checked next, must not.
    EXPECT_NE(text.find("<AFFECT_FIAB>\n\t\t\t<OBJECT>V2</OBJECT>"), std::string::npos) << text;
    EXPECT_EQ(text.find("<OBJECT>V1</OBJECT>\n\t\t\t<FAILURE>leaks"), std::string::npos) << text;
}

struct CUT_CASE {
    std::size_t length;
    std::size_t written; // characters of the text kept
    bool cut;
};

class EXPRESSION_CUT : public ::testing::TestWithParam<CUT_CASE> {};

TEST_P(EXPRESSION_CUT, LongTextsAreCut) {
    const CUT_CASE& c = GetParam();
    std::string text;
    // The letters run from a to z and start again, so a text taken from the wrong place would
    // differ.
    for (std::size_t i = 0; i < c.length; ++i)
        text += static_cast<char>('a' + i % 26);
    const std::string result = ft_cut_expression_text(text);
    EXPECT_EQ(result.substr(0, c.written), text.substr(0, c.written));
    EXPECT_EQ(result.size(), c.written + (c.cut ? 4 : 0));
    EXPECT_EQ(result.substr(c.written), c.cut ? " ..." : "");
}

// Up to 255 characters the text stays whole. From 256 on, the first 250 are kept and four are
// added, so lengths 256 and 300 both give 254.
INSTANTIATE_TEST_SUITE_P(Lengths, EXPRESSION_CUT,
                         ::testing::Values(CUT_CASE{0, 0, false}, CUT_CASE{250, 250, false},
                                           CUT_CASE{255, 255, false}, CUT_CASE{256, 250, true},
                                           CUT_CASE{300, 250, true}));

// Works on the condition of the first interaction in the fixture, a text long enough to be cut.
// exprOf hangs it on a gate, writes the document and reads the EXPR back.
class EXPRESSION_OUTPUT : public FT_TEST {
protected:
    void SetUp() override {
        FT_TEST::SetUp();
        std::string messages;
        model = ft_compile_fixture("long_condition.tv", &messages);
        ASSERT_NE(model, nullptr) << messages;
        tree = std::make_unique<FT_TREE>(model->symbols, 0);
        root = tree->newShared();
        condition = model->interactions.at(0).condition;
        ASSERT_NE(condition, 0u);
    }

    // Each call adds another gate to root and the search stops at the first EXPR, so a test should
    // call it once. A missing EXPR gives a text that matches no expected value and explains the
    // failure.
    std::string exprOf(bool negated) {
        FT_TREE_ELT* top = tree->newShared(FT_TYPE_OR);
        top->name = model->symbols.intern("top");
        top->expression = condition;
        top->expressionNegated = negated ? 1 : 0;
        root->addChild(top, true);
        XML_NODE outputTemplate("TREE");
        FT_OUTPUT_WRITER writer(*tree, *model, params);
        const WRITTEN written = write_and_read(writer, outputTemplate, root);
        const XML_NODE* document = written.root();
        for (std::size_t i = 0; document != nullptr && i < document->child_count(); ++i) {
            const XML_NODE& g = *document->child(i);
            for (std::size_t j = 0; j < g.child_count(); ++j)
                if (std::strcmp(g.child(j)->name_text(), "EXPR") == 0)
                    return g.child(j)->value_text();
        }
        return "(no EXPR)";
    }

    std::unique_ptr<TLV_MODEL> model;
    FT_PARAMS params;
    std::unique_ptr<FT_TREE> tree;
    FT_TREE_ELT_RECUP* root = nullptr;
    EXPR_NUMBER condition = 0;
};

TEST_F(EXPRESSION_OUTPUT, ConditionOfThreeHundredCharactersIsCut) {
    const std::string full = model->expressions.text(condition, true);
    ASSERT_GT(full.size(), 300u) << full;
    EXPECT_EQ(exprOf(false), full.substr(0, 250) + " ...");
}

TEST_F(EXPRESSION_OUTPUT, NegatedExpressionKeepsItsParentheses) {
    // The word NOT expected below is the English keyword, so the language is set before the texts
    // are made.
    model_keyword_catalogue().set_language(LANG_ENGLISH);
    const std::string nested = model->expressions.text(condition, false);
    ASSERT_EQ(nested.front(), '(') << nested;
    // NOT and its space take four of the 250 characters, which leaves 246 for the condition with
    // its opening parenthesis: the cut comes after the negation is put in front.
    EXPECT_EQ(exprOf(true), ("NOT " + nested).substr(0, 250) + " ...");
}

} // namespace

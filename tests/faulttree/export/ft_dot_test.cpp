/// @file
/// The Graphviz picture of a finished tree: shapes by type, dashed negated links, K/N
/// labels, filled page roots, one node per basic event, and a file that `dot` draws.
#include "ft_export_test_support.h"

namespace {

/// The node statements of a digraph by id, and its edges as "from->to" with their style.
struct DOT_CONTENT {
    std::map<std::string, std::string> nodes;        // id -> attribute list
    std::vector<std::pair<std::string, bool>> edges; // "from->to", dashed

    // Reads line by line, so each statement must sit on one line. Lines of any other form, such as
    // the braces, are skipped, while a numbered node followed by neither an edge nor an attribute
    // list fails the test.
    explicit DOT_CONTENT(const std::string& text) {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            // "  nX [attributes];" or "  nX -> nY;" or "  nX -> nY [style=dashed];"
            if (line.rfind("  n", 0) != 0 || line.back() != ';')
                continue;
            // The search starts at 2, past the indent: for "  n1 -> n2;" idEnd is 4 and the id is
            // "n1".
            const std::size_t idEnd = line.find(' ', 2);
            const std::string id = line.substr(2, idEnd - 2);
            if (id.size() < 2 || id.find_first_not_of("0123456789", 1) != std::string::npos)
                continue; // the graph's and the nodes' defaults
            // Drops the space after the id and the final semicolon: "  n1 -> n2;" has 11
            // characters, so 11 - 4 - 2 = 5 are kept, "-> n2".
            const std::string rest = line.substr(idEnd + 1, line.size() - idEnd - 2);
            if (rest.rfind("-> ", 0) == 0) {
                // Without a style there is no second space; find gives npos and substr stops at
                // the end of the string, so the whole "n2" is taken.
                const std::string target = rest.substr(3, rest.find(' ', 3) - 3);
                const bool dashed = rest.find(" [style=dashed]") != std::string::npos;
                edges.emplace_back(id + "->" + target, dashed);
            } else if (rest.size() >= 2 && rest.front() == '[' && rest.back() == ']') {
                EXPECT_EQ(nodes.count(id), 0u) << "node declared twice: " << line;
                nodes[id] = rest.substr(1, rest.size() - 2);
            } else {
                ADD_FAILURE() << "unexpected statement: " << line;
            }
        }
    }

    /// The id of the node whose label starts with `label`.
    std::string idOf(const std::string& label) const {
        // This is a prefix match in the string order of the ids ("n10" before "n2"), so a test
        // must pass enough of the label to single out one node.
        for (const auto& [id, attributes] : nodes)
            if (attributes.find("label=\"" + label) != std::string::npos)
                return id;
        return "";
    }
};

// Builds trees by hand, link by link, so that a test can combine shapes, negations and pages
// without needing a model that produces them.
class DOT_TEST : public TREE_TEST {
protected:
    void SetUp() override {
        TREE_TEST::SetUp();
        // The run supplies the model and params that the writer takes. A fatal failure here keeps
        // googletest from running the test body.
        ASSERT_TRUE(run(tree_fixture("series.tv"), {"GLOBAL.failed"}));
        // Shares the model's symbol table, because the tests intern names there and then hand the
        // same model to the writer.
        hand = std::make_unique<FT_TREE>(model->symbols, params.prefix);
        root = hand->newShared();
    }
    FT_TREE_ELT* gate(std::int32_t type, const char* name, std::int32_t k = 0) {
        FT_TREE_ELT* g = hand->newElement(type);
        g->name = model->symbols.intern(name);
        g->k = k;
        return g;
    }
    // Makes a new element at each call, even for a pair already used; two calls with the same
    // names give two elements for one failure.
    FT_TREE_ELT* event(const char* object, const char* transition) {
        FT_TREE_ELT* e = hand->newElement(FT_TYPE_BASIC_EVENT);
        e->tree = model->symbols.intern(object);
        e->name = model->symbols.intern(transition);
        return e;
    }

    std::unique_ptr<FT_TREE> hand;
    FT_TREE_ELT_RECUP* root = nullptr;
};

TEST_F(DOT_TEST, ShapesLinksAndPagesShowTheTree) {
    FT_TREE_ELT* vote = gate(FT_TYPE_K_OUT_OF_N, "12", 2);
    vote->page = FT_PAGE_START;
    vote->addChild(event("A", "breaks"), true);
    // The second argument is false for a negated link, which must come out dashed.
    vote->addChild(event("B", "breaks"), false);
    vote->addChild(event("C", "breaks"), true);
    FT_TREE_ELT* both = gate(FT_TYPE_AND, "13");
    both->addChild(event("A", "breaks"), true); // a second element for A's failure
    both->addChild(hand->trueLeaf(), true);
    FT_TREE_ELT* top = gate(FT_TYPE_OR, "failed");
    top->page = FT_PAGE_TOP;
    // The byte E8 is è in Latin-1, and the picture must hold it as the UTF-8 pair C3 A8. The
    // escape ends at "m", which is not a hexadecimal digit.
    top->label = model->symbols.intern("Syst\xE8me \"perdu\"");
    top->addChild(vote, true);
    top->addChild(both, false);
    top->addChild(hand->trueLeaf(), true);
    FT_TREE_ELT* flag = gate(FT_TYPE_FLAG, "demand");
    FT_TREE_ELT* external = gate(FT_TYPE_EXTERNAL, "supply");
    external->tree = model->symbols.intern("Other");
    external->label = model->symbols.intern("Supply lost");
    // Puts "Not " before the label text in the node itself; the link from the top gate stays
    // plain.
    external->labelNegated = 1;
    top->addChild(flag, false);
    top->addChild(external, true);
    root->addChild(top, true);

    const std::string text = ft_dot_text(*root, *model, params);
    const DOT_CONTENT dot(text);
    // The doubled backslash searches for the two characters \n, which is how DOT writes a line
    // break inside a label, not for a real newline.
    const std::string topId = dot.idOf("OU\\nfailed");
    const std::string voteId = dot.idOf("2/3\\n12");
    const std::string bothId = dot.idOf("ET\\n13");
    const std::string aId = dot.idOf("A\\nbreaks");
    // These checks are fatal because at() below would throw on an empty id.
    ASSERT_NE(topId, "") << text;
    ASSERT_NE(voteId, "") << text;
    ASSERT_NE(bothId, "") << text;
    ASSERT_NE(aId, "") << text;
    EXPECT_NE(dot.nodes.at(topId).find("shape=invtriangle"), std::string::npos);
    EXPECT_NE(dot.nodes.at(bothId).find("shape=box"), std::string::npos);
    EXPECT_NE(dot.nodes.at(voteId).find("shape=hexagon"), std::string::npos);
    // Page roots are filled, the top event apart; other gates are not.
    EXPECT_NE(dot.nodes.at(topId).find("fillcolor=\"lightblue\""), std::string::npos);
    EXPECT_NE(dot.nodes.at(voteId).find("fillcolor=\"lightyellow\""), std::string::npos);
    EXPECT_NE(dot.nodes.at(topId).find("style=\"filled\""), std::string::npos);
    // "filled" occurs in the style value but not in the word "fillcolor", so this proves that the
    // gate has no filled style.
    EXPECT_EQ(dot.nodes.at(bothId).find("filled"), std::string::npos);
    // The label's quotes are escaped and its accent is UTF-8.
    EXPECT_NE(dot.nodes.at(topId).find("Syst\xC3\xA8me \\\"perdu\\\""), std::string::npos) << text;

    const std::string flagId = dot.idOf("demand");
    const std::string externalId = dot.idOf("Other\\nsupply\\nNot Supply lost");
    ASSERT_NE(flagId, "") << text;
    ASSERT_NE(externalId, "") << text;
    EXPECT_NE(dot.nodes.at(flagId).find("shape=house"), std::string::npos);
    // "shape=triangle" is not a substring of "shape=invtriangle", so an OR gate's shape could not
    // satisfy this.
    EXPECT_NE(dot.nodes.at(externalId).find("shape=triangle"), std::string::npos);

    // One circle per failure, however many elements stand for it.
    std::size_t circles = 0;
    for (const auto& [id, attributes] : dot.nodes)
        circles += attributes.find("shape=circle") != std::string::npos ? 1 : 0;
    // Four event elements were made, two of them for A, so three circles remain.
    EXPECT_EQ(circles, 3u);
    // A constant is drawn at each of its references.
    std::size_t constants = 0;
    for (const auto& [id, attributes] : dot.nodes)
        constants += attributes.find("label=\"VRAI\"") != std::string::npos ? 1 : 0;
    EXPECT_EQ(constants, 2u);

    // Edges: every link once, negated ones dashed.
    std::map<std::string, bool> edges(dot.edges.begin(), dot.edges.end());
    // Counted on the vector, since the map would hide a repeated edge: 5 links from the top, 3
    // from the vote and 2 from the AND gate. The link from root to the top gate is not drawn.
    EXPECT_EQ(dot.edges.size(), 10u) << text;
    EXPECT_TRUE(edges.at(topId + "->" + flagId));
    EXPECT_TRUE(edges.at(topId + "->" + bothId));
    EXPECT_FALSE(edges.at(topId + "->" + voteId));
    EXPECT_FALSE(edges.at(voteId + "->" + aId));
    EXPECT_FALSE(edges.at(bothId + "->" + aId));
    const std::string bId = dot.idOf("B\\nbreaks");
    EXPECT_TRUE(edges.at(voteId + "->" + bId));
}

TEST_F(DOT_TEST, KeptLoopIsDrawnOnceWithItsCycle) {
    FT_TREE_ELT* alpha = gate(FT_TYPE_OR, "alpha");
    FT_TREE_ELT* beta = gate(FT_TYPE_AND, "beta");
    alpha->addChild(beta, true);
    alpha->addChild(event("A", "breaks"), true);
    // Closes the cycle with a negated link, so the writer must stop at a gate it has already met
    // and still draw this edge dashed.
    beta->addChild(alpha, false);
    beta->addChild(event("B", "breaks"), true);
    root->addChild(alpha, true);
    const DOT_CONTENT dot(ft_dot_text(*root, *model, params));
    EXPECT_EQ(dot.nodes.size(), 4u);
    ASSERT_EQ(dot.edges.size(), 4u);
    const std::string a = dot.idOf("OU\\nalpha");
    const std::string b = dot.idOf("ET\\nbeta");
    std::map<std::string, bool> edges(dot.edges.begin(), dot.edges.end());
    ASSERT_EQ(edges.count(b + "->" + a), 1u);
    EXPECT_TRUE(edges.at(b + "->" + a));
}

TEST_F(DOT_TEST, FailedWriteLeavesThePreviousFile) {
    FT_TREE_ELT* top = gate(FT_TYPE_OR, "failed");
    top->addChild(event("A", "breaks"), true);
    root->addChild(top, true);
    const std::string path = export_temp_path("tree.dot");
    // Old content shows that a successful write replaces the file rather than appending to it.
    write_text(path, "previous\n");
    ASSERT_TRUE(ft_write_dot(path, *root, *model, params));
    EXPECT_EQ(file_text(path), ft_dot_text(*root, *model, params));
    platform::remove_file(path);

    const std::string missing = platform::join_path(export_temp_path("no_folder"), "t.dot");
    REPORT_CAPTURE capture;
    EXPECT_FALSE(ft_write_dot(missing, *root, *model, params));
    EXPECT_NE(capture.text().find("can't be created"), std::string::npos) << capture.text();

    // A root without children has nothing to draw: the write must return false before it touches
    // the existing file.
    FT_TREE_ELT_RECUP* empty = hand->newShared();
    write_text(path, "previous\n");
    EXPECT_FALSE(ft_write_dot(path, *empty, *model, params));
    EXPECT_EQ(file_text(path), "previous\n");
    platform::remove_file(path);
}

/// Trees built from models, in the modes that keep negations, loops and K-out-of-N gates.
struct DOT_CASE {
    const char* fixture;
    const char* test;
    std::int32_t simplification;
    std::int32_t coherency;
    // False in every case below, so loop.tv reaches the writer with its loop uncut.
    bool unloop;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// DOT_CASE.
void PrintTo(const DOT_CASE& c, std::ostream* os) {
    *os << c.fixture << " " << c.test;
}

class DOT_DRAWN : public TREE_TEST, public ::testing::WithParamInterface<DOT_CASE> {};

TEST_P(DOT_DRAWN, DotDrawsTheFile) {
    if (!program_available("dot"))
        GTEST_SKIP() << "drawing skipped: dot is not installed (Debian package graphviz)";
    const DOT_CASE& c = GetParam();
    TREE_OPTIONS options;
    options.simplification = c.simplification;
    options.coherency = c.coherency;
    options.unloop = c.unloop;
    ASSERT_TRUE(run(tree_fixture(c.fixture), {c.test}, options));
    ASSERT_TRUE(built) << messages_;
    const std::string path = export_temp_path(std::string(c.fixture) + ".dot");
    ASSERT_TRUE(ft_write_dot(path, *builder->root(), *model, params));
    std::string output;
    // The drawing goes to /dev/null, so output holds only the messages of dot.
    const int status = run_command("dot -Tsvg '" + path + "' -o /dev/null", output);
    EXPECT_EQ(status, 0) << output << "\n" << file_text(path);
    // dot can warn and still exit with 0, so any message at all counts as a failure.
    EXPECT_EQ(output, "") << file_text(path);
    platform::remove_file(path);
}

// Each fixture may appear only once, because the test names are made from the file names and must
// be unique.
const DOT_CASE dotCases[] = {
    {"series.tv", "GLOBAL.failed", FT_MODE_NONE, FT_MODE_NONE, false},
    {"two_of_three.tv", "GLOBAL.failed", FT_MODE_TOTAL, FT_MODE_PARTIAL, false},
    {"bridge.tv", "GLOBAL.lost", FT_MODE_PARTIAL, FT_MODE_PARTIAL, false},
    {"labels.tv", "GLOBAL.top", FT_MODE_TOTAL, FT_MODE_PARTIAL, false},
    {"loop.tv", "GLOBAL.x", FT_MODE_NONE, FT_MODE_NONE, false},
};

INSTANTIATE_TEST_SUITE_P(Models, DOT_DRAWN, ::testing::ValuesIn(dotCases),
                         [](const ::testing::TestParamInfo<DOT_CASE>& info) {
                             std::string name = info.param.fixture;
                             // Test names may not contain a dot, so "series.tv" becomes "series".
                             return name.substr(0, name.find('.'));
                         });

} // namespace

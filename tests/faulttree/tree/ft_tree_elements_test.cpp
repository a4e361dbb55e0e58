/// @file
/// Tree elements on their own: links kept on both sides, deletion of what is left without
/// parent, generated names, names without the tree prefix and label templates.
#include "ft_tree_test_support.h"

#include <vector>

namespace {

// Checks the fault tree's building blocks first on small trees linked by hand, then on trees built
// from fixture models. The ELEMENTS tests drive an empty tree directly and read links, deletion
// flags, names and substitutions back from its elements. The label tests compile a model for each
// template, because the expansion takes its words from the model's symbols and objects. The DUMP
// tests go through the whole construction, write the tree to a temporary file and compare the
// lines read back.
class ELEMENTS : public ::testing::Test {
protected:
    SYMBOL_TAB symbols;
    // Must stay declared after `symbols`: members are initialised in declaration order, and the
    // tree is constructed from that table.
    FT_TREE tree{symbols, symbols.intern("FT_")};
};

TEST_F(ELEMENTS, LinksAreKeptOnBothSides) {
    FT_TREE_ELT* g = tree.newElement(FT_TYPE_OR);
    FT_TREE_ELT* a = tree.newElement(FT_TYPE_BASIC_EVENT);
    g->addChild(a, true);
    g->addChild(a, false);
    ASSERT_EQ(g->children.size(), 2u);
    ASSERT_EQ(a->parents.size(), 2u);
    EXPECT_FALSE(a->parents[1].positive());
    EXPECT_EQ(a->linksFrom(g), 2u);
    // Removing the negated link leaves the positive one on both sides.
    g->removeChildAt(1);
    ASSERT_EQ(g->children.size(), 1u);
    ASSERT_EQ(a->parents.size(), 1u);
    EXPECT_TRUE(a->parents[0].positive());
    EXPECT_TRUE(g->removeChild(a));
    EXPECT_FALSE(g->removeChild(a));
    EXPECT_TRUE(a->parents.empty());
    EXPECT_EQ(g->childIndex(a), -1);
}

// A link holds its sign in the element's address: changing one must never change the other,
// shared and ordinary elements alike (the coherency pass moves negated links to a dual, then
// turns their sign).
TEST_F(ELEMENTS, ALinksElementAndSignChangeApart) {
    FT_TREE_ELT* plain = tree.newElement(FT_TYPE_OR);
    FT_TREE_ELT* shared = tree.newShared(FT_TYPE_AND);
    EXPECT_EQ(FT_TREE_LINK().element(), nullptr);
    EXPECT_TRUE(FT_TREE_LINK().positive());
    for (FT_TREE_ELT* from : {plain, static_cast<FT_TREE_ELT*>(shared)})
        for (FT_TREE_ELT* to : {static_cast<FT_TREE_ELT*>(shared), plain, tree.falseLeaf()})
            for (bool positive : {true, false}) {
                SCOPED_TRACE(testing::Message() << "positive " << positive);
                FT_TREE_LINK link(from, positive);
                EXPECT_EQ(link.element(), from);
                EXPECT_EQ(link.positive(), positive);
                link.setElement(to);
                EXPECT_EQ(link.element(), to);
                EXPECT_EQ(link.positive(), positive);
                link.setPositive(!positive);
                EXPECT_EQ(link.element(), to);
                EXPECT_EQ(link.positive(), !positive);
                link.setElement(nullptr);
                EXPECT_EQ(link.element(), nullptr);
                EXPECT_EQ(link.positive(), !positive);
            }
}

// The elements are read back from their blocks: across many blocks and both kinds, each
// comes once, in creation order.
TEST_F(ELEMENTS, EveryElementIsReadBackInCreationOrder) {
    std::vector<const FT_TREE_ELT*> made;
    for (const FT_TREE_ELT* e : tree.elements())
        made.push_back(e); // the shared leaves
    std::uint32_t pattern = 1;
    for (int i = 0; i < 5000; ++i) {
        pattern = pattern * 1103515245u + 12345u;
        if ((pattern >> 16) % 3 == 0)
            made.push_back(tree.newShared(FT_TYPE_AND));
        else
            made.push_back(tree.newElement(FT_TYPE_OR));
    }
    ASSERT_EQ(tree.elements().size(), made.size());
    std::size_t n = 0;
    for (const FT_TREE_ELT* e : tree.elements()) {
        ASSERT_LT(n, made.size());
        ASSERT_EQ(e, made[n]) << "element " << n;
        EXPECT_EQ(e->serial, n + 1);
        ++n;
    }
    EXPECT_EQ(n, made.size());
}

TEST_F(ELEMENTS, DeletingAnOrphanDeletesTheSonsLeftWithoutParent) {
    FT_TREE_ELT* top = tree.newElement(FT_TYPE_AND);
    FT_TREE_ELT* kept = tree.newElement(FT_TYPE_OR);
    FT_TREE_ELT* gone = tree.newElement(FT_TYPE_OR);
    FT_TREE_ELT* shared = tree.newElement(FT_TYPE_BASIC_EVENT);
    FT_TREE_ELT* other = tree.newElement(FT_TYPE_OR);
    top->addChild(gone, true);
    top->addChild(tree.trueLeaf(), true);
    gone->addChild(shared, true);
    other->addChild(shared, false);
    other->addChild(kept, true);
    // A long chain below must not cost machine stack.
    FT_TREE_ELT* last = gone;
    for (int i = 0; i < 200000; ++i) {
        FT_TREE_ELT* next = tree.newElement(FT_TYPE_OR);
        last->addChild(next, true);
        last = next;
    }
    tree.deleteIfOrphan(top);
    EXPECT_TRUE(top->deleted);
    EXPECT_TRUE(gone->deleted);
    EXPECT_TRUE(last->deleted);
    EXPECT_FALSE(shared->deleted); // still a son of `other`
    EXPECT_EQ(shared->parents.size(), 1u);
    EXPECT_FALSE(tree.trueLeaf()->deleted);
    EXPECT_TRUE(tree.trueLeaf()->parents.empty());
    // An element that still has a parent is not deleted.
    tree.deleteIfOrphan(kept);
    EXPECT_FALSE(kept->deleted);
    tree.detachAndDelete(kept);
    EXPECT_TRUE(kept->deleted);
    EXPECT_TRUE(other->children.size() == 1 && other->children[0].element() == shared);
}

// A chain of ORs, each the first son of the one above, merged from the bottom as the
// simplification merges it: the sons wait for their links until the top is settled.
TEST_F(ELEMENTS, AChainMergesIntoItsTopWithItsSonsWaiting) {
    constexpr int levels = 6;
    std::vector<FT_TREE_ELT*> events;
    std::vector<FT_TREE_ELT*> gates;
    for (int k = 0; k < levels; ++k) {
        FT_TREE_ELT* g = tree.newElement(FT_TYPE_OR);
        if (!gates.empty())
            g->addChild(gates.back(), true);
        else
            g->addChild(events.emplace_back(tree.newElement(FT_TYPE_BASIC_EVENT)), true);
        g->addChild(events.emplace_back(tree.newElement(FT_TYPE_BASIC_EVENT)), k % 2 == 0);
        gates.push_back(g);
    }
    FT_TREE_ELT* top = tree.newElement(FT_TYPE_AND);
    top->addChild(gates.back(), true);
    for (int k = 1; k < levels; ++k) {
        ASSERT_TRUE(tree.mergeSonsWaiting(gates[static_cast<std::size_t>(k)], 0)) << k;
        EXPECT_TRUE(gates[static_cast<std::size_t>(k - 1)]->deleted);
    }
    FT_TREE_ELT* last = gates.back();
    ASSERT_EQ(last->children.size(), events.size());
    for (std::size_t j = 0; j < events.size(); ++j)
        EXPECT_EQ(last->children[j].element(), events[j]) << j;
    // Waiting: the first events still name the gate they were merged from.
    EXPECT_NE(events[0]->parents.at(0).element(), last);
    tree.settleAllMovedSons();
    EXPECT_EQ(last->movedSons, 0);
    for (std::size_t j = 0; j < events.size(); ++j) {
        ASSERT_EQ(events[j]->parents.size(), 1u) << j;
        EXPECT_EQ(events[j]->parents[0].element(), last) << j;
        EXPECT_EQ(events[j]->parents[0].positive(), last->children[j].positive()) << j;
    }

    // A gate over a gate over a basic event.
    struct THREE {
        FT_TREE_ELT* top;
        FT_TREE_ELT* event;
    };
    auto three = [&](std::int32_t inner, bool positive) {
        FT_TREE_ELT* top = tree.newElement(FT_TYPE_OR);
        FT_TREE_ELT* middle = tree.newElement(inner);
        FT_TREE_ELT* event = tree.newElement(FT_TYPE_BASIC_EVENT);
        middle->addChild(event, true);
        top->addChild(middle, positive);
        return THREE{top, event};
    };
    // Under a negated link the sons come negated; a son with another parent is not the
    // lazy merge's: nothing is done and the simplification merges it itself.
    const auto [g, a] = three(FT_TYPE_AND, false);
    ASSERT_TRUE(tree.mergeSonsWaiting(g, 0));
    ASSERT_EQ(g->children.size(), 1u);
    EXPECT_FALSE(g->children[0].positive());
    tree.settleMovedSons(g);
    ASSERT_EQ(a->parents.size(), 1u);
    EXPECT_EQ(a->parents[0].element(), g);
    EXPECT_FALSE(a->parents[0].positive());
    FT_TREE_ELT* shared = tree.newElement(FT_TYPE_OR);
    shared->addChild(a, true);
    FT_TREE_ELT* h = tree.newElement(FT_TYPE_OR);
    h->addChild(shared, true);
    EXPECT_FALSE(tree.mergeSonsWaiting(h, 0));
    EXPECT_FALSE(shared->deleted);
    EXPECT_EQ(h->children.at(0).element(), shared);

    // Deleting a gate whose sons wait settles it first: the sons lose their one link.
    const auto [doomed, b] = three(FT_TYPE_OR, true);
    ASSERT_TRUE(tree.mergeSonsWaiting(doomed, 0));
    tree.deleteIfOrphan(doomed);
    EXPECT_TRUE(doomed->deleted);
    EXPECT_TRUE(b->deleted);
    EXPECT_TRUE(b->parents.empty());
}

TEST_F(ELEMENTS, SharedLeavesAndGeneratedNames) {
    EXPECT_EQ(tree.trueLeaf()->type, FT_TYPE_TRUE);
    EXPECT_EQ(tree.falseLeaf()->type, FT_TYPE_FALSE);
    EXPECT_STREQ(symbols.text(tree.trueLeaf()->name), "1");
    EXPECT_STREQ(symbols.text(tree.falseLeaf()->name), "0");
    // Generated names count up from 1, so the first has the same text as the true leaf's name.
    EXPECT_STREQ(symbols.text(tree.generatedName()), "1");
    EXPECT_STREQ(symbols.text(tree.generatedName()), "2");
    EXPECT_FALSE(tree.newElement()->isShared());
    EXPECT_TRUE(tree.newShared()->isShared());
}

TEST_F(ELEMENTS, NamesLoseTheTreePrefix) {
    const SYMBOL prefix = symbols.intern("FT_");
    EXPECT_EQ(ft_display_name(symbols, symbols.intern("FT_pump"), prefix), "pump");
    // Only a leading prefix is removed. A prefix of 0 removes nothing, and a name of 0 is shown as
    // "NULL".
    EXPECT_EQ(ft_display_name(symbols, symbols.intern("pump_FT_"), prefix), "pump_FT_");
    EXPECT_EQ(ft_display_name(symbols, symbols.intern("pump"), 0), "pump");
    EXPECT_EQ(ft_display_name(symbols, 0, prefix), "NULL");
}

TEST(FT_TYPE_WORDS, OutputTypeOfEachElementType) {
    EXPECT_STREQ(ft_type_word(FT_TYPE_TRUE), "VRAI");
    EXPECT_STREQ(ft_type_word(FT_TYPE_FALSE), "FAUX");
    EXPECT_STREQ(ft_type_word(FT_TYPE_OR), "OU");
    EXPECT_STREQ(ft_type_word(FT_TYPE_AND), "ET");
    EXPECT_STREQ(ft_type_word(FT_TYPE_K_OUT_OF_N), "K_SUR_N");
    // An external reference is written with the same word as an OR gate, so the word alone does
    // not identify the type.
    EXPECT_STREQ(ft_type_word(FT_TYPE_EXTERNAL), "OU");
}

// One template with the three flags and the text expected from it. The cases are
// brace-initialised, so the field order matters.
struct LABEL_CASE {
    const char* labelTemplate;
    bool external;
    bool page;
    bool flag;
    const char* text;
};

class LABEL_TEMPLATES : public ::testing::TestWithParam<LABEL_CASE> {};

TEST_P(LABEL_TEMPLATES, Expansion) {
    const LABEL_CASE& c = GetParam();
    std::string messages;
    auto model = compile_model(tree_fixture("series.tv"), &messages);
    ASSERT_NE(model, nullptr) << messages;
    // With prefix "A" the rule "Afailure" is shown as "failure", while object "B" has nothing to
    // lose.
    const SYMBOL prefix = model->symbols.intern("A");
    const FT_LABEL_EXPANSION x = ft_expand_label(c.labelTemplate, *model, model->symbols.find("B"),
                                                 model->symbols.intern("Afailure"), prefix);
    EXPECT_EQ(x.external, c.external);
    EXPECT_EQ(x.page, c.page);
    EXPECT_EQ(x.flag, c.flag);
    EXPECT_EQ(x.text, c.text);
}

// Leading keys are consumed in the order EXTR, PAGE, FLAG: in "PAGEEXTR" the first is taken and
// "EXTR" remains as text. Unknown % words are left alone, and each line break character becomes
// one space.
INSTANTIATE_TEST_SUITE_P(
    Keys, LABEL_TEMPLATES,
    ::testing::Values(
        LABEL_CASE{"%OBJET / %OBJECT", false, false, false, "B / B"},
        LABEL_CASE{"%TYPE %CLASS", false, false, false, "Component Component"},
        LABEL_CASE{"%REGLE %RULE %ATTR", false, false, false, "failure failure failure"},
        LABEL_CASE{"100% sure %X", false, false, false, "100% sure %X"},
        LABEL_CASE{"two\nlines\r", false, false, false, "two lines "},
        LABEL_CASE{"EXTRPAGEFLAGall", true, true, true, "all"},
        LABEL_CASE{"PAGEEXTR", false, true, false, "EXTR"}, // the keys come in that order
        LABEL_CASE{"FLAG", false, false, true, ""}, LABEL_CASE{"", false, false, false, ""}));

} // namespace

namespace {

TEST_F(ELEMENTS, SubstitutionsHideAndRestoreEachOther) {
    FT_TREE_ELT_RECUP* e = tree.newShared();
    EXPECT_EQ(e->substitution(7), nullptr);
    e->addSubstitution(7, 100);
    e->addSubstitution(8, 0);
    // Lookup finds the latest entry for a key, so 7 now gives 200 while the entry with 100 stays
    // underneath.
    e->addSubstitution(7, 200); // hides the first
    ASSERT_NE(e->substitution(7), nullptr);
    EXPECT_EQ(e->substitution(7)->value, 200u);
    EXPECT_EQ(e->substitution(8)->value, 0u); // "nothing" is a substitution too
    // The argument is the number of entries to keep, not to remove: of three, the last one goes
    // and 7 gives 100 again.
    e->dropSubstitutions(2);
    EXPECT_EQ(e->substitution(7)->value, 100u);
    EXPECT_NE(e->substitution(8), nullptr);
    e->dropSubstitutions(0);
    EXPECT_EQ(e->substitution(7), nullptr);
    EXPECT_EQ(e->substitution(8), nullptr);
    EXPECT_TRUE(e->substitutions.empty());
}

/// The dump of a tree as the trace file shows it, at `level`.
class DUMP : public TREE_TEST {
protected:
    std::vector<std::string> dumpLines(int level, std::size_t repeatedLines = ftDumpRepeatedLines) {
        std::FILE* file = std::tmpfile();
        EXPECT_NE(file, nullptr);
        std::vector<std::string> lines;
        if (file == nullptr)
            return lines;
        builder->dump(file, builder->root(), level, repeatedLines);
        std::rewind(file);
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
            std::string line(buffer);
            line.pop_back();
            lines.push_back(line);
        }
        std::fclose(file);
        return lines;
    }
    static std::size_t count(const std::vector<std::string>& lines, const std::string& part) {
        std::size_t n = 0;
        for (const std::string& l : lines)
            n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
};

TEST_F(DUMP, OneLinePerElementWithItsLinkTypeAndSons) {
    TREE_OPTIONS options;
    options.simplification = FT_MODE_TOTAL;
    options.coherency = FT_MODE_PARTIAL;
    ASSERT_TRUE(run(tree_fixture("two_of_three.tv"), {"GLOBAL.failed"}, options));
    // `run` returns true once the construction has been attempted; whether it succeeded is in
    // `built`.
    ASSERT_TRUE(built) << messages_;
    const std::vector<std::string> lines = dumpLines(4);
    ASSERT_EQ(lines.size(), 5u);
    // The number in braces is the count of sons: 1 for the root, 3 for the voting gate, 0 for a
    // basic event.
    EXPECT_EQ(lines[0], "-OU tree { 1}");
    // `rfind(..., 0) == 0` tests how the line starts, leaving the text after "Expr(" unchecked.
    EXPECT_EQ(lines[1].rfind(" |-2/N failed { 3} PANNE failed DE GLOBAL Expr(", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(" - Condition of IR vote of GLOBAL verified"), std::string::npos);
    for (std::size_t i = 2; i < 5; ++i)
        EXPECT_EQ(lines[i].rfind(" | |-EVT_BASE breaks { 0}", 0), 0u) << lines[i];
}

TEST_F(DUMP, LoopsAndSharedGatesAreMarked) {
    ASSERT_TRUE(run(tree_fixture("loop.tv"), {"GLOBAL.x"}));
    ASSERT_TRUE(built) << messages_;
    EXPECT_GE(count(dumpLines(3), " BOUCLAGE"), 1u);
    ASSERT_TRUE(run(tree_fixture("bridge.tv"), {"GLOBAL.lost"}));
    ASSERT_TRUE(built) << messages_;
    const std::vector<std::string> shown = dumpLines(3);
    EXPECT_GE(count(shown, " REBRANCHEMENT"), 1u);
    EXPECT_EQ(count(shown, " BOUCLAGE"), 0u);
    EXPECT_GE(count(shown, "+ET "), 1u); // a negated occurrence gate
    // Below level 4 only the shared elements are shown; from level 5 the shared gates are
    // shown again at each reference.
    const std::vector<std::string> all = dumpLines(4);
    const std::vector<std::string> repeated = dumpLines(5);
    EXPECT_LT(shown.size(), all.size());
    EXPECT_LT(all.size(), repeated.size());
    EXPECT_EQ(count(repeated, " REBRANCHEMENT"), 0u);
    EXPECT_EQ(count(repeated, "Vidage abr"), 0u);
}

TEST_F(DUMP, GatesSharedDownAChainAreDrawnAgainOnlyUpToALimit) {
    // Drawn again at each reference, the ladder's tree doubles at each of its twelve rungs.
    ASSERT_TRUE(run(tree_fixture("ladder.tv"), {"GLOBAL.n12"}));
    ASSERT_TRUE(built) << messages_;
    const std::size_t elements = builder->tree().elements().size();
    const std::vector<std::string> whole = dumpLines(5, 10'000'000);
    ASSERT_GT(whole.size(), 200'000u);
    EXPECT_EQ(count(whole, " REBRANCHEMENT"), 0u);
    EXPECT_EQ(count(whole, "Vidage abr"), 0u);

    for (const std::size_t limit : {std::size_t{1}, std::size_t{500}, ftDumpRepeatedLines}) {
        SCOPED_TRACE(limit);
        const std::vector<std::string> cut = dumpLines(5, limit);
        ASSERT_GT(cut.size(), limit);
        // Up to the limit the dump is the whole drawing; past it, each gate already drawn is
        // one line, so that what is left is at most a line per link (two sons at most here).
        for (std::size_t i = 0; i < limit; ++i)
            ASSERT_EQ(cut[i], whole[i]) << "line " << i;
        EXPECT_LE(cut.size(), limit + 2 * elements + 1);
        EXPECT_GE(count(cut, " REBRANCHEMENT"), 1u);
        // The trace's text is ISO-8859-1.
        EXPECT_EQ(cut.back(), "****** Vidage abr\xE9g\xE9 : au-del\xE0 de " +
                                  std::to_string(limit) +
                                  " lignes, une porte d\xE9j\xE0 vid\xE9"
                                  "e n'est plus "
                                  "r\xE9p\xE9t\xE9"
                                  "e ******");
        EXPECT_EQ(count(cut, "Vidage abr"), 1u);
    }
    // Below level 5 a gate is drawn once whatever the size: nothing is cut.
    EXPECT_EQ(count(dumpLines(4, 1), "Vidage abr"), 0u);
}

TEST_F(DUMP, LinesDeeperThanALimitShowTheirDepthInsteadOfDrawingIt) {
    // Not simplified, the chain nests two shared elements or more per link.
    ASSERT_TRUE(run(chainModel(300), {"GLOBAL.x300"}));
    ASSERT_TRUE(built) << messages_;
    for (const int level : {3, 4}) {
        SCOPED_TRACE(level);
        const std::vector<std::string> lines = dumpLines(level);
        std::size_t deep = 0;
        std::size_t previous = 0;
        for (const std::string& line : lines) {
            // The depth as drawn: the bars before the link's sign.
            std::size_t drawn = 0;
            while (line.compare(2 * drawn, 2, " |") == 0)
                ++drawn;
            ASSERT_LE(drawn, ftDumpDrawnDepth) << line.substr(0, 600);
            std::size_t depth = drawn;
            std::size_t sign = 2 * drawn;
            const std::string mark = " (niveau ";
            if (line.compare(sign, mark.size(), mark) == 0) {
                ASSERT_EQ(drawn, ftDumpDrawnDepth) << line.substr(0, 600);
                depth = std::stoul(line.substr(sign + mark.size()));
                EXPECT_GT(depth, ftDumpDrawnDepth) << line.substr(0, 600);
                sign = line.find(')', sign) + 1;
                ++deep;
            }
            ASSERT_LT(sign, line.size());
            EXPECT_TRUE(line[sign] == '-' || line[sign] == '+') << line.substr(0, 600);
            // Going down, a line is one deeper than the line before it.
            EXPECT_LE(depth, previous + 1) << line.substr(0, 600);
            previous = depth;
        }
        EXPECT_GT(deep, 200u);
    }
}

} // namespace

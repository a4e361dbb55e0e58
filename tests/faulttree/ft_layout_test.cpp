/// @file
/// The page layout on trees built by hand: the vertical and horizontal limits, the order of
/// the sons of an expanded gate, and the drawing grid's position errors.
#include "ft_layout.h"
#include "ft_test_support.h"
#include "memory_stream.h"

#include <algorithm>
#include <map>

namespace {

// Holds the symbols, the tree and the parameters of one test. A test sets limits in params, builds
// gates and events top down, calls layOut, then compares pageRoots, the order of the sons and the
// page marks. The tree outlives a call to layOut, so the marks and order left by one layout are
// the input of the next.
class LAYOUT_TEST : public FT_TEST {
protected:
    // symbols is declared before tree, so it is already constructed when tree takes it. root is
    // set in the body because the finished tree has to create it.
    LAYOUT_TEST() : tree(symbols, 0) { root = tree.newShared(); }

    /// A gate named `name` under `parent` (the tree root when null).
    FT_TREE_ELT* gate(const char* name, FT_TREE_ELT* parent = nullptr,
                      std::int32_t type = FT_TYPE_OR) {
        // Gates come from newShared and events from newElement; the tests on shared gates and
        // loops give such a gate a second parent.
        FT_TREE_ELT* e = tree.newShared(type);
        e->name = symbols.intern(name);
        (parent == nullptr ? static_cast<FT_TREE_ELT*>(root) : parent)->addChild(e, true);
        if (parent == nullptr)
            e->page = FT_PAGE_TOP;
        byName[name] = e;
        return e;
    }

    /// `count` basic events under `parent`, named prefix1, prefix2...
    void events(FT_TREE_ELT* parent, int count, const char* prefix) {
        for (int i = 1; i <= count; ++i) {
            FT_TREE_ELT* e = tree.newElement(FT_TYPE_BASIC_EVENT);
            e->name = symbols.intern(std::string(prefix) + std::to_string(i));
            e->tree = symbols.intern("V1");
            parent->addChild(e, true);
        }
    }

    std::vector<std::string> names(const std::vector<FT_TREE_ELT*>& elements) const {
        std::vector<std::string> out;
        for (const FT_TREE_ELT* e : elements)
            out.push_back(symbols.text(e->name));
        return out;
    }

    std::vector<std::string> sons(const FT_TREE_ELT* e) const {
        std::vector<std::string> out;
        for (const FT_TREE_LINK& link : e->children)
            out.push_back(symbols.text(link.element()->name));
        return out;
    }

    // Lays out the whole tree with a new FT_PAGE_LAYOUT and keeps the page roots as names, since
    // the layout object ends with the call.
    bool layOut(std::FILE* drawing = nullptr) {
        FT_PAGE_LAYOUT layout(params, symbols, drawing);
        const bool ok = layout.layOut(*root);
        pageRoots = names(layout.pageRoots());
        return ok;
    }

    SYMBOL_TAB symbols;
    FT_TREE tree;
    FT_TREE_ELT_RECUP* root = nullptr;
    FT_PARAMS params;
    std::map<std::string, FT_TREE_ELT*> byName;
    std::vector<std::string> pageRoots;
};

using Names = std::vector<std::string>;

TEST_F(LAYOUT_TEST, ThirdLevelGateStartsItsOwnPage) {
    // top is at level 1, a at 2 and b at 3, the last level allowed. b has a son that would need
    // level 4, so b starts a page, where it counts as level 1 again, c as 2 and c1 as 3.
    params.maxVGates = 3;
    FT_TREE_ELT* top = gate("top");
    FT_TREE_ELT* a = gate("a", top);
    FT_TREE_ELT* b = gate("b", a);
    FT_TREE_ELT* c = gate("c", b);
    events(c, 2, "c");
    events(b, 1, "b");
    EXPECT_TRUE(layOut());
    // b is reached at the last level with sons: it is a page; its son c fits on b's page.
    EXPECT_EQ(pageRoots, (Names{"top", "b"}));
    EXPECT_EQ(b->page, FT_PAGE_START);
    EXPECT_EQ(a->page, FT_PAGE_NONE);
    EXPECT_EQ(c->page, FT_PAGE_NONE);
    EXPECT_EQ(top->page, FT_PAGE_TOP);
}

TEST_F(LAYOUT_TEST, LeavesAtTheLastLevelStayOnThePage) {
    // Level 2 is the last one here. e1 to e3 need nothing below it, while a has a son and must
    // move to its own page.
    params.maxVGates = 2;
    FT_TREE_ELT* top = gate("top");
    events(top, 3, "e");
    FT_TREE_ELT* a = gate("a", top);
    events(a, 1, "a");
    EXPECT_TRUE(layOut());
    EXPECT_EQ(pageRoots, (Names{"top", "a"}));
    EXPECT_EQ(a->page, FT_PAGE_START);
}

TEST_F(LAYOUT_TEST, GateAtSecondColumnWithFourSonsStartsAPage) {
    params.maxHGates = 4;
    FT_TREE_ELT* top = gate("top");
    FT_TREE_ELT* a = gate("a", top);
    events(a, 1, "a");
    // a takes column 1, so g starts at column 2 and its four sons would fill columns 2 to 5, one
    // more than the limit of 4.
    FT_TREE_ELT* g = gate("g", top);
    events(g, 4, "g");
    EXPECT_TRUE(layOut());
    EXPECT_EQ(pageRoots, (Names{"top", "g"}));
    EXPECT_EQ(g->page, FT_PAGE_START);
    EXPECT_EQ(a->page, FT_PAGE_NONE);
}

TEST_F(LAYOUT_TEST, GateAtSecondColumnWithThreeSonsFits) {
    params.maxHGates = 4;
    FT_TREE_ELT* top = gate("top");
    FT_TREE_ELT* a = gate("a", top);
    events(a, 1, "a");
    // From column 2, three sons end at column 4, exactly the limit.
    FT_TREE_ELT* g = gate("g", top);
    events(g, 3, "g");
    EXPECT_TRUE(layOut());
    EXPECT_EQ(pageRoots, (Names{"top"}));
    EXPECT_EQ(g->page, FT_PAGE_NONE);
}

TEST_F(LAYOUT_TEST, ExpandedGateListsItsSubtreesFirst) {
    params.maxVGates = 5;
    FT_TREE_ELT* top = gate("top");
    events(top, 1, "e");
    FT_TREE_ELT* a = gate("a", top);
    events(a, 1, "a");
    events(top, 1, "f");
    FT_TREE_ELT* paged = gate("paged", top);
    // Marked before the layout, so this gate is sorted as one with a page of its own although it
    // has a son.
    paged->page = FT_PAGE_START;
    events(paged, 1, "p");
    FT_TREE_ELT* b = gate("b", top);
    events(b, 1, "b");
    // A gate without sons is sorted with the events, not with the subtrees.
    gate("empty", top);
    EXPECT_TRUE(layOut());
    // Subtrees without a page of their own first, then the others, each in its former order.
    EXPECT_EQ(sons(top), (Names{"a", "b", "e1", "f1", "paged", "empty"}));
    EXPECT_EQ(pageRoots, (Names{"top", "paged"}));
}

TEST_F(LAYOUT_TEST, SharedGateIsAPageOfItsOwn) {
    // s is at level 3 and its events at level 4, so the vertical limit alone would leave s on
    // top's page. Its second parent is what makes it a page, and it is listed once.
    params.maxVGates = 4;
    FT_TREE_ELT* top = gate("top");
    FT_TREE_ELT* a = gate("a", top);
    FT_TREE_ELT* b = gate("b", top);
    FT_TREE_ELT* s = gate("s", a);
    b->addChild(s, true);
    events(s, 2, "s");
    EXPECT_TRUE(layOut());
    EXPECT_EQ(pageRoots, (Names{"top", "s"}));
    EXPECT_EQ(s->page, FT_PAGE_START);
}

TEST_F(LAYOUT_TEST, EveryTopGateIsAPage) {
    params.maxHGates = 3;
    FT_TREE_ELT* t1 = gate("t1");
    events(t1, 2, "a");
    FT_TREE_ELT* t2 = gate("t2");
    events(t2, 2, "b");
    EXPECT_TRUE(layOut());
    EXPECT_EQ(pageRoots, (Names{"t1", "t2"}));
}

TEST_F(LAYOUT_TEST, WideGateAtFirstColumnSendsItsLastSubtreesToPagesOfTheirOwn) {
    params.maxHGates = 4;
    FT_TREE_ELT* top = gate("top");
    events(top, 4, "e");
    FT_TREE_ELT* g = gate("g", top);
    events(g, 1, "g");
    // Five sons, four columns: g is placed first (it has sons), the fifth son has no room.
    EXPECT_TRUE(layOut());
    EXPECT_EQ(sons(top), (Names{"g", "e1", "e2", "e3", "e4"}));
    // e4 lies beyond the width but has no sons, so it does not become a page.
    EXPECT_EQ(pageRoots, (Names{"top"}));

    // Subtrees beyond the page's width: the one without room becomes a page.
    for (const char* name : {"h", "k", "m", "n"})
        events(gate(name, top), 1, name);
    EXPECT_TRUE(layOut());
    // g, h, k and m take columns 1 to 4 and n is the fifth subtree. It still stands before e1
    // because it had no page when the sons were put in order.
    EXPECT_EQ(sons(top), (Names{"g", "h", "k", "m", "n", "e1", "e2", "e3", "e4"}));
    EXPECT_EQ(pageRoots, (Names{"top", "n"}));
    EXPECT_EQ(byName["n"]->page, FT_PAGE_START);
    EXPECT_EQ(byName["m"]->page, FT_PAGE_NONE);
}

TEST_F(LAYOUT_TEST, LoopKeptInTheTreeEndsAPage) {
    // Ten levels are more than this tree needs, so a becomes a page through its two parents, top
    // and b. The link from b back to a ends at that page instead of going round again.
    params.maxVGates = 10;
    FT_TREE_ELT* top = gate("top");
    FT_TREE_ELT* a = gate("a", top);
    FT_TREE_ELT* b = gate("b", a);
    b->addChild(a, true); // a now has two parents
    events(b, 1, "b");
    EXPECT_TRUE(layOut());
    EXPECT_EQ(pageRoots, (Names{"top", "a"}));
}

TEST_F(LAYOUT_TEST, NoLimitNoLayout) {
    FT_TREE_ELT* top = gate("top");
    FT_TREE_ELT* a = gate("a", top);
    FT_TREE_ELT* b = gate("b", a);
    events(b, 2, "b");
    events(top, 1, "e");
    // params keeps its default limits. Under a vertical limit of 3, b would start a page, as in
    // the first test.
    EXPECT_TRUE(ft_layout_pages(*root, params, symbols, nullptr));
    EXPECT_EQ(sons(top), (Names{"a", "e1"}));
    EXPECT_EQ(a->page, FT_PAGE_NONE);
    EXPECT_EQ(b->page, FT_PAGE_NONE);
}

TEST_F(LAYOUT_TEST, PositionErrorsOnlyWhenDrawing) {
    params.maxVGates = 3;
    FT_TREE_ELT* top = gate("top");
    // The grid has ftDrawingColumns columns, 20 by the positions reported below, and no horizontal
    // limit holds the row back. Events 21 and 22 therefore fall outside it.
    events(top, ftDrawingColumns + 2, "e");
    {
        FT_REPORT_CAPTURE capture;
        EXPECT_TRUE(layOut());
        EXPECT_EQ(capture.text(), "");
    }
    FT_REPORT_CAPTURE capture;
    MEMORY_STREAM drawing;
    // A position error is reported but does not make the layout fail.
    EXPECT_TRUE(layOut(drawing.file()));
    EXPECT_EQ(capture.text(), "Error   : Error in a gate position x=21, y=2\n"
                              "Error   : Error in a gate position x=22, y=2\n");
    const std::string text = drawing.text();
    EXPECT_EQ(text.rfind("Page top\n", 0), 0u) << text;
    // A cell is ten characters wide: a letter for the type, the name, the object in parentheses,
    // then dashes to fill up, as in e, e1, (V1) and three dashes.
    EXPECT_NE(text.find("ee1(V1)---ee2(V1)---"), std::string::npos) << text;
}

TEST_F(LAYOUT_TEST, DrawingShowsEachPage) {
    params.maxVGates = 2;
    FT_TREE_ELT* top = gate("top");
    FT_TREE_ELT* a = gate("a", top, FT_TYPE_AND);
    events(a, 2, "a");
    MEMORY_STREAM drawing;
    EXPECT_TRUE(layOut(drawing.file()));
    const std::string text = drawing.text();
    // On top's page a is drawn as a cell without its sons; its own page repeats the cell above
    // them. In the row of links, $ marks the first son and + the start of the next cell, ten
    // characters on.
    EXPECT_NE(text.find("Page top\notop------\n$\n&a--------\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Page a\n&a--------\n$---------+\nea1(V1)---ea2(V1)---\n"),
              std::string::npos)
        << text;
}

TEST_F(LAYOUT_TEST, DeepChainIsCutIntoPagesOfBoundedDepth) {
    params.maxHGates = 3;
    FT_TREE_ELT* g = gate("top");
    for (int i = 1; i <= 3 * ftMaxPageLevels; ++i)
        g = gate(("g" + std::to_string(i)).c_str(), g);
    events(g, 1, "e");
    EXPECT_TRUE(layOut());
    // With M for ftMaxPageLevels: top is level 1 and gN is level N + 1, so g(M - 1) is on the last
    // level of the first page. It is level 1 of its own page, so each further page starts M - 1
    // gates lower. If M were 10, the pages would start at g9, g18 and g27.
    const std::string first = "g" + std::to_string(ftMaxPageLevels - 1);
    const std::string second = "g" + std::to_string(2 * ftMaxPageLevels - 2);
    EXPECT_EQ(pageRoots,
              (Names{"top", first, second, "g" + std::to_string(3 * ftMaxPageLevels - 3)}));
}

} // namespace

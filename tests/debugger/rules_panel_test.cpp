/// @file
/// The reading aid's line cutting and the names a search reads from the stack and the planning.
#include "debugger/rules_panel.h"

#include <gtest/gtest.h>

namespace {

struct CUT_CASE {
    const char* name;
    const char* text;
    const char* shown;
};

class READING_AID_TEST : public ::testing::TestWithParam<CUT_CASE> {};

TEST_P(READING_AID_TEST, CutsAfterCommasAndIndentsByOpenParentheses) {
    EXPECT_EQ(readingAidText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, READING_AID_TEST,
    ::testing::Values(
        // One comma outside parentheses, then one inside a pair: three lines, the last
        // indented by two blanks, every piece keeping its comma.
        CUT_CASE{"outsideThenInside", "a <-- 1,b <-- min(x,y)", "a <-- 1,\nb <-- min(x,\n  y)"},
        CUT_CASE{"noComma", "fed <-- FALSE", "fed <-- FALSE"},
        CUT_CASE{"nested", "f(g(a,b),c)", "f(g(a,\n    b),\n  c)"},
        // A final comma still ends its piece: the line end comes with the next character only.
        CUT_CASE{"finalComma", "a,", "a,"}, CUT_CASE{"commaThenBlank", "a, b", "a,\n b"},
        // More closing than opening parentheses never indents backwards.
        CUT_CASE{"unbalanced", "a),b,(c", "a),\nb,\n(c"}, CUT_CASE{"empty", "", ""}),
    [](const ::testing::TestParamInfo<CUT_CASE>& info) { return info.param.name; });

TEST(SEARCH_NAMES_TEST, AStackRowNamesItsTransitionRuleAndObject) {
    const CSearchNames names = stackSearchNames("breaks DE failure DE P1");
    EXPECT_EQ(names.rule, "failure");
    EXPECT_EQ(names.object, "P1");
    // Without three parts the rule is not known: any rule of the object is looked for.
    const CSearchNames four = stackSearchNames("a DE b DE c DE d");
    EXPECT_EQ(four.object, "c");
    EXPECT_EQ(four.rule, "");
    const CSearchNames one = stackSearchNames("Date 0 - 5");
    EXPECT_EQ(one.object, "");
    EXPECT_EQ(one.rule, "");
}

TEST(SEARCH_NAMES_TEST, AnEnglishStackRowIsCutAtItsOwnSeparator) {
    const CSearchNames names = stackSearchNames("breaks OF failure OF P1", " OF ");
    EXPECT_EQ(names.rule, "failure");
    EXPECT_EQ(names.object, "P1");
    // A French separator inside an English row is part of a name, not a cut.
    const CSearchNames kept = stackSearchNames("a DE b OF c OF d", " OF ");
    EXPECT_EQ(kept.rule, "c");
    EXPECT_EQ(kept.object, "d");
}

TEST(SEARCH_NAMES_TEST, APlanningRowNamesItsRuleAndObject) {
    const CSearchNames timed = planningSearchNames("EXP failure(P1) / breaks");
    EXPECT_EQ(timed.rule, "failure");
    EXPECT_EQ(timed.object, "P1");
    const CSearchNames instantaneous = planningSearchNames("start(P2)");
    EXPECT_EQ(instantaneous.rule, "start");
    EXPECT_EQ(instantaneous.object, "P2");
    const CSearchNames date = planningSearchNames("Date : 0");
    EXPECT_EQ(date.rule, "");
    EXPECT_EQ(date.object, "");
}

} // namespace

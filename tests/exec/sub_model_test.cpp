/// @file
/// Sub-model construction: selection by groups, stages, kind flags, and the indexing of
/// assignments by attribute for models completed with the optimisation flag.
#include "engine_test_support.h"

#include <string>
#include <vector>

namespace {

// Rules are known by their number in source order, counted from 1: o1 to o6 are occurrences 1 to
// 6, r1 to r4 are interactions 1 to 4. The expected lists below depend on that order, so a rule
// inserted here shifts them. o6 and r3 have no GROUP clause, and gNone is declared but given to no
// rule.
const char* const groupsModel =
    "STEPS_ORDER first ;\n"
    "            second LABEL \"two\" 3 CONDITION go(GLOBAL) ;\n"
    "            third ;\n"
    "GROUP_NAMES gE ; gC ; gM ; gNone ;\n"
    "GLOBAL\n"
    "  ATTRIBUTE go = TRUE DOMAIN BOOLEAN ;\n"
    "            x = FALSE DOMAIN BOOLEAN ;\n"
    "            y = 0 DOMAIN INTEGER ;\n"
    "  OCCURRENCE\n"
    "    o1 GROUP gE MAY_OCCUR FAULT a DIST EXP (0.1) ;\n"
    "    o2 GROUP gE MAY_OCCUR FAULT b DIST WEI (1, 2.0, 3.0, 4.0) ;\n"
    "    o3 GROUP gC MAY_OCCUR TRANSITION c DIST C_T (5.0) ;\n"
    "    o4 GROUP gC MAY_OCCUR FAULT d DIST INS (0.5) OR_ELSE TRANSITION e ;\n"
    "    o5 GROUP gM MAY_OCCUR TRANSITION f DIST C_T_M (2.0) ;\n"
    "    o6 MAY_OCCUR REPAIR g DIST EXP (0.2) ;\n"
    "  INTERACTION\n"
    "    r1 STEP first GROUP gE THEN x ;\n"
    "    r2 STEP first second GROUP gC THEN y <-- 1 ;\n"
    "    r3 STEP second THEN x <-- FALSE ;\n"
    "    r4 STEP first GROUP gE gM THEN y <-- 2 ;\n";

using NUMBERS = std::vector<RECORD_NUMBER>;

class SubModel : public ENGINE_TEST {
protected:
    void SetUp() override {
        ENGINE_TEST::SetUp();
        ASSERT_TRUE(load(groupsModel));
    }

    // Captures the messages of one construction only: each call replaces messages_, so a test that
    // builds twice reads what the second build said.
    bool build(const std::vector<std::string>& groups, bool selectOccurrences = true) {
        REPORT_CAPTURE capture;
        const bool ok = model->buildSubModel(groups, selectOccurrences);
        messages_ = capture.text();
        return ok;
    }

    std::string messages_;
};

TEST_F(SubModel, GroupsSelectRulesAndKindFlags) {
    // Each row gives the groups asked for, the occurrence numbers expected, the kind flags, and
    // the rules of stages first and second. r2 names both steps, so selecting gC puts rule 2 in
    // both lists. r4 belongs to gE and gM, so either group brings in rule 4, and asking for both,
    // or for gE twice, lists it once.
    const struct {
        std::vector<std::string> groups;
        NUMBERS occurrences;
        // The flags are the union of the laws selected. EXP gives 2, WEI and C_T_M both give 8,
        // and C_T with INS give 5 together. So gE is 2 | 8 = 10, gE with gM is still 10 because 8
        // is already set, and all six occurrences give 2 | 8 | 5 = 15.
        std::uint32_t kinds;
        NUMBERS first, second;
    } cases[] = {
        {{}, {1, 2, 3, 4, 5, 6}, 15, {1, 2, 4}, {2, 3}}, // no group: everything
        {{"ALL"}, {1, 2, 3, 4, 5, 6}, 15, {1, 2, 4}, {2, 3}},
        {{"gE"}, {1, 2}, 10, {1, 4}, {}}, // exponential and Weibull
        {{"gC"}, {3, 4}, 5, {2}, {2}},    // constant time and instantaneous
        {{"gM"}, {5}, 8, {4}, {}},        // C_T_M counts as another law
        {{"gE", "gM"}, {1, 2, 5}, 10, {1, 4}, {}},
        {{"gE", "gE"}, {1, 2}, 10, {1, 4}, {}},
        {{"gNone"}, {}, 0, {}, {}},
        {{"WITHOUT_NAME"}, {6}, 2, {}, {3}}, // the rules given no group
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.groups.empty() ? std::string("(none)") : c.groups.front());
        // The same model is rebuilt for each row, so a construction must replace the previous
        // selection. After the rows giving 10, the gNone row expects flags 0 and empty lists,
        // which leftovers would break.
        ASSERT_TRUE(build(c.groups));
        EXPECT_EQ(messages_, "");
        EXPECT_EQ(model->selectedOccurrences, c.occurrences);
        EXPECT_EQ(model->kindFlags, c.kinds);
        // Stages exist for every step of STEPS_ORDER even when no rule was selected. This is an
        // ASSERT because the lines after it index the three of them.
        ASSERT_EQ(model->stages.size(), 3u);
        EXPECT_EQ(model->stages[0].rules, c.first);
        EXPECT_EQ(model->stages[1].rules, c.second);
        EXPECT_TRUE(model->stages[2].rules.empty());
    }
}

TEST_F(SubModel, StagesKeepTheStepsOrderAndFields) {
    // A value other than the default, so that the next check shows the construction putting the
    // default back.
    model->maxTurns = 12;
    ASSERT_TRUE(build({}));
    EXPECT_EQ(model->maxTurns, TLV_MODEL::defaultMaxTurns);
    const char* names[] = {"first", "second", "third"};
    for (std::size_t s = 0; s < 3; ++s) {
        const SUB_MODEL_STAGE& stage = model->stages[s];
        EXPECT_STREQ(model->symbols.text(stage.name), names[s]);
        // Stage numbers start at 1 while the vector starts at 0: stages[2] is stage 3.
        EXPECT_EQ(stage.number, s + 1);
        EXPECT_EQ(stage.condition, model->steps[s].condition);
        EXPECT_TRUE(stage.attributeOrder.empty());
    }
    EXPECT_EQ(model->stages[0].turnCount, 0);
    EXPECT_EQ(model->stages[0].condition, 0u);
    // The 3 written after the label in STEPS_ORDER. A step that gives no number has a turn count
    // of 0, and one without CONDITION has condition 0, as stages[0] shows.
    EXPECT_EQ(model->stages[1].turnCount, 3);
    EXPECT_NE(model->stages[1].condition, 0u);
}

TEST_F(SubModel, AnUnknownGroupStopsTheConstruction) {
    // The names are checked up to the first unknown one: "nope" is reported and "unknown too" gets
    // no message. gE is valid and comes first, yet nothing of it may be selected.
    EXPECT_FALSE(build({"gE", "nope", "unknown too"}));
    EXPECT_EQ(messages_, "Error   : Unknown group : nope.\n");
    EXPECT_TRUE(model->stages.empty());
    EXPECT_TRUE(model->selectedOccurrences.empty());
    EXPECT_EQ(model->kindFlags, 0u);
    // A name of the model that is not a group is unknown as a group.
    EXPECT_FALSE(build({"go"}));
    EXPECT_EQ(messages_, "Error   : Unknown group : go.\n");
}

TEST_F(SubModel, GroupsGivenByIdentifier) {
    REPORT_CAPTURE capture;
    // The overload taking symbols instead of text. It follows the same rules, and its message
    // names the symbol's text.
    EXPECT_TRUE(model->buildSubModel(std::vector<SYMBOL>{model->symbols.find("gC")}, true));
    EXPECT_EQ(model->selectedOccurrences, (NUMBERS{3, 4}));
    EXPECT_FALSE(model->buildSubModel(std::vector<SYMBOL>{model->symbols.find("x")}, true));
    // One capture covers both calls, so this also shows that the successful one reported nothing.
    EXPECT_EQ(capture.text(), "Error   : Unknown group : x.\n");
}

TEST_F(SubModel, WithoutTheSelectFlagOnlyKindFlagsAreSet) {
    // Without the flag the groups still decide the kinds, 5 for gC as in the table of cases, but
    // neither the occurrence list nor the stages are filled.
    ASSERT_TRUE(build({"gC"}, false));
    EXPECT_EQ(model->kindFlags, 5u);
    EXPECT_TRUE(model->selectedOccurrences.empty());
    EXPECT_TRUE(model->stages.empty());
}

TEST_F(SubModel, RulesWithoutGroupSetAreAlwaysSelected) {
    // Rules added to a loaded model (the fault-tree generator's) carry no group set.
    model->occurrences[0].group_set = 0;
    // A group set of 0 is not the same as having no GROUP clause in the source. o6 has no clause,
    // but it belongs to WITHOUT_NAME and is left out when gM is asked for, whereas a rule with set
    // 0 is taken whatever the groups.
    model->interactions[0].group_set = 0;
    ASSERT_TRUE(build({"gM"}));
    EXPECT_EQ(model->selectedOccurrences, (NUMBERS{1, 5}));
    // The 2 of o1's EXP, selected because its set is 0, with the 8 of o5's C_T_M.
    EXPECT_EQ(model->kindFlags, 10u);
    EXPECT_EQ(model->stages[0].rules, (NUMBERS{1, 4}));
}

// With gE selected, r1 assigns x and r4 assigns y. The variable part is then one 4-byte word for
// the booleans and 4 bytes for the integer, 8 in all.
TEST_F(SubModel, TheReferenceLayoutFollowsTheSubModel) {
    ASSERT_TRUE(build({"gE"}));
    // Building the sub-model leaves no reference values: the layout is a separate step that comes
    // after it.
    EXPECT_TRUE(model->referenceValues.empty());
    ASSERT_TRUE(model->layoutReferenceValues());
    EXPECT_FALSE(model->referenceValues.empty());
    EXPECT_EQ(model->referenceValues.expressions(), &model->evalExpressions);
    EXPECT_EQ(model->referenceValues.systems(), &model->equationTables);
    // x and y are assigned by rules, go is not.
    EXPECT_EQ(model->referenceValues.variableSize(), 8u);
    // go is declared as an ATTRIBUTE, but the block follows from use: what no rule assigns is
    // stored with the constants.
    EXPECT_EQ(blockOf(attribute("GLOBAL", "go")), BLOCK_CONSTANT);
}

/// Assignments indexed by attribute: the rule without name first, then the stage's order.
class AttributeOrder : public ENGINE_TEST {};

// Stage first runs r1, r2 and r3, but r3 loses its name below and so is taken first. It gives w
// and x, then r1 adds y and z, and r2 adds nothing new: w, x, y, z. Stage second has r3 alone: w,
// x.
TEST_F(AttributeOrder, StagesListTheirAttributesInFirstAssignmentOrder) {
    ASSERT_TRUE(load("STEPS_ORDER first ; second ;\n"
                     "GLOBAL\n"
                     "  ATTRIBUTE c = TRUE DOMAIN BOOLEAN ;\n"
                     "            x = FALSE DOMAIN BOOLEAN ;\n"
                     "            y = 0 DOMAIN INTEGER ;\n"
                     "            z = 0.0 DOMAIN REAL ;\n"
                     "            w = FALSE DOMAIN BOOLEAN ;\n"
                     "  INTERACTION\n"
                     "    r1 STEP first IF c THEN x <-- TRUE, y <-- 1, x <-- FALSE\n"
                     "                       ELSE z <-- 2.0, y <-- 3 ;\n"
                     "    r2 STEP first THEN z <-- 1.0, w ;\n"
                     "    r3 STEP first second THEN w <-- FALSE, x <-- TRUE ;\n"));
    // The initial-values rule the fault-tree generator appends has no name.
    model->interactions[2].name = 0;
    // Set before the model is completed, since the completion is what fills the lists. The next
    // test leaves it unset and finds them empty.
    model->optimise = true;
    ASSERT_TRUE(prepare());
    ASSERT_TRUE(model->completeModel(true));

    // Turns a name into the attribute's position in the table, which is how both attributeOrder
    // and attributeRules refer to attributes.
    auto index = [this](const char* name) {
        return static_cast<std::uint32_t>(model->attributes.indexOf(attribute("GLOBAL", name)));
    };
    // The action lists hold record numbers. Expectations are written through them, in source
    // order, instead of with fixed numbers: then1 is x, y, x, else1 is z, y, then2 is z, w and
    // then3 is w, x.
    const std::vector<RECORD_NUMBER>& then1 = model->interactions[0].then_actions;
    const std::vector<RECORD_NUMBER>& else1 = model->interactions[0].else_actions;
    const std::vector<RECORD_NUMBER>& then2 = model->interactions[1].then_actions;
    const std::vector<RECORD_NUMBER>& then3 = model->interactions[2].then_actions;

    EXPECT_EQ(model->stages[0].attributeOrder,
              (std::vector<std::uint32_t>{index("w"), index("x"), index("y"), index("z")}));
    EXPECT_EQ(model->stages[1].attributeOrder,
              (std::vector<std::uint32_t>{index("w"), index("x")}));

    // Flattens each entry to {rule, then action, else action} so that whole lists compare at once.
    // An action of 0 means that this branch of the rule does not assign the attribute.
    auto rules = [this, &index](const char* name, RECORD_NUMBER stage) {
        std::vector<std::vector<RECORD_NUMBER>> out;
        for (const ATTRIBUTE_RULE& r : model->attributeRules(index(name), stage))
            out.push_back({r.rule, r.thenAction, r.elseAction});
        return out;
    };
    using LIST = std::vector<std::vector<RECORD_NUMBER>>;
    // A later assignment of the same rule replaces an earlier one.
    EXPECT_EQ(rules("x", 1), (LIST{{3, then3[1], 0}, {1, then1[2], 0}}));
    // Both branches of r1 assign y, which makes one entry holding the two actions, not two
    // entries.
    EXPECT_EQ(rules("y", 1), (LIST{{1, then1[1], else1[1]}}));
    // r1 assigns z in its ELSE branch only, hence the 0 in the then place; r2 follows with its
    // THEN action.
    EXPECT_EQ(rules("z", 1), (LIST{{1, 0, else1[0]}, {2, then2[0], 0}}));
    // Rule 3 comes first here although it is written last. Being without a name changes its place
    // in the list, not its number.
    EXPECT_EQ(rules("w", 1), (LIST{{3, then3[0], 0}, {2, then2[1], 0}}));
    EXPECT_EQ(rules("w", 2), (LIST{{3, then3[0], 0}}));
    // c is only read, in the condition of r1, so no rule is listed for it.
    EXPECT_TRUE(rules("c", 1).empty());
    EXPECT_TRUE(rules("y", 2).empty());
}

TEST_F(AttributeOrder, ModelsCompletedWithoutOptimisationHaveNone) {
    ASSERT_TRUE(load("STEPS_ORDER s ;\nGLOBAL\n  ATTRIBUTE x = FALSE DOMAIN BOOLEAN ;\n"
                     "  INTERACTION r STEP s THEN x ;\n"));
    ASSERT_TRUE(prepare());
    ASSERT_TRUE(model->completeModel(true));
    EXPECT_TRUE(model->stages[0].attributeOrder.empty());
    // Asking for attribute 0 in stage 1 when no index was made gives an empty list.
    EXPECT_TRUE(model->attributeRules(0, 1).empty());
}

} // namespace

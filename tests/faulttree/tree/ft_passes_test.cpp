/// @file
/// The passes over the finished tree: simplification in its three modes, reductions by gate
/// type, merging bounded by the sons limit, coherency, loops kept or cut, and trees deeper than
/// the machine stack would allow a recursive walk.
#include "foundations/platform/machine_stack.h"
#include "ft_tree_test_support.h"

namespace {

class PASSES : public TREE_TEST {
protected:
    /// The condition gate of a rule, wherever the passes left it (it may have left the tree).
    const FT_TREE_ELT* conditionGate(const std::string& rule) const {
        for (const auto& e : builder->tree().elements())
            if (e->isShared() && e->rule != nullptr && !e->rule->occurrence &&
                e->attribute == nullptr && text(e->rule->name) == rule)
                return e;
        ADD_FAILURE() << "no condition gate for " << rule;
        return nullptr;
    }
    /// What the top event is under every combination of the failures named.
    std::vector<bool> truthTable(const std::vector<std::string>& events) const {
        std::vector<bool> out;
        for (unsigned mask = 0; mask < (1u << events.size()); ++mask) {
            out.push_back(evaluateTest(0, fired_failures(events, mask)));
        }
        return out;
    }
    /// True when an element reachable from the top is reachable from itself.
    bool hasCycle() const {
        std::map<const FT_TREE_ELT*, int> state; // 1 on the path, 2 done
        struct FRAME {
            const FT_TREE_ELT* e;
            std::size_t next;
        };
        std::vector<FRAME> frames{FRAME{builder->root(), 0}};
        state[builder->root()] = 1;
        while (!frames.empty()) {
            FRAME& f = frames.back();
            if (f.next < f.e->children.size()) {
                const FT_TREE_ELT* c = f.e->children[f.next++].element();
                if (state[c] == 1)
                    return true;
                if (state[c] == 0) {
                    state[c] = 1;
                    frames.push_back(FRAME{c, 0});
                }
                continue;
            }
            state[f.e] = 2;
            frames.pop_back();
        }
        return false;
    }
    TREE_OPTIONS total() const {
        TREE_OPTIONS o;
        o.simplification = FT_MODE_TOTAL;
        return o;
    }
};

const std::vector<std::string> threeFailures = {"A.breaks", "B.breaks", "C.breaks"};

// --- simplification modes ---

struct MODE_CASE {
    std::int32_t simplification;
    bool singleSonGates; // some gate below the top keeps one son
    bool constants;      // some constant stays in the tree
};

class SIMPLIFICATION_MODE : public PASSES, public ::testing::WithParamInterface<MODE_CASE> {};

TEST_P(SIMPLIFICATION_MODE, WhatStaysInTheTree) {
    const MODE_CASE& c = GetParam();
    TREE_OPTIONS options;
    options.simplification = c.simplification;
    ASSERT_TRUE(run(tree_fixture("pumps_two_stages.tv"), {"GLOBAL.unfed"}, options));
    ASSERT_TRUE(built) << messages_;
    bool single = false;
    bool constants = false;
    for (FT_TREE_ELT* e : reachable(topGate())) {
        if (e != topGate() && (e->type == FT_TYPE_OR || e->type == FT_TYPE_AND) &&
            e->sonCount() == 1)
            single = true;
        if (e->isConstant())
            constants = true;
        EXPECT_FALSE(e->deleted) << nameOf(e);
    }
    EXPECT_EQ(single, c.singleSonGates);
    EXPECT_EQ(constants, c.constants);
    // Whatever the mode, the tree stands for the same function.
    const std::vector<std::string> events = {"P1.breaks", "P2.breaks", "V.sticks"};
    const std::vector<bool> expected = {false, false, false, true, true, true, true, true};
    EXPECT_EQ(truthTable(events), expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, SIMPLIFICATION_MODE,
                         ::testing::Values(MODE_CASE{FT_MODE_NONE, true, true},
                                           MODE_CASE{FT_MODE_PARTIAL, false, true},
                                           MODE_CASE{FT_MODE_TOTAL, false, false}));

// --- constant top events ---

struct CONSTANT_CASE {
    const char* attribute;
    std::int32_t simplification;
    std::int32_t value; // FT_TYPE_TRUE or FT_TYPE_FALSE
};

class CONSTANT_TOP : public PASSES, public ::testing::WithParamInterface<CONSTANT_CASE> {};

TEST_P(CONSTANT_TOP, EndsAsTheConstant) {
    const CONSTANT_CASE& c = GetParam();
    TREE_OPTIONS options;
    options.simplification = c.simplification;
    ASSERT_TRUE(
        run(tree_fixture("reductions.tv"), {std::string("GLOBAL.") + c.attribute}, options));
    ASSERT_TRUE(built) << messages_;
    const FT_TREE_ELT* top = topGate();
    if (c.simplification == FT_MODE_NONE) {
        // As built: the top gate, its one pending child, and the explanation below it.
        ASSERT_EQ(top->sonCount(), 1u);
        ASSERT_EQ(top->children[0].element()->sonCount(), 1u);
        bool reached = false;
        for (FT_TREE_ELT* e : reachable(top->children[0].element()))
            reached = reached || e->type == c.value;
        EXPECT_TRUE(reached);
    } else {
        // The top gate gave its place, and its name, to the constant.
        EXPECT_EQ(top->type, c.value);
        EXPECT_EQ(nameOf(top), c.attribute);
        EXPECT_EQ(top->page, FT_PAGE_TOP);
    }
}

INSTANTIATE_TEST_SUITE_P(Attributes, CONSTANT_TOP,
                         ::testing::Values(
                             // Assigned TRUE by a rule whose condition is true.
                             CONSTANT_CASE{"t_sure", FT_MODE_NONE, FT_TYPE_TRUE},
                             CONSTANT_CASE{"t_sure", FT_MODE_TOTAL, FT_TYPE_TRUE},
                             CONSTANT_CASE{"t_sure", FT_MODE_PARTIAL, FT_TYPE_TRUE},
                             // Assigned by no rule: its initial value.
                             CONSTANT_CASE{"always", FT_MODE_NONE, FT_TYPE_TRUE},
                             CONSTANT_CASE{"never", FT_MODE_TOTAL, FT_TYPE_FALSE}));

// --- reductions by type ---

TEST_F(PASSES, OrWithATrueSonBecomesTrue) {
    ASSERT_TRUE(run(tree_fixture("reductions.tv"), {"GLOBAL.t_or_true"}, total()));
    ASSERT_TRUE(built) << messages_;
    const FT_TREE_ELT* c = conditionGate("r_or_true");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->type, FT_TYPE_TRUE);
    EXPECT_TRUE(c->children.empty());
    EXPECT_TRUE(reachableOfType(topGate(), FT_TYPE_BASIC_EVENT).empty());
    EXPECT_EQ(truthTable({"A.breaks"}), (std::vector<bool>{true, true}));
}

TEST_F(PASSES, AndWithAFalseSonBecomesFalse) {
    ASSERT_TRUE(run(tree_fixture("reductions.tv"), {"GLOBAL.t_and_false"}, total()));
    ASSERT_TRUE(built) << messages_;
    const FT_TREE_ELT* c = conditionGate("r_and_false");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->type, FT_TYPE_FALSE);
    EXPECT_TRUE(reachableOfType(topGate(), FT_TYPE_BASIC_EVENT).empty());
    EXPECT_EQ(truthTable({"A.breaks"}), (std::vector<bool>{false, false}));
}

struct MERGE_CASE {
    std::int32_t maxSons;
    std::size_t topSons; // sons of the gate under the top
    bool nested;         // one of them is an OR of two
};

class MERGING : public PASSES, public ::testing::WithParamInterface<MERGE_CASE> {};

TEST_P(MERGING, NestedOrsMergeWithinTheSonsLimit) {
    const MERGE_CASE& c = GetParam();
    TREE_OPTIONS options = total();
    options.maxSonsGate = c.maxSons;
    ASSERT_TRUE(run(tree_fixture("reductions.tv"), {"GLOBAL.t_flat"}, options));
    ASSERT_TRUE(built) << messages_;
    // The top gate took the place of its single son: it is the condition's OR.
    const FT_TREE_ELT* g = topGate();
    ASSERT_EQ(g->type, FT_TYPE_OR);
    ASSERT_EQ(g->sonCount(), c.topSons);
    bool nested = false;
    for (const FT_TREE_LINK& l : g->children) {
        EXPECT_TRUE(l.positive());
        if (l.element()->type == FT_TYPE_OR) {
            nested = true;
            EXPECT_EQ(l.element()->sonCount(), 2u);
        } else {
            EXPECT_EQ(l.element()->type, FT_TYPE_BASIC_EVENT);
        }
    }
    EXPECT_EQ(nested, c.nested);
    EXPECT_EQ(linkDisagreement(), "");
    EXPECT_EQ(truthTable(threeFailures),
              (std::vector<bool>{false, true, true, true, true, true, true, true}));
}

INSTANTIATE_TEST_SUITE_P(Limits, MERGING,
                         ::testing::Values(MERGE_CASE{0, 3, false}, MERGE_CASE{3, 3, false},
                                           MERGE_CASE{2, 2, true}));

TEST_F(PASSES, TwoOutOfThreeWithATrueSonBecomesAnOrOfTheOthers) {
    ASSERT_TRUE(run(tree_fixture("reductions.tv"), {"GLOBAL.t_vote"}, total()));
    ASSERT_TRUE(built) << messages_;
    EXPECT_TRUE(reachableOfType(topGate(), FT_TYPE_K_OUT_OF_N).empty());
    const FT_TREE_ELT* g = topGate();
    ASSERT_EQ(g->type, FT_TYPE_OR);
    ASSERT_EQ(g->sonCount(), 2u);
    for (const FT_TREE_LINK& l : g->children) {
        EXPECT_TRUE(l.positive());
        EXPECT_EQ(l.element()->type, FT_TYPE_BASIC_EVENT);
    }
    EXPECT_EQ(truthTable({"A.breaks", "B.breaks"}), (std::vector<bool>{false, true, true, true}));
}

TEST_F(PASSES, TwoOutOfThreeConstantCountIsOneVoteGate) {
    ASSERT_TRUE(run(tree_fixture("two_of_three.tv"), {"GLOBAL.failed"}, total()));
    ASSERT_TRUE(built) << messages_;
    const FT_TREE_ELT* g = topGate();
    ASSERT_EQ(g->type, FT_TYPE_K_OUT_OF_N);
    EXPECT_EQ(g->k, 2);
    ASSERT_EQ(g->sonCount(), 3u);
    EXPECT_EQ(reachableOfType(topGate(), FT_TYPE_K_OUT_OF_N).size(), 1u);
}

// --- coherency ---

struct COHERENCY_CASE {
    std::int32_t coherency;
    std::int32_t simplification; // a total one merges negated gates on its own
    bool negatedGates;           // some negated link to a gate stays
    bool negatedEvents;          // some negated link to a basic event stays
    bool events;                 // basic events stay at all
};

class COHERENCY : public PASSES, public ::testing::WithParamInterface<COHERENCY_CASE> {};

TEST_P(COHERENCY, NegationsPushedDownToTheLeaves) {
    const COHERENCY_CASE& c = GetParam();
    TREE_OPTIONS options;
    options.simplification = c.simplification;
    options.coherency = c.coherency;
    // NOT(NOT ok(A) OR NOT ok(B)): A and B both work.
    ASSERT_TRUE(run(tree_fixture("reductions.tv"), {"GLOBAL.t_works"}, options));
    ASSERT_TRUE(built) << messages_;
    bool negatedGates = false;
    bool negatedEvents = false;
    for (FT_TREE_ELT* e : reachable(builder->root()))
        for (const FT_TREE_LINK& l : e->children)
            if (!l.positive())
                (l.element()->type == FT_TYPE_BASIC_EVENT ? negatedEvents : negatedGates) = true;
    EXPECT_EQ(negatedGates, c.negatedGates);
    EXPECT_EQ(negatedEvents, c.negatedEvents);
    EXPECT_EQ(!reachableOfType(topGate(), FT_TYPE_BASIC_EVENT).empty(), c.events);
    EXPECT_EQ(linkDisagreement(), "");
    if (c.coherency == FT_MODE_PARTIAL && c.simplification == FT_MODE_TOTAL) {
        // AND(NOT a, NOT b).
        const FT_TREE_ELT* g = topGate();
        EXPECT_EQ(g->type, FT_TYPE_AND);
        EXPECT_EQ(g->sonCount(), 2u);
    }
    // A negated failure taken as certain makes the top certain; otherwise the logic holds.
    const std::vector<bool> expected = c.coherency == FT_MODE_TOTAL
                                           ? std::vector<bool>{true, true, true, true}
                                           : std::vector<bool>{true, false, false, false};
    EXPECT_EQ(truthTable({"A.breaks", "B.breaks"}), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, COHERENCY,
    ::testing::Values(COHERENCY_CASE{FT_MODE_NONE, FT_MODE_PARTIAL, true, false, true},
                      COHERENCY_CASE{FT_MODE_PARTIAL, FT_MODE_PARTIAL, false, true, true},
                      COHERENCY_CASE{FT_MODE_PARTIAL, FT_MODE_TOTAL, false, true, true},
                      COHERENCY_CASE{FT_MODE_TOTAL, FT_MODE_TOTAL, false, false, false}));

// --- loops ---

TEST_F(PASSES, LoopKeptIsACycleInTheTree) {
    for (std::int32_t mode : {FT_MODE_NONE, FT_MODE_PARTIAL, FT_MODE_TOTAL}) {
        TREE_OPTIONS options;
        options.simplification = mode;
        options.coherency = mode;
        options.unloop = false;
        ASSERT_TRUE(run(tree_fixture("loop.tv"), {"GLOBAL.x"}, options));
        ASSERT_TRUE(built) << messages_;
        EXPECT_TRUE(builder->loopKept()) << mode;
        EXPECT_TRUE(hasCycle()) << mode;
    }
}

TEST_F(PASSES, LoopCutIsADeferredCopyExplainedInTheNextStage) {
    TREE_OPTIONS options;
    options.unloop = true;
    ASSERT_TRUE(run(tree_fixture("loop.tv"), {"GLOBAL.x"}, options));
    ASSERT_TRUE(built) << messages_;
    EXPECT_FALSE(builder->loopKept());
    EXPECT_FALSE(hasCycle());
    // The gate first explaining x in the stage, and its copy standing for x where the loop
    // was cut; the copy was explained once, in the next stage.
    std::vector<FT_TREE_ELT*> gates;
    for (FT_TREE_ELT* e : explaining(builder->root(), "GLOBAL", "x"))
        if (e->isShared())
            gates.push_back(e);
    ASSERT_GE(gates.size(), 2u);
    std::size_t heads = 0;
    for (const auto& e : builder->tree().elements()) {
        if (!e->isShared())
            continue;
        const auto* head = static_cast<const FT_TREE_ELT_RECUP*>(e);
        if (head->attribute == nullptr || text(head->attribute->attributeName) != "x" ||
            head->affected().empty())
            continue;
        // The gate at which the loop was cut heads the elements the loop touched, itself
        // included; its deferred copy stands for x below it and was explained later.
        ++heads;
        EXPECT_NE(std::find(head->affected().begin(), head->affected().end(), head),
                  head->affected().end());
        const FT_TREE_ELT_RECUP* copy = head->deferredCopy;
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, head);
        EXPECT_EQ(copy->attribute, head->attribute);
        EXPECT_FALSE(copy->parents.empty());
        EXPECT_TRUE(copy->sonCount() > 0 || copy->isConstant());
        EXPECT_GT(copy->explainedRound, head->explainedRound);
    }
    EXPECT_GE(heads, 1u);
    TREE_OPTIONS simplified = options;
    simplified.simplification = FT_MODE_TOTAL;
    simplified.coherency = FT_MODE_PARTIAL;
    ASSERT_TRUE(run(tree_fixture("loop.tv"), {"GLOBAL.x"}, simplified));
    ASSERT_TRUE(built) << messages_;
    EXPECT_EQ(truthTable({"A.breaks"}), (std::vector<bool>{false, true}));
}

TEST_F(PASSES, ALoopCopyLeftInItsStageIsNotTakenByALaterStage) {
    for (const std::int32_t simplification : {FT_MODE_NONE, FT_MODE_TOTAL}) {
        SCOPED_TRACE(simplification);
        TREE_OPTIONS options;
        options.simplification = simplification;
        options.unloop = true;
        ASSERT_TRUE(run(tree_fixture("loop_copy.tv"), {"GLOBAL.n4"}, options));
        ASSERT_TRUE(built) << messages_;
        EXPECT_FALSE(builder->loopKept());
        EXPECT_FALSE(hasCycle());
        // n4 starts true and no rule makes it false.
        EXPECT_EQ(truthTable({"A.breaks"}), (std::vector<bool>{true, true}));
    }
}

TEST_F(PASSES, TotalCoherencyCoversTheFunctionWhenADualIsBuiltAfterItsGate) {
    // n6 is lost when C, E and F are: the tree of total coherency, which takes every negated
    // failure for certain, must hold at least there; partial coherency keeps the function.
    const std::vector<std::string> events{"C.breaks", "E.breaks", "F.breaks"};
    std::vector<bool> function(8, false);
    function[7] = true;
    for (const std::int32_t coherency : {FT_MODE_PARTIAL, FT_MODE_TOTAL}) {
        SCOPED_TRACE(coherency);
        TREE_OPTIONS options = total();
        options.coherency = coherency;
        ASSERT_TRUE(run(tree_fixture("coherency_shared.tv"), {"GLOBAL.n6"}, options));
        ASSERT_TRUE(built) << messages_;
        const std::vector<bool> tree = truthTable(events);
        if (coherency == FT_MODE_PARTIAL) {
            EXPECT_EQ(tree, function);
            continue;
        }
        for (std::size_t i = 0; i < function.size(); ++i)
            EXPECT_TRUE(!function[i] || tree[i]) << "combination " << i;
        // E working is certain, so the tree keeps C and E: true once both fail.
        EXPECT_EQ(tree, (std::vector<bool>{false, false, false, true, false, false, false, true}));
    }
}

TEST_F(PASSES, LoopHeadIsReusedOnlyOutsideTheLoop) {
    TREE_OPTIONS options;
    options.unloop = true;
    // x cuts the loop; then z, which the loop did not touch, and y, which it did, ask for x
    // in the same stage.
    ASSERT_TRUE(run(tree_fixture("loop.tv"), {"GLOBAL.x", "GLOBAL.z", "GLOBAL.y"}, options));
    ASSERT_TRUE(built) << messages_;
    const FT_TREE_ELT_RECUP* head = nullptr;
    std::vector<const FT_TREE_ELT*> setY;
    const FT_TREE_ELT* setZ = nullptr;
    for (const auto& e : builder->tree().elements()) {
        if (!e->isShared())
            continue;
        const auto* shared = static_cast<const FT_TREE_ELT_RECUP*>(e);
        if (head == nullptr && shared->attribute != nullptr &&
            text(shared->attribute->attributeName) == "x" && !shared->affected().empty())
            head = shared;
        if (shared->rule != nullptr && shared->attribute == nullptr &&
            text(shared->rule->name) == "set_y")
            setY.push_back(shared);
        if (setZ == nullptr && shared->rule != nullptr && shared->attribute == nullptr &&
            text(shared->rule->name) == "set_z")
            setZ = shared;
    }
    ASSERT_NE(head, nullptr);
    ASSERT_NE(setZ, nullptr);
    // The condition of set_z is x: its one son is the loop head itself.
    ASSERT_EQ(setZ->children.size(), 1u);
    EXPECT_EQ(setZ->children[0].element(), head);
    // The condition of set_y, asked again for y, gets an explanation of x of its own.
    ASSERT_GE(setY.size(), 2u);
    const FT_TREE_ELT* again = setY[1];
    ASSERT_EQ(again->children.size(), 2u); // x OR NOT ok(A)
    const FT_TREE_ELT* operand = again->children[0].element();
    ASSERT_EQ(operand->children.size(), 1u);
    const FT_TREE_ELT* x = operand->children[0].element();
    EXPECT_NE(x, head);
    ASSERT_NE(x->attribute, nullptr);
    EXPECT_EQ(text(x->attribute->attributeName), "x");
}

// --- depth ---

/// `count` components whose failures one condition ORs together, beside a sum of `count`
/// integer attributes that no rule assigns.
std::string wideModel(int count) {
    std::string text =
        "STEPS_ORDER\n  logic ;\n\nCLASS Component ;\n\nGLOBAL\n  CONSTANT\n"
        "    lambda = 1.0E-4 DOMAIN REAL ;\n  ATTRIBUTE\n"
        "    failed = FALSE DOMAIN BOOLEAN ;\n    positive = FALSE DOMAIN BOOLEAN ;\n";
    for (int i = 1; i <= count; ++i)
        text += "    n" + std::to_string(i) + " = 0 DOMAIN INTEGER ;\n";
    text += "  INTERACTION\n    any STEP logic IF NOT ok(C1)";
    for (int i = 2; i <= count; ++i)
        text += " OR NOT ok(C" + std::to_string(i) + ")";
    text += " THEN failed <-- TRUE ;\n    sum STEP logic IF n1";
    for (int i = 2; i <= count; ++i)
        text += " + n" + std::to_string(i);
    text += " > 0 THEN positive <-- TRUE ;\n";
    for (int i = 1; i <= count; ++i)
        text += "\nOBJECT C" + std::to_string(i) +
                " IS_A Component ;\n  ATTRIBUTE\n    ok = TRUE DOMAIN BOOLEAN ;\n"
                "  OCCURRENCE\n    failure IF ok MAY_OCCUR FAULT breaks DIST EXP (lambda) "
                "INDUCING ok <-- FALSE ;\n";
    return text;
}

TEST_F(PASSES, WideExpressionsCostNoDepth) {
    constexpr int count = 3000; // beyond the depth limit, were each term a level
    TREE_OPTIONS options = total();
    options.coherency = FT_MODE_PARTIAL;
    ASSERT_TRUE(run(wideModel(count), {"GLOBAL.failed", "GLOBAL.positive"}, options));
    ASSERT_TRUE(built) << messages_;
    // One OR of every failure once merged; the sum is decided by the initial values.
    const FT_TREE_ELT* any = topGate(0);
    EXPECT_EQ(any->type, FT_TYPE_OR);
    EXPECT_EQ(reachableOfType(topGate(0), FT_TYPE_BASIC_EVENT).size(),
              static_cast<std::size_t>(count));
    std::map<std::string, bool> fired;
    for (int i = 1; i <= count; ++i)
        fired["C" + std::to_string(i) + ".breaks"] = false;
    EXPECT_FALSE(evaluateTest(0, fired));
    fired["C" + std::to_string(count) + ".breaks"] = true;
    EXPECT_TRUE(evaluateTest(0, fired));
    EXPECT_EQ(topGate(1)->type, FT_TYPE_FALSE);
    // Each level of the OR merged its sons into the one above; had the gates merged away
    // kept their lists, the tree would hold the square of the count in links.
    std::size_t deleted = 0;
    for (const FT_TREE_ELT* e : builder->tree().elements()) {
        if (!e->deleted)
            continue;
        ++deleted;
        ASSERT_EQ(e->children.capacity(), 2u) << e->serial;
        ASSERT_EQ(e->parents.capacity(), 2u) << e->serial;
    }
    EXPECT_GT(deleted, static_cast<std::size_t>(count));
    EXPECT_EQ(linkDisagreement(), "");
}

TEST_F(PASSES, LongRuleChainIsBuiltAndSimplified) {
    ASSERT_TRUE(run(chainModel(100), {"GLOBAL.x100"}, total()));
    ASSERT_TRUE(built) << messages_;
    EXPECT_EQ(truthTable({"A.breaks"}), (std::vector<bool>{false, true}));
}

// Five thousand chained attributes nest some 25 000 explanation levels, more than a thread's
// usual stack holds.
constexpr int longChain = 5000;

TEST_F(PASSES, RuleChainDeeperThanAUsualStackIsBuilt) {
    const std::string last = "x" + std::to_string(longChain);
    ASSERT_TRUE(run(chainModel(longChain), {"GLOBAL." + last}, total()));
    ASSERT_TRUE(built) << messages_;
    EXPECT_EQ(truthTable({"A.breaks"}), (std::vector<bool>{false, true}));
}

TEST_F(PASSES, RuleChainBeyondTheMachineStackFailsWithAMessage) {
    // The construction on a small stack of its own: the check must stop it before the
    // stack ends, with the catalogued message, and the build fails.
    TREE_OPTIONS options = total();
    options.machineStack = 0;
    bool ran = false;
    ASSERT_TRUE(platform::run_with_stack(std::size_t{1} << 20, [&] {
        ran = run(chainModel(longChain), {"GLOBAL.x" + std::to_string(longChain)}, options);
    }));
    ASSERT_TRUE(ran);
    EXPECT_FALSE(built);
    EXPECT_NE(messages_.find("nested levels, more than the machine stack holds"), std::string::npos)
        << messages_;
}

} // namespace

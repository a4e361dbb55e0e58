/// @file
/// The tree as the backward explanation builds it, before any simplification: the gates of
/// each connective, the expansion on a boolean attribute, shared explanations, occurrence
/// gates, labels and the trace file. This file's literals are compiled to ISO-8859-1, like the
/// texts they are compared with.
#include "ft_tree_test_support.h"

#include <functional>
#include <map>
#include <set>

namespace {

// Runs small fixture models through the backward explanation and checks the shape of the tree that
// comes out: gate types, link signs, sharing, names, labels and trace text. A test calls the
// inherited run with model text and the attributes to explain, then checks built, since a run can
// succeed while the build is refused, and only then walks builder's tree from the root or through
// its element list. The helpers here find a gate by rule or by attribute, and the parameterised
// fixtures derive from them so that a table of cases shares one test body. The last group of tests
// skips run for most of its work: it compiles a model itself and calls the preparation, completion
// and build steps one by one.
class CONSTRUCTION : public TREE_TEST {
protected:
    /// The condition gate the explanation made for an interaction rule (the first one).
    FT_TREE_ELT* conditionGate(const std::string& rule) const {
        // Scans the whole element list, not just what hangs from the root, so creation order
        // decides which match comes first. The null attribute test keeps out gates that explain an
        // attribute, and the occurrence test keeps out the rules of transitions.
        for (const auto& e : builder->tree().elements())
            if (e->isShared() && e->rule != nullptr && !e->rule->occurrence &&
                e->attribute == nullptr && text(e->rule->name) == rule)
                return e;
        // The ASSERT macros need a function returning void, so a missing gate is recorded here and
        // null is returned. Callers must still stop on null before they dereference the result.
        ADD_FAILURE() << "no condition gate for " << rule;
        return nullptr;
    }
    /// The first shared gate explaining an attribute, in the order of the tree.
    FT_TREE_ELT* gateOf(const std::string& object, const std::string& attribute) const {
        // Searches downwards from the root, so a gate no longer attached to the tree is not found
        // here, unlike in conditionGate.
        for (FT_TREE_ELT* e : explaining(builder->root(), object, attribute))
            if (e->isShared())
                return e;
        ADD_FAILURE() << "no gate for " << attribute << " of " << object;
        return nullptr;
    }
    /// The shared gate explaining ok of `object` that `e` stands for: `e` itself or its
    /// single son, the way an operand is explained.
    bool explainsOk(const FT_TREE_ELT* e, const std::string& object) const {
        // Steps through unshared gates with a single son until a shared element, a leaf or a real
        // branching is reached: OR(Ga) leads to Ga, while OR(Ga, Gb) stops at the OR. The sign of
        // the links passed on the way is ignored, so a caller that cares about negation has to
        // check positive() itself.
        while (e != nullptr && !e->isShared() && e->children.size() == 1)
            e = e->children[0].element();
        return e != nullptr && e->attribute != nullptr &&
               text(e->attribute->objectName) == object &&
               text(e->attribute->attributeName) == "ok";
    }
    // Label 0 means no label, so those elements are left out. Elements outside the tree under the
    // root do not count.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (FT_TREE_ELT* e : reachable(builder->root()))
            if (e->label != 0)
                out.push_back(text(e->label));
        return out;
    }
    // A text shorter than start compares unequal instead of throwing, because position 0 is valid
    // even in an empty string. It serves labels and trace lines alike, whose endings vary.
    static bool anyStartsWith(const std::vector<std::string>& texts, const std::string& start) {
        for (const std::string& t : texts)
            if (t.compare(0, start.size(), start) == 0)
                return true;
        return false;
    }
};

// --- connectives ---

struct CONNECTIVE_CASE {
    const char* name;
    const char* attribute;
    const char* rule;
    // Gets the condition gate of the rule. A failed ASSERT inside it leaves only this function and
    // not the test body, so the test makes this call last.
    std::function<void(const CONSTRUCTION&, const FT_TREE_ELT*)> check;
};

// One run per row of connectiveCases. The parameter comes from WithParamInterface and not from
// TestWithParam, which would bring in a second Test base beside the one inherited through
// CONSTRUCTION.
class CONNECTIVES : public CONSTRUCTION, public ::testing::WithParamInterface<CONNECTIVE_CASE> {
public:
    bool okOf(const FT_TREE_ELT* e, const std::string& object) const {
        return explainsOk(e, object);
    }
};

// Equality is expected as OR(AND(b, d), AND(NOT b, NOT d)) and difference as OR(AND(b, NOT d),
// AND(NOT b, d)). With b true and d false, both ANDs of the first form are false, while the first
// AND of the second form is true.
void checkEquality(const CONSTRUCTION& t, const FT_TREE_ELT* g, bool equal) {
    (void)t;
    ASSERT_EQ(g->type, FT_TYPE_OR);
    ASSERT_EQ(g->children.size(), 2u);
    const FT_TREE_ELT* a1 = g->children[0].element();
    const FT_TREE_ELT* a2 = g->children[1].element();
    ASSERT_EQ(a1->type, FT_TYPE_AND);
    ASSERT_EQ(a2->type, FT_TYPE_AND);
    ASSERT_EQ(a1->children.size(), 2u);
    ASSERT_EQ(a2->children.size(), 2u);
    // One shared element per operand, referenced by both AND gates.
    const FT_TREE_ELT* b = a1->children[0].element();
    const FT_TREE_ELT* d = a1->children[1].element();
    EXPECT_TRUE(b->isShared());
    EXPECT_TRUE(d->isShared());
    // Negation is carried by the link and not by the element, which is why the same two elements
    // can stand positive under one AND and negated under the other. A copy made for the negated
    // side would fail these pointer comparisons.
    EXPECT_EQ(a2->children[0].element(), b);
    EXPECT_EQ(a2->children[1].element(), d);
    EXPECT_TRUE(a1->children[0].positive());
    // Only the signs on d tell the two operators apart: for equality they are positive then
    // negative, for difference negative then positive. The signs on b are the same in both cases.
    EXPECT_EQ(a1->children[1].positive(), equal);
    EXPECT_FALSE(a2->children[0].positive());
    EXPECT_EQ(a2->children[1].positive(), !equal);
}

TEST_P(CONNECTIVES, GatesOfTheCondition) {
    const CONNECTIVE_CASE& c = GetParam();
    // The attribute is the one explained, and its rule is the one whose condition gate is examined
    // below it. The two have to be changed together in the table and in the fixture model.
    ASSERT_TRUE(run(tree_fixture("connectives.tv"), {std::string("GLOBAL.") + c.attribute}));
    ASSERT_TRUE(built) << messages_;
    const FT_TREE_ELT* g = conditionGate(c.rule);
    ASSERT_NE(g, nullptr);
    c.check(*this, g);
}

const CONNECTIVE_CASE connectiveCases[] = {
    {"And", "t_and", "r_and",
     [](const CONSTRUCTION&, const FT_TREE_ELT* g) {
         ASSERT_EQ(g->type, FT_TYPE_AND);
         ASSERT_EQ(g->children.size(), 2u);
         EXPECT_TRUE(g->children[0].positive());
         EXPECT_TRUE(g->children[1].positive());
     }},
    {"Or", "t_or", "r_or",
     [](const CONSTRUCTION&, const FT_TREE_ELT* g) {
         ASSERT_EQ(g->type, FT_TYPE_OR);
         ASSERT_EQ(g->children.size(), 2u);
         EXPECT_TRUE(g->children[0].positive());
         EXPECT_TRUE(g->children[1].positive());
     }},
    {"Not", "t_not", "r_not",
     [](const CONSTRUCTION&, const FT_TREE_ELT* g) {
         ASSERT_EQ(g->type, FT_TYPE_OR);
         // There is no gate type for negation: NOT x is an OR with a single son reached through a
         // negative link.
         ASSERT_EQ(g->children.size(), 1u);
         EXPECT_FALSE(g->children[0].positive());
     }},
    {"Equal", "t_eq", "r_eq",
     [](const CONSTRUCTION& t, const FT_TREE_ELT* g) { checkEquality(t, g, true); }},
    {"Different", "t_ne", "r_ne",
     [](const CONSTRUCTION& t, const FT_TREE_ELT* g) { checkEquality(t, g, false); }},
    {"AtLeastConstant", "t_two", "r_two",
     [](const CONSTRUCTION&, const FT_TREE_ELT* g) {
         // One AND per possible count 0 to 3; the count is 2, so only A2 has a gate.
         ASSERT_EQ(g->type, FT_TYPE_OR);
         // Three members can give a count of 0, 1, 2 or 3, hence four sons. Each son is an AND
         // that opens with the constant answering whether the required count is k, so position in
         // the list and value of k coincide.
         ASSERT_EQ(g->children.size(), 4u);
         for (std::size_t k = 0; k < 4; ++k) {
             const FT_TREE_ELT* ak = g->children[k].element();
             ASSERT_EQ(ak->type, FT_TYPE_AND);
             ASSERT_FALSE(ak->children.empty());
             EXPECT_EQ(ak->children[0].element()->type, k == 2 ? FT_TYPE_TRUE : FT_TYPE_FALSE) << k;
             EXPECT_EQ(ak->children.size(), k == 2 ? 2u : 1u) << k;
         }
         // The size check in the loop is not fatal, so at() is used here: a missing second son
         // throws instead of reading past the end.
         const FT_TREE_ELT* vote = g->children[2].element()->children.at(1).element();
         EXPECT_EQ(vote->type, FT_TYPE_K_OUT_OF_N);
         EXPECT_EQ(vote->k, 2);
         ASSERT_EQ(vote->children.size(), 3u);
         for (const FT_TREE_LINK& l : vote->children)
             EXPECT_TRUE(l.element()->isShared() && l.positive());
     }},
    {"AtLeastCount", "t_count", "r_count",
     [](const CONSTRUCTION&, const FT_TREE_ELT* g) {
         // The count is an attribute: every count from 1 gets its gate over the same members.
         ASSERT_EQ(g->type, FT_TYPE_OR);
         ASSERT_EQ(g->children.size(), 4u);
         EXPECT_EQ(g->children[0].element()->children.size(), 1u);
         // The gate expected for at least k of three members: one is an OR, two is a real vote,
         // and three is an AND. Entry 0 only keeps the index equal to k and is not read, since a
         // count of 0 needs no gate over the members.
         const std::int32_t kinds[] = {0, FT_TYPE_OR, FT_TYPE_K_OUT_OF_N, FT_TYPE_AND};
         const FT_TREE_ELT* first = nullptr;
         for (std::size_t k = 1; k < 4; ++k) {
             const FT_TREE_ELT* ak = g->children[k].element();
             ASSERT_EQ(ak->children.size(), 2u) << k;
             const FT_TREE_ELT* gk = ak->children[1].element();
             EXPECT_EQ(gk->type, kinds[k]) << k;
             if (gk->type == FT_TYPE_K_OUT_OF_N) {
                 EXPECT_EQ(gk->k, 2);
             }
             ASSERT_EQ(gk->children.size(), 3u);
             if (first == nullptr)
                 first = gk;
             // The gate for k = 1 becomes the reference and is compared with itself, then those
             // for 2 and 3 must hold the very same son elements in the same order. A member
             // explained again for each count would show up here as a different pointer.
             for (std::size_t i = 0; i < 3; ++i)
                 EXPECT_EQ(gk->children[i].element(), first->children[i].element());
         }
         // The count is decided at the initial values: 2.
         EXPECT_EQ(g->children[2].element()->children[0].element()->type, FT_TYPE_TRUE);
         EXPECT_EQ(g->children[1].element()->children[0].element()->type, FT_TYPE_FALSE);
     }},
};

INSTANTIATE_TEST_SUITE_P(Conditions, CONNECTIVES, ::testing::ValuesIn(connectiveCases),
                         [](const ::testing::TestParamInfo<CONNECTIVE_CASE>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // suffixes and requires them to be unique, so the name column must
                             // keep to that.
                             return std::string(info.param.name);
                         });

// --- expansion on a boolean attribute ---

struct SHANNON_CASE {
    const char* attribute;
    /// The sons of the attribute's gate: "A" (the gate of ok(A)), "TRUE" or "FALSE", with
    /// the polarity of the link.
    const char* son;
    bool positive;
};

// Covers an expansion that leaves at most one variable. Expanding on v gives OR(AND(Gv, E1),
// AND(NOT Gv, E0)), where E1 and E0 are the expression with v true and with v false; when both are
// constants the whole reduces to Gv, NOT Gv, TRUE or FALSE.
class SHANNON : public CONSTRUCTION, public ::testing::WithParamInterface<SHANNON_CASE> {};

TEST_P(SHANNON, OneVariableLeft) {
    const SHANNON_CASE& c = GetParam();
    ASSERT_TRUE(run(tree_fixture("shannon.tv"), {std::string("GLOBAL.") + c.attribute}));
    ASSERT_TRUE(built) << messages_;
    const FT_TREE_ELT* g = gateOf("GLOBAL", c.attribute);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->type, FT_TYPE_OR);
    // A single son proves that the reduction took place: with E1 true and E0 false, (Gv AND TRUE)
    // OR (NOT Gv AND FALSE) is just Gv. An expansion kept in full would have two ANDs here.
    ASSERT_EQ(g->children.size(), 1u);
    const FT_TREE_LINK& l = g->children[0];
    EXPECT_EQ(l.positive(), c.positive);
    const std::string son = c.son;
    if (son == "TRUE") {
        // The tree has its own leaf for each constant, so the comparison is by address. Another
        // element of type TRUE would not pass.
        EXPECT_EQ(l.element(), builder->tree().trueLeaf());
    } else if (son == "FALSE") {
        EXPECT_EQ(l.element(), builder->tree().falseLeaf());
    } else {
        // explainsOk would accept an unshared wrapper around the gate, so isShared is asked of the
        // son as well: the gate of ok has to hang directly from this link.
        EXPECT_TRUE(explainsOk(l.element(), son) && l.element()->isShared());
    }
}

const SHANNON_CASE shannonCases[] = {
    {"x_pos", "A", true},       // E1 true, E0 false: OR(Gp)
    {"x_neg", "A", false},      // E1 false, E0 true: OR(NOT Gp)
    {"x_true", "TRUE", true},   // both true
    {"x_false", "FALSE", true}, // both false
};

INSTANTIATE_TEST_SUITE_P(Table, SHANNON, ::testing::ValuesIn(shannonCases),
                         [](const ::testing::TestParamInfo<SHANNON_CASE>& info) {
                             return std::string(info.param.attribute);
                         });

// Here E1 still depends on B, so neither branch may be dropped. The tree reads as A AND B: with A
// true the first AND follows B, and with A false the second AND meets the FALSE leaf.
TEST_F(CONSTRUCTION, ExpansionOnTwoVariablesKeepsBothBranches) {
    ASSERT_TRUE(run(tree_fixture("shannon.tv"), {"GLOBAL.x_both"}));
    ASSERT_TRUE(built) << messages_;
    const FT_TREE_ELT* g = gateOf("GLOBAL", "x_both");
    ASSERT_NE(g, nullptr);
    // OR(AND(Ga, E1), AND(NOT Ga, E0)) with E1 = OR(Gb) and E0 = OR(FALSE).
    ASSERT_EQ(g->type, FT_TYPE_OR);
    ASSERT_EQ(g->children.size(), 2u);
    const FT_TREE_ELT* a1 = g->children[0].element();
    const FT_TREE_ELT* a0 = g->children[1].element();
    ASSERT_EQ(a1->type, FT_TYPE_AND);
    ASSERT_EQ(a0->type, FT_TYPE_AND);
    ASSERT_EQ(a1->children.size(), 2u);
    ASSERT_EQ(a0->children.size(), 2u);
    EXPECT_TRUE(explainsOk(a1->children[0].element(), "A") && a1->children[0].positive());
    // Both branches must test the same gate of A, once as it is and once through a negative link.
    // Two separate gates would let the branches disagree about A.
    EXPECT_EQ(a0->children[0].element(), a1->children[0].element());
    EXPECT_FALSE(a0->children[0].positive());
    const FT_TREE_ELT* e1 = a1->children[1].element();
    const FT_TREE_ELT* e0 = a0->children[1].element();
    ASSERT_EQ(e1->children.size(), 1u);
    EXPECT_TRUE(explainsOk(e1->children[0].element(), "B"));
    ASSERT_EQ(e0->children.size(), 1u);
    EXPECT_EQ(e0->children[0].element(), builder->tree().falseLeaf());
}

// --- sharing, loops of values, occurrence gates ---

TEST_F(CONSTRUCTION, AttributeExplainedTwiceInAStageIsOneSharedGate) {
    // Node 1 of the bridge is read by the sink's rule and by the rule feeding node 2.
    ASSERT_TRUE(run(tree_fixture("bridge.tv"), {"GLOBAL.lost"}));
    ASSERT_TRUE(built) << messages_;
    std::size_t shared = 0;
    // Counts gates that have sons and exactly two parents which are different elements. A gate
    // built once per reader would have one parent each time and give 0, and a gate linked twice
    // from the same parent does not prove sharing between two rules.
    for (FT_TREE_ELT* e : explaining(builder->root(), "GLOBAL", "n1"))
        if (e->isShared() && e->sonCount() > 0 && e->parents.size() == 2 &&
            e->parents[0].element() != e->parents[1].element())
            ++shared;
    EXPECT_EQ(shared, 1u);
}

/// Generated names are the creation counts, and only the elements left in the tree take a
/// symbol: those the simplification removed leave none behind, however many there were.
TEST_F(CONSTRUCTION, OnlyTheElementsLeftAreNamed) {
    TREE_OPTIONS options;
    options.simplification = FT_MODE_TOTAL;
    options.coherency = FT_MODE_TOTAL;
    ASSERT_TRUE(run(tree_fixture("bridge.tv"), {"GLOBAL.lost"}, options));
    ASSERT_TRUE(built) << messages_;
    // Basic events are named after their transition, several alike; gates by their number.
    std::set<std::string> numbers;
    for (FT_TREE_ELT* e : reachable(builder->root())) {
        ASSERT_FALSE(ft_is_pending_name(e->name));
        const std::string name = text(e->name);
        EXPECT_FALSE(name.empty());
        // Names made of digits alone are the generated ones, and only they are required to be
        // unique. Names of other kinds, such as those of transitions, may legitimately occur more
        // than once.
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
            EXPECT_TRUE(numbers.insert(name).second) << "two gates numbered " << name;
        }
    }
    // Guards the uniqueness check above from passing on an empty set, as the count below does for
    // the removed elements.
    EXPECT_GT(numbers.size(), 1u);
    // The removed elements kept their numbers without a symbol; no element left has one.
    std::size_t unnamed = 0;
    for (FT_TREE_ELT* e : builder->tree().elements()) {
        if (!e->deleted || !ft_is_pending_name(e->name))
            continue;
        ++unnamed;
        // A pending name can be turned into its number without interning it. That number must not
        // also name an element still in the tree, or two elements would have drawn the same
        // creation count.
        EXPECT_EQ(numbers.count(ft_pending_name_text(e->name)), 0u);
    }
    EXPECT_GT(unnamed, 0u);
}

struct LANGUAGE_CASE {
    LANGUAGE language;
    // Compared whole and byte by byte with the labels of the tree, so the encoding of the accented
    // letter counts as much as the wording.
    const char* label;
};

class NOT_BOOLEAN_LOOP : public CONSTRUCTION,
                         public ::testing::WithParamInterface<LANGUAGE_CASE> {};

TEST_P(NOT_BOOLEAN_LOOP, ValueDependingOnItsAttributeIsLabelled) {
    TREE_OPTIONS options;
    options.language = GetParam().language;
    ASSERT_TRUE(run(tree_fixture("counter.tv"), {"GLOBAL.big"}, options));
    ASSERT_TRUE(built) << messages_;
    const std::vector<std::string> l = labels();
    EXPECT_NE(std::find(l.begin(), l.end(), GetParam().label), l.end());
}

INSTANTIATE_TEST_SUITE_P(Languages, NOT_BOOLEAN_LOOP,
                         ::testing::Values(LANGUAGE_CASE{LANG_ENGLISH, "Not boolean loop"},
                                           LANGUAGE_CASE{LANG_FRENCH, "Boucle non booléenne"}));

// A build can fail with no message at all. Code that uses the builder therefore has to test its
// result and cannot take an empty message for success.
TEST_F(CONSTRUCTION, NonBooleanTestedAttributeFailsWithoutMessage) {
    ASSERT_TRUE(run(tree_fixture("counter.tv"), {"GLOBAL.count"}));
    EXPECT_FALSE(built);
    EXPECT_EQ(messages_, "");
}

class SEQUENCE_FUNCTION : public CONSTRUCTION, public ::testing::WithParamInterface<const char*> {};

TEST_P(SEQUENCE_FUNCTION, ConditionReadingTheSequenceBuildsNoTree) {
    // Evaluated outside a sequence, a date or a draw gave a neutral value, and the tree
    // stood on it without a word.
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(run(tree_fixture("sequence_functions.tv"), {std::string("GLOBAL.") + GetParam()}));
    // The refusal has to arrive through the collected messages; nothing may be written straight to
    // the error stream while the model is run.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(built);
    EXPECT_NE(messages_.find("depends on the simulated sequence"), std::string::npos) << messages_;
    EXPECT_NE(messages_.find("the tree is not built"), std::string::npos) << messages_;
}

INSTANTIATE_TEST_SUITE_P(Functions, SEQUENCE_FUNCTION, ::testing::Values("late", "drawn", "once"));

// Uses the same model as the refused conditions, so the refusal is shown to depend on the
// attribute explained and not on the mere presence of such functions in the model. The tree must
// also be right: it is true exactly when A.breaks has happened.
TEST_F(CONSTRUCTION, ConditionBesideThoseReadingTheSequenceBuilds) {
    ASSERT_TRUE(run(tree_fixture("sequence_functions.tv"), {"GLOBAL.plain"}));
    ASSERT_TRUE(built) << messages_;
    EXPECT_FALSE(evaluateTest(0, {{"A.breaks", false}}));
    EXPECT_TRUE(evaluateTest(0, {{"A.breaks", true}}));
}

TEST_F(CONSTRUCTION, OccurrenceGateIsTheEventAndTheRuleCondition) {
    ASSERT_TRUE(run(tree_fixture("labels.tv"), {"A.ok", "B.ok"}));
    ASSERT_TRUE(built) << messages_;
    std::map<std::string, const FT_TREE_ELT*> gates;
    // Keeps one gate per object; a later gate of the same object would replace the earlier one in
    // the map. A missing object reads as null through operator[], which the ASSERT in the loop
    // catches.
    for (const auto& e : builder->tree().elements())
        if (e->isShared() && e->rule != nullptr && e->rule->occurrence)
            gates[text(e->rule->object)] = e;
    ASSERT_EQ(gates.size(), 2u);
    // The last failure after the first transition, else the first transition.
    const std::pair<const char*, const char*> events[] = {{"A", "late"}, {"B", "first"}};
    for (const auto& [object, event] : events) {
        const FT_TREE_ELT* o = gates[object];
        ASSERT_NE(o, nullptr) << object;
        EXPECT_EQ(o->type, FT_TYPE_AND);
        EXPECT_EQ(text(o->label), std::string("OR failure of ") + object);
        ASSERT_EQ(o->children.size(), 2u);
        const FT_TREE_ELT* t = o->children[0].element();
        EXPECT_EQ(t->type, FT_TYPE_BASIC_EVENT);
        EXPECT_EQ(nameOf(t), event);
        // A basic event is named after its transition alone, so the object goes into the tree
        // field. Both are needed to tell apart equal transitions of two objects.
        EXPECT_EQ(text(t->tree), object);
        EXPECT_EQ(text(t->label), std::string("Transition ") + event + " of " + object);
        EXPECT_EQ(text(o->children[1].element()->label),
                  std::string("Condition of failure of ") + object + " verified");
    }
}

TEST_F(CONSTRUCTION, AttributeLabelTemplatesMakeFlagsExternalsAndPages) {
    ASSERT_TRUE(run(tree_fixture("labels.tv"), {"GLOBAL.top"}));
    ASSERT_TRUE(built) << messages_;
    const FT_TREE_ELT* flag = gateOf("GLOBAL", "flagged");
    ASSERT_NE(flag, nullptr);
    // The label template decides what becomes of the attribute: a flag and an external gate end
    // the explanation and have no sons, while the page key only marks a gate that is still
    // explained below.
    EXPECT_EQ(flag->type, FT_TYPE_FLAG);
    EXPECT_EQ(nameOf(flag), "flagged");
    EXPECT_EQ(text(flag->label), "Demand of GLOBAL");
    EXPECT_TRUE(flag->children.empty());
    const FT_TREE_ELT* external = gateOf("GLOBAL", "elsewhere");
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(external->type, FT_TYPE_EXTERNAL);
    EXPECT_EQ(nameOf(external), "elsewhere");
    EXPECT_EQ(text(external->tree), "GLOBAL");
    EXPECT_EQ(text(external->label), "Supply");
    EXPECT_TRUE(external->children.empty());
    const FT_TREE_ELT* paged = gateOf("GLOBAL", "paged");
    ASSERT_NE(paged, nullptr);
    EXPECT_EQ(paged->page, FT_PAGE_START);
    EXPECT_EQ(text(paged->label), "paged of GLOBAL (GLOBAL)");
    EXPECT_FALSE(paged->children.empty());
    // A template of keys alone gives its keys and no label.
    const FT_TREE_ELT* bare = gateOf("GLOBAL", "bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->page, FT_PAGE_START);
    EXPECT_EQ(bare->label, 0u) << text(bare->label);
    // No element left holds a label still to be made.
    for (const auto& e : builder->tree().elements())
        EXPECT_FALSE(ft_is_pending_label(e->label)) << nameOf(e);
}

TEST_F(CONSTRUCTION, TopGateIsNamedAfterItsAttributeAndTakesItsLabel) {
    TREE_OPTIONS options;
    options.simplification = FT_MODE_PARTIAL;
    ASSERT_TRUE(run(tree_fixture("pumps_two_stages.tv"), {"GLOBAL.unfed", "P1.no_flow"}, options));
    ASSERT_TRUE(built) << messages_;
    // The root has one son per requested attribute, in the order of the request, which is what
    // topGate counts on.
    ASSERT_EQ(builder->root()->children.size(), 2u);
    EXPECT_EQ(nameOf(topGate(0)), "unfed");
    EXPECT_EQ(topGate(0)->page, FT_PAGE_TOP);
    EXPECT_EQ(text(topGate(0)->label), "The tank is not fed");
    EXPECT_EQ(nameOf(topGate(1)), "no_flow");
    EXPECT_EQ(text(topGate(1)->label), "P1 delivers nothing");
    // The label went to the top gate only.
    std::size_t labelled = 0;
    // topGate(1) itself accounts for the 1 expected, its label having been checked just above. A
    // copy left on the attribute gate below would make the count 2.
    for (FT_TREE_ELT* e : reachable(topGate(1)))
        labelled += e->label != 0 && text(e->label) == "P1 delivers nothing" ? 1 : 0;
    EXPECT_EQ(labelled, 1u);
}

TEST_F(CONSTRUCTION, TopGatesOfSameNamedAttributesGetNamesOfTheirOwn) {
    // The final clean-up gives a top gate's name to the attribute gate below it, which other
    // gates refer to by name: two gates of one name would make those references ambiguous.
    TREE_OPTIONS options;
    options.simplification = FT_MODE_TOTAL;
    ASSERT_TRUE(run(tree_fixture("pumps_two_stages.tv"), {"P1.no_flow", "P2.no_flow", "P1.no_flow"},
                    options));
    ASSERT_TRUE(built) << messages_;
    ASSERT_EQ(builder->root()->children.size(), 3u);
    // The first gate to ask for a name gets it plain, and later ones add their object. P1.no_flow
    // is requested twice, so it appears once as no_flow and once as no_flow_P1.
    EXPECT_EQ(nameOf(topGate(0)), "no_flow");
    EXPECT_EQ(nameOf(topGate(1)), "no_flow_P2");
    EXPECT_EQ(nameOf(topGate(2)), "no_flow_P1");
    std::map<std::string, int> names;
    for (FT_TREE_ELT* e : reachable(builder->root())) {
        if (e != builder->root() && e->isGate()) { // basic events go by object too
            EXPECT_EQ(++names[nameOf(e)], 1) << nameOf(e);
        }
    }
}

TEST_F(CONSTRUCTION, TestsOfAnObjectOfManyAttributesEachFindTheirOwn) {
    // Past a few attributes an object's names are looked up through an index: each test
    // must still explain its own attribute, and a second test of one its own top gate.
    std::string model_text = "GLOBAL\n  ATTRIBUTE\n";
    // Gives 40 attributes with one fault each, tied together by number: for i = 5 the rule is o5,
    // it needs a5 false, and its fault f5 sets a5 to TRUE. The event found under a top gate thus
    // tells which attribute was really explained.
    for (int i = 0; i < 40; ++i)
        model_text += "    a" + std::to_string(i) + " = FALSE DOMAIN BOOLEAN ;\n";
    model_text += "  OCCURRENCE\n";
    for (int i = 0; i < 40; ++i)
        model_text += "    o" + std::to_string(i) + " IF NOT a" + std::to_string(i) +
                      " MAY_OCCUR FAULT f" + std::to_string(i) + " DIST EXP (1.0) INDUCING a" +
                      std::to_string(i) + " <-- TRUE ;\n";
    TREE_OPTIONS options;
    options.simplification = FT_MODE_TOTAL;
    // Takes the last, the first and a middle attribute, out of order, then the first one again.
    // The repeated test keeps event f0 but needs a name of its own, a0_GLOBAL.
    ASSERT_TRUE(run(model_text, {"GLOBAL.a39", "GLOBAL.a0", "GLOBAL.a17", "GLOBAL.a0"}, options));
    ASSERT_TRUE(built) << messages_;
    ASSERT_EQ(builder->root()->children.size(), 4u);
    const char* const names[] = {"a39", "a0", "a17", "a0_GLOBAL"};
    const char* const events[] = {"f39", "f0", "f17", "f0"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(nameOf(topGate(i)), names[i]);
        const std::vector<FT_TREE_ELT*> basic = reachableOfType(topGate(i), FT_TYPE_BASIC_EVENT);
        ASSERT_EQ(basic.size(), 1u) << names[i];
        EXPECT_EQ(eventKey(basic.front()), eventKey("GLOBAL", events[i]));
    }
}

// --- comment mode ---

struct COMMENT_CASE {
    // A set of bits: one turns on the labels of interaction rules, the other those of transitions.
    // The value 3 turns on both, and 0 neither.
    std::int32_t comment;
    bool ruleLabels;
    bool occurrenceLabels;
};

class COMMENT_MODE : public CONSTRUCTION, public ::testing::WithParamInterface<COMMENT_CASE> {};

TEST_P(COMMENT_MODE, SelectsTheRulesAndTransitionsLabelled) {
    const COMMENT_CASE& c = GetParam();
    TREE_OPTIONS options;
    options.comment = c.comment;
    ASSERT_TRUE(run(tree_fixture("pumps_two_stages.tv"), {"GLOBAL.unfed"}, options));
    ASSERT_TRUE(built) << messages_;
    const std::vector<std::string> l = labels();
    EXPECT_EQ(anyStartsWith(l, "Condition of IR "), c.ruleLabels);
    // The transition, its occurrence gate and the condition of that gate are governed by the same
    // bit, so the three kinds of label must appear or vanish together.
    EXPECT_EQ(anyStartsWith(l, "Transition "), c.occurrenceLabels);
    EXPECT_EQ(anyStartsWith(l, "OR failure of "), c.occurrenceLabels);
    EXPECT_EQ(anyStartsWith(l, "Condition of failure of "), c.occurrenceLabels);
}

INSTANTIATE_TEST_SUITE_P(Bits, COMMENT_MODE,
                         ::testing::Values(COMMENT_CASE{0, false, false},
                                           COMMENT_CASE{FT_COMMENT_INTERACTION, true, false},
                                           COMMENT_CASE{FT_COMMENT_OCCURRENCE, false, true},
                                           COMMENT_CASE{3, true, true}));

// --- trace file ---

struct TRACE_CASE {
    // The two lists hold line beginnings, not whole lines, because several messages end with
    // values that depend on the run.
    int level;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

class TRACE_FILE : public CONSTRUCTION, public ::testing::WithParamInterface<TRACE_CASE> {};

TEST_P(TRACE_FILE, MessagesUpToTheLevel) {
    const TRACE_CASE& c = GetParam();
    // The temporary file disappears when it is closed. The test owns it: the run only writes to it
    // through options, and the file has to stay open until the lines have been read back.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    TREE_OPTIONS options;
    options.trace = file;
    options.traceLevel = c.level;
    // The expected lines include the ends of the simplification and of the coherence treatment, so
    // the run asks for both.
    options.simplification = FT_MODE_TOTAL;
    options.coherency = FT_MODE_PARTIAL;
    ASSERT_TRUE(run(tree_fixture("series.tv"), {"GLOBAL.failed"}, options));
    ASSERT_TRUE(built) << messages_;
    // The C library requires a repositioning between writing and reading on the same stream; it
    // also brings the reading back to the first message.
    std::rewind(file);
    std::vector<std::string> lines;
    char buffer[4096];
    // A message longer than 4095 characters comes back in several pieces, each stored as a line.
    // Only the first piece begins like the message, which is enough for a search by prefix.
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        lines.push_back(line);
    }
    std::fclose(file);
    for (const std::string& p : c.present)
        EXPECT_TRUE(anyStartsWith(lines, p)) << "level " << c.level << ": " << p;
    for (const std::string& a : c.absent)
        EXPECT_FALSE(anyStartsWith(lines, a)) << "level " << c.level << ": " << a;
    // Level 0 has to be completely silent, which the list of absent beginnings alone would not
    // prove.
    if (c.level == 0) {
        EXPECT_TRUE(lines.empty());
    }
}

// Expected from level 1 up. The levels are cumulative: stageEndLines join at 2 and
// explanationLines at 3, so a message moved to another level has to change list here.
const std::vector<std::string> stageLines = {
    "***** Gestion de l'etape utilisateur : propagation ******",
    "***** Gestion des valeurs de réinitialisation ******",
    "***** Gestion des règles d'occurrence ******",
    "***** Gestion des drapeaux ******",
    "****** Fin simplification ******",
    "****** Fin simplification post coherence ******",
    "****** Modifs sur l'arbre général ******",
};
const std::vector<std::string> stageEndLines = {
    "****** Nettoyage environnement ******",
    "****** Fin étape ******",
    "****** Fin cohérence ******",
};
// Several of these carry the names of the object, rule and attribute of series.tv, so renaming
// them in the model breaks the comparison.
const std::vector<std::string> explanationLines = {
    "Expl BOOL sur failed DE GLOBAL",
    "Chain arrière sur règle loss DE GLOBAL",
    "Chain sur cond de règle loss DE GLOBAL",
    "Expl OCCUR failure DE A",
    "Fin Expl rules sur failed DE GLOBAL : on passe aux autres variables",
    "Acceptation et refutation d'une condition inévaluable",
    "--> Ajout d'une porte pendante : ",
    "Fin Expl BOOL : result => ",
};

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Levels, TRACE_FILE,
    ::testing::Values(TRACE_CASE{0, {}, joined({stageLines, stageEndLines, explanationLines})},
                      TRACE_CASE{1, stageLines, joined({stageEndLines, explanationLines})},
                      TRACE_CASE{2, joined({stageLines, stageEndLines}), explanationLines},
                      TRACE_CASE{3,
                                 joined({stageLines, stageEndLines, explanationLines}),
                                 {"Expl expression ", "### Depth = "}},
                      TRACE_CASE{7,
                                 joined({stageLines,
                                         stageEndLines,
                                         explanationLines,
                                         {"Expl expression ", "\tOpérateur NOT", "### Depth = ",
                                          "Self =", "Suppression porte simple fils "}}),
                                 {}}));

} // namespace

namespace {

// --- preparation of the model ---

class PREPARATION : public TREE_TEST {
protected:
    // Compiles the text without preparing the model, so that a test can count its records before
    // and after. The compiler's messages are shown on failure, and callers have to stop on false
    // because model is then null.
    bool load(const std::string& text) {
        std::string messages;
        model = compile_model(text, &messages);
        EXPECT_NE(model, nullptr) << messages;
        return model != nullptr;
    }
    std::string stepName(std::size_t i) const { return text(model->steps.at(i).names.at(0)); }
};

TEST_F(PREPARATION, PseudoStagesAndRulesAreAppendedOnce) {
    ASSERT_TRUE(load(tree_fixture("pumps_two_stages.tv")));
    // The sizes before preparation double as the indexes of the first records appended: the first
    // new stage is steps[steps], and the first new rule is interactions[rules].
    const std::size_t steps = model->steps.size();
    const std::size_t rules = model->interactions.size();
    const std::size_t actions = model->actions.size();
    FT_PARAMS params;
    params.prefix = model->symbols.intern("flags");
    ASSERT_TRUE(ft_prepare_model(*model, params));
    // The flags stage was missing: appended, then "reinit" and "occurrences".
    ASSERT_EQ(model->steps.size(), steps + 3);
    EXPECT_EQ(stepName(steps), "flags");
    EXPECT_EQ(stepName(steps + 1), "reinit");
    EXPECT_EQ(stepName(steps + 2), "occurrences");
    EXPECT_TRUE(model->steps[steps + 2].rules.empty());
    ASSERT_EQ(model->interactions.size(), rules + 2);
    // The initial-values rule, without name, closes the flags stage; the reinitialisation rule
    // is the only rule of its stage.
    const RIR_INTERACTION& initial = model->interactions[rules];
    const RIR_INTERACTION& reinit = model->interactions[rules + 1];
    EXPECT_EQ(initial.name, 0u);
    EXPECT_EQ(initial.condition, 0u);
    // Stages refer to rules by record number, which starts at 1, while the vectors start at 0. The
    // rule at index rules therefore has number rules + 1, and the next one rules + 2.
    EXPECT_EQ(model->steps[steps].rules, (std::vector<RECORD_NUMBER>{RECORD_NUMBER(rules + 1)}));
    EXPECT_EQ(text(reinit.name), "reinit_stage");
    EXPECT_EQ(model->steps[steps + 1].rules,
              (std::vector<RECORD_NUMBER>{RECORD_NUMBER(rules + 2)}));
    // Every attribute with a value is assigned it by the first rule; the reinitialised ones
    // (the two effects) by the second too.
    std::size_t valued = 0;
    std::size_t reinitialised = 0;
    for (const RIR_OBJECT& o : model->objects)
        for (const RIR_ATTRIBUTE& a : o.attributes) {
            // Value 0 means that the attribute has no initial value, so there is nothing to
            // assign. The expected counts are drawn from the model itself and hold if attributes
            // are added; only the two reinitialised ones are fixed.
            valued += a.value != 0 ? 1 : 0;
            reinitialised += a.value != 0 && a.reinitialised != 0 ? 1 : 0;
        }
    EXPECT_EQ(initial.then_actions.size(), valued);
    EXPECT_EQ(reinit.then_actions.size(), reinitialised);
    EXPECT_EQ(reinitialised, 2u);
    for (RECORD_NUMBER a : reinit.then_actions) {
        const TLV_AFFECTATION& action = model->actions.at(a - 1);
        const RIR_ATTRIBUTE& target =
            model->objects.at(action.target_object - 1).attributes.at(action.target_attribute - 1);
        EXPECT_EQ(text(target.name), "no_flow");
        // The action points at the attribute's own initial value, so reinitialising restores
        // exactly what the model declares.
        EXPECT_EQ(action.operand, target.value);
    }
    // The two rules do not share actions: an attribute that is reinitialised gets one action in
    // each. With 10 valued attributes of which 2 are reinitialised, 12 actions would be added.
    EXPECT_EQ(model->actions.size(), actions + valued + reinitialised);
    // A second preparation changes nothing.
    ASSERT_TRUE(ft_prepare_model(*model, params));
    EXPECT_EQ(model->steps.size(), steps + 3);
    EXPECT_EQ(model->interactions.size(), rules + 2);
}

TEST_F(PREPARATION, ExistingFlagsStageGetsTheInitialValuesRule) {
    ASSERT_TRUE(load(tree_fixture("pumps_two_stages.tv")));
    const std::size_t steps = model->steps.size();
    FT_PARAMS params;
    // Uses find and not intern, because the name must already be that of a stage in the model. The
    // first test interns a name that no stage bears, and so gets a stage appended.
    params.prefix = model->symbols.find("synthesis");
    const std::size_t before = model->steps[1].rules.size();
    ASSERT_TRUE(ft_prepare_model(*model, params));
    // Only the reinitialisation and occurrence stages are new. The rule of initial values goes to
    // the end of the stage already there, after the rules that the model gave it.
    EXPECT_EQ(model->steps.size(), steps + 2);
    ASSERT_EQ(model->steps[1].rules.size(), before + 1);
    EXPECT_EQ(model->interactions.at(model->steps[1].rules.back() - 1).name, 0u);
}

TEST_F(PREPARATION, MissingPrefixIsReported) {
    ASSERT_TRUE(load(tree_fixture("series.tv")));
    REPORT_CAPTURE capture;
    // Default parameters leave the prefix undefined. The preparation must refuse with a message
    // instead of choosing a stage by itself.
    EXPECT_FALSE(ft_prepare_model(*model, FT_PARAMS()));
    EXPECT_NE(capture.text().find("The tree prefix is not defined"), std::string::npos)
        << capture.text();
}

TEST_F(PREPARATION, ModelNotPreparedOrBadTestBuildsNothing) {
    ASSERT_TRUE(load(tree_fixture("series.tv")));
    FT_PARAMS params;
    params.prefix = model->symbols.intern("flags");
    FT_TRACE trace;
    {
        // Completed without the pseudo-stages.
        REPORT_CAPTURE capture;
        // Completion succeeds without the preparation, so it is the builder that has to notice the
        // absent stages and refuse, even for a valid test.
        ASSERT_TRUE(ft_complete_model(*model, std::vector<SYMBOL>{}));
        FT_TREE_BUILDER builder(*model, params, trace);
        VARIABLE_TEST test{model->object_number(model->symbols.find("GLOBAL")),
                           model->symbols.find("failed")};
        EXPECT_FALSE(builder.build({test}));
    }
    // Three ways for a test to be wrong: object number 0, where numbering starts at 1; a number
    // meant to lie past the last object; and a real object number with an attribute name it does
    // not have.
    for (const VARIABLE_TEST& bad : {VARIABLE_TEST{0, 0}, VARIABLE_TEST{99, 1},
                                     VARIABLE_TEST{1, model->symbols.intern("none")}}) {
        ASSERT_TRUE(run(tree_fixture("series.tv"), {}));
        FT_TREE_BUILDER builder(*model, params, trace);
        EXPECT_FALSE(builder.build({bad}));
    }
}

TEST_F(PREPARATION, UnknownGroupFailsTheCompletion) {
    ASSERT_TRUE(load(tree_fixture("series.tv")));
    FT_PARAMS params;
    params.prefix = model->symbols.intern("flags");
    // The preparation has to succeed first, so that the failure below can only come from the
    // group. Interning its name makes a valid symbol, which leaves the lack of such a group as the
    // thing reported.
    ASSERT_TRUE(ft_prepare_model(*model, params));
    REPORT_CAPTURE capture;
    EXPECT_FALSE(ft_complete_model(*model, {model->symbols.intern("no_such_group")}));
    EXPECT_NE(capture.text().find("no_such_group"), std::string::npos) << capture.text();
}

} // namespace

/// @file
/// The MEF document of a finished tree: formulas of hand-built trees, the probabilities of the
/// transitions' laws in the initial state, the name mapping, the refusal of kept loops, the
/// schema, and the document's function against the tree's on trees built from models.
#include "ft_export_test_support.h"
#include "ft_random_model.h"

#include <cmath>
#include <functional>
#include <set>

namespace {

/// A prepared model (its own tree built from `fixture`) on which trees are built by hand.
class EXPORT_TEST : public TREE_TEST {
protected:
    // Runs the fixture through the base class first, because the hand-built tree interns its names
    // in the symbol table of the model that run leaves behind. The tree built from the fixture
    // stays in `builder`, and `hand` starts as a second, empty tree beside it. Returns false when
    // run does, so callers wrap it in ASSERT_TRUE before touching `hand`.
    bool prepare(const std::string& fixture, const std::vector<std::string>& tests,
                 const TREE_OPTIONS& options = TREE_OPTIONS()) {
        if (!run(export_fixture(fixture), tests, options))
            return false;
        hand = std::make_unique<FT_TREE>(model->symbols, params.prefix);
        // The root holds the top events as children and is not a gate itself. A test that adds no
        // child to it has an empty tree.
        handRoot = hand->newShared();
        return true;
    }

    // Names go through the model's own symbol table, so that an object or transition named here is
    // the same symbol as the one in the fixture.
    SYMBOL symbol(const std::string& text) { return model->symbols.intern(text.c_str()); }

    // Makes an element that is not linked to anything yet; the caller adds its sons and then links
    // it. The type need not be a gate: the cases also pass FT_TYPE_FALSE, FT_TYPE_TRUE and
    // FT_TYPE_EXTERNAL. `k` has a meaning for K-out-of-N gates and stays 0 for the others.
    FT_TREE_ELT* gate(std::int32_t type, const std::string& name, std::int32_t k = 0) {
        FT_TREE_ELT* g = hand->newElement(type);
        g->name = symbol(name);
        g->k = k;
        return g;
    }
    // A basic event carries its object in `tree` and its transition in `name`. Two calls with the
    // same arguments give two distinct elements, which is how OneEventForTwoElements gets a
    // transition met twice.
    FT_TREE_ELT* event(const std::string& object, const std::string& transition) {
        FT_TREE_ELT* e = hand->newElement(FT_TYPE_BASIC_EVENT);
        e->tree = symbol(object);
        e->name = symbol(transition);
        return e;
    }
    // Marks the element as the start of a page and links it under the root. Call it once for each
    // top event: several calls give a tree with several tops, and `positive` false links the top
    // negated.
    void top(FT_TREE_ELT* g, bool positive = true) {
        g->page = FT_PAGE_TOP;
        handRoot->addChild(g, positive);
    }

    /// The document of the hand-built tree; messages kept in `reported`.
    std::unique_ptr<XML_NODE> handDocument(bool loopKept = false) {
        // The capture has to be in place before the document is made, and its text is copied to
        // `reported` before it goes out of scope. Each call overwrites `reported`, so a test reads
        // it before asking for another document.
        REPORT_CAPTURE capture;
        std::unique_ptr<XML_NODE> d = ft_mef_document(*handRoot, *model, params, loopKept, "t.xml");
        reported = capture.text();
        return d;
    }
    // The same steps as handDocument, for the tree the builder made from the model; here the loop
    // flag is the builder's own answer rather than the test's choice.
    std::unique_ptr<XML_NODE> builtDocument() {
        REPORT_CAPTURE capture;
        std::unique_ptr<XML_NODE> d =
            ft_mef_document(*builder->root(), *model, params, builder->loopKept(), "t.xml");
        reported = capture.text();
        return d;
    }

    std::unique_ptr<FT_TREE> hand;
    // Comes from `hand` and is replaced together with it in prepare; null until prepare has
    // succeeded.
    FT_TREE_ELT_RECUP* handRoot = nullptr;
    std::string reported;
};

// --- formulas of hand-built trees -----------------------------------------------------------

struct FORMULA_CASE {
    const char* name;
    /// Builds the top gate named "top" under the root.
    std::function<void(EXPORT_TEST&, FT_TREE&)> build;
    /// The formula of "top", and of the other gates in document order.
    std::vector<std::string> formulas;
};

// googletest finds this function by the parameter's type and prints the case name in its messages,
// where it would otherwise print the raw bytes of the struct.
void PrintTo(const FORMULA_CASE& c, std::ostream* os) {
    *os << c.name;
}

// The case table is made of lambdas outside the class, which can't reach protected members. The
// using declarations make the four helpers public here, and the lambdas cast their EXPORT_TEST
// reference down to this class to call them. FORMULA_CASE can't name this class directly, since it
// has to be complete before it is used as the parameter type.
class MEF_FORMULA : public EXPORT_TEST, public ::testing::WithParamInterface<FORMULA_CASE> {
public:
    // The fixture's helpers, for the case tables.
    using EXPORT_TEST::event;
    using EXPORT_TEST::gate;
    using EXPORT_TEST::symbol;
    using EXPORT_TEST::top;
};

// Builds one case by hand, writes its document and compares the formula of each gate, as text,
// with the list of the case. The fixture supplies only the model: its laws and its transitions
// E.breaks, I.breaks and so on. The tree built from it plays no part.
TEST_P(MEF_FORMULA, GatesAreWrittenWithTheirConnective) {
    ASSERT_TRUE(prepare("laws.tv", {"GLOBAL.failed"}));
    GetParam().build(*this, *hand);
    const std::unique_ptr<XML_NODE> document = handDocument();
    ASSERT_NE(document, nullptr) << reported;
    const MEF_CONTENT content(*document);
    // The comparison goes by position, so the number of gates must agree before the loop indexes
    // the expected list. It also catches a gate defined twice or one that should have been an
    // event.
    ASSERT_EQ(content.gateOrder.size(), GetParam().formulas.size());
    for (std::size_t i = 0; i < content.gateOrder.size(); ++i) {
        const XML_NODE* f = content.formula(content.gateOrder[i]);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(formula_text(*f), GetParam().formulas[i]) << content.gateOrder[i];
    }
}

// The expected formulas follow the order in which the gates are defined in the document, a top
// gate coming before the gates below it. A negated link appears as not(...) around the son, and
// names appear as the document gives them: event E, breaks becomes E-breaks and gate 12 becomes
// _12.
const FORMULA_CASE formulaCases[] = {
    {"OrWithNegatedSon",
     [](EXPORT_TEST& t, FT_TREE&) {
         // The cast holds because these functions are called from the TEST_P body alone, whose
         // object is derived from MEF_FORMULA.
         auto& c = static_cast<MEF_FORMULA&>(t);
         FT_TREE_ELT* g = c.gate(FT_TYPE_OR, "top");
         g->addChild(c.event("E", "breaks"), true);
         g->addChild(c.event("I", "breaks"), false);
         c.top(g);
     },
     {"or(basic-event:E-breaks,not(basic-event:I-breaks))"}},
    {"AndWithConstants",
     [](EXPORT_TEST& t, FT_TREE& tree) {
         auto& c = static_cast<MEF_FORMULA&>(t);
         FT_TREE_ELT* g = c.gate(FT_TYPE_AND, "top");
         g->addChild(c.event("E", "breaks"), true);
         // The constant leaves come from the tree and not from `gate`, which is why the functions
         // also receive the tree.
         g->addChild(tree.trueLeaf(), true);
         g->addChild(tree.falseLeaf(), false);
         c.top(g);
     },
     {"and(basic-event:E-breaks,constant:true,not(constant:false))"}},
    {"KOutOfN",
     [](EXPORT_TEST& t, FT_TREE&) {
         auto& c = static_cast<MEF_FORMULA&>(t);
         FT_TREE_ELT* g = c.gate(FT_TYPE_K_OUT_OF_N, "top", 2);
         g->addChild(c.event("E", "breaks"), true);
         g->addChild(c.event("I", "breaks"), true);
         g->addChild(c.event("W1", "breaks"), false);
         c.top(g);
     },
     {"atleast2(basic-event:E-breaks,basic-event:I-breaks,not(basic-event:W1-breaks))"}},
    // Unreduced K-out-of-N gates outside 1..N: their constant value.
    {"KOutOfNWithKZeroIsTrue",
     [](EXPORT_TEST& t, FT_TREE&) {
         auto& c = static_cast<MEF_FORMULA&>(t);
         // At least 0 of 2 sons holds whatever the sons are, so the gate is true and the two
         // events drop out of the formula.
         FT_TREE_ELT* g = c.gate(FT_TYPE_K_OUT_OF_N, "top", 0);
         g->addChild(c.event("E", "breaks"), true);
         g->addChild(c.event("I", "breaks"), true);
         c.top(g);
     },
     {"constant:true"}},
    {"KOutOfNBeyondNIsFalse",
     [](EXPORT_TEST& t, FT_TREE&) {
         auto& c = static_cast<MEF_FORMULA&>(t);
         // At least 3 of 2 sons can't be reached, so the gate is false for every combination.
         FT_TREE_ELT* g = c.gate(FT_TYPE_K_OUT_OF_N, "top", 3);
         g->addChild(c.event("E", "breaks"), true);
         g->addChild(c.event("I", "breaks"), true);
         c.top(g);
     },
     {"constant:false"}},
    // A gate shared by two parents is defined once; generated names start with a digit.
    {"SharedGateDefinedOnce",
     [](EXPORT_TEST& t, FT_TREE&) {
         auto& c = static_cast<MEF_FORMULA&>(t);
         FT_TREE_ELT* shared = c.gate(FT_TYPE_OR, "12");
         shared->addChild(c.event("E", "breaks"), true);
         shared->addChild(c.event("I", "breaks"), true);
         FT_TREE_ELT* inner = c.gate(FT_TYPE_AND, "13");
         // The shared gate is reached negated here and positive from `top`. Its definition carries
         // no sign: each reference adds its own, giving gate:_12 in one place and not(gate:_12) in
         // the other.
         inner->addChild(shared, false);
         inner->addChild(c.event("W1", "breaks"), true);
         FT_TREE_ELT* g = c.gate(FT_TYPE_OR, "top");
         g->addChild(shared, true);
         g->addChild(inner, true);
         c.top(g);
     },
     {"or(gate:_12,gate:_13)", "or(basic-event:E-breaks,basic-event:I-breaks)",
      "and(not(gate:_12),basic-event:W1-breaks)"}},
    // The same transition met as two elements is one basic event.
    {"OneEventForTwoElements",
     [](EXPORT_TEST& t, FT_TREE&) {
         auto& c = static_cast<MEF_FORMULA&>(t);
         FT_TREE_ELT* g = c.gate(FT_TYPE_OR, "top");
         g->addChild(c.event("E", "breaks"), true);
         g->addChild(c.event("E", "breaks"), false);
         c.top(g);
     },
     {"or(basic-event:E-breaks,not(basic-event:E-breaks))"}},
    {"TopConstant",
     [](EXPORT_TEST& t, FT_TREE&) {
         auto& c = static_cast<MEF_FORMULA&>(t);
         c.top(c.gate(FT_TYPE_FALSE, "top"));
     },
     {"constant:false"}},
    // A top event linked negated to the root: its negation is a gate of its own.
    {"NegatedTopEvent",
     [](EXPORT_TEST& t, FT_TREE&) {
         auto& c = static_cast<MEF_FORMULA&>(t);
         FT_TREE_ELT* g = c.gate(FT_TYPE_AND, "top");
         g->addChild(c.event("E", "breaks"), true);
         g->addChild(c.event("I", "breaks"), true);
         // The gate keeps its positive formula under its own name, and the second expected
         // formula, not(gate:top), belongs to the extra gate that carries the negation.
         c.top(g, false);
     },
     {"and(basic-event:E-breaks,basic-event:I-breaks)", "not(gate:top)"}},
    // A gate left without sons is an undeveloped event; a top event that is not a gate with
    // sons still gets a gate.
    {"UndecidedGates",
     [](EXPORT_TEST& t, FT_TREE&) {
         auto& c = static_cast<MEF_FORMULA&>(t);
         FT_TREE_ELT* g = c.gate(FT_TYPE_OR, "top");
         g->addChild(c.gate(FT_TYPE_AND, "7"), true);
         g->addChild(c.event("E", "breaks"), true);
         c.top(g);
         // A second top event under the same root, again without sons. It gets both a gate, to be
         // a top event, and a basic event, to stand for what is undeveloped. The two want the same
         // name, and the event ends up as pending-2 because gates and events share one set of
         // names.
         c.top(c.gate(FT_TYPE_OR, "pending"));
     },
     {"or(basic-event:_7,basic-event:E-breaks)", "basic-event:pending-2"}},
    {"ExternalReference",
     [](EXPORT_TEST& t, FT_TREE&) {
         auto& c = static_cast<MEF_FORMULA&>(t);
         FT_TREE_ELT* external = c.gate(FT_TYPE_EXTERNAL, "lost");
         external->tree = c.symbol("Other");
         FT_TREE_ELT* g = c.gate(FT_TYPE_OR, "top");
         // An OR with a single son is written as that son alone, so the expected formula has no
         // or(...) around it. The event's name joins the other tree's name and the element's:
         // Other and lost give Other-lost.
         g->addChild(external, true);
         c.top(g);
     },
     {"basic-event:Other-lost"}},
};

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(HandBuilt, MEF_FORMULA, ::testing::ValuesIn(formulaCases),
                         [](const ::testing::TestParamInfo<FORMULA_CASE>& info) {
                             return std::string(info.param.name);
                         });

// Two flags are used so that both values are seen: GLOBAL.failed starts false and E.ok starts
// true. One constant written for every flag would fail on one of them.
TEST_F(EXPORT_TEST, FlagIsAHouseEventWithTheAttributesInitialValue) {
    ASSERT_TRUE(prepare("laws.tv", {"GLOBAL.failed"}));
    const ATTRIBUTE_EXPLANATION* failed = nullptr;
    const ATTRIBUTE_EXPLANATION* ok = nullptr;
    // A flag refers to the builder's explanation of its attribute, so the two needed here are
    // looked up by object and attribute name in the list the builder made for the fixture.
    for (const ATTRIBUTE_EXPLANATION& a : builder->attributeExplanations()) {
        if (text(a.objectName) == "GLOBAL" && text(a.attributeName) == "failed")
            failed = &a;
        if (text(a.objectName) == "E" && text(a.attributeName) == "ok")
            ok = &a;
    }
    ASSERT_NE(failed, nullptr);
    ASSERT_NE(ok, nullptr);
    FT_TREE_ELT* g = gate(FT_TYPE_AND, "top");
    for (const ATTRIBUTE_EXPLANATION* a : {failed, ok}) {
        FT_TREE_ELT* flag = hand->newElement(FT_TYPE_FLAG);
        flag->name = a->attributeName;
        // The element holds a pointer to a non-const explanation while the list is read as const,
        // hence the cast.
        flag->attribute = const_cast<ATTRIBUTE_EXPLANATION*>(a);
        g->addChild(flag, true);
    }
    top(g);
    const std::unique_ptr<XML_NODE> document = handDocument();
    ASSERT_NE(document, nullptr) << reported;
    const MEF_CONTENT content(*document);
    EXPECT_EQ(formula_text(*content.formula("top")), "and(house-event:failed,house-event:ok)");
    ASSERT_EQ(content.houseEvents.size(), 2u);
    const std::map<std::string, std::string> initial = {{"failed", "false"}, {"ok", "true"}};
    for (const auto& [name, value] : initial) {
        // at() throws when the house event is missing, which googletest reports as a failure of
        // this test.
        const XML_NODE* c = child_named(*content.houseEvents.at(name), "constant");
        ASSERT_NE(c, nullptr) << name;
        EXPECT_STREQ(c->attribute_text("value"), value.c_str()) << name;
        EXPECT_EQ(mef_attribute(*content.houseEvents.at(name), "flag"), "true");
    }
}

// --- laws -----------------------------------------------------------------------------------

/// The real value of a <float> node.
double floatValue(const XML_NODE* f) {
    EXPECT_NE(f, nullptr);
    // NaN compares unequal to everything, so a missing node makes the caller's comparison fail as
    // well instead of crashing on a null pointer.
    if (f == nullptr)
        return std::nan("");
    EXPECT_STREQ(f->name_text(), "float");
    return std::strtod(f->attribute_text("value"), nullptr);
}

// The tolerance is one part in 10^9 of the expected value: for a rate of 6e-4 it is 6e-13. An
// expected value of 0 leaves no tolerance at all, so zero shifts and the zero gamma are compared
// with EXPECT_DOUBLE_EQ instead.
void expectRelative(double actual, double expected, const std::string& what) {
    EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-9) << what;
}

// Each object of the fixture has one law, and the test recomputes by hand what the initial state
// should give. Events are found through eventOf, by the original object and transition names kept
// in the attributes, so this part does not depend on how names are written.
TEST_F(EXPORT_TEST, LawsGiveTheirExpressionWithInitialValues) {
    TREE_OPTIONS options;
    options.simplification = FT_MODE_TOTAL;
    options.coherency = FT_MODE_PARTIAL;
    ASSERT_TRUE(prepare("laws.tv", {"GLOBAL.failed"}, options));
    ASSERT_TRUE(built) << messages_;
    const std::unique_ptr<XML_NODE> document = builtDocument();
    ASSERT_NE(document, nullptr) << reported;
    const MEF_CONTENT content(*document);
    // The constants of the fixture, as the initial state computes them.
    const double base = 2.0e-4;
    const double life = 1000.0;

    {
        SCOPED_TRACE("EXP: exponential(lambda, mission time)");
        const XML_NODE* e = content.expression(content.eventOf("E", "breaks"));
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->name_text(), "exponential");
        ASSERT_EQ(e->child_count(), 2u);
        expectRelative(floatValue(e->child(0)), base * 3.0, "lambda");
        EXPECT_STREQ(e->child(1)->name_text(), "system-mission-time");
    }
    {
        SCOPED_TRACE("INS: the probability");
        expectRelative(floatValue(content.expression(content.eventOf("I", "breaks"))), base * 100.0,
                       "p");
        // An alternative's probability is its own, not the first alternative's.
        expectRelative(floatValue(content.expression(content.eventOf("A", "sticks"))), base * 10.0,
                       "p of the second alternative");
    }
    // WEI(S, T, A, beta) is Weibull(scale, beta, T, mission time); A is the mean (S 1), the
    // median (S 2) or the scale (S 3).
    struct WEIBULL {
        const char* object;
        double scale;
        double beta;
        double shift;
    };
    // Expected scales, from the usual Weibull formulas. W1: the mean is shift + scale * gamma(1 +
    // 1/beta), so (1000 - 10) / gamma(1.5) = 990 / 0.8862, about 1117.1. W2: the median is scale *
    // ln(2)^(1/beta), so 1000 / 0.6931^2, about 2081.4. W3: the scale is given directly, 1000 / 2
    // = 500, and the shift of 5 does not change it.
    const WEIBULL weibulls[] = {
        {"W1", (life - 10.0) / std::tgamma(1.0 + 1.0 / 2.0), 2.0, 10.0},
        {"W2", life / std::pow(std::log(2.0), 1.0 / 0.5), 0.5, 0.0},
        {"W3", life / 2.0, 1.5, 5.0},
    };
    for (const WEIBULL& w : weibulls) {
        SCOPED_TRACE(w.object);
        const XML_NODE* e = content.expression(content.eventOf(w.object, "breaks"));
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->name_text(), "Weibull");
        ASSERT_EQ(e->child_count(), 4u);
        // The scale gets a wider tolerance than the other parameters, one part in a million: about
        // 0.001 on W1's 1117.
        EXPECT_NEAR(floatValue(e->child(0)), w.scale, w.scale * 1e-6) << "scale";
        expectRelative(floatValue(e->child(1)), w.beta, "beta");
        EXPECT_DOUBLE_EQ(floatValue(e->child(2)), w.shift) << "shift";
        EXPECT_STREQ(e->child(3)->name_text(), "system-mission-time");
    }
    // Laws without counterpart and parameters the law refuses: a flagged placeholder and a
    // warning naming the event.
    for (const char* object : {"C", "U", "Z"}) {
        SCOPED_TRACE(object);
        const std::string name = content.eventOf(object, "breaks");
        // An empty name must stop the test here: searching `reported` for an empty string succeeds
        // at position 0, so the last check of this block would pass without a warning.
        ASSERT_FALSE(name.empty());
        EXPECT_DOUBLE_EQ(floatValue(content.expression(name)), ftMefPlaceholderProbability);
        // Z differs from C and U: its law has a MEF form but its parameters are refused, so the
        // reason written in the attribute is another one. The numeric placeholder is the same in
        // both cases.
        EXPECT_EQ(mef_attribute(*content.basicEvents.at(name), "placeholder"),
                  std::string(object) == "Z"
                      ? "law parameters not valid in the initial state: probability to be supplied"
                      : "law without MEF counterpart: probability to be supplied");
        EXPECT_NE(reported.find(name), std::string::npos) << reported;
    }
    EXPECT_NE(reported.find("has no MEF counterpart"), std::string::npos) << reported;
    EXPECT_NE(reported.find("are not valid in the initial state"), std::string::npos) << reported;
    // The law and its values are kept for the user.
    EXPECT_EQ(mef_attribute(*content.basicEvents.at(content.eventOf("C", "breaks")), "law"),
              "C_T(1000)");
    // mef_attribute gives an empty string for an absent attribute, so this checks that events with
    // a real expression carry no placeholder mark.
    for (const char* object : {"E", "I", "W1", "W2", "W3"})
        EXPECT_EQ(mef_attribute(*content.basicEvents.at(content.eventOf(object, "breaks")),
                                "placeholder"),
                  "")
            << object;
    // Every basic event knows its object, rule and transition.
    ASSERT_EQ(content.basicEvents.size(), 9u);
    // The nine events are E, I, A, W1, W2, W3, C, U and Z. A is the only one with another rule and
    // another transition, which is why the loop below leaves it out.
    EXPECT_EQ(mef_attribute(*content.basicEvents.at("A-sticks"), "rule"), "demand");
    for (const auto& [name, e] : content.basicEvents) {
        if (name == "A-sticks")
            continue;
        EXPECT_EQ(mef_attribute(*e, "rule"), "failure") << name;
        EXPECT_EQ(mef_attribute(*e, "transition"), "breaks") << name;
        EXPECT_EQ(name, mef_attribute(*e, "object") + "-breaks");
    }
}

// The object E exists in the model but has no transition of this name. The event still gets an
// expression, so that the document stays complete, and the warning tells the user that the number
// is not a result.
TEST_F(EXPORT_TEST, UnknownTransitionGetsAPlaceholderAndAWarning) {
    ASSERT_TRUE(prepare("laws.tv", {"GLOBAL.failed"}));
    FT_TREE_ELT* g = gate(FT_TYPE_OR, "top");
    g->addChild(event("E", "melts"), true);
    top(g);
    const std::unique_ptr<XML_NODE> document = handDocument();
    ASSERT_NE(document, nullptr);
    const MEF_CONTENT content(*document);
    EXPECT_DOUBLE_EQ(floatValue(content.expression("E-melts")), ftMefPlaceholderProbability);
    EXPECT_NE(reported.find("matches no transition"), std::string::npos) << reported;
}

// A component failing at rate lambda and repaired at rate mu is unavailable at the mission
// time with probability lambda / (lambda + mu) (1 - exp(-(lambda + mu) t)), the MEF's GLM with
// gamma 0; written as the failure alone, a tool would give the far larger unreliability.
TEST_F(EXPORT_TEST, ExponentialRepairUndoingTheFailureGivesTheUnavailability) {
    // Each object of the fixture has a failure at an exponential rate, and they differ in how they
    // are repaired: R has a repair that can be paired, N has none, and T, W, P and S have repairs
    // that can't be.
    TREE_OPTIONS options;
    options.simplification = FT_MODE_TOTAL;
    options.coherency = FT_MODE_PARTIAL;
    ASSERT_TRUE(prepare("repairs.tv", {"GLOBAL.failed"}, options));
    ASSERT_TRUE(built) << messages_;
    const std::unique_ptr<XML_NODE> document = builtDocument();
    ASSERT_NE(document, nullptr) << reported;
    const MEF_CONTENT content(*document);

    const std::string repaired = content.eventOf("R", "breaks");
    // The gap is large with this object's rates of 1e-4 and 0.1. At a time of 1000, taken as an
    // example, the unavailability is 1e-4 / 0.1001, about 0.001, while the failure alone gives 1 -
    // exp(-0.1), about 0.095.
    const XML_NODE* glm = content.expression(repaired);
    ASSERT_NE(glm, nullptr);
    ASSERT_STREQ(glm->name_text(), "GLM");
    ASSERT_EQ(glm->child_count(), 4u);
    // The arguments of GLM go by position: gamma, lambda, mu, time. Swapping the two rates would
    // still validate, so each position is checked against its own value.
    EXPECT_DOUBLE_EQ(floatValue(glm->child(0)), 0.0) << "gamma";
    expectRelative(floatValue(glm->child(1)), 1.0e-4, "lambda");
    expectRelative(floatValue(glm->child(2)), 0.1, "mu");
    EXPECT_STREQ(glm->child(3)->name_text(), "system-mission-time");
    // This local reference hides the fixture's event() helper until the end of the test.
    const XML_NODE& event = *content.basicEvents.at(repaired);
    EXPECT_EQ(mef_attribute(event, "probability"), "unavailability");
    EXPECT_EQ(mef_attribute(event, "repair-object"), "R");
    EXPECT_EQ(mef_attribute(event, "repair-rule"), "repair");
    EXPECT_EQ(mef_attribute(event, "repair-transition"), "fixed");
    EXPECT_EQ(mef_attribute(event, "repair-law"), "EXP(0.1)");
    EXPECT_EQ(mef_attribute(event, "law"), "EXP(1e-04)");
    // A repair that was paired is part of the result and calls for no warning, so the event's name
    // must not appear in the messages.
    EXPECT_EQ(reported.find(repaired), std::string::npos) << reported;

    // Never repaired: the unreliability over the mission time, and nothing to say.
    const std::string lasting = content.eventOf("N", "breaks");
    ASSERT_NE(content.expression(lasting), nullptr);
    EXPECT_STREQ(content.expression(lasting)->name_text(), "exponential");
    EXPECT_EQ(mef_attribute(*content.basicEvents.at(lasting), "probability"), "");
    EXPECT_EQ(reported.find(lasting), std::string::npos) << reported;

    // Repairs that cannot be paired: the failure alone, flagged, with a warning saying why.
    const std::pair<const char*, const char*> unpaired[] = {
        {"T", "several transitions repair it"},
        {"W", "the repair does not follow an exponential law of valid rate"},
        {"P", "the repair does not exactly undo the failure"},
        {"S", "the repair does not exactly undo the failure"},
    };
    for (const auto& [object, why] : unpaired) {
        SCOPED_TRACE(object);
        const std::string name = content.eventOf(object, "breaks");
        ASSERT_NE(content.expression(name), nullptr);
        EXPECT_STREQ(content.expression(name)->name_text(), "exponential");
        EXPECT_EQ(mef_attribute(*content.basicEvents.at(name), "repair-not-paired"), why);
        EXPECT_NE(reported.find("The repair of the basic event " + name +
                                " can't be paired with its failure (" + why + ")"),
                  std::string::npos)
            << reported;
    }
}

// --- names ----------------------------------------------------------------------------------

/// What the schema asks of a name: an NCName without ".", "--" or a trailing "-"; ours are
/// ASCII: [A-Za-z_][A-Za-z0-9_]*(-[A-Za-z0-9_]+)*.
bool isMefIdentifier(const std::string& name) {
    // The conversion to unsigned char is required: isalnum is undefined for negative values, and a
    // byte such as E9 is negative where char is signed.
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) != 0 || name[0] == '-')
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // A hyphen is accepted only with another character after it that is not a hyphen.
        // "pump_a-2-2" passes, "a--b" fails on its first hyphen and "z-" fails because the hyphen
        // is last. A leading hyphen is refused above.
        if (name[i] == '-') {
            if (i + 1 == name.size() || name[i + 1] == '-')
                return false;
        } else if (!word(name[i])) {
            return false;
        }
    }
    return true;
}

struct BASE_NAME_CASE {
    const char* text;
    const char* base;
};

TEST(MEF_BASE_NAME, ForbiddenBytesBecomeUnderscores) {
    // Each forbidden byte is replaced by one underscore, so lengths are kept: both hyphens of
    // "a--b" change, and the last one of "z-". The empty text has nothing to replace and still
    // needs a name, hence "_". The literal with E9 is cut in two because the "fa" that follows
    // would be read as more hexadecimal digits.
    const BASE_NAME_CASE cases[] = {
        {"pump", "pump"},
        {"pump.a", "pump_a"},
        {"a--b", "a__b"},
        {"z-", "z_"},
        {"x y", "x_y"},
        {"D\xE9"
         "faut",
         "D_faut"},
        {"", "_"},
        {".5", "_5"},
        {"CamelCase_9", "CamelCase_9"},
    };
    for (const BASE_NAME_CASE& c : cases)
        EXPECT_EQ(ft_mef_base_name(c.text), c.base) << c.text;
}

// One FT_MEF_NAMES object receives all the requests, since each answer depends on the names given
// before it. The steps must stay in this order.
TEST(MEF_NAMES, CollisionsGetTheFirstFreeNumberWithoutRegardToCase) {
    FT_MEF_NAMES names;
    // wanted name, name given, in this order
    const std::pair<const char*, const char*> steps[] = {
        {"pump_a", "pump_a"},   {"pump_a", "pump_a-2"},
        {"PUMP_A", "PUMP_A-3"}, {"pump_a-2", "pump_a-2-2"},
        {"17", "_17"},          {"_17", "_17-2"},
        {"Valve-t", "Valve-t"}, {"valve-T", "valve-T-2"},
    };
    // Holds the lower-case form of every name given so far. An insertion that fails means that two
    // names differ by case at most.
    std::set<std::string> folded;
    for (const auto& [wanted, given] : steps) {
        const std::string name = names.assign(wanted);
        EXPECT_EQ(name, given) << wanted;
        EXPECT_TRUE(isMefIdentifier(name)) << name;
        std::string lower = name;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(folded.insert(lower).second) << name;
        // The name is looked up in lower case, whatever case it was given in, to check that
        // taken() ignores case as assign() does.
        EXPECT_TRUE(names.taken(lower));
    }
}

// The same rules on a whole document, where gates and events are named in one run. The objects of
// the fixture are chosen to collide: pump.a with pump_a once the dot is replaced, and Valve with
// valve once case is ignored.
TEST_F(EXPORT_TEST, NamesOfBuiltTreeAreUniqueValidAndKeepTheOriginals) {
    TREE_OPTIONS options;
    options.simplification = FT_MODE_TOTAL;
    options.coherency = FT_MODE_PARTIAL;
    ASSERT_TRUE(prepare("names.tv", {"GLOBAL.failed"}, options));
    ASSERT_TRUE(built) << messages_;
    const std::unique_ptr<XML_NODE> document = builtDocument();
    ASSERT_NE(document, nullptr) << reported;
    const MEF_CONTENT content(*document);

    std::set<std::string> folded;
    // Gates and events go into the same set, so a gate and an event with the same name count as a
    // collision too.
    for (const std::vector<std::string>* names : {&content.gateOrder, &content.eventOrder})
        for (const std::string& name : *names) {
            EXPECT_TRUE(isMefIdentifier(name)) << name;
            std::string lower = name;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_TRUE(folded.insert(lower).second) << "case collision: " << name;
        }
    // Every object's failure is there under a name derived from it, the original names in the
    // attributes; the first met keeps the plain base.
    const std::map<std::string, std::string> bases = {
        {"pump.a", "pump_a-breaks"}, {"pump_a", "pump_a-breaks"}, {"pump--a-", "pump__a_-breaks"},
        {"Valve", "Valve-sticks"},   {"valve", "valve-sticks"},
    };
    std::set<std::string> given;
    for (const auto& [object, base] : bases) {
        // "alve" is found in both Valve and valve, the two objects whose transition is sticks.
        const std::string transition =
            object.find("alve") != std::string::npos ? "sticks" : "breaks";
        const std::string name = content.eventOf(object, transition);
        ASSERT_FALSE(name.empty()) << object;
        // Which of two colliding objects is met first depends on the tree, so either may hold the
        // plain base. The other must have the base followed by a hyphen and a number, for instance
        // pump_a-breaks-2.
        EXPECT_TRUE(name == base || name.rfind(base + "-", 0) == 0) << object << " -> " << name;
        given.insert(name);
    }
    // Five objects must give five different names. The prefix check above would accept the same
    // name for pump.a and pump_a.
    EXPECT_EQ(given.size(), bases.size());
    EXPECT_EQ(content.basicEvents.size(), bases.size());
}

// --- kept loops -----------------------------------------------------------------------------

class MEF_LOOP : public EXPORT_TEST {
protected:
    // A file left by an earlier run is removed first: several tests conclude from the absence of
    // the file that nothing was written.
    void SetUp() override {
        EXPORT_TEST::SetUp();
        path = export_temp_path("loop.xml");
        platform::remove_file(path);
    }
    void TearDown() override {
        platform::remove_file(path);
        EXPORT_TEST::TearDown();
    }
    /// No temporary file is left beside the target.
    void expectNoPartialFile() const {
        // The name has to stay the one the writer gives to its temporary file, the target followed
        // by ".part" and the process number. With any other name this check would pass without
        // looking at anything.
        EXPECT_FALSE(platform::file_exists(path + ".part" + std::to_string(::getpid())));
    }

    std::string path;
};

TEST_F(MEF_LOOP, KeptLoopOfTheBuilderIsRefusedAndNamesTheGate) {
    TREE_OPTIONS options;
    options.unloop = false;
    // The path starts from the export fixtures' folder, hence the step up to the tree fixtures.
    ASSERT_TRUE(prepare("../tree/loop.tv", {"GLOBAL.x"}, options));
    ASSERT_TRUE(built) << messages_;
    ASSERT_TRUE(builder->loopKept());
    // The gate found here is the one the message must name, so the test does not depend on where
    // in the loop the search enters.
    const FT_TREE_ELT* loop = ft_find_cycle(*builder->root());
    ASSERT_NE(loop, nullptr);

    // The pass without a file has to come first: the second pass creates one and the refusal
    // leaves it in place.
    for (const bool previous : {false, true}) {
        SCOPED_TRACE(previous ? "a previous file" : "no previous file");
        if (previous)
            write_text(path, "previous document\n");
        REPORT_CAPTURE capture;
        EXPECT_FALSE(ft_write_mef(path, *builder, *model, params));
        const std::string messages = capture.text();
        EXPECT_NE(messages.find("keeps a loop"), std::string::npos) << messages;
        EXPECT_NE(messages.find("through the gate " +
                                ft_display_name(model->symbols, loop->name, params.prefix)),
                  std::string::npos)
            << messages;
        // A refusal must leave the target as it was, whether that means absent or holding its
        // previous text.
        if (previous)
            EXPECT_EQ(file_text(path), "previous document\n");
        else
            EXPECT_FALSE(platform::file_exists(path));
        expectNoPartialFile();
    }
}

// Checks the two reasons for a refusal separately: a cycle found in the tree although the flag
// says there is none, then the flag alone on a tree without cycle. The last call has neither,
// which shows that the tree was otherwise fit to be written.
TEST_F(MEF_LOOP, HandBuiltCycleIsRefusedAndLoopKeptFlagAlone) {
    ASSERT_TRUE(prepare("laws.tv", {"GLOBAL.failed"}));
    FT_TREE_ELT* alpha = gate(FT_TYPE_OR, "alpha");
    FT_TREE_ELT* beta = gate(FT_TYPE_AND, "beta");
    alpha->addChild(event("E", "breaks"), true);
    alpha->addChild(beta, true);
    beta->addChild(event("I", "breaks"), true);
    beta->addChild(alpha, true);
    top(alpha);
    // The search starts from the root, goes through alpha and beta and comes back to alpha, so
    // alpha is the gate reported.
    ASSERT_EQ(ft_find_cycle(*handRoot), alpha);
    {
        REPORT_CAPTURE capture;
        EXPECT_FALSE(ft_write_mef(path, *handRoot, *model, params, false));
        EXPECT_NE(capture.text().find("through the gate alpha"), std::string::npos)
            << capture.text();
        EXPECT_FALSE(platform::file_exists(path));
    }
    // Without a cycle left, the builder's word that it kept a loop is enough.
    beta->removeChild(alpha);
    // Taking out the link from beta back to alpha leaves beta with the single event I.breaks and
    // the tree without a cycle.
    ASSERT_EQ(ft_find_cycle(*handRoot), nullptr);
    {
        REPORT_CAPTURE capture;
        EXPECT_FALSE(ft_write_mef(path, *handRoot, *model, params, true));
        EXPECT_NE(capture.text().find("was built with its loops kept"), std::string::npos)
            << capture.text();
        EXPECT_FALSE(platform::file_exists(path));
    }
    // And without either, the file is written.
    EXPECT_TRUE(ft_write_mef(path, *handRoot, *model, params, false));
    EXPECT_NE(file_text(path).find("<opsa-mef>"), std::string::npos);
    expectNoPartialFile();
}

TEST_F(MEF_LOOP, WriteReplacesThePreviousFileOrLeavesItWhenTheFolderIsMissing) {
    ASSERT_TRUE(prepare("laws.tv", {"GLOBAL.failed"}));
    FT_TREE_ELT* g = gate(FT_TYPE_OR, "top");
    g->addChild(event("E", "breaks"), true);
    top(g);
    write_text(path, "previous document\n");
    EXPECT_TRUE(ft_write_mef(path, *handRoot, *model, params, false));
    const std::string written = file_text(path);
    // The declaration must be at position 0: finding it further on would mean that the new text
    // was added after the previous one.
    EXPECT_EQ(written.rfind("<?xml", 0), 0u) << written;
    EXPECT_NE(written.find("encoding=\"UTF-8\""), std::string::npos);
    expectNoPartialFile();

    // The folder in this path is not created by the test, so no file can be opened in it. The
    // capture starts only here, after the successful write, and holds the messages of the failing
    // call alone.
    const std::string missing = platform::join_path(export_temp_path("no_such_folder"), "t.xml");
    REPORT_CAPTURE capture;
    EXPECT_FALSE(ft_write_mef(missing, *handRoot, *model, params, false));
    EXPECT_NE(capture.text().find("The file " + missing + " can't be created"), std::string::npos)
        << capture.text();
    EXPECT_FALSE(platform::file_exists(missing));
}

// prepare leaves a root without children and the test adds none. The tree built from the fixture
// does not count: only the root passed to the writer is looked at.
TEST_F(MEF_LOOP, EmptyTreeIsRefused) {
    ASSERT_TRUE(prepare("laws.tv", {"GLOBAL.failed"}));
    REPORT_CAPTURE capture;
    EXPECT_FALSE(ft_write_mef(path, *handRoot, *model, params, false));
    EXPECT_NE(capture.text().find("there is no tree"), std::string::npos) << capture.text();
    EXPECT_FALSE(platform::file_exists(path));
}

// --- text encoding --------------------------------------------------------------------------

TEST_F(EXPORT_TEST, LabelsAreWrittenInUtf8AndTheOutputSettingsAreRestored) {
    ASSERT_TRUE(prepare("laws.tv", {"GLOBAL.failed"}));
    FT_TREE_ELT* g = gate(FT_TYPE_OR, "top");
    // The label is in Latin-1, where E9 and E8 are one byte each. In UTF-8 they become C3 A9 and
    // C3 A8, and the tab and the line feed become one space each. The literals are cut after E9
    // and A9 so that "fa" is not read as part of the escape.
    g->label = symbol("D\xE9"
                      "faillance\tdu\nsyst\xE8me");
    g->addChild(event("E", "breaks"), true);
    top(g);
    const std::string path = export_temp_path("labels.xml");
    // These three settings are shared by everything in the process that writes XML, so the writer
    // has to put them back. They are noted before the call and compared after it.
    const bool pretty = pretty_output;
    const bool declare = declare_encoding;
    const bool utf8 = utf8_output;
    ASSERT_TRUE(ft_write_mef(path, *handRoot, *model, params, false));
    EXPECT_EQ(pretty_output, pretty);
    EXPECT_EQ(declare_encoding, declare);
    EXPECT_EQ(utf8_output, utf8);
    const std::string written = file_text(path);
    platform::remove_file(path);
    // Tabs and line feeds would not be a normalised string.
    EXPECT_NE(written.find("<label>D\xC3\xA9"
                           "faillance du syst\xC3\xA8me</label>"),
              std::string::npos)
        << written;
}

// --- trees built from models: schema and function -------------------------------------------

struct BUILT_CASE {
    const char* fixture; // under tests/fixtures/faulttree
    const char* test;    // OBJECT.attribute
    std::int32_t simplification;
    std::int32_t coherency;
    // Only the loop.tv row sets this: a tree that keeps its loop gives no document.
    bool unloop = false;
};

// Declared here because PrintTo comes first and needs it.
std::string caseName(const BUILT_CASE& c);

void PrintTo(const BUILT_CASE& c, std::ostream* os) {
    *os << caseName(c);
}

std::string caseName(const BUILT_CASE& c) {
    auto mode = [](std::int32_t m) {
        return m == FT_MODE_NONE ? "none" : m == FT_MODE_PARTIAL ? "partial" : "total";
    };
    // Turns "tree/two_of_three.tv" with modes none and none into "two_of_three_none_none". The
    // result serves as test name and as file name, so it must be unique in the table. The tested
    // attribute and `unloop` are not part of it: two rows that differ only there would collide.
    std::string name = c.fixture;
    name = name.substr(name.find('/') + 1);
    name = name.substr(0, name.find('.')) + "_" + mode(c.simplification) + "_" + mode(c.coherency);
    return name;
}

class MEF_BUILT : public EXPORT_TEST, public ::testing::WithParamInterface<BUILT_CASE> {
protected:
    // Runs the model of the case with its options. A missing fixture is reported with EXPECT
    // because ASSERT can't be used in a function that returns a value. The text is kept in
    // `fixtureText` so that the oracle can load the very same model.
    bool build() {
        const BUILT_CASE& c = GetParam();
        TREE_OPTIONS options;
        options.simplification = c.simplification;
        options.coherency = c.coherency;
        options.unloop = c.unloop;
        EXPECT_TRUE(read_fixture_file(std::string("faulttree/") + c.fixture, fixtureText))
            << c.fixture;
        if (!run(fixtureText, {c.test}, options))
            return false;
        EXPECT_TRUE(built) << messages_;
        return built;
    }
    std::string fixtureText;
};

TEST_P(MEF_BUILT, DocumentValidatesAgainstTheSchema) {
    const std::string unavailable = mef_validation_unavailable();
    // Skipping comes before the build, so a machine without the schema or xmllint spends no time
    // on it. The text after "skipped" says which of the two is missing.
    if (!unavailable.empty())
        GTEST_SKIP() << "schema validation skipped: " << unavailable;
    ASSERT_TRUE(build());
    const std::string path = export_temp_path(caseName(GetParam()) + ".xml");
    {
        REPORT_CAPTURE capture;
        ASSERT_TRUE(ft_write_mef(path, *builder, *model, params)) << capture.text();
    }
    const std::string errors = mef_validation_errors(path);
    EXPECT_EQ(errors, "") << file_text(path);
    platform::remove_file(path);
}

// Compares the document and the tree on every combination of failures. The document is read back
// through its XML nodes alone, so a wrong connective, a lost negation or a wrong reference shows
// as a difference for some combination.
TEST_P(MEF_BUILT, DocumentIsTheTreesFunction) {
    ASSERT_TRUE(build());
    const std::unique_ptr<XML_NODE> document = builtDocument();
    ASSERT_NE(document, nullptr) << reported;
    const MEF_CONTENT content(*document);
    ENGINE_ORACLE oracle;
    ASSERT_TRUE(oracle.load(fixtureText));
    const std::vector<std::string> events = oracle.events();
    ASSERT_FALSE(events.empty());
    // The number of combinations doubles with each event: ten events give 1024 evaluations of the
    // tree and of the document.
    ASSERT_LE(events.size(), 10u);
    ASSERT_FALSE(content.gateOrder.empty());
    // The first gate defined is taken as the top one, which the top-event attribute confirms.
    const std::string topGate = content.gateOrder.front();
    EXPECT_EQ(mef_attribute(*content.gates.at(topGate), "top-event"), "true");
    // Keeps a reference to `content`, which itself points into `document`, so both must live as
    // long as it does.
    const MEF_FUNCTION function(content);
    bool someTrue = false;
    bool someFalse = false;
    for (unsigned mask = 0; mask < (1u << events.size()); ++mask) {
        // Filled with the names of the failures that this mask selects, for the message when the
        // two sides differ.
        std::string combination;
        const std::map<std::string, bool> fired = fired_failures(events, mask, &combination);
        const bool tree = evaluateTest(0, fired);
        (tree ? someTrue : someFalse) = true;
        EXPECT_EQ(function.gate(topGate, fired), tree) << "failures: " << combination;
    }
    // A function that never changes would check nothing.
    EXPECT_TRUE(someTrue && someFalse);
}

// Each row is one model with one pair of modes. Some models appear twice, unreduced and
// simplified, because the two settings give trees of different shapes for the same function.
const BUILT_CASE builtCases[] = {
    {"tree/series.tv", "GLOBAL.failed", FT_MODE_NONE, FT_MODE_NONE},
    {"tree/series.tv", "GLOBAL.failed", FT_MODE_TOTAL, FT_MODE_PARTIAL},
    {"tree/parallel.tv", "GLOBAL.failed", FT_MODE_TOTAL, FT_MODE_TOTAL},
    {"tree/two_of_three.tv", "GLOBAL.failed", FT_MODE_NONE, FT_MODE_NONE},
    {"tree/two_of_three.tv", "GLOBAL.failed", FT_MODE_TOTAL, FT_MODE_PARTIAL},
    {"tree/bridge.tv", "GLOBAL.lost", FT_MODE_PARTIAL, FT_MODE_PARTIAL},
    {"tree/bridge.tv", "GLOBAL.lost", FT_MODE_TOTAL, FT_MODE_TOTAL},
    {"tree/pumps_two_stages.tv", "GLOBAL.unfed", FT_MODE_TOTAL, FT_MODE_PARTIAL},
    {"tree/loop.tv", "GLOBAL.x", FT_MODE_TOTAL, FT_MODE_PARTIAL, true},
    {"export/laws.tv", "GLOBAL.failed", FT_MODE_TOTAL, FT_MODE_PARTIAL},
    {"export/names.tv", "GLOBAL.failed", FT_MODE_NONE, FT_MODE_NONE},
    {"export/repairs.tv", "GLOBAL.failed", FT_MODE_TOTAL, FT_MODE_PARTIAL},
};

INSTANTIATE_TEST_SUITE_P(Models, MEF_BUILT, ::testing::ValuesIn(builtCases),
                         [](const ::testing::TestParamInfo<BUILT_CASE>& info) {
                             return caseName(info.param);
                         });

/// Random models whose tree is exact, in blocks run side by side: the document's function is
/// the one the engine computes.
class RANDOM_MEF : public EXPORT_TEST, public ::testing::WithParamInterface<int> {};

// Here the reference is the engine's own outcome and not the tree, so one comparison covers both
// the building of the tree and its writing.
TEST_P(RANDOM_MEF, DocumentOfARandomModelIsTheFunctionTheEngineComputes) {
    // Other models than the tree tests' own.
    const auto [first, models] = random_block(2000000u, 40, GetParam());
    const std::pair<std::int32_t, std::int32_t> modes[] = {{FT_MODE_NONE, FT_MODE_NONE},
                                                           {FT_MODE_PARTIAL, FT_MODE_NONE},
                                                           {FT_MODE_TOTAL, FT_MODE_PARTIAL}};
    for (int m = 0; m < models; ++m) {
        // The seed is the only input of the generator, so the model number in the trace is enough
        // to produce the same model again.
        RANDOM_MODEL generator(first + static_cast<std::uint32_t>(m));
        const std::string text = generator.text();
        ENGINE_ORACLE oracle;
        ASSERT_TRUE(oracle.load(text)) << text;
        const std::vector<std::string> events = oracle.events();
        // The nodes are numbered from 0, so this is the last one: with 6 nodes, n5.
        const std::string tested = "n" + std::to_string(generator.nodes() - 1);
        // The model and its oracle are loaded once, and the tree is built again for each pair of
        // modes. The engine's outcome does not depend on how the tree is simplified, so all the
        // modes must agree with it.
        for (const auto& [simplification, coherency] : modes) {
            SCOPED_TRACE("model " + std::to_string(first + static_cast<std::uint32_t>(m)) +
                         ", simplification " + std::to_string(simplification) + ", coherency " +
                         std::to_string(coherency) + "\n" + text);
            TREE_OPTIONS options;
            options.simplification = simplification;
            options.coherency = coherency;
            ASSERT_TRUE(run(text, {"GLOBAL." + tested}, options));
            ASSERT_TRUE(built) << messages_;
            const std::unique_ptr<XML_NODE> document = builtDocument();
            ASSERT_NE(document, nullptr) << reported;
            const MEF_CONTENT content(*document);
            ASSERT_FALSE(content.gateOrder.empty());
            const MEF_FUNCTION function(content);
            int wrong = 0;
            std::string firstWrong;
            for (unsigned mask = 0; mask < (1u << events.size()); ++mask) {
                std::string combination;
                const std::map<std::string, bool> fired =
                    fired_failures(events, mask, &combination);
                // The second operand is evaluated only when the two results differ, so `wrong`
                // counts every difference, and it is 0 before the increment only at the first.
                // With differences at masks 3, 5 and 9, `wrong` ends at 3 and `firstWrong`
                // describes mask 3.
                if (function.gate(content.gateOrder.front(), fired) !=
                        oracle.outcome(fired, "GLOBAL", tested) &&
                    wrong++ == 0)
                    firstWrong = combination;
            }
            EXPECT_EQ(wrong, 0) << wrong
                                << " combinations differ, the first of them: " << firstWrong;
            // Stops at the first mode that fails: the trace holds the whole text of the model, and
            // repeating it for later models would bury the first failure.
            if (HasFailure())
                return;
        }
    }
}

// The parameters are 0 and 1, the numbers of the two blocks, which a parallel runner can start as
// separate tests.
INSTANTIATE_TEST_SUITE_P(Blocks, RANDOM_MEF, ::testing::Range(0, 2));

/// Random models with loops: once the loops are cut, the document is the tree's function;
/// a tree that keeps one is refused with a message.
class RANDOM_LOOP_MEF : public EXPORT_TEST, public ::testing::WithParamInterface<int> {};

// With loops the reference is the tree's own evaluation. Three outcomes are accepted: no tree with
// a message saying why, a kept loop with a refused document, or a document that agrees with the
// tree.
TEST_P(RANDOM_LOOP_MEF, DocumentOfAModelWithLoopsIsTheTreesFunction) {
    const auto [first, models] = random_block(5000000u, 40, GetParam());
    struct MODE {
        std::int32_t simplification;
        std::int32_t coherency;
        bool unloop;
    };
    // The first three modes cut the loops at three levels of reduction. The last one keeps them,
    // to reach the refusal on random models too.
    const MODE modes[] = {{FT_MODE_NONE, FT_MODE_NONE, true},
                          {FT_MODE_TOTAL, FT_MODE_PARTIAL, true},
                          {FT_MODE_TOTAL, FT_MODE_TOTAL, true},
                          {FT_MODE_TOTAL, FT_MODE_PARTIAL, false}};
    // The list is written out instead of being asked of an oracle, since this test loads none.
    // Seven failures make 128 combinations.
    const std::vector<std::string> events = {"A.breaks", "B.breaks", "C.breaks", "D.breaks",
                                             "E.breaks", "F.breaks", "G.breaks"};
    for (int m = 0; m < models; ++m) {
        RANDOM_MODEL generator(first + static_cast<std::uint32_t>(m), {.loops = true});
        const std::string text = generator.text();
        const std::string tested = "GLOBAL.n" + std::to_string(generator.nodes() - 1);
        for (const MODE& mode : modes) {
            SCOPED_TRACE("model " + std::to_string(first + static_cast<std::uint32_t>(m)) +
                         ", simplification " + std::to_string(mode.simplification) +
                         ", coherency " + std::to_string(mode.coherency) +
                         (mode.unloop ? ", loops cut" : ", loops kept") + "\n" + text);
            TREE_OPTIONS options;
            options.simplification = mode.simplification;
            options.coherency = mode.coherency;
            options.unloop = mode.unloop;
            ASSERT_TRUE(run(text, {tested}, options));
            // A model with loops may have no tree; what is required then is that the user is told.
            if (!built) {
                EXPECT_NE(messages_, "");
                continue;
            }
            // The document is requested before the flag is looked at, because the refusal is
            // itself checked: a null document and a message in `reported`.
            const std::unique_ptr<XML_NODE> document = builtDocument();
            if (builder->loopKept()) {
                EXPECT_EQ(document, nullptr);
                EXPECT_NE(reported, "");
                continue;
            }
            ASSERT_NE(document, nullptr) << reported;
            const MEF_CONTENT content(*document);
            ASSERT_FALSE(content.gateOrder.empty());
            const MEF_FUNCTION function(content);
            // One combination in three is tried, the masks 0, 3, 6 up to 126, which makes 43 of
            // the 128. The step must be odd: an even one would leave the first failure out of
            // every combination.
            for (unsigned mask = 0; mask < (1u << events.size()); mask += 3) {
                const std::map<std::string, bool> fired = fired_failures(events, mask);
                // ASSERT ends the test at the first difference, so a tree that is wrong in many
                // places gives one message.
                ASSERT_EQ(function.gate(content.gateOrder.front(), fired), evaluateTest(0, fired))
                    << "combination " << mask;
            }
        }
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, RANDOM_LOOP_MEF, ::testing::Range(0, 2));

// Flags, references to other trees and page templates: not a function of failures alone,
// but still a valid document, the flag a house event and the reference an event to supply.
TEST_F(EXPORT_TEST, FlagsAndExternalReferencesOfBuiltTreeValidate) {
    const std::string unavailable = mef_validation_unavailable();
    if (!unavailable.empty())
        GTEST_SKIP() << "schema validation skipped: " << unavailable;
    TREE_OPTIONS options;
    options.simplification = FT_MODE_TOTAL;
    options.coherency = FT_MODE_PARTIAL;
    ASSERT_TRUE(prepare("../tree/labels.tv", {"GLOBAL.top"}, options));
    ASSERT_TRUE(built) << messages_;
    const std::unique_ptr<XML_NODE> document = builtDocument();
    ASSERT_NE(document, nullptr) << reported;
    const MEF_CONTENT content(*document);
    EXPECT_EQ(content.houseEvents.size(), 1u);
    // Counts the basic events that stand for a reference to another tree: an absent attribute
    // reads as empty and adds nothing.
    std::size_t external = 0;
    for (const auto& [name, e] : content.basicEvents)
        external += mef_attribute(*e, "external-tree").empty() ? 0 : 1;
    EXPECT_EQ(external, 1u);
    const std::string path = export_temp_path("labels.xml");
    ASSERT_TRUE(ft_write_mef(path, *builder, *model, params));
    EXPECT_EQ(mef_validation_errors(path), "") << file_text(path);
    platform::remove_file(path);
}

// Puts in one document the kinds of element a tree can hold, several of them with a name or a
// label that needs care in XML. Only the schema judges the result here; the formulas are compared
// in the cases above.
TEST_F(EXPORT_TEST, HandBuiltDocumentWithEveryKindValidates) {
    const std::string unavailable = mef_validation_unavailable();
    if (!unavailable.empty())
        GTEST_SKIP() << "schema validation skipped: " << unavailable;
    ASSERT_TRUE(prepare("laws.tv", {"GLOBAL.failed"}));
    // A K-out-of-N gate with its three sorts of sons: an event, a negated event and a constant.
    // Its name starts with a digit.
    FT_TREE_ELT* k = gate(FT_TYPE_K_OUT_OF_N, "12", 2);
    k->addChild(event("E", "breaks"), true);
    k->addChild(event("W1", "breaks"), false);
    k->addChild(hand->trueLeaf(), true);
    // This flag has no attribute explanation, unlike those of the house event test, so the house
    // event has to be written without an initial value taken from the model.
    FT_TREE_ELT* flag = hand->newElement(FT_TYPE_FLAG);
    flag->name = symbol("maintenance");
    FT_TREE_ELT* external = gate(FT_TYPE_EXTERNAL, "lost");
    // The dot is not allowed in a MEF name, so the name of the event made for this reference must
    // differ from the text given here.
    external->tree = symbol("other.tree");
    FT_TREE_ELT* g = gate(FT_TYPE_AND, "top");
    // Quotes, an ampersand and angle brackets are markup in XML: written as they stand, they would
    // make the document unreadable for xmllint.
    g->label = symbol("Perte \"totale\" & <fin>");
    g->addChild(k, true);
    g->addChild(flag, false);
    g->addChild(external, true);
    g->addChild(gate(FT_TYPE_OR, "pending"), true);
    g->addChild(event("C", "breaks"), true);
    top(g);
    // A second top event, constant and negated, which adds the gate of a negation to the document.
    top(gate(FT_TYPE_TRUE, "always"), false);
    const std::string path = export_temp_path("every_kind.xml");
    {
        REPORT_CAPTURE capture;
        ASSERT_TRUE(ft_write_mef(path, *handRoot, *model, params, false)) << capture.text();
    }
    EXPECT_EQ(mef_validation_errors(path), "") << file_text(path);
    platform::remove_file(path);
}

} // namespace

namespace {

/// The printf conversions of a text, in order ("%s%s"), so that both languages take the same
/// arguments.
std::string conversions(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p)
        if (*p == '%' && p[1] != '\0') {
            // A doubled percent sign is a literal one and takes no argument, so it adds nothing.
            // "%s: 50%% of %d" gives "%s%d". The step that follows jumps over the second
            // character, so that the second sign of a pair is not taken for a new conversion.
            out += p[1] == '%' ? "" : std::string("%") + p[1];
            ++p;
        }
    return out;
}

// Both tables end with a row whose key is null. The languages must agree on the conversions and on
// their order, because the same arguments are passed whichever text is chosen.
TEST(EXPORT_MESSAGES, EveryRowHasBothLanguagesWithTheSameArguments) {
    std::size_t rows = 0;
    for (const ERROR_MESSAGE_ROW* row = export_message_rows(); row->key != nullptr; ++row) {
        ++rows;
        ASSERT_NE(row->french, nullptr) << row->key;
        ASSERT_NE(row->english, nullptr) << row->key;
        EXPECT_STRNE(row->french, row->english) << row->key;
        EXPECT_EQ(conversions(row->french), conversions(row->english)) << row->key;
        EXPECT_EQ(std::string(row->key).rfind("FT_", 0), 0u) << row->key;
        EXPECT_TRUE(row->criticity >= 2 && row->criticity <= 6) << row->key;
    }
    // Without this check an empty table would pass, as the loop would not run once.
    EXPECT_GT(rows, 0u);
    for (const DISPLAY_MESSAGE_ROW* row = export_text_rows(); row->key != nullptr; ++row) {
        ASSERT_NE(row->french, nullptr) << row->key;
        ASSERT_NE(row->english, nullptr) << row->key;
        // These texts are shown as they are, without arguments, so they must hold no conversion at
        // all.
        EXPECT_EQ(conversions(row->french), "") << row->key;
        EXPECT_EQ(conversions(row->english), "") << row->key;
    }
}

TEST(EXPORT_MESSAGES, LoopRefusalIsReportedInFrenchToo) {
    // The fixture is written in English, which the front end reads in an English session.
    set_process_language(LANG_ENGLISH);
    register_engine_messages();
    std::string text;
    {
        // The model is compiled in the English session and the language is changed only
        // afterwards: the order of these steps matters, since the fixture would not be read in a
        // French one.
        std::unique_ptr<TLV_MODEL> model = compile_model(tree_fixture("series.tv"));
        ASSERT_NE(model, nullptr);
        set_process_language(LANG_FRENCH);
        FT_PARAMS params;
        params.prefix = model->symbols.intern("flags");
        params.treeName = model->symbols.intern("arbre");
        // The tree uses the model's symbol table, so it is declared after the model and destroyed
        // before it.
        FT_TREE tree(model->symbols, params.prefix);
        FT_TREE_ELT_RECUP* root = tree.newShared();
        FT_TREE_ELT* g = tree.newElement(FT_TYPE_OR);
        g->name = model->symbols.intern("boucle");
        // A gate that is its own son is the shortest cycle there is.
        g->addChild(g, true);
        root->addChild(g, true);
        REPORT_CAPTURE capture;
        EXPECT_FALSE(ft_write_mef(export_temp_path("french.xml"), *root, *model, params, false));
        // Copied out of the block because the capture ends with it, while the checks come after
        // the language has been reset.
        text = capture.text();
    }
    // The language belongs to the whole process, so it is put back before the checks, for the
    // tests that run after this one.
    set_process_language(LANG_NONE);
    EXPECT_NE(text.find("garde une boucle passant par la porte boucle"), std::string::npos) << text;
    EXPECT_FALSE(platform::file_exists(export_temp_path("french.xml")));
}

TEST(EXPORT_FILES, StreamFailureIsReported) {
    // /dev/full is a Linux device that refuses every write for lack of space; other systems do not
    // have it.
    if (!platform::file_exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to fill";
    set_process_language(LANG_ENGLISH);
    REPORT_CAPTURE capture;
    EXPECT_FALSE(ft_write_replacing("/dev/full", [](std::FILE* out) {
        // The block of 65536 bytes is larger than a usual stream buffer, so the data can't simply
        // wait in it. The function tells its caller whether all the bytes were accepted.
        const std::string block(1 << 16, 'x');
        return std::fwrite(block.data(), 1, block.size(), out) == block.size();
    }));
    EXPECT_NE(capture.text().find("The file /dev/full can't be created"), std::string::npos)
        << capture.text();
    set_process_language(LANG_NONE);
}

} // namespace

namespace {

/// The example model of the repository: why the standby pump P2 delivers nothing, with the
/// parameters of its parameter file (prefix "FT_", total simplification, partial coherency,
/// loops cut).
class PUMPS_EXAMPLE : public EXPORT_TEST {
protected:
    // Same steps as MEF_BUILT::build, on the model that users are given as an example. The path
    // climbs from tests/fixtures to the root of the repository.
    bool buildExample() {
        std::string text;
        EXPECT_TRUE(read_fixture_file("../../examples/pumps.tv", text));
        if (!run(text, {"P2.no_flow"}, parameter_file_options()))
            return false;
        EXPECT_TRUE(built) << messages_;
        return built;
    }
};

TEST_F(PUMPS_EXAMPLE, DocumentIsTheTreesFunctionWithTheTransitionsLaw) {
    ASSERT_TRUE(buildExample());
    const std::unique_ptr<XML_NODE> document = builtDocument();
    ASSERT_NE(document, nullptr) << reported;
    const MEF_CONTENT content(*document);

    // The refusal of the standby pump is an alternative of an instantaneous rule: its own
    // probability; the failures in operation are exponential and repaired.
    // The standby pump's refusal needs P1 stopped, which the initial state does not have:
    // P2's own failure is what the tree explains, with the repair that undoes it.
    const XML_NODE* e = content.expression(content.eventOf("P2", "breaks"));
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name_text(), "GLM");
    ASSERT_EQ(e->child_count(), 4u);
    expectRelative(floatValue(e->child(1)), 1.0e-4, "lambda");
    expectRelative(floatValue(e->child(2)), 0.05, "mu");
    // The label is the first child of the definition, before the attributes and the expression. It
    // is built from the transition and the object.
    EXPECT_EQ(content.basicEvents.at(content.eventOf("P2", "breaks"))->child(0)->value_text(),
              std::string("Transition breaks of P2"));

    // Every combination of the tree's own basic events.
    std::vector<std::string> events;
    // The tree may hold several elements for one transition, so a key is kept only the first time
    // it is met. The document must then define exactly as many basic events as there are distinct
    // keys.
    for (FT_TREE_ELT* e : reachableOfType(topGate(), FT_TYPE_BASIC_EVENT))
        if (std::find(events.begin(), events.end(), eventKey(e)) == events.end())
            events.push_back(eventKey(e));
    // At least one event is needed for the function to change, and at most ten keeps the loop to
    // 1024 combinations.
    ASSERT_GE(events.size(), 1u);
    ASSERT_LE(events.size(), 10u);
    EXPECT_EQ(content.basicEvents.size(), events.size());
    const MEF_FUNCTION function(content);
    const std::string topGateName = content.gateOrder.front();
    bool someTrue = false;
    bool someFalse = false;
    for (unsigned mask = 0; mask < (1u << events.size()); ++mask) {
        const std::map<std::string, bool> fired = fired_failures(events, mask);
        const bool tree = evaluateTest(0, fired);
        (tree ? someTrue : someFalse) = true;
        EXPECT_EQ(function.gate(topGateName, fired), tree) << "combination " << mask;
    }
    // The tree must have been both true and false over the combinations, or the agreement would
    // prove nothing.
    EXPECT_TRUE(someTrue && someFalse);
}

TEST_F(PUMPS_EXAMPLE, DocumentValidatesAgainstTheSchema) {
    const std::string unavailable = mef_validation_unavailable();
    if (!unavailable.empty())
        GTEST_SKIP() << "schema validation skipped: " << unavailable;
    ASSERT_TRUE(buildExample());
    const std::string path = export_temp_path("pumps.xml");
    {
        // Captures the messages of the writer so that a refusal shows its reason in the failed
        // assertion.
        REPORT_CAPTURE capture;
        ASSERT_TRUE(ft_write_mef(path, *builder, *model, params)) << capture.text();
    }
    EXPECT_EQ(mef_validation_errors(path), "") << file_text(path);
    platform::remove_file(path);
}

} // namespace

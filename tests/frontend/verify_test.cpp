/// @file
/// Verification of models loaded through the real loader: the exact diagnostics of each check
/// against golden files, and what verification writes into the container.
#include "foundations/process.h"
#include "frontend/loader.h"
#include "frontend/model/law_table.h"
#include "frontend/model/verifier_messages.h"
#include "model_text.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds on the source directory fixed at compile time, so the tests find their files from any
// working directory.
std::string source_path(const std::string& relative) {
    return std::string(TALVEN_SOURCE_DIR) + "/" + relative;
}

// Returns false when the file cannot be opened, and then leaves `text` as it was; the golden test
// relies on both. Binary mode keeps the bytes as they are for an exact comparison.
bool read_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
}

/// A container filled by `load`, with what the load reported collected instead of written.
class VERIFY_TEST : public ::testing::Test {
protected:
    // The language and the accumulator belong to the whole process. The load helpers leave the
    // language set, so it is put back here for the tests that follow.
    void TearDown() override {
        process_reporter().remove_accumulator();
        set_process_language(LANG_NONE);
    }

    // Installs an accumulator for this load only and copies its text to `messages_` before
    // removing it. The model is cleared first, so a test may load several files one after the
    // other.
    bool load_file(const std::string& path, LANGUAGE language) {
        set_process_language(language);
        ERROR_REPORTER& reporter = process_reporter();
        reporter.install_accumulator();
        model_.clear();
        bool ok = load(model_, path.c_str());
        messages_ = reporter.accumulated_text();
        reporter.remove_accumulator();
        return ok;
    }

    /// Loads tests/fixtures/models/verify/NAME.tv and expects no message at all.
    void load_clean(const char* name, LANGUAGE language = LANG_ENGLISH) {
        std::string path = source_path(std::string("tests/fixtures/models/verify/") + name + ".tv");
        EXPECT_TRUE(load_file(path, language)) << messages_;
        EXPECT_EQ(messages_, "");
    }

    // Does the same for a text in memory but does not clear the model: a test that loads more than
    // once has to call clear() itself.
    bool load_text(const std::string& text, LANGUAGE language = LANG_ENGLISH) {
        set_process_language(language);
        ERROR_REPORTER& reporter = process_reporter();
        reporter.install_accumulator();
        bool ok = load_model_text(model_, text);
        messages_ = reporter.accumulated_text();
        reporter.remove_accumulator();
        return ok;
    }

    // Looks the name up without adding it, so a name misspelt in a test fails here instead of
    // growing the model's table. Symbol 0 means not found.
    SYMBOL symbol(const char* name) const {
        SYMBOL s = model_.symbols.find(name);
        EXPECT_NE(s, 0u) << name;
        return s;
    }

    RECORD_NUMBER object_number(const char* name) const {
        return model_.object_number(symbol(name));
    }

    // Attribute numbers start at 1 and 0 stands for none, hence the index a - 1. The reference
    // points into the model and must not be kept across another load.
    PARSE_ATTRIBUTE& attribute(const char* object, const char* name) {
        RECORD_NUMBER o = object_number(object);
        RECORD_NUMBER a = model_.attribute_number(o, symbol(name));
        EXPECT_NE(a, 0u) << name << "(" << object << ")";
        return model_.object(o).attributes[a - 1];
    }

    // Searches by symbol, not by position, because verification may reorder records. When nothing
    // matches, the failure is recorded and the first record is returned so that the test can go
    // on; the vector must therefore not be empty.
    template <typename RECORD>
    RECORD& named(std::vector<RECORD>& records, const char* name) {
        SYMBOL s = symbol(name);
        for (RECORD& r : records)
            if (r.name == s)
                return r;
        ADD_FAILURE() << "no record named " << name;
        return records.front();
    }

    /// The compiled expression of a number as the printer writes it.
    std::string text(EXPR_NUMBER compiled) const {
        return model_.expressions.compiled().text(compiled);
    }

    // Gives the names in stored order, which after verification can differ from the written one.
    std::vector<std::string> transition_names(const PARSE_OCCURRENCE& rule) const {
        std::vector<std::string> names;
        for (const PARSE_TRANSITION& t : rule.transitions)
            names.emplace_back(model_.symbols.text(t.name));
        return names;
    }

    // Kept after a failed load too, since several tests inspect what verification wrote before or
    // after an error.
    PARSE_PARAM model_;
    std::string messages_;
};

// --- every diagnostic of a file, in the order of the checks ---

struct GOLDEN_CASE {
    const char* model; // relative to the source tree, without ".tv"
    LANGUAGE language;
};

/// Each model's diagnostics must be exactly its ".err" file; a model without one loads with
/// no message. Error files are in the case's language, as the reporter writes them (ISO-8859-1).
const GOLDEN_CASE golden_cases[] = {
    {"tests/fixtures/models/verify/objects_errors", LANG_ENGLISH},
    {"tests/fixtures/models/verify/steps_errors", LANG_ENGLISH},
    {"tests/fixtures/models/verify/equations_errors", LANG_ENGLISH},
    {"tests/fixtures/models/verify/interactions_errors", LANG_ENGLISH},
    {"tests/fixtures/models/verify/occurrences_errors", LANG_ENGLISH},
    {"tests/fixtures/models/verify/groups_failing", LANG_ENGLISH},
    {"tests/fixtures/models/verify/operateurs_erreurs", LANG_FRENCH},
    {"tests/fixtures/models/verify/toutes_erreurs", LANG_FRENCH},
    {"tests/fixtures/models/verify/constants", LANG_ENGLISH},
    {"tests/fixtures/models/verify/resolution", LANG_ENGLISH},
    {"tests/fixtures/models/verify/alternatives", LANG_ENGLISH},
    {"tests/fixtures/models/verify/step_rules", LANG_ENGLISH},
    {"tests/fixtures/models/verify/groups", LANG_ENGLISH},
    {"tests/fixtures/models/verify/equations", LANG_ENGLISH},
    {"tests/fixtures/models/verify/classes", LANG_FRENCH},
    {"examples/pumps", LANG_ENGLISH},
    {"examples/pompes", LANG_FRENCH},
};

void PrintTo(const GOLDEN_CASE& c, std::ostream* out) {
    *out << c.model;
}

// VERIFY_TEST is already a ::testing::Test, so only the parameter interface is added. Deriving
// from TestWithParam would bring in a second Test base.
class VERIFY_GOLDEN : public VERIFY_TEST, public ::testing::WithParamInterface<GOLDEN_CASE> {};

TEST_P(VERIFY_GOLDEN, ReportsExactlyTheExpectedDiagnostics) {
    const GOLDEN_CASE& c = GetParam();
    std::string expected;
    // The presence of the ".err" file decides what is expected. Without one `expected` stays
    // empty, so the model must load and report nothing. A new model with errors needs its ".err"
    // file beside it under the same name.
    bool has_errors = read_file(source_path(std::string(c.model) + ".err"), expected);
    bool loaded = load_file(source_path(std::string(c.model) + ".tv"), c.language);
    EXPECT_EQ(messages_, expected);
    EXPECT_EQ(loaded, !has_errors);
    // Every context entry of verification was popped, on failure as on success.
    EXPECT_EQ(process_reporter().context_depth(), 0);
}

// The text entry reads what the file entry reads: the same bytes under the same name give the
// same messages and the same outcome.
TEST_P(VERIFY_GOLDEN, TextUnderTheFileNameLoadsAsTheFileDoes) {
    const GOLDEN_CASE& c = GetParam();
    const std::string path = source_path(std::string(c.model) + ".tv");
    std::string bytes;
    ASSERT_TRUE(read_file(path, bytes)) << path;
    const bool fromFile = load_file(path, c.language);
    const std::string fileMessages = messages_;

    set_process_language(c.language);
    ERROR_REPORTER& reporter = process_reporter();
    reporter.install_accumulator();
    model_.clear();
    const bool fromText = ::load_text(model_, bytes, path.c_str());
    messages_ = reporter.accumulated_text();
    reporter.remove_accumulator();

    EXPECT_EQ(fromText, fromFile);
    EXPECT_EQ(messages_, fileMessages);
    EXPECT_EQ(process_reporter().context_depth(), 0);
}

INSTANTIATE_TEST_SUITE_P(Models, VERIFY_GOLDEN, ::testing::ValuesIn(golden_cases),
                         [](const ::testing::TestParamInfo<GOLDEN_CASE>& info) {
                             // GoogleTest accepts no slash in a test name, so only the part after
                             // the last one is kept: examples/pompes in French becomes pompes_fr.
                             // The last parts of the paths must therefore stay distinct within a
                             // language.
                             std::string name = info.param.model;
                             name = name.substr(name.rfind('/') + 1);
                             return name + (info.param.language == LANG_FRENCH ? "_fr" : "_en");
                         });

// --- model text loaded from memory ---

TEST_F(VERIFY_TEST, TextMessagesNameTheTextAsAFile) {
    // The default name of the tests' texts, then a name of the caller's, spaces and all.
    EXPECT_FALSE(load_text("OBJECT pump ;\n  ATTRIBUTE a = TRUE DOMAIN BOOLEAN ;\n  \"\n"));
    EXPECT_NE(messages_.find("model.tv(3)"), std::string::npos) << messages_;
    set_process_language(LANG_ENGLISH);
    process_reporter().install_accumulator();
    model_.clear();
    EXPECT_FALSE(
        ::load_text(model_, "OBJECT pump ;\n  ATTRIBUTE a = TRUE DOMAIN ;\n", "inline model.tv"));
    messages_ = process_reporter().accumulated_text();
    EXPECT_NE(messages_.find("inline model.tv(2)"), std::string::npos) << messages_;
}

TEST_F(VERIFY_TEST, EmptyTextLoadsAsAnEmptyFile) {
    const bool fromFile = load_file("/dev/null", LANG_ENGLISH);
    const std::string fileMessages = messages_;
    set_process_language(LANG_ENGLISH);
    process_reporter().install_accumulator();
    model_.clear();
    EXPECT_EQ(::load_text(model_, "", "/dev/null"), fromFile);
    EXPECT_EQ(process_reporter().accumulated_text(), fileMessages);
}

// --- names resolved, actions numbered ---

TEST_F(VERIFY_TEST, ActionsAreNumberedInVerificationOrderWithTheirResolvedTargets) {
    load_clean("resolution");
    RECORD_NUMBER global = object_number("GLOBAL");
    RECORD_NUMBER valve = object_number("valve");
    RECORD_NUMBER pump = object_number("pump");

    // Interaction rules first, then the INDUCING actions of the occurrence rules.
    const PARSE_INTERACTION& watch = named(model_.interactions, "watch");
    const PARSE_TRANSITION& stop = named(model_.occurrences, "trip").transitions.front();
    ASSERT_EQ(watch.then_actions.size(), 3u);
    ASSERT_EQ(stop.inducing.size(), 2u);
    ASSERT_EQ(model_.actions.size(), 5u);
    EXPECT_EQ(watch.then_actions[0].action, 1u);
    EXPECT_EQ(watch.then_actions[1].action, 2u);
    EXPECT_EQ(watch.then_actions[2].action, 3u);
    EXPECT_EQ(stop.inducing[0].action, 4u);
    EXPECT_EQ(stop.inducing[1].action, 5u);

    struct EXPECTED_ACTION {
        ACTION_KIND kind;
        std::uint32_t object;
        std::uint32_t attribute;
        const char* value; // the printed operand; nullptr for a system number
    };
    const std::uint32_t net = model_.system_number(symbol("net"));
    const EXPECTED_ACTION expected[] = {
        {ACTION_ASSIGNMENT, global, model_.attribute_number(global, symbol("alarm")), "TRUE"},
        {ACTION_ASSIGNMENT, global, model_.attribute_number(global, symbol("open")), "open(valve)"},
        {ACTION_SOLVE_SYSTEM, symbol("net"), 0, nullptr},
        {ACTION_ASSIGNMENT, pump, model_.attribute_number(pump, symbol("running")), "open(valve)"},
        {ACTION_ASSIGNMENT, global, model_.attribute_number(global, symbol("alarm")), "TRUE"},
    };
    for (std::size_t i = 0; i < model_.actions.size(); ++i) {
        SCOPED_TRACE("action " + std::to_string(i + 1));
        const TLV_AFFECTATION& a = model_.actions[i];
        EXPECT_EQ(a.kind, expected[i].kind);
        EXPECT_EQ(a.target_object, expected[i].object);
        EXPECT_EQ(a.target_attribute, expected[i].attribute);
        if (expected[i].value != nullptr)
            EXPECT_EQ(text(a.operand), expected[i].value);
        else
            EXPECT_EQ(a.operand, net);
    }

    // The names the actions and unknowns were found under replace the names as written.
    EXPECT_EQ(watch.then_actions[0].object, symbol("GLOBAL"));
    EXPECT_EQ(watch.then_actions[1].object, symbol("GLOBAL"));
    EXPECT_EQ(watch.then_actions[2].object, symbol("net"));
    EXPECT_EQ(watch.then_actions[2].value, net);
    EXPECT_EQ(stop.inducing[0].object, symbol("pump"));
    EXPECT_EQ(stop.inducing[1].object, symbol("GLOBAL"));
    // The rule's own attribute hides GLOBAL's attribute of the same name.
    EXPECT_EQ(text(watch.condition), "NOT open(valve)");

    const PARSE_EQUATION& balance = named(model_.equations, "balance");
    ASSERT_EQ(balance.terms.size(), 2u);
    EXPECT_EQ(balance.terms[0].object, symbol("valve"));
    EXPECT_EQ(balance.terms[0].object_number, valve);
    EXPECT_EQ(balance.terms[0].attribute_number, model_.attribute_number(valve, symbol("q")));
    EXPECT_EQ(balance.terms[1].object, symbol("GLOBAL"));
    EXPECT_EQ(balance.terms[1].object_number, global);
    EXPECT_EQ(balance.terms[1].attribute_number, model_.attribute_number(global, symbol("flow")));
    EXPECT_EQ(text(balance.terms[1].coefficient), "2");

    // Only what an action assigns or an equation solves can change.
    EXPECT_EQ(attribute("GLOBAL", "alarm").variable, 1);
    EXPECT_EQ(attribute("GLOBAL", "open").variable, 1);
    EXPECT_EQ(attribute("GLOBAL", "flow").variable, 1);
    EXPECT_EQ(attribute("valve", "q").variable, 1);
    EXPECT_EQ(attribute("pump", "running").variable, 1);
    EXPECT_EQ(attribute("valve", "open").variable, 0);
}

TEST_F(VERIFY_TEST, FailedActionsStillTakeTheirPlaceInTheActionsTable) {
    // The load fails, yet the tables it filled can still be read. The checks below depend on that.
    EXPECT_FALSE(load_file(source_path("tests/fixtures/models/verify/interactions_errors.tv"),
                           LANG_ENGLISH));
    RECORD_NUMBER valve = object_number("valve");
    RECORD_NUMBER position = model_.attribute_number(valve, symbol("position"));
    RECORD_NUMBER open = model_.attribute_number(valve, symbol("open"));

    // Collects the actions rule by rule, THEN before ELSE, which is the order in which they are
    // numbered. Position i must then carry number i + 1, with no gap where an action failed.
    std::vector<const PARSE_CONSEQUENT*> actions;
    for (const PARSE_INTERACTION& rule : model_.interactions) {
        for (const PARSE_CONSEQUENT& a : rule.then_actions)
            actions.push_back(&a);
        for (const PARSE_CONSEQUENT& a : rule.else_actions)
            actions.push_back(&a);
    }
    ASSERT_EQ(actions.size(), 11u);
    ASSERT_EQ(model_.actions.size(), 11u);
    for (std::size_t i = 0; i < actions.size(); ++i)
        EXPECT_EQ(actions[i]->action, i + 1) << "action " << i + 1;

    // `number` counts from 1 like the action numbers. Entries 1, 7 and 9 are not listed, so only
    // their place in the table is checked.
    struct EXPECTED_ENTRY {
        std::size_t number;
        ACTION_KIND kind;
        std::uint32_t object;
        std::uint32_t attribute;
        bool has_operand;
    };
    // Three outcomes are told apart. A target that is unknown or constant leaves object and
    // attribute at 0. A good target with a value of the wrong type keeps its numbers but has no
    // operand. A solve action keeps the symbol even of a system that was not found, and then lacks
    // the operand.
    const EXPECTED_ENTRY expected[] = {
        {2, ACTION_ASSIGNMENT, 0, 0, false},            // size <-- 3: a constant
        {3, ACTION_ASSIGNMENT, 0, 0, false},            // limit <-- 4: GLOBAL's constant
        {4, ACTION_ASSIGNMENT, valve, position, true},  // position <-- 1
        {5, ACTION_ASSIGNMENT, valve, position, false}, // position <-- 1.5
        {6, ACTION_ASSIGNMENT, valve, open, false},     // open <-- 'yes'
        {8, ACTION_ASSIGNMENT, 0, 0, false},            // ghost <-- 1
        {10, ACTION_SOLVE_SYSTEM, symbol("network"), 0, true},
        {11, ACTION_SOLVE_SYSTEM, symbol("grid"), 0, false},
    };
    for (const EXPECTED_ENTRY& e : expected) {
        SCOPED_TRACE("action " + std::to_string(e.number));
        // Action numbers start at 1, the table at index 0.
        const TLV_AFFECTATION& a = model_.actions[e.number - 1];
        EXPECT_EQ(a.kind, e.kind);
        EXPECT_EQ(a.target_object, e.object);
        EXPECT_EQ(a.target_attribute, e.attribute);
        EXPECT_EQ(a.operand != 0, e.has_operand);
    }
    // A target found but given a wrong value is still an attribute that actions assign.
    EXPECT_EQ(attribute("valve", "position").variable, 1);
    EXPECT_EQ(attribute("valve", "size").variable, 0);
}

TEST_F(VERIFY_TEST, ConstantsMayNameConstantsDeclaredAfterThem) {
    load_clean("constants");
    // `total` needs `second`, which in turn needs `later` of the object `tank`, so a value may
    // depend on a constant of another paragraph.
    PARSE_ATTRIBUTE& total = attribute("GLOBAL", "total");
    // An integer sum stored in a real constant is widened at its root.
    EXPECT_EQ(model_.expressions.compiled()[total.value].code, OP_INTEGER_TO_REAL);
    // The printed text does not show the conversion to real, so the root's code has to be checked
    // separately from the text.
    EXPECT_EQ(text(total.value), "(first(GLOBAL) + second(GLOBAL))");
    // The expression as written is kept beside the compiled one and is not replaced by it.
    EXPECT_NE(total.written_value, 0u);
    EXPECT_EQ(text(attribute("GLOBAL", "second").value), "later(tank) * 2");
    EXPECT_EQ(text(attribute("tank", "rate").value), "total(GLOBAL) / 10");
    // The widening applies to constants of ordinary objects as well as to those of GLOBAL.
    EXPECT_EQ(model_.expressions.compiled()[attribute("tank", "fixed").value].code,
              OP_INTEGER_TO_REAL);
    EXPECT_EQ(text(attribute("tank", "level").value), "total(GLOBAL)");
}

// --- occurrence rules ---

TEST_F(VERIFY_TEST, LastAlternativeWithoutLawTakesTheRemainingProbability) {
    load_clean("alternatives");
    struct CASE {
        const char* rule;
        std::vector<std::string> order; // after verification
        const char* completed;          // the transition given INS
        const char* parameter;          // its parameter as printed
    };
    // The laws given add up from the left, and the remainder is kept as an expression, not as a
    // number: for `two`, 1 - (0.2 + 0.3) stands for 0.5. In `one` the probability is itself an
    // attribute, so the remainder can only be written as 1 - p(relay).
    const CASE cases[] = {
        {"one", {"y", "x"}, "y", "1 - p(relay)"},
        {"two", {"a", "b", "rest"}, "rest", "1 - (0.2 + 0.3)"},
        {"three", {"c", "d", "e", "left"}, "left", "1 - ((0.1 + 0.2) + 0.3)"},
        {"kinds", {"r", "t", "f"}, "t", "1 - (0.5 + 0.25)"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.rule);
        PARSE_OCCURRENCE& rule = named(model_.occurrences, c.rule);
        EXPECT_EQ(transition_names(rule), c.order);
        // Fetched by name because the completed transition need not be the last one after
        // reordering: in `kinds`, t stands between r and f.
        PARSE_TRANSITION& t = named(rule.transitions, c.completed);
        EXPECT_EQ(t.law, LAW_INS);
        ASSERT_EQ(t.law_parameters.size(), 1u);
        EXPECT_EQ(text(t.law_parameters[0]), c.parameter);
        // 1.0 - S: a real subtraction whose left operand is the constant 1.0.
        const TLV_EXPR& root = model_.expressions.compiled()[t.law_parameters[0]];
        // The root is inspected directly because the printed text cannot tell a real subtraction
        // from an integer one.
        EXPECT_EQ(root.code, OP_REAL_SUB);
        EXPECT_EQ(root.operand1.form, OperandForm::Constant);
        EXPECT_EQ(root.operand1.payload.real, 1.0);
        EXPECT_EQ(root.operand2.form, OperandForm::ExprNumber);
    }

    // All laws given: nothing is added, and the repair goes before the two failures, which
    // keep their written order.
    PARSE_OCCURRENCE& all_given = named(model_.occurrences, "all_given");
    EXPECT_EQ(transition_names(all_given), (std::vector<std::string>{"r2", "f1", "f2"}));
    for (const PARSE_TRANSITION& t : all_given.transitions)
        EXPECT_EQ(t.law_parameters.size(), 1u);
    // The repair r2 has moved to the front together with its own parameter.
    EXPECT_EQ(text(all_given.transitions[0].law_parameters[0]), "0.5");
    // The parameter of f2 was given as an integer and is widened to real at its root, as constants
    // are.
    EXPECT_EQ(model_.expressions.compiled()[all_given.transitions[2].law_parameters[0]].code,
              OP_INTEGER_TO_REAL);
}

TEST_F(VERIFY_TEST, GroupsCollectTheLawKindsOfTheirRules) {
    load_clean("groups");
    struct CASE {
        const char* group;
        std::uint32_t flags;
    };
    const CASE cases[] = {
        {"g_ins", GROUP_HAS_INS},
        {"g_exp", GROUP_HAS_EXP},
        {"g_ct", GROUP_HAS_CONSTANT_TIME},
        {"g_other", GROUP_HAS_OTHER},
        // INS, C_T, and C_T_M, which is not the constant-time law of the flags.
        {"g_mixed", GROUP_HAS_INS | GROUP_HAS_CONSTANT_TIME | GROUP_HAS_OTHER},
        {"g_unused", 0},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(model_.group(model_.group_number(symbol(c.group))).law_flags, c.flags) << c.group;
    EXPECT_EQ(model_.group(model_.groups.all).law_flags,
              GROUP_HAS_INS | GROUP_HAS_EXP | GROUP_HAS_CONSTANT_TIME | GROUP_HAS_OTHER);
    // Only r5 has no GROUP facet.
    EXPECT_EQ(model_.group(model_.groups.without_name).law_flags, GROUP_HAS_EXP);
}

TEST_F(VERIFY_TEST, GroupsLearnNothingAfterARuleFails) {
    EXPECT_FALSE(
        load_file(source_path("tests/fixtures/models/verify/groups_failing.tv"), LANG_ENGLISH));
    EXPECT_EQ(model_.group(model_.group_number(symbol("before"))).law_flags, GROUP_HAS_EXP);
    EXPECT_EQ(model_.group(model_.group_number(symbol("failing"))).law_flags, 0u);
    EXPECT_EQ(model_.group(model_.group_number(symbol("after"))).law_flags, 0u);
    EXPECT_EQ(model_.group(model_.groups.all).law_flags, GROUP_HAS_EXP);
}

// --- steps, systems, classes ---

TEST_F(VERIFY_TEST, StepsListTheRulesThatNameThemInRuleOrder) {
    load_clean("step_rules");
    // `rules` holds rule numbers that start at 1, with one entry for each mention. It is not a
    // set: code that needs each rule once has to drop the repeats itself.
    ASSERT_EQ(model_.steps.size(), 3u);
    EXPECT_EQ(model_.steps[0].rules, (std::vector<RECORD_NUMBER>{2}));
    // r3 names s2 twice.
    EXPECT_EQ(model_.steps[1].rules, (std::vector<RECORD_NUMBER>{1, 2, 3, 3}));
    // r4 names the third step by its second name.
    EXPECT_EQ(model_.steps[2].rules, (std::vector<RECORD_NUMBER>{4}));
    // The condition of a step is resolved like any other expression, here to an attribute of
    // GLOBAL.
    EXPECT_EQ(text(model_.steps[2].condition), "ready(GLOBAL)");
}

TEST_F(VERIFY_TEST, SystemsListTheirVerifiedEquationsOnce) {
    load_clean("equations");
    EXPECT_EQ(named(model_.systems.systems, "s1").equations, (std::vector<RECORD_NUMBER>{1, 2}));
    EXPECT_EQ(named(model_.systems.systems, "s2").equations, (std::vector<RECORD_NUMBER>{1, 4}));
    const PARSE_EQUATION& e1 = named(model_.equations, "e1");
    // ?a + ?b = ?c leaves no constant part.
    EXPECT_EQ(e1.right_hand_side, 0u);
    ASSERT_EQ(e1.terms.size(), 3u);
    RECORD_NUMBER tank = object_number("tank");
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(e1.terms[i].object_number, tank);
        EXPECT_EQ(e1.terms[i].attribute_number, i + 1);
    }
    EXPECT_EQ(text(named(model_.equations, "e2").condition), "open(tank)");
    EXPECT_EQ(text(named(model_.equations, "e2").right_hand_side), "4");
    EXPECT_EQ(attribute("tank", "c").variable, 1);
    EXPECT_EQ(attribute("tank", "open").variable, 0);
}

TEST_F(VERIFY_TEST, ClassesNamedOnlyByObjectsJoinTheClassTable) {
    load_clean("classes", LANG_FRENCH);
    std::vector<std::string> names;
    // Checks names and contents in one pass. The name is stored before the size is tested, so the
    // condition skips just the first class, Pompe. The classes after it were added by verification
    // and have neither super types nor a description.
    for (const PARSE_TYPE& t : model_.types) {
        names.emplace_back(model_.symbols.text(t.name));
        if (names.size() > 1) {
            EXPECT_TRUE(t.super_types.empty());
            EXPECT_EQ(t.description, 0u);
        }
    }
    // The GLOBAL paragraph's object has the class GLOBAL; Vanne is added once.
    EXPECT_EQ(names, (std::vector<std::string>{"Pompe", "GLOBAL", "Vanne"}));
    // Both languages' names of the constant-time law are accepted in a French model.
    for (const PARSE_OCCURRENCE& rule : model_.occurrences)
        EXPECT_EQ(rule.transitions.front().law, LAW_C_T);
}

// --- the mark ---

TEST_F(VERIFY_TEST, VerificationEndsWithTheMarkWhateverItsResult) {
    // A model that verifies, and one that fails; each with one of its names.
    const std::pair<const char*, const char*> models[] = {{"alternatives", "relay"},
                                                          {"groups_failing", "unit"}};
    for (const auto& [name, model_name] : models) {
        SCOPED_TRACE(name);
        // The result is ignored on purpose: one of the two models fails, and the mark must be set
        // all the same.
        load_file(source_path(std::string("tests/fixtures/models/verify/") + name + ".tv"),
                  LANG_ENGLISH);
        // The sizes are taken right after the load. The expressions, their compiled form and the
        // symbols are then each extended by one entry, and rollback must remove exactly these.
        std::size_t nodes = model_.expressions.size();
        std::size_t compiled = model_.expressions.compiled().size();
        model_.expressions.add_operand(real_operand(2.0, 0));
        model_.expressions.compiled().add(TLV_EXPR{});
        model_.symbols.intern("typed_by_the_user");
        model_.rollback();
        EXPECT_EQ(model_.expressions.size(), nodes);
        EXPECT_EQ(model_.expressions.compiled().size(), compiled);
        EXPECT_EQ(model_.symbols.find("typed_by_the_user"), 0u);
        // The counterpart of the check above: rolling back must not go further than the mark and
        // lose names of the model.
        EXPECT_NE(model_.symbols.find(model_name), 0u);
    }
}

// --- rows no model can raise ---

TEST_F(VERIFY_TEST, RegistersTheRowsThatNoCheckRaises) {
    // No model is loaded in this test, so the rows have to be registered by hand before they can
    // be looked up.
    register_verifier_messages();
    struct ROW {
        const char* key;
        int criticity;
        const char* french;
        const char* english;
    };
    // Some texts take a line number and others a name as well, so a change to a format here has to
    // go with the arguments of whoever reports it.
    const ROW rows[] = {
        {"SCAN_only_linear_equation", 6, "Ligne %d : Seules les equations lineaires sont acceptees",
         "Line %d : equations must be linear."},
        {"SCAN_old_step_declaration", 3, "Ligne %d : Declaration d'etape bientot obsolete",
         "Line %d : the step declaration is an old fashion TALVEN."},
        {"SCAN_only_one_step_style", 6,
         "Ligne %d : Il n'est pas possible de mélanger deux styles de declaration d'etapes",
         "Line %d : a step can't get two different declarations."},
        {"SCAN_attribute_domain_declared_twice", 6, "Ligne %d : L'attribut %s a deja un domaine",
         "Line %d : the attribute %s has already a domain."},
        {"SCAN_Evt_then_declared_twice", 6, "Ligne %d : L'evenement %s a deja une facette ALORS",
         "Line %d : the slot THEN has already been defined in the event %s."},
        {"SCAN_Evt_label_declared_twice", 6, "Ligne %d : L'evenement %s a deja un libelle : %s",
         "Line %d : the event %s has already included the label %s."},
        // Raised by the compiled-model writer, for an empty symbol pool.
        {"VER_error_empty_model", 6, "Le modèle est vide", "Le modèle est vide."},
        {"VER_not_numeric_operands", 6,
         "Ligne %d : %s attend des operandes booleens, entiers ou reels",
         "Line %d : %s matches boolean, integer operands or real operands."},
        // Needs an expression table folding constants; the model's does not fold.
        {"VER_expr_not_constant", 6, "Ligne %d : L'expression n'est pas une constante",
         "Line %d : the expression is not a constant."},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.key);
        // The texts are compared unexpanded, with %d and %s in place, in both languages.
        const ERROR_MESSAGE& m = process_reporter().message(row.key);
        EXPECT_EQ(m.criticity, row.criticity);
        EXPECT_STREQ(m.text(LANG_FRENCH), row.french);
        EXPECT_STREQ(m.text(LANG_ENGLISH), row.english);
    }
}

// --- size ---

TEST_F(VERIFY_TEST, AModelOfAHundredThousandObjectsLoads) {
    constexpr int count = 100000;
    // The order of the paragraphs matters to the numbers below: the objects come first and take
    // the numbers 1 to 100,000, and the object of the GLOBAL paragraph comes last.
    std::string text = "STEPS_ORDER main ;\n";
    for (int i = 1; i <= count; ++i)
        text += "OBJECT o" + std::to_string(i) + " IS_A pump ; EFFECT on ;\n";
    // Names the last object, which lookups by name must find without scanning every object.
    text += "GLOBAL INTERACTION r STEP main THEN on OF o100000 ;\n";
    // The output is cut to 2000 characters, since a failing load could report a message for each
    // object.
    EXPECT_TRUE(load_text(text)) << messages_.substr(0, 2000);
    EXPECT_EQ(messages_, "");
    // One more than `count`, for the object of the GLOBAL paragraph.
    ASSERT_EQ(model_.objects.size(), static_cast<std::size_t>(count) + 1);
    ASSERT_EQ(model_.actions.size(), 1u);
    EXPECT_EQ(model_.actions[0].target_object, static_cast<std::uint32_t>(count));
    EXPECT_EQ(attribute("o100000", "on").variable, 1);
    // The neighbour of the target keeps a constant `on`, so the assignment marked one object and
    // not all objects with that attribute.
    EXPECT_EQ(attribute("o99999", "on").variable, 0);
    ASSERT_EQ(model_.types.size(), 2u); // pump, and GLOBAL for the GLOBAL paragraph
}

TEST_F(VERIFY_TEST, LargeObjectsResolveTheirAttributesAsSmallOnesDo) {
    // The same model with 3 and with 300 attributes in `big`, all on one line so that every
    // message has the same line: large objects are looked up through an index.
    auto model_text = [](int count, const char* condition) {
        std::string text = "STEPS_ORDER main ;\nGLOBAL ATTRIBUTE g = TRUE DOMAIN BOOLEAN ; "
                           "shared = TRUE DOMAIN BOOLEAN ;\nOBJECT big IS_A tank ; ATTRIBUTE";
        for (int i = 1; i <= count; ++i)
            text += " a" + std::to_string(i) + " = TRUE DOMAIN BOOLEAN ;";
        text += " shared = FALSE DOMAIN BOOLEAN ;\n";
        text +=
            std::string("  INTERACTION r STEP main IF ") + condition + " THEN a2 <-- NOT a2 ;\n";
        return text;
    };
    // Holds copies and no references into the model, because the model is cleared before the
    // results are compared.
    struct RESULT {
        bool ok;
        std::string messages, condition;
        std::uint32_t object = 0, attribute = 0;
    };
    auto run = [&](int count, const char* condition) {
        // Braced initializers are evaluated from left to right, so the load has finished before
        // `messages_` is copied. With parentheses that order would not be guaranteed.
        RESULT r{load_text(model_text(count, condition)), messages_, "", 0, 0};
        // After a failed load the condition stays empty and the numbers stay 0, so two failures
        // are compared by their messages alone.
        if (r.ok && !model_.interactions.empty() && !model_.actions.empty()) {
            r.condition = text(model_.interactions[0].condition);
            r.object = model_.actions[0].target_object;
            r.attribute = model_.actions[0].target_attribute;
        }
        // load_text adds to what the model holds, so the next run needs an empty one.
        model_.clear();
        return r;
    };
    // The first condition resolves in full and uses both kinds of scope, the second names an
    // attribute that does not exist, the third an object that does not exist. The attributes a1 to
    // a3 are present at both sizes.
    for (const char* condition :
         {"a1 AND a3 AND g AND shared AND shared(GLOBAL)", "a1 AND nothing", "a3 OF nowhere"}) {
        RESULT small = run(3, condition);
        RESULT large = run(300, condition);
        EXPECT_EQ(large.ok, small.ok) << condition;
        EXPECT_EQ(large.messages, small.messages) << condition;
        EXPECT_EQ(large.condition, small.condition) << condition;
        EXPECT_EQ(large.object, small.object) << condition;
        EXPECT_EQ(large.attribute, small.attribute) << condition;
    }
    // a300 exists only in the large object, so this run has no small counterpart. It checks that
    // the last of the many attributes is found and that `shared` still means that of `big`, not
    // GLOBAL's.
    RESULT large = run(300, "a300 AND shared AND g");
    EXPECT_TRUE(large.ok) << large.messages;
    EXPECT_EQ(large.messages, "");
    EXPECT_EQ(large.condition, "(a300(big) AND shared(big)) AND g(GLOBAL)");
    // The rule assigns a2, which is the second attribute of `big`.
    EXPECT_EQ(large.attribute, 2u);
}

TEST_F(VERIFY_TEST, AHundredThousandTermSumVerifiesWithoutDeepRecursion) {
    constexpr int terms = 100000;
    std::string text = "GLOBAL ATTRIBUTE x = 1 DOMAIN INTEGER ;\n total = x";
    // Starts at 1 because the first x is already in the text: 99,999 more make 100,000 terms.
    for (int i = 1; i < terms; ++i)
        text += " + x";
    text += " DOMAIN REAL ;\n";
    EXPECT_TRUE(load_text(text)) << messages_.substr(0, 2000);
    EXPECT_EQ(messages_, "");
    const PARSE_ATTRIBUTE& total = attribute("GLOBAL", "total");
    // The sum is an integer and `total` is real, so the root is the conversion, above the whole
    // chain of additions.
    const TLV_EXPR& root = model_.expressions.compiled()[total.value];
    EXPECT_EQ(root.code, OP_INTEGER_TO_REAL);
    // The 99,999 additions and the conversion make 100,000 nodes. Fewer would mean that a part of
    // the sum was lost.
    EXPECT_GE(model_.expressions.compiled().size(), static_cast<std::size_t>(terms));
}

// The parse nodes of a model are released, block by block, once compiled: a parameter that
// the last alternative shares with an earlier transition is compiled again after its block
// is complete, and must still be there. A long sum made after the rule fills the block.
TEST_F(VERIFY_TEST, ParseNodesAreReleasedOnceCompiledSaveThoseCompiledAgain) {
    std::string model = "OBJECT relay ;\n  OCCURRENCE\n    two\n"
                        "      MAY_OCCUR TRANSITION a DIST INS (0.2)\n"
                        "        OR_ELSE TRANSITION b DIST INS (0.3)\n"
                        "        OR_ELSE TRANSITION rest ;\n"
                        "GLOBAL ATTRIBUTE x = 1 DOMAIN INTEGER ;\n total = x";
    const std::size_t block = PARSE_EXPR_TAB::model_block_size;
    for (std::size_t i = 1; i < 3 * block; ++i)
        model += " + x";
    model += " DOMAIN INTEGER ;\n";
    EXPECT_TRUE(load_text(model)) << messages_.substr(0, 2000);
    EXPECT_EQ(messages_, "");
    PARSE_TRANSITION& rest = named(named(model_.occurrences, "two").transitions, "rest");
    ASSERT_EQ(rest.law_parameters.size(), 1u);
    EXPECT_EQ(text(rest.law_parameters[0]), "1 - (0.2 + 0.3)");
    EXPECT_EQ(text(attribute("GLOBAL", "total").value).substr(0, 12), "((((((((((((");

    // Every whole block of the model's nodes is released; a later expression is numbered
    // after them, compiles and is forgotten by the rollback.
    PARSE_EXPR_TAB& expressions = model_.expressions;
    const std::size_t nodes = expressions.size();
    EXPECT_EQ(expressions.released(), nodes / block * block);
    EXPECT_GE(expressions.released(), 3 * block);
    const std::size_t compiled = expressions.compiled().size();
    EXPR_NUMBER added =
        expressions
            .make_node(UOP_ADD, identifier_operand(0, symbol("x"), 1), integer_operand(2, 1), 1)
            .payload.node;
    EXPECT_EQ(added, nodes + 1);
    ASSERT_TRUE(expressions.check_and_compile(added, DOMAIN_ENTIER,
                                              &model_.object(expressions.global_object())));
    EXPECT_EQ(text(added), "x(GLOBAL) + 2");
    model_.rollback();
    EXPECT_EQ(expressions.size(), nodes);
    EXPECT_EQ(expressions.compiled().size(), compiled);
}

} // namespace

/// @file
/// Interaction-rule order optimisation on small models: sub-steps, turn counts, rule names and
/// action order; and the way back to the declaration order.
#include "foundations/process.h"
#include "frontend/model/parse_param.h"
#include "frontend/scanner.h"
#include "model_text.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

/// "name (turns): rule [target <-- value, ...] rule [...]" per step, one line each.
std::string describe_steps(const PARSE_PARAM& m) {
    std::string out;
    for (const PARSE_STEP& step : m.steps) {
        // A step can have several names; the first one labels the line.
        out += m.symbols.text(step.names.front());
        out += " (" + std::to_string(step.turn_count) + "):";
        for (RECORD_NUMBER r : step.rules) {
            // Rule numbers start at 1, hence the shift to an index.
            const PARSE_INTERACTION& rule = m.interactions[r - 1];
            out += " ";
            out += m.symbols.text(rule.name);
            out += " [";
            for (std::size_t i = 0; i < rule.then_actions.size(); ++i) {
                const PARSE_CONSEQUENT& a = rule.then_actions[i];
                out += i ? ", " : "";
                // Attribute 0 marks an action that solves a system. Its value is then a system
                // number starting at 1, not an expression, so it must be handled before the text
                // lookup below.
                if (a.attribute == 0) {
                    out += "RESOUDRE ";
                    out += m.symbols.text(m.systems.systems[a.value - 1].name);
                    continue;
                }
                out += m.symbols.text(a.attribute);
                // The compiled text adds the object to the names it reads, while the target is
                // printed bare, which gives "b <-- a(O)".
                out += " <-- " + m.expressions.compiled().text(a.value);
            }
            out += "]";
        }
        out += "\n";
    }
    return out;
}

// Ends inside the open INTERACTION section, so each case only has to append its rules. In the
// equation, q is the unknown, 2.0 its coefficient and p the constant, which makes solving "sys"
// read p and write q.
const char* const header = "ORDRE_DES_ETAPES e1 ; e2 ;\n"
                           "NOMS_DES_GROUPES g ;\n"
                           "NOMS_DES_SYSTEMES sys ;\n"
                           "OBJET O ;\n"
                           "  ATTRIBUT a = FAUX DOMAINE BOOLEEN ; b = FAUX DOMAINE BOOLEEN ;\n"
                           "           c = FAUX DOMAINE BOOLEEN ; x = FAUX DOMAINE BOOLEEN ;\n"
                           "           y = FAUX DOMAINE BOOLEEN ; z = FAUX DOMAINE BOOLEEN ;\n"
                           "           p = 1.0 DOMAINE REEL ; q = 0.0 DOMAINE REEL ;\n"
                           "  EQUATION eq SYSTEME_EQUATIONS sys FORMULE 2.0 * ?q = p ;\n"
                           "  INTERACTION\n";

// One parameterised case: a description shown on failure, the rules appended to the header, and
// the exact text expected from describe_steps().
struct CASE {
    const char* what;
    const char* rules;
    const char* steps;
};

class OptimiserCases : public ::testing::TestWithParam<CASE> {
protected:
    void SetUp() override {
        // The process and the scanner keep separate language settings, so both are set before the
        // model text is read.
        set_process_language(LANG_NONE);
        scanner_set_language(0);
        process_reporter().install_accumulator();
    }
    // Runs even when an ASSERT ends the test early, so the accumulator does not leak into the next
    // case.
    void TearDown() override { process_reporter().remove_accumulator(); }
};

TEST_P(OptimiserCases, StepsAfterOptimisation) {
    const CASE& c = GetParam();
    PARSE_PARAM m;
    // Loading must succeed before optimising makes sense; the collected messages explain a
    // failure.
    ASSERT_TRUE(load_model_text(m, std::string(header) + c.rules))
        << process_reporter().accumulated_text();
    ASSERT_TRUE(m.optimise(true));
    EXPECT_EQ(describe_steps(m), c.steps) << c.what;
}

// A turn count of 1 applies a step once, 0 repeats it until nothing changes. In the first case R2
// writes the a that R1 reads, so R2 goes first and takes over R1's action. In the second, y reads
// z, which Q computes from x, so R is split around Q and its second half is named R_2. Rules that
// read each other's targets end up in a step with count 0.
INSTANTIATE_TEST_SUITE_P(
    Optimiser, OptimiserCases,
    ::testing::Values(
        CASE{"a writer moves before its reader and the two merge",
             "R1 ETAPE e1 ALORS b <-- a ;\n R2 ETAPE e1 ALORS a <-- VRAI ;\n",
             "e1 (1): R2 [a <-- VRAI, b <-- a(O)]\ne2 (1):\n"},
        CASE{"another group set stops merging; the second action becomes R_2",
             "R ETAPE e1 ALORS x <-- VRAI, y <-- z ;\n Q ETAPE e1 GROUPE g ALORS z <-- x ;\n",
             "e1 (1): R [x <-- VRAI] Q [z <-- x(O)] R_2 [y <-- z(O)]\ne2 (1):\n"},
        CASE{"a two-rule cycle saturates in the step's own sub-step",
             "R1 ETAPE e1 ALORS a <-- b ;\n R2 ETAPE e1 ALORS b <-- a ;\n",
             "e1 (0): R1 [a <-- b(O)] R2 [b <-- a(O)]\ne2 (1):\n"},
        CASE{"acyclic first, then the cycle in a sub-step of its own",
             "R1 ETAPE e1 ALORS a <-- VRAI ;\n R2 ETAPE e1 ALORS c <-- b ET a ;\n"
             " R3 ETAPE e1 ALORS b <-- c ;\n",
             "e1 (1): R1 [a <-- VRAI]\ne1_1 (0): R2 [c <-- b(O) ET a(O)] R3 [b <-- c(O)]\n"
             "e2 (1):\n"},
        CASE{"the cycle first, then what reads it",
             "R1 ETAPE e1 ALORS a <-- b ;\n R2 ETAPE e1 ALORS b <-- a ;\n"
             " R3 ETAPE e1 ALORS c <-- a ;\n",
             "e1 (0): R1 [a <-- b(O)] R2 [b <-- a(O)]\ne1_1 (1): R3 [c <-- a(O)]\ne2 (1):\n"},
        CASE{"a conditional rule writing what it reads is cyclic",
             "R ETAPE e1 SI a ALORS a <-- FAUX ;\n", "e1 (0): R [a <-- FAUX]\ne2 (1):\n"},
        CASE{"a rule named in two steps gives one rule in each",
             "R ETAPE e1 e2 ALORS a <-- VRAI ;\n",
             "e1 (1): R [a <-- VRAI]\ne2 (1): R [a <-- VRAI]\n"},
        CASE{"solving a system writes its unknowns and reads its coefficients and constants",
             "R ETAPE e1 ALORS b <-- q > 1.0 ;\n S ETAPE e1 ALORS RESOUDRE_SYSTEME(sys) ;\n"
             " P ETAPE e1 ALORS p <-- 3.0 ;\n",
             "e1 (1): P [p <-- 3, RESOUDRE sys, b <-- q(O) > 1]\ne2 (1):\n"},
        CASE{"steps without rules stay as they are, applied once",
             "R ETAPE e2 SI b ALORS c <-- VRAI ;\n", "e1 (1):\ne2 (1): R [c <-- VRAI]\n"}),
    [](const ::testing::TestParamInfo<CASE>& info) { return "case" + std::to_string(info.index); });

TEST(Optimiser, ConditionalRulesComeFirstAndTheWayBackIsExact) {
    // A plain TEST has no fixture, so it repeats the set-up here and removes the accumulator at
    // its end.
    set_process_language(LANG_NONE);
    scanner_set_language(0);
    process_reporter().install_accumulator();
    PARSE_PARAM m;
    ASSERT_TRUE(load_model_text(m, std::string(header) +
                                       "R1 ETAPE e1 ALORS b <-- a ;\n"
                                       " C ETAPE e1 SI x ALORS y <-- VRAI SINON y <-- FAUX ;\n"
                                       " R2 ETAPE e1 ALORS a <-- VRAI ;\n"))
        << process_reporter().accumulated_text();
    std::string declared = describe_steps(m);
    // A copy by value, taken before optimising reorders and merges the model's own rules.
    std::vector<PARSE_INTERACTION> rules = m.interactions;
    ASSERT_TRUE(m.optimise(true));
    ASSERT_TRUE(m.optimised());
    // C is declared second but has a condition, so it moves to the front of the model's list.
    EXPECT_STREQ(m.symbols.text(m.interactions[0].name), "C");
    std::string optimised = describe_steps(m);
    // R1 has been merged into R2 behind the write to a. C's SINON branch does not appear because
    // describe_steps() prints only the main actions.
    EXPECT_EQ(optimised, "e1 (1): C [y <-- VRAI] R2 [a <-- VRAI, b <-- a(O)]\ne2 (1):\n");
    ASSERT_TRUE(m.optimise(true)); // already optimised: nothing changes
    EXPECT_EQ(describe_steps(m), optimised);
    ASSERT_TRUE(m.optimise(false));
    EXPECT_FALSE(m.optimised());
    EXPECT_EQ(describe_steps(m), declared);
    // Stops the test if the counts differ, since the loop indexes both lists with the same i.
    ASSERT_EQ(m.interactions.size(), rules.size());
    for (std::size_t i = 0; i < rules.size(); ++i) {
        EXPECT_EQ(m.interactions[i].name, rules[i].name);
        EXPECT_EQ(m.interactions[i].steps, rules[i].steps);
        // Merging had given R2 two actions; the way back must leave it with one and restore R1
        // with its own.
        EXPECT_EQ(m.interactions[i].then_actions.size(), rules[i].then_actions.size());
    }
    ASSERT_TRUE(m.optimise(false)); // declaration order already: nothing to do
    EXPECT_EQ(describe_steps(m), declared);
    process_reporter().remove_accumulator();
}

} // namespace

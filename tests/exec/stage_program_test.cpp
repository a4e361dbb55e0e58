/// @file
/// Stage programs: a saturation that passes over the rules whose values did not change gives
/// what applying every rule of every turn gives. Random models and random walks are run both
/// ways and their whole traces compared: values, results, stepping positions, used-rules
/// lists, watch flags and messages.
#include "engine_test_support.h"
#include "exec/stage_program.h"
#include "exec/stages.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

/// The attributes every random model of these tests shares: booleans and an integer
/// reinitialised at each phase, others drawn with `pick(n)` (below n), reals, and the boolean k
/// and integer c that no rule writes.
template <typename PICK>
std::string sharedAttributes(PICK pick) {
    std::string t = "    b0 REINITIALISATION FALSE DOMAIN BOOLEAN ;\n";
    t += "    b1 REINITIALISATION FALSE DOMAIN BOOLEAN ;\n";
    for (const char* b : {"b2", "b3", "b4", "b5"})
        t += std::string("    ") + b + (pick(2) ? " = TRUE" : " = FALSE") + " DOMAIN BOOLEAN ;\n";
    t += "    i0 REINITIALISATION 0 DOMAIN INTEGER ;\n";
    for (const char* i : {"i1", "i2", "i3"})
        t += std::string("    ") + i + " = " + std::to_string(pick(4)) + " DOMAIN INTEGER ;\n";
    t += "    x0 = 1.5 DOMAIN REAL ;\n    x1 = 0.0 DOMAIN REAL ;\n";
    t += "    y0 = 0.0 DOMAIN REAL ;\n    y1 = 0.0 DOMAIN REAL ;\n";
    t += "    k = TRUE DOMAIN BOOLEAN ;\n    c = 2 DOMAIN INTEGER ;\n";
    return t;
}

/// A model of a few attributes of each domain, constants among them, and rules of the shapes
/// the programs treat apart: quick booleans, general expressions, ELSE branches, rules that
/// read what they write, two writes to one target, draws, divisions that may fail, square
/// roots that may give NaN, conditions that report a division by zero and go on, a solved
/// system.
class RANDOM_MODEL {
public:
    /// With `toggles`, that many more rules of stage s2 negate a boolean of their own while
    /// b5 holds: a stage in which nearly every rule changes a value at every turn.
    /// With `oneTurn`, stages s1 and s2 have one turn each.
    explicit RANDOM_MODEL(unsigned seed, int toggles = 0, bool oneTurn = false)
        : random_(seed), toggles_(toggles), oneTurn_(oneTurn) {}

    std::string text() {
        std::string t = std::string("SYSTEM_NAMES sys ;\nSTEPS_ORDER ") +
                        (oneTurn_ ? "s1 1 ; s2 1 ; s3 ;" : "s1 ; s2 ; s3 ;") +
                        "\nGLOBAL\n  ATTRIBUTE\n";
        t += sharedAttributes([this](int n) { return pick(n); });
        for (int g = 0; g < toggles_; ++g)
            t += "    t" + std::to_string(g) + " = FALSE DOMAIN BOOLEAN ;\n";
        t += "  EQUATION\n    e0 EQUATION_SYSTEM sys FORMULA ?y0 + ?y1 = x0 ;\n";
        t += "    e1 EQUATION_SYSTEM sys FORMULA ?y0 - x1 * ?y1 = c ;\n";
        t += "  INTERACTION\n";
        const int rules = 5 + pick(8);
        for (int r = 0; r < rules; ++r) {
            t += "    r" + std::to_string(r) + " STEP s" + std::to_string(1 + pick(3));
            if (pick(5) != 0)
                t += " IF " + condition();
            t += " THEN " + actions();
            if (pick(3) == 0)
                t += " ELSE " + actions();
            t += " ;\n";
        }
        for (int g = 0; g < toggles_; ++g) {
            const std::string name = "t" + std::to_string(g);
            t += "    g" + std::to_string(g) + " STEP s2 IF b5 THEN " + name + " <-- NOT " + name +
                 " ;\n";
        }
        return t;
    }

private:
    int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    std::string boolean() { return "b" + std::to_string(pick(6)); }
    std::string integer() { return "i" + std::to_string(pick(4)); }

    std::string atom() {
        switch (pick(8)) {
        case 0:
            return boolean();
        case 1:
            return "NOT " + boolean();
        case 2:
            return integer() + " < " + std::to_string(pick(5));
        case 3:
            return integer() + " = c";
        case 4:
            return "x0 > 1.0";
        case 5:
            return "k";
        case 6:
            return "x0 / x1 > 1.0";
        default:
            return pick(2) ? "TRUE" : "FALSE";
        }
    }
    std::string condition() {
        switch (pick(4)) {
        case 0:
            return atom() + " AND " + atom();
        case 1:
            return atom() + " OR " + atom();
        default:
            return atom();
        }
    }
    std::string action() {
        switch (pick(12)) {
        case 0:
            return boolean() + " <-- " + atom();
        case 1:
            return boolean() + " <-- " + condition();
        case 2:
            return boolean() + " <-- NOT " + boolean();
        case 3:
            return integer() + " <-- " + integer() + " + 1";
        case 4:
            return integer() + " <-- " + std::to_string(pick(5));
        case 5:
            return integer() + " <-- " + integer() + " - c";
        case 6:
            return "x" + std::to_string(pick(2)) + " <-- x0 / x1";
        case 7:
            return "x1 <-- SQRT(x0 - 2.0)";
        case 8:
            return "x0 <-- x1 * 0.5 + 1.0";
        case 9:
            return "x1 <-- RAND";
        case 10:
            return "SOLVE_SYSTEM (sys)";
        default: {
            const std::string b = boolean();
            return b + " <-- TRUE, " + b + " <-- FALSE";
        }
        }
    }
    std::string actions() {
        std::string a = action();
        if (pick(3) == 0)
            a += ", " + action();
        return a;
    }

    std::mt19937 random_;
    int toggles_;
    bool oneTurn_;
};

const char* const variables[] = {"b0", "b1", "b2", "b3", "b4", "b5", "i0", "i1",
                                 "i2", "i3", "x0", "x1", "y0", "y1", "k",  "c"};

/// A model of stages whose attributes each have one writer: rule r alone writes o<r>, a
/// boolean (reinitialised or not), an integer or a real, and may write the boolean p<r> in
/// its ELSE branch instead, reading the shared values and the other rules' attributes, before
/// or after it. Two stages have one turn each, the shape a
/// saturation replays. Conditions may report a division by zero, values may be drawn.
class ONE_WRITER_MODEL {
public:
    explicit ONE_WRITER_MODEL(unsigned seed) : random_(seed) {
        const int count = 4 + pick(24);
        for (int r = 0; r < count; ++r)
            domains_.push_back(pick(5) < 3 ? 'b' : pick(2) ? 'i' : 'x');
    }

    std::vector<std::string> written() const {
        std::vector<std::string> names;
        for (std::size_t r = 0; r < domains_.size(); ++r) {
            names.push_back("o" + std::to_string(r));
            names.push_back("p" + std::to_string(r));
        }
        return names;
    }

    std::string text() {
        std::string t = "STEPS_ORDER s1 1 ; s2 1 ; s3 ;\nGLOBAL\n  ATTRIBUTE\n";
        t += sharedAttributes([this](int n) { return pick(n); });
        for (std::size_t r = 0; r < domains_.size(); ++r) {
            const std::string o = "    o" + std::to_string(r);
            if (domains_[r] == 'b')
                t += o + (pick(3) ? " REINITIALISATION FALSE" : " = TRUE") + " DOMAIN BOOLEAN ;\n";
            else if (domains_[r] == 'i')
                t += o + " = 0 DOMAIN INTEGER ;\n";
            else
                t += o + " = 0.0 DOMAIN REAL ;\n";
            t += "    p" + std::to_string(r) + " REINITIALISATION FALSE DOMAIN BOOLEAN ;\n";
        }
        t += "  INTERACTION\n";
        for (std::size_t r = 0; r < domains_.size(); ++r) {
            t += "    r" + std::to_string(r) + " STEP s" + std::to_string(1 + pick(3));
            if (pick(4) != 0)
                t += " IF " + condition();
            t += " THEN " + assignment(r);
            if (pick(3) == 0)
                t += " ELSE " +
                     (pick(2) ? assignment(r) : "p" + std::to_string(r) + " <-- " + atom());
            t += " ;\n";
        }
        return t;
    }

private:
    int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    /// An attribute of domain `d` written by some rule, or a shared one when none is.
    std::string other(char d, const char* shared) {
        std::vector<std::size_t> of;
        for (std::size_t r = 0; r < domains_.size(); ++r)
            if (domains_[r] == d)
                of.push_back(r);
        if (of.empty() || pick(3) == 0)
            return shared;
        const int chosen = pick(static_cast<int>(of.size()));
        return "o" + std::to_string(of[static_cast<std::size_t>(chosen)]);
    }
    std::string atom() {
        switch (pick(10)) {
        case 0:
            return "b" + std::to_string(pick(6));
        case 1:
            return "NOT " + other('b', "b2");
        case 2:
            return other('b', "b1");
        case 3:
            return other('i', "i1") + " < " + std::to_string(pick(4));
        case 4:
            return "i" + std::to_string(pick(4)) + " = c";
        case 5:
            return other('x', "x0") + " > 1.0";
        case 6:
            return "x0 / x1 > 1.0";
        case 7:
            return "k";
        case 8:
            return other('b', "b0") + " OR p" +
                   std::to_string(pick(static_cast<int>(domains_.size())));
        default:
            return pick(2) ? "TRUE" : "FALSE";
        }
    }
    std::string condition() { return pick(3) == 0 ? atom() + " AND " + atom() : atom(); }
    std::string assignment(std::size_t r) {
        const std::string o = "o" + std::to_string(r);
        switch (domains_[r]) {
        case 'b':
            return o + " <-- " + (pick(4) == 0 ? "NOT " + o : condition());
        case 'i':
            switch (pick(3)) {
            case 0:
                return o + " <-- " + other('i', "i2") + " + 1";
            case 1:
                return o + " <-- " + std::to_string(pick(4));
            default:
                return o + " <-- i" + std::to_string(pick(4)) + " - c";
            }
        default:
            switch (pick(4)) {
            case 0:
                return o + " <-- x0 / x1";
            case 1:
                return o + " <-- RAND";
            case 2:
                return o + " <-- SQRT(x0 - 2.0)";
            default:
                return o + " <-- " + other('x', "x0") + " * 0.5 + 1.0";
            }
        }
    }

    std::mt19937 random_;
    std::vector<char> domains_;
};

class STAGE_PROGRAM_TEST : public ENGINE_TEST {
protected:
    void TearDown() override {
        setStageProgramsEnabled(true);
        setReplayByMasksEnabled(true);
        ENGINE_TEST::TearDown();
    }

    bool compile(const std::string& text) {
        if (!load(text) || !prepare())
            return false;
        REPORT_CAPTURE capture;
        const bool ok = model->completeModel(true);
        EXPECT_TRUE(ok) << capture.text() << text;
        model->maxTurns = 12;
        return ok;
    }

    void setValue(ATTR_VALUES& values, const char* name, int v) {
        ATTRIBUTE_INFO& info = attribute("GLOBAL", name);
        switch (info.domain) {
        case DOMAIN_BOOLEEN:
            values.setAttributeValue(info, ValueRecord::ofBoolean(v % 2 != 0));
            break;
        case DOMAIN_REEL:
            values.setAttributeValue(info, ValueRecord::ofReal(v * 0.75));
            break;
        default:
            values.setAttributeValue(info, ValueRecord::ofInteger(v));
        }
    }

    static std::string bytes(const std::uint8_t* data, std::size_t size) {
        std::string out;
        char hex[3];
        for (std::size_t i = 0; i < size; ++i) {
            std::snprintf(hex, sizeof hex, "%02x", data[i]);
            out += hex;
        }
        return out;
    }

    /// One walk of `steps` operations on two states of a fresh model of `text`: edits of
    /// values (constants included), watches and breakpoints set and cleared, phases in one go
    /// and pausing in every stepping mode, with edits while paused. Everything observable goes
    /// into the trace.
    std::string walk(const std::string& text, unsigned seed, int steps,
                     const std::vector<std::string>& written = {}) {
        if (!compile(text))
            return "";
        resetRngs();
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        // One of the first `shared` variables, or as often one of `written`.
        auto name = [&](int shared) {
            if (!written.empty() && pick(2) == 0)
                return written[static_cast<std::size_t>(pick(static_cast<int>(written.size())))]
                    .c_str();
            return variables[pick(shared)];
        };
        ATTR_VALUES a(model->referenceValues), b(model->referenceValues);
        ATTR_VALUES* states[] = {&a, &b};
        model->interactionBreakpoints.assign(model->interactions.size(), 0);
        std::string trace;
        REPORT_CAPTURE capture;
        for (int step = 0; step < steps; ++step) {
            ATTR_VALUES& state = *states[pick(2)];
            for (int e = pick(3); e > 0; --e)
                setValue(state, name(14 + (pick(8) == 0 ? 2 : 0)), pick(5) - 1);
            if (pick(4) == 0) {
                ATTRIBUTE_INFO& watched = attribute("GLOBAL", name(14));
                model->attributes.setWatched(watched, !watched.watched());
            }
            if (pick(5) == 0)
                model->interactionBreakpoints[pick(static_cast<int>(model->interactions.size()))] ^=
                    1;
            if (pick(3) == 0) {
                trace += "go " + std::to_string(runInteractionRules(model->actionTable, state));
            } else {
                STEPPING_POSITION position;
                const int modes[] = {-1, STEP_BY_RULE, STEP_BY_STAGE};
                position.mode = modes[pick(3)];
                USED_RULES used;
                used.reserve(static_cast<std::size_t>(1 + pick(40)));
                int result = PHASE_PAUSED;
                for (int call = 0; call < 200 && result == PHASE_PAUSED; ++call) {
                    result =
                        runInteractionRulesInteractive(model->actionTable, state, position, &used);
                    trace += " " + std::to_string(result) + "@" + std::to_string(position.stage) +
                             "." + std::to_string(position.index) + "." +
                             std::to_string(position.rule) + (position.resumeAfter ? "+" : "");
                    if (result == PHASE_PAUSED && pick(6) == 0)
                        setValue(state, name(14), pick(5) - 1);
                }
                trace += " used";
                for (std::int32_t entry : used)
                    trace += " " + std::to_string(entry);
            }
            trace += " w" + std::to_string(a.watchTriggered) + std::to_string(b.watchTriggered);
            a.watchTriggered = b.watchTriggered = false;
            trace += " a=" + bytes(a.variablePart(), a.variableSize());
            trace += " b=" + bytes(b.variablePart(), b.variableSize());
            trace += " k=" +
                     bytes(a.constantBlock(), model->referenceValues.valueLayout()->constantSize);
            trace += "\n" + capture.text();
            process_reporter().install_accumulator();
        }
        return trace;
    }
};

TEST_F(STAGE_PROGRAM_TEST, PassingOverCleanRulesChangesNothingThatCanBeSeen) {
    const STAGE_PROGRAM_COUNTS before = stageProgramCounts();
    for (unsigned seed = 1; seed <= 50; ++seed) {
        // Every fifth model has a stage that keeps changing, which the saturation then walks
        // without keeping its marks.
        const std::string text = RANDOM_MODEL(seed, seed % 5 == 0 ? 90 : 0).text();
        setStageProgramsEnabled(false);
        const std::string everyRule = walk(text, seed, 30);
        setStageProgramsEnabled(true);
        const std::string programs = walk(text, seed, 30);
        ASSERT_FALSE(everyRule.empty()) << text;
        ASSERT_EQ(everyRule, programs) << "seed " << seed << "\n" << text;
    }
    // The walks did pass rules over, so the comparison above is not of two full saturations.
    EXPECT_GT(stageProgramCounts().passedOver, before.passedOver);
    EXPECT_GT(stageProgramCounts().applied, before.applied);
}

// A stage of one turn whose attributes each have one writer replays its last saturation:
// only the rules whose values differ from what they saw then are applied. The walks replay
// after phases in one go, pausing ones, edits, watches and breakpoints, and must give what
// applying every rule gives.
TEST_F(STAGE_PROGRAM_TEST, ReplayingTheLastSaturationChangesNothingThatCanBeSeen) {
    const STAGE_PROGRAM_COUNTS before = stageProgramCounts();
    for (unsigned seed = 1; seed <= 60; ++seed) {
        // One model in three has stages of one turn that write an attribute from several
        // rules, which must not replay.
        ONE_WRITER_MODEL model(seed);
        const bool severalWriters = seed % 3 == 0;
        const std::string text = severalWriters ? RANDOM_MODEL(seed, 0, true).text() : model.text();
        const std::vector<std::string> written =
            severalWriters ? std::vector<std::string>{} : model.written();
        setStageProgramsEnabled(false);
        const std::string everyRule = walk(text, seed, 30, written);
        setStageProgramsEnabled(true);
        const std::string programs = walk(text, seed, 30, written);
        ASSERT_FALSE(everyRule.empty()) << text;
        ASSERT_EQ(everyRule, programs) << "seed " << seed << "\n" << text;
        // The targets not applied written back through the list of words instead of the
        // masks of the whole variable part.
        setReplayByMasksEnabled(false);
        const std::string listed = walk(text, seed, 30, written);
        setReplayByMasksEnabled(true);
        ASSERT_EQ(everyRule, listed) << "seed " << seed << "\n" << text;
    }
    EXPECT_GT(stageProgramCounts().replayed, before.replayed);
}

// A replay copies the entries of the runs of rules it does not apply, sixty-four at once
// where every rule of a word of its marks has one: the lists must be those of applying every
// rule, for rooms that end before, inside and after such runs.
TEST_F(STAGE_PROGRAM_TEST, AReplayRecordsLongRunsOfEntriesAsEveryRuleWould) {
    const int count = 300;
    std::string text = "STEPS_ORDER s1 1 ;\nGLOBAL\n  ATTRIBUTE\n";
    for (int j = 0; j < 4; ++j)
        text += "    b" + std::to_string(j) + " = TRUE DOMAIN BOOLEAN ;\n";
    for (int r = 0; r < count; ++r)
        text += "    o" + std::to_string(r) + " REINITIALISATION FALSE DOMAIN BOOLEAN ;\n";
    text += "  INTERACTION\n";
    // The first half always records its rules; in the second, some rules without an ELSE
    // record nothing when their condition is false.
    for (int r = 0; r < count; ++r) {
        const std::string b = "b" + std::to_string(r % 4);
        text += "    r" + std::to_string(r) + " STEP s1 ";
        if (r >= count / 2 && r % 7 == 3)
            text += "IF " + b + " ";
        text += "THEN o" + std::to_string(r) + " <-- " +
                (r % 2 != 0 ? b : "NOT b" + std::to_string((r + 1) % 4)) + " ;\n";
    }
    const auto run = [&](bool programs) {
        setStageProgramsEnabled(programs);
        if (!compile(text))
            return std::string();
        ATTR_VALUES state(model->referenceValues);
        std::string trace;
        const std::size_t rooms[] = {0, 1, 63, 64, 65, 127, 128, 129, 150, 200, 299, 300, 301, 400};
        int edit = 0;
        for (const std::size_t room : rooms)
            for (int repeat = 0; repeat < 3; ++repeat, ++edit) {
                setValue(state, ("b" + std::to_string(edit % 4)).c_str(), edit / 4);
                STEPPING_POSITION position;
                position.mode = -1;
                USED_RULES used;
                used.reserve(room);
                trace += std::to_string(
                    runInteractionRulesInteractive(model->actionTable, state, position, &used));
                for (const std::int32_t entry : used)
                    trace += " " + std::to_string(entry);
                trace += " " + bytes(state.variablePart(), state.variableSize()) + "\n";
            }
        return trace;
    };
    const STAGE_PROGRAM_COUNTS before = stageProgramCounts();
    const std::string everyRule = run(false);
    const std::string programs = run(true);
    setStageProgramsEnabled(true);
    ASSERT_FALSE(everyRule.empty());
    EXPECT_EQ(everyRule, programs);
    EXPECT_GT(stageProgramCounts().replayed, before.replayed);
}

// Two small stages of one turn, each phase run with and without programs after the value of
// `e` changed: a rule that now takes its other branch writes targets its last application
// did not, whose readers must be applied; a stage that writes `o` from two rules must not
// replay at all, since the value a rule left is then not the value at the stage's end; a rule
// applied at every visit reads what the rules before it wrote.
TEST_F(STAGE_PROGRAM_TEST, ReplayFollowsTheOtherBranchAndNeverSharedTargets) {
    struct CASE {
        const char* rules;
        bool replays;
    };
    const CASE cases[] = {
        {"    r STEP s IF e THEN o <-- TRUE ELSE p <-- TRUE ;\n"
         "    read STEP s THEN q <-- p ;\n",
         true},
        {"    first STEP s THEN o <-- TRUE ;\n"
         "    read STEP s THEN q <-- o ;\n"
         "    second STEP s IF e THEN o <-- FALSE ;\n",
         false},
        // Applied at every visit (two writes to one target), so its reads are not listed:
        // what `first` wrote must be in place before it.
        {"    first STEP s THEN o <-- TRUE ;\n"
         "    twice STEP s THEN q <-- o, q <-- o ;\n",
         true},
    };
    for (const CASE& c : cases) {
        const std::string text =
            std::string("STEPS_ORDER s 1 ;\nGLOBAL\n  ATTRIBUTE\n") +
            "    e = TRUE DOMAIN BOOLEAN ;\n" + "    o REINITIALISATION FALSE DOMAIN BOOLEAN ;\n" +
            "    p REINITIALISATION FALSE DOMAIN BOOLEAN ;\n" +
            "    q REINITIALISATION FALSE DOMAIN BOOLEAN ;\n" + "  INTERACTION\n" + c.rules;
        std::uint64_t replayed = 0;
        auto run = [&](bool programs) {
            setStageProgramsEnabled(programs);
            if (!compile(text))
                return std::string();
            ATTR_VALUES state(model->referenceValues);
            const std::uint64_t before = stageProgramCounts().replayed;
            std::string trace;
            for (int phase = 0; phase < 4; ++phase) {
                state.setAttributeValue(attribute("GLOBAL", "e"),
                                        ValueRecord::ofBoolean(phase % 2 == 0));
                STEPPING_POSITION position;
                USED_RULES used;
                used.reserve(usedRulesReserve);
                trace += std::to_string(
                    runInteractionRulesInteractive(model->actionTable, state, position, &used));
                for (std::int32_t entry : used)
                    trace += " " + std::to_string(entry);
                trace += " " + bytes(state.variablePart(), state.variableSize()) + "\n";
            }
            replayed = stageProgramCounts().replayed - before;
            return trace;
        };
        const std::string everyRule = run(false);
        ASSERT_FALSE(everyRule.empty()) << text;
        EXPECT_EQ(run(true), everyRule) << text;
        EXPECT_EQ(replayed != 0, c.replays) << text;
    }
}

// A stage that keeps changing is walked without marks after its first turn; the rules left
// clean then may have been overtaken (here `late` reads `w`, which `counter` sets only in the
// third turn), so the next saturation must apply every rule again.
TEST_F(STAGE_PROGRAM_TEST, AStageWalkedWithoutMarksIsAppliedWholeNextTime) {
    std::string text = "STEPS_ORDER s ;\nGLOBAL\n  ATTRIBUTE\n"
                       "    i = 0 DOMAIN INTEGER ;\n    w = FALSE DOMAIN BOOLEAN ;\n"
                       "    v = FALSE DOMAIN BOOLEAN ;\n";
    for (int g = 0; g < 80; ++g)
        text += "    t" + std::to_string(g) + " = FALSE DOMAIN BOOLEAN ;\n";
    text += "  INTERACTION\n"
            "    late STEP s IF w THEN v <-- TRUE ;\n"
            "    counter STEP s THEN i <-- i + 1 ;\n"
            "    third STEP s IF i = 3 THEN w <-- TRUE ;\n";
    for (int g = 0; g < 80; ++g)
        text += "    g" + std::to_string(g) + " STEP s THEN t" + std::to_string(g) + " <-- NOT t" +
                std::to_string(g) + " ;\n";
    auto run = [&](bool programs) {
        setStageProgramsEnabled(programs);
        if (!compile(text))
            return std::string();
        model->maxTurns = 4;
        ATTR_VALUES state(model->referenceValues);
        std::string trace;
        REPORT_CAPTURE capture;
        for (int phase = 0; phase < 2; ++phase) {
            STEPPING_POSITION position;
            USED_RULES used;
            used.reserve(usedRulesReserve);
            trace += std::to_string(
                runInteractionRulesInteractive(model->actionTable, state, position, &used));
            for (std::int32_t entry : used)
                trace += " " + std::to_string(entry);
            trace +=
                " v=" + std::to_string(state.readBit(attribute("GLOBAL", "v").location)) + "\n";
        }
        return trace + capture.text();
    };
    const std::string everyRule = run(false);
    ASSERT_FALSE(everyRule.empty());
    EXPECT_EQ(run(true), everyRule);
}

// A program holds while what it was made from stays as it was: phases after the first make
// none, whatever the states and values; a node written through the table, or the model's
// tables said changed, make it anew and the saturation follows the new rules at once.
TEST_F(STAGE_PROGRAM_TEST, ProgramsAreMadeOnceAndAgainWhenTheirTablesChange) {
    ASSERT_TRUE(compile("STEPS_ORDER s ;\nGLOBAL\n  ATTRIBUTE\n"
                        "    on = TRUE DOMAIN BOOLEAN ;\n    a = FALSE DOMAIN BOOLEAN ;\n"
                        "    n = 0 DOMAIN INTEGER ;\n"
                        "  INTERACTION\n    r STEP s IF on THEN a <-- TRUE ELSE a <-- FALSE ;\n"
                        "    m STEP s THEN n <-- 7 ;\n"));
    ATTRIBUTE_INFO& a = attribute("GLOBAL", "a");
    ATTR_VALUES first(model->referenceValues), second(model->referenceValues);
    const std::uint64_t made = stageProgramCounts().built;
    for (ATTR_VALUES* values : {&first, &second, &first}) {
        ASSERT_TRUE(runInteractionRules(model->actionTable, *values));
        EXPECT_TRUE(values->readBit(a.location));
    }
    EXPECT_EQ(stageProgramCounts().built, made + 1);

    // The condition of r becomes the literal FALSE.
    const RIR_INTERACTION& r = model->interactions.at(0);
    TLV_EXPR& condition = model->evalExpressions[r.condition];
    condition.code = OP_BOOLEAN_VALUE;
    condition.operand1.form = OperandForm::Constant;
    condition.operand1.payload.raw = 0;
    condition.operand1.payload.boolean = 0;
    ASSERT_TRUE(runInteractionRules(model->actionTable, first));
    EXPECT_FALSE(first.readBit(a.location));
    EXPECT_EQ(stageProgramCounts().built, made + 2);

    // m's action changed in place to a <-- TRUE, after r's a <-- FALSE: the model says so.
    TLV_AFFECTATION& action = model->actions.at(model->interactions.at(1).then_actions.at(0) - 1);
    action.operand = model->actions.at(r.then_actions.at(0) - 1).operand;
    action.target_attribute = a.attribute;
    model->tablesChanged();
    ASSERT_TRUE(runInteractionRules(model->actionTable, first));
    EXPECT_EQ(stageProgramCounts().built, made + 3);
    EXPECT_TRUE(first.readBit(a.location));
}

// A NaN stored over a NaN compares equal byte for byte, yet a watch sees it as a change: the
// rule that stores it is applied again at every turn, as applying every rule would.
TEST_F(STAGE_PROGRAM_TEST, ARuleThatStoresANaNIsAppliedAgain) {
    const std::string text = "STEPS_ORDER s ;\nGLOBAL\n  ATTRIBUTE\n"
                             "    w = 0.0 DOMAIN REAL ;\n    z = 0.0 DOMAIN REAL ;\n"
                             "    n = 0 DOMAIN INTEGER ;\n"
                             "  INTERACTION\n    copy STEP s THEN z <-- w ;\n"
                             "    count STEP s IF n < 3 THEN n <-- n + 1 ;\n";
    auto run = [&](bool programs) {
        setStageProgramsEnabled(programs);
        if (!compile(text))
            return std::string();
        ATTR_VALUES state(model->referenceValues);
        state.setAttributeValue(attribute("GLOBAL", "w"), ValueRecord::ofReal(std::nan("")));
        model->attributes.setWatched(attribute("GLOBAL", "z"), true);
        std::string trace;
        for (int phase = 0; phase < 2; ++phase) {
            STEPPING_POSITION position;
            int result = PHASE_PAUSED;
            for (int call = 0; call < 50 && result == PHASE_PAUSED; ++call) {
                result =
                    runInteractionRulesInteractive(model->actionTable, state, position, nullptr);
                trace += " " + std::to_string(result) + "@" + std::to_string(position.rule) + "." +
                         std::to_string(position.index) + (position.resumeAfter ? "+" : "") +
                         " n=" + std::to_string(state.readWord(attribute("GLOBAL", "n").location));
            }
            trace += "\n";
        }
        return trace;
    };
    const std::string everyRule = run(false);
    ASSERT_FALSE(everyRule.empty());
    EXPECT_EQ(run(true), everyRule) << everyRule;
}

/// Stages whose rules all write one attribute, by the shape of a rule: rule i of a stage of n.
struct MANY_WRITERS {
    const char* name;
    std::string (*rule)(int i, int n);
};

std::ostream& operator<<(std::ostream& out, const MANY_WRITERS& shape) {
    return out << shape.name;
}

class STAGE_OF_MANY_WRITERS : public STAGE_PROGRAM_TEST,
                              public ::testing::WithParamInterface<MANY_WRITERS> {
protected:
    /// A model of one stage of `n` rules of the shape, its sensors s1 to sn (the last on).
    std::string text(int n) const {
        std::string t = "STEPS_ORDER s ;\nGLOBAL\n  ATTRIBUTE\n    x = TRUE DOMAIN BOOLEAN ;\n"
                        "    y = FALSE DOMAIN BOOLEAN ;\n    n = 0 DOMAIN INTEGER ;\n"
                        "    z = 0.0 DOMAIN REAL ;\n";
        for (int i = 1; i <= n; ++i)
            t += "    s" + std::to_string(i) + (i == n ? " = TRUE" : " = FALSE") +
                 " DOMAIN BOOLEAN ;\n";
        t += "  INTERACTION\n";
        for (int i = 1; i <= n; ++i)
            t += "    r" + std::to_string(i) + " STEP s " + GetParam().rule(i, n) + " ;\n";
        return t;
    }
    /// The memory of the stage's program for `n` rules, once its first saturation, which
    /// makes it, gave what applying every rule gives.
    std::size_t programBytes(int n) {
        const std::string model_text = text(n);
        setStageProgramsEnabled(false);
        if (!compile(model_text))
            return 0;
        ATTR_VALUES everyRule(model->referenceValues);
        EXPECT_TRUE(runInteractionRules(model->actionTable, everyRule));
        setStageProgramsEnabled(true);
        if (!compile(model_text))
            return 0;
        ATTR_VALUES values(model->referenceValues);
        EXPECT_TRUE(runInteractionRules(model->actionTable, values));
        EXPECT_EQ(bytes(values.variablePart(), values.variableSize()),
                  bytes(everyRule.variablePart(), everyRule.variableSize()));
        const auto& programs = model->actionTable.stagePrograms;
        if (programs.empty() || programs.front() == nullptr || !programs.front()->usable()) {
            ADD_FAILURE() << "the stage runs without its program";
            return 0;
        }
        return programs.front()->heldBytes();
    }
};

// Each writer of an attribute marks the others when it changes it: the program must not keep
// those marks once per writer, which grows with the square of the stage's rules.
TEST_P(STAGE_OF_MANY_WRITERS, TheProgramGrowsWithTheRulesNotTheirSquare) {
    const std::size_t small = programBytes(150);
    const std::size_t large = programBytes(1500);
    ASSERT_GT(small, 0u);
    EXPECT_LT(large, 15 * small) << small << " bytes for 150 rules, " << large << " for 1500";
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, STAGE_OF_MANY_WRITERS,
    ::testing::Values(
        MANY_WRITERS{"one_condition", [](int, int) { return std::string("IF x THEN y <-- TRUE"); }},
        MANY_WRITERS{"alarms",
                     [](int i, int) { return "IF s" + std::to_string(i) + " THEN y <-- TRUE"; }},
        MANY_WRITERS{
            "counter",
            [](int i, int) { return "IF s" + std::to_string(i) + " AND n < 3 THEN n <-- n + 1"; }},
        MANY_WRITERS{"real_and_else",
                     [](int i, int n) {
                         return "IF s" + std::to_string(i) + " THEN z <-- " + std::to_string(i) +
                                ".0 ELSE y <-- s" + std::to_string(n);
                     }}),
    [](const ::testing::TestParamInfo<MANY_WRITERS>& info) { return info.param.name; });

} // namespace

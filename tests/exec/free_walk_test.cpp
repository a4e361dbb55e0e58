/// @file
/// The stage walk of the phases nothing can pause, which applies the rules of the usual
/// shapes by their steps and stores straight to the value buffer, against the walk that
/// applies every rule through its quick forms and against the saturation that compiles its
/// rules at each call: the same values, used rules, messages, positions and results.
#include "engine_test_support.h"
#include "exec/actions.h"
#include "exec/stage_program.h"
#include "exec/stages.h"
#include "exec/tlv_state.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

/// Rules that always change a value: after the first turn the saturation stops tracking
/// changes and applies every rule, which is where the free walk serves.
constexpr int driverCount = 100;
constexpr std::int32_t turnLimit = 25;

struct FREE_CASE {
    const char* name;
    const char* attributes;
    const char* rules;
    /// Every rule of the case takes its free form: the count of free applications is known.
    bool allFree;
};

void PrintTo(const FREE_CASE& c, std::ostream* os) {
    *os << c.name;
}

std::string freeModel(const FREE_CASE& c) {
    std::string text = "STEPS_ORDER one ;\nGLOBAL\n  ATTRIBUTE\n";
    for (int d = 1; d <= driverCount; ++d)
        text += "    d" + std::to_string(d) + " = FALSE DOMAIN BOOLEAN ;\n";
    text += c.attributes;
    text += "  INTERACTION\n";
    text += c.rules;
    for (int d = 1; d <= driverCount; ++d)
        text += "    r" + std::to_string(d) + " STEP one THEN d" + std::to_string(d) +
                " <-- NOT d" + std::to_string(d) + " ;\n";
    return text;
}

enum WALK { WALK_FREE, WALK_QUICK, WALK_PER_CALL };

/// Restores the process-wide switches of the saturation.
class WALK_SWITCHES {
public:
    explicit WALK_SWITCHES(WALK walk) {
        setFreeWalkEnabled(walk == WALK_FREE);
        setStageProgramsEnabled(walk != WALK_PER_CALL);
    }
    ~WALK_SWITCHES() {
        setFreeWalkEnabled(true);
        setStageProgramsEnabled(true);
    }
    WALK_SWITCHES(const WALK_SWITCHES&) = delete;
    WALK_SWITCHES& operator=(const WALK_SWITCHES&) = delete;
};

/// What one walk did with a phase, or with the phases of a stepped session.
struct TRACE {
    std::vector<int> results;
    std::vector<STEPPING_POSITION> positions;
    USED_RULES used;
    std::string messages;
    std::vector<ValueRecord> values; // every attribute at the end, in model order
    std::uint64_t free = 0;          // applications in the free form
};

/// How a run is set up: the room of the used-rules list, a watched attribute, a rule with a
/// breakpoint (by name; null for none).
struct SETUP {
    std::size_t room = usedRulesReserve;
    const char* watched = nullptr;
    const char* breakpoint = nullptr;
};

void expectSame(const TRACE& a, const TRACE& b) {
    EXPECT_EQ(a.results, b.results);
    ASSERT_EQ(a.positions.size(), b.positions.size());
    for (std::size_t k = 0; k < a.positions.size(); ++k) {
        EXPECT_EQ(a.positions[k].stage, b.positions[k].stage) << "pause " << k;
        EXPECT_EQ(a.positions[k].rule, b.positions[k].rule) << "pause " << k;
        EXPECT_EQ(a.positions[k].index, b.positions[k].index) << "pause " << k;
        EXPECT_EQ(a.positions[k].resumeAfter, b.positions[k].resumeAfter) << "pause " << k;
    }
    EXPECT_EQ(a.used, b.used);
    EXPECT_EQ(a.messages, b.messages);
    ASSERT_EQ(a.values.size(), b.values.size());
    for (std::size_t k = 0; k < a.values.size(); ++k)
        EXPECT_EQ(a.values[k].payload.raw, b.values[k].payload.raw) << "attribute " << k;
}

class FreeWalk : public ENGINE_TEST {
protected:
    /// Runs the phase of `text` by one walk, resuming it after every pause (at most 50).
    static TRACE run(const std::string& text, WALK walk, const SETUP& setup) {
        TRACE trace;
        auto model = compile_model(text);
        if (model == nullptr || !model->buildSubModel(std::vector<SYMBOL>{}, true) ||
            !model->layoutReferenceValues()) {
            ADD_FAILURE() << "the model does not load:\n" << text;
            return trace;
        }
        {
            REPORT_CAPTURE capture;
            if (!model->completeModel(true)) {
                ADD_FAILURE() << capture.text();
                return trace;
            }
        }
        model->maxTurns = turnLimit;
        if (setup.watched != nullptr) {
            const SYMBOL wanted = model->symbols.find(setup.watched);
            for (ATTRIBUTE_INFO& info : model->attributes)
                if (info.name == wanted)
                    model->attributes.setWatched(info, true);
            EXPECT_EQ(model->attributes.watchedCount(), 1u);
        }
        if (setup.breakpoint != nullptr) {
            model->interactionBreakpoints.assign(model->interactions.size(), 0);
            const SYMBOL wanted = model->symbols.find(setup.breakpoint);
            for (std::size_t r = 0; r < model->interactions.size(); ++r)
                if (model->interactions[r].name == wanted)
                    model->interactionBreakpoints[r] = 1;
        }
        WALK_SWITCHES switches(walk);
        ATTR_VALUES state(model->referenceValues);
        trace.used.reserve(setup.room);
        const std::uint64_t freeBefore = stageProgramCounts().free;
        REPORT_CAPTURE capture;
        STEPPING_POSITION position;
        for (int pause = 0; pause < 50; ++pause) {
            const int result =
                runInteractionRulesInteractive(model->actionTable, state, position, &trace.used);
            trace.results.push_back(result);
            trace.positions.push_back(position);
            if (result != PHASE_PAUSED)
                break;
        }
        trace.messages = capture.text();
        trace.free = stageProgramCounts().free - freeBefore;
        for (const ATTRIBUTE_INFO& info : model->attributes)
            trace.values.push_back(state.storedValue(info));
        return trace;
    }
};

class FreeWalkShapes : public FreeWalk, public ::testing::WithParamInterface<FREE_CASE> {};

TEST_P(FreeWalkShapes, DoWhatTheOtherWalksDo) {
    const std::string text = freeModel(GetParam());
    // A room the phase fills in its first turns, and one it never fills.
    for (const std::size_t room : {std::size_t{300}, usedRulesReserve}) {
        SCOPED_TRACE("room " + std::to_string(room));
        SETUP setup;
        setup.room = room;
        const TRACE free = run(text, WALK_FREE, setup);
        const TRACE quick = run(text, WALK_QUICK, setup);
        const TRACE perCall = run(text, WALK_PER_CALL, setup);
        expectSame(free, quick);
        expectSame(free, perCall);
        EXPECT_EQ(quick.free, 0u);
        EXPECT_EQ(perCall.free, 0u);
        ASSERT_FALSE(free.results.empty());
        EXPECT_EQ(free.results.back(), PHASE_FAILED);
        // The drivers at least went the free way, from the second turn on.
        EXPECT_GE(free.free, static_cast<std::uint64_t>(driverCount));
        if (GetParam().allFree) {
            // Ended by the turn limit: every rule of every turn but the first, which tracks.
            ASSERT_NE(free.messages.find("not stable"), std::string::npos) << free.messages;
            std::size_t rules = 0;
            for (const char* c = GetParam().rules; *c != '\0'; ++c)
                rules += *c == ';' ? 1 : 0;
            EXPECT_EQ(free.free, static_cast<std::uint64_t>(turnLimit - 1) * (driverCount + rules));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FreeWalkShapes,
    ::testing::Values(
        // Integers wrap on overflow, either way round; the literal or the value first.
        FREE_CASE{"Integers",
                  "    k1 = 2147483646 DOMAIN INTEGER ;\n"
                  "    k2 = -2147483647 DOMAIN INTEGER ;\n"
                  "    k3 = 7 DOMAIN INTEGER ;\n"
                  "    k4 = 1 DOMAIN INTEGER ;\n",
                  "    c1 STEP one IF k1 > 0 THEN k1 <-- k1 + 1 ELSE k1 <-- k1 - 3 ;\n"
                  "    c2 STEP one THEN k2 <-- k2 * 3 - 7 ;\n"
                  "    c3 STEP one IF 5 <= k3 THEN k3 <-- 10 - k3 ELSE k3 <-- k3 + k4 * 2 ;\n"
                  "    c4 STEP one IF k3 <> k4 THEN k4 <-- k4 * k3 ELSE k4 <-- 1 ;\n"
                  "    c5 STEP one IF k4 >= k3 THEN k4 <-- k4 - k3 ;\n",
                  true},
        // Infinities and NaN: a product past the largest real, a difference of infinities,
        // comparisons of NaN (all false but <>).
        FREE_CASE{"Reals",
                  "    x1 = 0.0 DOMAIN REAL ;\n"
                  "    x2 = 1.0e300 DOMAIN REAL ;\n"
                  "    x3 = 0.25 DOMAIN REAL ;\n"
                  "    x4 = 0.5 DOMAIN REAL ;\n",
                  "    c1 STEP one IF x1 < 1.0 THEN x1 <-- x1 * 2.0 + 1.0 "
                  "ELSE x1 <-- (x1 - 1.0) / 2.0 ;\n"
                  "    c2 STEP one IF x2 >= 1.0e300 THEN x2 <-- x2 * 1.0e10 ELSE x2 <-- x2 - x2 ;\n"
                  "    c3 STEP one IF x2 = x2 THEN x3 <-- x3 / 0.5 - 1.0 ELSE x3 <-- 2.0 * x3 ;\n"
                  "    c4 STEP one IF x4 <> x2 THEN x4 <-- 1.0 - x4 ELSE x4 <-- x4 + x3 ;\n"
                  "    c5 STEP one IF x3 <= x4 THEN x4 <-- x4 * x3 - x1 ;\n"
                  "    c6 STEP one IF x2 > x1 THEN x1 <-- x1 + 0.5 ;\n",
                  true},
        // Symbols of the attribute's domain and outside it, compared with literals and with
        // each other.
        FREE_CASE{"Symbols",
                  "    s1 = 'on' DOMAIN 'on' 'off' ;\n"
                  "    s2 = 'red' DOMAIN 'red' 'green' ;\n",
                  "    c1 STEP one IF s1 = 'on' THEN s1 <-- 'off' ELSE s1 <-- 'on' ;\n"
                  "    c2 STEP one IF s2 <> 'blue' THEN s2 <-- 'blue' ELSE s2 <-- 'green' ;\n"
                  "    c3 STEP one IF s1 = s2 THEN s2 <-- 'red' ELSE s1 <-- 'absent' ;\n",
                  true},
        // Two bits joined, literal terms, comparisons of booleans, an empty ELSE branch
        // (which writes no used-rules entry).
        FREE_CASE{"Booleans",
                  "    a = FALSE DOMAIN BOOLEAN ;\n"
                  "    b = TRUE DOMAIN BOOLEAN ;\n"
                  "    c = FALSE DOMAIN BOOLEAN ;\n",
                  "    c1 STEP one IF a OR NOT b THEN a <-- NOT a ELSE a <-- FALSE ;\n"
                  "    c2 STEP one IF a = b THEN b <-- a AND NOT c ELSE b <-- c OR TRUE ;\n"
                  "    c3 STEP one IF NOT a AND NOT c THEN c <-- TRUE ;\n"
                  "    c4 STEP one IF b <> c THEN c <-- NOT c AND TRUE ;\n"
                  "    c5 STEP one IF a AND FALSE THEN c <-- b ELSE b <-- NOT b OR FALSE ;\n",
                  true},
        // Shapes the steps do not take (a conversion, a negation, a division by a value, a
        // value no rule writes, which lies outside the variable part) beside those they take.
        FREE_CASE{"GeneralBesideFree",
                  "    k = 3 DOMAIN INTEGER ;\n"
                  "    x = 1.5 DOMAIN REAL ;\n"
                  "    y = 2.0 DOMAIN REAL ;\n"
                  "    limit = 50 DOMAIN INTEGER ;\n",
                  "    c1 STEP one IF k < x THEN k <-- -k ELSE k <-- k + 2 ;\n"
                  "    c2 STEP one IF x < 100.0 THEN x <-- y / x ELSE x <-- k ;\n"
                  "    c3 STEP one THEN y <-- y + 1.0 ;\n"
                  "    c4 STEP one IF k < limit THEN k <-- k + limit ;\n",
                  false},
        // A division by zero and a remainder of zero in rules the free walk applies in their
        // general form: the phase fails where, and with the message that, the others give.
        FREE_CASE{"Failures",
                  "    x = 0.0 DOMAIN REAL ;\n"
                  "    z = 0.0 DOMAIN REAL ;\n"
                  "    k = 0 DOMAIN INTEGER ;\n"
                  "    m = 0 DOMAIN INTEGER ;\n",
                  "    c1 STEP one THEN x <-- x + 1.0 ;\n"
                  "    c2 STEP one IF x > 3.0 THEN z <-- x / 0.0 ;\n"
                  "    c3 STEP one THEN k <-- k + 1 ;\n"
                  "    c4 STEP one IF k > 2 THEN m <-- k % m ;\n",
                  false}),
    [](const ::testing::TestParamInfo<FREE_CASE>& info) { return std::string(info.param.name); });

/// Pauses fall where the other walks put them: a watch pauses after the rule that changed
/// its attribute, a breakpoint before its rule; neither phase goes the free way.
TEST_F(FreeWalk, WatchesAndBreakpointsPauseAsInTheOtherWalks) {
    const FREE_CASE c{"Pauses",
                      "    k = 0 DOMAIN INTEGER ;\n"
                      "    s = 'on' DOMAIN 'on' 'off' ;\n",
                      "    c1 STEP one IF k < 1000 THEN k <-- k + 1 ;\n"
                      "    c2 STEP one IF s = 'on' THEN s <-- 'off' ELSE s <-- 'on' ;\n",
                      true};
    const std::string text = freeModel(c);
    SETUP watch;
    watch.watched = "s";
    SETUP breakpoint;
    breakpoint.breakpoint = "c1";
    for (const SETUP& setup : {watch, breakpoint}) {
        SCOPED_TRACE(setup.watched != nullptr ? "watch" : "breakpoint");
        const TRACE free = run(text, WALK_FREE, setup);
        const TRACE quick = run(text, WALK_QUICK, setup);
        const TRACE perCall = run(text, WALK_PER_CALL, setup);
        expectSame(free, quick);
        expectSame(free, perCall);
        ASSERT_GE(free.results.size(), 2u);
        EXPECT_EQ(free.results.front(), PHASE_PAUSED);
        EXPECT_EQ(free.free, 0u);
    }
}

} // namespace

/// @file
/// The curves of a walk through the export fixture: booleans and symbols as steps over their
/// values, numbers as lines, the state a click means, and the walk back to a chosen state.
#include "debugger/plot_series.h"
#include "debugger/simulation_session.h"
#include "exec/tlv_model.h"
#include "exec/tlv_state.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/loader.h"
#include "report_capture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The literal is split before the 1 because a hex escape takes every hex digit that follows: \xB01
// would be read as one escape too large for a char. The name mixes a space, quotes, a comma and a
// non-ASCII byte, so a test that finds this pump also exercises quoting.
const std::string pump = "pompe \"A\", n\xB0"
                         "1";
// No split is needed here: g and the comma are not hex digits, so each \xE9 ends by itself.
const std::string degraded = "d\xE9grad\xE9, \"B\"";

// Each test gets its own session, already walked to four states at dates 0, 5, 7.5 and 17.5. The
// expected curves below all rest on that walk, so changing a duration in SetUp changes them too.
class PLOT_SERIES_TEST : public ::testing::Test {
protected:
    void SetUp() override {
        set_process_language(LANG_ENGLISH);
        registerSessionMessages();
        CAPTURE capture;
        ASSERT_TRUE(load(model, FIXTURES_DIR "/debugger/export/export.tv")) << capture.text();
        session = std::make_unique<CSimulationSession>(model, LANG_ENGLISH);
        options.groups = modelGroupNames(model);
        options.interactive = false;
        options.optimiseRuleOrder = false;
        // The process id keeps test processes running at the same time from sharing one compiled
        // file. Tests within a process reuse the name, one after the other.
        options.compiledFile = platform::join_path(
            platform::temp_dir(), "talven_plot_" + std::to_string(::getpid()) + ".rir");
        ASSERT_TRUE(session->start(options)) << capture.text();
        // Both valves open at 5, the pump fails at 7.5 and is repaired at 17.5.
        ASSERT_TRUE(session->chooseTransition("V1", "timer", "opens")) << capture.text();
        // Durations are counted from the current state, not from the start: 5, then 5 + 2.5 = 7.5,
        // then 7.5 + 10 = 17.5.
        ASSERT_TRUE(session->enterDuration(5.0)) << capture.text();
        ASSERT_TRUE(session->advance(CStepMode::state)) << capture.text();
        ASSERT_TRUE(session->enterDuration(2.5)) << capture.text();
        ASSERT_TRUE(session->advance(CStepMode::state)) << capture.text();
        ASSERT_TRUE(session->enterDuration(10.0)) << capture.text();
        ASSERT_TRUE(session->advance(CStepMode::state)) << capture.text();
    }
    // Also runs when an assertion in SetUp fails, so session may still be null here; reset()
    // accepts that. The session is destroyed before the file it was started with is removed, and
    // the process-wide language is put back for whatever test follows.
    void TearDown() override {
        session.reset();
        platform::remove_file(options.compiledFile);
        set_process_language(LANG_NONE);
    }

    /// The export of the walk with one expression per text.
    CSequenceExport exported(const std::vector<std::string>& texts) {
        std::vector<CExportExpression> rows;
        for (const std::string& text : texts) {
            CAPTURE capture;
            // An index of 0 means the expression was refused. The check is an EXPECT because
            // ASSERT macros cannot be used in a function that returns a value. The order of the
            // texts becomes the column number given to curveSeries.
            rows.push_back({text, session->expressions()->add(text)});
            EXPECT_NE(rows.back().index, 0u) << text << capture.text();
        }
        return sequenceExport(*session, rows);
    }

    std::size_t attributeIndex(const char* object, const char* attribute) const {
        const TLV_MODEL& engine = *session->engineModel();
        for (std::size_t i = 0; i < engine.attributes.size(); ++i) {
            const ATTRIBUTE_INFO& info = engine.attributes[i];
            const char* name = engine.symbols.text(info.name);
            // Object numbers start at 1 while the vector starts at 0, hence the - 1.
            const char* owner = engine.symbols.text(engine.objects[info.object - 1].name);
            if (name != nullptr && owner != nullptr && std::strcmp(name, attribute) == 0 &&
                std::strcmp(owner, object) == 0)
                return i;
        }
        // The 0 returned next looks like a valid index, so only this recorded failure tells that
        // nothing was found.
        ADD_FAILURE() << "no attribute " << attribute;
        return 0;
    }

    // Drops the positions and keeps date and value. The pairs are compared exactly, which works
    // because the expected numbers, such as 7.5 and 0.25, have exact binary forms.
    static std::vector<std::pair<double, double>> pointsOf(const CCurveSeries& series) {
        std::vector<std::pair<double, double>> points;
        for (const CCurvePoint& p : series.points)
            points.emplace_back(p.date, p.value);
        return points;
    }

    // Declared before session, which is built from it: members are destroyed in reverse order, so
    // the model outlives the session.
    PARSE_PARAM model;
    std::unique_ptr<CSimulationSession> session;
    CStartOptions options;
};

using POINTS = std::vector<std::pair<double, double>>;

TEST_F(PLOT_SERIES_TEST, EachStateGivesOnePointAtItsDate) {
    const CSequenceExport e =
        exported({attributeExpression("V1", "open"), attributeExpression(pump, "running"),
                  attributeExpression(pump, "starts"), "level * 2"});
    const CCurveSeries open = curveSeries(e, 0);
    EXPECT_EQ(open.shape, CCurveShape::steps);
    EXPECT_EQ(pointsOf(open), (POINTS{{0, 0}, {5, 1}, {7.5, 1}, {17.5, 1}}));
    const CCurveSeries running = curveSeries(e, 1);
    EXPECT_EQ(running.shape, CCurveShape::steps);
    EXPECT_EQ(pointsOf(running), (POINTS{{0, 1}, {5, 1}, {7.5, 0}, {17.5, 1}}));
    const CCurveSeries starts = curveSeries(e, 2);
    // A count is a number, so it is drawn as a line even though its values are whole.
    EXPECT_EQ(starts.shape, CCurveShape::line);
    EXPECT_EQ(pointsOf(starts), (POINTS{{0, 0}, {5, 0}, {7.5, 0}, {17.5, 1}}));
    const CCurveSeries level = curveSeries(e, 3);
    EXPECT_EQ(level.shape, CCurveShape::line);
    EXPECT_EQ(pointsOf(level), (POINTS{{0, 3}, {5, 3}, {7.5, 0.5}, {17.5, 3}}));
    // Positions count from 1, which leaves 0 free to mean no state.
    for (std::size_t p = 0; p < level.points.size(); ++p)
        EXPECT_EQ(level.points[p].position, p + 1);
    // A column the export does not have gives nothing rather than another curve's values.
    EXPECT_TRUE(curveSeries(e, 4).points.empty());
}

TEST_F(PLOT_SERIES_TEST, AttributesAreNamedAsTheScannerReadsThemBack) {
    EXPECT_EQ(attributeExpression("V1", "open"), "open(V1)");
    EXPECT_EQ(attributeExpression(pump, "running"), "running(|" + pump + "|)");
    // Upper-case names may be keywords, digits cannot start a name.
    EXPECT_EQ(attributeExpression("A", "SUM"), "|SUM|(|A|)");
    EXPECT_EQ(attributeExpression("p_1.b", "2x"), "|2x|(p_1.b)");
}

TEST_F(PLOT_SERIES_TEST, StepsHoldEachValueUntilTheNextDateAndLinesJoinThePoints) {
    const CSequenceExport e =
        exported({attributeExpression(pump, "running"), attributeExpression("GLOBAL", "level")});
    // Each later point adds two corners, the old value at the new date and then the new value, so
    // 4 points give 1 + 3 * 2 = 7. At date 5 the value does not change and the corner simply
    // appears twice.
    EXPECT_EQ(drawnOutline(curveSeries(e, 0)),
              (POINTS{{0, 1}, {5, 1}, {5, 1}, {7.5, 1}, {7.5, 0}, {17.5, 0}, {17.5, 1}}));
    EXPECT_EQ(drawnOutline(curveSeries(e, 1)),
              (POINTS{{0, 1.5}, {5, 1.5}, {7.5, 0.25}, {17.5, 1.5}}));
}

TEST_F(PLOT_SERIES_TEST, SymbolsAreRankedInTheirDomainOrder) {
    const std::vector<std::string> order =
        attributeSymbolOrder(*session->engineModel(), attributeIndex("GLOBAL", "mode"));
    ASSERT_EQ(order, (std::vector<std::string>{"normal", degraded}));
    EXPECT_TRUE(
        attributeSymbolOrder(*session->engineModel(), attributeIndex("V1", "open")).empty());

    const CSequenceExport e = exported({attributeExpression("GLOBAL", "mode")});
    // A symbol's value is its rank in the given order, from 0: normal gives 0, and the degraded
    // mode at 7.5 gives 1.
    const CCurveSeries ranked = curveSeries(e, 0, order);
    EXPECT_EQ(ranked.shape, CCurveShape::steps);
    EXPECT_EQ(pointsOf(ranked), (POINTS{{0, 0}, {5, 0}, {7.5, 1}, {17.5, 0}}));
    EXPECT_EQ(ranked.levels, order);
    // Given the domain the other way round, the ranks follow it.
    const CCurveSeries reversed = curveSeries(e, 0, {degraded, "normal"});
    EXPECT_EQ(pointsOf(reversed), (POINTS{{0, 1}, {5, 1}, {7.5, 0}, {17.5, 1}}));
    // Without a domain order, symbols rank as they first appear.
    const CCurveSeries met = curveSeries(e, 0);
    // The walk starts in normal and meets the other mode at 7.5, so here first appearance gives
    // the same order as the domain.
    EXPECT_EQ(met.levels, (std::vector<std::string>{"normal", degraded}));
}

TEST_F(PLOT_SERIES_TEST, AClickMeansTheNearestStateByDateThenByValue) {
    const CCurveSeries running = curveSeries(exported({attributeExpression(pump, "running")}), 0);
    // Date 6 is 1 away from state 2 and 1.5 away from state 3, so state 2 wins. Dates outside the
    // walk fall to its first or last state.
    EXPECT_EQ(nearestPosition(running, 6.0, 1.0), 2u);
    EXPECT_EQ(nearestPosition(running, 7.0, 0.0), 3u);
    EXPECT_EQ(nearestPosition(running, -3.0, 0.0), 1u);
    EXPECT_EQ(nearestPosition(running, 1e9, 0.0), 4u);
    EXPECT_EQ(nearestPosition(CCurveSeries{}, 1.0, 1.0), 0u);

    // Two states of one date (an instantaneous step) are told apart by their values.
    CCurveSeries sameDate;
    sameDate.shape = CCurveShape::steps;
    sameDate.points = {{1, 0.0, 0.0}, {2, 4.0, 0.0}, {3, 4.0, 1.0}};
    EXPECT_EQ(nearestPosition(sameDate, 4.0, 0.1), 2u);
    EXPECT_EQ(nearestPosition(sameDate, 4.0, 0.9), 3u);
    // 0.5 is equally far from both values; the later state wins the tie.
    EXPECT_EQ(nearestPosition(sameDate, 4.0, 0.5), 3u);
}

TEST_F(PLOT_SERIES_TEST, GoingToAStateStepsBackToIt) {
    // The initial state plus the three advances of SetUp.
    ASSERT_EQ(currentPosition(*session), 4u);
    EXPECT_FALSE(session->goToState(5));
    EXPECT_FALSE(session->goToState(0));
    EXPECT_EQ(currentPosition(*session), 4u);
    // Going to the state already current succeeds and moves nothing, unlike the positions out of
    // range above.
    EXPECT_TRUE(session->goToState(4));
    EXPECT_EQ(currentPosition(*session), 4u);

    EXPECT_TRUE(session->goToState(2));
    EXPECT_EQ(currentPosition(*session), 2u);
    EXPECT_DOUBLE_EQ(session->currentState()->date, 5.0);
    // The states after it are gone: going forward is refused.
    EXPECT_FALSE(session->goToState(3));
    EXPECT_TRUE(session->goToState(1));
    EXPECT_EQ(currentPosition(*session), 1u);
    EXPECT_DOUBLE_EQ(session->currentState()->date, 0.0);
    EXPECT_EQ(sequenceExport(*session).states.size(), 1u);

    session->stop();
    EXPECT_EQ(currentPosition(*session), 0u);
    EXPECT_FALSE(session->goToState(1));
}

} // namespace

/// @file
/// A run of states with the engine's default choices.
#include "debugger/session_run.h"

#include "exec/tlv_state.h"
#include "foundations/error_reporter.h"
#include "foundations/process.h"
#include "simulation/sequence.h"

#include <utility>

// Drives a session from state to state with the choices the engine plans by itself, and counts the
// states entered in states_, which carries over from one advance call to the next. Construction
// reads the goal's condition once into the session's user expressions. Each turn of advance then
// tests the state about to be left (absorbing, no choice, date), lets the session advance, and
// tests the state reached (breaks, condition, count). A condition that could not be read leaves
// ready_ false, and advance then answers failed.
CSessionRun::CSessionRun(CSimulationSession& session, CRunGoal goal)
    : session_(session), goal_(std::move(goal)) {
    if (goal_.condition.empty())
        return;
    CUserExpressions* expressions = session_.expressions();
    condition_ = expressions == nullptr ? 0 : expressions->add(goal_.condition, DOMAIN_BOOLEEN);
    ready_ = condition_ != 0;
}

CRunStop CSessionRun::stopped(CRunStopKind kind) const {
    CRunStop stop;
    stop.kind = kind;
    stop.states = states_;
    return stop;
}

CRunStop CSessionRun::advance(std::size_t slice) {
    if (!ready_ || !session_.running())
        return stopped(CRunStopKind::failed);
    for (std::size_t done = 0; done < slice; ++done) {
        if (cancel && cancel())
            return stopped(CRunStopKind::cancelled);
        const TLV_STATE_INT* state = session_.currentState();
        // A paused state has no finished planning, so its dates and choices are not tested; it is
        // completed first.
        if (!state->paused()) {
            if (state->stateKind == STATE_ABSORBING || state->nextDate < state->date)
                return stopped(CRunStopKind::absorbing);
            if (!session_.hasDefaultChoice())
                return stopped(CRunStopKind::noChoice);
            // With a goal date of 10, a state at 4 whose next event is at 12 stays current and
            // ends the run; a next event at exactly 10 is still taken.
            if (goal_.date && state->nextDate > *goal_.date)
                return stopped(CRunStopKind::date);
        }
        // By breakpoint, so that breakpoints, watches and conditional breaks stop it.
        if (!session_.advance(CStepMode::breakpoint))
            return stopped(CRunStopKind::failed);
        const CAdvanceStop& why = session_.lastStop();
        // Still paused after the advance: a break held it inside the state, which is not counted
        // until a later call completes it.
        if (session_.currentState()->paused()) {
            CRunStop stop =
                stopped(why.kind == CAdvanceStop::Kind::watch       ? CRunStopKind::watch
                        : why.kind == CAdvanceStop::Kind::condition ? CRunStopKind::breakWhen
                                                                    : CRunStopKind::breakpoint);
            stop.stop = why;
            return stop;
        }
        ++states_;
        if (why.kind == CAdvanceStop::Kind::condition) {
            CRunStop stop = stopped(CRunStopKind::breakWhen);
            stop.stop = why;
            return stop;
        }
        if (condition_ != 0) {
            const CUserValue value =
                session_.expressions()->evaluate(condition_, *session_.currentState());
            // An evaluation that fails counts as false, so the run goes on.
            if (value.ok && value.value.payload.boolean != 0)
                return stopped(CRunStopKind::condition);
        }
        if (goal_.states != 0 && states_ >= goal_.states)
            return stopped(CRunStopKind::states);
    }
    return stopped(CRunStopKind::unfinished);
}

const char* runStopName(CRunStopKind kind) {
    switch (kind) {
    case CRunStopKind::unfinished:
        return "unfinished";
    case CRunStopKind::states:
        return "states";
    case CRunStopKind::date:
        return "date";
    case CRunStopKind::condition:
        return "condition";
    case CRunStopKind::absorbing:
        return "absorbing";
    case CRunStopKind::noChoice:
        return "no_choice";
    case CRunStopKind::breakpoint:
        return "breakpoint";
    case CRunStopKind::watch:
        return "watch";
    case CRunStopKind::breakWhen:
        return "break";
    case CRunStopKind::cancelled:
        return "cancelled";
    case CRunStopKind::failed:
        return "failed";
    }
    return "failed";
}

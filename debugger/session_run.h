/// @file
/// Running a simulation by itself: state after state, each with the transition the engine
/// plans by default and its default duration, until a count of states, a date or a
/// condition, or until something stops it. A window runs it in slices, so that it can show
/// where the run is and stop it between two slices.
#pragma once

#include "debugger/simulation_session.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>

/// Where a run is to stop, besides what stops any run. Nothing set: it runs until stopped.
struct CRunGoal {
    /// States to enter; 0: no count.
    std::size_t states = 0;
    /// The run does not leave a state whose next event comes after this date.
    std::optional<double> date;
    /// A boolean expression: the run stops at the first state entered in which it is true.
    std::string condition;
};

/// Why a run stopped.
enum class CRunStopKind {
    unfinished, ///< the slice ended first; the next call goes on
    states,     ///< the count of states was entered
    date,       ///< the next event comes after the date
    condition,  ///< the goal's condition is true
    absorbing,  ///< nothing can occur any more
    noChoice,   ///< the engine plans no transition by itself: one has to be designated
    breakpoint, ///< before a rule with a breakpoint
    watch,      ///< after a rule that changed a watched attribute
    breakWhen,  ///< a conditional break became true
    cancelled,  ///< asked to stop
    failed,     ///< an advance failed (its messages say why)
};

struct CRunStop {
    CRunStopKind kind = CRunStopKind::unfinished;
    /// States entered by the whole run so far.
    std::size_t states = 0;
    /// For a breakpoint, a watch or a conditional break: which breaks stopped it.
    CAdvanceStop stop;
};

class CSessionRun {
public:
    /// A run of the session's current simulation towards `goal`. A goal's condition is read
    /// as a boolean expression of the model (the simulation must come from its text); when it
    /// is refused, `ready` is false and the expressions' last messages say why.
    CSessionRun(CSimulationSession& session, CRunGoal goal);

    bool ready() const { return ready_; }
    /// Enters at most `slice` states (a state paused in the middle of its advance is finished
    /// first and counts as one), and gives why the run stopped, or `unfinished`.
    CRunStop advance(std::size_t slice = std::numeric_limits<std::size_t>::max());
    /// Asked before every state: true stops the run (`cancelled`).
    std::function<bool()> cancel;
    std::size_t states() const { return states_; }

private:
    CRunStop stopped(CRunStopKind kind) const;

    CSimulationSession& session_;
    CRunGoal goal_;
    std::size_t condition_ = 0; // index among the session's user expressions
    bool ready_ = true;
    std::size_t states_ = 0;
};

/// The name of a stop, as the console writes it.
const char* runStopName(CRunStopKind kind);

/// @file
/// Recording, replaying and verifying sequences through the simulation session.
#include "debugger/sequence_ops.h"

#include "debugger/configuration.h"
#include "debugger/debugger_messages.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <utility>

namespace {

/// The mode of CSequenceSession::advance that runs the whole state.
constexpr int WHOLE_STATE = 3;

/// A catalogued text formatted in the reporter's language without being reported: validity
/// texts are kept in the sequences, not shown as diagnostics.
std::string catalogueText(ERROR_REPORTER& reporter, const char* key, ...) {
    char buffer[ERROR_REPORTER::max_text + 1];
    std::va_list args;
    va_start(args, key);
    int written = std::vsnprintf(buffer, sizeof buffer,
                                 reporter.message(key).text(reporter.language()), args);
    va_end(args);
    return written < 0 ? std::string() : std::string(buffer);
}

/// Numbers shown to the engineer count from 1. No recorded sequence comes near the limit; it
/// only keeps the conversion defined.
int shownNumber(std::size_t index) {
    constexpr auto limit = static_cast<std::size_t>(std::numeric_limits<int>::max());
    return static_cast<int>(std::min(index, limit - 1) + 1);
}

/// Chooses one recorded transition in the current state; false when it cannot be found or
/// fired, reported when asked.
bool chooseTransition(CSequenceSession& session, const CSequenceTransition& named, bool report,
                      ERROR_REPORTER& reporter) {
    int rule = session.findRule(named.rule, named.object);
    if (rule < 0) {
        if (report)
            reporter.report("FS_rule_not_found", named.rule.c_str(), named.object.c_str());
        return false;
    }
    int transition = session.findTransition(rule, named.transition);
    if (transition <= 0) {
        if (report)
            reporter.report("FS_transition_not_found", named.transition.c_str(), named.rule.c_str(),
                            named.object.c_str());
        return false;
    }
    int planned = session.plannedTransition(rule);
    // Choosing again what the engine already planned now could undo its other choices.
    if (planned == transition && session.plannedDate(rule) == session.stateDate())
        return true;
    if (planned == 0 || !session.setTransition(rule, transition)) {
        if (report)
            reporter.report("FS_transition_not_fireable", named.transition.c_str(),
                            named.object.c_str());
        return false;
    }
    return true;
}

} // namespace

std::optional<CRecordedSequence> sequenceFromSession(const CSequenceSession& session,
                                                     std::vector<std::size_t>* stepNumbers) {
    if (stepNumbers != nullptr)
        stepNumbers->clear();
    if (!session.hasSequence())
        return std::nullopt;
    CRecordedSequence sequence;
    double previousDate = 0.0;
    const std::vector<CRecordedStep> steps = session.recordedSteps();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const CRecordedStep& step = steps[i];
        // The current state's record is still empty, as is that of a step that only ran the
        // interaction rules; neither is a branch of the path.
        if (step.fired.empty())
            continue;
        CSequenceBranch branch;
        branch.duration = step.date - previousDate;
        previousDate = step.date;
        for (const CFiredTransition& fired : step.fired) {
            CSequenceTransition names = session.transitionNames(fired.rule, fired.transition);
            // A recorded firing always names a rule of the session; an unnamed one could not
            // be saved, since the file requires every name.
            if (!TLV_ASSERT(!names.rule.empty() && !names.object.empty() &&
                                !names.transition.empty(),
                            "unnamed_fired_transition"))
                continue;
            branch.transitions.push_back(std::move(names));
        }
        sequence.branches.push_back(std::move(branch));
        if (stepNumbers != nullptr)
            stepNumbers->push_back(i + 1);
    }
    return sequence;
}

CReplayStop replaySequence(CSequenceSession& session, const CRecordedSequence& sequence,
                           bool report, ERROR_REPORTER& reporter) {
    registerDebuggerMessages(reporter);
    using Kind = CReplayStop::Kind;
    if (!session.isRunning()) {
        if (report)
            reporter.report("FS_no_simulation");
        return {Kind::notRunning, 0, 0};
    }
    // The session reports why its first state could not be restored.
    if (!session.goToBeginning())
        return {Kind::notRunning, 0, 0};
    for (std::size_t b = 0; b < sequence.branches.size(); ++b) {
        const CSequenceBranch& branch = sequence.branches[b];
        for (std::size_t t = 0; t < branch.transitions.size(); ++t)
            if (!chooseTransition(session, branch.transitions[t], report, reporter))
                return {Kind::transition, b, t};
        if (branch.duration && !session.setTransitionDuration(*branch.duration, report))
            return {Kind::branch, b, 0};
        if (!session.advance(WHOLE_STATE))
            return {Kind::branch, b, 0};
    }
    return {};
}

std::string failureText(const CReplayStop& stop, ERROR_REPORTER& reporter) {
    registerDebuggerMessages(reporter);
    switch (stop.kind) {
    case CReplayStop::Kind::transition:
        return catalogueText(reporter, "FS_error_in_branch_transition", shownNumber(stop.branch),
                             shownNumber(stop.transition));
    case CReplayStop::Kind::branch:
        return catalogueText(reporter, "FS_error_in_branch", shownNumber(stop.branch));
    case CReplayStop::Kind::none:
    case CReplayStop::Kind::notRunning:
        break;
    }
    return std::string();
}

bool verifySequences(CSequenceSession& session, CSequenceList& sequences,
                     const std::optional<std::string>& sequenceFile,
                     const std::optional<std::string>& verificationFile,
                     CConfiguration* configuration, CVerificationResult* result,
                     ERROR_REPORTER& reporter, const CReplayObserver& afterReplay) {
    registerDebuggerMessages(reporter);
    CVerificationResult found;
    auto finish = [&](bool ok) {
        if (result != nullptr)
            *result = std::move(found);
        return ok;
    };
    if (sequenceFile) {
        if (!loadSequenceFile(*sequenceFile, sequences, reporter))
            return finish(false);
        for (CRecordedSequence& sequence : sequences)
            sequence.checked = true;
    }
    found.stops.assign(sequences.size(), CReplayStop{});
    if (!session.startSimulation())
        return finish(false);

    bool replayed = true;
    bool lostSimulation = false;
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        CRecordedSequence& sequence = sequences[i];
        if (!sequence.checked)
            continue;
        CReplayStop stop = replaySequence(session, sequence, false, reporter);
        if (stop.kind == CReplayStop::Kind::notRunning) {
            // Nothing is known of this sequence or of the ones after it: calling them valid
            // or failed would both be wrong.
            replayed = false;
            lostSimulation = !session.isRunning();
            break;
        }
        ++found.verified;
        if (stop.kind == CReplayStop::Kind::none) {
            sequence.validity = SequenceValidity::valid();
        } else {
            ++found.errors;
            sequence.validity = SequenceValidity::failed(failureText(stop, reporter));
            found.stops[i] = stop;
        }
        if (afterReplay)
            afterReplay(i, sequence, stop);
    }
    session.stopSimulation();

    if (!replayed) {
        if (lostSimulation)
            reporter.report("FS_no_simulation");
        return finish(false);
    }
    if (found.verified == 0) {
        reporter.report("FS_no_sequence_selected");
        return finish(false);
    }
    // The summary is what a batch run prints, so it is shown whatever level the engineer
    // chose for the other messages.
    const int threshold = reporter.minimum_criticity();
    reporter.set_minimum_criticity(2);
    reporter.report("FS_verification_done", found.errors, found.verified);
    reporter.set_minimum_criticity(threshold);

    if (verificationFile) {
        if (!saveSequenceFile(*verificationFile, sequences, reporter))
            return finish(false);
        // Only a file that holds the verified sequences becomes the one to open next time.
        if (configuration != nullptr)
            configuration->setSequenceFile(*verificationFile);
    }
    return finish(true);
}

/// @file
/// Recording the current simulation path as a sequence, replaying a recorded sequence in the
/// simulation, and verifying a whole list of sequences against the current model. Written
/// against CSequenceSession only: the window and the console verifier call the same
/// operations, and tests drive them with a scripted session.
#pragma once

#include "debugger/sequence_file.h"
#include "debugger/sequence_session.h"
#include "foundations/process.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CConfiguration;

/// The path of the session's current sequence as a new sequence: unnamed, unchecked, of
/// unknown validity, one branch per step that fired something, each with the time spent
/// since the previous such step. None without a simulation sequence. `stepNumbers`, when
/// given, receives each branch's step number (from 1, in the session's numbering): the panel
/// labels a freshly added branch with it, so that the labels show which steps fired nothing.
std::optional<CRecordedSequence>
sequenceFromSession(const CSequenceSession& session,
                    std::vector<std::size_t>* stepNumbers = nullptr);

/// Replays `sequence` from the first state of the running simulation: each transition is
/// looked up by its names and chosen, each branch's duration set, then the whole state run.
/// Gives where the replay stopped, Kind::none when every branch replayed, Kind::notRunning
/// when the replay could not begin. With `report`, why it stopped is reported to `reporter`;
/// the session reports its own refusals whatever `report` says. The simulation is left in
/// the state where the replay stopped.
CReplayStop replaySequence(CSequenceSession& session, const CRecordedSequence& sequence,
                           bool report, ERROR_REPORTER& reporter = process_reporter());

/// The validity text of a sequence whose replay stopped at `stop` (a branch or one of its
/// transitions), in the reporter's language; empty for any other stop.
std::string failureText(const CReplayStop& stop, ERROR_REPORTER& reporter = process_reporter());

/// What a verification found, for the window to colour the failing items.
struct CVerificationResult {
    int verified = 0; ///< checked sequences replayed
    int errors = 0;   ///< of which could not be replayed
    /// Per sequence, in list order, where its replay stopped; Kind::none for a sequence that
    /// replayed or was not checked.
    std::vector<CReplayStop> stops;
};

/// Called after the replay of each checked sequence, its validity set, while the simulation
/// stands where the replay stopped: given the sequence's index in the list, the sequence and
/// where its replay stopped. An export of the replayed states is made there.
using CReplayObserver = std::function<void(std::size_t index, const CRecordedSequence& sequence,
                                           const CReplayStop& stop)>;

/// Verifies the checked sequences of `sequences` in one simulation started for them: with
/// `sequenceFile`, `sequences` is first replaced by that file's sequences, all checked. Each
/// checked sequence becomes valid, or failed with the text of where it stopped; the
/// simulation is stopped at the end, and the summary is reported at information level
/// whatever the display threshold. With `verificationFile`, the sequences are then saved to
/// it with their validity, and it becomes `configuration`'s sequence file when one is given.
///
/// False, with the reasons reported, when the file cannot be read, the simulation does not
/// start or stops running, no sequence is checked, or the verification file cannot be
/// written. Sequences that cannot be replayed do not fail the verification: they are counted.
bool verifySequences(CSequenceSession& session, CSequenceList& sequences,
                     const std::optional<std::string>& sequenceFile,
                     const std::optional<std::string>& verificationFile,
                     CConfiguration* configuration = nullptr, CVerificationResult* result = nullptr,
                     ERROR_REPORTER& reporter = process_reporter(),
                     const CReplayObserver& afterReplay = {});

/// @file
/// Recorded sequences in memory and their XML file (.fds): reading with every check of the
/// format, and writing back in the debugger's UTF-8 mode. A sequence names its rules, objects
/// and transitions only, so that a file stays meaningful when the model is edited.
#pragma once

#include "foundations/process.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class XML_NODE;

/// One transition fired in a step, by name; texts are ISO-8859-1.
struct CSequenceTransition {
    std::string rule;       ///< the occurrence rule's name
    std::string object;     ///< the rule's object
    std::string transition; ///< the transition's name within the rule

    bool operator==(const CSequenceTransition&) const = default;
};

/// One step of a recorded path: the time spent in the previous state, then what fired.
struct CSequenceBranch {
    /// Time units spent in the previous state before these transitions fire; absent when the
    /// step's own planning decides.
    std::optional<double> duration;
    std::vector<CSequenceTransition> transitions;

    bool operator==(const CSequenceBranch&) const = default;
};

/// What the last verification (or the file) says about a sequence.
struct SequenceValidity {
    enum class State { unknown, valid, failed };

    State state = State::unknown;
    std::string errorText; ///< why it failed; empty otherwise

    static SequenceValidity valid() { return {State::valid, {}}; }
    static SequenceValidity failed(std::string text) { return {State::failed, std::move(text)}; }
    bool operator==(const SequenceValidity&) const = default;
};

/// One recorded sequence.
struct CRecordedSequence {
    std::string name;     ///< free text, may be empty
    bool checked = false; ///< selected for verification; not kept in the file
    SequenceValidity validity;
    std::vector<CSequenceBranch> branches;

    bool operator==(const CRecordedSequence&) const = default;
};

/// The sequences of a panel or a file, in order.
using CSequenceList = std::vector<CRecordedSequence>;

/// The duration as the file and the panel show it: "%g" (6 significant digits) in every
/// locale.
std::string formatDuration(double duration);

/// The duration text of a branch: that of its duration, "0" without one.
std::string branchDurationText(const CSequenceBranch& branch);

/// Appends the sequences found under `root` to `sequences`. The sequences sit in a
/// LISTE_SEQUENCES element, or in any element whose first child is a SEQUENCE, anywhere
/// below `root`. Every sequence read is checked. False at the first unexpected element,
/// missing attribute or bad duration, each reported with its file and line.
bool readSequences(const XML_NODE& root, CSequenceList& sequences,
                   ERROR_REPORTER& reporter = process_reporter());

/// Replaces `sequences` by those of the file. False, with `sequences` empty, when the file
/// cannot be parsed or read, or holds no sequence.
bool loadSequenceFile(const std::string& path, CSequenceList& sequences,
                      ERROR_REPORTER& reporter = process_reporter());

/// The document of a sequence file holding `sequences`.
std::unique_ptr<XML_NODE> sequenceDocument(const CSequenceList& sequences);

/// Writes `sequences` to `path`, replacing it; texts are written as UTF-8. On failure the
/// previous file is kept.
bool saveSequenceFile(const std::string& path, const CSequenceList& sequences,
                      ERROR_REPORTER& reporter = process_reporter());

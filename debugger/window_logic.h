/// @file
/// What the debugger's window decides without any widget: which controls each phase enables,
/// the three states of a constant and the display filter, how a collected message is shown,
/// and the message collection on the reporter. The window applies these; tests check them
/// without a display.
#pragma once

#include "foundations/process.h"

#include <string>
#include <string_view>
#include <vector>

/// One control of the enable table: its object name and the phase in which it is enabled.
struct CUnlockEntry {
    const char* objectName;
    /// True: enabled while no simulation runs (model editing); false: while one runs.
    bool enabledWhenUnlocked;
};

/// Every control the two phases switch, controls first, then actions.
const std::vector<CUnlockEntry>& unlockTable();

/// Whether a control of the table is enabled in a phase.
inline bool enabledInPhase(const CUnlockEntry& entry, bool unlocked) {
    return entry.enabledWhenUnlocked == unlocked;
}

/// Where a constant's value comes from, as its value cell shows it.
enum class CConstantState {
    overridden, ///< the engineer entered a value (cyan)
    model,      ///< the model's own initial value (white)
    none,       ///< no value at all (orange): a start is refused
};

/// The state of a constant whose value cell holds `enteredValue`: a non-empty text is an
/// override; an empty one leaves the model's value, when there is one.
CConstantState constantState(std::string_view enteredValue, bool hasModelValue);

/// The display filter of the constants panel.
enum class CConstantFilter { all = 0, overridden = 1, overriddenOrMissing = 2 };

/// Whether a constant in `state` is shown under `filter` (an index of the filter list; any
/// other index shows everything).
bool constantShown(int filter, CConstantState state);

/// How a collected text is shown in the window.
enum class CMessageForm { box, viewer };

/// A short text on one line (a final line end allowed) goes in a message box; anything
/// longer, or on several lines, in the message viewer.
CMessageForm messageForm(std::string_view text);

/// The message viewer's height for `text`: 15 pixels per line, five lines more, at most 500.
int viewerHeight(std::string_view text);

/// The message collection of one user action, on the process reporter: emptying installs a
/// new accumulator and clears the error and warning counts, ending removes it and clears them
/// again.
void emptyMessageCollection(ERROR_REPORTER& reporter = process_reporter());
void endMessageCollection(ERROR_REPORTER& reporter = process_reporter());
/// What the collection holds; empty without one.
std::string collectedMessages(ERROR_REPORTER& reporter = process_reporter());
/// True when errors were collected since the collection was emptied.
bool collectedErrors(const ERROR_REPORTER& reporter = process_reporter());

/// The evaluation tool's rows, as far as the model they were made for is concerned.
struct CEvaluationRows {
    /// The texts of the rows, in row order (empty ones too).
    std::vector<std::string> texts;
    /// The model file the rows were made for (a record's name); empty before any model.
    std::string file;
    /// True when the record of `file` holds them as they stand.
    bool kept = true;
};

/// The rows the evaluation tool shows once `file` is loaded, `recorded` being the texts its
/// record keeps. The rows made for this same file stay as they are (they are what the record
/// follows). Rows made for another model, and kept in its record, give way to this model's
/// texts. Rows kept nowhere (typed while no model was loaded) stay, and the recorded texts not
/// among them follow: nothing typed in a run is ever dropped.
std::vector<std::string> evaluationRowsForModel(const CEvaluationRows& rows, std::string_view file,
                                                const std::vector<std::string>& recorded);

/// What the record keeps of the rows: their texts in row order, without the empty ones (an
/// export leaves them out too).
std::vector<std::string> recordedEvaluationTexts(const std::vector<std::string>& rows);

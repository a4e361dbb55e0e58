/// @file
/// The window's decisions that need no widget.
#include "debugger/window_logic.h"

#include "debugger/configuration.h"

#include <algorithm>

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference or pointers to its rows.
const std::vector<CUnlockEntry>& unlockTable() {
    // The flag is compared for equality with the phase, so a listed control is enabled in exactly
    // one of the two phases. A control needed in both must stay out of the table.
    static const std::vector<CUnlockEntry> table = {
        // Model editing: what a start reads may change only while no simulation runs.
        {"GroupesListWidget", true},
        {"ConstantesTreeWidget", true},
        {"EditerConstValPushButton", true},
        {"AltaricaCheckBox", true},
        {"OCCSpinBox", true},
        {"OptimRICheckBox", true},
        {"RISpinBox", true},
        {"OccDependenceCheckBox", true},
        {"menuFichiersRecents", true},
        {"TempsMissionLineEdit", true},
        {"Eps1LineEdit", true},
        {"Eps2LineEdit", true},
        {"Eps3LineEdit", true},
        // Simulation running: the controls that read or change the running simulation.
        {"RedemarrerPushButton", false},
        {"RSuivantePushButton", false},
        {"BPSuivantPushButton", false},
        {"ESuivantPushButton", false},
        {"SuivantPushButton", false},
        {"RetourPushButton", false},
        {"PrecedentPushButton", false},
        {"EtatSystemeWgt", false},
        {"VarModifTreeWidget", false},
        {"ReglesSystemeWgt", false},
        {"ReglesUtiliseesTreeWidget", false},
        {"PileTreeWidget", false},
        {"EvalWidget", false},
        {"PlanningTreeWidget", false},
        {"RechercheWidget", false},
        {"actionOuvrir", true},
        {"actionLancer", true},
        {"actionSimulerSeq", true},
        {"actionSupprimerSeq", true},
        {"actionVerifierSeq", true},
        {"actionArreter", false},
        {"actionAjouterSeq", false},
        {"actionExporterSequence", false},
    };
    return table;
}

// The entered text wins even when the model has a value. Only emptiness is tested: a single space
// already counts as an override.
CConstantState constantState(std::string_view enteredValue, bool hasModelValue) {
    if (!enteredValue.empty())
        return CConstantState::overridden;
    return hasModelValue ? CConstantState::model : CConstantState::none;
}

bool constantShown(int filter, CConstantState state) {
    switch (filter) {
    case static_cast<int>(CConstantFilter::overridden):
        return state == CConstantState::overridden;
    case static_cast<int>(CConstantFilter::overriddenOrMissing):
        // Overridden or missing is tested as "not the model's value", so a state added to the
        // enumeration would also be shown here.
        return state != CConstantState::model;
    // Takes in the "all" filter and also an index such as -1 from a list with no selection.
    default:
        return true;
    }
}

CMessageForm messageForm(std::string_view text) {
    const std::size_t lineEnd = text.find('\n');
    // The first line end must also be the last character: "abc\n" has it at 3 with size 4 and is
    // one line, while "a\n\n" has it at 1 with size 3 and is not.
    const bool oneLine = lineEnd == std::string_view::npos || lineEnd + 1 == text.size();
    // The size counts bytes, final line end included: 199 still fits the box, 200 goes to the
    // viewer.
    return text.size() < 200 && oneLine ? CMessageForm::box : CMessageForm::viewer;
}

int viewerHeight(std::string_view text) {
    // Line ends are counted, not lines, so "a\nb" counts 1 and gives 15 * 6 = 90 pixels. With 28
    // line ends the height is 495; from 29 on the limit of 500 applies.
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    return std::min(15 * (lines + 5), 500);
}

void emptyMessageCollection(ERROR_REPORTER& reporter) {
    reporter.install_accumulator();
    // The counts are separate from the collected text. Without this reset, collectedErrors would
    // still see errors reported before the action.
    reporter.reset_counts();
}

void endMessageCollection(ERROR_REPORTER& reporter) {
    // Collected text and error count must be read before this call, since both are gone
    // afterwards.
    reporter.remove_accumulator();
    reporter.reset_counts();
}

std::string collectedMessages(ERROR_REPORTER& reporter) {
    // The null pointer is tested because a std::string cannot be built from one. The result is a
    // copy, so it stays usable once the collection ends.
    const char* text = reporter.accumulated_text();
    return text == nullptr ? std::string() : std::string(text);
}

bool collectedErrors(const ERROR_REPORTER& reporter) {
    return reporter.error_count() != 0;
}

std::vector<std::string> evaluationRowsForModel(const CEvaluationRows& rows, std::string_view file,
                                                const std::vector<std::string>& recorded) {
    // This test precedes the one on kept, so reloading the same file keeps its rows, empty ones
    // included, instead of rebuilding them from the record. Rows with no file never match here.
    if (!rows.file.empty() && CConfiguration::sameFileName(rows.file, file))
        return rows.texts;
    if (rows.kept)
        return recordedEvaluationTexts(recorded);
    std::vector<std::string> shown = rows.texts;
    // Duplicates are looked for among the original rows, not in the growing result: rows "a", ""
    // with recorded "a", "b", "b" give "a", "", "b", "b".
    for (const std::string& text : recorded)
        if (!text.empty() &&
            std::find(rows.texts.begin(), rows.texts.end(), text) == rows.texts.end())
            shown.push_back(text);
    return shown;
}

// Only empty texts are dropped; repeated texts stay, each in its place.
std::vector<std::string> recordedEvaluationTexts(const std::vector<std::string>& rows) {
    std::vector<std::string> texts;
    for (const std::string& text : rows)
        if (!text.empty())
            texts.push_back(text);
    return texts;
}

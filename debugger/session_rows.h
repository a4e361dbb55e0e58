/// @file
/// What the debugger's panels show of a running simulation, as plain rows built from the
/// session: the planning, the stack of states, the state view and the changes, the rules
/// tree, the rules used and where an advance stands. The window puts them into its widgets
/// and the console stepper writes them as text; neither reads the engine itself.
#pragma once

#include "debugger/value_text.h"
#include "exec/attr_values.h"
#include "foundations/catalogue.h"
#include "frontend/model/parse_records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CSimulationSession;
class TLV_MODEL;
class TLV_STATE_INT;

/// A number as the panels write it: %g, six significant digits.
std::string panelNumber(double value);

/// The words the panels' rows are written with, in the window's language. The French words are
/// the ones the console stepper writes too, so its transcripts do not depend on this choice.
struct CPanelWords {
    // Status line.
    const char* state;               ///< "Etat "
    const char* stateKinds[3];       ///< instantaneous, timed, absorbing: "instantané" ...
    const char* building;            ///< "Etat en cours de construction"
    const char* meanDate;            ///< "Date moyenne : "
    const char* sequenceProbability; ///< "Proba séquence : "
    const char* unknown;             ///< "inconnue"
    // Stack of states.
    const char* stackDate;     ///< " Date "
    const char* stackState;    ///< " ; Etat "
    const char* choices;       ///< " Nb de choix : "
    const char* stackKinds[3]; ///< "Instantané", "Tangible", "Absorbant"
    /// Between a transition, its rule and its object, and a rule and its object: " DE ".
    const char* of;
    // Rules tree and rules used.
    const char* occurrenceRules; ///< "Règles d'occurrence"
    const char* stage;           ///< "Etape "
    const char* ifWord;          ///< "SI "
    const char* thenWord;        ///< "ALORS"
    const char* elseWord;        ///< "SINON"
    const char* law;             ///< " LOI "
    /// A transition's kind as the model language writes it, with its trailing blank.
    const char* transitionKind(std::int32_t kind) const;
    /// A state kind of the status line or of the stack.
    const char* stateKind(std::int32_t kind) const;
    const char* stackKind(std::int32_t kind) const;
    bool english = false;
};

/// The panels' words in `language`: English for LANG_ENGLISH, else French.
const CPanelWords& panelWords(LANGUAGE language = LANG_FRENCH);

// --- Planning ---

struct CPlanningOptions {
    /// Outcomes show their probabilities.
    bool showProbabilities = false;
    /// An instantaneous rule whose chosen outcome is certain stays collapsed.
    bool collapseCertain = false;
};

/// One outcome (transition) of an instantaneous candidate.
struct CPlanningOutcome {
    int transition = 0; ///< from 1
    std::string name;
    double probability = 0.0;
    /// As the planning tree shows it: the name, after its probability when they are shown.
    std::string text;
    bool checkable = false;
    bool checked = false;
};

/// One candidate of the current state's planning.
struct CPlanningRule {
    int ruleIndex = 0;            ///< from 1, in the sub-model's selected occurrence rules
    RECORD_NUMBER ruleNumber = 0; ///< in the model's occurrence rules
    std::string rule;
    std::string object;
    std::string law; ///< the law's name
    std::int32_t lawNumber = 0;
    bool instantaneous = false;
    std::vector<std::string> transitions; ///< names, empty for a transition without one
    double date = -1.0;                   ///< planned date; excludedDate and beyond: never
    int chosen = 0;                       ///< the chosen transition, 0 for none
    /// The rule item's text: "LAW rule(object) / transition" for a timed rule, "rule(object)"
    /// for an instantaneous one.
    std::string text;
    bool checkable = false; ///< a timed rule at the current date
    bool checked = false;   ///< planned at exactly the state's date
    bool expanded = true;
    std::vector<CPlanningOutcome> outcomes; ///< instantaneous rules only
};

/// One date item of the planning tree.
struct CPlanningDate {
    double date = 0.0;
    std::string text;     ///< "Date : %1"
    bool current = false; ///< the state's date: expanded, its items checkable
    /// The candidates listed under it, as positions in CPlanningRows::candidates, in the
    /// order the tree shows them.
    std::vector<std::size_t> rules;
};

struct CPlanningRows {
    /// The state is being built (an advance is paused in it): nothing is planned yet.
    bool building = false;
    /// The candidates, in the order of the state's active list.
    std::vector<CPlanningRule> candidates;
    /// The tree: dates in increasing order.
    std::vector<CPlanningDate> dates;
};

CPlanningRows planningRows(const CSimulationSession& session, const CPlanningOptions& options = {});

// --- Stack of states ---

/// A transition fired when a state was left.
struct CStackFiring {
    std::string transition;
    std::string rule;
    std::string object;
    std::string text; ///< "%1 DE %2 DE %3": transition, rule, object (" OF " in English)
};

/// One state left, as the stack shows it.
struct CStackRow {
    std::size_t position = 0; ///< 1 for the first state left
    double date = 0.0;
    double nextDate = 0.0;
    std::int32_t kind = 0;
    double choices = 0.0; ///< the number of choices the state offered
    /// "%1 Date %2 - %3 ; Etat %4 Nb de choix : %1"
    std::string text;
    std::vector<CStackFiring> fired;
};

/// The states of the current sequence that have a successor, the first one first (the stack
/// shows the newest at the top).
std::vector<CStackRow> stackRows(const CSimulationSession& session,
                                 const CPanelWords& words = panelWords());
/// The row of the state just left, after an advance: the current state's predecessor.
bool lastStackRow(const CSimulationSession& session, CStackRow& row,
                  const CPanelWords& words = panelWords());

// --- Status line ---

/// The kind of a state as the status line writes it: "instantané", "tangible", "absorbant".
const char* stateKindText(std::int32_t kind);
/// The three lines of the status label; `missionTime` 0 shows the state's own cumulative
/// probability.
std::string statusText(const CSimulationSession& session, double missionTime,
                       const CPanelWords& words = panelWords());

// --- State view ---

/// One attribute of the state view.
struct CStateRow {
    std::size_t attribute = 0; ///< model-order index in the engine's attribute table
    std::string type;          ///< the object's type, or "Objets sans type"
    std::string object;
    std::string nature; ///< "CONSTANTE", "PARAMETRE_LOI", "EFFET", "ATTRIBUT" or "PANNE"
    std::string name;
    std::string domain; ///< "BOOLEEN", ..., "SYMBOLIQUE : 'a' 'b'"
    std::int32_t domainCode = 0;
    bool displayed = true;
};

/// The state view's rows, made once per start: a step changes values, never rows, so the
/// value texts are made only for the rows shown and the rows that changed.
class CStateRows {
public:
    /// Empty while no simulation runs. Rows go by type, object, nature and attribute.
    explicit CStateRows(const CSimulationSession& session);

    const std::vector<CStateRow>& rows() const { return rows_; }
    /// The row of an attribute (model-order index), or -1.
    long rowOf(std::size_t attribute) const;

    /// The value of a row in the current state, and its text.
    ValueRecord value(std::size_t row) const;
    std::string valueText(std::size_t row, CBooleanWords words = CBooleanWords::display) const;
    /// The value in the previous state, or the initial value in the first state.
    ValueRecord previous(std::size_t row) const;
    std::string previousText(std::size_t row, CBooleanWords words = CBooleanWords::display) const;
    /// The current state has a predecessor in the sequence.
    bool hasPredecessor() const;
    /// The rows whose value differs from the previous (or initial) value, in row order;
    /// found by one comparison of the two states' values, not row by row.
    std::vector<std::size_t> changed(bool displayedOnly = false) const;

private:
    const CSimulationSession& session_;
    std::vector<CStateRow> rows_;
    std::vector<long> rowOfAttribute_;
};

/// The text of a domain as the state view writes it.
std::string domainText(const TLV_MODEL& model, const ATTRIBUTE_INFO& attribute);

/// One row of "Variables modifiées".
struct CModifiedRow {
    std::size_t row = 0; ///< in CStateRows
    std::string object;
    std::string name;
    std::string value;
    std::string previous;
};
std::vector<CModifiedRow> modifiedRows(const CStateRows& rows,
                                       CBooleanWords words = CBooleanWords::display);

// --- Rules tree ---

struct CRuleItem {
    std::string name;  ///< column "Nom"
    std::string value; ///< column "Valeur"
    /// For a rule item, the rule's number in the model's occurrence or interaction rules.
    RECORD_NUMBER rule = 0;
    bool occurrence = false;
    std::vector<CRuleItem> children;
};

struct CRulesTree {
    /// "Règles d'occurrence", one child per selected occurrence rule with its transitions.
    CRuleItem occurrences;
    /// "Etape %1" per stage, one child per interaction rule with its branches.
    std::vector<CRuleItem> stages;
};

CRulesTree rulesTree(const CSimulationSession& session, const CPanelWords& words = panelWords());

/// Where an advance paused in the current state.
struct CPausePlace {
    bool paused = false;
    /// Waiting before the interaction rules of the first state.
    bool beforePhase = false;
    /// 0 while the transitions fire; else the stage's number (from 1).
    RECORD_NUMBER stage = 0;
    std::string stageName;
    /// Place in the rules tree: the stage's position among CRulesTree::stages, and the rule's
    /// among its children (-1: the stage item itself).
    long stageItem = -1;
    long ruleItem = -1;
    /// The rule, as declared; none between two stages.
    RECORD_NUMBER rule = 0;
    bool occurrence = false;
    std::string ruleName;
    std::string object;
    /// The rule was applied (a watch stopped after it); else it is the next to be applied.
    bool after = false;
};
CPausePlace pausePlace(const CSimulationSession& session);

/// A watched attribute whose change stopped the last advance.
struct CWatchChange {
    std::size_t attribute = 0; ///< model-order index
    std::string object;
    std::string name;
    std::int32_t domain = 0;
    ValueRecord before;
    ValueRecord after;
};
/// The watched attributes changed since the last advance began, when a watch stopped it.
std::vector<CWatchChange> triggeredWatches(const CSimulationSession& session);

// --- Rules used ---

struct CUsedRule {
    RECORD_NUMBER rule = 0;
    std::string object;
    std::string name;
    bool thenBranch = true; ///< "ALORS", else "SINON"
};
struct CUsedStage {
    RECORD_NUMBER stage = 0;
    std::string name;
    std::vector<CUsedRule> rules;
};
/// The interaction rules applied in the current state, by stage. Each turn of a stage opens
/// an item; with `mergeTurns` the turns of one stage in a row share one.
std::vector<CUsedStage> usedRows(const CSimulationSession& session, bool mergeTurns = false);

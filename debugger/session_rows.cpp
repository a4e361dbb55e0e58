/// @file
/// The panels' rows, built from the session's current sequence and model.
#include "debugger/session_rows.h"

#include "debugger/simulation_session.h"
#include "exec/laws.h"
#include "exec/model_printer.h"
#include "exec/tlv_model.h"
#include "exec/tlv_state.h"
#include "simulation/sequence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Turns the session's current state, sequence and model into plain rows and texts for panels to
// show. Each function reads the session afresh and gives an empty or default result when there is
// no state, sequence or model to read; CStateRows differs in that it fixes its row order once,
// from the model, and reads the values at each call. Record numbers and transition numbers count
// from 1 with 0 meaning none, so they are lowered by one before indexing a vector. Symbols become
// text through one helper, which gives an empty string for symbol 0.
std::string text(const TLV_MODEL& model, SYMBOL symbol) {
    return symbol == 0 ? std::string() : std::string(model.symbols.text(symbol));
}

bool isInstantaneousLaw(std::int32_t law) {
    return law == LAW_INS;
}

bool isConstantTimeLaw(std::int32_t law) {
    return law == LAW_C_T || law == LAW_C_T_M;
}

/// The probability of an outcome of an instantaneous rule, from its record's law values.
double outcomeProbability(const RULE_RECORD& record, std::size_t transition) {
    // A record may carry fewer law values than the rule has transitions; an outcome without a
    // value counts as probability 0 instead of reading past the end.
    return transition < record.lawValues.size() ? record.lawValues[transition] : 0.0;
}

} // namespace

std::string panelNumber(double value) {
    char buffer[64];
    // %g keeps six significant digits, so 1234567 is written 1.23457e+06 and two close values can
    // give the same text.
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// --- Planning ---

CPlanningRows planningRows(const CSimulationSession& session, const CPlanningOptions& options) {
    // Works in two passes: first one candidate row for each active rule, then date items that
    // refer to the candidates by their position. The candidates must therefore keep their order
    // once the second pass begins.
    CPlanningRows rows;
    const TLV_STATE_INT* state = session.currentState();
    if (state == nullptr)
        return rows;
    const TLV_MODEL& model = *state->model;
    // While the state is paused in its construction only this flag is given, and its records are
    // not read.
    rows.building = state->paused();
    if (rows.building)
        return rows;
    const std::vector<RULE_RECORD>& records = state->records();
    const bool instantaneousState = state->stateKind == STATE_INSTANTANEOUS;
    const double now = state->date;
    // The active indices count from 0 in the selected rules and also index the records; the row
    // stores the index plus one, which the second pass undoes.
    for (std::uint32_t index : state->active()) {
        const RIR_OCCURRENCE& rule = state->ruleAt(index);
        const RULE_RECORD& record = records[index];
        CPlanningRule row;
        row.ruleIndex = static_cast<int>(index + 1);
        // The rule's number in the model's whole list of occurrence rules, as opposed to its
        // position among the selected ones.
        row.ruleNumber = model.selectedOccurrences[index];
        row.rule = text(model, rule.name);
        row.object = text(model, rule.object);
        row.lawNumber = rule.law;
        row.law = lawName(rule.law);
        row.instantaneous = isInstantaneousLaw(rule.law);
        row.date = record.date;
        // 0 means that no transition is planned; such a row stays among the candidates but gets no
        // date item.
        row.chosen = static_cast<int>(record.choice);
        for (const RIR_TRANSITION& t : rule.transitions)
            row.transitions.push_back(text(model, t.name));
        if (row.instantaneous)
            row.text = row.rule + "(" + row.object + ")";
        else
            row.text = row.law + " " + row.rule + "(" + row.object + ") / " +
                       (row.transitions.empty() ? std::string() : row.transitions.front());
        // The test on the law sits in the loop condition, so a rule that isn't instantaneous gets
        // no outcomes. Its text names only its first transition.
        for (std::size_t t = 0; row.instantaneous && t < rule.transitions.size(); ++t) {
            CPlanningOutcome outcome;
            outcome.transition = static_cast<int>(t + 1);
            outcome.name = row.transitions[t];
            outcome.probability = outcomeProbability(record, t);
            outcome.text = options.showProbabilities
                               ? "(" + panelNumber(outcome.probability) + ") " + outcome.name
                               : outcome.name;
            outcome.checked = outcome.transition == row.chosen;
            row.outcomes.push_back(outcome);
        }
        rows.candidates.push_back(std::move(row));
    }

    // Date items: the planned candidates by date, those planned never or already due at the
    // state's own date.
    std::vector<double> dates;
    for (const CPlanningRule& row : rows.candidates) {
        if (row.chosen == 0)
            continue;
        // Example: at state date 10, rules dated 10, 7 and 25 and one at the excluded date give
        // two items, 10 and 25, the first three falling on 10.
        const double at = row.date >= excludedDate || row.date <= now ? now : row.date;
        // Exact comparison of doubles is enough here, as equal dates are merged and different
        // ones, however close, keep their own items.
        if (std::find(dates.begin(), dates.end(), at) == dates.end())
            dates.push_back(at);
    }
    std::sort(dates.begin(), dates.end());
    for (double at : dates) {
        CPlanningDate item;
        item.date = at;
        item.text = "Date : " + panelNumber(at);
        item.current = at == now;
        std::vector<std::size_t> first, middle, last;
        for (std::size_t i = 0; i < rows.candidates.size(); ++i) {
            CPlanningRule& row = rows.candidates[i];
            if (row.chosen == 0)
                continue;
            // Must stay the same formula as the one that filled the dates: the exact comparison
            // below would otherwise match no item and the rule would vanish from the list.
            const double rowAt = row.date >= excludedDate || row.date <= now ? now : row.date;
            if (rowAt != at)
                continue;
            // An instantaneous state fires only instantaneous rules: the others wait.
            if (item.current && !row.instantaneous && instantaneousState)
                continue;
            // The position i counts candidates, not selected rules, so the record is found through
            // the stored rule index, less one.
            const RULE_RECORD& record = records[static_cast<std::size_t>(row.ruleIndex - 1)];
            // Certain means that the planned outcome has probability exactly 1: law values 1 and 0
            // with transition 1 chosen are certain, 0.5 and 0.5 are not. The chosen number is at
            // least 1 here, since rows with 0 were skipped above.
            const bool certain =
                row.instantaneous &&
                outcomeProbability(record, static_cast<std::size_t>(row.chosen - 1)) == 1.0;
            // Only items at the state's own date can be ticked; rows under later dates keep their
            // default for it.
            if (item.current) {
                if (row.instantaneous) {
                    for (CPlanningOutcome& outcome : row.outcomes)
                        outcome.checkable = true;
                } else {
                    row.checkable = true;
                    // A rule folded onto this date because it is excluded or overdue can be ticked
                    // but does not show as ticked: only a date equal to the state's own does that.
                    row.checked = row.date == now;
                }
            }
            row.expanded = !(certain && options.collapseCertain);
            // Constant-time rules with a zero delay that fall on the current date come first, then
            // the ordinary rules, then the certain ones. Within each group the candidates' order
            // is kept.
            if (item.current && row.lawNumber == LAW_C_T && !record.lawValues.empty() &&
                record.lawValues.front() == 0.0)
                first.push_back(i);
            else if (certain)
                last.push_back(i);
            else
                middle.push_back(i);
        }
        item.rules = first;
        item.rules.insert(item.rules.end(), middle.begin(), middle.end());
        item.rules.insert(item.rules.end(), last.begin(), last.end());
        rows.dates.push_back(std::move(item));
    }
    return rows;
}

// --- Words ---

namespace {

// Every kind other than instantaneous and timed falls in slot 2, the absorbing one, so the result
// is always a valid index into the three words of either list.
std::size_t stateKindSlot(std::int32_t kind) {
    switch (kind) {
    case STATE_INSTANTANEOUS:
        return 0;
    case STATE_TIMED:
        return 1;
    default:
        return 2;
    }
}

// The stack says "Tangible" and the status line "tangible": both are kept as they were.
const CPanelWords frenchWords{"Etat ",
                              {"instantan\xE9", "tangible", "absorbant"},
                              "Etat en cours de construction",
                              "Date moyenne : ",
                              "Proba s\xE9quence : ",
                              "inconnue",
                              " Date ",
                              " ; Etat ",
                              " Nb de choix : ",
                              {"Instantan\xE9", "Tangible", "Absorbant"},
                              " DE ",
                              "R\xE8gles d'occurrence",
                              "Etape ",
                              "SI ",
                              "ALORS",
                              "SINON",
                              " LOI ",
                              false};

// The values are given by position, so a word added to the structure must be added at the same
// place in both languages. The closing flag is what transitionKind tests to choose its keywords.
const CPanelWords englishWords{"State ",
                               {"instantaneous", "timed", "absorbing"},
                               "State being built",
                               "Mean date : ",
                               "Sequence probability : ",
                               "unknown",
                               " Date ",
                               " ; State ",
                               " Number of choices : ",
                               {"Instantaneous", "Timed", "Absorbing"},
                               " OF ",
                               "Occurrence rules",
                               "Step ",
                               "IF ",
                               "THEN",
                               "ELSE",
                               " LAW ",
                               true};

} // namespace

// Any language but English gets the French words. The reference is to a constant that lives as
// long as the program, so callers may keep it.
const CPanelWords& panelWords(LANGUAGE language) {
    return language == LANG_ENGLISH ? englishWords : frenchWords;
}

const char* CPanelWords::transitionKind(std::int32_t kind) const {
    // The words end with a space because rulesTree puts the transition's name straight after them.
    if (!english)
        return transitionKindWord(kind);
    // The model language's English keywords, as a model written in English declares them.
    constexpr std::int32_t unavailability = 4;
    switch (kind) {
    case TRANSITION_TRANSITION:
        return "TRANSITION ";
    case TRANSITION_DEFAILLANCE:
        return "FAULT ";
    case TRANSITION_REPARATION:
        return "REPAIR ";
    case unavailability:
        return "UNAVAILABILITY ";
    default:
        return "ERROR ";
    }
}

const char* CPanelWords::stateKind(std::int32_t kind) const {
    return stateKinds[stateKindSlot(kind)];
}

const char* CPanelWords::stackKind(std::int32_t kind) const {
    return stackKinds[stateKindSlot(kind)];
}

// --- Stack of states ---

namespace {

// Describes one state of the sequence: its dates, its number of choices and the transitions fired
// when leaving it.
CStackRow stackRowOf(const TLV_STATE& state, std::size_t position, const CPanelWords& words) {
    const TLV_MODEL& model = *state.model;
    CStackRow row;
    row.position = position;
    row.date = state.date;
    row.nextDate = state.nextDate;
    row.kind = state.stateKind;
    const std::vector<RULE_RECORD>& records = state.records();
    // Instantaneous rules multiply the count, so their states start from 1: two such rules with 2
    // and 3 transitions give 6. Timed states start from 0 and gain 1 for each rule whose law isn't
    // constant-time: two such rules beside a constant-time one give 2.
    double choices = state.stateKind == STATE_INSTANTANEOUS ? 1.0 : 0.0;
    for (std::uint32_t index : state.active()) {
        const RIR_OCCURRENCE& rule = state.ruleAt(index);
        if (isInstantaneousLaw(rule.law))
            choices *= static_cast<double>(rule.transitions.size());
        else if (!isConstantTimeLaw(rule.law))
            choices += 1.0;
    }
    row.choices = choices;
    row.text = std::to_string(position) + words.stackDate + panelNumber(state.date) + " - " +
               panelNumber(state.nextDate) + words.stackState + words.stackKind(state.stateKind) +
               words.choices + panelNumber(choices);
    for (std::uint32_t index : state.active()) {
        const RULE_RECORD& record = records[index];
        // What fired is worked out, not stored: the rules with a planned transition whose date is
        // exactly the date of the next state.
        if (record.date != state.nextDate || record.choice == 0)
            continue;
        const RIR_OCCURRENCE& rule = state.ruleAt(index);
        CStackFiring firing;
        // A choice beyond the rule's transitions leaves the name empty, and the firing is still
        // listed with its rule and object.
        if (record.choice <= rule.transitions.size())
            firing.transition = text(model, rule.transitions[record.choice - 1].name);
        firing.rule = text(model, rule.name);
        firing.object = text(model, rule.object);
        firing.text = firing.transition + words.of + firing.rule + words.of + firing.object;
        row.fired.push_back(std::move(firing));
    }
    return row;
}

} // namespace

std::vector<CStackRow> stackRows(const CSimulationSession& session, const CPanelWords& words) {
    std::vector<CStackRow> rows;
    const TLV_SEQUENCE_INT* sequence = session.sequence();
    if (sequence == nullptr)
        return rows;
    // Positions count from 1 at the first state. The walk ends before the current state, which has
    // no next state to describe yet, so a sequence standing at its fourth state gives rows 1 to 3.
    std::size_t position = 1;
    for (const TLV_STATE* s = sequence->first;
         s != nullptr && s->successor != nullptr && s != sequence->current; s = s->successor)
        rows.push_back(stackRowOf(*s, position++, words));
    return rows;
}

// Builds only the row of the state just before the current one. When there is none it gives false
// and leaves the caller's row untouched.
bool lastStackRow(const CSimulationSession& session, CStackRow& row, const CPanelWords& words) {
    const TLV_SEQUENCE_INT* sequence = session.sequence();
    if (sequence == nullptr || sequence->current == nullptr ||
        sequence->current->predecessor == nullptr)
        return false;
    // Counting that state and all those before it gives the position stackRows reaches when
    // walking forward: 3 when the current state is the fourth.
    std::size_t position = 0;
    for (const TLV_STATE* s = sequence->current->predecessor; s != nullptr; s = s->predecessor)
        ++position;
    row = stackRowOf(*sequence->current->predecessor, position, words);
    return true;
}

// --- Status line ---

const char* stateKindText(std::int32_t kind) {
    // Always French, whatever the panels' language; callers that follow the language go through
    // CPanelWords.
    return frenchWords.stateKind(kind);
}

// Three lines without a closing line break: the state, the mean date and the sequence's
// probability.
std::string statusText(const CSimulationSession& session, double missionTime,
                       const CPanelWords& words) {
    const CStateStatus status = session.status();
    std::string out = status.building
                          ? std::string(words.building) + "\n"
                          : std::string(words.state) + words.stateKind(status.kind) + "\n";
    // A negative, infinite or NaN mean date is shown as unknown; 0 is a valid date.
    const bool meanKnown = std::isfinite(status.meanDate) && status.meanDate >= 0.0;
    out += words.meanDate +
           (meanKnown ? panelNumber(status.meanDate) : std::string(words.unknown)) + "\n";
    double probability = status.cumulativeProbability;
    // A mission time other than 0 replaces the status's cumulative probability by the one the
    // sequence computes for that time. A mission time of 0 means none is set.
    if (missionTime != 0.0 && session.sequence() != nullptr)
        probability = session.sequence()->sequenceProbability(missionTime);
    // Only a probability above 0 is written as a number, so 0 shows as unknown.
    out += words.sequenceProbability +
           (probability > 0.0 ? panelNumber(probability) : std::string(words.unknown));
    return out;
}

// --- State view ---

std::string domainText(const TLV_MODEL& model, const ATTRIBUTE_INFO& attribute) {
    // These are words of the model language, so they stay French in both panel languages.
    switch (attribute.domain) {
    case DOMAIN_BOOLEEN:
        return "BOOLEEN";
    case DOMAIN_ENTIER:
        return "ENTIER";
    case DOMAIN_REEL:
        return "REEL";
    case 4:
        return "OBJET";
    case DOMAIN_SYMBOLIC: {
        std::string out = "SYMBOLIQUE :";
        // The allowed symbols are kept with the object's declaration, not in the attribute's own
        // record, and both numbers leading there count from 1. Symbols a and b give SYMBOLIQUE :
        // 'a' 'b'.
        const RIR_ATTRIBUTE& declared =
            model.objects[attribute.object - 1].attributes[attribute.attribute - 1];
        for (SYMBOL symbol : declared.symbolic_values)
            out += " '" + text(model, symbol) + "'";
        return out;
    }
    default:
        return "ERREUR";
    }
}

namespace {

// The numbers matter beyond the words: CStateRows lists natures 1 to 5 in that order, so a change
// here must agree with its loop.
const char* natureText(std::int32_t nature) {
    switch (nature) {
    case NATURE_CONSTANTE:
        return "CONSTANTE";
    case NATURE_PARAMETRE_LOI:
        return "PARAMETRE_LOI";
    case 3:
        return "EFFET";
    case NATURE_ATTRIBUT:
        return "ATTRIBUT";
    case 5:
        return "PANNE";
    default:
        return "ATTRIBUT";
    }
}

} // namespace

// Lays out the rows once, along with the reverse map from attribute to row. Without a model both
// stay empty, and the value and text queries then give empty results.
CStateRows::CStateRows(const CSimulationSession& session) : session_(session) {
    const TLV_MODEL* model = session.engineModel();
    if (model == nullptr)
        return;
    const std::size_t count = model->attributes.size();
    // -1 marks an attribute without a row, which is what remains for one whose object number is
    // out of range or whose nature lies outside 1 to 5.
    rowOfAttribute_.assign(count, -1);
    // Types in the order their first object comes, objects in model order, natures in their
    // own order, attributes in model order.
    std::vector<SYMBOL> types;
    for (const RIR_OBJECT& object : model->objects)
        if (std::find(types.begin(), types.end(), object.type) == types.end())
            types.push_back(object.type);
    // Grouping the attributes by object first spares a pass over the whole attribute list for each
    // object and nature, and keeps model order within each group.
    std::vector<std::vector<std::size_t>> byObject(model->objects.size());
    for (std::size_t i = 0; i < count; ++i) {
        const RECORD_NUMBER object = model->attributes[i].object;
        if (object >= 1 && object <= byObject.size())
            byObject[object - 1].push_back(i);
    }
    for (SYMBOL type : types) {
        // Type 0 is a group of its own, with a fixed heading, for objects declared without a type.
        const std::string typeName =
            type == 0 ? std::string("Objets sans type") : text(*model, type);
        for (std::size_t o = 0; o < model->objects.size(); ++o) {
            const RIR_OBJECT& object = model->objects[o];
            if (object.type != type)
                continue;
            for (std::int32_t nature = 1; nature <= 5; ++nature)
                for (std::size_t i : byObject[o]) {
                    const ATTRIBUTE_INFO& info = model->attributes[i];
                    const RIR_ATTRIBUTE& declared = object.attributes[info.attribute - 1];
                    if (declared.nature != nature)
                        continue;
                    CStateRow row;
                    row.attribute = i;
                    row.type = typeName;
                    row.object = text(*model, object.name);
                    row.nature = natureText(nature);
                    row.name = text(*model, info.name);
                    row.domain = domainText(*model, info);
                    row.domainCode = info.domain;
                    row.displayed = info.displayed;
                    // Must come before the row is added: the size at this moment is the position
                    // the row is about to take.
                    rowOfAttribute_[i] = static_cast<long>(rows_.size());
                    rows_.push_back(std::move(row));
                }
        }
    }
}

// Gives -1 both for an attribute without a row and for an index past the end, so callers need a
// single test.
long CStateRows::rowOf(std::size_t attribute) const {
    return attribute < rowOfAttribute_.size() ? rowOfAttribute_[attribute] : -1;
}

namespace {

// What the current state is compared with: its predecessor's values or, for the first state, the
// model's reference values. The pointer refers into the sequence or the model and is not the
// caller's to free.
const ATTR_VALUES* previousValues(const CSimulationSession& session) {
    const TLV_STATE_INT* state = session.currentState();
    if (state == nullptr)
        return nullptr;
    if (state->predecessor != nullptr)
        return state->predecessor;
    return &state->model->referenceValues;
}

} // namespace

ValueRecord CStateRows::value(std::size_t row) const {
    const TLV_STATE_INT* state = session_.currentState();
    if (state == nullptr || row >= rows_.size())
        return ValueRecord{};
    // Rows are sorted for display, so the attribute's own index, kept in the row, leads to its
    // value.
    return state->storedValue(state->model->attributes[rows_[row].attribute]);
}

ValueRecord CStateRows::previous(std::size_t row) const {
    const ATTR_VALUES* values = previousValues(session_);
    if (values == nullptr || row >= rows_.size())
        return ValueRecord{};
    return values->storedValue(session_.engineModel()->attributes[rows_[row].attribute]);
}

std::string CStateRows::valueText(std::size_t row, CBooleanWords words) const {
    if (row >= rows_.size() || session_.engineModel() == nullptr)
        return std::string();
    // The leading :: is needed: inside the class the plain name finds this method and hides the
    // free function that formats a value.
    return ::valueText(rows_[row].domainCode, value(row), session_.engineModel()->symbols, words);
}

std::string CStateRows::previousText(std::size_t row, CBooleanWords words) const {
    if (row >= rows_.size() || session_.engineModel() == nullptr)
        return std::string();
    return ::valueText(rows_[row].domainCode, previous(row), session_.engineModel()->symbols,
                       words);
}

// Tells whether the previous values come from an earlier state or from the model's reference
// values, which the previous texts alone don't show.
bool CStateRows::hasPredecessor() const {
    const TLV_STATE_INT* state = session_.currentState();
    return state != nullptr && state->predecessor != nullptr;
}

// Gives row positions, not attribute indices, of what differs from the previous values, which for
// a first state are the reference values.
std::vector<std::size_t> CStateRows::changed(bool displayedOnly) const {
    std::vector<std::size_t> out;
    const TLV_STATE_INT* state = session_.currentState();
    const ATTR_VALUES* values = previousValues(session_);
    if (state == nullptr || values == nullptr)
        return out;
    std::vector<const ATTRIBUTE_INFO*> differing;
    state->differingAttributes(*values, displayedOnly, differing);
    for (const ATTRIBUTE_INFO* info : differing) {
        // The differing attributes come as pointers into the model's table; their index there is
        // turned into a row, and those without a row are dropped.
        const long row = rowOf(state->model->attributes.indexOf(*info));
        if (row >= 0)
            out.push_back(static_cast<std::size_t>(row));
    }
    // Row order is by type, object and nature, so positions found from another order must be
    // sorted to follow the panel.
    std::sort(out.begin(), out.end());
    return out;
}

// Starts from the rows whose stored values differ and formats both values with the same words, so
// the texts can be compared directly.
std::vector<CModifiedRow> modifiedRows(const CStateRows& rows, CBooleanWords words) {
    std::vector<CModifiedRow> out;
    for (std::size_t row : rows.changed()) {
        CModifiedRow modified;
        modified.row = row;
        modified.object = rows.rows()[row].object;
        modified.name = rows.rows()[row].name;
        modified.value = rows.valueText(row, words);
        modified.previous = rows.previousText(row, words);
        // Two values that write the same (two reals alike to six digits, say) are no change
        // the list can show.
        if (modified.value != modified.previous)
            out.push_back(std::move(modified));
    }
    return out;
}

// --- Rules tree ---

namespace {

std::string conditionText(const TLV_MODEL& model, EXPR_NUMBER condition, const CPanelWords& words) {
    // Condition 0 means the rule has none: the text is empty, without a lone "IF".
    return condition == 0 ? std::string() : words.ifWord + model.expressions.text(condition);
}

// Searches by the stage's number, which is not taken to be its position in the list. An unknown
// number gives an empty name.
std::string stageName(const TLV_MODEL& model, RECORD_NUMBER stage) {
    for (const SUB_MODEL_STAGE& s : model.stages)
        if (s.number == stage)
            return text(model, s.name);
    return std::string();
}

} // namespace

CRulesTree rulesTree(const CSimulationSession& session, const CPanelWords& words) {
    CRulesTree tree;
    // Named before the model is looked for, so the heading is there even when the tree is empty.
    tree.occurrences.name = words.occurrenceRules;
    const TLV_MODEL* engine = session.engineModel();
    if (engine == nullptr)
        return tree;
    const TLV_MODEL& model = *engine;
    for (RECORD_NUMBER number : model.selectedOccurrences) {
        const RIR_OCCURRENCE& rule = model.occurrences[number - 1];
        CRuleItem item;
        item.name = text(model, rule.name) + words.of + text(model, rule.object);
        item.value = conditionText(model, rule.condition, words);
        item.rule = number;
        // Occurrence and interaction rules are numbered in separate lists, so a number means
        // nothing without this flag; the interaction items further down leave it unset.
        item.occurrence = true;
        for (const RIR_TRANSITION& t : rule.transitions) {
            CRuleItem transition;
            transition.name = std::string(words.transitionKind(t.kind)) + text(model, t.name) +
                              words.law + printLaw(model, rule, t);
            item.children.push_back(std::move(transition));
        }
        tree.occurrences.children.push_back(std::move(item));
    }
    // Stages and their rules are added in model order with none left out, because pausePlace gives
    // positions that index these very lists.
    for (const SUB_MODEL_STAGE& stage : model.stages) {
        CRuleItem stageItem;
        stageItem.name = words.stage + text(model, stage.name);
        for (RECORD_NUMBER number : stage.rules) {
            const RIR_INTERACTION& rule = model.interactions[number - 1];
            CRuleItem item;
            item.name = text(model, rule.name) + words.of + text(model, rule.object);
            item.value = conditionText(model, rule.condition, words);
            item.rule = number;
            // A branch without actions gets no child. The child carries rule number 0, as it
            // stands for part of its parent and not for a rule.
            if (!rule.then_actions.empty())
                item.children.push_back(CRuleItem{
                    words.thenWord, printActions(model, rule.then_actions), 0, false, {}});
            if (!rule.else_actions.empty())
                item.children.push_back(CRuleItem{
                    words.elseWord, printActions(model, rule.else_actions), 0, false, {}});
            stageItem.children.push_back(std::move(item));
        }
        tree.stages.push_back(std::move(stageItem));
    }
    return tree;
}

CPausePlace pausePlace(const CSimulationSession& session) {
    CPausePlace place;
    const TLV_STATE_INT* state = session.currentState();
    if (state == nullptr || !state->paused())
        return place;
    const TLV_MODEL& model = *state->model;
    const STEPPING_POSITION& position = state->position;
    place.paused = true;
    // This special stage value must be tested first: it stands for no stage of the model, and
    // there is no rule to name yet.
    if (position.stage == pausedBeforePhase) {
        place.beforePhase = true;
        return place;
    }
    place.stage = position.stage;
    place.after = position.resumeAfter;
    if (position.stage == 0) {
        // Firing the transitions: the rule is an occurrence rule of the model.
        if (position.rule >= 1 && position.rule <= model.occurrences.size()) {
            const RIR_OCCURRENCE& rule = model.occurrences[position.rule - 1];
            place.rule = position.rule;
            place.occurrence = true;
            place.ruleName = text(model, rule.name);
            place.object = text(model, rule.object);
        }
        return place;
    }
    place.stageName = stageName(model, position.stage);
    for (std::size_t s = 0; s < model.stages.size(); ++s)
        if (model.stages[s].number == position.stage) {
            // The position in the model's stages is also the position in the tree's stages, so the
            // panel can select the item without a search.
            place.stageItem = static_cast<long>(s);
            const std::vector<RECORD_NUMBER>& rules = model.stages[s].rules;
            // The index counts from 1 and is believed only if the stage's rule there is the one
            // the state stopped at; if not, the stage is given without a rule item.
            if (position.index >= 1 && position.index <= rules.size() &&
                rules[position.index - 1] == position.rule)
                place.ruleItem = static_cast<long>(position.index - 1);
        }
    // Here the number refers to the interaction rules, so the occurrence flag keeps its default.
    if (position.rule >= 1 && position.rule <= model.interactions.size()) {
        const RIR_INTERACTION& rule = model.interactions[position.rule - 1];
        place.rule = position.rule;
        place.ruleName = text(model, rule.name);
        place.object = text(model, rule.object);
    }
    return place;
}

// Answers only when the state is paused just after a rule, since the values saved before it are
// then the ones to compare with.
std::vector<CWatchChange> triggeredWatches(const CSimulationSession& session) {
    std::vector<CWatchChange> changes;
    const TLV_STATE_INT* state = session.currentState();
    if (state == nullptr || !state->paused() || !state->position.resumeAfter)
        return changes;
    const TLV_MODEL& model = *state->model;
    for (const auto& [index, before] : session.watchedBefore()) {
        const ATTRIBUTE_INFO& info = model.attributes[index];
        const ValueRecord after = state->storedValue(info);
        // The values are compared as they would be written, so a difference too small to show
        // triggers nothing. The choice of boolean words has no effect as long as both sides use
        // the same.
        if (valueText(info.domain, after, model.symbols, CBooleanWords::english) ==
            valueText(info.domain, before, model.symbols, CBooleanWords::english))
            continue;
        CWatchChange change;
        change.attribute = index;
        change.object = text(model, model.objects[info.object - 1].name);
        change.name = text(model, info.name);
        change.domain = info.domain;
        change.before = before;
        change.after = after;
        changes.push_back(change);
    }
    return changes;
}

// --- Rules used ---

std::vector<CUsedStage> usedRows(const CSimulationSession& session, bool mergeTurns) {
    std::vector<CUsedStage> stages;
    const TLV_STATE_INT* state = session.currentState();
    if (state == nullptr)
        return stages;
    const TLV_MODEL& model = *state->model;
    // No marker can be 0, so the first one always opens a stage.
    std::int32_t lastMarker = 0;
    for (std::int32_t entry : state->usedRules()) {
        // One list mixes stage markers and rules. Entries from 16777216 (1 shifted left by 24) up
        // are markers with the stage number in the high bits: 50331648 is 3 shifted by 24, hence
        // stage 3.
        if (entry >= (1 << 24)) {
            // With merging, a marker equal to the last one opens no new stage, and the rules after
            // it join the list already open. Markers A, B, A still give three stages, since only
            // consecutive repeats merge.
            if (mergeTurns && entry == lastMarker)
                continue;
            lastMarker = entry;
            CUsedStage stage;
            stage.stage = static_cast<RECORD_NUMBER>(entry >> 24);
            stage.name = stageName(model, stage.stage);
            stages.push_back(std::move(stage));
            continue;
        }
        // The sign is a flag apart from the number: -12 is rule 12 with false, 12 is rule 12 with
        // true.
        const RECORD_NUMBER number = static_cast<RECORD_NUMBER>(entry < 0 ? -entry : entry);
        // A rule that comes before any marker has no stage to join and is skipped; back() on an
        // empty list would be undefined.
        if (number == 0 || number > model.interactions.size() || stages.empty())
            continue;
        const RIR_INTERACTION& rule = model.interactions[number - 1];
        stages.back().rules.push_back(
            CUsedRule{number, text(model, rule.object), text(model, rule.name), entry > 0});
    }
    return stages;
}

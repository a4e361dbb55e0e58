/// @file
/// The executable model: sub-model construction by groups, reference values, initial values,
/// completion and the indexing of assignments by attribute.
#include "exec/tlv_model.h"

#include "exec/exec_messages.h"
#include "exec/laws.h"
#include "foundations/error_reporter.h"
#include "foundations/process.h"
#include "frontend/model/model_keywords.h"
#include "rir/rir_file.h"

#include <algorithm>
#include <utility>

namespace {

// selectRules combines these flags with OR, so one LAW_INS rule and one LAW_EXP rule give 1 | 2 =
// 3.
std::uint32_t kindFlagOfLaw(int law) {
    switch (law) {
    case LAW_INS:
        return MODEL_HAS_INSTANTANEOUS;
    case LAW_EXP:
        return MODEL_HAS_EXPONENTIAL;
    case LAW_C_T:
        return MODEL_HAS_CONSTANT_TIME;
    default: // C_T_M included: the planning treats it apart from the plain constant time
        return MODEL_HAS_OTHER_LAW;
    }
}

// The size the attribute table must have to match the objects. layoutReferenceValues and
// completeModel compare the two to find records not built yet; only the total is compared, not
// which attributes make it up.
std::size_t attributeCount(const std::vector<RIR_OBJECT>& objects) {
    std::size_t count = 0;
    for (const RIR_OBJECT& object : objects)
        count += object.attributes.size();
    return count;
}

/// A group to select: its identifier in the model, and the name to report when there is none.
struct GROUP_NAME {
    // 0 matches no group, so selectGroups goes straight to the error report.
    SYMBOL symbol;
    // Borrowed, not owned: it has to stay valid until selectGroups returns.
    const char* text;
};

} // namespace

// The evaluation table is constructed over `attributes`, which is therefore declared ahead of it
// in the class. The equation tables hold the addresses of this object's own members, so they hold
// only while the model stays where it was constructed.
TLV_MODEL::TLV_MODEL() : evalExpressions(symbols, objects, attributes) {
    register_engine_messages();
    equationTables.systems = &systems;
    equationTables.equations = &equations;
}

TLV_MODEL::~TLV_MODEL() = default;

bool TLV_MODEL::read(const char* path) {
    if (!read_rir(path, *this))
        return false;
    buildAttributeRecords();
    return true;
}

void TLV_MODEL::buildAttributeRecords() {
    tablesChanged();
    attributes.build(objects);
}

// --- sub-model ---

namespace {

// The selection has one byte per group set, byte i standing for set number i + 1, and the groups
// add up: memberships {1,0,0} and {0,0,1} select sets 1 and 3.
bool selectGroups(TLV_MODEL& model, const std::vector<GROUP_NAME>& names, bool selectOccurrences) {
    std::vector<std::uint8_t> selection(model.group_sets.size(), 0);
    if (names.empty())
        selection.assign(selection.size(), 1);
    for (const GROUP_NAME& name : names) {
        const RIR_GROUP* group = nullptr;
        if (name.symbol != 0)
            for (const RIR_GROUP& g : model.groups)
                if (g.name == name.symbol) {
                    group = &g;
                    break;
                }
        // Returns before selectRules, so the sub-model built earlier stays as it was, whatever the
        // result says.
        if (group == nullptr)
            return !process_reporter().report("TLV_unknown_group", name.text);
        // A membership list may be shorter than the selection; the sets beyond its end count as
        // not holding the group.
        for (std::size_t i = 0; i < selection.size() && i < group->membership.size(); ++i)
            if (group->membership[i] != 0)
                selection[i] = 1;
    }
    model.selectRules(selection, selectOccurrences);
    return true;
}

} // namespace

bool TLV_MODEL::buildSubModel(const std::vector<SYMBOL>& groups, bool selectOccurrences) {
    std::vector<GROUP_NAME> names;
    names.reserve(groups.size());
    for (SYMBOL g : groups)
        names.push_back(GROUP_NAME{g, symbols.text(g)});
    return selectGroups(*this, names, selectOccurrences);
}

bool TLV_MODEL::buildSubModel(const std::vector<std::string>& groupNames, bool selectOccurrences) {
    std::vector<GROUP_NAME> names;
    names.reserve(groupNames.size());
    for (const std::string& name : groupNames)
        names.push_back(GROUP_NAME{symbols.find(name.c_str()), name.c_str()});
    return selectGroups(*this, names, selectOccurrences);
}

// Starts the sub-model afresh, turn limit included. Without `selectOccurrences` only the kind
// flags are computed, and the lists of occurrences and stages stay empty.
void TLV_MODEL::selectRules(const std::vector<std::uint8_t>& selection, bool selectOccurrences) {
    tablesChanged();
    maxTurns = defaultMaxTurns;
    selectedOccurrences.clear();
    stages.clear();
    kindFlags = 0;
    // Group-set numbers count from 1: set 3 reads selection[2]. A rule with number 0 belongs to no
    // set and is selected whatever the groups; a number beyond the selection is not selected.
    auto selected = [&selection](RECORD_NUMBER groupSet) {
        return groupSet == 0 || (groupSet <= selection.size() && selection[groupSet - 1] != 0);
    };

    for (std::size_t r = 0; r < occurrences.size(); ++r) {
        const RIR_OCCURRENCE& rule = occurrences[r];
        if (!selected(rule.group_set))
            continue;
        if (selectOccurrences)
            selectedOccurrences.push_back(static_cast<RECORD_NUMBER>(r + 1));
        kindFlags |= kindFlagOfLaw(rule.law);
    }
    if (!selectOccurrences)
        return;

    stages.reserve(steps.size());
    // Each step gives a stage, even when none of its rules is selected, so a stage's place in the
    // list stays equal to its step number less one. attributeRules relies on that numbering.
    for (std::size_t s = 0; s < steps.size(); ++s) {
        const RIR_STEP& step = steps[s];
        SUB_MODEL_STAGE stage;
        stage.name = step.names.empty() ? 0 : step.names.front();
        stage.number = static_cast<RECORD_NUMBER>(s + 1);
        stage.condition = step.condition;
        stage.turnCount = step.turn_count;
        // Numbers outside the interaction table are dropped here, which is why
        // prepareAttributeOrder can index the table with a stage's rules without testing them.
        for (RECORD_NUMBER rule : step.rules)
            if (rule >= 1 && rule <= interactions.size() &&
                selected(interactions[rule - 1].group_set))
                stage.rules.push_back(rule);
        stages.push_back(std::move(stage));
    }
}

bool TLV_MODEL::layoutReferenceValues() {
    tablesChanged();
    if (attributes.size() != attributeCount(objects))
        buildAttributeRecords();
    return referenceValues.layout(evalExpressions, &equationTables);
}

// --- initial values and completion ---

bool TLV_MODEL::computeInitialValues(ATTR_VALUES& reference, EVAL_EXPR_TAB& table) {
    // The values are evaluated through `table` during this call only; the binding found here is
    // put back at the end, after a failure too.
    EVAL_EXPR_TAB* previous = reference.bind(&table);
    std::vector<const ATTRIBUTE_INFO*> failed;
    for (ATTRIBUTE_INFO& info : table.attributes()) {
        // An attribute may already have its value when the loop reaches it, computed on demand for
        // an earlier one; it then matches none of the branches and is left alone.
        if (info.initialValue != 0 && info.status == InitStatus::NotInitialised) {
            // Marked before the evaluation, so that an initial value leading back to this
            // attribute does not find it NotInitialised.
            info.status = InitStatus::Initialising;
            ValueRecord value;
            if (reference.evaluateChecked(info.initialValue, value)) {
                reference.setAttributeValue(info, value);
            } else {
                info.status = InitStatus::InitFailed;
                // A failure does not stop the loop: the single report after it names all the
                // attributes that failed.
                failed.push_back(&info);
            }
        } else if (info.status == InitStatus::InitFailed) {
            // It failed on demand, inside an earlier attribute's initial value.
            failed.push_back(&info);
        } else if (info.status == InitStatus::NotInitialised) {
            // Reached only by an attribute with no initial expression, since the first branch
            // takes the others.
            ValueRecord zero;
            zero.present = 1;
            reference.setAttributeValue(info, zero);
        }
    }

    bool ok = true;
    if (!failed.empty()) {
        register_model_keywords();
        const char* of = process_reporter().catalogue().text_of("TLV0_DE");
        std::string text;
        for (const ATTRIBUTE_INFO* info : failed) {
            text += '\t';
            text += table.attributeName(*info);
            text += ' ';
            text += of;
            text += ' ';
            text += table.objectName(*info);
            text += '\n';
        }
        // The result is the inverse of the report's: when the report does not count as an error,
        // completion goes on although these attributes have failed.
        ok = !process_reporter().report("TLV_attr_init_error", static_cast<int>(failed.size()),
                                        text.c_str());
    }
    reference.bind(previous);
    return ok;
}

bool TLV_MODEL::completeModel(bool computeInitial) {
    // Completion is done once: a later call returns here, whatever its `computeInitial`. A failed
    // call leaves 0, so the next one goes through the steps again.
    if (completion != 0)
        return true;
    tablesChanged();
    if (attributes.size() != attributeCount(objects) || referenceValues.empty())
        if (!layoutReferenceValues())
            return false;
    // Filled before the initial values, which are evaluated with this table, and linked only once
    // they have succeeded.
    evalExpressions.assign(expressions);
    bool ok = !computeInitial || computeInitialValues(referenceValues, evalExpressions);
    if (ok)
        ok = evalExpressions.linkReferences(computeInitial);
    if (ok)
        completion = 1;
    if (ok && optimise)
        completion = prepareAttributeOrder() ? 1 : 0;
    return completion != 0;
}

bool TLV_MODEL::prepareAttributeOrder() {
    // Every assignment of a stage, in the stage's indexing order, then gathered per attribute
    // and stage in that order; an assignment of the rule just before on the same list is the
    // same rule's other branch, or a later action of the same branch, and joins it.
    struct ASSIGNMENT {
        std::uint32_t attribute;
        std::uint32_t stage; // from 0
        RECORD_NUMBER rule;
        RECORD_NUMBER action;
        bool thenBranch;
    };
    std::vector<ASSIGNMENT> assignments;
    // Stages are stored plus one so that 0 can mean none; the marks then need no clearing from one
    // stage to the next.
    std::vector<std::uint32_t> lastStage(attributes.size(), 0); // stage + 1 that last listed it
    for (std::size_t s = 0; s < stages.size(); ++s) {
        SUB_MODEL_STAGE& stage = stages[s];
        stage.attributeOrder.clear();

        // The rule without name (the generator's initial-values rule) comes first.
        std::vector<RECORD_NUMBER> order;
        order.reserve(stage.rules.size());
        // The size stands for "no unnamed rule". Only the first unnamed rule moves: with rules 4,
        // 7, 9 and 7 unnamed, the order is 7, 4, 9.
        std::size_t unnamed = stage.rules.size();
        for (std::size_t i = 0; i < stage.rules.size(); ++i) {
            const SYMBOL name = interactions[stage.rules[i] - 1].name;
            if (name == 0 || symbols.text(name)[0] == '\0') {
                unnamed = i;
                break;
            }
        }
        if (unnamed < stage.rules.size())
            order.push_back(stage.rules[unnamed]);
        for (std::size_t i = 0; i < stage.rules.size(); ++i)
            if (i != unnamed)
                order.push_back(stage.rules[i]);

        for (RECORD_NUMBER rule : order) {
            const RIR_INTERACTION& record = interactions[rule - 1];
            // THEN before ELSE within one rule keeps the assignments of both branches together, as
            // the merging below needs.
            for (int branch = 0; branch < 2; ++branch) {
                const bool thenBranch = branch == 0;
                for (RECORD_NUMBER action :
                     thenBranch ? record.then_actions : record.else_actions) {
                    if (action == 0 || action > actions.size())
                        continue;
                    const TLV_AFFECTATION& a = actions[action - 1];
                    if (a.kind != ACTION_ASSIGNMENT)
                        continue;
                    const ATTRIBUTE_INFO* info =
                        attributes.find(a.target_object, a.target_attribute);
                    if (info == nullptr)
                        continue;
                    const auto index = static_cast<std::uint32_t>(attributes.indexOf(*info));
                    if (lastStage[index] != s + 1) {
                        lastStage[index] = static_cast<std::uint32_t>(s + 1);
                        stage.attributeOrder.push_back(index);
                    }
                    assignments.push_back(
                        {index, static_cast<std::uint32_t>(s), rule, action, thenBranch});
                }
            }
        }
    }
    // The sort must be stable: assignments of the same attribute and stage keep the order they
    // were gathered in, which is the rule order, and a rule's entries stay side by side.
    std::stable_sort(
        assignments.begin(), assignments.end(), [](const ASSIGNMENT& x, const ASSIGNMENT& y) {
            return x.attribute != y.attribute ? x.attribute < y.attribute : x.stage < y.stage;
        });
    attributeLists_.assign(attributes.size(), noRules);
    attributeRules_.clear();
    for (std::size_t k = 0; k < assignments.size();) {
        const std::uint32_t attribute = assignments[k].attribute;
        // An attribute that is assigned anywhere gets one list per stage, empty ones included.
        // With 3 stages, the first such attribute owns lists 0 to 2 and the second starts at 3.
        attributeLists_[attribute] = static_cast<std::uint32_t>(attributeRules_.size());
        for (std::size_t s = 0; s < stages.size(); ++s) {
            for (; k < assignments.size() && assignments[k].attribute == attribute &&
                   assignments[k].stage == s;
                 ++k) {
                const ASSIGNMENT& a = assignments[k];
                // The test for an empty open list comes first: without it, a rule ending one
                // stage's list and starting the next would be joined to the entry of the list
                // already closed.
                if (attributeRules_.open() == 0 || attributeRules_.back().rule != a.rule)
                    attributeRules_.push(ATTRIBUTE_RULE{a.rule, 0, 0});
                (a.thenBranch ? attributeRules_.back().thenAction
                              : attributeRules_.back().elseAction) = a.action;
            }
            // Closed even when the stage assigns nothing, or the lists after it would no longer
            // match their stage numbers.
            attributeRules_.close();
        }
    }
    return true;
}

// The span looks into the model's own storage, so it must not be kept across another
// prepareAttributeOrder. Before the first one there are no lists, and the result is empty for any
// attribute.
std::span<const ATTRIBUTE_RULE> TLV_MODEL::attributeRules(std::size_t attributeIndex,
                                                          RECORD_NUMBER stage) const {
    if (attributeIndex >= attributeLists_.size() || attributeLists_[attributeIndex] == noRules ||
        stage == 0 || stage > stages.size())
        return {};
    // Stage numbers start at 1: an attribute whose first list is 3 has its stage 2 rules in list 3
    // + 2 - 1 = 4.
    return attributeRules_[attributeLists_[attributeIndex] + stage - 1];
}

/// @file
/// The executable model: the tables of a compiled model file and the engine's sub-model,
/// reference values and evaluation table.
#pragma once

#include "exec/actions.h"
#include "exec/attr_values.h"
#include "exec/eval_expr.h"
#include "foundations/flat_lists.h"
#include "rir/rir_model.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

/// One stage of the sub-model, in the model's stage order.
struct SUB_MODEL_STAGE {
    SYMBOL name = 0;            // the step's first name
    RECORD_NUMBER number = 0;   // position from 1
    EXPR_NUMBER condition = 0;  // 0: none
    std::int32_t turnCount = 0; // 0: turns until stable
    /// The selected interaction rules, in the step's order.
    std::vector<RECORD_NUMBER> rules;
    /// With the optimisation flag: model-order indexes of the attributes the stage's rules
    /// assign, in the order the rules first assign them.
    std::vector<std::uint32_t> attributeOrder;
};

/// One rule of an attribute's list for a stage: the last assignment of the rule's THEN and
/// ELSE actions that targets the attribute (action numbers, 0 = none).
struct ATTRIBUTE_RULE {
    RECORD_NUMBER rule = 0;
    RECORD_NUMBER thenAction = 0;
    RECORD_NUMBER elseAction = 0;
};

/// Model kind flags, from the laws of the selected occurrence rules.
enum MODEL_KIND_FLAGS : std::uint32_t {
    MODEL_HAS_INSTANTANEOUS = 1,
    MODEL_HAS_EXPONENTIAL = 2,
    MODEL_HAS_CONSTANT_TIME = 4,
    MODEL_HAS_OTHER_LAW = 8,
};

class TLV_MODEL : public RIR_MODEL {
public:
    static constexpr std::int32_t defaultMaxTurns = 200000;

    TLV_MODEL();
    ~TLV_MODEL() override;

    /// Reads a compiled model file into this empty model and builds the attribute records.
    bool read(const char* path);
    /// Builds the attribute records from the loaded objects; needed once after filling the
    /// tables by other means than `read` (read_rir on an opened file).
    void buildAttributeRecords();

    // --- sub-model ---

    /// Selects the group sets holding any of `groups` (all sets for an empty list), then
    /// `selectRules`. An identifier naming no group raises TLV_unknown_group and stops there;
    /// the result is then the inverse of the catalogue's error report.
    bool buildSubModel(const std::vector<SYMBOL>& groups, bool selectOccurrences);
    /// The same with group names, looked up in the model's string table.
    bool buildSubModel(const std::vector<std::string>& groupNames, bool selectOccurrences);
    /// Fills the sub-model from a selection of one byte per group set.
    void selectRules(const std::vector<std::uint8_t>& selection, bool selectOccurrences);
    /// Lays out the reference values with the evaluation table and the equation systems.
    bool layoutReferenceValues();

    /// Completion, once: evaluation table, initial values (with `computeInitial`), links and,
    /// with the optimisation flag, the attribute order of every stage.
    bool completeModel(bool computeInitial);
    /// Initial value of every attribute into `reference`, evaluated with `table`.
    bool computeInitialValues(ATTR_VALUES& reference, EVAL_EXPR_TAB& table);
    /// Indexes every stage's assignments by attribute.
    bool prepareAttributeOrder();

    /// The record of an attribute; nullptr when the numbers name none.
    ATTRIBUTE_INFO* attributeInfo(RECORD_NUMBER object, RECORD_NUMBER attribute) {
        return attributes.find(object, attribute);
    }
    /// An attribute's list of rules for a stage (number from 1); empty when none.
    std::span<const ATTRIBUTE_RULE> attributeRules(std::size_t attributeIndex,
                                                   RECORD_NUMBER stage) const;

    /// The engine's attribute records, in model order.
    ATTRIBUTE_TABLE attributes;
    /// Selected occurrence rules (numbers in the model's table), in model order.
    std::vector<RECORD_NUMBER> selectedOccurrences;
    std::vector<SUB_MODEL_STAGE> stages;
    std::int32_t maxTurns = defaultMaxTurns;
    /// MODEL_KIND_FLAGS; 0 until a sub-model is built.
    std::uint32_t kindFlags = 0;
    /// Set before construction; the fault-tree generator's models index their assignments.
    bool optimise = false;
    EQUATION_TABLES equationTables;
    /// The evaluation table: a copy of `expressions` made at completion, which `linkReferences`
    /// works on while `expressions` stays as loaded.
    EVAL_EXPR_TAB evalExpressions;
    /// The initial values; owner of the layout and of the constant block of every state.
    ATTR_VALUES referenceValues;
    /// 0 until completion succeeded.
    int completion = 0;
    /// Simultaneity and dependence checks of the firings: 0 off, 1 warn, 2 error.
    std::int32_t simultaneityMode = 0;
    std::int32_t dependenceMode = 0;
    /// Applies this model's actions; the states' rule phases and firings go through it.
    TLV_AFFECTATION_TAB actionTable{*this};
    /// Breakpoint flags set by the debugger, by rule number (index 0 for rule 1); a rule beyond
    /// the end of its list has none.
    std::vector<std::uint8_t> interactionBreakpoints;
    std::vector<std::uint8_t> occurrenceBreakpoints;
    bool interactionBreakpoint(RECORD_NUMBER rule) const {
        return rule >= 1 && rule <= interactionBreakpoints.size() &&
               interactionBreakpoints[rule - 1] != 0;
    }
    bool occurrenceBreakpoint(RECORD_NUMBER rule) const {
        return rule >= 1 && rule <= occurrenceBreakpoints.size() &&
               occurrenceBreakpoints[rule - 1] != 0;
    }

    /// Moves on with every change of the sub-model, the attribute records or the completion,
    /// which the stage programs are made from. Whoever changes the rule, action or stage
    /// tables of a completed model in place calls `tablesChanged`.
    std::uint64_t tablesRevision() const { return tablesRevision_; }
    void tablesChanged() { ++tablesRevision_; }

private:
    std::uint64_t tablesRevision_ = 0;
    /// The attributes' rule lists, attribute after attribute and stage after stage, and per
    /// attribute (model-order index) the number of its first list (`noRules` for an
    /// attribute no stage assigns).
    static constexpr std::uint32_t noRules = UINT32_MAX;
    std::vector<std::uint32_t> attributeLists_;
    FLAT_LISTS<ATTRIBUTE_RULE> attributeRules_;
};

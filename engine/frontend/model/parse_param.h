/// @file
/// The model container: everything the front end delivers about one model.
#pragma once

#include "foundations/symbol_tab.h"
#include "frontend/model/name_index.h"
#include "frontend/model/parse_expr.h"
#include "frontend/model/parse_records.h"

#include <cstddef>
#include <string_view>
#include <vector>

/// Equations of the model, in declaration order.
using PARSE_EQUATION_TAB = std::vector<PARSE_EQUATION>;

/// Equation systems; they refer to the container's equations by number.
struct PARSE_SYSTEM_TAB {
    std::vector<PARSE_SYSTEM> systems;
    const PARSE_EQUATION_TAB* equations = nullptr;
};

/// Declared groups after the two implicit ones, which the table always starts with.
struct PARSE_GROUP_TAB {
    std::vector<PARSE_GROUP> groups;
    RECORD_NUMBER without_name = 0; // the group of rules given no group
    RECORD_NUMBER all = 0;          // the group of all rules
    SYMBOL without_name_symbol = 0;
    SYMBOL all_symbol = 0;
};

/// Distinct combinations of groups; a rule stores the number of its combination.
struct PARSE_GROUP_SET_TAB {
    std::vector<PARSE_GROUP_SET> sets;
    RECORD_NUMBER default_set = 0; // {all, without name}
};

class PARSE_PARAM {
public:
    /// Display keys naming the implicit groups until a parse gives them the model's texts.
    static constexpr const char* without_name_key = "TLV0_group_without_name";
    static constexpr const char* all_key = "TLV0_group_all";

    PARSE_PARAM();
    virtual ~PARSE_PARAM();
    PARSE_PARAM(const PARSE_PARAM&) = delete;
    PARSE_PARAM& operator=(const PARSE_PARAM&) = delete;

    /// Empties every table and the symbol table, recreates the implicit groups and the default
    /// group set, and drops the declaration-order copies kept while an optimised order is in
    /// force.
    void clear();

    /// Remembers the sizes of the symbol pool and the expression table; `rollback` forgets
    /// what was added since (names and nodes of a user-typed expression).
    void mark();
    void rollback();

    /// With `flag` set, reorders the interaction rules of each step so that every assignment
    /// comes before the rules reading it, in sub-steps applied once or until stable, keeping
    /// the declaration order aside; with `flag` clear, puts the declaration order back. Runs on
    /// a verified model and always succeeds.
    bool optimise(bool flag);
    /// True while `interactions` and `steps` hold an optimised order.
    bool optimised() const { return !saved_interactions.empty() || !saved_steps.empty(); }

    /// Gives the implicit groups the display texts of `language`, keeping their symbols.
    bool name_implicit_groups(int language);

    /// The number of the group set {all, groups...}, created (and entered into each of its
    /// groups' lists) when no equal combination exists yet.
    RECORD_NUMBER group_set_of(const std::vector<RECORD_NUMBER>& groups);

    // Lookups by name; 0 when there is none.
    RECORD_NUMBER object_number(SYMBOL name) const;
    RECORD_NUMBER attribute_number(RECORD_NUMBER object, SYMBOL name) const;
    RECORD_NUMBER step_number(SYMBOL name) const;
    RECORD_NUMBER system_number(SYMBOL name) const;
    RECORD_NUMBER group_number(SYMBOL name) const;
    RECORD_NUMBER type_number(SYMBOL name) const;

    // Records by number, from 1.
    PARSE_OBJECT& object(RECORD_NUMBER n) { return objects[n - 1]; }
    const PARSE_OBJECT& object(RECORD_NUMBER n) const { return objects[n - 1]; }
    PARSE_GROUP& group(RECORD_NUMBER n) { return groups.groups[n - 1]; }
    const PARSE_GROUP& group(RECORD_NUMBER n) const { return groups.groups[n - 1]; }
    PARSE_GROUP_SET& group_set(RECORD_NUMBER n) { return group_sets.sets[n - 1]; }
    const PARSE_GROUP_SET& group_set(RECORD_NUMBER n) const { return group_sets.sets[n - 1]; }

    SYMBOL_TAB symbols;
    PARSE_EXPR_TAB expressions;
    PARSE_EQUATION_TAB equations;
    PARSE_SYSTEM_TAB systems;
    PARSE_GROUP_TAB groups;
    PARSE_GROUP_SET_TAB group_sets;
    std::vector<PARSE_OBJECT> objects;
    std::vector<PARSE_TYPE> types;
    std::vector<PARSE_OCCURRENCE> occurrences;
    std::vector<PARSE_INTERACTION> interactions;
    /// Declaration-order copy kept while the optimised order is in force.
    std::vector<PARSE_INTERACTION> saved_interactions;
    std::vector<PARSE_STEP> steps;
    std::vector<PARSE_STEP> saved_steps;
    std::vector<TLV_AFFECTATION> actions;

private:
    void create_implicit_groups();

    NAME_INDEX<PARSE_SYSTEM> system_index_;
    NAME_INDEX<PARSE_GROUP> group_index_;
    NAME_INDEX<PARSE_TYPE> type_index_;

    std::size_t symbol_mark_ = 0;
};

/// @file
/// The records of the model container. Names are symbols of the model's symbol table; numbers
/// designate records of the container's tables, from 1, with 0 meaning none.
#pragma once

#include "foundations/symbol_tab.h"
#include "frontend/model/model_codes.h"

#include <cstdint>
#include <vector>

/// Number of a record in one of the container's tables (1-based; 0 = none).
using RECORD_NUMBER = std::uint32_t;
/// Number of a node of an expression table (1-based; 0 = none).
using EXPR_NUMBER = std::uint32_t;

/// An action as written: an assignment, or the solving of a system when `attribute` is 0.
struct PARSE_CONSEQUENT {
    int line = 0;
    SYMBOL object = 0;     // 0 = the rule's own object; the system name for a solving action
    SYMBOL attribute = 0;  // 0 marks a system-solving action
    EXPR_NUMBER value = 0; // assigned value; the system number once a solving action is verified
    RECORD_NUMBER action = 0;
};

/// A numbered action of the model's action table.
struct TLV_AFFECTATION {
    ACTION_KIND kind = ACTION_ASSIGNMENT;
    /// Kind 1: object number and attribute number of the target. Kind 2: the system name and 0.
    std::uint32_t target_object = 0;
    std::uint32_t target_attribute = 0;
    /// Kind 1: expression number of the value. Kind 2: system number.
    std::uint32_t operand = 0;
};

struct PARSE_ATTRIBUTE {
    SYMBOL name = 0;
    SYMBOL object = 0;
    SYMBOL label = 0;
    std::int32_t domain = DOMAIN_NONE;
    NATURE nature = NATURE_ATTRIBUT;
    /// Default or reinitialisation value; for constants and law parameters, once verified, the
    /// number of the constant node holding the folded value.
    EXPR_NUMBER value = 0;
    std::uint8_t reinitialised = 0;
    /// Set when an action assigns the attribute or an equation solves it; otherwise it keeps
    /// its initial value for ever.
    std::uint8_t variable = 0;
    std::vector<SYMBOL> symbolic_values;
    int line = 0;
    /// The value before folding, kept for messages.
    EXPR_NUMBER written_value = 0;
};

struct PARSE_INTERFACE {
    std::vector<SYMBOL> objects;
    SYMBOL name = 0;
    int line = 0;
};

/// An OBJET paragraph, or the GLOBAL paragraph.
struct PARSE_OBJECT {
    std::vector<PARSE_INTERFACE> interfaces;
    /// In declaration order; the position (from 1) is the attribute number.
    std::vector<PARSE_ATTRIBUTE> attributes;
    SYMBOL name = 0;
    SYMBOL type = 0;
    SYMBOL description = 0;
    int line = 0;
};

/// A class; classes carry no attributes or rules.
struct PARSE_TYPE {
    std::vector<SYMBOL> super_types;
    SYMBOL name = 0;
    SYMBOL description = 0;
};

struct PARSE_STEP {
    std::vector<SYMBOL> names; // every name designates the same step
    int line = 0;
    EXPR_NUMBER condition = 0;
    /// 0: turns until a whole turn changes nothing; n > 0: also at most n turns.
    int turn_count = 0;
    SYMBOL label = 0;
    std::vector<RECORD_NUMBER> rules;
};

struct PARSE_SYSTEM {
    std::vector<RECORD_NUMBER> equations;
    SYMBOL name = 0;
    SYMBOL label = 0;
};

/// Law-kind flags ORed into a group by verification.
enum GROUP_LAW_FLAGS : std::uint32_t {
    GROUP_HAS_INS = 1,
    GROUP_HAS_EXP = 2,
    GROUP_HAS_CONSTANT_TIME = 4,
    GROUP_HAS_OTHER = 8,
};

struct PARSE_GROUP {
    std::vector<RECORD_NUMBER> group_sets;
    SYMBOL name = 0;
    SYMBOL label = 0;
    std::uint32_t law_flags = 0;
};

struct PARSE_GROUP_SET {
    std::vector<RECORD_NUMBER> groups;
};

/// One unknown of an equation with its coefficient.
struct PARSE_TERM {
    EXPR_NUMBER coefficient = 0;
    int line = 0;
    SYMBOL object = 0; // 0 = the equation's own object
    SYMBOL attribute = 0;
    RECORD_NUMBER object_number = 0;
    RECORD_NUMBER attribute_number = 0;
};

/// Sum over the terms of coefficient x unknown = right-hand side.
struct PARSE_EQUATION {
    std::vector<PARSE_TERM> terms;
    int line = 0;
    SYMBOL name = 0;
    std::vector<SYMBOL> systems;
    SYMBOL object = 0;
    SYMBOL label = 0;
    std::uint8_t linear = 0;
    EXPR_NUMBER condition = 0;
    EXPR_NUMBER right_hand_side = 0; // 0: the constant part is 0.0
};

struct PARSE_INTERACTION {
    SYMBOL name = 0;
    SYMBOL object = 0;
    SYMBOL label = 0;
    int line = 0;
    RECORD_NUMBER group_set = 0;
    EXPR_NUMBER condition = 0; // 0: the THEN branch always applies
    std::vector<RECORD_NUMBER> steps;
    std::vector<PARSE_CONSEQUENT> then_actions;
    std::vector<PARSE_CONSEQUENT> else_actions;
};

struct PARSE_TRANSITION {
    int line = 0;
    TRANSITION_KIND kind = TRANSITION_TRANSITION;
    SYMBOL name = 0;
    SYMBOL label = 0;
    int law = 0; // 0 = unknown law
    std::vector<EXPR_NUMBER> law_parameters;
    std::vector<PARSE_CONSEQUENT> inducing;
};

struct PARSE_OCCURRENCE {
    SYMBOL name = 0;
    SYMBOL object = 0;
    SYMBOL label = 0;
    int line = 0;
    RECORD_NUMBER group_set = 0;
    EXPR_NUMBER condition = 0;                 // 0: always possible
    std::vector<PARSE_TRANSITION> transitions; // several only with OU_BIEN
};

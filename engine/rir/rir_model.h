/// @file
/// The tables of a compiled model as loaded from a RIR file: the numbered form of the model
/// container's records, on which the engine and the fault-tree generator work.
#pragma once

#include "foundations/symbol_tab.h"
#include "frontend/model/model_codes.h"
#include "frontend/model/parse_expr.h"
#include "frontend/model/parse_records.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct RIR_SYSTEM {
    SYMBOL name = 0;
    SYMBOL label = 0;
    std::vector<RECORD_NUMBER> equations;
};

struct RIR_TERM {
    RECORD_NUMBER object = 0;
    RECORD_NUMBER attribute = 0;
    EXPR_NUMBER coefficient = 0;
};

struct RIR_EQUATION {
    SYMBOL name = 0;
    SYMBOL object = 0;
    SYMBOL label = 0;
    std::int32_t linear = 0;
    EXPR_NUMBER condition = 0;
    EXPR_NUMBER right_hand_side = 0; // 0: the constant part is 0.0
    std::vector<RIR_TERM> terms;
};

struct RIR_ATTRIBUTE {
    SYMBOL name = 0;
    SYMBOL label = 0;
    EXPR_NUMBER value = 0;
    std::int32_t domain = DOMAIN_NONE;
    std::uint8_t nature = NATURE_ATTRIBUT;
    std::uint8_t variable = 0;
    std::uint8_t reinitialised = 0;
    std::vector<SYMBOL> symbolic_values; // domain 5 only
};

struct RIR_INTERFACE {
    SYMBOL name = 0;
    std::vector<RECORD_NUMBER> objects;
};

struct RIR_OBJECT {
    SYMBOL name = 0;
    SYMBOL type = 0;
    SYMBOL description = 0;
    std::vector<RIR_ATTRIBUTE> attributes;
    std::vector<RIR_INTERFACE> interfaces;
};

struct RIR_STEP {
    EXPR_NUMBER condition = 0;
    std::int32_t turn_count = 0;
    SYMBOL label = 0;
    std::vector<SYMBOL> names;
    std::vector<RECORD_NUMBER> rules;
};

struct RIR_INTERACTION {
    SYMBOL name = 0;
    SYMBOL object = 0;
    SYMBOL label = 0;
    RECORD_NUMBER group_set = 0;
    EXPR_NUMBER condition = 0;
    std::vector<RECORD_NUMBER> then_actions;
    std::vector<RECORD_NUMBER> else_actions;
};

struct RIR_TRANSITION {
    SYMBOL name = 0;
    SYMBOL label = 0;
    std::int32_t kind = TRANSITION_TRANSITION;
    std::vector<EXPR_NUMBER> law_parameters;
    std::vector<RECORD_NUMBER> inducing;
};

struct RIR_OCCURRENCE {
    SYMBOL name = 0;
    SYMBOL object = 0;
    SYMBOL label = 0;
    RECORD_NUMBER group_set = 0;
    EXPR_NUMBER condition = 0;
    std::int32_t law = 0; // the law of the first transition
    std::vector<RIR_TRANSITION> transitions;
};

struct RIR_GROUP {
    SYMBOL name = 0;
    SYMBOL label = 0;
    /// One byte per group set of the model (index 0 for set 1): 1 when the set holds the group.
    std::vector<std::uint8_t> membership;
};

struct RIR_GROUP_SET {
    std::vector<RECORD_NUMBER> groups;
};

/// The optional auxiliary table some model files carry; kept with the model, used by nothing.
struct RIR_AUX_RECORD {
    std::int32_t code = 0;
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> second;
    std::vector<double> values;
};
struct RIR_AUX_TABLE {
    std::vector<double> values;
    std::vector<RIR_AUX_RECORD> records;
};

/// One analysis target of the optional table: four integers.
struct RIR_ANALYSIS_TARGET {
    std::int32_t words[4] = {0, 0, 0, 0};
};

/// Byte offset and length of each of the 14 sections of a file.
struct RIR_DIRECTORY {
    static constexpr int section_count = 14;
    std::uint32_t offset[section_count] = {};
    std::uint32_t length[section_count] = {};
};

/// The names of (object number, attribute number) in a loaded model's objects; 0 for what
/// the numbers do not designate.
void rir_attribute_names(const std::vector<RIR_OBJECT>& objects, std::uint32_t object,
                         std::uint32_t attribute, SYMBOL& object_name, SYMBOL& attribute_name);

/// The compiled expressions of a loaded model; attribute references are named from the
/// model's objects.
class RIR_EXPR_TAB : public TLV_EXPR_TAB {
public:
    RIR_EXPR_TAB(const SYMBOL_TAB& symbols, const std::vector<RIR_OBJECT>& objects)
        : TLV_EXPR_TAB(1000, &symbols), objects_(objects) {}

    void attribute_names(std::uint32_t object, std::uint32_t attribute, SYMBOL& object_name,
                         SYMBOL& attribute_name) const override;

private:
    const std::vector<RIR_OBJECT>& objects_;
};

class RIR_MODEL {
public:
    RIR_MODEL() = default;
    RIR_MODEL(const RIR_MODEL&) = delete;
    RIR_MODEL& operator=(const RIR_MODEL&) = delete;
    virtual ~RIR_MODEL() = default;

    SYMBOL_TAB symbols;
    std::int32_t bucket_count = SYMBOL_TAB::bucket_count; // as read from the file
    std::vector<RIR_OBJECT> objects;
    RIR_EXPR_TAB expressions{symbols, objects};
    std::vector<RIR_SYSTEM> systems;
    std::vector<RIR_EQUATION> equations;
    std::vector<TLV_AFFECTATION> actions;
    std::vector<RIR_STEP> steps;
    std::vector<RIR_INTERACTION> interactions;
    std::vector<RIR_OCCURRENCE> occurrences;
    std::vector<RIR_GROUP> groups;
    std::vector<RIR_GROUP_SET> group_sets;
    RIR_DIRECTORY directory;

    // The optional sections, read by the debugger only.
    RIR_AUX_TABLE aux;
    std::vector<RIR_ANALYSIS_TARGET> analysis_targets;

    /// Number of the first object of that name; 0 when none.
    RECORD_NUMBER object_number(SYMBOL name) const;
    /// To be called when objects were replaced or renamed in place, so that `object_number`
    /// does not answer from the names they had.
    void objects_changed() { indexed_objects_ = unindexed; }

private:
    // Names to object numbers, made again when the number of objects changed or an entry no
    // longer names its object: every gate label of a fault tree looks its object up, and a
    // scan would cost the model's size each time.
    static constexpr std::size_t unindexed = ~std::size_t{0};
    mutable std::unordered_map<SYMBOL, RECORD_NUMBER> object_index_;
    mutable std::size_t indexed_objects_ = unindexed;
};

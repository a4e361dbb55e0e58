/// @file
/// Expression tables: parse-time nodes built by the parser, and the compiled nodes stored in
/// compiled models and evaluated by the engine.
#pragma once

#include <cstdint>
#include <vector>

#include "foundations/symbol_tab.h"
#include "frontend/block_table.h"
#include "frontend/parse_records.h"

/// Kind of a parse-time operand.
enum PARSE_OPERAND_KIND : std::uint8_t {
    OPERAND_NONE = 0,
    OPERAND_CONSTANT = 1,
    OPERAND_NODE = 3,       // reference to another parse-time node
    OPERAND_IDENTIFIER = 6, // object name (0 when none) and attribute name
    OPERAND_INVALID = 7,
};

struct NAME_PAIR {
    SYMBOL object;
    SYMBOL attribute;
};

/// The 8-byte payload of a parse-time operand, read according to its kind and domain.
union OPERAND_PAYLOAD {
    std::uint64_t raw;
    std::uint8_t boolean;
    std::int32_t integer;
    double real;
    SYMBOL symbol;
    EXPR_NUMBER node;
    NAME_PAIR names;
};

struct PARSE_OPERAND {
    std::uint8_t kind = OPERAND_NONE;
    OPERAND_PAYLOAD payload{0};
    int line = 0;
    /// Constants carry their domain from the start; other kinds get theirs from typing.
    std::int32_t domain = DOMAIN_NONE;
};

/// A parse-time node; a node with one operand keeps `operand2` of kind OPERAND_NONE.
struct PARSE_EXPR {
    std::uint16_t code = 0;
    std::int32_t domain = DOMAIN_NONE;
    PARSE_OPERAND operand1;
    PARSE_OPERAND operand2;
    int line = 0;
};

/// Form of a compiled operand.
enum class OperandForm : std::uint8_t {
    Constant = 1,
    AttributeRef = 2,
    ExprNumber = 3,
    ExprLink = 4,  // made only by the engine when it links a model
    ValueSlot = 5, // made only by the engine when it links a model
    None = 7,
};

struct ATTRIBUTE_REF {
    std::uint32_t object;
    std::uint32_t attribute;
};

union TLV_OPERAND_PAYLOAD {
    std::uint64_t raw;
    std::uint8_t boolean;
    std::int32_t integer;
    double real;
    SYMBOL symbol;
    ATTRIBUTE_REF attribute;
    EXPR_NUMBER node;
    const void* link;
};

struct TLV_OPERAND {
    OperandForm form = OperandForm::None;
    TLV_OPERAND_PAYLOAD payload{0};
};

/// A compiled node; its code is always a typed operator code (0 to 83).
struct TLV_EXPR {
    std::uint16_t code = 0;
    TLV_OPERAND operand1;
    TLV_OPERAND operand2;
};

/// Compiled nodes numbered from 1.
class TLV_EXPR_TAB {
public:
    explicit TLV_EXPR_TAB(std::size_t capacity = 1000) { nodes_.reserve(capacity); }
    virtual ~TLV_EXPR_TAB() = default;

    std::size_t size() const { return nodes_.size(); }
    EXPR_NUMBER add(const TLV_EXPR& node) {
        nodes_.push_back(node);
        return static_cast<EXPR_NUMBER>(nodes_.size());
    }
    TLV_EXPR& operator[](EXPR_NUMBER number) { return nodes_[number - 1]; }
    const TLV_EXPR& operator[](EXPR_NUMBER number) const { return nodes_[number - 1]; }
    bool valid(EXPR_NUMBER number) const { return number >= 1 && number <= nodes_.size(); }
    void truncate(std::size_t count) {
        if (count < nodes_.size())
            nodes_.resize(count);
    }
    void clear() { nodes_.clear(); }

protected:
    std::vector<TLV_EXPR> nodes_;
};

/// The front end's compiled table.
class PARSE_TLV_EXPR_TAB : public TLV_EXPR_TAB {
public:
    PARSE_TLV_EXPR_TAB(SYMBOL_TAB& symbols, std::size_t capacity)
        : TLV_EXPR_TAB(capacity), symbols_(symbols) {}

protected:
    SYMBOL_TAB& symbols_;
};

/// Parse-time nodes of one model (or of a user expression), with their compiled form.
class PARSE_EXPR_TAB {
public:
    static constexpr std::size_t model_block_size = 1000;

    /// Fold level 0: no folding; 1: operators applied to literals; 2: also constants and law
    /// parameters replaced by their values.
    PARSE_EXPR_TAB(SYMBOL_TAB& symbols, std::size_t block_size, int fold_level);
    virtual ~PARSE_EXPR_TAB() = default;
    PARSE_EXPR_TAB(const PARSE_EXPR_TAB&) = delete;
    PARSE_EXPR_TAB& operator=(const PARSE_EXPR_TAB&) = delete;

    std::size_t size() const { return nodes_.size(); }
    PARSE_EXPR& node(EXPR_NUMBER number) { return nodes_[number]; }
    const PARSE_EXPR& node(EXPR_NUMBER number) const { return nodes_[number]; }
    bool valid(EXPR_NUMBER number) const { return nodes_.valid(number); }
    /// Appends a node; gives its number.
    EXPR_NUMBER add_node(const PARSE_EXPR& node) {
        return static_cast<EXPR_NUMBER>(nodes_.add(node));
    }

    PARSE_TLV_EXPR_TAB& compiled() { return compiled_; }
    const PARSE_TLV_EXPR_TAB& compiled() const { return compiled_; }

    int fold_level() const { return fold_level_; }
    bool uses_sequence_functions() const { return sequence_functions_ != 0; }

    /// The model's objects, for identifier resolution while typing.
    void set_objects(std::vector<PARSE_OBJECT>* objects) { objects_ = objects; }

    /// Remembers the node counts and the sequence-function flag; `rollback` forgets what was
    /// added since.
    void mark();
    void rollback();
    void clear();

protected:
    SYMBOL_TAB& symbols_;
    BLOCTAB<PARSE_EXPR> nodes_;
    std::uint8_t fold_level_;
    std::uint8_t sequence_functions_ = 0;
    std::vector<PARSE_OBJECT>* objects_ = nullptr;
    RECORD_NUMBER current_object_ = 0;
    RECORD_NUMBER global_object_ = 0;
    int typing_operator_ = -1;
    PARSE_TLV_EXPR_TAB compiled_;

    std::size_t mark_nodes_ = 0;
    std::size_t mark_compiled_ = 0;
    std::uint8_t mark_sequence_functions_ = 0;
};

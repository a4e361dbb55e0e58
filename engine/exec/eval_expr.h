/// @file
/// The engine's expression table: a model's compiled expressions bound to its objects and
/// attribute records, with the linking that turns numbered references into direct ones.
#pragma once

#include <vector>

#include "exec/attr_values.h"
#include "frontend/parse_expr.h"
#include "rir/rir_model.h"

/// Expressions are evaluated by direct recursion down to this many nested nodes and on an
/// explicit work stack below, so that the depth of an expression costs memory, not machine
/// stack.
constexpr int defaultDirectEvaluationDepth = 64;
/// Changes that depth for the whole process; 0 puts every evaluation on the work stack (the
/// two ways give the same values, messages and draws).
void setDirectEvaluationDepth(int depth);
int directEvaluationDepth();

class EVAL_EXPR_TAB : public TLV_EXPR_TAB {
public:
    EVAL_EXPR_TAB(const SYMBOL_TAB& symbols, const std::vector<RIR_OBJECT>& objects,
                  ATTRIBUTE_TABLE& attributes);
    EVAL_EXPR_TAB(const EVAL_EXPR_TAB&) = delete;
    EVAL_EXPR_TAB& operator=(const EVAL_EXPR_TAB&) = delete;

    /// Slot 0: object and attribute names from the model's objects.
    void attribute_names(std::uint32_t object, std::uint32_t attribute, SYMBOL& object_name,
                         SYMBOL& attribute_name) const override;

    /// Replaces the nodes by a copy of `source`'s, numbers unchanged, nothing linked.
    void assign(const TLV_EXPR_TAB& source);

    /// Appends a node. When the table must grow, the links already made are carried over to
    /// the new storage, so expressions added after `linkReferences` (the debugger's) never
    /// leave a dangling link. Adding through the base class would not do this.
    EXPR_NUMBER add(const TLV_EXPR& node);

    /// For every operand of every node: `ExprNumber` becomes `ExprLink` to the same node and,
    /// with `resolveAttributes`, `AttributeRef` becomes `ValueSlot` at the attribute's value
    /// location (attribute number in the upper, object number in the lower 16 bits of the
    /// companion word). Operands already linked stay as they are. False (after an assertion
    /// line) when an operand names no node or attribute; the others are linked all the same.
    bool linkReferences(bool resolveAttributes);

    ATTRIBUTE_TABLE& attributes() { return attributes_; }
    const ATTRIBUTE_TABLE& attributes() const { return attributes_; }
    const std::vector<RIR_OBJECT>& objects() const { return objects_; }
    const SYMBOL_TAB& symbols() const { return symbols_; }

    /// The text of an attribute's own name.
    const char* attributeName(const ATTRIBUTE_INFO& attribute) const;
    /// The text of the name of an attribute's object.
    const char* objectName(const ATTRIBUTE_INFO& attribute) const;

private:
    const SYMBOL_TAB& symbols_;
    const std::vector<RIR_OBJECT>& objects_;
    ATTRIBUTE_TABLE& attributes_;
    bool linked_ = false; // some operand holds an ExprLink
};

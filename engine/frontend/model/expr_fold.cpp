/// @file
/// Constant folding of typed trees, with the arithmetic the engine evaluates with.
#include "foundations/error_reporter.h"
#include "frontend/model/expr_arith.h"
#include "frontend/model/parse_expr.h"

#include <cmath>

namespace {

// Reduces a typed tree from the leaves up, replacing a node whose operands are constants by a
// value node that holds the result. fold_expression drives the walk; for a node whose children are
// done it first pulls constants into the operands with inline_constant, then lets fold_node
// compute. Results are written into the node in place, so node numbers held by parents stay valid
// and no node is added. The tree must be typed beforehand, because the operator code alone decides
// which payload member is read.
bool boolean_of(const PARSE_OPERAND& o) {
    return o.payload.boolean != 0;
}
std::int32_t integer_of(const PARSE_OPERAND& o) {
    return o.payload.integer;
}
double real_of(const PARSE_OPERAND& o) {
    return o.payload.real;
}
SYMBOL symbol_of(const PARSE_OPERAND& o) {
    return o.payload.symbol;
}

/// The element a ?= test selects: 1-based; out of range selects the last element.
const PARSE_OPERAND& selected(const std::vector<const PARSE_OPERAND*>& elements,
                              std::int32_t index) {
    // With three elements, index 2 gives the second, while 0, -1 and 4 give the third. The test
    // for index < 1 comes first so that a negative index is not turned into a huge unsigned one.
    // The list must not be empty.
    if (index < 1 || static_cast<std::size_t>(index) > elements.size())
        return *elements.back();
    return *elements[static_cast<std::size_t>(index) - 1];
}

} // namespace

// A node counts as constant when it is a value node directly holding a constant; an operator over
// constants does not count until fold_node has rewritten it. On false the output argument is left
// untouched.
bool PARSE_EXPR_TAB::constant_value(EXPR_NUMBER number, PARSE_OPERAND& constant) const {
    if (!nodes_.valid(number))
        return false;
    const PARSE_EXPR& n = nodes_[number];
    if (!is_value_code(n.code) || n.operand1.kind != OPERAND_CONSTANT)
        return false;
    constant = n.operand1;
    return true;
}

// Finds the attribute an identifier stands for, or null. Without an object name the search starts
// in the current object, so current_object_ must be the one the expression belongs to.
const PARSE_ATTRIBUTE* PARSE_EXPR_TAB::attribute_of(const PARSE_OPERAND& identifier) const {
    const NAME_PAIR& names = identifier.payload.names;
    const PARSE_OBJECT* object = names.object != 0 ? object_named(names.object) : current_object_;
    // in_global was set when the identifier was typed and overrides the object chosen above, so
    // that folding reads the attribute typing resolved. Object and attribute numbers are 1-based,
    // hence the - 1 in the indexing.
    if (identifier.in_global != 0 && objects_ != nullptr && global_object_ >= 1 &&
        global_object_ <= objects_->size())
        object = &(*objects_)[global_object_ - 1];
    if (object != nullptr) {
        if (RECORD_NUMBER a = attribute_named(*object, names.attribute))
            return &object->attributes[a - 1];
    }
    // An unqualified name not found so far gets a second chance in the global object; a name
    // qualified with an object does not.
    if (names.object == 0 && objects_ != nullptr && global_object_ >= 1 &&
        global_object_ <= objects_->size()) {
        const PARSE_OBJECT& global = (*objects_)[global_object_ - 1];
        if (RECORD_NUMBER a = attribute_named(global, names.attribute))
            return &global.attributes[a - 1];
    }
    return nullptr;
}

// Replaces an operand by the constant it leads to: a child node already folded to a value, or,
// from fold level 2 on, an attribute of one of two constant natures. The attribute's own
// expression is not folded here, so it helps only if it is already a value node.
void PARSE_EXPR_TAB::inline_constant(PARSE_OPERAND& operand) const {
    PARSE_OPERAND constant;
    if (operand.kind == OPERAND_NODE) {
        if (!constant_value(operand.payload.node, constant))
            return;
    } else if (operand.kind == OPERAND_IDENTIFIER && fold_level_ >= 2) {
        const PARSE_ATTRIBUTE* attribute = attribute_of(operand);
        if (attribute == nullptr ||
            (attribute->nature != NATURE_CONSTANTE && attribute->nature != NATURE_PARAMETRE_LOI) ||
            !constant_value(attribute->value, constant))
            return;
    } else {
        return;
    }
    // Keeps the line of the place of use, not the line where the constant was defined.
    constant.line = operand.line;
    operand = constant;
}

// Returns whether the root is a constant afterwards; false is a normal outcome and not an error.
// At level 0 nothing is rewritten and the root is only examined.
bool PARSE_EXPR_TAB::fold_expression(EXPR_NUMBER root) {
    PARSE_OPERAND constant;
    if (!nodes_.valid(root))
        return false;
    if (fold_level_ == 0)
        return constant_value(root, constant);
    struct FRAME {
        EXPR_NUMBER node;
        int stage;
    };
    // An explicit stack gives a post-order walk whose depth costs heap, not machine stack. Stage 0
    // visits operand1, stage 1 operand2, and stage 2 folds the node itself.
    std::vector<FRAME> stack{FRAME{root, 0}};
    while (!stack.empty()) {
        FRAME& f = stack.back();
        PARSE_EXPR& n = nodes_[f.node];
        if (f.stage == 0 && !is_typed_code(n.code)) {
            report_assertion("parse_expr", __LINE__, "cannot_resolve_code");
            stack.pop_back();
            continue;
        }
        if (f.stage < 2) {
            const PARSE_OPERAND& operand = f.stage == 0 ? n.operand1 : n.operand2;
            // Advanced before the push below, since push_back may move the frames and leave f
            // dangling.
            ++f.stage;
            if (operand.kind == OPERAND_NODE && nodes_.valid(operand.payload.node))
                stack.push_back(FRAME{operand.payload.node, 0});
            continue;
        }
        // Inlining has to come before fold_node, which looks at constant operands and does not
        // follow a value node or an identifier.
        inline_constant(n.operand1);
        inline_constant(n.operand2);
        fold_node(n);
        stack.pop_back();
    }
    return constant_value(root, constant);
}

// Computes one node if its operands permit, and leaves it unchanged on false. A failing operation,
// such as a division by zero, reports its error here and is still folded, to the neutral 0.
bool PARSE_EXPR_TAB::fold_node(PARSE_EXPR& n) {
    int code = n.code;
    // Lists are folded with the operator that reads them (AU_MOINS, ?=); the random and
    // sequence-dependent functions are never folded.
    if (code >= OP_RAND || is_list_code(code))
        return false;
    const TLV_OPERATOR& row = operator_row(code);
    const PARSE_OPERAND& a = n.operand1;
    const PARSE_OPERAND& b = n.operand2;
    // There is no short cut on one operand: an AND with a constant false and an unknown operand is
    // left as it is.
    if (a.kind != OPERAND_CONSTANT)
        return false;

    // Constants of the second operand in source order. The pointers lead into the node table,
    // which does not grow during folding.
    std::vector<const PARSE_OPERAND*> elements;
    if (row.arity >= 2) {
        // The second operand is a constant or a list of constants.
        std::vector<const PARSE_OPERAND*> pending{&b};
        while (!pending.empty()) {
            const PARSE_OPERAND* o = pending.back();
            pending.pop_back();
            if (o->kind == OPERAND_NODE && nodes_.valid(o->payload.node) &&
                is_list_code(nodes_[o->payload.node].code)) {
                const PARSE_EXPR& list = nodes_[o->payload.node];
                // operand2 is pushed first so that operand1 is popped first; selected() depends on
                // this left-to-right order.
                pending.push_back(&list.operand2);
                pending.push_back(&list.operand1);
            } else if (o->kind == OPERAND_CONSTANT) {
                elements.push_back(o);
            } else {
                // One unknown element stops the folding, even when a ?= test would select another
                // element that is known.
                return false;
            }
        }
        // Other operators take exactly one constant on the right, so a list there is not folded.
        bool reads_list = code == OP_AT_LEAST || row.arity == 3;
        if (!reads_list && (b.kind != OPERAND_CONSTANT))
            return false;
    }

    OPERAND_PAYLOAD v{0};
    switch (code) {
    case OP_BOOLEAN_VALUE:
        v.boolean = boolean_of(a);
        break;
    case OP_BOOLEAN_TO_INTEGER:
        v.integer = boolean_of(a) ? 1 : 0;
        break;
    case OP_BOOLEAN_TO_REAL:
        v.real = boolean_of(a) ? 1.0 : 0.0;
        break;
    case OP_BOOLEAN_EQ:
        v.boolean = boolean_of(a) == boolean_of(b);
        break;
    case OP_BOOLEAN_NE:
        v.boolean = boolean_of(a) != boolean_of(b);
        break;
    case OP_AND:
        v.boolean = boolean_of(a) && boolean_of(b);
        break;
    case OP_OR:
        v.boolean = boolean_of(a) || boolean_of(b);
        break;
    case OP_NOT:
        v.boolean = !boolean_of(a);
        break;
    // Typing has turned the booleans into 0 or 1, so the sum counts the true ones: at least 2 of
    // (true, false, true) sums to 2 and gives true.
    case OP_AT_LEAST: {
        std::int32_t sum = 0;
        for (const PARSE_OPERAND* e : elements)
            sum = tlv_int_add(sum, integer_of(*e));
        v.boolean = sum >= integer_of(a);
        break;
    }
    case OP_BOOLEAN_SELECT:
        v.boolean = boolean_of(selected(elements, integer_of(a)));
        break;
    case OP_INTEGER_VALUE:
        v.integer = integer_of(a);
        break;
    case OP_INTEGER_TO_REAL:
        v.real = static_cast<double>(integer_of(a));
        break;
    case OP_INTEGER_MUL:
        v.integer = tlv_int_mul(integer_of(a), integer_of(b));
        break;
    case OP_INTEGER_ADD:
        v.integer = tlv_int_add(integer_of(a), integer_of(b));
        break;
    case OP_INTEGER_SUB:
        v.integer = tlv_int_sub(integer_of(a), integer_of(b));
        break;
    case OP_INTEGER_MOD:
        v.integer = tlv_int_remainder(integer_of(a), integer_of(b));
        break;
    case OP_INTEGER_NEG:
        v.integer = tlv_int_neg(integer_of(a));
        break;
    case OP_INTEGER_EQ:
        v.boolean = integer_of(a) == integer_of(b);
        break;
    case OP_INTEGER_NE:
        v.boolean = integer_of(a) != integer_of(b);
        break;
    case OP_INTEGER_LT:
        v.boolean = integer_of(a) < integer_of(b);
        break;
    case OP_INTEGER_LE:
        v.boolean = integer_of(a) <= integer_of(b);
        break;
    case OP_INTEGER_GT:
        v.boolean = integer_of(a) > integer_of(b);
        break;
    case OP_INTEGER_GE:
        v.boolean = integer_of(a) >= integer_of(b);
        break;
    case OP_INTEGER_SELECT:
        v.integer = integer_of(selected(elements, integer_of(a)));
        break;
    case OP_INTEGER_MIN:
        v.integer = tlv_int_min(integer_of(a), integer_of(b));
        break;
    case OP_INTEGER_MAX:
        v.integer = tlv_int_max(integer_of(a), integer_of(b));
        break;
    case OP_INTEGER_ABS:
        v.integer = tlv_int_abs(integer_of(a));
        break;
    case OP_FACT:
        v.integer = tlv_fact(integer_of(a));
        break;
    case OP_LNFACT:
        v.real = tlv_lnfact(integer_of(a));
        break;
    case OP_REAL_VALUE:
        v.real = real_of(a);
        break;
    case OP_CEIL:
        v.integer = tlv_ceil(real_of(a));
        break;
    case OP_FLOOR:
        v.integer = tlv_floor(real_of(a));
        break;
    case OP_NINT:
        v.integer = tlv_nint(real_of(a));
        break;
    case OP_REAL_MUL:
        v.real = real_of(a) * real_of(b);
        break;
    case OP_REAL_DIV:
        v.real = tlv_real_divide(real_of(a), real_of(b));
        break;
    case OP_REAL_ADD:
        v.real = real_of(a) + real_of(b);
        break;
    case OP_REAL_SUB:
        v.real = real_of(a) - real_of(b);
        break;
    case OP_POWER:
        v.real = tlv_power(real_of(a), real_of(b));
        break;
    case OP_REAL_NEG:
        v.real = -real_of(a);
        break;
    case OP_REAL_EQ:
        v.boolean = real_of(a) == real_of(b);
        break;
    case OP_REAL_NE:
        v.boolean = real_of(a) != real_of(b);
        break;
    case OP_REAL_LT:
        v.boolean = real_of(a) < real_of(b);
        break;
    case OP_REAL_LE:
        v.boolean = real_of(a) <= real_of(b);
        break;
    case OP_REAL_GT:
        v.boolean = real_of(a) > real_of(b);
        break;
    case OP_REAL_GE:
        v.boolean = real_of(a) >= real_of(b);
        break;
    case OP_REAL_SELECT:
        v.real = real_of(selected(elements, integer_of(a)));
        break;
    case OP_REAL_MIN:
        v.real = tlv_real_min(real_of(a), real_of(b));
        break;
    case OP_REAL_MAX:
        v.real = tlv_real_max(real_of(a), real_of(b));
        break;
    case OP_REAL_ABS:
        v.real = std::fabs(real_of(a));
        break;
    case OP_SIN:
        v.real = std::sin(real_of(a));
        break;
    case OP_COS:
        v.real = std::cos(real_of(a));
        break;
    case OP_TAN:
        v.real = std::tan(real_of(a));
        break;
    case OP_ATAN:
        v.real = std::atan(real_of(a));
        break;
    case OP_EXP:
        v.real = std::exp(real_of(a));
        break;
    case OP_LN:
        v.real = tlv_ln(real_of(a));
        break;
    case OP_LOG:
        v.real = tlv_log10(real_of(a));
        break;
    case OP_SQRT:
        v.real = tlv_sqrt(real_of(a));
        break;
    case OP_SYMBOL_VALUE:
        v.symbol = symbol_of(a);
        break;
    case OP_SYMBOL_EQ:
        v.boolean = symbol_of(a) == symbol_of(b);
        break;
    case OP_SYMBOL_NE:
        v.boolean = symbol_of(a) != symbol_of(b);
        break;
    case OP_SYMBOL_SELECT:
        v.symbol = symbol_of(selected(elements, integer_of(a)));
        break;
    default:
        report_assertion("parse_expr", __LINE__, "cannot_resolve_code");
        return false;
    }

    // The result is built apart because a and b refer to the operands of n, which are overwritten
    // below.
    PARSE_OPERAND result;
    result.kind = OPERAND_CONSTANT;
    result.payload = v;
    result.line = n.line;
    result.domain = row.result;
    n.code = static_cast<std::uint16_t>(value_code(row.result));
    n.domain = row.result;
    n.operand1 = result;
    // Dropping operand2 detaches a folded list from this node; the list's nodes stay in the table.
    n.operand2 = PARSE_OPERAND{};
    return true;
}

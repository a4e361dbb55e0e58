/// @file
/// Typing of parse-time trees: untyped operators become typed ones, with conversion nodes
/// where a narrower numeric operand meets a wider one.
#include "foundations/error_reporter.h"
#include "foundations/process.h"
#include "frontend/model/parse_expr.h"
#include "frontend/model/work_vector.h"

#include <algorithm>

namespace {

// Gives each parse-time node an operand domain and a typed operator, working from the leaves up on
// an explicit stack. type_expression drives the walk, start_operand and finish_operand fetch the
// operand domains, and apply_rule picks the typed code from the table in typing_rule, adding
// conversion nodes where a wider domain is needed. A list is typed according to the operator
// around it, kept in typing_operator_. A failure marks the node with DOMAIN_ERROR, which its
// parents pass on without a second message. check_domain adds the test against an expected domain
// and the folding, and the check_and_compile functions then compile the result.
enum class RULE {
    none,
    wrapper,
    binary,
    unary,
    numeric_unary,
    list,
    at_least,
    select,
    min_max,
    no_operand,
    random_law,
};

/// How an untyped operator is typed, and its typed codes for symbolic, boolean, integer and
/// real operands (-1: not allowed).
struct TYPING_RULE {
    // Selects the branch of apply_rule; the codes below matter only to the branches that read
    // them.
    RULE rule;
    int symbol_code;
    int boolean_code;
    int integer_code;
    int real_code;
};

// Maps an untyped code to its rule. Where all four codes are -1, the branch in apply_rule chooses
// the typed code itself.
TYPING_RULE typing_rule(int code) {
    constexpr int no = -1;
    switch (code) {
    case UOP_WRAPPER:
        return {RULE::wrapper, OP_SYMBOL_VALUE, OP_BOOLEAN_VALUE, OP_INTEGER_VALUE, OP_REAL_VALUE};
    // The product of two booleans is their AND; a boolean with a number is widened and multiplied.
    case UOP_MUL:
        return {RULE::binary, no, OP_AND, OP_INTEGER_MUL, OP_REAL_MUL};
    // With no integer code, integers are converted first, so 1 / 2 gives 0.5.
    case UOP_DIV:
        return {RULE::binary, no, no, no, OP_REAL_DIV};
    case UOP_ADD:
        return {RULE::binary, no, no, OP_INTEGER_ADD, OP_REAL_ADD};
    case UOP_SUB:
        return {RULE::binary, no, no, OP_INTEGER_SUB, OP_REAL_SUB};
    case UOP_NEG:
        return {RULE::unary, no, no, OP_INTEGER_NEG, OP_REAL_NEG};
    case UOP_EQ:
        return {RULE::binary, OP_SYMBOL_EQ, OP_BOOLEAN_EQ, OP_INTEGER_EQ, OP_REAL_EQ};
    case UOP_NE:
        return {RULE::binary, OP_SYMBOL_NE, OP_BOOLEAN_NE, OP_INTEGER_NE, OP_REAL_NE};
    case UOP_LT:
    case UOP_LE:
    case UOP_GT:
    case UOP_GE:
        // The offset needs LT, LE, GT and GE to stand in the same order in the untyped, integer
        // and real codes. Inserting a code in one group alone would silently shift the others.
        return {RULE::binary, no, no, OP_INTEGER_LT + (code - UOP_LT),
                OP_REAL_LT + (code - UOP_LT)};
    case UOP_AND:
        return {RULE::binary, no, OP_AND, no, no};
    case UOP_OR:
        return {RULE::binary, no, OP_OR, no, no};
    case UOP_NOT:
        return {RULE::unary, no, OP_NOT, no, no};
    case UOP_AT_LEAST:
        return {RULE::at_least, no, no, no, no};
    case UOP_LIST:
        return {RULE::list, no, no, no, no};
    case UOP_MOD:
        return {RULE::binary, no, no, OP_INTEGER_MOD, no};
    case UOP_POWER:
        return {RULE::binary, no, no, no, OP_POWER};
    case UOP_SELECT:
        return {RULE::select, no, no, no, no};
    case UOP_MIN:
    case UOP_MAX:
        return {RULE::min_max, no, no, no, no};
    case UOP_ABS:
        return {RULE::unary, no, no, OP_INTEGER_ABS, OP_REAL_ABS};
    case UOP_FACT:
        return {RULE::unary, no, no, OP_FACT, no};
    case UOP_LNFACT:
        return {RULE::unary, no, no, OP_LNFACT, no};
    // For a numeric_unary rule the integer column holds the rounding operator, although its
    // operand is converted to real.
    case UOP_NINT:
        return {RULE::numeric_unary, no, no, OP_NINT, no};
    case UOP_CEIL:
        return {RULE::numeric_unary, no, no, OP_CEIL, no};
    case UOP_FLOOR:
        return {RULE::numeric_unary, no, no, OP_FLOOR, no};
    case UOP_RAND:
    case UOP_CURRENT_DATE:
        return {RULE::no_operand, no, no, no, no};
    case UOP_INTEGRAL:
        return {RULE::unary, no, no, no, OP_INTEGRAL};
    case UOP_ALREADY_REALIZED:
        return {RULE::unary, no, OP_ALREADY_REALIZED, no, no};
    case UOP_STATE_TIME:
        return {RULE::unary, no, OP_STATE_TIME, no, no};
    default:
        // As with the comparisons, both function ranges must keep the same order from SIN to SQRT.
        if (code >= UOP_SIN && code <= UOP_SQRT)
            return {RULE::unary, no, no, no, OP_SIN + (code - UOP_SIN)};
        if (code >= UOP_RAND_EXP && code <= UOP_RAND_BETA)
            return {RULE::random_law, no, no, no, no};
        return {RULE::none, no, no, no, no};
    }
}

bool symbolic(int domain) {
    return is_symbolic_domain(domain);
}

/// Operands an operator needs; the parser builds a bare function name without any.
int needed_operands(RULE rule) {
    switch (rule) {
    case RULE::binary:
    case RULE::at_least:
    case RULE::select:
    case RULE::list:
        // A MIN or MAX takes a single operand, which may be a list.
        return 2;
    case RULE::wrapper:
    case RULE::unary:
    case RULE::numeric_unary:
    case RULE::min_max:
        return 1;
    // Operators without operands and random laws count their arguments in their own branches of
    // apply_rule.
    default:
        return 0;
    }
}

} // namespace

// A long sum is typed through a stack as deep as its terms: 12 bytes a frame.
struct PARSE_EXPR_TAB::TYPING_FRAME {
    // A number and not a pointer to the node.
    EXPR_NUMBER node;
    int context_depth;           // reporter depth to return to; -1 when no context was pushed
    std::int16_t saved_operator; // an operator code, or -1
    // 0 before the first operand, 1 while it is being typed, 2 while the second one is.
    std::uint8_t stage : 2;
    bool list_argument : 1; // MIN/MAX: the argument is a list (else a single argument)
    bool skip_operands : 1; // RAND, DATE_COURANTE: operands are refused, not typed
};

// Types the tree under root in place and returns the root's domain, DOMAIN_ERROR on failure. The
// owner is the object in which unqualified names are resolved. Node numbers do not change, so the
// caller's root stays valid.
int PARSE_EXPR_TAB::type_expression(EXPR_NUMBER root, const PARSE_OBJECT* owner) {
    if (!nodes_.valid(root)) {
        report_assertion("parse_expr", __LINE__, "incorrect_domain");
        return DOMAIN_ERROR;
    }
    // Both members are state shared with identifier_domain and list_rule. They are restored at the
    // end, so an outer typing in progress continues with its own values.
    const PARSE_OBJECT* saved_owner = current_object_;
    int saved_operator = typing_operator_;
    current_object_ = owner;
    typing_operator_ = -1;

    static_assert(sizeof(TYPING_FRAME) == 12);
    // One vector per thread, so typing on two threads does not share a stack.
    static thread_local std::vector<TYPING_FRAME> spare;
    LENT_VECTOR<TYPING_FRAME> lent(spare);
    std::vector<TYPING_FRAME>& stack = lent.items;
    stack.push_back(TYPING_FRAME{root, -1, -1, 0, false, false});
    while (!stack.empty()) {
        // The frame is addressed by index because start_operand may push and move the frames. The
        // node is held by reference while conversions add nodes, which relies on nodes_ keeping
        // its elements in place as it grows.
        std::size_t index = stack.size() - 1;
        PARSE_EXPR& n = nodes_[stack[index].node];
        if (stack[index].stage == 0) {
            // A node typed earlier is not typed again, and its subtree is not visited; a missing
            // domain is filled in from the operator table.
            if (is_typed_code(n.code)) {
                if (n.domain == DOMAIN_NONE)
                    n.domain = operator_row(n.code).result;
                stack.pop_back();
                continue;
            }
            TYPING_FRAME& f = stack[index];
            // Saved before the change so that the enclosing operator is current again once this
            // node's operands are done.
            f.saved_operator = static_cast<std::int16_t>(typing_operator_);
            // A list's elements belong to the operator whose operands are being typed.
            if (n.code != UOP_LIST)
                typing_operator_ = n.code;
            if (n.code == UOP_AT_LEAST) {
                // The depth is read before the push, so that popping to it removes this context
                // and whatever was pushed on top.
                f.context_depth = process_reporter().context_depth();
                process_reporter().push_context(nullptr, 0, "SCAN_in_verifying_operator",
                                                operator_name(n.code));
            }
            // Has to be recorded now: typing the list replaces its UOP_LIST code by a MIN or MAX
            // code, after which it can no longer be recognised.
            f.list_argument = (n.code == UOP_MIN || n.code == UOP_MAX) &&
                              n.operand1.kind == OPERAND_NODE &&
                              nodes_.valid(n.operand1.payload.node) &&
                              nodes_[n.operand1.payload.node].code == UOP_LIST;
            f.skip_operands = n.code == UOP_RAND || n.code == UOP_CURRENT_DATE;
            f.stage = 1;
            // True means a child frame was pushed. The child is typed first, and this frame
            // resumes at stage 1.
            if (!f.skip_operands && start_operand(n.operand1, stack))
                continue;
        }
        // Reached directly when the first operand is a leaf, or on return from its subtree.
        if (stack[index].stage == 1) {
            TYPING_FRAME& f = stack[index];
            if (!f.skip_operands)
                finish_operand(n.operand1);
            // Set before start_operand, because a push there may leave f dangling.
            f.stage = 2;
            if (!f.skip_operands && start_operand(n.operand2, stack))
                continue;
        }
        // Both operands now have their domains. The copy gives apply_rule a frame that does not
        // depend on the stack.
        TYPING_FRAME f = stack[index];
        if (!f.skip_operands)
            finish_operand(n.operand2);
        // Restored before apply_rule. A list did not change the value, so list_rule still sees the
        // operator that owns the list.
        typing_operator_ = f.saved_operator;
        // The context covers messages from within the operands; those of the AU_MOINS node itself
        // are reported after it is removed.
        if (f.context_depth >= 0)
            process_reporter().pop_context(f.context_depth);
        apply_rule(n, f);
        stack.pop_back();
    }

    int domain = nodes_[root].domain;
    current_object_ = saved_owner;
    typing_operator_ = saved_operator;
    return domain;
}

// Returns true only when a child frame was pushed, in which case the operand's domain is set later
// by finish_operand. Leaves get theirs at once.
bool PARSE_EXPR_TAB::start_operand(PARSE_OPERAND& operand, std::vector<TYPING_FRAME>& stack) {
    switch (operand.kind) {
    case OPERAND_NODE:
        if (nodes_.valid(operand.payload.node)) {
            // A tree holds each node once: it is never deeper than the table.
            room_for_push(stack, nodes_.size());
            stack.push_back(TYPING_FRAME{operand.payload.node, -1, -1, 0, false, false});
            return true;
        }
        report_assertion("parse_expr", __LINE__, "nature_cannot_be_solved");
        operand.domain = DOMAIN_ERROR;
        return false;
    case OPERAND_IDENTIFIER:
        operand.domain = identifier_domain(operand);
        return false;
    // A constant keeps the domain already stored in it.
    case OPERAND_CONSTANT:
        return false;
    case OPERAND_NONE:
        operand.domain = DOMAIN_NONE;
        return false;
    default:
        // An invalid operand was reported when it was made.
        operand.domain = DOMAIN_ERROR;
        return false;
    }
}

// Copies the child's domain up into the operand, where the rules read it. It must run after the
// child's own rule; leaves are left alone.
void PARSE_EXPR_TAB::finish_operand(PARSE_OPERAND& operand) const {
    if (operand.kind == OPERAND_NODE && nodes_.valid(operand.payload.node))
        operand.domain = nodes_[operand.payload.node].domain;
}

// Returns the attribute's domain, or DOMAIN_ERROR when no attribute is found, so an unknown name
// fails the operators around it.
int PARSE_EXPR_TAB::identifier_domain(PARSE_OPERAND& operand) {
    NAME_PAIR& names = operand.payload.names;
    bool in_global = false;
    const PARSE_ATTRIBUTE* attribute = resolve_attribute(
        names.object, names.attribute, current_object_, true, operand.line, &in_global);
    // Remembered on the operand so that attribute_of later looks in the same object.
    operand.in_global = in_global ? 1 : 0;
    return attribute != nullptr ? attribute->domain : DOMAIN_ERROR;
}

// Sends no message itself; callers report beforehand when the failure is new.
int PARSE_EXPR_TAB::fail(PARSE_EXPR& node) {
    node.domain = DOMAIN_ERROR;
    return DOMAIN_ERROR;
}

// Makes the node typed. The result domain comes from the operator table and may differ from that
// of the operands: a comparison of reals is boolean.
int PARSE_EXPR_TAB::use(PARSE_EXPR& node, int code) {
    node.code = static_cast<std::uint16_t>(code);
    node.domain = operator_row(code).result;
    return node.domain;
}

// Puts a conversion node between the operand and its user when one is needed. In 3 + 2.5 the 3
// becomes the child of an integer-to-real node, and the addition then sees two reals.
void PARSE_EXPR_TAB::convert(PARSE_OPERAND& operand, int domain, int line) {
    // Negative when there is no conversion to make, which lets callers convert without testing
    // first.
    int code = conversion_code(operand.domain, domain);
    if (code < 0)
        return;
    PARSE_EXPR conversion;
    conversion.code = static_cast<std::uint16_t>(code);
    conversion.domain = domain;
    conversion.operand1 = operand;
    // Falls back to the user's line so that a later message still has a position.
    conversion.line = operand.line != 0 ? operand.line : line;
    PARSE_OPERAND converted = node_operand(add_node(conversion), conversion.line);
    // Set explicitly, since the rules look at the operand's domain and not at the node below it.
    converted.domain = domain;
    operand = converted;
}

// Chooses the typed form of one node whose operands have their domains. On return the node has a
// typed code, is marked as failed, or is a ?= list waiting for recode_list.
void PARSE_EXPR_TAB::apply_rule(PARSE_EXPR& node, const TYPING_FRAME& frame) {
    TYPING_RULE rule = typing_rule(node.code);
    if (rule.rule == RULE::none) {
        report_assertion("parse_expr", __LINE__, "cannot_resolve_code");
        fail(node);
        return;
    }
    // Raised before the operands are checked, so a random function with wrong arguments raises it
    // too.
    if (node.code >= UOP_RAND && node.code <= UOP_RAND_BETA)
        sequence_functions_ = 1;

    // Catches missing operands first, so that the branches below can read the domains of those
    // they need. SIN without an argument is reported here, with 1 as the expected count.
    int needed = needed_operands(rule.rule);
    if ((needed >= 1 && node.operand1.kind == OPERAND_NONE) ||
        (needed >= 2 && node.operand2.kind == OPERAND_NONE)) {
        process_reporter().report("VER_error_nb_operands", node.line, operator_name(node.code),
                                  needed);
        fail(node);
        return;
    }

    PARSE_OPERAND& a = node.operand1;
    PARSE_OPERAND& b = node.operand2;
    switch (rule.rule) {
    // The wrapper takes the value code of whatever domain it holds.
    case RULE::wrapper:
        if (a.domain == DOMAIN_ERROR) {
            fail(node);
        } else if (a.domain == DOMAIN_NONE) {
            report_assertion("parse_expr", __LINE__, "incorrect_domain");
            fail(node);
        } else {
            use(node, value_code(a.domain));
        }
        return;
    case RULE::binary:
        binary_rule(node, node.code, rule.symbol_code, rule.boolean_code, rule.integer_code,
                    rule.real_code);
        return;
    case RULE::unary:
        unary_rule(node, rule.symbol_code, rule.boolean_code, rule.integer_code, rule.real_code);
        return;
    // Rounding works on reals, so an integer is converted first. Booleans are refused here,
    // whereas unary_rule would widen them.
    case RULE::numeric_unary:
        if (a.domain == DOMAIN_ERROR) {
            fail(node);
        } else if (a.domain == DOMAIN_ENTIER || a.domain == DOMAIN_REEL) {
            convert(a, DOMAIN_REEL, node.line);
            use(node, rule.integer_code);
        } else if (a.domain == DOMAIN_NONE) {
            report_assertion("parse_expr", __LINE__, "incorrect_domain");
            fail(node);
        } else {
            process_reporter().report("VER_not_numeric_operand", node.line,
                                      operator_name(node.code));
            fail(node);
        }
        return;
    case RULE::list:
        list_rule(node);
        return;
    case RULE::at_least: {
        if (a.domain == DOMAIN_ERROR || b.domain == DOMAIN_ERROR) {
            fail(node);
            return;
        }
        // list_rule has already typed the list, so its code is checked, not UOP_LIST. The check
        // tells a list of converted booleans from a single integer, which is refused.
        bool integer_list = b.kind == OPERAND_NODE && nodes_.valid(b.payload.node) &&
                            nodes_[b.payload.node].code == OP_INTEGER_LIST;
        if (a.domain != DOMAIN_ENTIER || !(b.domain == DOMAIN_BOOLEEN || integer_list)) {
            process_reporter().report("VER_at_least_operands", node.line);
            fail(node);
            return;
        }
        // Turns a single boolean into 0 or 1; a list had its elements converted by list_rule.
        convert(b, DOMAIN_ENTIER, node.line);
        use(node, OP_AT_LEAST);
        return;
    }
    // Typed as a choice by position. A boolean test is converted to an integer: true is 1 and
    // takes the first element, while false is 0, out of range, and takes the last. With two
    // elements this acts as if-then-else.
    case RULE::select: {
        if (a.domain == DOMAIN_ERROR || b.domain == DOMAIN_ERROR) {
            fail(node);
            return;
        }
        if (a.domain != DOMAIN_BOOLEEN && a.domain != DOMAIN_ENTIER) {
            process_reporter().report("VER_if_operands", node.line);
            fail(node);
            return;
        }
        if (b.domain == DOMAIN_NONE) {
            report_assertion("parse_expr", __LINE__, "incorrect_domain");
            fail(node);
            return;
        }
        int domain = symbolic(b.domain) ? int{DOMAIN_SYMBOLIC} : b.domain;
        // The symbolic codes are the default; the tests below replace them for the three other
        // domains.
        int select_code = OP_SYMBOL_SELECT;
        int list_code = OP_SYMBOL_LIST;
        if (domain == DOMAIN_BOOLEEN) {
            select_code = OP_BOOLEAN_SELECT;
            list_code = OP_BOOLEAN_LIST;
        } else if (domain == DOMAIN_ENTIER) {
            select_code = OP_INTEGER_SELECT;
            list_code = OP_INTEGER_LIST;
        } else if (domain == DOMAIN_REEL) {
            select_code = OP_REAL_SELECT;
            list_code = OP_REAL_LIST;
        }
        convert(a, DOMAIN_ENTIER, node.line);
        // The list still has its untyped code, because its elements could not be converted before
        // their common domain was known. A single element needs only a conversion.
        if (b.kind == OPERAND_NODE && nodes_.valid(b.payload.node) &&
            nodes_[b.payload.node].code == UOP_LIST)
            recode_list(b, list_code, domain);
        else
            convert(b, domain, node.line);
        use(node, select_code);
        return;
    }
    case RULE::min_max: {
        if (frame.list_argument) {
            // The MIN or MAX node takes the typed list's place: MIN(a, b, c) is
            // MIN(a, MIN(b, c)).
            const PARSE_EXPR& list = nodes_[a.payload.node];
            // The list became a MIN or MAX node through list_rule; anything else means that its
            // typing failed.
            if (list.domain == DOMAIN_ERROR || !is_typed_code(list.code)) {
                fail(node);
                return;
            }
            // Code, domain and operands are taken over, but the node keeps its own line.
            PARSE_EXPR taken = list;
            node.code = taken.code;
            node.domain = taken.domain;
            node.operand1 = taken.operand1;
            node.operand2 = taken.operand2;
            return;
        }
        // With a single argument the result is the argument itself; a boolean becomes 0 or 1.
        switch (a.domain) {
        case DOMAIN_ERROR:
            fail(node);
            return;
        case DOMAIN_BOOLEEN:
            use(node, OP_BOOLEAN_TO_INTEGER);
            return;
        case DOMAIN_ENTIER:
            use(node, OP_INTEGER_VALUE);
            return;
        case DOMAIN_REEL:
            use(node, OP_REAL_VALUE);
            return;
        case DOMAIN_NONE:
            report_assertion("parse_expr", __LINE__, "incorrect_domain");
            fail(node);
            return;
        default:
            // A symbol has no order: the real value code would read it as a number.
            process_reporter().report("VER_not_numeric_operand", node.line,
                                      operator_name(node.code));
            fail(node);
            return;
        }
    }
    // The operands were not typed, so only their presence is tested.
    case RULE::no_operand:
        if (a.kind != OPERAND_NONE || b.kind != OPERAND_NONE) {
            process_reporter().report("VER_error_nb_operands", node.line, operator_name(node.code),
                                      0);
            fail(node);
            return;
        }
        use(node, node.code == UOP_RAND ? OP_RAND : OP_CURRENT_DATE);
        return;
    case RULE::random_law: {
        // Either an exact number of parameters or RANDOM_PAIRS, for laws that take any positive
        // even number of them.
        int expected = random_parameter_count(node.code);
        std::size_t count = 0;
        if (a.kind != OPERAND_NONE) {
            if (a.domain == DOMAIN_ERROR) {
                fail(node);
                return;
            }
            if (symbolic(a.domain)) {
                process_reporter().report("VER_rdn_fct_operands", node.line);
                fail(node);
                return;
            }
            if (a.domain == DOMAIN_NONE) {
                report_assertion("parse_expr", __LINE__, "incorrect_domain");
                fail(node);
                return;
            }
            // Counting works because the list was typed first and carries the real list code,
            // which count_elements follows.
            count = count_elements(a);
        }
        // An empty parameter list is no multiple of a pair.
        bool ok = expected == RANDOM_PAIRS ? count > 0 && count % 2 == 0
                                           : count == static_cast<std::size_t>(expected);
        if (!ok) {
            process_reporter().report("SCAN_error_nb_law_parameters", node.line, expected,
                                      static_cast<int>(count));
            fail(node);
            return;
        }
        // Affects a law with one parameter; the elements of a list were converted by list_rule.
        convert(a, DOMAIN_REEL, node.line);
        // Shifts the untyped code into the typed range: UOP_RAND_EXP becomes OP_RAND_EXP. Both
        // ranges must list the laws in the same order.
        use(node, node.code - (UOP_RAND_EXP - OP_RAND_EXP));
        return;
    }
    case RULE::none:
        return;
    }
}

// Types an operator with two operands by climbing from boolean to integer to real and stopping at
// the first domain that both operands fit and the operator has a code for. name_code is the
// operator named in messages, which for the list of a MIN or MAX is not the node's own code.
int PARSE_EXPR_TAB::binary_rule(PARSE_EXPR& node, int name_code, int symbol_code, int boolean_code,
                                int integer_code, int real_code) {
    PARSE_OPERAND& a = node.operand1;
    PARSE_OPERAND& b = node.operand2;
    if (a.domain == DOMAIN_ERROR || b.domain == DOMAIN_ERROR)
        return fail(node);
    // Symbols are handled apart, as they never widen to a number. The comparison warning needs the
    // operands as written, before the node is changed.
    if (symbolic(a.domain) && symbolic(b.domain) && symbol_code >= 0) {
        if (name_code == UOP_EQ || name_code == UOP_NE)
            warn_unlisted_comparison(node);
        return use(node, symbol_code);
    }
    // max picks the wider domain, which relies on the order boolean, integer, real. A symbol that
    // gets this far, such as 'x' + 1, makes the operands incompatible.
    int unified = a.domain == DOMAIN_NONE || b.domain == DOMAIN_NONE || symbolic(a.domain) ||
                          symbolic(b.domain)
                      ? int{DOMAIN_NONE}
                      : std::max(a.domain, b.domain);
    if (unified == DOMAIN_NONE) {
        process_reporter().report("VER_uncompatible_operands", node.line, operator_name(name_code));
        return fail(node);
    }
    // When the operator has no boolean form, two booleans climb to integers, so true + true gives
    // 2.
    if (unified == DOMAIN_BOOLEEN) {
        if (boolean_code >= 0)
            return use(node, boolean_code);
        unified = DOMAIN_ENTIER;
    }
    if (unified == DOMAIN_ENTIER) {
        if (integer_code >= 0) {
            convert(a, DOMAIN_ENTIER, node.line);
            convert(b, DOMAIN_ENTIER, node.line);
            return use(node, integer_code);
        }
        // An operator without an integer form, such as the division, moves integers on to reals.
        unified = DOMAIN_REEL;
    }
    if (real_code >= 0) {
        convert(a, DOMAIN_REEL, node.line);
        convert(b, DOMAIN_REEL, node.line);
        return use(node, real_code);
    }
    // Only operators without a real code reach this point. Without an integer code either, it
    // wanted booleans, as for 1 ET 2; with one, it was given a real, as for a remainder of 2.5.
    process_reporter().report(integer_code < 0 ? "VER_not_boolean_operands"
                                               : "VER_not_integer_operands",
                              node.line, operator_name(name_code));
    return fail(node);
}

// Follows the same climb as binary_rule with one operand. The negation of a boolean becomes an
// integer negation, and SIN of an integer gets a conversion to real.
int PARSE_EXPR_TAB::unary_rule(PARSE_EXPR& node, int symbol_code, int boolean_code,
                               int integer_code, int real_code) {
    PARSE_OPERAND& a = node.operand1;
    int domain = a.domain;
    if (domain == DOMAIN_ERROR)
        return fail(node);
    if (domain == DOMAIN_NONE) {
        report_assertion("parse_expr", __LINE__, "incorrect_domain");
        return fail(node);
    }
    if (symbolic(domain)) {
        if (symbol_code >= 0)
            return use(node, symbol_code);
        process_reporter().report(real_code < 0 ? "VER_not_boolean_operand"
                                                : "VER_not_numeric_operand",
                                  node.line, operator_name(node.code));
        return fail(node);
    }
    if (domain == DOMAIN_BOOLEEN) {
        if (boolean_code >= 0)
            return use(node, boolean_code);
        domain = DOMAIN_ENTIER;
    }
    if (domain == DOMAIN_ENTIER) {
        if (integer_code >= 0) {
            convert(a, DOMAIN_ENTIER, node.line);
            return use(node, integer_code);
        }
        domain = DOMAIN_REEL;
    }
    if (real_code >= 0) {
        convert(a, DOMAIN_REEL, node.line);
        return use(node, real_code);
    }
    // FACT(2.5) is reported as not integer, the negation of a number as not boolean.
    process_reporter().report(integer_code < 0 ? "VER_not_boolean_operand"
                                               : "VER_not_integer_operand",
                              node.line, operator_name(node.code));
    return fail(node);
}

// Types one list node by the operator that owns it, read from typing_operator_. A longer list is
// nested on the right, and its inner part has been typed when the outer node arrives here.
int PARSE_EXPR_TAB::list_rule(PARSE_EXPR& node) {
    PARSE_OPERAND& a = node.operand1;
    PARSE_OPERAND& b = node.operand2;
    int context = typing_operator_;
    // Each list node becomes a MIN or MAX of its two operands, with messages naming that operator
    // and not the list.
    if (context == UOP_MIN || context == UOP_MAX) {
        bool min = context == UOP_MIN;
        return binary_rule(node, context, -1, -1, min ? OP_INTEGER_MIN : OP_INTEGER_MAX,
                           min ? OP_REAL_MIN : OP_REAL_MAX);
    }
    if (a.domain == DOMAIN_ERROR || b.domain == DOMAIN_ERROR)
        return fail(node);
    // Only these operators accept a list; MIN and MAX were handled above.
    bool known = context == UOP_AT_LEAST || context == UOP_SELECT ||
                 (context >= UOP_RAND_EXP && context <= UOP_RAND_BETA);
    if (!known) {
        // A list where the operator takes a single operand (SIN(a, b), ...); the inner
        // lists of a longer one have already been reported.
        int expected = context >= 0 ? operator_row(context).arity : 1;
        process_reporter().report("VER_error_nb_operands", node.line,
                                  operator_name(context >= 0 ? context : UOP_LIST), expected);
        return fail(node);
    }
    if (a.domain == DOMAIN_NONE || b.domain == DOMAIN_NONE) {
        report_assertion("parse_expr", __LINE__, "incorrect_domain");
        return fail(node);
    }
    // The left operand must be a boolean. The right one may already be an integer, since an inner
    // list has been converted: in (a, (b, c)) the inner node is an integer list when the outer one
    // is typed.
    if (context == UOP_AT_LEAST) {
        bool ok =
            a.domain == DOMAIN_BOOLEEN && (b.domain == DOMAIN_BOOLEEN || b.domain == DOMAIN_ENTIER);
        if (!ok) {
            process_reporter().report("VER_not_boolean_operands", node.line,
                                      operator_name(context));
            return fail(node);
        }
        convert(a, DOMAIN_ENTIER, node.line);
        convert(b, DOMAIN_ENTIER, node.line);
        return use(node, OP_INTEGER_LIST);
    }
    // Only the domain is set and the code stays UOP_LIST. In (1, (2, 3.5)) the inner node is real,
    // which makes the outer one real.
    if (context == UOP_SELECT) {
        // The ?= node recodes the list once the common domain of all its elements is known.
        if (symbolic(a.domain) != symbolic(b.domain)) {
            process_reporter().report("VER_uncompatible_operands", node.line,
                                      operator_name(context));
            return fail(node);
        }
        node.domain = symbolic(a.domain) ? int{DOMAIN_SYMBOLIC} : std::max(a.domain, b.domain);
        return node.domain;
    }
    // A random law function's parameter list.
    if (symbolic(a.domain) || symbolic(b.domain)) {
        process_reporter().report("VER_rdn_fct_operands", node.line);
        return fail(node);
    }
    // Law parameters are all reals, so each element is converted where it stands.
    convert(a, DOMAIN_REEL, node.line);
    convert(b, DOMAIN_REEL, node.line);
    return use(node, OP_REAL_LIST);
}

// Gives the nested nodes of a ?= list their typed code and converts each element to the common
// domain. In (1, (2, 3.5)) the 1 and the 2 each get a conversion to real. The operand must be a
// node coded UOP_LIST.
void PARSE_EXPR_TAB::recode_list(PARSE_OPERAND& list, int list_code, int domain) {
    std::vector<EXPR_NUMBER> pending{list.payload.node};
    list.domain = domain;
    while (!pending.empty()) {
        PARSE_EXPR& n = nodes_[pending.back()];
        pending.pop_back();
        n.code = static_cast<std::uint16_t>(list_code);
        n.domain = domain;
        for (PARSE_OPERAND* element : {&n.operand1, &n.operand2}) {
            // The untyped code distinguishes the rest of the list from an element that is itself
            // an expression; an element is converted as a whole and not entered.
            if (element->kind == OPERAND_NODE && nodes_.valid(element->payload.node) &&
                nodes_[element->payload.node].code == UOP_LIST) {
                element->domain = domain;
                pending.push_back(element->payload.node);
            } else {
                convert(*element, domain, n.line);
            }
        }
    }
}

// Counts the leaves of a typed real list: (a, (b, c)) gives 3, and an operand that is no such list
// gives 1. It must run after list_rule, as an untyped list would count as one element.
std::size_t PARSE_EXPR_TAB::count_elements(const PARSE_OPERAND& operand) const {
    std::size_t count = 0;
    std::vector<const PARSE_OPERAND*> pending{&operand};
    while (!pending.empty()) {
        const PARSE_OPERAND* o = pending.back();
        pending.pop_back();
        if (o->kind == OPERAND_NODE && nodes_.valid(o->payload.node) &&
            nodes_[o->payload.node].code == OP_REAL_LIST) {
            const PARSE_EXPR& n = nodes_[o->payload.node];
            pending.push_back(&n.operand2);
            pending.push_back(&n.operand1);
        } else {
            ++count;
        }
    }
    return count;
}

// Types the expression, tests it against the expected domain and folds it. number may change when
// a conversion is put on top, so callers must go on with the updated value; on false it is
// unchanged.
bool PARSE_EXPR_TAB::check_domain(EXPR_NUMBER& number, int expected, const PARSE_OBJECT* owner) {
    int domain = type_expression(number, owner);
    // No message is added here; errors found in typing were reported where they arose.
    if (domain == DOMAIN_ERROR || domain == DOMAIN_NONE)
        return false;
    bool ok;
    switch (expected) {
    // With no expected domain, any domain that was typed without error is accepted.
    case DOMAIN_NONE:
        ok = true;
        break;
    case DOMAIN_BOOLEEN:
        ok = domain == DOMAIN_BOOLEEN;
        break;
    case DOMAIN_ENTIER:
    case DOMAIN_REEL:
        // A narrower number is accepted and widened below: an integer may stand where a real is
        // expected, but not the reverse.
        ok = is_numeric_domain(domain) && domain <= expected;
        break;
    default:
        // Symbolic domains are interchangeable here; whether the symbol is one the attribute lists
        // is a separate warning.
        ok = symbolic(expected) && symbolic(domain);
        break;
    }
    if (!ok) {
        process_reporter().report("VER_bad_expr_domain", nodes_[number].line,
                                  domain_name(expected));
        return false;
    }
    if (expected != DOMAIN_NONE && is_numeric_domain(domain) && domain < expected) {
        // convert works on operands, so the root is wrapped in a temporary one; the node number is
        // read back from it afterwards.
        PARSE_OPERAND root = node_operand(number, nodes_[number].line);
        root.domain = domain;
        convert(root, expected, nodes_[number].line);
        number = root.payload.node;
    }
    // The result is ignored, because an expression that is not constant is just as valid.
    fold_expression(number);
    return true;
}

// Reports symbols that the value may yield but that are missing from the attribute's list. It
// returns nothing, so the expression goes on unchanged.
void PARSE_EXPR_TAB::warn_unlisted_symbols(const PARSE_OPERAND& value,
                                           const PARSE_ATTRIBUTE& attribute, int line) {
    if (attribute.symbolic_values.empty())
        return;
    // Constants: a symbol literal, or the elements of a ?= choice, which a wrapper may hold.
    // Any other operand (an attribute, another operator) is left to the run.
    std::vector<const PARSE_OPERAND*> pending{&value};
    while (!pending.empty()) {
        const PARSE_OPERAND& operand = *pending.back();
        pending.pop_back();
        if (operand.kind == OPERAND_CONSTANT) {
            if (!symbolic(operand.domain))
                continue;
            const SYMBOL symbol = operand.payload.symbol;
            const std::vector<SYMBOL>& listed = attribute.symbolic_values;
            if (std::find(listed.begin(), listed.end(), symbol) == listed.end())
                process_reporter().report("VER_symbol_not_in_domain",
                                          operand.line != 0 ? operand.line : line,
                                          symbols_.text(symbol), symbols_.text(attribute.name),
                                          symbols_.text(attribute.object));
            continue;
        }
        if (operand.kind != OPERAND_NODE || !nodes_.valid(operand.payload.node))
            continue;
        const PARSE_EXPR& node = nodes_[operand.payload.node];
        if (node.code == OP_SYMBOL_VALUE || node.code == UOP_WRAPPER) {
            pending.push_back(&node.operand1);
        } else if (node.code == OP_SYMBOL_SELECT) {
            // operand1 is the integer test; only the list can supply the resulting symbol.
            pending.push_back(&node.operand2);
        } else if (node.code == OP_SYMBOL_LIST) {
            // Pushed right before left, so that the messages follow the order of the source.
            pending.push_back(&node.operand2);
            pending.push_back(&node.operand1);
        }
    }
}

// Handles an attribute compared with a literal on either side. Two attributes or two literals
// leave nothing to check.
void PARSE_EXPR_TAB::warn_unlisted_comparison(const PARSE_EXPR& node) {
    const PARSE_OPERAND& a = node.operand1;
    const PARSE_OPERAND& b = node.operand2;
    const PARSE_OPERAND* identifier = a.kind == OPERAND_IDENTIFIER ? &a : &b;
    const PARSE_OPERAND* constant = a.kind == OPERAND_IDENTIFIER ? &b : &a;
    if (identifier->kind != OPERAND_IDENTIFIER || constant->kind != OPERAND_CONSTANT)
        return;
    // Depends on the identifier having been typed already, as attribute_of uses its in_global
    // mark.
    if (const PARSE_ATTRIBUTE* attribute = attribute_of(*identifier))
        warn_unlisted_symbols(*constant, *attribute, node.line);
}

void PARSE_EXPR_TAB::warn_unlisted_value(EXPR_NUMBER number, const PARSE_ATTRIBUTE& target) {
    if (symbolic(target.domain) && nodes_.valid(number)) {
        // The walk starts from an operand, so the root number is wrapped in one.
        const PARSE_OPERAND root = node_operand(number, nodes_[number].line);
        warn_unlisted_symbols(root, target, nodes_[number].line);
    }
}

bool PARSE_EXPR_TAB::check_and_compile_value(EXPR_NUMBER& number, const PARSE_ATTRIBUTE& target,
                                             const PARSE_OBJECT* owner) {
    if (!check_domain(number, target.domain, owner))
        return false;
    // Placed between checking and compiling: the walk needs typed codes, and number is overwritten
    // by the next step.
    warn_unlisted_value(number, target);
    number = compile_expression(number, owner);
    return true;
}

// Nothing is compiled when the check fails, and number then still names the tree the caller passed
// in.
bool PARSE_EXPR_TAB::check_and_compile(EXPR_NUMBER& number, int expected,
                                       const PARSE_OBJECT* owner) {
    if (!check_domain(number, expected, owner))
        return false;
    number = compile_expression(number, owner);
    return true;
}

/// @file
/// Evaluation of compiled expressions against a set of attribute values, on one explicit work
/// stack, and the engine's expression table with its linking.
#include "exec/eval_expr.h"

#include "exec/attr_values.h"
#include "exec/laws.h"
#include "exec/rng.h"
#include "exec/sequence_state.h"
#include "foundations/error_reporter.h"
#include "foundations/process.h"
#include "frontend/model/expr_arith.h"
#include "frontend/model/operator_table.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr const char* unit = "eval_expr";
// Assertions from the sequence-dependent functions near the end are reported under this unit, the
// rest of the evaluator's under `unit`.
constexpr const char* state_unit = "tlv_state";

/// One value on the work stack, read by the domain its producer and consumer agree on.
union VALUE {
    // Spans the widest member. The makers below clear it before writing a narrower member, so that
    // copying `raw` into a ValueRecord never carries undefined bytes.
    std::uint64_t raw;
    std::uint8_t boolean;
    std::int32_t integer;
    double real;
    SYMBOL symbol;
};

// All bits clear read as false, 0, 0.0 or symbol 0, so one value serves as the fallback in
// whichever domain the consumer expects.
VALUE zeroValue() {
    VALUE v;
    v.raw = 0;
    return v;
}
VALUE booleanValue(bool b) {
    VALUE v;
    v.raw = b ? 1u : 0u;
    return v;
}
VALUE integerValue(std::int32_t i) {
    VALUE v;
    v.raw = 0;
    v.integer = i;
    return v;
}
// Needs no clearing first: the double covers the full width of `raw`.
VALUE realValue(double d) {
    VALUE v;
    v.real = d;
    return v;
}
VALUE symbolValue(SYMBOL s) {
    VALUE v;
    v.raw = 0;
    v.symbol = s;
    return v;
}

// `present` is set even for the zero that stands in after a reported error. A caller that must
// tell the two apart compares the reporter's error count, as checkedInFull does.
ValueRecord toRecord(VALUE v) {
    ValueRecord r;
    r.present = 1;
    r.payload.raw = v.raw;
    return r;
}

/// The evaluator domain of a DOMAIN code: 1, 2, 3 or 5; 0 when it names none.
int evaluatorDomain(int domain) {
    if (domain == DOMAIN_BOOLEEN || domain == DOMAIN_ENTIER || domain == DOMAIN_REEL)
        return domain;
    // Whatever codes is_symbolic_domain accepts are folded into DOMAIN_SYMBOLIC, so the switches
    // of the evaluator need one symbolic case. The 0 returned for other codes matches no typed
    // evaluator and ends in an "incorrect_domain" assertion where a domain is required.
    return is_symbolic_domain(domain) ? DOMAIN_SYMBOLIC : 0;
}

/// How an operator's operands are evaluated.
enum SHAPE : std::uint8_t {
    SHAPE_FOREIGN, // not handled by the typed evaluators: slots 5 to 8
    SHAPE_UNARY,
    SHAPE_B_FIRST, // second operand evaluated before the first
    SHAPE_A_FIRST,
    SHAPE_AND,
    SHAPE_OR,
    SHAPE_SELECT, // a ?= list
    SHAPE_RAND,
    SHAPE_RANDOM_LAW,
};

/// The boolean operators the condition evaluator takes without the general dispatch, and
/// the value operators whose leaf operand an assignment copies as it is. Set only where the
/// general evaluator would do exactly the same: the code handled by the evaluator of its
/// result domain, its operands read in that domain.
enum QUICK : std::uint8_t {
    QUICK_NONE,
    QUICK_BOOLEAN_VALUE,
    QUICK_NOT,
    QUICK_AND,
    QUICK_OR,
    QUICK_COPY, // integer, real or symbol value of one operand
};

// `result` comes from the operator table, while `domain` says which typed evaluator implements the
// code. When the domain asked for differs from `domain`, the node goes to an extension slot,
// whatever its shape.
struct CODE_INFO {
    std::uint8_t result = 0; // evaluator domain of the operator's result; 0 for none
    std::uint8_t domain = 0; // the evaluator that handles the code; 0 for none
    std::uint8_t shape = SHAPE_FOREIGN;
    std::uint8_t operand1 = 0; // domain operand 1 is read in
    std::uint8_t operand2 = 0;
    std::uint8_t quick = QUICK_NONE;
};

// The extra row is left at its defaults, domain 0 and SHAPE_FOREIGN, so an unknown code takes the
// path of the extension slots without a test of its own.
constexpr int code_table_size = OPERATOR_COUNT + 1; // the last row stands for unknown codes

/// Indexed by code, without an indirection: the evaluator looks a row up for every node.
CODE_INFO codeRows[code_table_size];

bool buildCodeTable() {
    auto set = [](int code, int domain, SHAPE shape) {
        codeRows[code].domain = static_cast<std::uint8_t>(domain);
        codeRows[code].shape = shape;
    };
    for (int code = 0; code < OPERATOR_COUNT; ++code) {
        const TLV_OPERATOR& row = operator_row(code);
        codeRows[code].result = static_cast<std::uint8_t>(evaluatorDomain(row.result));
        codeRows[code].operand1 = static_cast<std::uint8_t>(evaluatorDomain(row.operand));
        // The list of a ?= is read in the selection's own domain.
        codeRows[code].operand2 =
            static_cast<std::uint8_t>(evaluatorDomain(row.arity == 3 ? row.result : row.operand));
    }
    const int B = DOMAIN_BOOLEEN, I = DOMAIN_ENTIER, R = DOMAIN_REEL, S = DOMAIN_SYMBOLIC;
    for (int code : {OP_BOOLEAN_VALUE, OP_NOT})
        set(code, B, SHAPE_UNARY);
    for (int code : {OP_BOOLEAN_EQ, OP_BOOLEAN_NE, OP_AT_LEAST, OP_SYMBOL_EQ, OP_SYMBOL_NE})
        set(code, B, SHAPE_B_FIRST);
    for (int code = OP_INTEGER_EQ; code <= OP_INTEGER_GE; ++code)
        set(code, B, SHAPE_B_FIRST);
    for (int code = OP_REAL_EQ; code <= OP_REAL_GE; ++code)
        set(code, B, SHAPE_A_FIRST);
    set(OP_AND, B, SHAPE_AND);
    set(OP_OR, B, SHAPE_OR);
    set(OP_BOOLEAN_SELECT, B, SHAPE_SELECT);

    for (int code : {OP_BOOLEAN_TO_INTEGER, OP_INTEGER_VALUE, OP_INTEGER_NEG, OP_INTEGER_ABS,
                     OP_FACT, OP_CEIL, OP_FLOOR, OP_NINT})
        set(code, I, SHAPE_UNARY);
    for (int code :
         {OP_INTEGER_MUL, OP_INTEGER_ADD, OP_INTEGER_SUB, OP_INTEGER_MOD, OP_INTEGER_LIST})
        set(code, I, SHAPE_B_FIRST);
    for (int code : {OP_INTEGER_MIN, OP_INTEGER_MAX})
        set(code, I, SHAPE_A_FIRST);
    set(OP_INTEGER_SELECT, I, SHAPE_SELECT);

    for (int code : {OP_BOOLEAN_TO_REAL, OP_INTEGER_TO_REAL, OP_LNFACT, OP_REAL_VALUE, OP_REAL_NEG})
        set(code, R, SHAPE_UNARY);
    for (int code = OP_REAL_ABS; code <= OP_SQRT; ++code)
        set(code, R, SHAPE_UNARY);
    for (int code : {OP_REAL_MUL, OP_REAL_DIV, OP_REAL_ADD})
        set(code, R, SHAPE_B_FIRST);
    for (int code : {OP_REAL_SUB, OP_POWER, OP_REAL_MIN, OP_REAL_MAX})
        set(code, R, SHAPE_A_FIRST);
    set(OP_REAL_SELECT, R, SHAPE_SELECT);
    set(OP_RAND, R, SHAPE_RAND);
    for (int code = OP_RAND_EXP; code <= OP_RAND_BETA; ++code)
        set(code, R, SHAPE_RANDOM_LAW);

    set(OP_SYMBOL_VALUE, S, SHAPE_UNARY);
    set(OP_SYMBOL_SELECT, S, SHAPE_SELECT);

    auto quick = [](int code, QUICK kind, std::uint8_t shape, int domain) {
        CODE_INFO& row = codeRows[code];
        const bool unary = shape == SHAPE_UNARY;
        if (row.domain == domain && row.result == domain && row.shape == shape &&
            row.operand1 == domain && (unary || row.operand2 == domain))
            row.quick = kind;
    };
    quick(OP_BOOLEAN_VALUE, QUICK_BOOLEAN_VALUE, SHAPE_UNARY, B);
    quick(OP_NOT, QUICK_NOT, SHAPE_UNARY, B);
    // AND and OR read both operands as booleans whatever the table says.
    if (codeRows[OP_AND].domain == B && codeRows[OP_AND].result == B)
        codeRows[OP_AND].quick = QUICK_AND;
    if (codeRows[OP_OR].domain == B && codeRows[OP_OR].result == B)
        codeRows[OP_OR].quick = QUICK_OR;
    quick(OP_INTEGER_VALUE, QUICK_COPY, SHAPE_UNARY, I);
    quick(OP_REAL_VALUE, QUICK_COPY, SHAPE_UNARY, R);
    quick(OP_SYMBOL_VALUE, QUICK_COPY, SHAPE_UNARY, S);
    return true;
}

// Built before the program's entry point: the operator table it reads is constant-initialised.
[[maybe_unused]] const bool codeTableBuilt = buildCodeTable();

// The cast folds the two range tests into one: code -1 becomes 4294967295, which is not below
// OPERATOR_COUNT, so negative codes and codes that are too large both get the last row.
inline const CODE_INFO& codeInfo(int code) {
    return codeRows[static_cast<unsigned>(code) < OPERATOR_COUNT ? code : OPERATOR_COUNT];
}

// Expects a code of SHAPE_UNARY and `a` filled in the domain of the row's `operand1`. The result
// is written in the member of the operator's own domain, so for conversions such as OP_CEIL the
// two members differ.
VALUE unary(int code, VALUE a) {
    switch (code) {
    case OP_BOOLEAN_VALUE:
        // Any non-zero byte becomes 1, so later code can compare or copy booleans as 0 or 1.
        return booleanValue(a.boolean != 0);
    case OP_NOT:
        return booleanValue(a.boolean == 0);
    case OP_BOOLEAN_TO_INTEGER:
        return integerValue(a.boolean != 0 ? 1 : 0);
    case OP_INTEGER_VALUE:
        return a;
    case OP_INTEGER_NEG:
        return integerValue(tlv_int_neg(a.integer));
    case OP_INTEGER_ABS:
        return integerValue(tlv_int_abs(a.integer));
    case OP_FACT:
        return integerValue(tlv_fact(a.integer));
    case OP_CEIL:
        return integerValue(tlv_ceil(a.real));
    case OP_FLOOR:
        return integerValue(tlv_floor(a.real));
    case OP_NINT:
        return integerValue(tlv_nint(a.real));
    case OP_BOOLEAN_TO_REAL:
        return realValue(a.boolean != 0 ? 1.0 : 0.0);
    case OP_INTEGER_TO_REAL:
        return realValue(static_cast<double>(a.integer));
    case OP_LNFACT:
        return realValue(tlv_lnfact(a.integer));
    case OP_REAL_VALUE:
        return a;
    case OP_REAL_NEG:
        return realValue(-a.real);
    case OP_REAL_ABS:
        return realValue(std::fabs(a.real));
    case OP_SIN:
        return realValue(std::sin(a.real));
    case OP_COS:
        return realValue(std::cos(a.real));
    case OP_TAN:
        return realValue(std::tan(a.real));
    case OP_ATAN:
        return realValue(std::atan(a.real));
    case OP_EXP:
        return realValue(std::exp(a.real));
    case OP_LN:
        return realValue(tlv_ln(a.real));
    case OP_LOG:
        return realValue(tlv_log10(a.real));
    case OP_SQRT:
        return realValue(tlv_sqrt(a.real));
    case OP_SYMBOL_VALUE:
        return symbolValue(a.symbol);
    default:
        report_assertion(unit, __LINE__, "cannot_resolve_code");
        return zeroValue();
    }
}

// `a` is operand 1 and `b` is operand 2 whichever was evaluated first; callers restore that order
// before the call. Non-commutative operators depend on it.
VALUE binary(int code, VALUE a, VALUE b) {
    switch (code) {
    case OP_BOOLEAN_EQ:
        return booleanValue((a.boolean != 0) == (b.boolean != 0));
    case OP_BOOLEAN_NE:
        return booleanValue((a.boolean != 0) != (b.boolean != 0));
    case OP_AT_LEAST:
        // Operand 1 is the threshold and operand 2 the count: with a = 2, a count of 3 gives true
        // and a count of 1 gives false.
        return booleanValue(b.integer >= a.integer);
    case OP_INTEGER_EQ:
        return booleanValue(a.integer == b.integer);
    case OP_INTEGER_NE:
        return booleanValue(a.integer != b.integer);
    case OP_INTEGER_LT:
        return booleanValue(a.integer < b.integer);
    case OP_INTEGER_LE:
        return booleanValue(a.integer <= b.integer);
    case OP_INTEGER_GT:
        return booleanValue(a.integer > b.integer);
    case OP_INTEGER_GE:
        return booleanValue(a.integer >= b.integer);
    // Real comparisons are exact, with no tolerance. A NaN operand makes this one false and
    // OP_REAL_NE true, as IEEE arithmetic defines.
    case OP_REAL_EQ:
        return booleanValue(a.real == b.real);
    case OP_REAL_NE:
        return booleanValue(a.real != b.real);
    case OP_REAL_LT:
        return booleanValue(a.real < b.real);
    case OP_REAL_LE:
        return booleanValue(a.real <= b.real);
    case OP_REAL_GT:
        return booleanValue(a.real > b.real);
    case OP_REAL_GE:
        return booleanValue(a.real >= b.real);
    case OP_SYMBOL_EQ:
        return booleanValue(a.symbol == b.symbol);
    case OP_SYMBOL_NE:
        return booleanValue(a.symbol != b.symbol);
    case OP_INTEGER_MUL:
        return integerValue(tlv_int_mul(a.integer, b.integer));
    case OP_INTEGER_ADD:
    // A list node adds its two operands, and a nested list node has already been reduced to its
    // own sum: the list 1, 2, 3 gives 6 however its nodes are grouped.
    case OP_INTEGER_LIST: // the value of an integer list is the sum of its elements
        return integerValue(tlv_int_add(a.integer, b.integer));
    case OP_INTEGER_SUB:
        return integerValue(tlv_int_sub(a.integer, b.integer));
    case OP_INTEGER_MOD:
        return integerValue(tlv_int_remainder(a.integer, b.integer));
    case OP_INTEGER_MIN:
        return integerValue(tlv_int_min(a.integer, b.integer));
    case OP_INTEGER_MAX:
        return integerValue(tlv_int_max(a.integer, b.integer));
    case OP_REAL_MUL:
        return realValue(a.real * b.real);
    case OP_REAL_DIV:
        return realValue(tlv_real_divide(a.real, b.real));
    case OP_REAL_ADD:
        return realValue(a.real + b.real);
    case OP_REAL_SUB:
        return realValue(a.real - b.real);
    case OP_POWER:
        return realValue(tlv_power(a.real, b.real));
    case OP_REAL_MIN:
        return realValue(tlv_real_min(a.real, b.real));
    case OP_REAL_MAX:
        return realValue(tlv_real_max(a.real, b.real));
    default:
        report_assertion(unit, __LINE__, "cannot_resolve_code");
        return zeroValue();
    }
}

// The domain asked for by the consumer selects the payload member; nothing is converted. A literal
// 2 stored as an integer therefore has to be read as DOMAIN_ENTIER and turned into a real by an
// operator such as OP_INTEGER_TO_REAL.
VALUE constantValue(const TLV_OPERAND_PAYLOAD& payload, int domain) {
    switch (domain) {
    case DOMAIN_BOOLEEN:
        return booleanValue(payload.boolean != 0);
    case DOMAIN_ENTIER:
        return integerValue(payload.integer);
    case DOMAIN_REEL:
        return realValue(payload.real);
    default:
        return symbolValue(payload.symbol);
    }
}

enum FRAME_KIND : std::uint8_t { FRAME_NODE, FRAME_INIT };

/// One pending evaluation. A node frame evaluates `node` for the evaluator of `domain`;
/// `stage` counts the operands already asked for. An init frame waits for the value of an
/// attribute's initial-value expression to store it.
struct FRAME {
    // Null in an init frame, just as `attribute` is null in a node frame; `kind` tells which one
    // may be followed. The address is kept for as long as the frame is pending, so the node must
    // not move meanwhile.
    const TLV_EXPR* node;
    ATTRIBUTE_INFO* attribute;
    // Raised before an operand is pushed, so the frame resumes at the right place once that
    // operand's value is on the value stack. A random law counts past its parameters here, from 1
    // to `count` + 1.
    std::uint32_t stage;
    std::uint32_t base;  // random law: first of its elements in the element buffer
    std::uint32_t count; // random law: number of its elements
    std::int32_t errors; // init: the reporter's total error count when it started
    std::uint8_t domain;
    std::uint8_t kind;
};

/// The work stacks shared by every evaluation of the thread. Evaluations nest (initial values
/// on demand, slots evaluating operands in other states) and each one only works above the
/// stack heights it found, so they share the stacks safely.
struct WORKSPACE {
    std::vector<FRAME> frames;
    // A finished frame has consumed its operands' values and left exactly one of its own. The
    // frame below can therefore find its operands at the top, the last one evaluated uppermost.
    std::vector<VALUE> values;
    std::vector<const TLV_OPERAND*> elements; // parameters of the random law functions
    std::vector<const TLV_OPERAND*> walk;     // list walks
    // Needs no starting height like the other stacks: it is filled and handed to the sampler
    // within one step, after the parameters have been evaluated.
    std::vector<double> parameters;
};

// One set of stacks per thread, so concurrent evaluations do not mix their frames. The vectors
// keep their capacity between evaluations, which spares the allocation at each one.
WORKSPACE& workspace() {
    thread_local WORKSPACE w;
    return w;
}

// Number of node levels evaluated by direct recursion. Unlike the work stacks this is one setting
// shared by the threads. At 0 the root itself goes to the work stack and the quick ways are off.
int directDepth = defaultDirectEvaluationDepth;

/// Walks the elements of a comma list left to right; `visit` returns false to stop. False
/// when an operand of no known form stopped the walk.
template <typename VISIT>
bool walkList(const EVAL_EXPR_TAB* table, const TLV_OPERAND& list, VISIT visit) {
    std::vector<const TLV_OPERAND*>& stack = workspace().walk;
    // Entries below this height belong to walks already in progress further out. The loop stops on
    // reaching it again and the early exits cut back to it, so an outer walk finds its entries
    // untouched.
    const std::size_t base = stack.size();
    stack.push_back(&list);
    while (stack.size() > base) {
        const TLV_OPERAND* operand = stack.back();
        stack.pop_back();
        // Stays null for leaves and also for a null link or an invalid number. Those are visited
        // as ordinary elements, and the error is reported later, if the element is evaluated.
        const TLV_EXPR* node = nullptr;
        switch (operand->form) {
        case OperandForm::ExprNumber:
            if (table != nullptr && table->valid(operand->payload.node))
                node = &(*table)[operand->payload.node];
            break;
        case OperandForm::ExprLink:
            node = operand->payload.link;
            break;
        case OperandForm::Constant:
        case OperandForm::AttributeRef:
        case OperandForm::ValueSlot:
            break;
        default:
            report_assertion(unit, __LINE__, "nature_cannot_be_solved");
            stack.resize(base);
            return false;
        }
        if (node != nullptr && is_list_code(node->code)) {
            // The right operand is pushed first so that the left one is popped first. For the list
            // (x, (y, z)) the visits come as x, y, z.
            stack.push_back(&node->operand2);
            stack.push_back(&node->operand1);
            continue;
        }
        // A stop asked for by the visitor still counts as a successful walk and returns true;
        // false is kept for an operand of unknown form.
        if (!visit(*operand)) {
            stack.resize(base);
            return true;
        }
    }
    return true;
}

/// The quick boolean shapes reach this many levels of nodes; below a smaller direct depth
/// the general evaluator goes to its work stack, which the quick path leaves to it.
constexpr int quickDepth = 2;

/// A value slot or literal read as a boolean: 0 or 1; -1 for any other operand.
inline int quickLeaf(const ATTR_VALUES& values, const TLV_OPERAND& operand) {
    if (operand.form == OperandForm::ValueSlot)
        return values.readBit(operand.payload.slot.location) ? 1 : 0;
    if (operand.form == OperandForm::Constant)
        return operand.payload.boolean != 0 ? 1 : 0;
    return -1;
}

/// A leaf, or a linked boolean value or NOT of a leaf: 0 or 1; -1 for anything else.
inline int quickTerm(const ATTR_VALUES& values, const TLV_OPERAND& operand) {
    if (operand.form != OperandForm::ExprLink)
        return quickLeaf(values, operand);
    const TLV_EXPR* node = operand.payload.link;
    // Nothing is reported here: giving up sends the node to the general evaluator, which reports
    // the null link once.
    if (node == nullptr)
        return -1;
    const std::uint8_t quick = codeInfo(node->code).quick;
    if (quick != QUICK_BOOLEAN_VALUE && quick != QUICK_NOT)
        return -1;
    const int a = quickLeaf(values, node->operand1);
    // The -1 has to be passed on before negating: 1 - (-1) would give 2, which the caller would
    // take for true.
    return a < 0 || quick == QUICK_BOOLEAN_VALUE ? a : 1 - a;
}

/// The value of the usual rule conditions and assigned booleans, read straight from the
/// buffer: a boolean value, NOT, AND or OR node over terms of quickTerm. 0 or 1, the value
/// the general evaluator gives (the same operands read, in the same order, with the same
/// short cut); -1, with nothing evaluated, for any other node, which the caller then
/// evaluates in full. Reading leaves has no effect and reports nothing, so giving up half way
/// changes nothing either.
inline int quickBoolean(const ATTR_VALUES& values, const TLV_EXPR& node) {
    const std::uint8_t quick = codeInfo(node.code).quick;
    switch (quick) {
    case QUICK_BOOLEAN_VALUE:
        return quickTerm(values, node.operand1);
    case QUICK_NOT: {
        const int a = quickTerm(values, node.operand1);
        return a < 0 ? a : 1 - a;
    }
    case QUICK_AND:
    case QUICK_OR: {
        // Only two terms are looked at, so an AND nested in an AND makes quickTerm return -1 and
        // the whole condition goes to the general evaluator.
        const int a = quickTerm(values, node.operand1);
        // Settled without the second operand when a is 0 for AND or 1 for OR. For AND with a = 0,
        // (false) == (false) holds and 0 is returned; with a = 1, (true) == (false) fails and the
        // second term decides.
        if (a < 0 || (a != 0) == (quick == QUICK_OR))
            return a;
        return quickTerm(values, node.operand2);
    }
    default:
        return -1;
    }
}

} // namespace

/// The evaluator proper; a friend of ATTR_VALUES so that it reads the buffer and calls the
/// extension slots without going through the public checks.
///
/// Two ways with one meaning: direct recursion for the first levels of an expression, which
/// is where rule conditions and assigned values spend their time, and the work stack for
/// whatever lies deeper, for initial values computed on demand and for the parameter lists
/// of the random law functions. Both use the same shapes, operand orders and arithmetic.
class EVAL_MACHINE {
public:
    // `depth` is 0 for the root and grows by one for each node level. `domain` is the domain the
    // consumer will read, and it chooses the evaluator: a node whose code belongs to another one
    // is passed to that domain's extension slot.
    static VALUE directNode(ATTR_VALUES& values, const TLV_EXPR& node, int domain, int depth) {
        // Bounds the native recursion. From this level down the subtree runs on the heap-based
        // stack, so an expression nested a hundred thousand levels deep cannot exhaust the
        // thread's stack.
        if (depth >= directDepth)
            return runNode(values, node, domain);
        // Literals and value slots, the most frequent operands, are read here without a call.
        auto operand = [&values, depth](const TLV_OPERAND& o, int d) {
            if (o.form == OperandForm::ValueSlot)
                return read(values, o.payload.slot.location, d);
            if (o.form == OperandForm::Constant)
                return constantValue(o.payload, d);
            // Passes this node's own depth; directOperand adds one when it follows a link or a
            // number to another node.
            return directOperand(values, o, d, depth);
        };
        const int code = node.code;
        const CODE_INFO& info = codeInfo(code);
        switch (domain == info.domain ? info.shape : std::uint8_t{SHAPE_FOREIGN}) {
        case SHAPE_FOREIGN:
            return foreignOperator(values, node, domain);
        case SHAPE_UNARY:
            return unary(code, operand(node.operand1, info.operand1));
        case SHAPE_B_FIRST: {
            // Separate statements fix the order, since C++ leaves the evaluation order of function
            // arguments unspecified.
            const VALUE b = operand(node.operand2, info.operand2);
            const VALUE a = operand(node.operand1, info.operand1);
            return binary(code, a, b);
        }
        case SHAPE_A_FIRST: {
            const VALUE a = operand(node.operand1, info.operand1);
            const VALUE b = operand(node.operand2, info.operand2);
            return binary(code, a, b);
        }
        case SHAPE_AND:
        case SHAPE_OR: {
            const VALUE a = operand(node.operand1, DOMAIN_BOOLEEN);
            // Returning `a` itself is enough: boolean values are made as 0 or 1. The second
            // operand is skipped along with its draws, reports and initial values, as on the work
            // stack.
            if ((a.boolean != 0) == (info.shape == SHAPE_OR))
                return a;
            return operand(node.operand2, DOMAIN_BOOLEEN);
        }
        case SHAPE_SELECT: {
            const VALUE index = operand(node.operand1, DOMAIN_ENTIER);
            // An index outside the list selects the last element. Null means the walk met an
            // operand of unknown form, which is already reported, and the selection then gives
            // zero.
            const TLV_OPERAND* element = values.selectListElement(node.operand2, index.integer);
            return element != nullptr ? operand(*element, domain) : zeroValue();
        }
        case SHAPE_RAND:
            return realValue(currentRng().uniform());
        default: // random law functions
            // The number of parameters varies and they are collected in the shared buffers, so
            // these nodes run on the work stack at whatever depth they appear.
            return runNode(values, node, domain);
        }
    }

    /// The value `evaluate` gives a node of the quick shapes (see quickBoolean), or of a
    /// QUICK_COPY operator over a leaf; false, with nothing evaluated, for any other node.
    static bool quickValue(const ATTR_VALUES& values, const TLV_EXPR& node, VALUE& v) {
        const CODE_INFO& info = codeInfo(node.code);
        // A leaf under a copying operator already has the right domain, so unary would return it
        // unchanged. Depth 0 is excluded because it means that nodes go through the work stack.
        if (info.quick == QUICK_COPY)
            return directDepth > 0 && leaf(values, node.operand1, info.operand1, v);
        // A quick shape can have a node under its root, as in NOT over a boolean value, hence two
        // direct levels. With a depth of 1 the general evaluator would already switch to the work
        // stack for the inner node.
        if (info.quick == QUICK_NONE || directDepth < quickDepth)
            return false;
        const int b = quickBoolean(values, node);
        if (b < 0)
            return false;
        v = booleanValue(b != 0);
        return true;
    }

    // Handles what needs no waiting frame. The cases that break out of the switch, such as a null
    // link, an invalid number or an attribute not yet initialised, go on to runOperand, which
    // reports or computes.
    static VALUE directOperand(ATTR_VALUES& values, const TLV_OPERAND& operand, int domain,
                               int depth) {
        switch (operand.form) {
        case OperandForm::Constant:
            return constantValue(operand.payload, domain);
        case OperandForm::ValueSlot:
            return read(values, operand.payload.slot.location, domain);
        case OperandForm::ExprLink:
            if (operand.payload.link != nullptr)
                return directNode(values, *operand.payload.link, domain, depth + 1);
            break;
        case OperandForm::ExprNumber:
            // as_const selects the const subscript operator, so that reading a node during
            // evaluation cannot go through a modifying overload of the table.
            if (values.table_ != nullptr && values.table_->valid(operand.payload.node))
                return directNode(values, std::as_const(*values.table_)[operand.payload.node],
                                  domain, depth + 1);
            break;
        case OperandForm::AttributeRef: {
            const ATTRIBUTE_INFO* info =
                values.table_ == nullptr
                    ? nullptr
                    : values.table_->attributes().find(operand.payload.attribute.object,
                                                       operand.payload.attribute.attribute);
            // An unlinked attribute is read in its own domain, not in the one asked for by the
            // consumer. Any other status needs either an init frame or an error report and is left
            // to runOperand.
            if (info != nullptr && info->status == InitStatus::Initialised)
                return read(values, info->location, evaluatorDomain(info->domain));
            break;
        }
        default:
            break;
        }
        // Initial values on demand and operands of unknown form.
        return runOperand(values, operand, domain);
    }

    // Remembers both stack heights before pushing, which makes nested evaluations possible: called
    // with 3 frames pending, it works above them and returns once 3 are left again.
    static VALUE runNode(ATTR_VALUES& values, const TLV_EXPR& node, int domain) {
        WORKSPACE& w = workspace();
        const std::size_t frameBase = w.frames.size();
        const std::size_t valueBase = w.values.size();
        pushNode(w, &node, domain);
        return run(values, w, frameBase, valueBase);
    }

    // Leaves are answered at once; otherwise pushOperand may push a frame or directly a value. In
    // the second case the loop in run has nothing to do and simply collects that value.
    static VALUE runOperand(ATTR_VALUES& values, const TLV_OPERAND& operand, int domain) {
        VALUE v;
        if (leaf(values, operand, domain, v))
            return v;
        WORKSPACE& w = workspace();
        const std::size_t frameBase = w.frames.size();
        const std::size_t valueBase = w.values.size();
        pushOperand(values, w, operand, domain);
        return run(values, w, frameBase, valueBase);
    }

    // Goes through the status rules of pushAttribute, so asking for an attribute can evaluate its
    // initial value, store it and change its status.
    static VALUE runAttribute(ATTR_VALUES& values, ATTRIBUTE_INFO& attribute) {
        WORKSPACE& w = workspace();
        const std::size_t frameBase = w.frames.size();
        const std::size_t valueBase = w.values.size();
        pushAttribute(values, w, attribute);
        return run(values, w, frameBase, valueBase);
    }

    // The buffer holds no type information: the caller's domain decides whether `location` is read
    // as a bit, a double or a word. Integers and symbols share the word form, integers being
    // reinterpreted as signed.
    static VALUE read(const ATTR_VALUES& values, std::uint32_t location, int domain) {
        switch (domain) {
        case DOMAIN_BOOLEEN:
            return booleanValue(values.readBit(location));
        case DOMAIN_REEL:
            return realValue(values.readDouble(location));
        case DOMAIN_ENTIER:
            return integerValue(static_cast<std::int32_t>(values.readWord(location)));
        default:
            return symbolValue(values.readWord(location));
        }
    }

private:
    // Steps the top frame until the caller's frames are on top again, then takes the one value
    // left above `valueBase` and removes it. The caller must have pushed one frame, or one value,
    // or an init frame with its root.
    static VALUE run(ATTR_VALUES& values, WORKSPACE& w, std::size_t frameBase,
                     std::size_t valueBase) {
        while (w.frames.size() > frameBase)
            step(values, w);
        // Checks that pushes and pops matched. A new shape that forgets a pop or leaves a second
        // value shows up here, at the end of the evaluation, not at the step that caused it.
        if (w.values.size() != valueBase + 1)
            report_assertion(unit, __LINE__, "unbalanced_evaluation");
        VALUE result = w.values.size() > valueBase ? w.values[valueBase] : zeroValue();
        w.values.resize(valueBase);
        return result;
    }

    static void pushNode(WORKSPACE& w, const TLV_EXPR* node, int domain) {
        w.frames.push_back(
            FRAME{node, nullptr, 0, 0, 0, 0, static_cast<std::uint8_t>(domain), FRAME_NODE});
    }

    /// The value of an operand that needs no evaluation of its own: a literal or a linked
    /// value slot.
    static bool leaf(const ATTR_VALUES& values, const TLV_OPERAND& operand, int domain, VALUE& v) {
        if (operand.form == OperandForm::Constant) {
            v = constantValue(operand.payload, domain);
            return true;
        }
        if (operand.form == OperandForm::ValueSlot) {
            v = read(values, operand.payload.slot.location, domain);
            return true;
        }
        return false;
    }

    // Adds either one value now or one frame that will end by leaving one value; an attribute may
    // add an init frame with its root on top. A frame can thus treat leaves and nested nodes alike
    // at its next stage. Growing the frame stack can invalidate references into it, so callers
    // finish using their frame before the call.
    static void pushOperand(ATTR_VALUES& values, WORKSPACE& w, const TLV_OPERAND& operand,
                            int domain) {
        switch (operand.form) {
        case OperandForm::Constant:
            w.values.push_back(constantValue(operand.payload, domain));
            return;
        case OperandForm::ValueSlot:
            w.values.push_back(read(values, operand.payload.slot.location, domain));
            return;
        case OperandForm::ExprLink:
            if (operand.payload.link != nullptr) {
                pushNode(w, operand.payload.link, domain);
                return;
            }
            break;
        case OperandForm::ExprNumber:
            if (values.table_ != nullptr && values.table_->valid(operand.payload.node)) {
                pushNode(w, &std::as_const(*values.table_)[operand.payload.node], domain);
                return;
            }
            break;
        case OperandForm::AttributeRef: {
            ATTRIBUTE_INFO* info =
                values.table_ == nullptr
                    ? nullptr
                    : values.table_->attributes().find(operand.payload.attribute.object,
                                                       operand.payload.attribute.attribute);
            if (info != nullptr) {
                pushAttribute(values, w, *info);
                return;
            }
            break;
        }
        default:
            break;
        }
        // Reached for a null link, an invalid number, an attribute missing from the table or an
        // unknown form. A value is pushed even after an error report, because the waiting frame
        // will pop one.
        w.values.push_back(unknownOperand(values, operand, domain));
    }

    /// An attribute's value by its status: stored, or computed now from its initial value.
    static void pushAttribute(ATTR_VALUES& values, WORKSPACE& w, ATTRIBUTE_INFO& info) {
        const int domain = evaluatorDomain(info.domain);
        switch (info.status) {
        case InitStatus::Initialised:
            w.values.push_back(read(values, info.location, domain));
            return;
        case InitStatus::Initialising:
            process_reporter().report("TLV_init_loop", attributeName(values, info));
            w.values.push_back(zeroValue());
            return;
        case InitStatus::NotInitialised:
            if (info.initialValue != 0 && values.table_ != nullptr &&
                values.table_->valid(info.initialValue)) {
                const TLV_EXPR& root = std::as_const(*values.table_)[info.initialValue];
                info.status = InitStatus::Initialising;
                w.frames.push_back(FRAME{nullptr, &info, 0, 0, 0,
                                         process_reporter().total_error_count(),
                                         static_cast<std::uint8_t>(domain), FRAME_INIT});
                const int rootDomain = evaluatorDomain(operator_row(root.code).result);
                if (rootDomain != 0) {
                    pushNode(w, &root, rootDomain);
                } else {
                    report_assertion(unit, __LINE__, "incorrect_domain");
                    w.values.push_back(zeroValue());
                }
                return;
            }
            if (info.initialValue == 0)
                process_reporter().report("TLV_attr_used_before_init", attributeName(values, info));
            else
                report_assertion(unit, __LINE__, "unknown_nature");
            w.values.push_back(zeroValue());
            return;
        case InitStatus::InitFailed:
        default:
            w.values.push_back(zeroValue());
            return;
        }
    }

    static const char* attributeName(const ATTR_VALUES& values, const ATTRIBUTE_INFO& info) {
        return values.table_ == nullptr ? "" : values.table_->attributeName(info);
    }

    static void finishInit(ATTR_VALUES& values, WORKSPACE& w) {
        // Copied, not referenced, because the next line removes the frame from the stack.
        const FRAME frame = w.frames.back();
        w.frames.pop_back();
        const VALUE v = w.values.back();
        w.values.pop_back();
        // An unchanged count means the initial value, with whatever it computed on demand, raised
        // no counted error; only then is it stored. Otherwise the computed value is dropped and
        // later reads give zero without trying again.
        if (process_reporter().total_error_count() == frame.errors) {
            values.setAttributeValue(*frame.attribute, toRecord(v));
            w.values.push_back(v);
        } else {
            frame.attribute->status = InitStatus::InitFailed;
            w.values.push_back(zeroValue());
        }
    }

    static VALUE pop(WORKSPACE& w) {
        const VALUE v = w.values.back();
        w.values.pop_back();
        return v;
    }

    // Ends the top frame and hands its value to the one below. References to that frame are dead
    // afterwards, while a reference to its node stays good, as nodes live in the table.
    static void finish(WORKSPACE& w, VALUE v) {
        w.frames.pop_back();
        w.values.push_back(v);
    }

    static VALUE unknownOperand(ATTR_VALUES& values, const TLV_OPERAND& operand, int domain) {
        switch (domain) {
        case DOMAIN_BOOLEEN:
            return booleanValue(values.unknownBooleanOperand(operand));
        case DOMAIN_ENTIER:
            return integerValue(values.unknownIntegerOperand(operand));
        case DOMAIN_REEL:
            return realValue(values.unknownRealOperand(operand));
        case DOMAIN_SYMBOLIC:
            return symbolValue(values.unknownSymbolOperand(operand));
        default:
            report_assertion(unit, __LINE__, "incorrect_domain");
            return zeroValue();
        }
    }

    // Reached when the code has no typed evaluator or belongs to a different one from the domain
    // asked for. The slots return plain C++ types, which are wrapped here into the member for that
    // domain.
    static VALUE foreignOperator(ATTR_VALUES& values, const TLV_EXPR& node, int domain) {
        switch (domain) {
        case DOMAIN_BOOLEEN:
            return booleanValue(values.otherBooleanOperator(node));
        case DOMAIN_ENTIER:
            return integerValue(values.otherIntegerOperator(node));
        case DOMAIN_REEL:
            return realValue(values.otherRealOperator(node));
        case DOMAIN_SYMBOLIC:
            return symbolValue(values.otherSymbolOperator(node));
        default:
            report_assertion(unit, __LINE__, "incorrect_domain");
            return zeroValue();
        }
    }

    /// Advances the top frame by one stage. Frames are re-read by index after anything that
    /// may push: a push can move the stack.
    static void step(ATTR_VALUES& values, WORKSPACE& w) {
        FRAME& f = w.frames.back();
        if (f.kind == FRAME_INIT) {
            finishInit(values, w);
            return;
        }
        // Refers to the table and not to the frame, so it may still be used after a push. What is
        // needed from the frame is taken before, as `domain` is here.
        const TLV_EXPR& node = *f.node;
        const int code = node.code;
        const CODE_INFO& info = codeInfo(code);
        const int domain = f.domain;
        switch (domain == info.domain ? info.shape : std::uint8_t{SHAPE_FOREIGN}) {
        case SHAPE_FOREIGN: {
            // The slot may evaluate again (a sequence function): nothing of `f` is used after.
            const VALUE v = foreignOperator(values, node, domain);
            finish(w, v);
            return;
        }
        case SHAPE_UNARY: {
            VALUE a;
            if (f.stage == 0) {
                if (!leaf(values, node.operand1, info.operand1, a)) {
                    // Must precede the push: pushing can reallocate the frame stack and leave `f`
                    // dangling. The same order is kept in the other shapes.
                    f.stage = 1;
                    pushOperand(values, w, node.operand1, info.operand1);
                    return;
                }
            } else {
                a = pop(w);
            }
            finish(w, unary(code, a));
            return;
        }
        case SHAPE_B_FIRST:
        case SHAPE_A_FIRST: {
            const bool aFirst = info.shape == SHAPE_A_FIRST;
            VALUE a, b;
            switch (f.stage) {
            case 0:
                // Leaves have no side effect, so their order does not matter.
                if (leaf(values, node.operand1, info.operand1, a) &&
                    leaf(values, node.operand2, info.operand2, b)) {
                    finish(w, binary(code, a, b));
                    return;
                }
                // If just one operand is a leaf, pushOperand puts its value on the value stack at
                // once and this frame is stepped again directly at the next stage.
                f.stage = 1;
                if (aFirst)
                    pushOperand(values, w, node.operand1, info.operand1);
                else
                    pushOperand(values, w, node.operand2, info.operand2);
                return;
            case 1:
                f.stage = 2;
                if (aFirst)
                    pushOperand(values, w, node.operand2, info.operand2);
                else
                    pushOperand(values, w, node.operand1, info.operand1);
                return;
            default:
                // The operand evaluated last is on top, so it is popped first. For 7 - 2, operand
                // 1 goes first and the stack holds 7, 2: b takes 2, a takes 7, and the result is
                // 5.
                if (aFirst) {
                    b = pop(w);
                    a = pop(w);
                } else {
                    a = pop(w);
                    b = pop(w);
                }
                finish(w, binary(code, a, b));
                return;
            }
        }
        case SHAPE_AND:
        case SHAPE_OR: {
            VALUE a;
            if (f.stage == 0) {
                if (!leaf(values, node.operand1, DOMAIN_BOOLEEN, a)) {
                    f.stage = 1;
                    pushOperand(values, w, node.operand1, DOMAIN_BOOLEEN);
                    return;
                }
            } else {
                a = pop(w);
            }
            const bool decided = (a.boolean != 0) == (info.shape == SHAPE_OR);
            if (decided) {
                finish(w, a);
                return;
            }
            // The result is the second operand's value: it takes this frame's place.
            w.frames.pop_back();
            pushOperand(values, w, node.operand2, DOMAIN_BOOLEEN);
            return;
        }
        case SHAPE_SELECT: {
            VALUE index;
            if (f.stage == 0) {
                if (!leaf(values, node.operand1, DOMAIN_ENTIER, index)) {
                    f.stage = 1;
                    pushOperand(values, w, node.operand1, DOMAIN_ENTIER);
                    return;
                }
            } else {
                index = pop(w);
            }
            // The frame goes before the element is pushed, so the chosen element's value becomes
            // the value of the selection. Node, domain and row were taken beforehand and do not
            // depend on the frame.
            w.frames.pop_back();
            const TLV_OPERAND* element = values.selectListElement(node.operand2, index.integer);
            if (element != nullptr)
                pushOperand(values, w, *element, domain);
            else
                w.values.push_back(zeroValue());
            return;
        }
        case SHAPE_RAND:
            finish(w, realValue(currentRng().uniform()));
            return;
        case SHAPE_RANDOM_LAW:
            randomLawStep(values, w);
            return;
        }
    }

    /// A random law function: its parameters evaluated one by one, left to right, then one
    /// draw of the law.
    static void randomLawStep(ATTR_VALUES& values, WORKSPACE& w) {
        const std::size_t top = w.frames.size() - 1;
        if (w.frames[top].stage == 0) {
            const std::size_t base = w.elements.size();
            std::vector<const TLV_OPERAND*>& elements = w.elements;
            walkList(values.table_, w.frames[top].node->operand1,
                     [&elements](const TLV_OPERAND& e) {
                         elements.push_back(&e);
                         return true;
                     });
            w.frames[top].base = static_cast<std::uint32_t>(base);
            w.frames[top].count = static_cast<std::uint32_t>(w.elements.size() - base);
            w.frames[top].stage = 1;
        }
        FRAME& f = w.frames[top];
        if (f.stage <= f.count) {
            const TLV_OPERAND* element = w.elements[f.base + f.stage - 1];
            ++f.stage;
            pushOperand(values, w, *element, DOMAIN_REEL);
            return;
        }
        const std::size_t count = f.count;
        const int law = f.node->code - OP_RAND_EXP + 1;
        w.elements.resize(f.base);
        w.parameters.resize(count);
        const std::size_t first = w.values.size() - count;
        for (std::size_t k = 0; k < count; ++k)
            w.parameters[k] = w.values[first + k].real;
        w.values.resize(first);
        double draw = 0.0;
        const char* key = sampleLaw(law, w.parameters.data(), static_cast<int>(count), false, draw);
        if (key != nullptr)
            process_reporter().report(key);
        finish(w, realValue(draw));
    }
};

void setDirectEvaluationDepth(int depth) {
    // A negative depth is taken as 0, which sends evaluation to the work stack from the root.
    directDepth = depth < 0 ? 0 : depth;
}

int directEvaluationDepth() {
    return directDepth;
}

// --- ATTR_VALUES: evaluation ---

ValueRecord ATTR_VALUES::evaluate(const TLV_EXPR& node) {
    // No domain is imposed by the caller here, so the operator's result domain is used, and the
    // record's payload has to be read in that same domain.
    const int domain = codeInfo(node.code).result;
    if (domain == 0) {
        report_assertion(unit, __LINE__, "incorrect_domain");
        return ValueRecord{};
    }
    return toRecord(EVAL_MACHINE::directNode(*this, node, domain, 0));
}

namespace {

// The general ways of evaluateBoolean and evaluateChecked, kept out of line so that their
// quick ways save no registers.

[[gnu::noinline]] bool booleanInFull(ATTR_VALUES& values, const TLV_EXPR& node) {
    return EVAL_MACHINE::directNode(values, node, DOMAIN_BOOLEEN, 0).boolean != 0;
}

[[gnu::noinline]] bool checkedInFull(ATTR_VALUES& values, EXPR_NUMBER number, ValueRecord& result) {
    const int errors = process_reporter().total_error_count();
    result = values.evaluateNumber(number);
    return process_reporter().total_error_count() == errors;
}

/// A term of quickTerm; false when the operand is not one. A saturation without a stage
/// program compiles every rule it applies at each call, often to apply it once: this is kept to
/// a few tests.
inline bool compileTerm(const TLV_OPERAND& operand, QUICK_BOOLEAN::TERM& term) {
    // Points at the operand itself or, through one boolean value or NOT node, at that node's
    // operand. A second link below is neither slot nor literal and makes the function return
    // false.
    const TLV_OPERAND* leaf = &operand;
    std::uint8_t negated = 0;
    if (operand.form == OperandForm::ExprLink) {
        const TLV_EXPR* node = operand.payload.link;
        if (node == nullptr)
            return false;
        const std::uint8_t quick = codeInfo(node->code).quick;
        if (quick == QUICK_NOT)
            negated = QUICK_BOOLEAN::TERM_NEGATED;
        else if (quick != QUICK_BOOLEAN_VALUE)
            return false;
        leaf = &node->operand1;
    }
    if (leaf->form == OperandForm::ValueSlot) {
        term.location = leaf->payload.slot.location;
        term.flags = static_cast<std::uint8_t>(QUICK_BOOLEAN::TERM_SLOT | negated);
        return true;
    }
    if (leaf->form == OperandForm::Constant) {
        term.location = 0;
        // The literal is stored as written and the negation kept as a separate flag: NOT true
        // becomes TERM_TRUE together with TERM_NEGATED.
        term.flags = static_cast<std::uint8_t>(
            (leaf->payload.boolean != 0 ? QUICK_BOOLEAN::TERM_TRUE : 0) | negated);
        return true;
    }
    return false;
}

} // namespace

// On false, `form` may have been partly written, so it is to be used only after true. Evaluation
// is then a matter of reading at most two terms, without visiting the nodes again.
bool compileQuickBoolean(const TLV_EXPR& node, QUICK_BOOLEAN& form) {
    // Same limit as the quick way of evaluateBoolean, so a small direct depth keeps conditions out
    // of both.
    if (directDepth < quickDepth)
        return false;
    // The shapes of quickBoolean, term for term.
    const std::uint8_t quick = codeInfo(node.code).quick;
    switch (quick) {
    case QUICK_BOOLEAN_VALUE:
    case QUICK_NOT:
        form.join = QUICK_BOOLEAN::JOIN_NONE;
        // Clears what an earlier compilation into the same object may have left, as one term is
        // enough here.
        form.second = QUICK_BOOLEAN::TERM{};
        if (!compileTerm(node.operand1, form.first))
            return false;
        // Toggled, not set, because the term may already be negated: NOT over NOT x has the flag
        // set by compileTerm and cleared here, giving x.
        if (quick == QUICK_NOT)
            form.first.flags ^= QUICK_BOOLEAN::TERM_NEGATED;
        return true;
    case QUICK_AND:
    case QUICK_OR:
        form.join = quick == QUICK_AND ? QUICK_BOOLEAN::JOIN_AND : QUICK_BOOLEAN::JOIN_OR;
        return compileTerm(node.operand1, form.first) && compileTerm(node.operand2, form.second);
    default:
        return false;
    }
}

namespace {

/// Whether an operator of the compiled values never reports: plain arithmetic that wraps,
/// comparisons and conversions that cannot fail.
bool neverReports(int code) {
    switch (code) {
    case OP_BOOLEAN_VALUE:
    case OP_NOT:
    case OP_BOOLEAN_TO_INTEGER:
    case OP_BOOLEAN_TO_REAL:
    case OP_INTEGER_VALUE:
    case OP_INTEGER_TO_REAL:
    case OP_INTEGER_NEG:
    case OP_INTEGER_ABS:
    case OP_REAL_VALUE:
    case OP_REAL_NEG:
    case OP_SYMBOL_VALUE:
    case OP_BOOLEAN_EQ:
    case OP_BOOLEAN_NE:
    case OP_AT_LEAST:
    case OP_SYMBOL_EQ:
    case OP_SYMBOL_NE:
    case OP_INTEGER_ADD:
    case OP_INTEGER_SUB:
    case OP_INTEGER_MUL:
    case OP_INTEGER_MIN:
    case OP_INTEGER_MAX:
    case OP_REAL_ADD:
    case OP_REAL_SUB:
    case OP_REAL_MUL:
        return true;
    default:
        return (code >= OP_INTEGER_EQ && code <= OP_INTEGER_GE) ||
               (code >= OP_REAL_EQ && code <= OP_REAL_GE);
    }
}

/// Where a compiled operand comes from; for one of FROM_STACK, the operations that leave it
/// there are appended to `ops`.
struct QUICK_SOURCE {
    std::uint8_t from = QUICK_OP::FROM_STACK;
    std::uint64_t payload = 0;
};

bool compileQuickNode(const TLV_EXPR& node, int domain, int depth, std::vector<QUICK_OP>& ops,
                      bool& mayReport);

/// An operand read in `domain` at `depth` levels below the root, as directOperand reads it.
bool compileQuickOperand(const TLV_OPERAND& operand, int domain, int depth,
                         std::vector<QUICK_OP>& ops, bool& mayReport, QUICK_SOURCE& source) {
    switch (operand.form) {
    case OperandForm::ValueSlot:
        source.payload = operand.payload.slot.location;
        source.from = domain == DOMAIN_BOOLEEN ? QUICK_OP::FROM_BIT
                      : domain == DOMAIN_REEL  ? QUICK_OP::FROM_DOUBLE
                                               : QUICK_OP::FROM_WORD;
        return true;
    case OperandForm::Constant:
        source.from = QUICK_OP::FROM_LITERAL;
        source.payload = constantValue(operand.payload, domain).raw;
        return true;
    case OperandForm::ExprLink:
        source.from = QUICK_OP::FROM_STACK;
        return operand.payload.link != nullptr &&
               compileQuickNode(*operand.payload.link, domain, depth + 1, ops, mayReport);
    default:
        return false;
    }
}

/// Whether a unary operator gives back the value it is given, as every value the compiled
/// operations make is already in the form its domain gives it.
bool isCopy(int code) {
    return code == OP_BOOLEAN_VALUE || code == OP_INTEGER_VALUE || code == OP_REAL_VALUE ||
           code == OP_SYMBOL_VALUE;
}

/// An AND or an OR and the operands of its own operator below it, whichever way they nest,
/// as one level: its terms left to right, each but the last followed by the operation that
/// ends the chain where the evaluator's short cut ends it. The chain is walked on a stack of
/// its own: conditions of thousands of terms nest as deep.
bool compileQuickChain(const TLV_EXPR& root, int depth, std::vector<QUICK_OP>& ops,
                       bool& mayReport) {
    const int code = root.code;
    const bool isOr = codeInfo(code).shape == SHAPE_OR;
    const std::size_t first = ops.size();
    std::vector<const TLV_OPERAND*> pending{&root.operand2, &root.operand1};
    while (!pending.empty()) {
        const TLV_OPERAND& operand = *pending.back();
        pending.pop_back();
        if (operand.form == OperandForm::ExprLink && operand.payload.link != nullptr &&
            operand.payload.link->code == code) {
            pending.push_back(&operand.payload.link->operand2);
            pending.push_back(&operand.payload.link->operand1);
            continue;
        }
        QUICK_SOURCE term;
        if (!compileQuickOperand(operand, DOMAIN_BOOLEEN, depth, ops, mayReport, term))
            return false;
        if (term.from != QUICK_OP::FROM_STACK && !pending.empty()) {
            // A value or a literal is tested where it lies.
            QUICK_OP end;
            end.kind = isOr ? QUICK_OP::OP_OR_ELSE : QUICK_OP::OP_AND_THEN;
            end.bFrom = term.from;
            end.b = term.payload;
            ops.push_back(end);
            continue;
        }
        if (term.from != QUICK_OP::FROM_STACK) {
            QUICK_OP copy;
            copy.kind = QUICK_OP::OP_COPY;
            copy.aFrom = term.from;
            copy.a = term.payload;
            ops.push_back(copy);
        }
        if (!pending.empty()) {
            QUICK_OP end;
            end.kind = isOr ? QUICK_OP::OP_OR_ELSE : QUICK_OP::OP_AND_THEN;
            ops.push_back(end);
        }
    }
    // Every short cut goes past the last term; those of inner chains have their own.
    const std::uint8_t end = isOr ? QUICK_OP::OP_OR_ELSE : QUICK_OP::OP_AND_THEN;
    for (std::size_t k = first; k < ops.size(); ++k)
        if (ops[k].kind == end && ops[k].a == 0)
            ops[k].a = ops.size() - k;
    return true;
}

/// A node evaluated in `domain`, as directNode evaluates it: its operations leave its value
/// on top of the stack.
bool compileQuickNode(const TLV_EXPR& node, int domain, int depth, std::vector<QUICK_OP>& ops,
                      bool& mayReport) {
    // Below the direct depth the evaluator takes its work stack, which this form does not.
    if (depth >= directDepth)
        return false;
    const CODE_INFO& info = codeInfo(node.code);
    if (domain == 0 || domain != info.domain)
        return false;
    QUICK_OP op;
    op.code = static_cast<std::uint16_t>(node.code);
    QUICK_SOURCE a, b;
    switch (info.shape) {
    case SHAPE_UNARY:
        if (!compileQuickOperand(node.operand1, info.operand1, depth, ops, mayReport, a))
            return false;
        if (isCopy(node.code) && info.operand1 == domain) {
            if (a.from == QUICK_OP::FROM_STACK)
                return true; // the operand's value, on top already
            op.kind = QUICK_OP::OP_COPY;
        } else {
            op.kind = QUICK_OP::OP_UNARY;
        }
        break;
    case SHAPE_B_FIRST:
        if (!compileQuickOperand(node.operand2, info.operand2, depth, ops, mayReport, b) ||
            !compileQuickOperand(node.operand1, info.operand1, depth, ops, mayReport, a))
            return false;
        op.kind = QUICK_OP::OP_B_FIRST;
        break;
    case SHAPE_A_FIRST:
        if (!compileQuickOperand(node.operand1, info.operand1, depth, ops, mayReport, a) ||
            !compileQuickOperand(node.operand2, info.operand2, depth, ops, mayReport, b))
            return false;
        op.kind = QUICK_OP::OP_A_FIRST;
        break;
    case SHAPE_AND:
    case SHAPE_OR:
        return compileQuickChain(node, depth, ops, mayReport);
    default:
        return false;
    }
    if (op.kind != QUICK_OP::OP_COPY)
        mayReport = mayReport || !neverReports(node.code);
    op.aFrom = a.from;
    op.a = a.payload;
    op.bFrom = b.from;
    op.b = b.payload;
    ops.push_back(op);
    return true;
}

/// An operand of a compiled operation; one on the stack is taken off it.
inline VALUE quickOperand(const ATTR_VALUES& values, std::uint8_t from, std::uint64_t payload,
                          VALUE* stack, std::uint32_t& top) {
    VALUE v;
    switch (from) {
    case QUICK_OP::FROM_STACK:
        return stack[--top];
    case QUICK_OP::FROM_LITERAL:
        v.raw = payload;
        return v;
    case QUICK_OP::FROM_BIT:
        return booleanValue(values.readBit(static_cast<std::uint32_t>(payload)));
    case QUICK_OP::FROM_WORD:
        v.raw = values.readWord(static_cast<std::uint32_t>(payload));
        return v;
    default:
        return realValue(values.readDouble(static_cast<std::uint32_t>(payload)));
    }
}

} // namespace

std::uint32_t compileQuickValue(const TLV_EXPR& node, int domain, std::vector<QUICK_OP>& ops,
                                bool& mayReport) {
    const std::size_t start = ops.size();
    bool reports = false;
    const int result = domain != 0 ? domain : codeInfo(node.code).result;
    bool fits = compileQuickNode(node, result, 0, ops, reports) && ops.size() != start &&
                ops.size() - start <= 0xFFFFFFFFu;
    // The values kept at a time, operation after operation: a short cut leaves as many at
    // its end as the operations it passes over would.
    std::uint32_t height = 0;
    for (std::size_t k = start; fits && k < ops.size(); ++k) {
        const QUICK_OP& op = ops[k];
        const auto taken = [&](std::uint8_t from) {
            return from == QUICK_OP::FROM_STACK ? 1u : 0u;
        };
        switch (op.kind) {
        case QUICK_OP::OP_OR_ELSE:
        case QUICK_OP::OP_AND_THEN:
            // A term tested where it lies leaves as many as the chain's last term would.
            height -= taken(op.bFrom);
            break;
        case QUICK_OP::OP_COPY:
        case QUICK_OP::OP_UNARY:
            height = height - taken(op.aFrom) + 1;
            break;
        default:
            height = height - taken(op.aFrom) - taken(op.bFrom) + 1;
            break;
        }
        fits = height <= quickValueStack;
    }
    if (!fits) {
        ops.resize(start);
        return 0;
    }
    mayReport = reports;
    return static_cast<std::uint32_t>(ops.size() - start);
}

ValueRecord evaluateQuickValue(const ATTR_VALUES& values, const QUICK_OP* ops,
                               std::uint32_t count) {
    // Most conditions are one comparison of a value with a literal: no stack for them.
    if (count == 1 && (ops->kind == QUICK_OP::OP_B_FIRST || ops->kind == QUICK_OP::OP_A_FIRST)) {
        std::uint32_t none = 0;
        const VALUE a = quickOperand(values, ops->aFrom, ops->a, nullptr, none);
        const VALUE b = quickOperand(values, ops->bFrom, ops->b, nullptr, none);
        return toRecord(binary(ops->code, a, b));
    }
    // Each operation leaves one value more at most, so the stack never holds more than the
    // count.
    VALUE stack[quickValueStack];
    std::uint32_t top = 0;
    const QUICK_OP* const end = ops + count;
    for (const QUICK_OP* op = ops; op != end; ++op) {
        VALUE a, b;
        switch (op->kind) {
        case QUICK_OP::OP_OR_ELSE:
        case QUICK_OP::OP_AND_THEN:
            // The term ends the chain when it is what the chain's operator stops at.
            a = quickOperand(values, op->bFrom, op->b, stack, top);
            if ((a.boolean != 0) == (op->kind == QUICK_OP::OP_OR_ELSE)) {
                stack[top++] = a;
                op += op->a - 1;
            }
            continue;
        case QUICK_OP::OP_COPY:
            a = quickOperand(values, op->aFrom, op->a, stack, top);
            break;
        case QUICK_OP::OP_UNARY:
            a = unary(op->code, quickOperand(values, op->aFrom, op->a, stack, top));
            break;
        case QUICK_OP::OP_B_FIRST:
            a = quickOperand(values, op->aFrom, op->a, stack, top);
            b = quickOperand(values, op->bFrom, op->b, stack, top);
            a = binary(op->code, a, b);
            break;
        default: // OP_A_FIRST
            b = quickOperand(values, op->bFrom, op->b, stack, top);
            a = quickOperand(values, op->aFrom, op->a, stack, top);
            a = binary(op->code, a, b);
            break;
        }
        stack[top++] = a;
    }
    return toRecord(stack[0]);
}

namespace {

/// The operators of QUICK_STEP: each one's first step kind and the source its values are
/// read from.
struct STEP_OPERATOR {
    int code;
    std::uint8_t firstKind;
    std::uint8_t from;
};

#define TALVEN_QUICK_STEP_ROWS(NAME, READ, EXPR)                                                   \
    STEP_OPERATOR{OP_##NAME, QUICK_STEP::NAME##_LITERAL, stepFrom##READ},
constexpr std::uint8_t stepFromWord = QUICK_OP::FROM_WORD;
constexpr std::uint8_t stepFromDouble = QUICK_OP::FROM_DOUBLE;
constexpr std::uint8_t stepFromBit = QUICK_OP::FROM_BIT;
constexpr STEP_OPERATOR stepOperators[] = {TALVEN_QUICK_STEP_OPERATORS(TALVEN_QUICK_STEP_ROWS)};
#undef TALVEN_QUICK_STEP_ROWS

/// The step that loads an operand; false for one on the stack.
bool loadStep(std::uint8_t from, std::uint64_t payload, std::vector<QUICK_STEP>& steps) {
    QUICK_STEP step;
    switch (from) {
    case QUICK_OP::FROM_LITERAL:
        step.kind = QUICK_STEP::LOAD_LITERAL;
        step.operand = payload;
        break;
    case QUICK_OP::FROM_BIT:
        step.kind = QUICK_STEP::LOAD_BIT;
        break;
    case QUICK_OP::FROM_WORD:
        step.kind = QUICK_STEP::LOAD_WORD;
        break;
    case QUICK_OP::FROM_DOUBLE:
        step.kind = QUICK_STEP::LOAD_DOUBLE;
        break;
    default:
        return false;
    }
    if (from != QUICK_OP::FROM_LITERAL)
        step.location = static_cast<std::uint32_t>(payload);
    steps.push_back(step);
    return true;
}

/// Where a step's operand comes from.
enum STEP_SOURCE { SOURCE_ACCUMULATOR, SOURCE_LITERAL, SOURCE_VALUE };

/// The step of operator `code` between operands from `a` and `b` (at most one of them the
/// accumulator; a literal's payload or a value's location in `pa` and `pb`, read as the
/// compiled operations read them: `fromA` and `fromB`); false for an operator or operands the
/// steps do not take.
bool operatorStep(int code, STEP_SOURCE a, std::uint8_t fromA, std::uint64_t pa, STEP_SOURCE b,
                  std::uint8_t fromB, std::uint64_t pb, std::vector<QUICK_STEP>& steps) {
    for (const STEP_OPERATOR& row : stepOperators) {
        if (row.code != code)
            continue;
        if ((a == SOURCE_VALUE && fromA != row.from) || (b == SOURCE_VALUE && fromB != row.from))
            return false;
        if (code == OP_REAL_DIV) {
            // Only a division by a literal that is not zero is sure to report nothing.
            double divisor = 0.0;
            std::memcpy(&divisor, &pb, sizeof divisor);
            if (b != SOURCE_LITERAL || divisor == 0.0)
                return false;
        }
        // The kinds of one operator, in QUICK_STEP's order.
        int offset;
        QUICK_STEP step;
        if (a == SOURCE_ACCUMULATOR) {
            offset = b == SOURCE_LITERAL ? 0 : 1;
            if (b == SOURCE_LITERAL)
                step.operand = pb;
            else
                step.location = static_cast<std::uint32_t>(pb);
        } else if (b == SOURCE_ACCUMULATOR) {
            offset = a == SOURCE_LITERAL ? 2 : 3;
            if (a == SOURCE_LITERAL)
                step.operand = pa;
            else
                step.location = static_cast<std::uint32_t>(pa);
        } else if (a == SOURCE_VALUE && b == SOURCE_LITERAL) {
            offset = 4;
            step.location = static_cast<std::uint32_t>(pa);
            step.operand = pb;
        } else if (a == SOURCE_LITERAL && b == SOURCE_VALUE) {
            offset = 5;
            step.operand = pa;
            step.location = static_cast<std::uint32_t>(pb);
        } else if (a == SOURCE_VALUE && b == SOURCE_VALUE) {
            offset = 6;
            step.location = static_cast<std::uint32_t>(pa);
            step.operand = pb;
        } else {
            // Two literals: the first is loaded.
            QUICK_STEP load;
            load.kind = QUICK_STEP::LOAD_LITERAL;
            load.operand = pa;
            steps.push_back(load);
            offset = 0;
            step.operand = pb;
        }
        step.kind = static_cast<std::uint8_t>(row.firstKind + offset);
        steps.push_back(step);
        return true;
    }
    return false;
}

STEP_SOURCE sourceOf(std::uint8_t from) {
    return from == QUICK_OP::FROM_STACK     ? SOURCE_ACCUMULATOR
           : from == QUICK_OP::FROM_LITERAL ? SOURCE_LITERAL
                                            : SOURCE_VALUE;
}

bool chainSteps(const QUICK_OP* ops, std::uint32_t count, std::vector<QUICK_STEP>& steps) {
    if (count == 0)
        return false;
    // Each operation after the first takes the value the one before left, its only value on
    // the stack, and one operand of its own; the first takes none from the stack.
    for (std::uint32_t k = 0; k < count; ++k) {
        const QUICK_OP& op = ops[k];
        if (op.kind == QUICK_OP::OP_COPY) {
            if (count != 1)
                return false;
            return loadStep(op.aFrom, op.a, steps);
        }
        if (op.kind != QUICK_OP::OP_B_FIRST && op.kind != QUICK_OP::OP_A_FIRST)
            return false;
        const STEP_SOURCE a = sourceOf(op.aFrom);
        const STEP_SOURCE b = sourceOf(op.bFrom);
        const int stacked = (a == SOURCE_ACCUMULATOR ? 1 : 0) + (b == SOURCE_ACCUMULATOR ? 1 : 0);
        if (stacked != (k == 0 ? 0 : 1))
            return false;
        if (!operatorStep(op.code, a, op.aFrom, op.a, b, op.bFrom, op.b, steps))
            return false;
    }
    return true;
}

/// The step that combines the accumulator with a term of a quick boolean form by `join`.
void termStep(const QUICK_BOOLEAN::TERM& term, std::uint8_t join, std::vector<QUICK_STEP>& steps) {
    const bool negated = (term.flags & QUICK_BOOLEAN::TERM_NEGATED) != 0;
    QUICK_STEP step;
    if ((term.flags & QUICK_BOOLEAN::TERM_SLOT) == 0) {
        // A literal term: the first sets the accumulator; an AND with true or an OR with false
        // leaves it, the others set it.
        const bool value = ((term.flags & QUICK_BOOLEAN::TERM_TRUE) != 0) != negated;
        if ((join == QUICK_BOOLEAN::JOIN_AND && value) ||
            (join == QUICK_BOOLEAN::JOIN_OR && !value))
            return;
        step.kind = QUICK_STEP::LOAD_LITERAL;
        step.operand = value ? 1u : 0u;
    } else {
        step.location = term.location;
        switch (join) {
        case QUICK_BOOLEAN::JOIN_AND:
            step.kind = negated ? QUICK_STEP::AND_NOT_BIT : QUICK_STEP::AND_BIT;
            break;
        case QUICK_BOOLEAN::JOIN_OR:
            step.kind = negated ? QUICK_STEP::OR_NOT_BIT : QUICK_STEP::OR_BIT;
            break;
        default:
            step.kind = negated ? QUICK_STEP::LOAD_NOT_BIT : QUICK_STEP::LOAD_BIT;
            break;
        }
    }
    steps.push_back(step);
}

} // namespace

bool compileQuickSteps(const QUICK_OP* ops, std::uint32_t count, std::vector<QUICK_STEP>& steps) {
    const std::size_t start = steps.size();
    if (chainSteps(ops, count, steps))
        return true;
    steps.resize(start);
    return false;
}

bool compileQuickSteps(const QUICK_BOOLEAN& form, std::vector<QUICK_STEP>& steps) {
    // The second term is read whatever the first gives: a bit read cannot report, so the
    // short cut changes no value.
    const auto slot = [](const QUICK_BOOLEAN::TERM& term) {
        return (term.flags & QUICK_BOOLEAN::TERM_SLOT) != 0;
    };
    if (form.join != QUICK_BOOLEAN::JOIN_NONE && slot(form.first) && slot(form.second)) {
        // Two bits joined: one step, in QUICK_STEP's order of the eight.
        const auto negated = [](const QUICK_BOOLEAN::TERM& term) {
            return (term.flags & QUICK_BOOLEAN::TERM_NEGATED) != 0 ? 1 : 0;
        };
        QUICK_STEP step;
        step.kind = static_cast<std::uint8_t>(QUICK_STEP::BIT_AND_BIT +
                                              (form.join == QUICK_BOOLEAN::JOIN_OR ? 4 : 0) +
                                              2 * negated(form.first) + negated(form.second));
        step.location = form.first.location;
        step.operand = form.second.location;
        steps.push_back(step);
        return true;
    }
    termStep(form.first, QUICK_BOOLEAN::JOIN_NONE, steps);
    if (form.join != QUICK_BOOLEAN::JOIN_NONE)
        termStep(form.second, form.join, steps);
    return true;
}

bool rebaseQuickSteps(QUICK_STEP* steps, std::size_t count, std::uint32_t constantSize,
                      std::uint32_t variableSize) {
    // A bit's location is its word's byte offset times 32 plus its bit number.
    const auto rebase = [&](std::uint64_t& location, std::uint8_t from) {
        const bool isBit = from == QUICK_OP::FROM_BIT;
        const std::uint64_t byte = isBit ? location >> 5 : location;
        const std::uint64_t width = from == QUICK_OP::FROM_DOUBLE ? 8 : 4;
        if (byte < constantSize || byte - constantSize + width > variableSize)
            return false;
        location -= isBit ? std::uint64_t{constantSize} * 32u : constantSize;
        return true;
    };
    const auto rebase32 = [&](std::uint32_t& location, std::uint8_t from) {
        std::uint64_t wide = location;
        if (!rebase(wide, from))
            return false;
        location = static_cast<std::uint32_t>(wide);
        return true;
    };
    for (std::size_t k = 0; k < count; ++k) {
        QUICK_STEP& step = steps[k];
        bool ok = true;
        switch (step.kind) {
        case QUICK_STEP::LOAD_LITERAL:
            break;
        case QUICK_STEP::LOAD_WORD:
            ok = rebase32(step.location, QUICK_OP::FROM_WORD);
            break;
        case QUICK_STEP::LOAD_DOUBLE:
            ok = rebase32(step.location, QUICK_OP::FROM_DOUBLE);
            break;
        case QUICK_STEP::LOAD_BIT:
        case QUICK_STEP::LOAD_NOT_BIT:
        case QUICK_STEP::AND_BIT:
        case QUICK_STEP::AND_NOT_BIT:
        case QUICK_STEP::OR_BIT:
        case QUICK_STEP::OR_NOT_BIT:
            ok = rebase32(step.location, QUICK_OP::FROM_BIT);
            break;
        case QUICK_STEP::BIT_AND_BIT:
        case QUICK_STEP::BIT_AND_NOT_BIT:
        case QUICK_STEP::NOT_BIT_AND_BIT:
        case QUICK_STEP::NOT_BIT_AND_NOT_BIT:
        case QUICK_STEP::BIT_OR_BIT:
        case QUICK_STEP::BIT_OR_NOT_BIT:
        case QUICK_STEP::NOT_BIT_OR_BIT:
        case QUICK_STEP::NOT_BIT_OR_NOT_BIT:
            ok = rebase32(step.location, QUICK_OP::FROM_BIT) &&
                 rebase(step.operand, QUICK_OP::FROM_BIT);
            break;
        default: {
            // An operator's kinds, in QUICK_STEP's order: which of them read a value at
            // `location`, and the last also at `operand`.
            ok = false;
            for (const STEP_OPERATOR& row : stepOperators) {
                if (step.kind < row.firstKind || step.kind >= row.firstKind + 7)
                    continue;
                const int offset = step.kind - row.firstKind;
                ok = true;
                if (offset == 1 || offset >= 3)
                    ok = rebase32(step.location, row.from);
                if (ok && offset == 6)
                    ok = rebase(step.operand, row.from);
                break;
            }
            break;
        }
        }
        if (!ok)
            return false;
    }
    return true;
}

// Lists each buffer read the expression may make, with its domain, without evaluating anything.
// Both sides of AND and OR and every element of a ?= list are included, though an evaluation may
// skip some. Entries are appended and can repeat: x + x gives two. False means the reads cannot be
// known in advance, and `reads` may then hold a partial list.
bool EVAL_EXPR_TAB::collectReads(const TLV_EXPR& root, int domain,
                                 std::vector<VALUE_READ>& reads) const {
    // The walk follows what the evaluator does with each shape, on a stack of its own: sums
    // of 100 000 terms nest as deep.
    struct ITEM {
        const TLV_OPERAND* operand; // null: `node` itself
        const TLV_EXPR* node;
        int domain;
        bool list; // an element of a ?= list, or a list node holding elements
    };
    std::vector<ITEM> stack;
    // A `domain` of 0 stands for the root operator's own result domain, as in evaluate; another
    // value imposes the consumer's, as evaluateBoolean does.
    stack.push_back({nullptr, &root, domain != 0 ? domain : codeInfo(root.code).result, false});
    while (!stack.empty()) {
        const ITEM item = stack.back();
        stack.pop_back();
        const TLV_EXPR* node = item.node;
        if (item.operand != nullptr) {
            const TLV_OPERAND& operand = *item.operand;
            switch (operand.form) {
            case OperandForm::Constant:
                continue;
            case OperandForm::ValueSlot:
                reads.push_back({operand.payload.slot.location, item.domain});
                continue;
            case OperandForm::AttributeRef: {
                const ATTRIBUTE_INFO* info = attributes_.find(operand.payload.attribute.object,
                                                              operand.payload.attribute.attribute);
                // Such an attribute would be computed on demand or reported, with reads and
                // effects that a list of locations cannot express.
                if (info == nullptr || info->status != InitStatus::Initialised)
                    return false;
                // Recorded in the attribute's own domain, matching how directOperand reads it,
                // whereas a linked slot is recorded in the consumer's domain.
                reads.push_back({info->location, evaluatorDomain(info->domain)});
                continue;
            }
            case OperandForm::ExprLink:
                node = operand.payload.link;
                break;
            case OperandForm::ExprNumber:
                node = valid(operand.payload.node) ? &(*this)[operand.payload.node] : nullptr;
                break;
            default:
                return false;
            }
            if (node == nullptr)
                return false;
        }
        // Inside a ?= list a list node is just structure and its operands are further elements.
        // Elsewhere the same node is an operator that sums its operands, and it falls through to
        // the shape switch.
        if (item.list && is_list_code(node->code)) {
            stack.push_back({&node->operand2, nullptr, item.domain, true});
            stack.push_back({&node->operand1, nullptr, item.domain, true});
            continue;
        }
        const CODE_INFO& info = codeInfo(node->code);
        // This mismatch sends a node to an extension slot during evaluation, and what a slot reads
        // is not visible from here.
        if (item.domain == 0 || item.domain != info.domain)
            return false;
        switch (info.shape) {
        case SHAPE_UNARY:
            stack.push_back({&node->operand1, nullptr, info.operand1, false});
            break;
        case SHAPE_B_FIRST:
        case SHAPE_A_FIRST:
            stack.push_back({&node->operand1, nullptr, info.operand1, false});
            stack.push_back({&node->operand2, nullptr, info.operand2, false});
            break;
        case SHAPE_AND:
        case SHAPE_OR:
            stack.push_back({&node->operand1, nullptr, DOMAIN_BOOLEEN, false});
            stack.push_back({&node->operand2, nullptr, DOMAIN_BOOLEEN, false});
            break;
        case SHAPE_SELECT:
            stack.push_back({&node->operand1, nullptr, DOMAIN_ENTIER, false});
            stack.push_back({&node->operand2, nullptr, item.domain, true});
            break;
        default:
            // Covers the random shapes: their value depends on the generator, so knowing the
            // locations read would not determine it.
            return false;
        }
    }
    return true;
}

bool ATTR_VALUES::evaluateBoolean(const TLV_EXPR& node) {
    if (directDepth >= quickDepth) {
        const int quick = quickBoolean(*this, node);
        // Zero is a valid answer, so the test is for a negative result, which means that nothing
        // was decided.
        if (quick >= 0)
            return quick != 0;
    }
    return booleanInFull(*this, node);
}

// The caller imposes the domain. A node whose operator yields another domain is not converted but
// handed to otherIntegerOperator; evaluateReal and evaluateSymbol follow the same rule with their
// own slots.
std::int32_t ATTR_VALUES::evaluateInteger(const TLV_EXPR& node) {
    return EVAL_MACHINE::directNode(*this, node, DOMAIN_ENTIER, 0).integer;
}

double ATTR_VALUES::evaluateReal(const TLV_EXPR& node) {
    return EVAL_MACHINE::directNode(*this, node, DOMAIN_REEL, 0).real;
}

SYMBOL ATTR_VALUES::evaluateSymbol(const TLV_EXPR& node) {
    return EVAL_MACHINE::directNode(*this, node, DOMAIN_SYMBOLIC, 0).symbol;
}

// The operand stands at depth 0, so a node it links to starts at depth 1 and has one direct level
// fewer than when evaluated as a root.
bool ATTR_VALUES::readBooleanOperand(const TLV_OPERAND& operand) {
    return EVAL_MACHINE::directOperand(*this, operand, DOMAIN_BOOLEEN, 0).boolean != 0;
}

std::int32_t ATTR_VALUES::readIntegerOperand(const TLV_OPERAND& operand) {
    return EVAL_MACHINE::directOperand(*this, operand, DOMAIN_ENTIER, 0).integer;
}

double ATTR_VALUES::readRealOperand(const TLV_OPERAND& operand) {
    return EVAL_MACHINE::directOperand(*this, operand, DOMAIN_REEL, 0).real;
}

SYMBOL ATTR_VALUES::readSymbolOperand(const TLV_OPERAND& operand) {
    return EVAL_MACHINE::directOperand(*this, operand, DOMAIN_SYMBOLIC, 0).symbol;
}

ValueRecord ATTR_VALUES::evaluateNumber(EXPR_NUMBER number) {
    if (table_ == nullptr || !table_->valid(number)) {
        report_assertion(unit, __LINE__, "unknown_nature");
        return ValueRecord{};
    }
    return evaluate(std::as_const(*table_)[number]);
}

bool ATTR_VALUES::evaluateChecked(const TLV_EXPR& node, ValueRecord& result) {
    VALUE quick;
    if (EVAL_MACHINE::quickValue(*this, node, quick)) {
        result = toRecord(quick);
        return true;
    }
    const int errors = process_reporter().total_error_count();
    result = evaluate(node);
    return process_reporter().total_error_count() == errors;
}

bool ATTR_VALUES::evaluateChecked(EXPR_NUMBER number, ValueRecord& result) {
    // Most assigned values are of the quick shapes, which cannot report: the reporter is not
    // looked at for them.
    if (table_ != nullptr && table_->valid(number)) {
        VALUE quick;
        if (EVAL_MACHINE::quickValue(*this, std::as_const(*table_)[number], quick)) {
            result = toRecord(quick);
            return true;
        }
    }
    // Also taken for a missing table or an invalid number, which evaluateNumber reports.
    return checkedInFull(*this, number, result);
}

// May store the initial value on first use; later calls then read the buffer.
ValueRecord ATTR_VALUES::attributeValue(ATTRIBUTE_INFO& attribute) {
    return toRecord(EVAL_MACHINE::runAttribute(*this, attribute));
}

ValueRecord ATTR_VALUES::attributeValue(RECORD_NUMBER object, RECORD_NUMBER attribute) {
    ATTRIBUTE_INFO* info =
        table_ == nullptr ? nullptr : table_->attributes().find(object, attribute);
    if (info == nullptr) {
        report_assertion(unit, __LINE__, "unknown_nature");
        return ValueRecord{};
    }
    return attributeValue(*info);
}

// Counts from 1. In the list 10, 20, 30 index 2 stops the walk at 20. Index 5, 0 or a negative one
// never equals the counter, so the walk runs to its end and gives 30.
const TLV_OPERAND* ATTR_VALUES::selectListElement(const TLV_OPERAND& list,
                                                  std::int32_t index) const {
    std::int32_t counter = 0;
    const TLV_OPERAND* last = nullptr;
    const bool complete = walkList(table_, list, [&](const TLV_OPERAND& element) {
        last = &element;
        return ++counter != index;
    });
    // An incomplete walk gives null even if some elements were seen, so a selection never rests on
    // part of a list.
    return complete ? last : nullptr;
}

// An operand that is not a list counts as one element. After an operand of unknown form, the count
// covers the elements seen before it.
std::size_t ATTR_VALUES::countListElements(const TLV_OPERAND& list) const {
    std::size_t count = 0;
    walkList(table_, list, [&count](const TLV_OPERAND&) {
        ++count;
        return true;
    });
    return count;
}

// --- ATTR_VALUES: extension slots ---

bool ATTR_VALUES::unknownBooleanOperand(const TLV_OPERAND&) {
    report_assertion(unit, __LINE__, "unknown_nature");
    return false;
}

std::int32_t ATTR_VALUES::unknownIntegerOperand(const TLV_OPERAND&) {
    report_assertion(unit, __LINE__, "unknown_nature");
    return 0;
}

double ATTR_VALUES::unknownRealOperand(const TLV_OPERAND&) {
    report_assertion(unit, __LINE__, "unknown_nature");
    return 0.0;
}

SYMBOL ATTR_VALUES::unknownSymbolOperand(const TLV_OPERAND&) {
    report_assertion(unit, __LINE__, "unknown_nature");
    return 0;
}

bool ATTR_VALUES::otherBooleanOperator(const TLV_EXPR& node) {
    // Operators that depend on the past are available only when these values belong to a state of
    // a sequence. The boolean and real slots have such functions; the integer and symbol ones just
    // raise an assertion.
    if (SEQUENCE_STATE* state = sequenceState())
        return sequenceBooleanFunction(*state, node);
    report_assertion(unit, __LINE__, "not_boolean_operator");
    return false;
}

std::int32_t ATTR_VALUES::otherIntegerOperator(const TLV_EXPR&) {
    report_assertion(unit, __LINE__, "not_integer_operator");
    return 0;
}

double ATTR_VALUES::otherRealOperator(const TLV_EXPR& node) {
    if (SEQUENCE_STATE* state = sequenceState())
        return sequenceRealFunction(*state, node);
    report_assertion(unit, __LINE__, "not_real_operator");
    return 0.0;
}

SYMBOL ATTR_VALUES::otherSymbolOperator(const TLV_EXPR&) {
    report_assertion(unit, __LINE__, "not_symbolic_operator");
    return 0;
}

// --- sequence-dependent functions ---

bool sequenceBooleanFunction(SEQUENCE_STATE& state, const TLV_EXPR& node) {
    if (node.code != OP_ALREADY_REALIZED) {
        report_assertion(state_unit, __LINE__, "unknown_foreign_operator");
        return false;
    }
    // Goes back from the current state to the first one, evaluating the same operand against each
    // state's own values, and stops at the first state where it holds. The current state counts
    // too.
    for (SEQUENCE_STATE* s = &state; s != nullptr; s = s->previousState())
        if (s->stateValues().readBooleanOperand(node.operand1))
            return true;
    return false;
}

double sequenceRealFunction(SEQUENCE_STATE& state, const TLV_EXPR& node) {
    switch (node.code) {
    case OP_CURRENT_DATE:
        return state.stateCurrentDate();
    case OP_INTEGRAL: {
        // The value is taken as constant within a state and multiplied by the time spent there.
        // The current state has not been left, so its span ends at the current date. With 2 held
        // from 0 to 3, then 5 from 3 to a current date of 4, the sum is 5 * 1 + 2 * 3 = 11.
        double sum = state.stateValues().readRealOperand(node.operand1) *
                     (state.stateCurrentDate() - state.stateDate());
        for (SEQUENCE_STATE* p = state.previousState(); p != nullptr; p = p->previousState())
            sum += p->stateValues().readRealOperand(node.operand1) *
                   (p->stateExitDate() - p->stateDate());
        return sum;
    }
    case OP_STATE_TIME: {
        // Turns the condition into a weight of 1 or 0, so the sum is the time during which it
        // held. True from 0 to 3 and false from 3 to 4 gives 0 * 1 + 1 * 3 = 3.
        auto indicator = [&node](SEQUENCE_STATE& s) {
            return s.stateValues().readBooleanOperand(node.operand1) ? 1.0 : 0.0;
        };
        double sum = indicator(state) * (state.stateCurrentDate() - state.stateDate());
        for (SEQUENCE_STATE* p = state.previousState(); p != nullptr; p = p->previousState())
            sum += indicator(*p) * (p->stateExitDate() - p->stateDate());
        return sum;
    }
    default:
        report_assertion(state_unit, __LINE__, "unknown_foreign_operator");
        return 0.0;
    }
}

// --- EVAL_EXPR_TAB ---

EVAL_EXPR_TAB::EVAL_EXPR_TAB(const SYMBOL_TAB& symbols, const std::vector<RIR_OBJECT>& objects,
                             ATTRIBUTE_TABLE& attributes)
    : TLV_EXPR_TAB(1000, &symbols), symbols_(symbols), objects_(objects), attributes_(attributes) {}

void EVAL_EXPR_TAB::attribute_names(std::uint32_t object, std::uint32_t attribute,
                                    SYMBOL& object_name, SYMBOL& attribute_name) const {
    rir_attribute_names(objects_, object, attribute, object_name, attribute_name);
}

void EVAL_EXPR_TAB::assign(const TLV_EXPR_TAB& source) {
    changed();
    nodes_.clear();
    nodes_.reserve(source.size() < 1000 ? 1000 : source.size());
    // Node numbers start at 1. Copying in this order gives every node the number it had in the
    // source, which keeps references by number valid.
    for (std::size_t n = 1; n <= source.size(); ++n)
        nodes_.push_back(source[static_cast<EXPR_NUMBER>(n)]);
    linked_ = false;
}

EXPR_NUMBER EVAL_EXPR_TAB::add(const TLV_EXPR& node) {
    changed();
    // Adding in place is enough when there are no links to keep, or when spare capacity guarantees
    // that the existing nodes do not move.
    if (!linked_ || nodes_.size() < nodes_.capacity()) {
        nodes_.push_back(node);
        return static_cast<EXPR_NUMBER>(nodes_.size());
    }
    // The storage moves: carry every link into the old storage over, by its node's index.
    const std::uintptr_t oldBase = reinterpret_cast<std::uintptr_t>(nodes_.data());
    // The old range is kept as integers because the storage it describes is gone after push_back,
    // and the links are afterwards compared as addresses without being followed.
    const std::uintptr_t oldEnd = oldBase + nodes_.size() * sizeof(TLV_EXPR);
    const std::size_t oldCount = nodes_.size();
    nodes_.push_back(node);
    for (std::size_t n = 0; n < oldCount; ++n) {
        for (TLV_OPERAND* operand : {&nodes_[n].operand1, &nodes_[n].operand2}) {
            if (operand->form != OperandForm::ExprLink)
                continue;
            const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(operand->payload.link);
            // A link inside the old range is turned into an index and back: an offset of two node
            // sizes gives index 2 and so &nodes_[2]. Links pointing elsewhere are left as they
            // are.
            if (at >= oldBase && at < oldEnd)
                operand->payload.link = &nodes_[(at - oldBase) / sizeof(TLV_EXPR)];
        }
    }
    return static_cast<EXPR_NUMBER>(nodes_.size());
}

// Replaces numbers by pointers, and on request attribute references by buffer locations, so
// evaluation needs no lookups. An operand that cannot be resolved is reported and kept in its old
// form while the rest are still linked; the result is then false.
bool EVAL_EXPR_TAB::linkReferences(bool resolveAttributes) {
    changed();
    bool ok = true;
    for (TLV_EXPR& node : nodes_) {
        for (TLV_OPERAND* operand : {&node.operand1, &node.operand2}) {
            if (operand->form == OperandForm::ExprNumber) {
                const EXPR_NUMBER number = operand->payload.node;
                if (!valid(number)) {
                    report_assertion(unit, __LINE__, "nature_cannot_be_solved");
                    ok = false;
                    continue;
                }
                // The number was copied out first, since link and number share the payload.
                // Clearing it leaves no remains of the number beside the pointer.
                operand->payload.raw = 0;
                // Numbers start at 1 and the vector at 0, so number 3 is nodes_[2]. The pointer
                // holds only as long as the storage stays in place, hence `linked_`, which makes
                // `add` carry links over when it grows.
                operand->payload.link = &nodes_[number - 1];
                operand->form = OperandForm::ExprLink;
                linked_ = true;
            } else if (resolveAttributes && operand->form == OperandForm::AttributeRef) {
                // Copied before the payload is overwritten, because the slot fields occupy the
                // same storage.
                const ATTRIBUTE_REF ref = operand->payload.attribute;
                const ATTRIBUTE_INFO* info = attributes_.find(ref.object, ref.attribute);
                if (info == nullptr) {
                    report_assertion(unit, __LINE__, "nature_cannot_be_solved");
                    ok = false;
                    continue;
                }
                // From here on the evaluator reads the buffer without looking at the attribute's
                // status: no initial value is computed on demand and no use before initialisation
                // is reported through this operand.
                operand->payload.slot.location = info->location;
                // Keeps the identity of the attribute beside its location: attribute number in the
                // high half, low 16 bits of the object number in the low half. Attribute 2 of
                // object 5 gives (2 << 16) | 5 = 131077.
                operand->payload.slot.numbers = (ref.attribute << 16) | (ref.object & 0xFFFFu);
                operand->form = OperandForm::ValueSlot;
            }
        }
    }
    return ok;
}

const char* EVAL_EXPR_TAB::attributeName(const ATTRIBUTE_INFO& attribute) const {
    return symbols_.text(attribute.name);
}

const char* EVAL_EXPR_TAB::objectName(const ATTRIBUTE_INFO& attribute) const {
    // Object numbers start at 1, so 0 and numbers beyond the table name no object, and the last
    // valid number equals the table's size.
    if (attribute.object == 0 || attribute.object > objects_.size())
        return "";
    return symbols_.text(objects_[attribute.object - 1].name);
}

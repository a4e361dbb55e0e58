/// @file
/// The engine's expression table: a model's compiled expressions bound to its objects and
/// attribute records, with the linking that turns numbered references into direct ones.
#pragma once

#include "exec/attr_values.h"
#include "frontend/model/parse_expr.h"
#include "rir/rir_model.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

/// Expressions are evaluated by direct recursion down to this many nested nodes and on an
/// explicit work stack below, so that the depth of an expression costs memory, not machine
/// stack.
constexpr int defaultDirectEvaluationDepth = 64;
/// Changes that depth for the whole process; 0 puts every evaluation on the work stack (the
/// two ways give the same values, messages and draws).
void setDirectEvaluationDepth(int depth);
int directEvaluationDepth();

/// A boolean expression of the shapes rule conditions and assigned booleans mostly take,
/// compiled so that evaluating it reads at most two value bits and walks no node: one term,
/// or two joined by AND or OR (the second read only when the first does not decide), a term
/// being a value slot or a literal, possibly negated. It gives what the evaluator gives the
/// node it was compiled from, which cannot report anything, as long as that node, its table
/// and the direct evaluation depth stay as they were.
struct QUICK_BOOLEAN {
    enum TERM_FLAGS : std::uint8_t {
        TERM_SLOT = 1, // read the bit at `location`; else the literal TERM_TRUE
        TERM_TRUE = 2,
        TERM_NEGATED = 4,
    };
    struct TERM {
        std::uint32_t location = 0;
        std::uint8_t flags = 0;
    };
    enum JOIN : std::uint8_t { JOIN_NONE, JOIN_AND, JOIN_OR };

    TERM first;
    TERM second;
    std::uint8_t join = JOIN_NONE;

    bool evaluate(const ATTR_VALUES& values) const {
        const bool a = term(values, first);
        if (join == JOIN_NONE || a == (join == JOIN_OR))
            return a;
        return term(values, second);
    }
    static bool term(const ATTR_VALUES& values, const TERM& t) {
        const bool v =
            (t.flags & TERM_SLOT) != 0 ? values.readBit(t.location) : (t.flags & TERM_TRUE) != 0;
        return v != ((t.flags & TERM_NEGATED) != 0);
    }
};

/// Compiles a boolean node of the bound table into `form`; false when the node is not of the
/// quick shapes, or when the direct evaluation depth is too small for them (the evaluator
/// then takes its work stack, which the compiled form would not).
bool compileQuickBoolean(const TLV_EXPR& node, QUICK_BOOLEAN& form);

/// One operation of a compiled value: an operator of the typed evaluators applied to its
/// operands, each a value slot, a literal or the value an earlier operation left on top.
struct QUICK_OP {
    enum KIND : std::uint8_t {
        OP_COPY,    // push operand a
        OP_UNARY,   // push `code` of a
        OP_B_FIRST, // push `code` of a and b, b taken first (what is on top is a)
        OP_A_FIRST, // the same, a taken first (what is on top is b)
        // A true top ends an OR: `a` operations on; else it is taken off. With an operand b
        // not on the stack, b is the term: a true b is pushed and ends the OR.
        OP_OR_ELSE,
        OP_AND_THEN, // the same for a false term and an AND
    };
    /// Where an operand comes from: the top of the stack (taken off it), a literal already
    /// in its domain (the payload), or the value at a location (the payload) read as a bit,
    /// a word (an integer or a symbol) or a real.
    enum FROM : std::uint8_t { FROM_STACK, FROM_LITERAL, FROM_BIT, FROM_WORD, FROM_DOUBLE };
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::uint16_t code = 0;
    std::uint8_t kind = OP_COPY;
    std::uint8_t aFrom = FROM_STACK;
    std::uint8_t bFrom = FROM_STACK;
};

/// A value expression of the typed operators (arithmetic, comparisons, conversions, AND and OR)
/// over value slots and literals, compiled into operations that read the operands in the
/// order the evaluator reads them, stop an AND or an OR where it stops, and apply the
/// evaluator's own arithmetic. AND and OR chains of any length are one level; the other
/// operators go as deep as the direct evaluation, and the operations keep at most
/// `quickValueStack` values at a time. Appends its operations to `ops` and gives their count
/// (0, `ops` unchanged, for any other expression, and always with a direct evaluation depth
/// of 0); `mayReport` tells whether an operation may report (a division, a logarithm...).
/// Evaluated in `domain` (0: its operator's result), it gives what `evaluate` gives the node,
/// as long as the node, its table and the direct evaluation depth stay as they were.
constexpr std::uint32_t quickValueStack = 16;
std::uint32_t compileQuickValue(const TLV_EXPR& node, int domain, std::vector<QUICK_OP>& ops,
                                bool& mayReport);
/// The value of operations compiled by compileQuickValue.
ValueRecord evaluateQuickValue(const ATTR_VALUES& values, const QUICK_OP* ops, std::uint32_t count);

/// A value as compiled operations and steps make it: a ValueRecord's payload.
using QUICK_PAYLOAD = ValueRecord::PAYLOAD;

/// The operators a QUICK_STEP applies without the evaluator's dispatch, each with the reader
/// of a value of its operands' domain and its arithmetic on `a` and `b` (those that cannot
/// report: a division only by a literal that is not zero).
#define TALVEN_QUICK_STEP_OPERATORS(X)                                                             \
    X(INTEGER_ADD, Word, quickInteger(quickWrapped(a.integer) + quickWrapped(b.integer)))          \
    X(INTEGER_SUB, Word, quickInteger(quickWrapped(a.integer) - quickWrapped(b.integer)))          \
    X(INTEGER_MUL, Word, quickInteger(quickWrapped(a.integer) * quickWrapped(b.integer)))          \
    X(INTEGER_EQ, Word, quickBoolean(a.integer == b.integer))                                      \
    X(INTEGER_NE, Word, quickBoolean(a.integer != b.integer))                                      \
    X(INTEGER_LT, Word, quickBoolean(a.integer < b.integer))                                       \
    X(INTEGER_LE, Word, quickBoolean(a.integer <= b.integer))                                      \
    X(INTEGER_GT, Word, quickBoolean(a.integer > b.integer))                                       \
    X(INTEGER_GE, Word, quickBoolean(a.integer >= b.integer))                                      \
    X(REAL_ADD, Double, quickReal(a.real + b.real))                                                \
    X(REAL_SUB, Double, quickReal(a.real - b.real))                                                \
    X(REAL_MUL, Double, quickReal(a.real* b.real))                                                 \
    X(REAL_DIV, Double, quickReal(a.real / b.real))                                                \
    X(REAL_EQ, Double, quickBoolean(a.real == b.real))                                             \
    X(REAL_NE, Double, quickBoolean(a.real != b.real))                                             \
    X(REAL_LT, Double, quickBoolean(a.real < b.real))                                              \
    X(REAL_LE, Double, quickBoolean(a.real <= b.real))                                             \
    X(REAL_GT, Double, quickBoolean(a.real > b.real))                                              \
    X(REAL_GE, Double, quickBoolean(a.real >= b.real))                                             \
    X(SYMBOL_EQ, Word, quickBoolean(a.symbol == b.symbol))                                         \
    X(SYMBOL_NE, Word, quickBoolean(a.symbol != b.symbol))                                         \
    X(BOOLEAN_EQ, Bit, quickBoolean((a.boolean != 0) == (b.boolean != 0)))                         \
    X(BOOLEAN_NE, Bit, quickBoolean((a.boolean != 0) != (b.boolean != 0)))

/// One step of a value compiled for the stage walk nothing can pause: the value so far (the
/// accumulator) is loaded, combined with bits, or given to an operator with a literal or a
/// value read where it lies, on either side; the first operator of a value takes its two
/// operands where they lie. Each kind names its operator and its operands' sources, so that
/// a step is one dispatch; what it computes is what the compiled operations (and the
/// evaluator) compute, none of its operators reporting anything.
struct QUICK_STEP {
#define TALVEN_QUICK_STEP_KINDS(NAME, READ, EXPR)                                                  \
    NAME##_LITERAL, NAME##_VALUE, LITERAL_##NAME, VALUE_##NAME, VALUE_##NAME##_LITERAL,            \
        LITERAL_##NAME##_VALUE, VALUE_##NAME##_VALUE,
    enum KIND : std::uint8_t {
        LOAD_LITERAL,
        LOAD_BIT,
        LOAD_NOT_BIT,
        LOAD_WORD,
        LOAD_DOUBLE,
        AND_BIT, // the accumulator AND the bit at `location`
        AND_NOT_BIT,
        OR_BIT,
        OR_NOT_BIT,
        // Two bits (at `location` and at `operand`), each possibly negated, joined.
        BIT_AND_BIT,
        BIT_AND_NOT_BIT,
        NOT_BIT_AND_BIT,
        NOT_BIT_AND_NOT_BIT,
        BIT_OR_BIT,
        BIT_OR_NOT_BIT,
        NOT_BIT_OR_BIT,
        NOT_BIT_OR_NOT_BIT,
        // Per operator, the operands being the accumulator, the literal `operand` or the
        // value at `location` (the second value at `operand`): acc op literal, acc op value,
        // literal op acc, value op acc, value op literal, literal op value, value op value.
        TALVEN_QUICK_STEP_OPERATORS(TALVEN_QUICK_STEP_KINDS) KIND_COUNT
    };
#undef TALVEN_QUICK_STEP_KINDS
    /// A literal in its domain (a payload's bits), or the location of a second value.
    std::uint64_t operand = 0;
    /// The location of a value read.
    std::uint32_t location = 0;
    std::uint8_t kind = LOAD_LITERAL;
};

/// Appends the steps of `count` operations of compileQuickValue to `steps`; false (`steps`
/// unchanged) unless the operations are a chain of the step operators, each taking the
/// value of the one before and a literal or a value (the first two of them), or one copy.
bool compileQuickSteps(const QUICK_OP* ops, std::uint32_t count, std::vector<QUICK_STEP>& steps);
/// The same for a quick boolean form.
bool compileQuickSteps(const QUICK_BOOLEAN& form, std::vector<QUICK_STEP>& steps);
/// Makes the locations of steps relative to the variable part, which starts `constantSize`
/// bytes into the buffer and holds `variableSize` bytes; false when a value read lies
/// outside it (the steps are then of no use).
bool rebaseQuickSteps(QUICK_STEP* steps, std::size_t count, std::uint32_t constantSize,
                      std::uint32_t variableSize);

[[gnu::always_inline]] inline QUICK_PAYLOAD quickBoolean(bool v) {
    QUICK_PAYLOAD p;
    p.raw = v ? 1u : 0u;
    return p;
}
[[gnu::always_inline]] inline QUICK_PAYLOAD quickInteger(std::uint32_t wrapped) {
    // The evaluator's integers wrap in 32-bit two's complement.
    QUICK_PAYLOAD p;
    p.raw = 0;
    p.integer = static_cast<std::int32_t>(wrapped);
    return p;
}
[[gnu::always_inline]] inline std::uint32_t quickWrapped(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}
[[gnu::always_inline]] inline QUICK_PAYLOAD quickReal(double v) {
    QUICK_PAYLOAD p;
    p.real = v;
    return p;
}
// The steps read the variable part of the values (STAGE_PROGRAM rebases their locations).
[[gnu::always_inline]] inline QUICK_PAYLOAD quickReadWord(const std::uint8_t* bytes,
                                                          std::uint64_t location) {
    std::uint32_t word;
    std::memcpy(&word, bytes + location, sizeof word);
    QUICK_PAYLOAD p;
    p.raw = word;
    return p;
}
[[gnu::always_inline]] inline QUICK_PAYLOAD quickReadDouble(const std::uint8_t* bytes,
                                                            std::uint64_t location) {
    double value;
    std::memcpy(&value, bytes + location, sizeof value);
    return quickReal(value);
}
[[gnu::always_inline]] inline bool quickBit(const std::uint8_t* bytes, std::uint64_t location) {
    std::uint32_t word;
    std::memcpy(&word, bytes + (location >> 5), sizeof word);
    return ((word >> (location & 31u)) & 1u) != 0;
}
[[gnu::always_inline]] inline QUICK_PAYLOAD quickReadBit(const std::uint8_t* bytes,
                                                         std::uint64_t location) {
    return quickBoolean(quickBit(bytes, location));
}

/// The value of one step, `acc` what the steps before left.
[[gnu::always_inline]] inline QUICK_PAYLOAD quickStep(const std::uint8_t* values,
                                                      const QUICK_STEP& step, QUICK_PAYLOAD acc) {
    QUICK_PAYLOAD a, b;
    const auto bit = [values](std::uint64_t location) { return quickBit(values, location); };
    switch (step.kind) {
    case QUICK_STEP::LOAD_LITERAL:
        acc.raw = step.operand;
        return acc;
    case QUICK_STEP::LOAD_BIT:
        return quickBoolean(bit(step.location));
    case QUICK_STEP::LOAD_NOT_BIT:
        return quickBoolean(!bit(step.location));
    case QUICK_STEP::LOAD_WORD:
        return quickReadWord(values, step.location);
    case QUICK_STEP::LOAD_DOUBLE:
        return quickReadDouble(values, step.location);
    case QUICK_STEP::AND_BIT:
        return quickBoolean(acc.boolean != 0 && bit(step.location));
    case QUICK_STEP::AND_NOT_BIT:
        return quickBoolean(acc.boolean != 0 && !bit(step.location));
    case QUICK_STEP::OR_BIT:
        return quickBoolean(acc.boolean != 0 || bit(step.location));
    case QUICK_STEP::OR_NOT_BIT:
        return quickBoolean(acc.boolean != 0 || !bit(step.location));
    case QUICK_STEP::BIT_AND_BIT:
        return quickBoolean(bit(step.location) && bit(step.operand));
    case QUICK_STEP::BIT_AND_NOT_BIT:
        return quickBoolean(bit(step.location) && !bit(step.operand));
    case QUICK_STEP::NOT_BIT_AND_BIT:
        return quickBoolean(!bit(step.location) && bit(step.operand));
    case QUICK_STEP::NOT_BIT_AND_NOT_BIT:
        return quickBoolean(!bit(step.location) && !bit(step.operand));
    case QUICK_STEP::BIT_OR_BIT:
        return quickBoolean(bit(step.location) || bit(step.operand));
    case QUICK_STEP::BIT_OR_NOT_BIT:
        return quickBoolean(bit(step.location) || !bit(step.operand));
    case QUICK_STEP::NOT_BIT_OR_BIT:
        return quickBoolean(!bit(step.location) || bit(step.operand));
    case QUICK_STEP::NOT_BIT_OR_NOT_BIT:
        return quickBoolean(!bit(step.location) || !bit(step.operand));
#define TALVEN_QUICK_STEP_CASES(NAME, READ, EXPR)                                                  \
    case QUICK_STEP::NAME##_LITERAL:                                                               \
        a = acc;                                                                                   \
        b.raw = step.operand;                                                                      \
        return EXPR;                                                                               \
    case QUICK_STEP::NAME##_VALUE:                                                                 \
        a = acc;                                                                                   \
        b = quickRead##READ(values, step.location);                                                \
        return EXPR;                                                                               \
    case QUICK_STEP::LITERAL_##NAME:                                                               \
        a.raw = step.operand;                                                                      \
        b = acc;                                                                                   \
        return EXPR;                                                                               \
    case QUICK_STEP::VALUE_##NAME:                                                                 \
        a = quickRead##READ(values, step.location);                                                \
        b = acc;                                                                                   \
        return EXPR;                                                                               \
    case QUICK_STEP::VALUE_##NAME##_LITERAL:                                                       \
        a = quickRead##READ(values, step.location);                                                \
        b.raw = step.operand;                                                                      \
        return EXPR;                                                                               \
    case QUICK_STEP::LITERAL_##NAME##_VALUE:                                                       \
        a.raw = step.operand;                                                                      \
        b = quickRead##READ(values, step.location);                                                \
        return EXPR;                                                                               \
    case QUICK_STEP::VALUE_##NAME##_VALUE:                                                         \
        a = quickRead##READ(values, step.location);                                                \
        b = quickRead##READ(values, step.operand);                                                 \
        return EXPR;
        TALVEN_QUICK_STEP_OPERATORS(TALVEN_QUICK_STEP_CASES)
#undef TALVEN_QUICK_STEP_CASES
    default:
        return acc;
    }
}

/// The value of `count` steps made by compileQuickSteps and rebased by rebaseQuickSteps (at
/// least one), on the variable part `values`. Inline: the stage
/// walk evaluates a rule's condition and value through it at every application, most of
/// them one step.
[[gnu::always_inline]] inline QUICK_PAYLOAD
evaluateQuickSteps(const std::uint8_t* values, const QUICK_STEP* step, std::uint32_t count) {
    QUICK_PAYLOAD acc;
    acc.raw = 0;
    acc = quickStep(values, *step, acc);
    if (count == 1)
        return acc;
    for (const QUICK_STEP* const end = step + count; ++step != end;)
        acc = quickStep(values, *step, acc);
    return acc;
}

/// One value an evaluation may read: where, and in which evaluator domain (a boolean is read
/// as the bit at a bit address, a real as 8 bytes, an integer or a symbol as 4).
struct VALUE_READ {
    std::uint32_t location = 0;
    std::int32_t domain = 0;
};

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

    /// Appends every value that evaluating `root` in `domain` (0: the domain `evaluate`
    /// takes, its operator's result) may read, in both branches of every AND, OR and
    /// selection. False when that evaluation may depend on anything else or change anything:
    /// a random draw, a sequence function or any other operator the typed evaluators leave
    /// to the derived values, a node read in a domain its operator does not have, an initial
    /// value still to compute, an operand of no known form.
    bool collectReads(const TLV_EXPR& root, int domain, std::vector<VALUE_READ>& reads) const;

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

/// @file
/// The parser's semantic values and its process-wide working state: the records being built
/// and what the grammar's actions do with them.
#pragma once

#include "frontend/model/parse_param.h"
#include "frontend/scanner.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <unordered_set>
#include <vector>

/// A name list or an equation part held by the working state, from 1; 0 = none.
using WORK_INDEX = std::uint32_t;

/// Semantic value of a grammar symbol: what its first token brought (file and line, and the
/// symbol or number of identifiers, quoted symbols, strings, labels and literals), which the
/// scanner writes in place. The parser copies it at every reduction and shift, so it stays
/// this small; what the reductions build is the symbol's PARSE_PAYLOAD. The parser's stacks
/// copy values byte for byte and drop them without destruction, so a value owns nothing.
struct PARSE_VALUE : TOKEN_VALUE {};
static_assert(std::is_trivially_copyable_v<PARSE_VALUE> &&
                  std::is_trivially_destructible_v<PARSE_VALUE>,
              "the parser's stacks copy values with memcpy and never destroy them");

/// What the reductions build for a grammar symbol, kept by the working state at the symbol's
/// depth on the parser's stack: a reduction leaves its result at the depth of its first
/// symbol, where it is read without being copied. Name lists and equation parts live in the
/// working state, which releases them at every reset, and payloads designate them by index.
struct PARSE_PAYLOAD {
    WORK_INDEX list = 0;
    PARSE_OPERAND operand;
    WORK_INDEX part = 0;
    PARSE_TERM term; // an unknown and its coefficient
    RECORD_NUMBER group_set = 0;
};

/// Where ALORS, SINON or a transition's PROVOQUE sends the actions that follow.
enum class ACTION_TARGET : std::uint8_t { none, then_list, else_list, inducing };

/// Sum of coefficient x unknown over the terms, minus the right-hand side (0 = none).
struct EQUATION_PART {
    std::vector<PARSE_TERM> terms; // one per distinct unknown
    EXPR_NUMBER right_hand_side = 0;
};

/// What the parser keeps between the reductions of one parse: the tables it fills, the record
/// of each kind being built, and the lists its values designate. One per process.
class PARSER_WORK {
public:
    /// Binds to the tables a parse fills and clears the working state. Paragraphs go to
    /// `model`'s tables; names and nodes to `symbols` and `expressions`. For an expression
    /// text, `model` holds scratch tables and the expression table's GLOBAL object is left
    /// alone.
    void bind(PARSE_PARAM& model, SYMBOL_TAB& symbols, PARSE_EXPR_TAB& expressions,
              bool expression_text);
    /// Clears the working state, releasing what it owns, and unbinds.
    void release();

    /// The payload of the symbol at `depth` on the parser's stack.
    PARSE_PAYLOAD& payload(std::size_t depth) {
        std::size_t block = depth / payload_block;
        if (block >= payload_blocks_.size())
            add_payload_blocks(block + 1 - payload_blocks_.size());
        return payload_blocks_[block][depth % payload_block];
    }
    static constexpr std::size_t payload_block = 256;

    /// The node number the expression production left; 0 when none.
    EXPR_NUMBER result() const { return result_; }
    void set_result(const PARSE_OPERAND& expression);

    /// Reports the syntax error at the scanner's current token.
    void syntax_error(const char* generator_text);
    /// After a syntax error, the information line naming the tokens the grammar could take
    /// there (its symbol names), keywords in the vocabulary of the text; none when none is known.
    void expected_tokens(const std::vector<const char*>& symbol_names);

    // Name lists.
    WORK_INDEX new_list();
    WORK_INDEX new_list(SYMBOL first);
    void append(WORK_INDEX list, SYMBOL name);
    void append_unless_listed(WORK_INDEX list, SYMBOL name);

    // Steps, systems, groups and classes.
    void add_step(const PARSE_VALUE& names, WORK_INDEX name_list, SYMBOL label, int turn_count,
                  const PARSE_OPERAND* condition);
    void add_system(const PARSE_VALUE& name, SYMBOL label);
    void add_group(const PARSE_VALUE& name, SYMBOL label);
    void add_type(SYMBOL name, WORK_INDEX super_types, SYMBOL description);

    // Objects and their fields.
    void start_global(const PARSE_VALUE& keyword);
    void end_global();
    void start_object(const PARSE_VALUE& name);
    void set_object_type(SYMBOL type);
    void end_object();
    void set_description(const PARSE_VALUE& keyword, SYMBOL description);
    void start_interface(const PARSE_VALUE& name);
    void start_interface_objects(SYMBOL first);
    void add_interface_object(SYMBOL object);
    void end_interface();

    // Attributes, effects, constants and law parameters.
    void start_attribute(const PARSE_VALUE& name, NATURE nature, std::int32_t domain);
    void attribute_label(int line, SYMBOL label);
    void attribute_value(int line, const PARSE_OPERAND& value, bool reinitialisation);
    void attribute_domain(std::int32_t domain);
    void attribute_symbolic_value(SYMBOL value);
    void commit_effect();
    void commit_attribute();

    // Equations.
    void start_equation(const PARSE_VALUE& name);
    void equation_linear() { equation_.linear = 1; }
    void equation_condition(const PARSE_OPERAND& condition);
    void equation_systems(WORK_INDEX list);
    void equation_formula(WORK_INDEX part);
    void equation_label(SYMBOL label) { equation_.label = label; }
    void end_equation();
    void skipped_equation(int line);

    // Parts of a linear equation; each part is used once, so the operations work in place.
    PARSE_TERM unknown(const PARSE_VALUE& ident, const PARSE_OPERAND& operand);
    PARSE_TERM with_coefficient(PARSE_TERM term, const PARSE_OPERAND& coefficient);
    PARSE_TERM with_unit_coefficient(PARSE_TERM term);
    PARSE_TERM with_inverse_coefficient(PARSE_TERM term, const PARSE_OPERAND& divisor, int line);
    WORK_INDEX part_of(const PARSE_TERM& term);
    WORK_INDEX negated(WORK_INDEX part, int line);
    WORK_INDEX sum(WORK_INDEX part, WORK_INDEX other, int line);
    WORK_INDEX difference(WORK_INDEX part, WORK_INDEX other, int line);
    /// Adds the expression, or its negation, to the part's right-hand side.
    WORK_INDEX with_right_hand_side(WORK_INDEX part, const PARSE_OPERAND& expression, bool negate,
                                    int line);

    // Occurrence rules and transitions.
    void start_occurrence(const PARSE_VALUE& name);
    void occurrence_condition(int line, const PARSE_OPERAND& condition);
    void occurrence_group_set(int line, RECORD_NUMBER set);
    void occurrence_label(SYMBOL label) { occurrence_.label = label; }
    void end_occurrence();
    void start_group_list();
    void add_listed_group(const PARSE_VALUE& name);
    RECORD_NUMBER listed_group_set();
    void check_possible(int line);
    void start_transition(int line, TRANSITION_KIND kind);
    void name_transition(SYMBOL name) { transition_.name = name; }
    void transition_label(SYMBOL label) { transition_.label = label; }
    void transition_law(const PARSE_VALUE& name);
    void law_parameter(const PARSE_OPERAND& parameter);
    void end_transition();

    // Actions.
    void assignment(const PARSE_VALUE& ident, const PARSE_OPERAND& target,
                    const PARSE_OPERAND& value);
    void assign_true(const PARSE_VALUE& ident, const PARSE_OPERAND& target);
    void solve_system(int line, SYMBOL system);
    void append_action();

    // Interaction rules.
    void start_interaction(const PARSE_VALUE& name);
    void interaction_steps(int line, WORK_INDEX names);
    void interaction_label(SYMBOL label) { interaction_.label = label; }
    void interaction_group_set(int line, RECORD_NUMBER set);
    void interaction_condition(int line, const PARSE_OPERAND& condition);
    void then_actions(int line);
    void else_actions(int line);
    void end_interaction();

    // Expression operands.
    PARSE_OPERAND integer_constant(const PARSE_VALUE& token) const;
    PARSE_OPERAND real_constant(const PARSE_VALUE& token) const;
    PARSE_OPERAND symbol_constant(const PARSE_VALUE& token) const;
    PARSE_OPERAND boolean_constant(int line, bool value) const;
    PARSE_OPERAND node(int code, const PARSE_OPERAND& operand, int line);
    PARSE_OPERAND node(int code, const PARSE_OPERAND& first, const PARSE_OPERAND& second, int line);
    PARSE_OPERAND leaf_node(int code, int line);
    PARSE_OPERAND identifier(SYMBOL object, SYMBOL attribute, int line) const;
    /// NAME(argument): a function call, attribute NAME of the object the argument names, or
    /// an unknown operator.
    PARSE_OPERAND call(const PARSE_VALUE& name, const PARSE_OPERAND& argument);
    /// NAME alone: a function without operands, or an attribute of the rule's own object.
    PARSE_OPERAND bare_name(const PARSE_VALUE& name);
    SYMBOL global_name();

private:
    /// The function code of a name (see `function_code`), by its symbol and the keyword
    /// language in force: a model writes the same bare names again and again, and the
    /// function names are found by their text.
    int function_code_of(SYMBOL name);
    struct FUNCTION_CELL {
        SYMBOL symbol = 0;
        int language = -1; // -1: empty
        int code = -1;
    };
    static constexpr unsigned function_cell_bits = 10;
    std::array<FUNCTION_CELL, std::size_t{1} << function_cell_bits> function_cells_{};

    EQUATION_PART& part(WORK_INDEX index) { return parts_[index - 1]; }
    std::span<const SYMBOL> list(WORK_INDEX index) const {
        const NAME_LIST& names = lists_[index - 1];
        return {list_names_.data() + names.start, names.size};
    }
    std::vector<SYMBOL> list_copy(WORK_INDEX index) const {
        const std::span<const SYMBOL> names = list(index);
        return std::vector<SYMBOL>(names.begin(), names.end());
    }
    EXPR_NUMBER expression(const PARSE_OPERAND& operand);
    PARSE_OPERAND reference(EXPR_NUMBER number, int line) const;
    void add_to_right_hand_side(EXPR_NUMBER& right_hand_side, const PARSE_OPERAND& added, int line);
    void merge_terms(std::vector<PARSE_TERM>& terms, EXPR_NUMBER& right_hand_side,
                     const EQUATION_PART& added, int line);
    std::vector<PARSE_CONSEQUENT>* action_list();
    const char* text(SYMBOL symbol) const;
    int push_context(const PARSE_VALUE& at, const char* key, SYMBOL name);
    void pop_context();
    void clear();

    PARSE_PARAM* model_ = nullptr;
    SYMBOL_TAB* symbols_ = nullptr;
    PARSE_EXPR_TAB* expressions_ = nullptr;
    bool expression_text_ = false;
    EXPR_NUMBER result_ = 0;

    /// The name lists, each a run of `list_names_`: a list is only ever appended to while it
    /// is the last one started (the grammar's lists are runs of names), so the runs take one
    /// allocation for all instead of one per list. A list appended to after another was
    /// started moves to the end first.
    struct NAME_LIST {
        std::size_t start = 0;
        std::size_t size = 0;
    };
    std::vector<NAME_LIST> lists_;
    std::vector<SYMBOL> list_names_;
    std::vector<EQUATION_PART> parts_;

    PARSE_OBJECT object_;
    std::unordered_set<SYMBOL> attribute_names_; // names of object_.attributes, when indexed
    static constexpr std::size_t indexed_attributes = 16;
    bool attribute_declared(SYMBOL name);
    PARSE_INTERFACE interface_;
    PARSE_ATTRIBUTE attribute_;
    PARSE_EQUATION equation_;
    PARSE_OCCURRENCE occurrence_;
    PARSE_TRANSITION transition_;
    PARSE_CONSEQUENT action_;
    PARSE_INTERACTION interaction_;
    std::vector<RECORD_NUMBER> group_list_;
    ACTION_TARGET actions_ = ACTION_TARGET::none;
    /// Context depth before the construct being read pushed its entry.
    std::vector<int> context_depths_;
    /// The payloads by stack depth, in blocks that never move: an action holds references to
    /// several while it may reach a deeper one.
    std::vector<std::unique_ptr<PARSE_PAYLOAD[]>> payload_blocks_;
    void add_payload_blocks(std::size_t count);
};

/// The process's parser working state.
PARSER_WORK& parser_work();

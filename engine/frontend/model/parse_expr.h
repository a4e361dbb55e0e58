/// @file
/// Expression tables: parse-time nodes built by the parser and typed by verification, and the
/// compiled nodes stored in compiled models and evaluated by the engine.
#pragma once

#include "foundations/symbol_tab.h"
#include "frontend/model/block_table.h"
#include "frontend/model/name_index.h"
#include "frontend/model/operator_table.h"
#include "frontend/model/parse_records.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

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

// The fields are ordered, and the domain narrowed to the few codes it takes, so that an
// operand is 16 bytes and a node 40: a model's expressions are most of its memory while it is
// verified, a long sum holding one node for every four bytes of its text.
struct PARSE_OPERAND {
    OPERAND_PAYLOAD payload{0};
    int line = 0;
    /// Constants carry their domain from the start; other kinds get theirs from typing.
    std::int16_t domain = DOMAIN_NONE;
    std::uint8_t kind = OPERAND_NONE;
    /// Set by typing on an identifier whose attribute was found in the GLOBAL object after
    /// the object it names lacked it: with several GLOBAL paragraphs, the name alone would
    /// designate the first of them, not the GLOBAL object.
    std::uint8_t in_global = 0;
};
static_assert(sizeof(PARSE_OPERAND) == 16);

// Operands as the parser makes them.
PARSE_OPERAND boolean_operand(bool value, int line);
PARSE_OPERAND integer_operand(std::int32_t value, int line);
PARSE_OPERAND real_operand(double value, int line);
PARSE_OPERAND symbol_operand(SYMBOL value, int line);
/// `object` is 0 when the source names no object.
PARSE_OPERAND identifier_operand(SYMBOL object, SYMBOL attribute, int line);
PARSE_OPERAND node_operand(EXPR_NUMBER node, int line);

/// A parse-time node; a node with one operand keeps `operand2` of kind OPERAND_NONE.
struct PARSE_EXPR {
    std::uint16_t code = 0;
    std::int16_t domain = DOMAIN_NONE;
    int line = 0;
    PARSE_OPERAND operand1;
    PARSE_OPERAND operand2;
};
static_assert(sizeof(PARSE_EXPR) == 40);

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

/// Where a linked attribute reference reads its value; the companion word keeps the
/// attribute number in its upper and the object number in its lower 16 bits.
struct VALUE_SLOT {
    std::uint32_t location;
    std::uint32_t numbers;
};

struct TLV_EXPR;

union TLV_OPERAND_PAYLOAD {
    std::uint64_t raw;
    std::uint8_t boolean;
    std::int32_t integer;
    double real;
    SYMBOL symbol;
    ATTRIBUTE_REF attribute;
    EXPR_NUMBER node;
    const TLV_EXPR* link;
    VALUE_SLOT slot;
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

/// What parse-time and compiled tables share: naming attribute references for the text form.
class BASE_EXPR_TAB {
public:
    explicit BASE_EXPR_TAB(const SYMBOL_TAB* symbols) : names_(symbols) {}
    virtual ~BASE_EXPR_TAB() = default;

    /// Slot 0: the object name and attribute name symbols of (object number, attribute
    /// number); 0 for what the table cannot name.
    virtual void attribute_names(std::uint32_t object, std::uint32_t attribute, SYMBOL& object_name,
                                 SYMBOL& attribute_name) const;

    /// The text of a symbol of the table's symbol table ("" without one).
    const char* symbol_text(SYMBOL symbol) const;

    /// Names of (object number, attribute number) in an objects table, the front end's or a
    /// loaded model's; 0 for what the numbers do not designate.
    template <typename OBJECT>
    static void object_attribute_names(const std::vector<OBJECT>* objects, std::uint32_t object,
                                       std::uint32_t attribute, SYMBOL& object_name,
                                       SYMBOL& attribute_name) {
        object_name = attribute_name = 0;
        if (objects == nullptr || object == 0 || object > objects->size())
            return;
        const OBJECT& o = (*objects)[object - 1];
        object_name = o.name;
        if (attribute >= 1 && attribute <= o.attributes.size())
            attribute_name = o.attributes[attribute - 1].name;
    }

protected:
    const SYMBOL_TAB* names_;
};

/// Compiled nodes numbered from 1.
class TLV_EXPR_TAB : public BASE_EXPR_TAB {
public:
    explicit TLV_EXPR_TAB(std::size_t capacity = 1000, const SYMBOL_TAB* symbols = nullptr)
        : BASE_EXPR_TAB(symbols) {
        nodes_.reserve(capacity);
    }

    std::size_t size() const { return nodes_.size(); }
    EXPR_NUMBER add(const TLV_EXPR& node) {
        ++revision_;
        nodes_.push_back(node);
        return static_cast<EXPR_NUMBER>(nodes_.size());
    }
    /// Counts as a change of the table: the node may be written through the reference.
    TLV_EXPR& operator[](EXPR_NUMBER number) {
        ++revision_;
        return nodes_[number - 1];
    }
    const TLV_EXPR& operator[](EXPR_NUMBER number) const { return nodes_[number - 1]; }
    bool valid(EXPR_NUMBER number) const { return number >= 1 && number <= nodes_.size(); }
    /// Room for `count` nodes in all, so that a table whose size is known ahead does not grow
    /// by doubling: a large model's table would hold up to twice what it needs, and half as
    /// much again while it moves.
    void reserve(std::size_t count) { nodes_.reserve(count); }
    void truncate(std::size_t count) {
        ++revision_;
        if (count < nodes_.size())
            nodes_.resize(count);
    }
    void clear() {
        ++revision_;
        nodes_.clear();
    }
    /// Moves on with every call that may change a node: what is derived from the nodes (the
    /// stage programs) holds while it stays the same. A node written through a reference kept
    /// from before the last move is not seen, so writers take the reference when they write.
    std::uint64_t revision() const { return revision_; }

    /// Slot 1: appends the text form of a node; `top` leaves out the enclosing parentheses
    /// (the form of a whole expression).
    virtual void print_node(std::string& out, const TLV_EXPR& node, bool top) const;
    /// Slot 2: the same for the node of a number.
    virtual void print_number(std::string& out, EXPR_NUMBER number, bool top) const;

    /// The text form of the node of a number.
    std::string text(EXPR_NUMBER number, bool top = true) const;
    void print(std::FILE* stream, EXPR_NUMBER number, bool top = true) const;
    /// As `print_number`, but stops once `out` is longer than `limit`: `out` then begins as it
    /// would with the whole text. A text cut to a length costs that length, not the whole
    /// expression's, which may hold thousands of terms.
    void print_number_within(std::string& out, EXPR_NUMBER number, bool top,
                             std::size_t limit) const;

protected:
    /// Derived tables that write `nodes_` themselves call this.
    void changed() { ++revision_; }

    std::vector<TLV_EXPR> nodes_;

private:
    std::uint64_t revision_ = 0;
};

/// The front end's compiled table; it names attribute references from the model's objects.
class PARSE_TLV_EXPR_TAB : public TLV_EXPR_TAB {
public:
    PARSE_TLV_EXPR_TAB(SYMBOL_TAB& symbols, std::size_t capacity)
        : TLV_EXPR_TAB(capacity, &symbols), symbols_(symbols) {}

    void set_objects(const std::vector<PARSE_OBJECT>* objects) { objects_ = objects; }

    void attribute_names(std::uint32_t object, std::uint32_t attribute, SYMBOL& object_name,
                         SYMBOL& attribute_name) const override;

protected:
    SYMBOL_TAB& symbols_;
    const std::vector<PARSE_OBJECT>* objects_ = nullptr;
};

/// Parse-time nodes of one model (or of a user expression), with their compiled form.
///
/// Every walk over a tree (typing, folding, compiling, printing) keeps its own work stack:
/// the parser nests long sums and lists one level per term, so a recursive walk would run out
/// of machine stack on large models.
class PARSE_EXPR_TAB : public BASE_EXPR_TAB {
public:
    static constexpr std::size_t model_block_size = 1024;
    /// A tree this deep or this large (10 MB of nodes) gives the pages of its released blocks
    /// back to the system at once. Smaller ones leave their blocks to the process's next
    /// allocations: pages given back are filled with zeros again when next taken, which a
    /// load repeated in one process would pay at each turn.
    static constexpr std::size_t give_back_nodes = 262144;
    static constexpr std::size_t compiled_capacity = 1000;

    /// Fold level 0: no folding; 1: operators applied to literals; 2: also constants and law
    /// parameters replaced by their values.
    PARSE_EXPR_TAB(SYMBOL_TAB& symbols, std::size_t block_size, int fold_level);
    ~PARSE_EXPR_TAB() override = default;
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
    /// True once an operator of code 120 to 138 (RAND, the time functions, the random law
    /// functions) has been typed.
    bool uses_sequence_functions() const { return sequence_functions_ != 0; }

    /// The model's objects, for identifier resolution while typing.
    void set_objects(std::vector<PARSE_OBJECT>* objects);
    /// Number of the first object of that name in the objects table; 0 when none.
    RECORD_NUMBER object_number_of(SYMBOL name) const;
    /// The GLOBAL object, whose attributes every object can name without qualification.
    void set_global_object(RECORD_NUMBER object) { global_object_ = object; }
    RECORD_NUMBER global_object() const { return global_object_; }
    /// The code of the operator whose operands are being typed; -1 when none.
    int typing_operator() const { return typing_operator_; }

    // --- building (the parser) ---

    /// A node reference gives its node; any other operand is wrapped in a new node of code 84.
    EXPR_NUMBER add_operand(const PARSE_OPERAND& operand);
    /// A new node of `code`; gives the operand designating it.
    PARSE_OPERAND make_node(int code, const PARSE_OPERAND& operand1, const PARSE_OPERAND& operand2,
                            int line);
    PARSE_OPERAND make_node(int code, const PARSE_OPERAND& operand1, int line);
    PARSE_OPERAND make_node(int code, int line);

    // --- verification ---

    /// Types the tree of `number` with `owner` as the object being verified (none for
    /// expressions outside objects); gives its domain, or -1 after reporting the error.
    /// A node is typed once: typed nodes keep their domain; a node whose typing failed keeps
    /// its untyped code, so a later attempt reports its error again.
    int type_expression(EXPR_NUMBER number, const PARSE_OBJECT* owner);

    /// Types against `expected` (0 accepts any domain), widens the root when it is of a
    /// smaller numeric domain (`number` then designates the conversion node) and folds.
    bool check_domain(EXPR_NUMBER& number, int expected, const PARSE_OBJECT* owner);
    /// check_domain, then compiles: `number` becomes the compiled number.
    bool check_and_compile(EXPR_NUMBER& number, int expected, const PARSE_OBJECT* owner);
    /// The same for a value given to `target` (its default, reinitialisation or assigned
    /// value): a symbol literal that the target's domain does not list is warned about.
    bool check_and_compile_value(EXPR_NUMBER& number, const PARSE_ATTRIBUTE& target,
                                 const PARSE_OBJECT* owner);
    /// The warning of check_and_compile_value alone, for a value already checked.
    void warn_unlisted_value(EXPR_NUMBER number, const PARSE_ATTRIBUTE& target);

    /// Folds the typed tree of `number` at the table's fold level; true when the tree is now
    /// a constant node (a value code holding a constant).
    bool fold_expression(EXPR_NUMBER number);
    /// The constant held by a constant node.
    bool constant_value(EXPR_NUMBER number, PARSE_OPERAND& constant) const;

    /// Compiles the typed tree of `number`; gives the number of its root's compiled node.
    /// `owner` is the object the expression was typed for: its names designate that object
    /// even when an earlier paragraph has the same name.
    EXPR_NUMBER compile_expression(EXPR_NUMBER number, const PARSE_OBJECT* owner = nullptr);

    /// Resolves an attribute reference: `object_name` (0 when none) is looked up unless it is
    /// the owner's, else the owner is used; an attribute missing there is looked up in the
    /// GLOBAL object, which `in_global` then tells. On success `object_name` becomes the name
    /// of the object where the attribute was found. Reports VER_unknown_object or
    /// VER_unknown_variable on failure.
    const PARSE_ATTRIBUTE* resolve_attribute(SYMBOL& object_name, SYMBOL attribute_name,
                                             const PARSE_OBJECT* owner, bool constants_allowed,
                                             int line, bool* in_global = nullptr);

    /// While at least one hold lasts, the attributes of large objects are found by name
    /// through an index of each object instead of a scan, which an object of thousands of
    /// attributes named in every rule would make quadratic. The holder guarantees that no
    /// object and no attribute list changes meanwhile, as during a model's verification.
    void hold_attribute_indexes() { ++attribute_index_holds_; }
    void release_attribute_indexes();

    // --- text form ---

    /// Slot 0: names of (object number, attribute number) from the model's objects.
    void attribute_names(std::uint32_t object, std::uint32_t attribute, SYMBOL& object_name,
                         SYMBOL& attribute_name) const override;
    /// Slot 1: the parse-time table has no operation here.
    virtual void no_operation() {}
    /// Slot 2: appends the text form of the parse-time node of a number.
    virtual void print_number(std::string& out, EXPR_NUMBER number, bool top) const;
    /// Slot 3: the compiled form of one operand; `compiled_node` is the compiled number of the
    /// node a reference operand designates.
    virtual TLV_OPERAND compile_operand(const PARSE_OPERAND& operand, EXPR_NUMBER compiled_node);
    /// Slot 4: operands are never duplicated in a consistent model; says so, then copies.
    virtual PARSE_OPERAND copy_operand(const PARSE_OPERAND& operand);

    std::string text(EXPR_NUMBER number, bool top = true) const;

    // --- release of the parse nodes once compiled ---

    /// From here to `finish_release`, the blocks of parse nodes that are all compiled are
    /// released as the compilation goes on: a model's parse nodes and its compiled nodes
    /// together were the peak of its load, a long sum holding one of each for every four bytes
    /// of its text. Only a model's verification releases: what is compiled then is never read
    /// again in its parse form, except the trees kept by `keep_for_recompilation`.
    void start_release();
    /// The tree of `root` is compiled again later (it is shared by another tree): its blocks
    /// stay until `finish_release`.
    void keep_for_recompilation(EXPR_NUMBER root);
    /// Ends the release; `release_all` also releases every whole block of the nodes made so
    /// far, compiled or not (the verification succeeded: no record names them any more). The
    /// nodes made later (user expressions) are numbered after them, in blocks of their own.
    void finish_release(bool release_all);
    /// The number of the last released node; 0 when none.
    std::size_t released() const { return nodes_.released(); }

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
    const PARSE_OBJECT* current_object_ = nullptr;
    RECORD_NUMBER global_object_ = 0;
    int typing_operator_ = -1;
    PARSE_TLV_EXPR_TAB compiled_;
    SYMBOL_TAB& compiled_symbols_;

    /// While releasing: one bit a node once compiled, the count of compiled nodes of each
    /// block, and the blocks kept for a later compilation.
    bool releasing_ = false;
    std::vector<std::uint64_t> compiled_marks_;
    std::vector<std::uint32_t> compiled_counts_;
    std::vector<bool> kept_blocks_;
    /// The most nodes the running compilation of one tree has compiled or held on its stack.
    std::size_t tree_extent_ = 0;
    void note_compiled(EXPR_NUMBER number);

    std::size_t mark_nodes_ = 0;
    std::size_t mark_compiled_ = 0;
    std::uint8_t mark_sequence_functions_ = 0;

private:
    /// A model of many objects names them in every rule.
    NAME_INDEX<PARSE_OBJECT> object_index_;
    /// The first attribute of each name of the large objects looked at during a hold.
    mutable std::unordered_map<const PARSE_OBJECT*, std::unordered_map<SYMBOL, RECORD_NUMBER>>
        attribute_indexes_;
    int attribute_index_holds_ = 0;
    /// As first_attribute_named, through the object's index during a hold.
    RECORD_NUMBER attribute_named(const PARSE_OBJECT& object, SYMBOL name) const;
    const PARSE_OBJECT* compile_owner_ = nullptr;
    RECORD_NUMBER compiled_object_number(SYMBOL name) const;

private:
    struct TYPING_FRAME;

    // Typing (expr_typing.cpp).
    bool start_operand(PARSE_OPERAND& operand, std::vector<TYPING_FRAME>& stack);
    void finish_operand(PARSE_OPERAND& operand) const;
    int identifier_domain(PARSE_OPERAND& operand);
    void apply_rule(PARSE_EXPR& node, const TYPING_FRAME& frame);
    int fail(PARSE_EXPR& node);
    int use(PARSE_EXPR& node, int code);
    void convert(PARSE_OPERAND& operand, int domain, int line);
    int binary_rule(PARSE_EXPR& node, int name_code, int symbol_code, int boolean_code,
                    int integer_code, int real_code);
    int unary_rule(PARSE_EXPR& node, int symbol_code, int boolean_code, int integer_code,
                   int real_code);
    int list_rule(PARSE_EXPR& node);
    void recode_list(PARSE_OPERAND& list, int list_code, int domain);
    std::size_t count_elements(const PARSE_OPERAND& operand) const;
    /// Warns when `value`, a symbol literal or a choice among them, holds a symbol that the
    /// domain of `attribute` does not list: the model still loads, as models did before.
    void warn_unlisted_symbols(const PARSE_OPERAND& value, const PARSE_ATTRIBUTE& attribute,
                               int line);
    /// A comparison of a symbolic attribute with a symbol literal that its domain lacks is
    /// never true (or never false): warned about.
    void warn_unlisted_comparison(const PARSE_EXPR& node);

    // Folding (expr_fold.cpp).
    void inline_constant(PARSE_OPERAND& operand) const;
    bool fold_node(PARSE_EXPR& node);
    const PARSE_OBJECT* object_named(SYMBOL name) const;
    const PARSE_ATTRIBUTE* attribute_of(const PARSE_OPERAND& identifier) const;
};

/// The number of the first attribute named `name` in `object`, 0 when none.
RECORD_NUMBER first_attribute_named(const PARSE_OBJECT& object, SYMBOL name);

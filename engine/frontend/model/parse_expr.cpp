/// @file
/// Expression tables: building, identifier resolution, compilation, mark and rollback.
#include "frontend/model/parse_expr.h"

#include "foundations/error_reporter.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/model/frontend_messages.h"
#include "frontend/model/model_keywords.h"
#include "frontend/model/work_vector.h"

#include <algorithm>

namespace {

// The payload starts as a zero 64-bit word from its default initialiser, and each caller then
// writes just the member matching the domain. That matters later because compile_operand copies
// the raw word without looking at the domain.
PARSE_OPERAND constant_operand(int domain, int line) {
    PARSE_OPERAND operand;
    operand.kind = OPERAND_CONSTANT;
    operand.line = line;
    operand.domain = domain;
    return operand;
}

} // namespace

PARSE_OPERAND boolean_operand(bool value, int line) {
    PARSE_OPERAND operand = constant_operand(DOMAIN_BOOLEEN, line);
    operand.payload.boolean = value ? 1 : 0;
    return operand;
}

PARSE_OPERAND integer_operand(std::int32_t value, int line) {
    PARSE_OPERAND operand = constant_operand(DOMAIN_ENTIER, line);
    operand.payload.integer = value;
    return operand;
}

PARSE_OPERAND real_operand(double value, int line) {
    PARSE_OPERAND operand = constant_operand(DOMAIN_REEL, line);
    operand.payload.real = value;
    return operand;
}

PARSE_OPERAND symbol_operand(SYMBOL value, int line) {
    PARSE_OPERAND operand = constant_operand(DOMAIN_SYMBOLIC, line);
    operand.payload.symbol = value;
    return operand;
}

// The domain stays DOMAIN_NONE here, since a name alone does not tell its type; typing has to
// resolve it first.
PARSE_OPERAND identifier_operand(SYMBOL object, SYMBOL attribute, int line) {
    PARSE_OPERAND operand;
    operand.kind = OPERAND_IDENTIFIER;
    operand.payload.names = NAME_PAIR{object, attribute};
    operand.line = line;
    return operand;
}

PARSE_OPERAND node_operand(EXPR_NUMBER node, int line) {
    PARSE_OPERAND operand;
    operand.kind = OPERAND_NODE;
    operand.payload.node = node;
    operand.line = line;
    return operand;
}

// Numbers are positions counted from 1, so that 0 can mean "none". When a name occurs twice the
// earlier one wins: for the names A, B, A, looking up A gives 1.
RECORD_NUMBER first_attribute_named(const PARSE_OBJECT& object, SYMBOL name) {
    // Name 0 stands for no name, so it must not match an attribute whose own name is 0.
    if (name == 0)
        return 0;
    for (std::size_t i = 0; i < object.attributes.size(); ++i)
        if (object.attributes[i].name == name)
            return static_cast<RECORD_NUMBER>(i + 1);
    return 0;
}

// --- BASE_EXPR_TAB and the compiled tables ---

void BASE_EXPR_TAB::attribute_names(std::uint32_t, std::uint32_t, SYMBOL& object_name,
                                    SYMBOL& attribute_name) const {
    object_name = 0;
    attribute_name = 0;
}

const char* BASE_EXPR_TAB::symbol_text(SYMBOL symbol) const {
    return names_ != nullptr ? names_->text(symbol) : "";
}

void PARSE_TLV_EXPR_TAB::attribute_names(std::uint32_t object, std::uint32_t attribute,
                                         SYMBOL& object_name, SYMBOL& attribute_name) const {
    object_attribute_names(objects_, object, attribute, object_name, attribute_name);
}

// --- PARSE_EXPR_TAB ---

PARSE_EXPR_TAB::PARSE_EXPR_TAB(SYMBOL_TAB& symbols, std::size_t block_size, int fold_level)
    : BASE_EXPR_TAB(&symbols), symbols_(symbols), nodes_(block_size),
      fold_level_(static_cast<std::uint8_t>(fold_level)), compiled_(symbols, compiled_capacity),
      compiled_symbols_(symbols) {
    register_model_keywords();
    register_frontend_messages();
}

// The table keeps the pointer without taking ownership, so the vector must outlive its use here.
// The name index is reset because it was built from the previous vector, and the compiled table
// receives the same pointer so that both name references alike.
void PARSE_EXPR_TAB::set_objects(std::vector<PARSE_OBJECT>* objects) {
    objects_ = objects;
    object_index_.reset();
    compiled_.set_objects(objects);
}

void PARSE_EXPR_TAB::attribute_names(std::uint32_t object, std::uint32_t attribute,
                                     SYMBOL& object_name, SYMBOL& attribute_name) const {
    object_attribute_names(objects_, object, attribute, object_name, attribute_name);
}

EXPR_NUMBER PARSE_EXPR_TAB::add_operand(const PARSE_OPERAND& operand) {
    // A node operand adds nothing to the table, so its own line is dropped and the existing node
    // keeps the line it was made with.
    if (operand.kind == OPERAND_NODE)
        return operand.payload.node;
    PARSE_EXPR wrapper;
    wrapper.code = UOP_WRAPPER;
    wrapper.operand1 = operand;
    wrapper.line = operand.line;
    return add_node(wrapper);
}

// Operand nodes already exist when their parent is made, so a tree built this way has children
// with lower numbers than their parent. The release of compiled blocks from the front of the table
// profits from that order.
PARSE_OPERAND PARSE_EXPR_TAB::make_node(int code, const PARSE_OPERAND& operand1,
                                        const PARSE_OPERAND& operand2, int line) {
    PARSE_EXPR node;
    node.code = static_cast<std::uint16_t>(code);
    node.operand1 = operand1;
    node.operand2 = operand2;
    node.line = line;
    return node_operand(add_node(node), line);
}

PARSE_OPERAND PARSE_EXPR_TAB::make_node(int code, const PARSE_OPERAND& operand1, int line) {
    return make_node(code, operand1, PARSE_OPERAND{}, line);
}

PARSE_OPERAND PARSE_EXPR_TAB::make_node(int code, int line) {
    return make_node(code, PARSE_OPERAND{}, PARSE_OPERAND{}, line);
}

// The pointer leads into the objects vector and is good until that vector is resized.
const PARSE_OBJECT* PARSE_EXPR_TAB::object_named(SYMBOL name) const {
    RECORD_NUMBER n = object_number_of(name);
    return n == 0 ? nullptr : &(*objects_)[n - 1];
}

RECORD_NUMBER PARSE_EXPR_TAB::object_number_of(SYMBOL name) const {
    if (objects_ == nullptr)
        return 0;
    return object_index_.find(*objects_, name, [](const PARSE_OBJECT& o) { return o.name; });
}

const PARSE_ATTRIBUTE* PARSE_EXPR_TAB::resolve_attribute(SYMBOL& object_name, SYMBOL attribute_name,
                                                         const PARSE_OBJECT* owner,
                                                         bool constants_allowed, int line,
                                                         bool* in_global) {
    const PARSE_OBJECT* object = owner;
    // The owner is compared by name before any lookup. When two paragraphs share a name, a lookup
    // would give the first one, even while the second is being verified.
    if (object_name != 0 && (owner == nullptr || owner->name != object_name)) {
        object = object_named(object_name);
        if (object == nullptr) {
            process_reporter().report("VER_unknown_object", line, symbols_.text(object_name));
            return nullptr;
        }
    } else if (object_name == 0 && owner == nullptr) {
        process_reporter().report("VER_unknown_object", line, "");
        return nullptr;
    }
    const PARSE_OBJECT* found_in = object;
    RECORD_NUMBER a = attribute_named(*object, attribute_name);
    // GLOBAL is tried even when the source named another object explicitly. The bound is inclusive
    // because global_object_ counts from 1.
    if (a == 0 && global_object_ != 0 && objects_ != nullptr &&
        global_object_ <= objects_->size()) {
        found_in = &(*objects_)[global_object_ - 1];
        a = attribute_named(*found_in, attribute_name);
    }
    if (a != 0) {
        const PARSE_ATTRIBUTE& attribute = found_in->attributes[a - 1];
        bool constant =
            attribute.nature == NATURE_CONSTANTE || attribute.nature == NATURE_PARAMETRE_LOI;
        // A constant found where constants are not allowed is reported as an unknown variable. If
        // the object itself holds that constant, GLOBAL is not searched for a variable of the same
        // name.
        if (constants_allowed || !constant) {
            // The caller's name is rewritten only on success, so the failure report below still
            // shows the object as the source named it, or the owner when it named none.
            object_name = found_in->name;
            if (in_global != nullptr)
                *in_global = found_in != object;
            return &attribute;
        }
    }
    process_reporter().report("VER_unknown_variable", line, symbols_.text(attribute_name),
                              symbols_.text(object_name != 0 ? object_name : object->name));
    return nullptr;
}

void PARSE_EXPR_TAB::release_attribute_indexes() {
    // Holds may nest; the last release drops the indexes, because they are keyed by object address
    // and store positions that go stale once the objects change. A release without a hold does
    // nothing.
    if (attribute_index_holds_ > 0 && --attribute_index_holds_ == 0)
        attribute_indexes_.clear();
}

RECORD_NUMBER PARSE_EXPR_TAB::attribute_named(const PARSE_OBJECT& object, SYMBOL name) const {
    // Small objects are scanned: an index costs more than the few lookups they get.
    if (attribute_index_holds_ == 0 || name == 0 || object.attributes.size() < 16)
        return first_attribute_named(object, name);
    // The index of an object is built at its first lookup during a hold and reused for the later
    // ones.
    auto [slot, added] = attribute_indexes_.try_emplace(&object);
    std::unordered_map<SYMBOL, RECORD_NUMBER>& index = slot->second;
    if (added)
        for (std::size_t i = 0; i < object.attributes.size(); ++i)
            index.emplace(object.attributes[i].name, static_cast<RECORD_NUMBER>(i + 1));
    auto found = index.find(name);
    return found == index.end() ? 0 : found->second;
}

// --- compilation ---

TLV_OPERAND PARSE_EXPR_TAB::compile_operand(const PARSE_OPERAND& operand,
                                            EXPR_NUMBER compiled_node) {
    // The form starts as None and stays so on the paths that report an assertion and on operands
    // of kind OPERAND_NONE.
    TLV_OPERAND out;
    switch (operand.kind) {
    case OPERAND_CONSTANT:
        out.form = OperandForm::Constant;
        // Copying the whole word carries a boolean, integer, real or symbol alike; the code of the
        // node tells how to read it.
        out.payload.raw = operand.payload.raw;
        break;
    case OPERAND_NODE:
        // Zero arrives here when the operand designates a node that the walk in compile_expression
        // did not find valid, and so did not compile.
        if (compiled_node == 0) {
            report_assertion("parse_expr", __LINE__, "nature_cannot_be_solved");
            break;
        }
        out.form = OperandForm::ExprNumber;
        out.payload.raw = 0;
        out.payload.node = compiled_node;
        break;
    case OPERAND_IDENTIFIER: {
        const NAME_PAIR& names = operand.payload.names;
        if (names.object != 0) {
            RECORD_NUMBER o =
                operand.in_global != 0 ? global_object_ : compiled_object_number(names.object);
            // An object number of 0 must be caught first, as it would index before the start of
            // the vector.
            RECORD_NUMBER a = o == 0 ? 0 : attribute_named((*objects_)[o - 1], names.attribute);
            if (a != 0) {
                out.form = OperandForm::AttributeRef;
                out.payload.attribute = ATTRIBUTE_REF{o, a};
                break;
            }
        } else if (const PARSE_ATTRIBUTE* attribute = attribute_of(operand)) {
            // A name that typing never resolved stands for the value of the attribute.
            out.form = OperandForm::ExprNumber;
            out.payload.raw = 0;
            out.payload.node = attribute->value;
            break;
        }
        report_assertion("parse_expr", __LINE__, "nature_cannot_be_solved");
        break;
    }
    default:
        break;
    }
    return out;
}

/// Typing resolved a name to the expression's own object, whichever paragraph of that name it
/// is, or else to the first object of the name; one found in GLOBAL instead is marked on its
/// operand.
RECORD_NUMBER PARSE_EXPR_TAB::compiled_object_number(SYMBOL name) const {
    if (objects_ != nullptr && !objects_->empty()) {
        const PARSE_OBJECT* first = &objects_->front();
        // The address test proves that the owner is an element of the vector before its position
        // is computed: the third element gives 3. An owner stored elsewhere falls back to the
        // lookup by name.
        if (compile_owner_ != nullptr && compile_owner_->name == name && compile_owner_ >= first &&
            compile_owner_ < first + objects_->size())
            return static_cast<RECORD_NUMBER>(compile_owner_ - first + 1);
    }
    return object_number_of(name);
}

// Nodes are compiled in post-order: first operand, second operand, then the node itself. A
// compiled node thus refers only to lower compiled numbers: in an empty table, a sum of two leaf
// nodes takes number 3 and its leaves 1 and 2.
EXPR_NUMBER PARSE_EXPR_TAB::compile_expression(EXPR_NUMBER root, const PARSE_OBJECT* owner) {
    if (!nodes_.valid(root)) {
        // A tree compiled again after its release: the second compilation has no nodes.
        if (root != 0 && root <= nodes_.released())
            report_assertion("parse_expr", __LINE__, "nature_cannot_be_solved");
        return 0;
    }
    // The previous owner is put back on every way out, so this owner cannot affect a later
    // compile_operand call.
    struct OWNER_SCOPE {
        const PARSE_OBJECT*& slot;
        const PARSE_OBJECT* saved;
        ~OWNER_SCOPE() { slot = saved; }
    } owner_scope{compile_owner_, compile_owner_};
    compile_owner_ = owner;
    tree_extent_ = 0;
    std::size_t compiled_nodes = 0;
    // A long sum is compiled through a stack as deep as its terms: 12 bytes a frame. The
    // second operand's compiled node is the last result when the frame ends.
    struct FRAME {
        EXPR_NUMBER node;
        EXPR_NUMBER compiled1;
        int stage;
    };
    static thread_local std::vector<FRAME> spare;
    LENT_VECTOR<FRAME> lent(spare);
    std::vector<FRAME>& stack = lent.items;
    stack.push_back(FRAME{root, 0, 0});
    EXPR_NUMBER result = 0;
    // A reference to an invalid node is not walked; compile_operand then receives 0 for it and
    // reports it.
    auto is_child = [this](const PARSE_OPERAND& operand) {
        return operand.kind == OPERAND_NODE && nodes_.valid(operand.payload.node);
    };
    while (!stack.empty()) {
        FRAME& f = stack.back();
        PARSE_EXPR& n = nodes_[f.node];
        // The stage tells whether an operand's child was compiled: once it is, its parse
        // node may have been released.
        if (f.stage == 0) {
            // Stages: 0 is a new frame, 1 waits for the first operand's child, 2 had no such
            // child, 3 waits for the second's, 4 had none there. The stage is written before the
            // push because the push may move the stack and leave f dangling; the loop then starts
            // over with a fresh reference.
            f.stage = 2;
            if (is_child(n.operand1)) {
                f.stage = 1;
                room_for_push(stack, nodes_.size());
                stack.push_back(FRAME{n.operand1.payload.node, 0, 0});
                tree_extent_ = std::max(tree_extent_, stack.size());
                continue;
            }
        }
        if (f.stage <= 2) {
            // The first child's number is saved now, since compiling the second child overwrites
            // result.
            if (f.stage == 1)
                f.compiled1 = result;
            f.stage = 4;
            if (is_child(n.operand2)) {
                f.stage = 3;
                room_for_push(stack, nodes_.size());
                stack.push_back(FRAME{n.operand2.payload.node, 0, 0});
                tree_extent_ = std::max(tree_extent_, stack.size());
                continue;
            }
        }
        const EXPR_NUMBER compiled2 = f.stage == 3 ? result : 0;
        if (!is_typed_code(n.code))
            report_assertion("parse_expr", __LINE__, "cannot_resolve_code");
        TLV_EXPR compiled;
        compiled.code = n.code;
        compiled.operand1 = compile_operand(n.operand1, f.compiled1);
        compiled.operand2 = compile_operand(n.operand2, compiled2);
        result = compiled_.add(compiled);
        if (releasing_) {
            ++compiled_nodes;
            tree_extent_ = std::max(tree_extent_, compiled_nodes);
            // This comes after the last read of n, because marking the node may complete its block
            // and release it.
            note_compiled(f.node);
        }
        stack.pop_back();
    }
    // The stack of a tree this deep is freed when its loan ends; the allocator may keep it
    // in the process, resident for nothing while the model stays loaded.
    if (releasing_ && tree_extent_ >= give_back_nodes)
        platform::discard_pages(stack.data(), stack.capacity() * sizeof(FRAME));
    return result;
}

PARSE_OPERAND PARSE_EXPR_TAB::copy_operand(const PARSE_OPERAND& operand) {
    report_assertion("parse_expr", __LINE__, "cannot_duplicate_operand");
    return operand;
}

// --- release of the parse nodes once compiled ---

void PARSE_EXPR_TAB::start_release() {
    releasing_ = true;
    // The extra one covers a partly filled last block: 2500 nodes in blocks of 1024 give 2 + 1 = 3
    // blocks, and 2500 / 64 + 1 = 40 words of marks. Nodes added later make the vectors grow on
    // demand.
    const std::size_t blocks = nodes_.size() / nodes_.block_size() + 1;
    compiled_marks_.assign(nodes_.size() / 64 + 1, 0);
    compiled_counts_.assign(blocks, 0);
    kept_blocks_.assign(blocks, false);
}

// Call this before the tree is compiled, as a block already released cannot be kept. The walk
// keeps whole blocks, so unrelated nodes sharing a block with the tree stay too.
void PARSE_EXPR_TAB::keep_for_recompilation(EXPR_NUMBER root) {
    if (!releasing_)
        return;
    std::vector<EXPR_NUMBER> pending{root};
    while (!pending.empty()) {
        const EXPR_NUMBER number = pending.back();
        pending.pop_back();
        if (!nodes_.valid(number))
            continue;
        // Node numbers start at 1: with blocks of 1024, node 1024 is in block 0 and node 1025 in
        // block 1.
        const std::size_t block = (number - 1) / nodes_.block_size();
        if (block >= kept_blocks_.size())
            kept_blocks_.resize(block + 1, false);
        kept_blocks_[block] = true;
        const PARSE_EXPR& n = nodes_[number];
        for (const PARSE_OPERAND* operand : {&n.operand1, &n.operand2})
            if (operand->kind == OPERAND_NODE)
                pending.push_back(operand->payload.node);
    }
}

void PARSE_EXPR_TAB::note_compiled(EXPR_NUMBER number) {
    const std::size_t index = number - 1;
    if (index / 64 >= compiled_marks_.size())
        compiled_marks_.resize(index / 64 + 1, 0);
    std::uint64_t& word = compiled_marks_[index / 64];
    const std::uint64_t bit = std::uint64_t{1} << (index % 64);
    // A node compiled twice (kept for it) counts once.
    if ((word & bit) != 0)
        return;
    word |= bit;
    const std::size_t size = nodes_.block_size();
    // A model's blocks are of a constant size: its division is a shift.
    const std::size_t block = size == model_block_size ? index / model_block_size : index / size;
    if (block >= compiled_counts_.size())
        compiled_counts_.resize(block + 1, 0);
    // A block counts as done only when all its slots are compiled, so a partly filled last block
    // is not released here.
    if (++compiled_counts_[block] != size)
        return;
    // Only a prefix of blocks is released, so that telling a live node stays one comparison;
    // the nodes of a model are compiled nearly in the order they were made.
    std::size_t first = nodes_.released() / size;
    // If blocks 0 and 2 are complete but 1 is not, release stops after block 0; once 1 completes,
    // the loop runs on through 2. A kept block likewise holds back all blocks after it.
    while (first < compiled_counts_.size() && compiled_counts_[first] == size &&
           (first >= kept_blocks_.size() || !kept_blocks_[first]))
        ++first;
    nodes_.release_through(first * size, tree_extent_ >= give_back_nodes);
}

void PARSE_EXPR_TAB::finish_release(bool release_all) {
    releasing_ = false;
    // This ignores the compiled counts and the kept blocks, so nothing may need to compile a kept
    // tree again afterwards.
    if (release_all)
        nodes_.release_through(nodes_.size(), false);
    // Swapping with an empty vector frees the storage, which clear() would leave allocated.
    std::vector<std::uint64_t>().swap(compiled_marks_);
    std::vector<std::uint32_t>().swap(compiled_counts_);
    std::vector<bool>().swap(kept_blocks_);
}

// --- mark and rollback ---

void PARSE_EXPR_TAB::mark() {
    // There is a single mark: a second call replaces the first, so marks do not nest.
    mark_nodes_ = nodes_.size();
    mark_compiled_ = compiled_.size();
    mark_sequence_functions_ = sequence_functions_;
}

void PARSE_EXPR_TAB::rollback() {
    // Only the nodes appended since the mark are dropped. Changes made in place to older nodes,
    // such as their typing, are not undone.
    nodes_.truncate(mark_nodes_);
    compiled_.truncate(mark_compiled_);
    sequence_functions_ = mark_sequence_functions_;
}

void PARSE_EXPR_TAB::clear() {
    // Any release in progress is ended first, since its marks and counts describe nodes that are
    // about to go. The objects pointer and the fold level are kept for the next use.
    finish_release(false);
    object_index_.reset();
    nodes_.clear();
    compiled_.clear();
    sequence_functions_ = 0;
    current_object_ = nullptr;
    global_object_ = 0;
    typing_operator_ = -1;
    // With the marks at zero, a rollback before the next mark leaves the tables empty.
    mark_nodes_ = mark_compiled_ = 0;
    mark_sequence_functions_ = 0;
}

/// @file
/// Tree elements, their links, their owner and the label templates.
#include "tree/ft_tree.h"

#include "rir/rir_model.h"

#include <charconv>
#include <cstddef>
#include <cstring>
#include <exception>
#include <new>

// Builds and edits a graph of gates and leaves whose links are stored at both ends, and makes the
// names and label texts that go with it. `FT_TREE` places its elements in large blocks and
// destroys them only in its destructor, so a removal unlinks and marks an element while pointers
// to it stay valid. The element methods change both ends of a link together. The merge is the
// exception: it moves sons at once and leaves their parent links stale until `settleMovedSons`,
// with `waiting_` and `movedSons` recording what is owed. The label functions at the end use only
// the template, model and symbols passed to them.
const char* ft_type_word(std::int32_t type) {
    switch (type) {
    case FT_TYPE_TRUE:
        return "VRAI";
    case FT_TYPE_FALSE:
        return "FAUX";
    case FT_TYPE_AND:
        return "ET";
    case FT_TYPE_K_OUT_OF_N:
        return "K_SUR_N";
    default:
        return "OU";
    }
}

// --- links ---

void FT_TREE_ELT::addChild(FT_TREE_ELT* child, bool positive) {
    // Nothing looks for an existing link: adding the same son twice gives two links at each end,
    // which the removals then take away one by one.
    children.push_back(FT_TREE_LINK{child, positive});
    child->parents.push_back(FT_TREE_LINK{this, positive});
}

void FT_TREE_ELT::removeChildAt(std::size_t index) {
    if (index >= children.size())
        return;
    // The son and its sign are read before the erase, which shifts the next link into this
    // position.
    FT_TREE_ELT* child = children[index].element();
    const bool positive = children[index].positive();
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
    child->dropParentLink(this, positive);
}

void FT_TREE_ELT::dropParentLink(const FT_TREE_ELT* parent, bool positive) {
    // A parent may hold the same son twice (a and NOT a); drop the matching parent link.
    for (std::size_t i = 0; i < parents.size(); ++i)
        if (parents[i].element() == parent && parents[i].positive() == positive) {
            parents.erase(parents.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    // `setPositive` changes one end of a link only, so the two signs can differ. Dropping any link
    // from this parent then keeps the number of links equal at both ends.
    for (std::size_t i = 0; i < parents.size(); ++i)
        if (parents[i].element() == parent) {
            parents.erase(parents.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

bool FT_TREE_ELT::removeChild(FT_TREE_ELT* child) {
    const std::ptrdiff_t index = childIndex(child);
    if (index < 0)
        return false;
    removeChildAt(static_cast<std::size_t>(index));
    return true;
}

void FT_TREE_ELT::removeChildren() {
    while (!children.empty())
        removeChildAt(children.size() - 1);
}

std::ptrdiff_t FT_TREE_ELT::childIndex(const FT_TREE_ELT* child) const {
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i].element() == child)
            return static_cast<std::ptrdiff_t>(i);
    return -1;
}

std::size_t FT_TREE_ELT::linksFrom(const FT_TREE_ELT* parent) const {
    std::size_t count = 0;
    for (const FT_TREE_LINK& link : parents)
        if (link.element() == parent)
            ++count;
    return count;
}

const FT_SUBSTITUTION* FT_TREE_ELT_RECUP::substitution(std::uint32_t attribute) const {
    if (index_ == nullptr) {
        // Counting down finds the newest first, and the test before the decrement lets an empty
        // set end the unsigned loop at once.
        for (std::size_t i = substitutions.size(); i-- > 0;)
            if (substitutions[i].attribute == attribute)
                return &substitutions[i];
        return nullptr;
    }
    const auto it = index_->newest.find(attribute);
    return it == index_->newest.end() ? nullptr : &substitutions[it->second - 1];
}

// Replays the set from the oldest, so that each entry records which one it hides. Attributes 7, 9,
// 7 give `newest` 7 -> 3 and 9 -> 2, and `hidden` 0, 0, 1; positions count from 1 because 0 means
// that nothing is hidden.
void FT_TREE_ELT_RECUP::indexSubstitutions() {
    index_ = std::make_unique<SUBSTITUTION_INDEX>();
    for (std::size_t i = 0; i < substitutions.size(); ++i) {
        std::uint32_t& newest = index_->newest[substitutions[i].attribute];
        index_->hidden.push_back(newest);
        newest = static_cast<std::uint32_t>(i + 1);
    }
}

const std::vector<FT_TREE_ELT_RECUP*>& FT_TREE_ELT_RECUP::affected() const {
    static const std::vector<FT_TREE_ELT_RECUP*> none;
    return affected_ != nullptr ? *affected_ : none;
}

// A null pointer stands for the empty list. A list already held is overwritten in place, so a
// reference from `affected` sees the new content, but setting an empty list ends that reference.
void FT_TREE_ELT_RECUP::setAffected(const std::vector<FT_TREE_ELT_RECUP*>& elements) {
    if (elements.empty())
        affected_.reset();
    else if (affected_ != nullptr)
        *affected_ = elements;
    else
        affected_ = std::make_unique<std::vector<FT_TREE_ELT_RECUP*>>(elements);
}

void FT_TREE_ELT_RECUP::addSubstitution(std::uint32_t attribute, EXPR_NUMBER value) {
    substitutions.push_back(FT_SUBSTITUTION{attribute, value});
    if (index_ == nullptr) {
        // The 17th substitution builds the index. It is already in the set by then, so the index
        // covers it and nothing is left to record.
        if (substitutions.size() > linearSubstitutions)
            indexSubstitutions();
        return;
    }
    // The map creates a missing entry as 0, which is just what `hidden` must hold for an attribute
    // not substituted yet.
    std::uint32_t& newest = index_->newest[attribute];
    index_->hidden.push_back(newest);
    newest = static_cast<std::uint32_t>(substitutions.size());
}

void FT_TREE_ELT_RECUP::dropSubstitutions(std::size_t count) {
    if (index_ == nullptr) {
        // Without the test, `resize` would lengthen a shorter set with empty substitutions.
        if (substitutions.size() > count)
            substitutions.resize(count);
        return;
    }
    // Undoes the additions newest first, since the last of `hidden` belongs to the last
    // substitution. With attributes 7, 9, 7 cut to two, `newest` of 7 goes back from 3 to 1. The
    // index is kept below the linear limit and goes only once the set is empty.
    while (substitutions.size() > count) {
        const std::uint32_t attribute = substitutions.back().attribute;
        if (index_->hidden.back() == 0)
            index_->newest.erase(attribute);
        else
            index_->newest[attribute] = index_->hidden.back();
        substitutions.pop_back();
        index_->hidden.pop_back();
    }
    if (substitutions.empty())
        index_.reset();
}

// --- the owner ---

FT_TREE::FT_TREE(SYMBOL_TAB& symbols, SYMBOL prefix) : symbols_(symbols), prefix_(prefix) {
    // The two leaves take serials 1 and 2, and their creation opens the first block.
    trueLeaf_ = newElement(FT_TYPE_TRUE);
    trueLeaf_->name = symbols_.intern("1");
    falseLeaf_ = newElement(FT_TYPE_FALSE);
    falseLeaf_->name = symbols_.intern("0");
}

FT_TREE::~FT_TREE() {
    // The walk reads an element to step over it: it steps before the element goes.
    const ELEMENTS all = elements();
    for (auto it = all.begin(); it != all.end();) {
        FT_TREE_ELT* e = *it;
        ++it;
        // The blocks free only raw bytes, so each destructor is called by hand; being virtual, it
        // also releases what a shared element owns.
        e->~FT_TREE_ELT();
    }
}

namespace {

constexpr std::size_t elementBlockBytes = std::size_t{1} << 16;
// The stricter alignment of the two kinds serves both, so either kind can follow the other in a
// block.
constexpr std::size_t elementAlignment = alignof(FT_TREE_ELT_RECUP) > alignof(FT_TREE_ELT)
                                             ? alignof(FT_TREE_ELT_RECUP)
                                             : alignof(FT_TREE_ELT);
// A block comes from plain array new, which guarantees no alignment beyond this one.
static_assert(elementAlignment <= alignof(std::max_align_t));

// Rounds up to the next multiple of the alignment: with an alignment of 8, a size of 201 takes
// 208. `allocate` and the iterator must both use it, or the walk would land between elements.
constexpr std::size_t roomFor(std::size_t size) {
    return (size + elementAlignment - 1) / elementAlignment * elementAlignment;
}

} // namespace

FT_TREE_ELT* FT_TREE::ELEMENTS::iterator::operator*() const {
    return std::launder(reinterpret_cast<FT_TREE_ELT*>((*blocks_)[block_].bytes.get() + offset_));
}

FT_TREE::ELEMENTS::iterator& FT_TREE::ELEMENTS::iterator::operator++() {
    // The kind of the element says how much room it took.
    offset_ += roomFor(operator*()->isShared() ? sizeof(FT_TREE_ELT_RECUP) : sizeof(FT_TREE_ELT));
    // The walk compares with `used`, not the block size, as the end of a block may be left empty.
    // Resetting the offset makes the step past the last element equal to `end()`.
    if (offset_ >= (*blocks_)[block_].used) {
        ++block_;
        offset_ = 0;
    }
    return *this;
}

void* FT_TREE::allocate(std::size_t size) {
    size = roomFor(size);
    // An element never spans two blocks: when the rest of the current one is too short, it stays
    // unused.
    if (blocks_.empty() || blocks_.back().used + size > elementBlockBytes) {
        // Not cleared: every element is constructed in its room, and a run fills hundreds of
        // megabytes of blocks.
        BLOCK block;
        block.bytes = std::make_unique_for_overwrite<unsigned char[]>(elementBlockBytes);
        blocks_.push_back(std::move(block));
    }
    BLOCK& block = blocks_.back();
    void* room = block.bytes.get() + block.used;
    block.used += size;
    return room;
}

FT_TREE_ELT* FT_TREE::newElement(std::int32_t type) {
    FT_TREE_ELT* e = new (allocate(sizeof(FT_TREE_ELT))) FT_TREE_ELT();
    e->type = type;
    // `count_` is both the last serial and the size reported by `elements`, so every creation must
    // advance it.
    e->serial = static_cast<std::uint32_t>(++count_);
    return e;
}

FT_TREE_ELT_RECUP* FT_TREE::newShared(std::int32_t type) {
    void* room = allocate(sizeof(FT_TREE_ELT_RECUP));
    FT_TREE_ELT_RECUP* e = new (room) FT_TREE_ELT_RECUP();
    // The walk over the blocks reads each element as the plain element at its room's start,
    // where single inheritance puts it.
    if (static_cast<void*>(static_cast<FT_TREE_ELT*>(e)) != room)
        std::terminate();
    e->type = type;
    e->serial = static_cast<std::uint32_t>(++count_);
    return e;
}

SYMBOL FT_TREE::generatedName() {
    ++nameCounter_;
    // Enough for the digits of any 64-bit number, so the conversion cannot fail. It writes no
    // final zero, hence the explicit length below.
    char text[24];
    const auto written = std::to_chars(text, text + sizeof text, nameCounter_);
    return symbols_.intern(std::string_view(text, static_cast<std::size_t>(written.ptr - text)));
}

SYMBOL FT_TREE::pendingName() {
    // A larger number would run into the mark bits, so from there on names are interned at once.
    // Both ways share one counter, so no number is given twice.
    if (nameCounter_ + 1 > static_cast<long>(ftPendingNumbers))
        return generatedName();
    ++nameCounter_;
    return ftPendingName | static_cast<SYMBOL>(nameCounter_);
}

void FT_TREE::nameElements() {
    for (FT_TREE_ELT* e : elements())
        if (!e->deleted && ft_is_pending_name(e->name))
            e->name = symbols_.intern(ft_pending_name_text(e->name));
}

std::string ft_pending_name_text(SYMBOL name) {
    // Clearing the one mark bit leaves the number, so the name made from 12 reads "12". This holds
    // for pending names only: a pending label carries a second mark bit.
    return std::to_string(name & ~ftPendingName);
}

void FT_TREE::deleteIfOrphan(FT_TREE_ELT* element) {
    // A work list, not recursion: a deleted gate can free a long chain below it.
    FT_SMALL_VECTOR<FT_TREE_ELT*, 16> work{element};
    while (!work.empty()) {
        FT_TREE_ELT* e = work.back();
        work.pop_back();
        if (e == nullptr || e->deleted || isSharedLeaf(e) || !e->parents.empty())
            continue;
        e->deleted = 1;
        // A waiting son still names the merged gate as its parent. Unlinked in that state, it
        // would keep that link and never be seen as an orphan.
        settleMovedSons(e);
        while (!e->children.empty()) {
            FT_TREE_ELT* child = e->children.back().element();
            e->removeChildAt(e->children.size() - 1);
            // A son linked twice from this gate is queued only when its last link goes.
            if (child->parents.empty())
                work.push_back(child);
        }
        // The element stays, but not the room of its lists: merging a chain of gates into
        // one leaves each merged gate's list behind, the whole chain's size at every level.
        e->children.shrink_to_fit();
        e->parents.shrink_to_fit();
    }
}

bool FT_TREE::mergeSonsWaiting(FT_TREE_ELT* into, std::size_t index) {
    if (index >= into->children.size())
        return false;
    const FT_TREE_LINK link = into->children[index];
    FT_TREE_ELT* from = link.element();
    // `from` must hang from `into` by a single link; a second one, even from `into` itself, would
    // still need the gate.
    if (from == into || from->parents.size() != 1 || from->parents[0].element() != into)
        return false;
    // One waiting range is kept per gate, so an older one must be settled before a new one is
    // recorded.
    settleMovedSons(into); // its sons are about to move
    WAITING already;
    const auto found = waiting_.find(from);
    if (found != waiting_.end())
        already = found->second;
    // The sons that do not wait yet, before and after those that do, must have `from` for
    // their only parent.
    const std::size_t size = from->children.size();
    for (std::size_t j = 0; j < size; ++j) {
        // Sons already waiting were checked by an earlier merge and are jumped over. With 5 sons,
        // `first` 1 and `count` 2, the loop checks 0, 3 and 4; a range reaching the end leaves `j`
        // equal to `size`, which the next test catches.
        if (j == already.first && already.count != 0)
            j += already.count;
        if (j == size)
            break;
        const FT_TREE_ELT* son = from->children[j].element();
        if (son == into || son == from || son->parents.size() != 1)
            return false;
    }
    // Nothing has been changed up to here, so the refusals above leave both gates usable. The old
    // range goes because the new one, recorded under `into`, covers the same sons.
    if (found != waiting_.end()) {
        waiting_.erase(found);
        from->movedSons = 0;
    }
    into->children.erase(into->children.begin() + static_cast<std::ptrdiff_t>(index));
    from->parents.clear();
    // Only the signs of the sons are reversed; the types of the two gates are not looked at here,
    // so the caller must have chosen gates for which this is right.
    if (!link.positive())
        for (FT_TREE_LINK& son : from->children)
            son.setPositive(!son.positive());
    const std::size_t count = from->children.size();
    // Swapping copies only the shorter list and keeps the order: `into` [from, x] and `from` [a,
    // b, c] give [a, b, c, x]. Both branches leave `from` without sons, so its deletion below
    // unlinks none of them.
    if (index == 0 && count >= into->children.size()) {
        // A chain's top takes the whole list gathered below it, which stays where it is.
        FT_TREE_LINKS rest;
        rest.swap(into->children);
        into->children.swap(from->children);
        into->children.insert(into->children.end(), rest.begin(), rest.size());
    } else {
        into->children.insert(into->children.begin() + static_cast<std::ptrdiff_t>(index),
                              from->children.begin(), count);
        from->children.clear();
    }
    if (count != 0) {
        // The range covers all the moved sons, those that waited under `from` included: `index` 2
        // and `count` 3 mean sons 2 to 4.
        waiting_[into] =
            WAITING{static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(count)};
        into->movedSons = 1;
    }
    deleteIfOrphan(from);
    return true;
}

void FT_TREE::settleMovedSons(FT_TREE_ELT* element) {
    if (element->movedSons == 0)
        return;
    // The result is used untested: `movedSons` and the entry in `waiting_` must be set and cleared
    // together.
    const auto found = waiting_.find(element);
    const WAITING w = found->second;
    waiting_.erase(found);
    element->movedSons = 0;
    for (std::size_t j = w.first; j < std::size_t{w.first} + w.count; ++j) {
        const FT_TREE_LINK& link = element->children[j];
        FT_TREE_LINKS& up = link.element()->parents;
        // A waiting son has one parent, the gate merged away: nothing else can reach it.
        if (up.size() != 1)
            std::terminate();
        // The sign comes from the son link, which the merges may have reversed since the parent
        // link was written.
        up[0] = FT_TREE_LINK{element, link.positive()};
    }
}

void FT_TREE::settleAllMovedSons() {
    // Each call erases its own entry, so the loop takes the first one afresh instead of keeping an
    // iterator.
    while (!waiting_.empty()) {
        settleMovedSons(waiting_.begin()->first);
    }
}

void FT_TREE::detachAndDelete(FT_TREE_ELT* element) {
    // Each turn removes one link at both ends. The parent link of `element` must be settled: a
    // gate merged away no longer lists its sons, and the loop would not advance.
    while (!element->parents.empty())
        element->parents.back().element()->removeChild(element);
    deleteIfOrphan(element);
}

// --- names and labels ---

std::string ft_display_name(const SYMBOL_TAB& symbols, SYMBOL symbol, SYMBOL prefix) {
    if (symbol == 0)
        return "NULL";
    const char* text = symbols.text(symbol);
    if (prefix != 0) {
        const char* p = symbols.text(prefix);
        const std::size_t n = std::strlen(p);
        // With prefix "T_", "T_PUMP" gives "PUMP"; a text equal to the prefix gives an empty
        // string.
        if (n > 0 && std::strncmp(text, p, n) == 0)
            return std::string(text + n);
    }
    return std::string(text);
}

namespace {

bool takeKey(const char*& text, const char* key) {
    const std::size_t n = std::strlen(key);
    if (std::strncmp(text, key, n) != 0)
        return false;
    text += n;
    return true;
}

/// The keys of a template, and where its text starts.
const char* takeKeys(const char* t, FT_LABEL_EXPANSION& keys) {
    // Each call moves `t` past its key only on a match, so the order counts: "PAGEEXTR" sets
    // `page` and leaves "EXTR" as text.
    keys.external = takeKey(t, "EXTR");
    keys.page = takeKey(t, "PAGE");
    keys.flag = takeKey(t, "FLAG");
    return t;
}

/// Appends the expansion of a template's text; with `firstOnly`, stops once something is
/// appended.
void expandText(const char* t, const RIR_MODEL& model, SYMBOL object, SYMBOL item, SYMBOL prefix,
                bool firstOnly, std::string& out) {
    // The longer keys first where one is the start of another (%OBJECT before %OBJET).
    struct KEY {
        const char* text;
        int what; // 0 object, 1 class, 2 item
    };
    // A key is matched on its leading characters, case included, with no check for the end of a
    // word: "%TYPES" gives the class name followed by "S".
    static const KEY keys[] = {{"%OBJECT", 0}, {"%OBJET", 0}, {"%TYPE", 1}, {"%CLASS", 1},
                               {"%REGLE", 2},  {"%RULE", 2},  {"%ATTR", 2}};
    // Object numbers start at 1. An object not found gives symbol 0, which is written as "NULL".
    auto objectClass = [&] {
        if (const RECORD_NUMBER o = model.object_number(object);
            o != 0 && o <= model.objects.size())
            return model.objects[o - 1].type;
        return SYMBOL{0};
    };
    // With `firstOnly`, a key that expands to nothing does not stop the loop, as what follows may
    // still give text.
    while (*t != '\0' && !(firstOnly && !out.empty())) {
        if (*t == '%') {
            bool replaced = false;
            for (const KEY& key : keys) {
                const std::size_t n = std::strlen(key.text);
                if (std::strncmp(t, key.text, n) != 0)
                    continue;
                const SYMBOL s = key.what == 0 ? object : key.what == 1 ? objectClass() : item;
                out += ft_display_name(model.symbols, s, prefix);
                t += n;
                replaced = true;
                break;
            }
            if (replaced)
                continue;
        }
        // Only line breaks of the template itself become blanks; the names put in for keys are
        // appended as they are.
        out += (*t == '\n' || *t == '\r') ? ' ' : *t;
        ++t;
    }
}

FT_LABEL_EXPANSION expandLabel(const char* labelTemplate, const RIR_MODEL& model, SYMBOL object,
                               SYMBOL item, SYMBOL prefix, bool firstOnly) {
    FT_LABEL_EXPANSION result;
    // A null template asks for nothing: no key is set and the text is empty.
    if (labelTemplate == nullptr)
        return result;
    const char* text = takeKeys(labelTemplate, result);
    expandText(text, model, object, item, prefix, firstOnly, result.text);
    return result;
}

} // namespace

FT_LABEL_EXPANSION ft_expand_label(const char* labelTemplate, const RIR_MODEL& model, SYMBOL object,
                                   SYMBOL item, SYMBOL prefix) {
    return expandLabel(labelTemplate, model, object, item, prefix, false);
}

// For "PAGE%OBJET arret", `page` is set and the text stops after the object's name, if that is not
// empty.
FT_LABEL_EXPANSION ft_label_keys(const char* labelTemplate, const RIR_MODEL& model, SYMBOL object,
                                 SYMBOL item, SYMBOL prefix) {
    return expandLabel(labelTemplate, model, object, item, prefix, true);
}

/// @file
/// The elements of a fault tree: gates, constants, basic events, flags and external
/// references, linked both ways, with the bookkeeping of the explanation that built them, and
/// the tree that owns them.
#pragma once

#include "foundations/symbol_tab.h"
#include "frontend/model/parse_records.h"
#include "tree/ft_small_vector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class RIR_MODEL;
class FT_TREE_ELT;
class FT_TREE_ELT_RECUP;
struct ATTRIBUTE_EXPLANATION;
struct RULE_EXPLANATION;

/// The type field of an element.
enum FT_ELT_TYPE : std::int32_t {
    FT_TYPE_TRUE = 1,
    FT_TYPE_FALSE = 2,
    FT_TYPE_OR = 3, // also the type of an element still to be explained
    FT_TYPE_AND = 4,
    FT_TYPE_K_OUT_OF_N = 5,
    FT_TYPE_BASIC_EVENT = 6,
    FT_TYPE_FLAG = 7,
    FT_TYPE_EXTERNAL = 8,
};

/// The page field of an element.
enum FT_PAGE : std::int32_t {
    FT_PAGE_NONE = 0,  // drawn on its parent's page
    FT_PAGE_START = 1, // starts a page of its own
    FT_PAGE_TOP = 2,   // top event of a variable test
};

inline bool ft_is_constant_type(std::int32_t type) {
    return type == FT_TYPE_TRUE || type == FT_TYPE_FALSE;
}
/// OR, AND and K-out-of-N: the elements whose sons are combined.
inline bool ft_is_gate_type(std::int32_t type) {
    return type == FT_TYPE_OR || type == FT_TYPE_AND || type == FT_TYPE_K_OUT_OF_N;
}
/// Basic events, flags and external references: the elements that are never explained
/// further nor changed by the passes.
inline bool ft_is_leaf_type(std::int32_t type) {
    return type == FT_TYPE_BASIC_EVENT || type == FT_TYPE_FLAG || type == FT_TYPE_EXTERNAL;
}

/// The output's TYPE word of a gate: "VRAI", "FAUX", "ET", "OU" or "K_SUR_N"; an external
/// element and any other type give "OU".
const char* ft_type_word(std::int32_t type);

/// One end of a link; a link with `positive()` false enters its parent negated (NOT). The sign
/// is kept in the low bit of the element's address, which elements, aligned, leave free: a run
/// makes a million elements, each with two lists of links.
class FT_TREE_LINK {
public:
    FT_TREE_LINK() = default;
    FT_TREE_LINK(FT_TREE_ELT* element, bool positive)
        : bits_(reinterpret_cast<std::uintptr_t>(element) | (positive ? 0u : negated)) {}

    FT_TREE_ELT* element() const { return reinterpret_cast<FT_TREE_ELT*>(bits_ & ~negated); }
    bool positive() const { return (bits_ & negated) == 0; }
    void setElement(FT_TREE_ELT* element) {
        bits_ = reinterpret_cast<std::uintptr_t>(element) | (bits_ & negated);
    }
    void setPositive(bool positive) { bits_ = (bits_ & ~negated) | (positive ? 0u : negated); }

private:
    static constexpr std::uintptr_t negated = 1;
    std::uintptr_t bits_ = 0;
};

/// The links of an element to its parents or to its sons.
using FT_TREE_LINKS = FT_SMALL_VECTOR<FT_TREE_LINK, 2>;

/// The abstract base of the tree elements.
class FT_TREE_INT {
public:
    FT_TREE_INT() = default;
    FT_TREE_INT(const FT_TREE_INT&) = delete;
    FT_TREE_INT& operator=(const FT_TREE_INT&) = delete;
    virtual ~FT_TREE_INT() = default;
    /// True for the shared elements (`FT_TREE_ELT_RECUP`).
    virtual bool isShared() const = 0;
};

class FT_TREE_ELT : public FT_TREE_INT {
public:
    ~FT_TREE_ELT() override = default;
    bool isShared() const override { return false; }

    /// The attribute explained; null for other elements.
    ATTRIBUTE_EXPLANATION* attribute = nullptr;
    /// The rule whose condition this element explains; null when none.
    RULE_EXPLANATION* rule = nullptr;
    /// The expression node the element stands for, 0 for none: a number of the model's
    /// expression table, which the explanation extends with the expressions it rewrites, so
    /// that the model's printer prints them all.
    EXPR_NUMBER expression = 0;
    std::int32_t type = FT_TYPE_OR;
    /// An external element's tree; for a basic event, the object of its transition; 0: this
    /// tree.
    SYMBOL tree = 0;
    SYMBOL name = 0;
    std::int32_t page = FT_PAGE_NONE;
    std::int32_t k = 0; // K-out-of-N only
    SYMBOL label = 0;   // 0: none

    // Flags.
    std::uint8_t written = 0;      // set by the output
    std::uint8_t beingWritten = 0; // set by the output while the element's sons are written
    std::uint8_t simplified = 0;
    std::uint8_t labelNegated = 0;
    std::uint8_t expressionNegated = 0;
    /// Marks of the passes: `coherent` for the coherency visit; `visiting` while the element
    /// is on the explanation stack, then while the coherency pass is below it (a loop).
    std::uint8_t coherent = 0;
    std::uint8_t visiting = 0;
    /// Set when the element left the tree; its memory stays with the tree until the run ends,
    /// so that the explanation's lists never hold a dangling pointer.
    std::uint8_t deleted = 0;
    /// Set while some of the element's sons wait for their link from it
    /// (`FT_TREE::settleMovedSons`).
    std::uint8_t movedSons = 0;

    /// The element that stands for the negation of this one (coherency); refers back here.
    FT_TREE_ELT* dual = nullptr;
    FT_TREE_LINKS parents;
    FT_TREE_LINKS children;

    /// Creation order in the run, from 1; a stable key for maps and dumps.
    std::uint32_t serial = 0;
    /// The explanation round (stage explained) in which the element was last put on the
    /// pending list, so that it is put there once per round.
    std::uint32_t pendingRound = 0;

    std::size_t sonCount() const { return children.size(); }
    std::size_t parentCount() const { return parents.size(); }
    bool isConstant() const { return ft_is_constant_type(type); }
    bool isGate() const { return ft_is_gate_type(type); }
    bool isLeaf() const { return ft_is_leaf_type(type); }

    /// Appends `child` to the sons and this element to `child`'s parents.
    void addChild(FT_TREE_ELT* child, bool positive);
    /// Removes the son link at `index` and its parent link in the son.
    void removeChildAt(std::size_t index);
    /// Removes the link from `parent` of that sign from the parents, or failing one, the
    /// first link from `parent`.
    void dropParentLink(const FT_TREE_ELT* parent, bool positive);
    /// Removes the first son link to `child`; false when there is none.
    bool removeChild(FT_TREE_ELT* child);
    /// Removes every son link.
    void removeChildren();
    /// The position of the first link to `child` in the sons; -1 when none.
    std::ptrdiff_t childIndex(const FT_TREE_ELT* child) const;
    /// The number of links from `parent` in the parents.
    std::size_t linksFrom(const FT_TREE_ELT* parent) const;
};

static_assert(alignof(FT_TREE_ELT) > 1, "a link keeps its sign in the low bit of the address");

/// One substitution of the explanation state: an attribute (model-order index) replaced by an
/// expression, or by nothing (`value` 0: the attribute keeps its value from the stage before).
struct FT_SUBSTITUTION {
    std::uint32_t attribute = 0;
    EXPR_NUMBER value = 0;
};

/// A shared element: the tree root and every memoised explanation.
class FT_TREE_ELT_RECUP : public FT_TREE_ELT {
public:
    bool isShared() const override { return true; }

    /// The substitution set of the explanation in progress under this element, oldest first;
    /// changed through `addSubstitution` and `dropSubstitutions` only, which keep the index.
    /// It is empty but while the element is explained, and then mostly holds one.
    FT_SMALL_VECTOR<FT_SUBSTITUTION, 1> substitutions;
    /// The elements on top of the explanation stack when this element was handed out.
    FT_SMALL_VECTOR<FT_TREE_ELT*, 2> requesters;
    FT_TREE_ELT_RECUP* deferredCopy = nullptr;
    std::int32_t affectedMark = 0;
    /// The explanation round in which the element was explained; a memo gate met again in
    /// that round is not explained twice.
    std::uint32_t explainedRound = 0;

    /// The elements touched by a loop that this element heads; empty for any other.
    const std::vector<FT_TREE_ELT_RECUP*>& affected() const;
    void setAffected(const std::vector<FT_TREE_ELT_RECUP*>& elements);

    /// The substitution of an attribute (its newest); null when it has none.
    const FT_SUBSTITUTION* substitution(std::uint32_t attribute) const;
    void addSubstitution(std::uint32_t attribute, EXPR_NUMBER value);
    /// Back to the first `count` substitutions.
    void dropSubstitutions(std::size_t count);

private:
    // Most sets hold a few substitutions and are searched from the newest. A long one gets an
    // index: per attribute, the position plus one of its newest substitution, and per
    // substitution, that of the one it hides; it is then searched in constant time.
    static constexpr std::size_t linearSubstitutions = 16;
    struct SUBSTITUTION_INDEX {
        std::unordered_map<std::uint32_t, std::uint32_t> newest;
        std::vector<std::uint32_t> hidden;
    };
    void indexSubstitutions();
    std::unique_ptr<SUBSTITUTION_INDEX> index_; // null while the set is short
    /// Apart: few elements head a loop.
    std::unique_ptr<std::vector<FT_TREE_ELT_RECUP*>> affected_;
};

/// One rule that assigns an attribute in a stage: an interaction rule (its THEN and ELSE
/// assignments of the attribute) or, in the occurrences stage, an occurrence rule (the
/// assignment among the inducing actions of its chosen transition, as THEN action).
struct FT_RULE_EFFECT {
    RULE_EXPLANATION* rule = nullptr;
    RECORD_NUMBER thenAction = 0; // 0: the THEN branch does not assign the attribute
    RECORD_NUMBER elseAction = 0; // 0: idem for ELSE
};

/// What the explanation knows of one attribute of one object.
struct ATTRIBUTE_EXPLANATION {
    RECORD_NUMBER object = 0;    // from 1
    RECORD_NUMBER attribute = 0; // from 1 within the object
    std::uint32_t index = 0;     // model-order index of the engine's attribute records
    SYMBOL objectName = 0;
    SYMBOL attributeName = 0;
    std::int32_t domain = 0;
    std::uint8_t nature = 0;
    std::uint8_t reinitialised = 0;
    SYMBOL label = 0;       // the LIBELLE, the label template of its gates
    SYMBOL labelObject = 0; // the object whose name the template receives
    FT_TREE_ELT_RECUP* memo = nullptr;
    FT_TREE_ELT_RECUP* deferredCopy = nullptr;
    FT_TREE_ELT_RECUP* loopHead = nullptr;
    /// The explanation round whose end last released the memo.
    std::uint32_t releasedRound = 0;
    /// The number of the first of its lists of the rules assigning it, one per stage of the
    /// extended list, in the explanation's table (`FT_EXPLAINER::effectsIn`); `noEffects`
    /// when none.
    static constexpr std::uint32_t noEffects = UINT32_MAX;
    std::uint32_t effectsAt = noEffects;
};

/// What the explanation knows of one interaction or occurrence rule.
struct RULE_EXPLANATION {
    SYMBOL name = 0;
    SYMBOL object = 0;
    EXPR_NUMBER condition = 0; // 0: none
    bool occurrence = false;
    RECORD_NUMBER number = 0; // in the model's interaction or occurrence table
    FT_TREE_ELT_RECUP* memo = nullptr;
    FT_TREE_ELT_RECUP* deferredCopy = nullptr;
    FT_TREE_ELT_RECUP* loopHead = nullptr;
    /// The explanation round whose end last released the memo.
    std::uint32_t releasedRound = 0;
    /// Occurrence rule: the transition that names the basic event, 0 when it has none.
    SYMBOL transition = 0;
    RECORD_NUMBER transitionIndex = 0; // from 1; 0 when none
};

/// From trace level 5 a dump draws a shared gate again, sons and all, at each of its
/// references; where gates are shared down a chain the drawing doubles at each level. Past
/// this many lines a dump draws a gate already drawn as the lower levels do, once, so that the
/// trace of a large model ends.
constexpr std::size_t ftDumpRepeatedLines = 100000;

/// A dump line is indented by its depth, which along a chain grows with the model: the trace
/// would grow with the square of the model, whatever its level. Deeper than this, a line is
/// indented this far and shows its depth as a number.
constexpr std::size_t ftDumpDrawnDepth = 200;

/// The owner of every element of one run: elements are created here and live until the tree
/// is destroyed, even after they left the tree.
class FT_TREE {
public:
    /// Names are interned in `symbols` (the loaded model's); `prefix` is the tree prefix.
    FT_TREE(SYMBOL_TAB& symbols, SYMBOL prefix);
    FT_TREE(const FT_TREE&) = delete;
    FT_TREE& operator=(const FT_TREE&) = delete;
    ~FT_TREE();

    FT_TREE_ELT* newElement(std::int32_t type = FT_TYPE_OR);
    FT_TREE_ELT_RECUP* newShared(std::int32_t type = FT_TYPE_OR);

    /// The shared constant leaves, named "1" and "0"; never deleted.
    FT_TREE_ELT* trueLeaf() const { return trueLeaf_; }
    FT_TREE_ELT* falseLeaf() const { return falseLeaf_; }
    bool isSharedLeaf(const FT_TREE_ELT* e) const { return e == trueLeaf_ || e == falseLeaf_; }

    /// A new generated name: the count of names so far plus one, interned.
    SYMBOL generatedName();
    /// The same number, not interned yet: most elements the explanation makes are removed
    /// before the output, and a million names would fill the symbol table for nothing.
    /// `nameElements` interns those of the elements left; until then the name compares and
    /// copies as any symbol, and `ft_pending_name_text` gives its text.
    SYMBOL pendingName();
    /// Interns the pending names of the elements not deleted, oldest first.
    void nameElements();

    /// Deletes an element that has no parent left: it is marked deleted and its son links
    /// removed, which deletes in turn the sons left without parent. The shared leaves and
    /// elements that still have a parent are left alone.
    void deleteIfOrphan(FT_TREE_ELT* element);
    /// Removes every parent link of `element`, then deletes it.
    void detachAndDelete(FT_TREE_ELT* element);

    /// The merge of the simplification: the sons of `from`, the son at `index` of `into`,
    /// take its place there (negated when its link is), and `from` is deleted. A son whose
    /// only parent is `from` keeps that link, waiting, until `settleMovedSons(into)`: a long
    /// chain of gates merges level by level into its top, and rewriting each son's link at
    /// each level would cost the square of the chain's length. False, with nothing done, when
    /// another son of `from` has other parents, or `from` is not the merge's to take.
    bool mergeSonsWaiting(FT_TREE_ELT* into, std::size_t index);
    /// Gives the waiting sons of `element` their link from it. Until then nothing may change
    /// its sons nor read their parents: the simplification merges this way only where its walk
    /// never comes back to a gate (no loop kept), settles a gate before it gives its single son
    /// away, and every gate once its walk is done; a deletion settles the element first.
    void settleMovedSons(FT_TREE_ELT* element);
    void settleAllMovedSons();

    SYMBOL_TAB& symbols() const { return symbols_; }
    SYMBOL prefix() const { return prefix_; }

private:
    /// Elements one after the other, each in the room its kind takes; `used` bytes of it hold
    /// elements.
    struct BLOCK {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t used = 0;
    };

public:
    /// The elements in creation order, read from the blocks that hold them: a run makes a
    /// million elements, and a list of them besides would take 16 MB more at 10 000 components.
    class ELEMENTS {
    public:
        class iterator {
        public:
            using value_type = FT_TREE_ELT*;
            using difference_type = std::ptrdiff_t;
            iterator() = default;
            FT_TREE_ELT* operator*() const;
            iterator& operator++();
            iterator operator++(int) {
                iterator before = *this;
                ++*this;
                return before;
            }
            bool operator==(const iterator& other) const = default;

        private:
            friend class ELEMENTS;
            iterator(const std::vector<BLOCK>* blocks, std::size_t block)
                : blocks_(blocks), block_(block) {}
            const std::vector<BLOCK>* blocks_ = nullptr;
            std::size_t block_ = 0;
            std::size_t offset_ = 0;
        };
        iterator begin() const { return iterator(&blocks_, 0); }
        iterator end() const { return iterator(&blocks_, blocks_.size()); }
        std::size_t size() const { return count_; }

    private:
        friend class FT_TREE;
        ELEMENTS(const std::vector<BLOCK>& blocks, std::size_t count)
            : blocks_(blocks), count_(count) {}
        const std::vector<BLOCK>& blocks_;
        std::size_t count_;
    };
    /// Every element created in the run, in creation order, deleted ones included.
    ELEMENTS elements() const { return ELEMENTS(blocks_, count_); }

private:
    /// Room for one more element of `size` bytes, taken from the current block: a run makes
    /// a million elements, which one allocation each would scatter and slow.
    void* allocate(std::size_t size);

    SYMBOL_TAB& symbols_;
    SYMBOL prefix_;
    std::vector<BLOCK> blocks_; // the elements are constructed there and destroyed by the tree
    std::size_t count_ = 0;
    FT_TREE_ELT* trueLeaf_ = nullptr;
    FT_TREE_ELT* falseLeaf_ = nullptr;
    long nameCounter_ = 0;
    /// Per element with waiting sons, where they are among its sons.
    struct WAITING {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };
    std::unordered_map<FT_TREE_ELT*, WAITING> waiting_;
};

/// The marks of the symbols an element holds before they are interned, which no symbol of a
/// table can be (a symbol is an offset in its table's text): a name given by
/// `FT_TREE::pendingName`, and a label the explanation expands once it knows the element
/// stays.
constexpr SYMBOL ftPendingMark = SYMBOL{3} << 30;
constexpr SYMBOL ftPendingName = SYMBOL{1} << 31;
constexpr SYMBOL ftPendingLabel = ftPendingMark;
/// The numbers a pending symbol can hold beside its mark.
constexpr SYMBOL ftPendingNumbers = ~ftPendingMark;
inline bool ft_is_pending_name(SYMBOL name) {
    return (name & ftPendingMark) == ftPendingName;
}
inline bool ft_is_pending_label(SYMBOL label) {
    return (label & ftPendingMark) == ftPendingLabel;
}
/// The text a pending name will have once interned.
std::string ft_pending_name_text(SYMBOL name);

/// A symbol's text with the tree prefix removed when the text starts with it; "NULL" for
/// symbol 0.
std::string ft_display_name(const SYMBOL_TAB& symbols, SYMBOL symbol, SYMBOL prefix);

/// What a label template asks for. The leading keys are taken in the order "EXTR", "PAGE",
/// "FLAG", each once.
struct FT_LABEL_EXPANSION {
    bool external = false; // "EXTR": an external reference
    bool page = false;     // "PAGE": starts a page
    bool flag = false;     // "FLAG": a flag
    /// The rest with "%OBJET"/"%OBJECT" replaced by the object's name, "%TYPE"/"%CLASS" by its
    /// class name, "%REGLE"/"%RULE"/"%ATTR" by `item`'s name (names without the tree prefix),
    /// any other "%" kept, line feeds and carriage returns made blanks.
    std::string text;
};

/// Expands `labelTemplate` for the object named `object` (its class is looked up in
/// `model`'s objects) and the rule, attribute or failure named `item`.
FT_LABEL_EXPANSION ft_expand_label(const char* labelTemplate, const RIR_MODEL& model, SYMBOL object,
                                   SYMBOL item, SYMBOL prefix);
/// The keys of `labelTemplate`, and of its text only enough to tell whether it is empty: what
/// a label needs while it is not written.
FT_LABEL_EXPANSION ft_label_keys(const char* labelTemplate, const RIR_MODEL& model, SYMBOL object,
                                 SYMBOL item, SYMBOL prefix);

/// @file
/// A stage's rules compiled once, with what each rule reads and writes, so that a saturation
/// applies again only the rules whose values changed since they were last applied.
///
/// A rule is "clean" when applying it to the values as they now stand would change nothing:
/// it was applied, nothing it reads or writes has changed since, and that application changed
/// nothing and reported nothing. Such a rule is passed over, its entry in the used-rules list
/// written as its last application wrote it: the values, the turns, the used-rules list, the
/// pauses and the messages are those of applying every rule of every turn.
///
/// What changes the values between two saturations of the stage (another stage, a firing, the
/// debugger, another state altogether) is found by comparing the values with those the
/// program saw at the end of its last saturation, word by word (in the constant block, the
/// words the rules read); what changes them within one is found by comparing each applied
/// rule's targets before and after.
///
/// A stage of one turn whose targets each have one writer can also replay its last
/// saturation: when that saturation ran whole from the stage's start, a rule none of whose
/// values differs from what it saw then would do again what it did then, so it writes the
/// values and the used-rules entry it left then without being applied. This serves the phases
/// that restore the reinitialised values and set them again, where a rule's values differ
/// from the last phase's end but not from the same point of the last phase.
#pragma once

#include "exec/actions.h"
#include "exec/attr_values.h"
#include "exec/stages.h"
#include "exec/word_index.h"

#include <cstdint>
#include <cstring>
#include <vector>

class TLV_MODEL;
struct SUB_MODEL_STAGE;

/// What every compiled program depends on beside its own tables: the expression table and
/// its changes, the model's tables, the value layout and the evaluation depth.
struct VALUES_KEY {
    const EVAL_EXPR_TAB* table = nullptr;
    std::uint64_t tableRevision = 0;
    std::uint64_t modelRevision = 0;
    const VALUE_LAYOUT* layout = nullptr;
    int directDepth = 0;
    bool operator==(const VALUES_KEY&) const = default;

    static VALUES_KEY of(const TLV_MODEL& model, const ATTR_VALUES& values);
};

class STAGE_PROGRAM {
public:
    /// What the program is made from; a program holds while its key stays the same.
    struct KEY {
        VALUES_KEY values;
        const RECORD_NUMBER* rules = nullptr;
        std::size_t ruleCount = 0;
        const void* interactions = nullptr;
        std::size_t interactionCount = 0;
        const void* actions = nullptr;
        std::size_t actionCount = 0;
        const ATTRIBUTE_INFO* attributes = nullptr;
        bool operator==(const KEY&) const = default;
    };

    /// The key of `stage` applied to `values`.
    static KEY keyOf(const TLV_MODEL& model, const SUB_MODEL_STAGE& stage,
                     const ATTR_VALUES& values);

    /// Compiles the stage's rules; `usable()` is false when the stage cannot be run this way
    /// (a target the comparisons cannot follow, an attribute without its initial value), and
    /// the saturation then compiles its rules at each call as before.
    STAGE_PROGRAM(TLV_MODEL& model, const SUB_MODEL_STAGE& stage, const ATTR_VALUES& values);
    STAGE_PROGRAM(const STAGE_PROGRAM&) = delete;
    STAGE_PROGRAM& operator=(const STAGE_PROGRAM&) = delete;

    const KEY& key() const { return key_; }
    /// The memory the program's own tables hold, in bytes.
    std::size_t heldBytes() const;
    bool usable() const { return usable_; }
    std::uint32_t count() const { return static_cast<std::uint32_t>(rules_.size()); }

    /// One rule, by its index in the stage from 0.
    struct RULE {
        QUICK_RULE quick;
        /// Ranges of `targets_` written by the THEN and the ELSE branch.
        std::uint32_t thenTargets = 0, elseTargets = 0, endTargets = 0;
        /// Applied at every visit: it reads what the comparisons cannot follow (a random draw,
        /// a sequence function...), writes a target twice, or solves a system.
        bool always = false;
    };
    RULE& rule(std::uint32_t index) { return rules_[index]; }
    /// The operations of the compiled conditions and values (QUICK_RULE::compiled,
    /// QUICK_BRANCH::expression), rule after rule.
    const QUICK_OP* quickOps() const { return quickOps_.data(); }
    /// The action numbers of a branch of the rule of an index, and their count: one block for
    /// the stage, where each list of the model is a block of its own.
    const RECORD_NUMBER* actionsOf(std::uint32_t index, bool thenBranch,
                                   std::uint32_t& count) const {
        const std::uint32_t at = 2 * index + (thenBranch ? 0 : 1);
        count = actionStarts_[at + 1] - actionStarts_[at];
        return actionNumbers_.data() + actionStarts_[at];
    }

    /// A rule as the walk nothing can pause applies it (no pause before a rule, no
    /// watchpoint on a target): its condition and values as steps, stored straight to their
    /// place, since no watch and no status needs the target's record. A rule of another shape
    /// is `general`: applied as the other walks apply it.
    struct FREE_BRANCH {
        enum STORE : std::uint8_t { STORE_NONE, STORE_BIT, STORE_WORD, STORE_DOUBLE };
        std::uint32_t steps = 0; // the first of its value's steps
        /// Its target's, from the start of the variable part (a bit address for a boolean).
        std::uint32_t location = 0;
        std::uint8_t count = 0;
        std::uint8_t store = STORE_NONE; // STORE_NONE: an empty branch, which records nothing
    };
    struct FREE_RULE {
        FREE_BRANCH then, otherwise;
        std::uint32_t condition = 0;     // the first of its condition's steps
        std::uint8_t conditionCount = 0; // at least 1 (a rule without one has a true literal)
        bool general = true;
    };
    const FREE_RULE* freeRules() const { return freeRules_.data(); }
    const QUICK_STEP* freeSteps() const { return freeSteps_.data(); }
    /// Whether the rules in their free form may store straight to their targets: no target
    /// is watched, and every one is initialised (as a store through the record leaves it).
    bool targetsStoredStraight() const;

    /// A written attribute and the word of the buffer it lives in.
    struct TARGET {
        ATTRIBUTE_INFO* info = nullptr;
        std::uint32_t word = 0; // index of its first 32-bit word, constant block first
        std::uint32_t mask = 0; // its bits in that word (all of them for 4 and 8 bytes)
        std::uint8_t words = 1; // 2 for a real
    };

    // --- one saturation ---

    /// Starts a saturation of `values`: marks for application every rule that reads or writes
    /// a value that differs from what the program saw last (every rule the first time).
    void begin(const ATTR_VALUES& values);
    /// Ends it: the values as they stand are what the program saw last.
    void end(const ATTR_VALUES& values);
    /// Set while a saturation runs the program; a nested one compiles its own rules.
    bool busy = false;

    /// Every rule to apply at its next visit, which is always safe.
    void markAllDirty();
    bool dirty(std::uint32_t index) const { return (dirty_[index >> 6] >> (index & 63)) & 1u; }
    void setDirty(std::uint32_t index) { dirty_[index >> 6] |= std::uint64_t{1} << (index & 63); }
    void setClean(std::uint32_t index) {
        dirty_[index >> 6] &= ~(std::uint64_t{1} << (index & 63));
    }
    /// The used-rules entry of a rule's last application: +n THEN, -n ELSE (n its number), 0
    /// none.
    std::int32_t entry(std::uint32_t index) const { return entries_[index]; }
    /// Notes a rule's used-rules entry after its application: +1 THEN, -1 ELSE, 0 none.
    void setEntry(std::uint32_t index, std::int8_t branch) {
        const std::int32_t entry = branch * static_cast<std::int32_t>(numbers_[index]);
        const std::int32_t old = entries_[index];
        if (old == entry)
            return;
        entries_[index] = entry;
        const std::uint64_t bit = std::uint64_t{1} << (index & 63);
        if (entry != 0)
            recorded_[index >> 6] |= bit;
        else
            recorded_[index >> 6] &= ~bit;
    }

    /// Whether the rule of an index must be visited, as nextVisit decides.
    bool mustVisit(std::uint32_t index, bool recording) const {
        const std::uint64_t bit = std::uint64_t{1} << (index & 63);
        return ((dirty_[index >> 6] | (recording ? recorded_[index >> 6] : 0)) & bit) != 0;
    }
    /// The first index from `from` (both from 0) whose rule must be visited: a dirty one, or,
    /// with `recording`, one whose entry is not 0; `count()` when none.
    std::uint32_t nextVisit(std::uint32_t from, bool recording) const;

    /// Appends the entries of rules `from` to `to` (indexes from 0, `to` excluded) to `used`,
    /// as far as its room goes: the entries beyond it are dropped, as the list is defined.
    void recordEntries(std::uint32_t from, std::uint32_t to, USED_RULES& used) const;

    /// Reads the targets of a branch before its application.
    void captureTargets(const ATTR_VALUES& values, std::uint32_t first, std::uint32_t end);
    /// After the application of the rule that owns targets `first` to `end`: marks the
    /// readers and the other writers of every target that changed; true when any did.
    bool noteChangedTargets(const ATTR_VALUES& values, std::uint32_t first, std::uint32_t end);
    /// The same for one boolean target (an index of the targets) whose bit its rule changed.
    void noteChangedBit(std::uint32_t target) { markAfterChange(target); }
    /// Notes whether a rule must be applied at every visit whatever its values, after its
    /// application: it is of a kind applied every time, or it reported something.
    void setSticky(std::uint32_t index, bool sticky) {
        const std::uint64_t bit = std::uint64_t{1} << (index & 63);
        if (sticky)
            sticky_[index >> 6] |= bit;
        else
            sticky_[index >> 6] &= ~bit;
    }

    // --- replaying the last saturation ---

    /// Set by the saturation when it ran whole in one turn from the stage's start, so that
    /// `seen_` holds what every rule left and the entries what every rule recorded.
    void setReplayable(bool whole) { lastWhole_ = whole; }
    /// Whether a saturation of `values` from the stage's start may replay the last one: the
    /// stage writes each target from one rule only, the last saturation ran whole, and no
    /// target is watched (a watch must see each change as its rule makes it).
    bool canReplay(const ATTR_VALUES& values) const;
    /// Starts a replaying saturation: marks for application the rules applied at every visit
    /// and those that read or write a value that differs from the start of the last one.
    void beginReplay(const ATTR_VALUES& values);
    /// Writes the targets of rules `from` to `to` (indexes from 0, `to` excluded), none of
    /// them marked, as the last saturation left them.
    void replayTargets(ATTR_VALUES& values, std::uint32_t from, std::uint32_t to) const;
    /// After the application of a marked rule (targets `first` to `end`): marks the readers
    /// of every target whose value differs from what the rule left last time.
    void noteReplayedTargets(const ATTR_VALUES& values, std::uint32_t first, std::uint32_t end);

    /// Whether a replay may leave the targets of the rules not applied to one merge at its
    /// end: every rule's reads are known (no rule is applied at every visit). Then, instead
    /// of replayTargets for every run of rules:
    bool replaysAtTheEnd() const { return atTheEnd_; }
    /// before applying rule `index`: writes the bits it reads that earlier rules not applied
    /// left last time;
    void prepareReads(ATTR_VALUES& values, std::uint32_t index);
    /// after applying it: notes its targets as written;
    void noteApplied(std::uint32_t index);
    /// at the end of the turn (`to` the number of rules), or before rule `to` when it failed:
    /// writes the targets of the rules before `to` not applied, as the last saturation left
    /// them, and forgets which rules were applied.
    void replayRest(ATTR_VALUES& values, std::uint32_t to);

private:
    /// A rule that reads bits `reads` and writes bits `writes` of a word of the buffer
    /// (constant block first).
    struct READER {
        std::uint32_t word;
        std::uint32_t reads;
        std::uint32_t writes;
        std::uint32_t rule;
    };
    /// No rule: a change found by comparing the values.
    static constexpr std::uint32_t noWriter = 0xFFFFFFFFu;

    bool compileRule(TLV_MODEL& model, const EVAL_EXPR_TAB& table, std::uint32_t index,
                     RECORD_NUMBER number, std::vector<READER>& readers);
    bool addBranch(TLV_MODEL& model, const EVAL_EXPR_TAB& table,
                   const std::vector<RECORD_NUMBER>& actions, std::vector<VALUE_READ>& reads,
                   bool& always);
    bool addTarget(ATTRIBUTE_INFO* info);
    /// Makes the free form of rule `index` from its quick form.
    void compileFreeRule(std::uint32_t index);
    /// Whether no two rules write the same bits, and every target lies in the variable part;
    /// `owners` gives each target's rule.
    bool hasOneWriterPerTarget(const std::vector<std::uint32_t>& owners) const;
    /// Makes the lists markAfterChange reads; `owners` gives each target's rule.
    void prepareMarks(const std::vector<std::uint32_t>& owners);
    /// Makes what replaysAtTheEnd needs, when it holds.
    void prepareReplayAtTheEnd();
    /// replayRest of a whole turn through `writtenMasks_`.
    void replayAllWritten(std::uint8_t* now);
    /// The word (index of a 32-bit word of the buffer, constant block first) and the bits of a
    /// value read in a domain; false for a place outside the buffer.
    bool placeOf(std::uint32_t location, int domain, std::uint32_t& word, std::uint32_t& mask,
                 std::uint8_t& words) const;
    /// What markReaders does for a change of a target by its own rule, from the list made
    /// with the program.
    void markAfterChange(std::uint32_t target) {
        const std::uint32_t owner = targetOwners_[target];
        const std::uint32_t place = targetPlaces_[target];
        for (std::uint32_t m = markStarts_[place]; m < markStarts_[place + 1]; ++m)
            if (marks_[m] != owner)
                setDirty(marks_[m] & ~markReads);
    }
    /// Marks the rules that read the changed bits `mask` of `word`, and those that write them
    /// but `writer`: a rule's own change is what its next application would write again.
    void markReaders(std::uint32_t word, std::uint32_t mask, std::uint32_t writer) {
        for (const READER& reader : index_.of(word))
            if ((reader.reads & mask) != 0 ||
                (reader.rule != writer && (reader.writes & mask) != 0))
                setDirty(reader.rule);
    }
    /// markReaders of every constant word read that differs from what was last seen.
    void markConstantChanges(const ATTR_VALUES& values);
    /// markReaders of every word of the variable part that differs between `was` and `now`.
    void markDifferences(const std::uint8_t* was, const std::uint8_t* now);
    static std::uint64_t rawValue(const ATTR_VALUES& values, const TARGET& target);

    KEY key_;
    /// The model's attributes, whose count of watchpoints spares looking at every target; a
    /// target of no record of theirs is always looked at.
    const ATTRIBUTE_TABLE* attributes_;
    bool targetsElsewhere_ = false;
    bool usable_ = false;
    std::uint32_t constantWords_ = 0;
    std::uint32_t totalWords_ = 0;
    std::vector<RULE> rules_;
    std::vector<QUICK_OP> quickOps_;
    std::vector<FREE_RULE> freeRules_;
    std::vector<QUICK_STEP> freeSteps_;
    std::vector<RECORD_NUMBER> actionNumbers_;
    /// Where the THEN and the ELSE list of each rule start in `actionNumbers_`, rule after
    /// rule, and where the last ends.
    std::vector<std::uint32_t> actionStarts_;
    std::vector<TARGET> targets_;
    std::vector<std::uint64_t> before_; // per target, while its branch is applied
    /// Per place of the buffer that targets take (word, bits, words), the rules that read or
    /// write it: `marks_` from `markStarts_[p]` to `markStarts_[p + 1]`, a reader with
    /// `markReads` set. A change of a target by its own rule marks them all but that rule when
    /// it only writes the place.
    static constexpr std::uint32_t markReads = 0x80000000u;
    std::vector<std::uint32_t> markStarts_;
    std::vector<std::uint32_t> marks_;
    std::vector<std::uint32_t> targetPlaces_; // per target, its place
    std::vector<std::uint32_t> targetOwners_; // per target, the index of its rule
    std::vector<std::uint64_t> dirty_;
    std::vector<std::uint64_t> recorded_; // the rules whose entry is not 0
    std::vector<std::int32_t> entries_;
    std::vector<RECORD_NUMBER> numbers_; // the stage's rules
    /// The words a replay writes, target after target in rule order (variable-part word and
    /// bits); those of rule i run from `replayStarts_[i]` to `replayStarts_[i + 1]`.
    struct REPLAY_WORD {
        std::uint32_t word;
        std::uint32_t mask;
    };
    std::vector<REPLAY_WORD> replayWords_;
    std::vector<std::uint32_t> replayStarts_;
    bool atTheEnd_ = false;
    /// Per rule, the words of the variable part it reads and their bits: those of rule i run
    /// from `readStarts_[i]` to `readStarts_[i + 1]`.
    std::vector<REPLAY_WORD> reads_;
    std::vector<std::uint32_t> readStarts_;
    /// Per word of the variable part that rules write, its writers and their bits, by rule:
    /// those of word w run from `ownerStarts_[w]` to `ownerStarts_[w + 1]`.
    struct OWNER {
        std::uint32_t rule;
        std::uint32_t mask;
    };
    std::vector<OWNER> owners_;
    std::vector<std::uint32_t> ownerStarts_;
    /// The words rules write and all their written bits.
    std::vector<REPLAY_WORD> written_;
    /// The same as a mask per word of the variable part (0 for a word no rule writes), where
    /// the rules write enough of it for replayAllWritten; else empty.
    std::vector<std::uint32_t> writtenMasks_;
    /// During a replay, per word of the variable part, the bits of the rules applied so far.
    std::vector<std::uint32_t> appliedBits_;
    std::vector<std::uint64_t> sticky_; // applied at every visit, or reported last time
    /// Every target is written by one rule only, and lies in the variable part.
    bool oneWriter_ = false;
    bool lastWhole_ = false;
    /// The variable part at the start of the last saturation.
    std::vector<std::uint8_t> start_;
    WORD_INDEX<READER> index_;
    /// The variable part as the program saw it last; empty before its first saturation.
    std::vector<std::uint8_t> seen_;
    const VALUE_LAYOUT* seenLayout_ = nullptr;
    /// The values of the constant words the rules read (`index_.constantsRead()`), as last
    /// seen.
    std::vector<std::uint32_t> seenConstants_;
};

/// The numbers of 32-bit words of the constant block and of the whole buffer of `values`;
/// false when no program can follow the values of `model`: no table or layout, a variable part
/// not made of whole words, or an attribute whose value is still to be computed on demand
/// (it would change without any comparison seeing it).
bool followedBuffer(const TLV_MODEL& model, const ATTR_VALUES& values, std::uint32_t& constantWords,
                    std::uint32_t& totalWords);

/// Word `word` (from 0) of a buffer.
inline std::uint32_t bufferWord(const std::uint8_t* bytes, std::uint32_t word) {
    std::uint32_t value;
    std::memcpy(&value, bytes + static_cast<std::size_t>(word) * 4u, sizeof value);
    return value;
}

/// Gives the bits `mask` of word `word` of `to` the values they have in `from`.
inline void copyBits(std::uint8_t* to, const std::uint8_t* from, std::uint32_t word,
                     std::uint32_t mask) {
    const std::uint32_t value = (bufferWord(to, word) & ~mask) | (bufferWord(from, word) & mask);
    std::memcpy(to + static_cast<std::size_t>(word) * 4u, &value, sizeof value);
}

/// Calls `changed(w, bits)` for every word w of the first `words` that differs between `was`
/// and `now`, `bits` those that differ.
template <typename CHANGED>
void forEachChangedWord(const std::uint8_t* was, const std::uint8_t* now, std::uint32_t words,
                        CHANGED changed) {
    // A model without variable words has no buffer to compare: `was` may be null then.
    if (words == 0 || std::memcmp(was, now, std::size_t{words} * 4u) == 0)
        return;
    // Eight words at a time, without a branch among them: a step changes few of them.
    std::uint32_t w = 0;
    for (; w + 8 <= words; w += 8) {
        std::uint64_t differ = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            std::uint64_t before, after;
            std::memcpy(&before, was + std::size_t{w} * 4u + k * 8u, sizeof before);
            std::memcpy(&after, now + std::size_t{w} * 4u + k * 8u, sizeof after);
            differ |= before ^ after;
        }
        if (differ == 0)
            continue;
        for (std::uint32_t k = w; k < w + 8; ++k)
            if (const std::uint32_t bits = bufferWord(was, k) ^ bufferWord(now, k); bits != 0)
                changed(k, bits);
    }
    for (; w < words; ++w)
        if (const std::uint32_t bits = bufferWord(was, w) ^ bufferWord(now, w); bits != 0)
            changed(w, bits);
}

/// The place of a value read in `domain` at `location` in a buffer of `totalWords` 32-bit
/// words (constant block first): its first word, its bits in that word (all of them for 4
/// and 8 bytes) and its number of words; false for a place outside the buffer.
bool valuePlace(std::uint32_t location, int domain, std::uint32_t totalWords, std::uint32_t& word,
                std::uint32_t& mask, std::uint8_t& words);

/// The compiled forms of a rule's condition and of one of its branches, as the saturation
/// applies them.
void compileQuickCondition(const TLV_EXPR_TAB& nodes, const RIR_INTERACTION& rule,
                           QUICK_RULE& quick);
void compileQuickBranch(TLV_MODEL& model, const TLV_EXPR_TAB& nodes,
                        const std::vector<RECORD_NUMBER>& list, QUICK_BRANCH& branch);

/// What the stage saturations did with programs since the process started: for tests and
/// measures, which must know that rules were passed over, not only that values agree.
struct STAGE_PROGRAM_COUNTS {
    std::uint64_t built = 0;       // programs made (or made again)
    std::uint64_t applied = 0;     // rule applications on a program
    std::uint64_t passedOver = 0;  // clean rules visited or jumped, not applied
    std::uint64_t replayed = 0;    // saturations that replayed the last one
    std::uint64_t unevaluated = 0; // occurrence rules a planning settled without evaluating
    std::uint64_t free = 0;        // applications in their free form (FREE_RULE)
};
STAGE_PROGRAM_COUNTS& stageProgramCounts();

/// Lets the stage saturations keep their programs between calls (the default) or compile
/// their rules at every call; both give the same values, lists and messages.
void setStageProgramsEnabled(bool enabled);
bool stageProgramsEnabled();

/// Lets the saturations that nothing can pause apply the rules in their free form (the
/// default), or as any other saturation; both give the same values, lists and messages.
void setFreeWalkEnabled(bool enabled);
bool freeWalkEnabled();

/// Lets a replay write the targets of the rules it did not apply by one mask per word of the
/// variable part where the stage writes enough of it (the default), or through the list of
/// the words written; both give the same values.
void setReplayByMasksEnabled(bool enabled);
bool replayByMasksEnabled();

/// @file
/// Stage programs: rules compiled once per model, and the bookkeeping of which of them a
/// saturation must apply again.
#include "exec/stage_program.h"

#include "exec/tlv_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <tuple>

namespace {

// These are plain process-wide values, all on at the start. Within this file only replayMasks
// steers anything (see replayRest); the other two are kept here for callers, who ask through the
// getters.
bool programsEnabled = true;
bool freeWalk = true;
bool replayMasks = true;

} // namespace

// Turning this off sends a whole replay through the list of written words instead of the pass with
// a mask for every word. Both ways leave the same bytes and clear the same applied bits, so it may
// be switched between two replays.
void setReplayByMasksEnabled(bool enabled) {
    replayMasks = enabled;
}

bool replayByMasksEnabled() {
    return replayMasks;
}

void setFreeWalkEnabled(bool enabled) {
    freeWalk = enabled;
}

bool freeWalkEnabled() {
    return freeWalk;
}

void setStageProgramsEnabled(bool enabled) {
    programsEnabled = enabled;
}

bool stageProgramsEnabled() {
    return programsEnabled;
}

// The counts are made on the first call and shared by the whole process. A program counts as built
// even when its constructor gives up early.
STAGE_PROGRAM_COUNTS& stageProgramCounts() {
    static STAGE_PROGRAM_COUNTS counts;
    return counts;
}

// Sorts the condition into none (number 0), quick, or general. `quick.test` is meaningful only for
// the quick form; the general form keeps a pointer to the node in the table, so it holds only
// while the table's nodes stay where they are. compileRule may later turn a general condition into
// a list of operations.
void compileQuickCondition(const TLV_EXPR_TAB& nodes, const RIR_INTERACTION& rule,
                           QUICK_RULE& quick) {
    if (rule.condition == 0)
        quick.condition = QUICK_RULE::CONDITION_NONE;
    else if (nodes.valid(rule.condition) && compileQuickBoolean(nodes[rule.condition], quick.test))
        quick.condition = QUICK_RULE::CONDITION_QUICK;
    else
        quick.condition = QUICK_RULE::CONDITION_GENERAL;
    if (quick.condition == QUICK_RULE::CONDITION_GENERAL)
        quick.conditionNode = &nodes[rule.condition];
}

// Finds the cheapest form of a branch: empty, one boolean assignment in quick form, one assignment
// of another value, or general. Action numbers count from 1, so a list holding just 3 looks at
// `model.actions[2]`.
void compileQuickBranch(TLV_MODEL& model, const TLV_EXPR_TAB& nodes,
                        const std::vector<RECORD_NUMBER>& list, QUICK_BRANCH& branch) {
    if (list.empty()) {
        branch.kind = QUICK_BRANCH::BRANCH_EMPTY;
        return;
    }
    // General is set before the tests, so that each early return below leaves a branch that the
    // general application can still take.
    branch.kind = QUICK_BRANCH::BRANCH_GENERAL;
    if (list.size() != 1 || list.front() == 0 || list.front() > model.actions.size())
        return;
    const TLV_AFFECTATION& action = model.actions[list.front() - 1];
    if (action.kind != ACTION_ASSIGNMENT || !nodes.valid(action.operand))
        return;
    ATTRIBUTE_INFO* target = model.attributeInfo(action.target_object, action.target_attribute);
    if (target == nullptr)
        return;
    branch.target = target;
    const TLV_EXPR& value = nodes[action.operand];
    if (target->domain == DOMAIN_BOOLEEN && compileQuickBoolean(value, branch.value)) {
        branch.kind = QUICK_BRANCH::BRANCH_ASSIGN;
        return;
    }
    // No operations yet: a count of 0 means that the value exists only as a node. compileRule
    // fills in the range when the node can be compiled, and compileFreeRule refuses the branch
    // while the count is still 0.
    branch.expression = QUICK_BRANCH::EXPRESSION{&value, 0, 0};
    branch.kind = QUICK_BRANCH::BRANCH_VALUE;
}

// Gathers what compiled places and operations depend on. The table and layout are compared by
// address, and the revisions catch changes made behind an unchanged address. Without a table the
// revision is 0, as there is nothing to ask.
VALUES_KEY VALUES_KEY::of(const TLV_MODEL& model, const ATTR_VALUES& values) {
    VALUES_KEY key;
    key.table = values.expressions();
    key.tableRevision = key.table != nullptr ? key.table->revision() : 0;
    key.modelRevision = model.tablesRevision();
    key.layout = values.valueLayout();
    key.directDepth = directEvaluationDepth();
    return key;
}

// The model's lists are identified by address and length, not by content: growing or reallocating
// a list changes the key, while an edit in place does not touch these fields.
STAGE_PROGRAM::KEY STAGE_PROGRAM::keyOf(const TLV_MODEL& model, const SUB_MODEL_STAGE& stage,
                                        const ATTR_VALUES& values) {
    KEY key;
    key.values = VALUES_KEY::of(model, values);
    key.rules = stage.rules.data();
    key.ruleCount = stage.rules.size();
    key.interactions = model.interactions.data();
    key.interactionCount = model.interactions.size();
    key.actions = model.actions.data();
    key.actionCount = model.actions.size();
    // An empty table has no first element whose address could be taken.
    key.attributes = model.attributes.size() != 0 ? &model.attributes[0] : nullptr;
    return key;
}

// Compiles the rules in stage order, then derives the index, the marks and the replay tables from
// them. `usable_` is set on the last line only, so any return on the way leaves a program that was
// built but is not marked usable.
STAGE_PROGRAM::STAGE_PROGRAM(TLV_MODEL& model, const SUB_MODEL_STAGE& stage,
                             const ATTR_VALUES& values)
    : key_(keyOf(model, stage, values)), attributes_(&model.attributes) {
    ++stageProgramCounts().built;
    // This comes first because it sets the two word counts that placeOf checks places against, and
    // because it refuses values without an expression table, which is dereferenced below.
    if (!followedBuffer(model, values, constantWords_, totalWords_))
        return;
    const EVAL_EXPR_TAB* table = values.expressions();

    const auto count = static_cast<std::uint32_t>(stage.rules.size());
    rules_.resize(count);
    freeRules_.resize(count);
    std::vector<READER> readers;
    std::vector<std::uint32_t> owners; // per target, the index of its rule
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!compileRule(model, *table, i, stage.rules[i], readers))
            return;
        // Needs the quick forms and operations that compileRule has just made for this rule.
        compileFreeRule(i);
        // Only the new elements take the value i. With rules of 2, 0 and 1 targets, `owners` ends
        // as 0, 0, 2.
        owners.resize(targets_.size(), i);
    }
    // Closes the last range: each rule added two starts, so the else actions of the last rule end
    // at this one.
    actionStarts_.push_back(static_cast<std::uint32_t>(actionNumbers_.size()));

    // When the index joins two entries, their masks are united, so a rule that both reads and
    // writes a word keeps both facts. The index must be built before prepareMarks and
    // prepareReplayAtTheEnd, which look readers up in it.
    index_.build(std::move(readers), constantWords_, [](READER& into, const READER& from) {
        into.reads |= from.reads;
        into.writes |= from.writes;
    });

    prepareMarks(owners);

    // One bit per rule, rounded up to whole 64-bit words: 64 rules take one word, 65 take two.
    const std::size_t bitWords = (count + 63) / 64;
    dirty_.assign(bitWords, 0);
    recorded_.assign(bitWords, 0);
    sticky_.assign(bitWords, 0);
    for (std::uint32_t i = 0; i < count; ++i)
        setSticky(i, rules_[i].always);
    entries_.assign(count, 0);
    numbers_ = stage.rules;
    before_.assign(targets_.size(), 0);
    // Replaying copies a rule's old results without looking at other rules, which is right only
    // when no two rules write the same bits. Otherwise the replay tables stay empty.
    oneWriter_ = hasOneWriterPerTarget(owners);
    if (oneWriter_) {
        replayStarts_.reserve(count + 1);
        // Where each word of the variable part stands among the rule's words, while they are
        // made: the rule's bits of one word are written at once.
        constexpr std::uint32_t absent = 0xFFFFFFFFu;
        std::vector<std::uint32_t> at(totalWords_ - constantWords_, absent);
        for (std::uint32_t i = 0; i < count; ++i) {
            replayStarts_.push_back(static_cast<std::uint32_t>(replayWords_.size()));
            const std::size_t first = replayWords_.size();
            for (std::uint32_t t = rules_[i].thenTargets; t < rules_[i].endTargets; ++t)
                for (std::uint32_t w = 0; w < targets_[t].words; ++w) {
                    // Replay words count from the start of the variable part. The subtraction
                    // cannot wrap, since hasOneWriterPerTarget has refused targets in the constant
                    // part.
                    const std::uint32_t word = targets_[t].word + w - constantWords_;
                    if (at[word] != absent) {
                        // Two booleans of one rule at bits 3 and 5 of a word thus give a single
                        // entry with mask 0x28, whichever branches they belong to.
                        replayWords_[at[word]].mask |= targets_[t].mask;
                    } else {
                        at[word] = static_cast<std::uint32_t>(replayWords_.size());
                        replayWords_.push_back({word, targets_[t].mask});
                    }
                }
            // Only the places this rule used are put back, so the cost follows the rule's targets
            // and not the size of the buffer.
            for (std::size_t k = first; k < replayWords_.size(); ++k)
                at[replayWords_[k].word] = absent;
        }
        replayStarts_.push_back(static_cast<std::uint32_t>(replayWords_.size()));
        prepareReplayAtTheEnd();
    }
    usable_ = true;
}

std::size_t STAGE_PROGRAM::heldBytes() const {
    // Capacity is what a list really holds in memory, beyond its size. The element is only named
    // inside sizeof and never read, so an empty list is fine.
    const auto of = [](const auto& list) { return list.capacity() * sizeof(list[0]); };
    return sizeof *this + of(rules_) + of(quickOps_) + of(actionNumbers_) + of(actionStarts_) +
           of(targets_) + of(before_) + of(markStarts_) + of(marks_) + of(targetPlaces_) +
           of(targetOwners_) + of(dirty_) + of(recorded_) + of(entries_) + of(numbers_) +
           of(replayWords_) + of(replayStarts_) + of(reads_) + of(readStarts_) + of(owners_) +
           of(ownerStarts_) + of(written_) + of(writtenMasks_) + of(appliedBits_) + of(sticky_) +
           of(start_) + of(seen_) + of(seenConstants_) + index_.heldBytes() + of(freeRules_) +
           of(freeSteps_);
}

// Builds, for each distinct place written, the list of rules that read or write it. For targets at
// places A, B, A the sort gives A, A, B; `targetPlaces_` becomes 0, 1, 0 and `markStarts_` gets
// three entries for two lists.
void STAGE_PROGRAM::prepareMarks(const std::vector<std::uint32_t>& owners) {
    // Targets in one place share one list of its readers and writers: a list per target
    // would hold every other writer of the place for each writer, and a stage whose rules
    // all write one attribute would grow with the square of its rules.
    const auto targetCount = static_cast<std::uint32_t>(targets_.size());
    std::vector<std::uint32_t> order(targetCount);
    for (std::uint32_t t = 0; t < targetCount; ++t)
        order[t] = t;
    // The width is part of the place, so a double and a 4-byte value starting at the same word get
    // separate lists.
    const auto place = [this](std::uint32_t t) {
        const TARGET& target = targets_[t];
        return std::tuple(target.word, target.mask, target.words);
    };
    // Sorting brings equal places next to each other, which the loop below relies on when it
    // compares a target with just the one before it.
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return place(a) < place(b); });
    targetOwners_ = owners;
    targetPlaces_.assign(targetCount, 0);
    markStarts_.assign(1, 0);
    marks_.clear();
    // Where each rule stands in the list being made, so that it enters it once.
    constexpr std::uint32_t absent = 0xFFFFFFFFu;
    std::vector<std::uint32_t> at(rules_.size(), absent);
    std::uint32_t places = 0;
    for (std::uint32_t k = 0; k < targetCount; ++k) {
        const std::uint32_t t = order[k];
        if (k != 0 && place(order[k - 1]) == place(t)) {
            // Same place as the previous target, whose list was the last one made: share it.
            targetPlaces_[t] = places - 1;
            continue;
        }
        const TARGET& target = targets_[t];
        const std::size_t first = marks_.size();
        for (std::uint32_t w = 0; w < target.words; ++w)
            for (const READER& reader : index_.of(target.word + w)) {
                // A word can hold up to 32 booleans, so sharing the word is not enough: a rule
                // enters the list only if its bits meet the target's.
                const bool reads = (reader.reads & target.mask) != 0;
                if (!reads && (reader.writes & target.mask) == 0)
                    continue;
                std::uint32_t& slot = at[reader.rule];
                if (slot == absent) {
                    slot = static_cast<std::uint32_t>(marks_.size());
                    marks_.push_back(reader.rule);
                }
                // The flag shares the integer with the rule number. It is added afterwards because
                // a rule may be met first as a writer and then, in the second word of a double, as
                // a reader.
                if (reads)
                    marks_[slot] |= markReads;
            }
        // The flag has to come off before the entry is used as a rule number again.
        for (std::size_t m = first; m < marks_.size(); ++m)
            at[marks_[m] & ~markReads] = absent;
        markStarts_.push_back(static_cast<std::uint32_t>(marks_.size()));
        targetPlaces_[t] = places++;
    }
}

// Prepares the form of replay that copies old results in one go after the rules applied again,
// instead of between them. It needs to know what every rule reads; a rule applied at every visit
// has no entries in the index, so one such rule rules the whole form out.
void STAGE_PROGRAM::prepareReplayAtTheEnd() {
    const auto count = static_cast<std::uint32_t>(rules_.size());
    for (const RULE& rule : rules_)
        if (rule.always)
            return;
    const std::uint32_t words = totalWords_ - constantWords_;
    // The reads of each rule, from the index of who reads what.
    std::vector<std::vector<REPLAY_WORD>> reads(count);
    // Reads of the constant part are left out: no rule of a replayable stage writes there, so no
    // result has to be brought in for them.
    for (const READER& reader : index_.all())
        if (reader.reads != 0 && reader.word >= constantWords_)
            reads[reader.rule].push_back({reader.word - constantWords_, reader.reads});
    readStarts_.assign(1, 0);
    for (const std::vector<REPLAY_WORD>& of : reads) {
        reads_.insert(reads_.end(), of.begin(), of.end());
        readStarts_.push_back(static_cast<std::uint32_t>(reads_.size()));
    }
    // The writers of each word, in rule order.
    std::vector<std::uint32_t> written(words, 0);
    // Counting sort by word. Counts go one place further on, so that the running sum turns them
    // into starts: words with 2, 0 and 1 writers give 0, 2, 2, 3.
    ownerStarts_.assign(words + 1, 0);
    for (const REPLAY_WORD& word : replayWords_)
        ++ownerStarts_[word.word + 1];
    for (std::uint32_t w = 0; w < words; ++w)
        ownerStarts_[w + 1] += ownerStarts_[w];
    owners_.resize(replayWords_.size());
    // A moving copy of the starts, one cursor per word. Filling in rule order leaves the owners of
    // a word in ascending order, and prepareReads and replayRest stop at the first owner that is
    // too late because of it.
    std::vector<std::uint32_t> next(ownerStarts_.begin(), ownerStarts_.end() - 1);
    for (std::uint32_t i = 0; i < count; ++i)
        for (std::uint32_t k = replayStarts_[i]; k < replayStarts_[i + 1]; ++k) {
            const REPLAY_WORD& word = replayWords_[k];
            owners_[next[word.word]++] = {i, word.mask};
            written[word.word] |= word.mask;
        }
    for (std::uint32_t w = 0; w < words; ++w)
        if (written[w] != 0)
            written_.push_back({w, written[w]});
    // Where the stage writes a good part of the variable part, a pass over all of its words
    // with a mask each, which the compiler makes wide, costs less than a list of words.
    if (written_.size() * 8 >= words)
        writtenMasks_ = std::move(written);
    // Clear between replays: noteApplied sets bits during one, and replayRest clears them again as
    // it finishes.
    appliedBits_.assign(words, 0);
    atTheEnd_ = true;
}

// Translates a rule into steps for the free walk, all or nothing: if the condition or either
// branch cannot be expressed, the steps added for it are dropped and the rule keeps a default
// FREE_RULE.
void STAGE_PROGRAM::compileFreeRule(std::uint32_t index) {
    const QUICK_RULE& quick = rules_[index].quick;
    FREE_RULE free;
    const std::size_t start = freeSteps_.size();
    // Counts beyond a byte are for the general application, as are the steps a program of
    // that many could no longer number.
    const auto fits = [&](std::size_t from) {
        return freeSteps_.size() - from <= 0xFFu && freeSteps_.size() <= 0xFFFFFFFFu;
    };
    bool made = true;
    free.condition = static_cast<std::uint32_t>(start);
    switch (quick.condition) {
    case QUICK_RULE::CONDITION_NONE: {
        // A true literal: the walk evaluates every condition, which spares it a test.
        QUICK_STEP always;
        always.kind = QUICK_STEP::LOAD_LITERAL;
        always.operand = 1;
        freeSteps_.push_back(always);
        break;
    }
    case QUICK_RULE::CONDITION_QUICK:
        made = compileQuickSteps(quick.test, freeSteps_);
        break;
    case QUICK_RULE::CONDITION_VALUE:
        made = compileQuickSteps(quickOps_.data() + quick.compiled.first, quick.compiled.count,
                                 freeSteps_);
        break;
    default:
        made = false;
        break;
    }
    made = made && fits(start);
    // The narrowing may lose bits when `fits` said no, but then `made` is false and the whole of
    // `free` is thrown away below.
    free.conditionCount = static_cast<std::uint8_t>(freeSteps_.size() - start);
    for (const bool thenBranch : {true, false}) {
        if (!made)
            break;
        const QUICK_BRANCH& branch = thenBranch ? quick.then : quick.otherwise;
        FREE_BRANCH& into = thenBranch ? free.then : free.otherwise;
        const std::size_t first = freeSteps_.size();
        into.steps = static_cast<std::uint32_t>(first);
        // An empty branch is a valid one: it keeps its default count and store, and only its start
        // is set.
        if (branch.kind == QUICK_BRANCH::BRANCH_EMPTY)
            continue;
        if (branch.kind == QUICK_BRANCH::BRANCH_ASSIGN) {
            made = compileQuickSteps(branch.value, freeSteps_);
            into.store = FREE_BRANCH::STORE_BIT;
        } else if (branch.kind == QUICK_BRANCH::BRANCH_VALUE && branch.expression.opCount != 0) {
            made = compileQuickSteps(quickOps_.data() + branch.expression.ops,
                                     branch.expression.opCount, freeSteps_);
            // Stored by the target's domain, as ATTR_VALUES::setAttributeValue stores.
            into.store = branch.target->domain == DOMAIN_BOOLEEN ? FREE_BRANCH::STORE_BIT
                         : branch.target->domain == DOMAIN_REEL  ? FREE_BRANCH::STORE_DOUBLE
                                                                 : FREE_BRANCH::STORE_WORD;
        } else {
            // A general branch, or a value that never became operations, cannot be walked, and
            // this costs the whole rule its free form.
            made = false;
        }
        made = made && fits(first);
        into.location = branch.target != nullptr ? branch.target->location : 0;
        // The target, where the walk stores it: in the variable part, as its steps read.
        if (made) {
            // The target is dressed up as a load step so that rebaseQuickSteps moves it by the
            // same arithmetic as the operands. It is never added to the steps, hence its own call.
            QUICK_STEP place;
            place.kind = into.store == FREE_BRANCH::STORE_BIT      ? QUICK_STEP::LOAD_BIT
                         : into.store == FREE_BRANCH::STORE_DOUBLE ? QUICK_STEP::LOAD_DOUBLE
                                                                   : QUICK_STEP::LOAD_WORD;
            place.location = into.location;
            // The range is given in bytes, 4 to a word: with 10 constant words out of 50, it
            // starts at 40 and is 160 long.
            made = rebaseQuickSteps(&place, 1, constantWords_ * 4u,
                                    (totalWords_ - constantWords_) * 4u);
            into.location = place.location;
        }
        into.count = static_cast<std::uint8_t>(freeSteps_.size() - first);
    }
    // The rule's steps are rebased once, together, after both branches are in. Doing it per branch
    // as well would move some of them twice.
    made = made && rebaseQuickSteps(freeSteps_.data() + start, freeSteps_.size() - start,
                                    constantWords_ * 4u, (totalWords_ - constantWords_) * 4u);
    if (!made) {
        // Cutting back to the start keeps the steps of the earlier rules, whose ranges are already
        // recorded, and leaves no remains of this one.
        freeSteps_.resize(start);
        freeRules_[index] = FREE_RULE{};
        return;
    }
    free.general = false;
    freeRules_[index] = free;
}

// Looks at the attributes as they are now, so the answer holds only until a watch is set or a
// status changes.
bool STAGE_PROGRAM::targetsStoredStraight() const {
    for (const TARGET& target : targets_)
        if (target.info->watched() || target.info->status != InitStatus::Initialised)
            return false;
    return true;
}

// Tells whether no bit is written by two different rules. One rule may write the same bits several
// times, for instance in both of its branches.
bool STAGE_PROGRAM::hasOneWriterPerTarget(const std::vector<std::uint32_t>& owners) const {
    struct WRITE {
        std::uint32_t word, mask, rule;
    };
    std::vector<WRITE> writes;
    for (std::uint32_t t = 0; t < targets_.size(); ++t) {
        const TARGET& target = targets_[t];
        // Replay copies from snapshots of the variable part alone, so a target in the constant
        // part could not be given back.
        if (target.word < constantWords_)
            return false;
        for (std::uint32_t w = 0; w < target.words; ++w)
            writes.push_back({target.word + w, target.mask, owners[t]});
    }
    // Grouping by word and then by rule lets one pass compare each rule with the earlier rules of
    // its word.
    std::sort(writes.begin(), writes.end(), [](const WRITE& a, const WRITE& b) {
        return a.word != b.word ? a.word < b.word : a.rule < b.rule;
    });
    // Within a word, the bits of each rule (its writes in rule order) must meet no other's.
    std::uint32_t others = 0, own = 0;
    for (std::size_t k = 0; k < writes.size(); ++k) {
        const WRITE& write = writes[k];
        if (k == 0 || writes[k - 1].word != write.word) {
            others = 0;
            own = 0;
        } else if (writes[k - 1].rule != write.rule) {
            // The rule changed within the word: what the previous one wrote now counts as foreign.
            // If rule 0 writes masks 1 and 2 and rule 2 writes mask 1, `others` is 3 at the third
            // write and the test fails.
            others |= own;
            own = 0;
        }
        if ((others & write.mask) != 0)
            return false;
        own |= write.mask;
    }
    return true;
}

// Fills `rules_[index]` and appends its actions, operations, targets and readers to the shared
// lists. False means that the stage cannot be followed at all, and the constructor then gives up
// on the whole program.
bool STAGE_PROGRAM::compileRule(TLV_MODEL& model, const EVAL_EXPR_TAB& table, std::uint32_t index,
                                RECORD_NUMBER number, std::vector<READER>& readers) {
    if (number == 0 || number > model.interactions.size())
        return false;
    const RIR_INTERACTION& interaction = model.interactions[number - 1];
    RULE& rule = rules_[index];
    compileQuickCondition(table, interaction, rule.quick);
    compileQuickBranch(model, table, interaction.then_actions, rule.quick.then);
    compileQuickBranch(model, table, interaction.else_actions, rule.quick.otherwise);
    // Rules are compiled in order: the ranges of rule `index` are the two starts it adds.
    actionStarts_.push_back(static_cast<std::uint32_t>(actionNumbers_.size()));
    // Rule 3 finds its then actions from start 6 and its else actions from start 7 to start 8,
    // which is the first start of rule 4 or the closing one.
    actionNumbers_.insert(actionNumbers_.end(), interaction.then_actions.begin(),
                          interaction.then_actions.end());
    actionStarts_.push_back(static_cast<std::uint32_t>(actionNumbers_.size()));
    actionNumbers_.insert(actionNumbers_.end(), interaction.else_actions.begin(),
                          interaction.else_actions.end());
    // The conditions and values the quick boolean forms do not take, compiled into the
    // program's list of operations: the general evaluator walks their nodes at each visit.
    QUICK_RULE& quick = rule.quick;
    if (quick.condition == QUICK_RULE::CONDITION_GENERAL) {
        const auto first = static_cast<std::uint32_t>(quickOps_.size());
        bool reports = false;
        // A count of 0 means that the node could not be compiled, and the condition stays general.
        // The report flag is dropped here, whereas the branches below keep theirs in `mayReport`.
        if (const std::uint32_t count =
                compileQuickValue(*quick.conditionNode, DOMAIN_BOOLEEN, quickOps_, reports)) {
            quick.condition = QUICK_RULE::CONDITION_VALUE;
            quick.compiled = QUICK_RULE::OPERATIONS{first, count};
        }
    }
    for (QUICK_BRANCH* branch : {&quick.then, &quick.otherwise}) {
        if (branch->kind != QUICK_BRANCH::BRANCH_VALUE)
            continue;
        const auto first = static_cast<std::uint32_t>(quickOps_.size());
        if (const std::uint32_t count =
                compileQuickValue(*branch->expression.node, 0, quickOps_, branch->mayReport)) {
            branch->expression.ops = first;
            branch->expression.opCount = count;
        }
    }

    std::vector<VALUE_READ> reads;
    bool always = false;
    if (interaction.condition != 0) {
        if (!table.valid(interaction.condition))
            return false;
        // When the reads cannot all be told, no change can be trusted to wake the rule, so it is
        // applied at every visit.
        always = !table.collectReads(table[interaction.condition], DOMAIN_BOOLEEN, reads);
    }
    // Targets of the two branches lie side by side: then from `thenTargets` to `elseTargets`, else
    // from there to `endTargets`. The addBranch calls must therefore stay in this order.
    rule.thenTargets = static_cast<std::uint32_t>(targets_.size());
    if (!addBranch(model, table, interaction.then_actions, reads, always))
        return false;
    rule.elseTargets = static_cast<std::uint32_t>(targets_.size());
    if (!addBranch(model, table, interaction.else_actions, reads, always))
        return false;
    rule.endTargets = static_cast<std::uint32_t>(targets_.size());
    rule.always = always;

    // A rule applied at every visit need not be told of any change.
    if (always)
        return true;
    // What a rule writes matters to its next application as much as what it reads: another
    // rule's write to it makes the rule's own write a change again.
    for (std::uint32_t t = rule.thenTargets; t < rule.endTargets; ++t) {
        // Write entries carry a read mask of 0, and read entries a write mask of 0, so that
        // prepareMarks can tell the two apart.
        const TARGET& target = targets_[t];
        for (std::uint32_t w = 0; w < target.words; ++w)
            readers.push_back({target.word + w, 0, target.mask, index});
    }
    for (const VALUE_READ& read : reads) {
        std::uint32_t word = 0, mask = 0;
        std::uint8_t words = 0;
        // A read outside the buffer could change unseen, so it makes the whole program unusable
        // rather than being skipped.
        if (!placeOf(read.location, read.domain, word, mask, words))
            return false;
        for (std::uint32_t w = 0; w < words; ++w)
            readers.push_back({word + w, mask, 0, index});
    }
    return true;
}

// Adds what a branch may write to `targets_` and what it reads to `reads`, and raises `always`
// when the rule cannot be skipped on the strength of unchanged values. It never lowers the flag,
// so a reason found in the condition or the first branch survives the second.
bool STAGE_PROGRAM::addBranch(TLV_MODEL& model, const EVAL_EXPR_TAB& table,
                              const std::vector<RECORD_NUMBER>& actions,
                              std::vector<VALUE_READ>& reads, bool& always) {
    const auto first = static_cast<std::uint32_t>(targets_.size());
    for (RECORD_NUMBER number : actions) {
        if (number == 0 || number > model.actions.size())
            return false;
        const TLV_AFFECTATION& action = model.actions[number - 1];
        if (action.kind == ACTION_ASSIGNMENT) {
            ATTRIBUTE_INFO* target =
                model.attributeInfo(action.target_object, action.target_attribute);
            // An unknown target fails the application with its assertion line at every visit.
            if (target == nullptr || !table.valid(action.operand)) {
                always = true;
                continue;
            }
            if (!addTarget(target))
                return false;
            if (!table.collectReads(table[action.operand], 0, reads))
                always = true;
        } else if (action.kind == ACTION_SOLVE_SYSTEM) {
            // A solve also records its coefficients in the solver: it is applied every time.
            always = true;
            // An invalid system gives no targets to follow; `always` is already set, so the rule
            // is still applied at each visit.
            if (action.operand == 0 || action.operand > model.systems.size())
                continue;
            for (RECORD_NUMBER e : model.systems[action.operand - 1].equations) {
                if (e == 0 || e > model.equations.size())
                    continue;
                for (const RIR_TERM& term : model.equations[e - 1].terms) {
                    ATTRIBUTE_INFO* unknown = model.attributeInfo(term.object, term.attribute);
                    if (unknown == nullptr)
                        continue;
                    // The unknowns of the system are what a solve may write, so they are followed
                    // like assigned attributes, and a change of one can wake its readers.
                    if (!addTarget(unknown))
                        return false;
                }
            }
        } else {
            return false;
        }
    }
    // Two writes to one attribute may change it and change it back: the first is a change
    // (and a watch may see it) however the values compare after the branch. A solve is
    // applied at every visit already, so only the assignments' targets need comparing.
    const std::size_t added = targets_.size() - first;
    if (always || added < 2)
        return true;
    // Up to 8 targets need at most 28 comparisons and no allocation. Longer branches sort the
    // pointers instead, which brings duplicates side by side without a quadratic cost.
    if (added <= 8) {
        for (std::size_t t = first + 1; t < targets_.size() && !always; ++t)
            for (std::size_t u = first; u < t && !always; ++u)
                always = targets_[t].info == targets_[u].info;
        return true;
    }
    std::vector<const ATTRIBUTE_INFO*> infos;
    infos.reserve(added);
    for (std::size_t t = first; t < targets_.size(); ++t)
        infos.push_back(targets_[t].info);
    std::sort(infos.begin(), infos.end());
    always = std::adjacent_find(infos.begin(), infos.end()) != infos.end();
    return true;
}

bool STAGE_PROGRAM::addTarget(ATTRIBUTE_INFO* info) {
    // canReplay relies on the watch count of the model's own table. A target held elsewhere
    // escapes that count, so its presence forces a look at every target.
    if (!attributes_->holds(*info))
        targetsElsewhere_ = true;
    TARGET target;
    target.info = info;
    std::uint8_t words = 0;
    // Domains other than boolean and real are treated as one 4-byte word, the same split as in
    // rawValue, so that place and value agree.
    const int domain = info->domain == DOMAIN_BOOLEEN ? DOMAIN_BOOLEEN
                       : info->domain == DOMAIN_REEL  ? DOMAIN_REEL
                                                      : DOMAIN_ENTIER;
    if (!placeOf(info->location, domain, target.word, target.mask, words))
        return false;
    target.words = words;
    targets_.push_back(target);
    return true;
}

// Accepts values whose changes can be followed word by word: an expression table, a layout with a
// variable part of whole words, and every attribute initialised. Sizes of 40 and 160 bytes give 10
// constant words and 50 in all. The two counts are left alone on refusal.
bool followedBuffer(const TLV_MODEL& model, const ATTR_VALUES& values, std::uint32_t& constantWords,
                    std::uint32_t& totalWords) {
    const VALUE_LAYOUT* layout = values.valueLayout();
    if (values.expressions() == nullptr || layout == nullptr || layout->variableSize % 4 != 0)
        return false;
    for (const ATTRIBUTE_INFO& info : model.attributes)
        if (info.status != InitStatus::Initialised)
            return false;
    constantWords = layout->constantSize / 4;
    totalWords = constantWords + layout->variableSize / 4;
    return true;
}

// Turns a location into first word, bit mask and number of words. A boolean's location holds the
// byte of its word above the low five bits and the bit number in them: 1283 is byte 40, bit 3,
// hence word 10 and mask 8. `mask` may already be overwritten when the result is false.
bool valuePlace(std::uint32_t location, int domain, std::uint32_t totalWords, std::uint32_t& word,
                std::uint32_t& mask, std::uint8_t& words) {
    std::uint64_t byte = location;
    std::uint32_t width = 4;
    mask = 0xFFFFFFFFu;
    if (domain == DOMAIN_BOOLEEN) {
        byte = location >> 5;
        mask = std::uint32_t{1} << (location & 31u);
    } else if (domain == DOMAIN_REEL) {
        width = 8;
    }
    // Refuses places that do not start on a word or that run past the end. With 50 words a real at
    // byte 196 starts in word 49 and needs word 50 too, so it is refused.
    if (byte % 4 != 0 || byte / 4 + width / 4 > totalWords)
        return false;
    word = static_cast<std::uint32_t>(byte / 4);
    words = static_cast<std::uint8_t>(width / 4);
    return true;
}

bool STAGE_PROGRAM::placeOf(std::uint32_t location, int domain, std::uint32_t& word,
                            std::uint32_t& mask, std::uint8_t& words) const {
    return valuePlace(location, domain, totalWords_, word, mask, words);
}

// Marks what has changed since end() took its snapshot. Marks already in `dirty_` are kept, as
// nothing is cleared here.
void STAGE_PROGRAM::begin(const ATTR_VALUES& values) {
    const std::uint8_t* now = values.variablePart();
    // Only a stage that may replay needs the start it replays from.
    if (oneWriter_)
        start_.assign(now, now + values.variableSize());
    // Without a snapshot of the same layout and size there is nothing to compare with, so every
    // rule is due. An empty variable part counts as no snapshot as well.
    if (seenLayout_ != values.valueLayout() || seen_.size() != values.variableSize() ||
        seen_.empty()) {
        markAllDirty();
        return;
    }
    markConstantChanges(values);
    markDifferences(seen_.data(), now);
}

void STAGE_PROGRAM::markConstantChanges(const ATTR_VALUES& values) {
    // The constant block changes only when someone writes a value there on purpose (a test,
    // an edit): only the words the rules read are compared.
    const std::vector<std::uint32_t>& read = index_.constantsRead();
    for (std::size_t k = 0; k < read.size(); ++k) {
        const std::uint32_t is = bufferWord(values.constantBlock(), read[k]);
        // end() filled `seenConstants_` in the order of this same list, so position k means the
        // same word in both. The XOR passes on just the bits that differ: 5 becoming 6 gives 3.
        if (is != seenConstants_[k])
            markReaders(read[k], is ^ seenConstants_[k], noWriter);
    }
}

void STAGE_PROGRAM::markDifferences(const std::uint8_t* was, const std::uint8_t* now) {
    forEachChangedWord(was, now, totalWords_ - constantWords_,
                       [this](std::uint32_t w, std::uint32_t bits) {
                           // The comparison counts words from the start of the variable part, the
                           // index from the start of the whole buffer, hence the shift.
                           markReaders(constantWords_ + w, bits, noWriter);
                       });
}

// The unused high bits of the last word are left clear: 70 rules take two words, the second being
// 0x3F.
void STAGE_PROGRAM::markAllDirty() {
    std::fill(dirty_.begin(), dirty_.end(), ~std::uint64_t{0});
    if (!dirty_.empty() && count() % 64 != 0)
        dirty_.back() = (std::uint64_t{1} << (count() % 64)) - 1;
}

// Keeps the state the stage leaves behind. It serves twice: begin() compares the next state with
// it, and a replay copies the results of skipped rules out of it.
void STAGE_PROGRAM::end(const ATTR_VALUES& values) {
    seen_.assign(values.variablePart(), values.variablePart() + values.variableSize());
    seenLayout_ = values.valueLayout();
    const std::vector<std::uint32_t>& read = index_.constantsRead();
    seenConstants_.resize(read.size());
    for (std::size_t k = 0; k < read.size(); ++k)
        seenConstants_[k] = bufferWord(values.constantBlock(), read[k]);
}

// Finds the first rule from `from` on that is marked, or the rule count if there is none. While
// recording it also stops at rules that have an entry, even if they need no application.
std::uint32_t STAGE_PROGRAM::nextVisit(std::uint32_t from, bool recording) const {
    const std::uint32_t n = count();
    if (from >= n)
        return n;
    std::size_t w = from >> 6;
    const std::size_t last = dirty_.size();
    // The shift hides the rules before `from` in the first word only: from 70 it starts in word 1
    // and drops bits 0 to 5.
    std::uint64_t bits =
        (dirty_[w] | (recording ? recorded_[w] : 0)) & (~std::uint64_t{0} << (from & 63));
    while (bits == 0) {
        if (++w >= last)
            return n;
        bits = dirty_[w] | (recording ? recorded_[w] : 0);
    }
    const auto found =
        static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
    return found < n ? found : n;
}

// Gives the stored bits rather than a number, so 0.0 and -0.0 count as different, and a NaN equals
// itself when its bits are the same. noteChangedTargets tests for NaN separately for that reason.
std::uint64_t STAGE_PROGRAM::rawValue(const ATTR_VALUES& values, const TARGET& target) {
    const ATTRIBUTE_INFO& info = *target.info;
    if (info.domain == DOMAIN_BOOLEEN)
        return values.readBit(info.location) ? 1 : 0;
    if (info.domain == DOMAIN_REEL) {
        const double real = values.readDouble(info.location);
        std::uint64_t bits;
        std::memcpy(&bits, &real, sizeof bits);
        return bits;
    }
    return values.readWord(info.location);
}

// Must run before the branch is applied, for the same range that noteChangedTargets is given
// afterwards; `before_` has one place per target.
void STAGE_PROGRAM::captureTargets(const ATTR_VALUES& values, std::uint32_t first,
                                   std::uint32_t end) {
    for (std::uint32_t t = first; t < end; ++t)
        before_[t] = rawValue(values, targets_[t]);
}

bool STAGE_PROGRAM::noteChangedTargets(const ATTR_VALUES& values, std::uint32_t first,
                                       std::uint32_t end) {
    bool any = false;
    for (std::uint32_t t = first; t < end; ++t) {
        const TARGET& target = targets_[t];
        const std::uint64_t now = rawValue(values, target);
        // A NaN stored again is a change to a watch: its writer is marked as well.
        const bool nan =
            target.info->domain == DOMAIN_REEL && std::isnan(std::bit_cast<double>(now));
        if (now == before_[t] && !nan)
            continue;
        any = true;
        if (!nan) {
            markAfterChange(t);
            // An unchanged target marks nothing, which is what lets a saturation come to rest.
            continue;
        }
        for (std::uint32_t w = 0; w < target.words; ++w)
            markReaders(target.word + w, target.mask, noWriter);
    }
    return any;
}

// Old results may be given back only if no two rules write the same bits, the last run was whole,
// and both snapshots fit the present layout. Watched targets rule it out, since copying bits would
// bypass the watch.
bool STAGE_PROGRAM::canReplay(const ATTR_VALUES& values) const {
    if (!oneWriter_ || !lastWhole_ || seenLayout_ != values.valueLayout() ||
        seen_.size() != values.variableSize() || start_.size() != seen_.size())
        return false;
    // No watchpoint set in the model's table: none on a target, without looking at each.
    if (attributes_->watchedCount() == 0 && !targetsElsewhere_)
        return true;
    for (const TARGET& target : targets_)
        if (target.info->watched())
            return false;
    return true;
}

void STAGE_PROGRAM::beginReplay(const ATTR_VALUES& values) {
    // Starts from the rules that are always applied and drops all older marks; the comparisons
    // below then add the rules touched by a difference.
    dirty_ = sticky_;
    markConstantChanges(values);
    const std::uint8_t* now = values.variablePart();
    // Compares with the state the last run started from, not the one it left: a rule's old result
    // holds if its inputs at the start are the same. The new start is stored only after this
    // comparison, which would otherwise find nothing.
    markDifferences(start_.data(), now);
    if (!start_.empty()) // a model without variable values has no buffer to copy
        std::memcpy(start_.data(), now, start_.size());
}

// Gives the rules from `from` up to but not including `to` their results of the last run. Their
// words lie in one run of `replayWords_`, and the masks leave neighbouring bits of other rules
// alone.
void STAGE_PROGRAM::replayTargets(ATTR_VALUES& values, std::uint32_t from, std::uint32_t to) const {
    if (from >= to)
        return;
    std::uint8_t* const now = values.variablePartForWriting();
    const std::uint8_t* const left = seen_.data();
    const REPLAY_WORD* word = replayWords_.data() + replayStarts_[from];
    const REPLAY_WORD* const end = replayWords_.data() + replayStarts_[to];
    for (; word != end; ++word)
        copyBits(now, left, word->word, word->mask);
}

// Marks what follows from results about to be copied back. It must run before replayTargets does
// so for the same targets, since afterwards both sides are equal and nothing would be noted.
void STAGE_PROGRAM::noteReplayedTargets(const ATTR_VALUES& values, std::uint32_t first,
                                        std::uint32_t end) {
    for (std::uint32_t t = first; t < end; ++t) {
        const TARGET& target = targets_[t];
        for (std::uint32_t w = 0; w < target.words; ++w) {
            const std::uint32_t word = target.word + w;
            // The snapshot holds the variable part alone, so its word number is shifted, while
            // readWord takes a byte location in the whole buffer.
            if (((bufferWord(seen_.data(), word - constantWords_) ^ values.readWord(word * 4u)) &
                 target.mask) != 0) {
                markAfterChange(t);
                break;
            }
        }
    }
}

// Before a rule is applied out of turn, brings in the old results of earlier rules that it could
// read and that were not applied again. If rules 1, 4 and 9 write masks 1, 2 and 4 of a word and
// rule 6 is next, `before` is 3; with rule 4 already applied, mask 1 is copied.
void STAGE_PROGRAM::prepareReads(ATTR_VALUES& values, std::uint32_t index) {
    std::uint8_t* const now = values.variablePartForWriting();
    for (std::uint32_t k = readStarts_[index]; k < readStarts_[index + 1]; ++k) {
        const std::uint32_t w = reads_[k].word;
        std::uint32_t before = 0;
        for (std::uint32_t o = ownerStarts_[w]; o < ownerStarts_[w + 1] && owners_[o].rule < index;
             ++o)
            before |= owners_[o].mask;
        const std::uint32_t left = before & ~appliedBits_[w];
        if (left != 0)
            copyBits(now, seen_.data(), w, left);
    }
}

// Call it once the rule has been applied. It covers the targets of both branches, so a target of
// the branch not taken keeps its present value instead of getting the old one.
void STAGE_PROGRAM::noteApplied(std::uint32_t index) {
    for (std::uint32_t k = replayStarts_[index]; k < replayStarts_[index + 1]; ++k)
        appliedBits_[replayWords_[k].word] |= replayWords_[k].mask;
}

// Finishes the replay by copying the old results that no applied rule has replaced, for the rules
// before `to`. The quick pass is for the whole stage only, because its masks no longer tell which
// rule owns which bits.
void STAGE_PROGRAM::replayRest(ATTR_VALUES& values, std::uint32_t to) {
    std::uint8_t* const now = values.variablePartForWriting();
    const bool whole = to >= count();
    if (whole && !writtenMasks_.empty() && replayMasks) {
        replayAllWritten(now);
        return;
    }
    for (const REPLAY_WORD& word : written_) {
        std::uint32_t bits = word.mask;
        if (!whole) {
            bits = 0;
            for (std::uint32_t o = ownerStarts_[word.word];
                 o < ownerStarts_[word.word + 1] && owners_[o].rule < to; ++o)
                bits |= owners_[o].mask;
        }
        const std::uint32_t left = bits & ~appliedBits_[word.word];
        // Cleared after use, including for words with nothing to copy, so that the next replay
        // starts afresh.
        appliedBits_[word.word] = 0;
        if (left != 0)
            copyBits(now, seen_.data(), word.word, left);
    }
}

// Merges old and present bits in every word of the variable part, without a branch. With 1010 now,
// 0101 before and bits 0011 to give back, the word becomes 1001. The copies through memcpy ask no
// alignment of the byte buffers.
void STAGE_PROGRAM::replayAllWritten(std::uint8_t* now) {
    const std::size_t words = writtenMasks_.size();
    const std::uint32_t* const masks = writtenMasks_.data();
    const std::uint8_t* const left = seen_.data();
    std::uint32_t* const applied = appliedBits_.data();
    for (std::size_t w = 0; w < words; ++w) {
        std::uint32_t is, was;
        std::memcpy(&is, now + w * 4u, sizeof is);
        std::memcpy(&was, left + w * 4u, sizeof was);
        // The bits of a word no rule writes, or of the rules applied, stay as they are.
        const std::uint32_t bits = masks[w] & ~applied[w];
        is = (is & ~bits) | (was & bits);
        std::memcpy(now + w * 4u, &is, sizeof is);
        applied[w] = 0;
    }
}

// Appends the entries of the rules from `from` up to but not including `to`, in rule order, until
// the list has no room left.
void STAGE_PROGRAM::recordEntries(std::uint32_t from, std::uint32_t to, USED_RULES& used) const {
    const std::size_t room = used.room();
    if (from >= to || room == 0)
        return;
    // The rules with an entry are those of `recorded_`: a run of replayed rules costs its
    // words and the entries the room takes, not a pass over the stage when one of its rules
    // starts or stops having an entry.
    const std::size_t first = from >> 6;
    const std::size_t last = (to - 1) >> 6;
    const auto wordBits = [&](std::size_t w) {
        std::uint64_t bits = recorded_[w];
        if (w == first)
            bits &= ~std::uint64_t{0} << (from & 63);
        // The number of rules wanted from the last word, 1 to 64. Up to 130 the last word is 2 and
        // keeps 2 bits; up to 128 it is word 1 with all 64, left unmasked because a shift by 64 is
        // undefined. When first and last are one word, both cuts apply.
        const std::uint32_t kept = to - static_cast<std::uint32_t>(last * 64);
        if (w == last && kept < 64)
            bits &= (std::uint64_t{1} << kept) - 1;
        return bits;
    };
    std::size_t count = 0;
    for (std::size_t w = first; w <= last && count < room; ++w)
        count += static_cast<std::size_t>(std::popcount(wordBits(w)));
    // Appended, not written over a resized list, which would first clear them all.
    std::size_t left = std::min(count, room);
    // The loop needs no bound on w: `left` never exceeds the bits counted above, so it reaches 0
    // by the last word.
    for (std::size_t w = first; left != 0; ++w) {
        std::uint64_t bits = wordBits(w);
        // Sixty-four rules in a row with an entry, as most of a stage of assignments: one copy.
        if (bits == ~std::uint64_t{0} && left >= 64) {
            // A full word after masking means that all 64 rules are wanted, so their entries lie
            // in one unbroken run.
            const std::int32_t* const run = entries_.data() + w * 64;
            used.insert(used.end(), run, run + 64);
            left -= 64;
            continue;
        }
        for (; bits != 0 && left != 0; bits &= bits - 1, --left)
            used.push_back(entries_[w * 64 + static_cast<std::size_t>(std::countr_zero(bits))]);
    }
}

/// @file
/// Planning programs: what the selected occurrence rules read, and which of them a planning
/// must evaluate again.
#include "exec/planning_program.h"

#include "exec/laws.h"
#include "exec/stage_program.h"
#include "exec/tlv_state.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <utility>

namespace {

/// Stamps are unique in the process, so that no program takes another's planning for its own.
std::uint64_t newStamp() {
    // Incremented before it is returned, so the first stamp is 1 and 0 stays free to mean never
    // planned, as begin expects.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

} // namespace

// The rule and selection tables enter the key by address and length, not by content, which keeps
// the comparison cheap; a rule edited in place does not change these fields.
PLANNING_PROGRAM::KEY PLANNING_PROGRAM::keyOf(const TLV_MODEL& model, const ATTR_VALUES& values) {
    KEY key;
    key.values = VALUES_KEY::of(model, values);
    key.occurrences = model.occurrences.data();
    key.occurrenceCount = model.occurrences.size();
    key.selected = model.selectedOccurrences.data();
    key.selectedCount = model.selectedOccurrences.size();
    return key;
}

// Each early return leaves usable_ false, and planningProgramFor then gives null, so that every
// rule is evaluated.
PLANNING_PROGRAM::PLANNING_PROGRAM(const TLV_MODEL& model, const ATTR_VALUES& values)
    : key_(keyOf(model, values)) {
    if (!followedBuffer(model, values, constantWords_, totalWords_))
        return;
    const EVAL_EXPR_TAB* table = values.expressions();
    const auto count = static_cast<std::uint32_t>(model.selectedOccurrences.size());
    // One bit for each selected rule, rounded up to whole words: 130 rules take 3 words.
    const std::size_t bitWords = (count + 63) / 64;
    always_.assign(bitWords, 0);
    reported_.assign(bitWords, 0);
    marked_.assign(bitWords, 0);

    std::vector<READER> readers;
    std::vector<VALUE_READ> reads;
    for (std::uint32_t i = 0; i < count; ++i) {
        const RECORD_NUMBER number = model.selectedOccurrences[i];
        if (number == 0 || number > model.occurrences.size())
            return;
        const RIR_OCCURRENCE& rule = model.occurrences[number - 1];
        // Pushed for every rule in selection order, so that a position in kinds_ matches the
        // rule's bit in the marks.
        kinds_.push_back({rule.law, rule.transitions.size() > 1});
        // What updateRuleRecord evaluates: the condition, then the law values.
        reads.clear();
        bool followed = true;
        // Collects what one expression reads. After the first expression that cannot be followed,
        // the rule's others are skipped, as the rule will be evaluated every time anyway.
        auto read = [&](EXPR_NUMBER node, int domain) {
            if (followed &&
                (!table->valid(node) || !table->collectReads((*table)[node], domain, reads)))
                followed = false;
        };
        if (rule.condition != 0)
            read(rule.condition, DOMAIN_BOOLEEN);
        if (!rule.transitions.empty()) {
            // Under this law each transition contributes its own first parameter; under the
            // others, only the first transition's parameters are read.
            if (rule.law == LAW_INS) {
                for (const RIR_TRANSITION& t : rule.transitions)
                    if (!t.law_parameters.empty())
                        read(t.law_parameters.front(), DOMAIN_REEL);
            } else {
                const RIR_TRANSITION& first = rule.transitions.front();
                // Parameters are numbered from 1 by lawParameterIsInteger, hence the p + 1.
                for (std::size_t p = 0; p < first.law_parameters.size(); ++p)
                    read(first.law_parameters[p],
                         lawParameterIsInteger(rule.law, static_cast<int>(p + 1)) ? DOMAIN_ENTIER
                                                                                  : DOMAIN_REEL);
            }
        }
        for (const VALUE_READ& value : reads) {
            std::uint32_t word = 0, mask = 0;
            std::uint8_t words = 0;
            if (!followed ||
                !valuePlace(value.location, value.domain, totalWords_, word, mask, words)) {
                // Readers already added for this rule may stay: they can only mark a rule that
                // always_ marks as well.
                followed = false;
                break;
            }
            // A value that spans several words gets a reader on each: one at word 10 taking 2
            // words is watched at 10 and 11.
            for (std::uint32_t w = 0; w < words; ++w)
                readers.push_back({word + w, mask, i});
        }
        // Rule 70 is bit 6 of word 1: 70 >> 6 is 1 and 70 & 63 is 6.
        if (!followed)
            always_[i >> 6] |= std::uint64_t{1} << (i & 63);
    }

    // Merging two readers unites their masks, so a change in the bits of either one still marks
    // the rule.
    index_.build(std::move(readers), constantWords_,
                 [](READER& into, const READER& from) { into.mask |= from.mask; });
    usable_ = true;
}

void PLANNING_PROGRAM::markReaders(std::uint32_t word, std::uint32_t bits) {
    // A word can hold several values, so a rule is marked only when the changed bits meet its
    // mask: a change in 0x00FF leaves a reader of 0xFF00 alone.
    for (const READER& reader : index_.of(word))
        if ((reader.mask & bits) != 0)
            mark(reader.rule);
}

void PLANNING_PROGRAM::begin(const ATTR_VALUES& values, std::uint64_t stamp) {
    constantsSeen_ = false;
    // The saved copies describe only the last planning ended here, so any other stamp, or a
    // variable part of another size, rules out the comparison.
    if (stamp == 0 || stamp != stamp_ || seen_.size() != values.variableSize()) {
        std::fill(marked_.begin(), marked_.end(), ~std::uint64_t{0});
        return;
    }
    // This assignment discards the previous marks; the comparisons below only add to them.
    for (std::size_t w = 0; w < marked_.size(); ++w)
        marked_[w] = always_[w] | reported_[w];
    const std::uint8_t* constants = values.constantBlock();
    const std::vector<std::uint32_t>& read = index_.constantsRead();
    if (!read.empty()) {
        const std::uint32_t first = read.front();
        // The saved bytes start at the first word read, not at the start of the block, so the
        // current block is compared from that word on.
        constantsSeen_ = std::memcmp(seenConstants_.data(), constants + std::size_t{first} * 4u,
                                     seenConstants_.size()) == 0;
        if (!constantsSeen_)
            for (std::uint32_t word : read) {
                // With a first word of 12, word 15 is word 3 of the saved copy but still word 15
                // of the block.
                const std::uint32_t was = bufferWord(seenConstants_.data(), word - first);
                const std::uint32_t is = bufferWord(constants, word);
                if (is != was)
                    markReaders(word, is ^ was);
            }
    }
    // The variable part is numbered from 0 here, while the index counts from the start of the
    // buffer: with 40 constant words, variable word 3 is word 43.
    forEachChangedWord(
        seen_.data(), values.variablePart(), totalWords_ - constantWords_,
        [this](std::uint32_t w, std::uint32_t bits) { markReaders(constantWords_ + w, bits); });
}

// Must follow the evaluations, with the same values: what is saved here is what the next begin
// compares against.
std::uint64_t PLANNING_PROGRAM::end(const ATTR_VALUES& values) {
    seen_.assign(values.variablePart(), values.variablePart() + values.variableSize());
    const std::vector<std::uint32_t>& read = index_.constantsRead();
    // When begin found the constants unchanged, the saved copy is already right and is not made
    // again.
    if (!read.empty() && !constantsSeen_) {
        const std::uint8_t* first = values.constantBlock() + std::size_t{read.front()} * 4u;
        const std::size_t words = read.back() - read.front() + 1;
        seenConstants_.assign(first, first + words * 4u);
    }
    // Replacing the stamp makes records that carry an earlier one fail the test in begin, so their
    // rules are all evaluated.
    stamp_ = newStamp();
    return stamp_;
}

// Changes only the lasting set, not the current marks; begin adds it to the marks of later
// plannings.
void PLANNING_PROGRAM::setReported(std::uint32_t index, bool reported) {
    const std::uint64_t bit = std::uint64_t{1} << (index & 63);
    if (reported)
        reported_[index >> 6] |= bit;
    else
        reported_[index >> 6] &= ~bit;
}

PLANNING_PROGRAM* planningProgramFor(TLV_STATE& state) {
    if (!stageProgramsEnabled() || state.expressions() == nullptr || state.model == nullptr)
        return nullptr;
    TLV_MODEL& model = *state.model;
    std::unique_ptr<PLANNING_PROGRAM>& program = model.actionTable.planningProgram;
    // A program that proved unusable is kept too, so it is not built again until the key changes.
    // A new program has stamp 0, so its first planning marks every rule.
    if (program == nullptr || !(program->key() == PLANNING_PROGRAM::keyOf(model, state)))
        program = std::make_unique<PLANNING_PROGRAM>(model, state);
    // The model's action table keeps ownership; the pointer holds only until the program is
    // replaced.
    return program->usable() ? program.get() : nullptr;
}

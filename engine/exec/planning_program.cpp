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

namespace {

std::uint32_t loadWord(const std::uint8_t* bytes, std::uint32_t word) {
    std::uint32_t value;
    std::memcpy(&value, bytes + static_cast<std::size_t>(word) * 4u, sizeof value);
    return value;
}

/// Stamps are unique in the process, so that no program takes another's planning for its own.
std::uint64_t newStamp() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

} // namespace

PLANNING_PROGRAM::KEY PLANNING_PROGRAM::keyOf(const TLV_MODEL& model, const ATTR_VALUES& values) {
    KEY key;
    key.table = values.expressions();
    key.tableRevision = key.table != nullptr ? key.table->revision() : 0;
    key.modelRevision = model.tablesRevision();
    key.layout = values.valueLayout();
    key.occurrences = model.occurrences.data();
    key.occurrenceCount = model.occurrences.size();
    key.selected = model.selectedOccurrences.data();
    key.selectedCount = model.selectedOccurrences.size();
    key.directDepth = directEvaluationDepth();
    return key;
}

PLANNING_PROGRAM::PLANNING_PROGRAM(const TLV_MODEL& model, const ATTR_VALUES& values)
    : key_(keyOf(model, values)) {
    const EVAL_EXPR_TAB* table = values.expressions();
    const VALUE_LAYOUT* layout = values.valueLayout();
    if (table == nullptr || layout == nullptr || layout->variableSize % 4 != 0)
        return;
    // A value computed on demand would change without the comparison seeing it.
    for (const ATTRIBUTE_INFO& info : model.attributes)
        if (info.status != InitStatus::Initialised)
            return;
    constantWords_ = layout->constantSize / 4;
    totalWords_ = constantWords_ + layout->variableSize / 4;
    const auto count = static_cast<std::uint32_t>(model.selectedOccurrences.size());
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
        // What updateRuleRecord evaluates: the condition, then the law values.
        reads.clear();
        bool followed = true;
        auto read = [&](EXPR_NUMBER node, int domain) {
            if (followed &&
                (!table->valid(node) || !table->collectReads((*table)[node], domain, reads)))
                followed = false;
        };
        if (rule.condition != 0)
            read(rule.condition, DOMAIN_BOOLEEN);
        if (!rule.transitions.empty()) {
            if (rule.law == LAW_INS) {
                for (const RIR_TRANSITION& t : rule.transitions)
                    if (!t.law_parameters.empty())
                        read(t.law_parameters.front(), DOMAIN_REEL);
            } else {
                const RIR_TRANSITION& first = rule.transitions.front();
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
                followed = false;
                break;
            }
            for (std::uint32_t w = 0; w < words; ++w)
                readers.push_back({word + w, mask, i});
        }
        if (!followed)
            always_[i >> 6] |= std::uint64_t{1} << (i & 63);
    }

    std::sort(readers.begin(), readers.end(), [](const READER& a, const READER& b) {
        return a.word != b.word ? a.word < b.word : a.rule < b.rule;
    });
    for (const READER& r : readers) {
        if (!readers_.empty() && readers_.back().word == r.word && readers_.back().rule == r.rule) {
            readers_.back().mask |= r.mask;
            continue;
        }
        readers_.push_back(r);
    }
    if (!readers_.empty()) {
        firstWord_ = readers_.front().word;
        starts_.assign(readers_.back().word - firstWord_ + 2, 0);
        for (const READER& r : readers_)
            ++starts_[r.word - firstWord_ + 1];
        for (std::size_t k = 1; k < starts_.size(); ++k)
            starts_[k] += starts_[k - 1];
        for (const READER& r : readers_)
            if (r.word < constantWords_ &&
                (constantsRead_.empty() || constantsRead_.back() != r.word))
                constantsRead_.push_back(r.word);
    }
    usable_ = true;
}

void PLANNING_PROGRAM::markReaders(std::uint32_t word, std::uint32_t bits) {
    const std::uint32_t k = word - firstWord_; // wraps below the first word
    if (static_cast<std::size_t>(k) + 1 >= starts_.size())
        return;
    for (std::uint32_t r = starts_[k]; r < starts_[k + 1]; ++r)
        if ((readers_[r].mask & bits) != 0)
            mark(readers_[r].rule);
}

void PLANNING_PROGRAM::begin(const ATTR_VALUES& values, std::uint64_t stamp) {
    if (stamp == 0 || stamp != stamp_ || seen_.size() != values.variableSize()) {
        std::fill(marked_.begin(), marked_.end(), ~std::uint64_t{0});
        return;
    }
    for (std::size_t w = 0; w < marked_.size(); ++w)
        marked_[w] = always_[w] | reported_[w];
    const std::uint8_t* constants = values.constantBlock();
    if (!constantsRead_.empty()) {
        const std::uint32_t first = constantsRead_.front();
        if (std::memcmp(seenConstants_.data(), constants + std::size_t{first} * 4u,
                        seenConstants_.size()) != 0)
            for (std::uint32_t word : constantsRead_) {
                const std::uint32_t was = loadWord(seenConstants_.data(), word - first);
                const std::uint32_t is = loadWord(constants, word);
                if (is != was)
                    markReaders(word, is ^ was);
            }
    }
    const std::uint8_t* now = values.variablePart();
    if (std::memcmp(seen_.data(), now, seen_.size()) == 0)
        return;
    const std::uint32_t words = totalWords_ - constantWords_;
    for (std::uint32_t w = 0; w < words; ++w) {
        const std::uint32_t was = loadWord(seen_.data(), w);
        const std::uint32_t is = loadWord(now, w);
        if (was != is)
            markReaders(constantWords_ + w, was ^ is);
    }
}

std::uint64_t PLANNING_PROGRAM::end(const ATTR_VALUES& values) {
    seen_.assign(values.variablePart(), values.variablePart() + values.variableSize());
    if (!constantsRead_.empty()) {
        const std::uint8_t* first =
            values.constantBlock() + std::size_t{constantsRead_.front()} * 4u;
        const std::size_t words = constantsRead_.back() - constantsRead_.front() + 1;
        seenConstants_.assign(first, first + words * 4u);
    }
    stamp_ = newStamp();
    return stamp_;
}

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
    if (program == nullptr || !(program->key() == PLANNING_PROGRAM::keyOf(model, state)))
        program = std::make_unique<PLANNING_PROGRAM>(model, state);
    return program->usable() ? program.get() : nullptr;
}

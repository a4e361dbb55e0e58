/// @file
/// Who reads which bits of each 32-bit word of a value buffer (constant block first): the
/// programs that keep compiled rules look up, for a word that changed, the rules to apply or
/// evaluate again.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

/// READER has `word` and `rule` members, and bits of its own.
template <typename READER>
class WORD_INDEX {
public:
    /// The readers of one word, for a range-for.
    struct RANGE {
        const READER* first;
        const READER* last;
        const READER* begin() const { return first; }
        const READER* end() const { return last; }
    };

    /// Indexes `all` (in any order, several per word and rule); `merge(into, from)` folds the
    /// bits of a second reader of one word and rule into the first.
    template <typename MERGE>
    void build(std::vector<READER> all, std::uint32_t constantWords, MERGE merge) {
        std::sort(all.begin(), all.end(), [](const READER& a, const READER& b) {
            return a.word != b.word ? a.word < b.word : a.rule < b.rule;
        });
        readers_.clear();
        for (const READER& r : all) {
            if (!readers_.empty() && readers_.back().word == r.word &&
                readers_.back().rule == r.rule) {
                merge(readers_.back(), r);
                continue;
            }
            readers_.push_back(r);
        }
        firstWord_ = 0;
        starts_.clear();
        constantsRead_.clear();
        if (readers_.empty())
            return;
        // One start per word from the first word read to the last: a change is looked up at
        // once.
        firstWord_ = readers_.front().word;
        starts_.assign(readers_.back().word - firstWord_ + 2, 0);
        for (const READER& r : readers_)
            ++starts_[r.word - firstWord_ + 1];
        for (std::size_t k = 1; k < starts_.size(); ++k)
            starts_[k] += starts_[k - 1];
        for (const READER& r : readers_)
            if (r.word < constantWords &&
                (constantsRead_.empty() || constantsRead_.back() != r.word))
                constantsRead_.push_back(r.word);
    }

    /// The readers of `word`, by rule; none for a word nobody reads.
    RANGE of(std::uint32_t word) const {
        const std::uint32_t k = word - firstWord_; // wraps below the first word
        if (static_cast<std::size_t>(k) + 1 >= starts_.size())
            return {nullptr, nullptr};
        return {readers_.data() + starts_[k], readers_.data() + starts_[k + 1]};
    }
    /// Every reader, by word then rule.
    const std::vector<READER>& all() const { return readers_; }
    /// The memory its lists hold, in bytes.
    std::size_t heldBytes() const {
        return readers_.capacity() * sizeof(READER) +
               (starts_.capacity() + constantsRead_.capacity()) * sizeof(std::uint32_t);
    }
    /// The words of the constant block read, in increasing order.
    const std::vector<std::uint32_t>& constantsRead() const { return constantsRead_; }

private:
    /// Sorted by word then rule, one per word and rule; those of word `firstWord_ + k` run
    /// from `starts_[k]` to `starts_[k + 1]`.
    std::vector<READER> readers_;
    std::uint32_t firstWord_ = 0;
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint32_t> constantsRead_;
};

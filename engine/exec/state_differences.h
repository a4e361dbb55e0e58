/// @file
/// A state behind the current one, kept as what differs from its successor. Consecutive
/// states of a sequence plan nearly the same way and apply nearly the same interaction
/// rules, so a long sequence would otherwise hold the same planning and used-rules list
/// thousands of times over.
#pragma once

#include "exec/rule_record.h"
#include "exec/used_rules.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

/// One list as the edits that make it from another: runs copied from the other, runs of
/// the other passed over, and runs of its own entries. An encoder that keeps its room from
/// one list to the next; STATE_DIFFERENCES keeps what it found packed.
template <class T>
class LIST_DIFFERENCES {
public:
    /// False (and nothing kept) for a list too long for the run lengths.
    bool encode(const std::vector<T>& mine, const std::vector<T>& theirs);
    /// Makes `mine` the list encoded, from the same `theirs`. False, and `mine` unchanged,
    /// when the runs do not fit `theirs`: it is not the list they were encoded from.
    bool decode(const std::vector<T>& theirs, std::vector<T>& mine) const {
        return decode(runs_, entries_, size_, theirs, mine);
    }
    /// The same from runs and entries kept elsewhere.
    static bool decode(std::span<const std::uint32_t> runs, std::span<const T> entries,
                       std::size_t size, const std::vector<T>& theirs, std::vector<T>& mine);
    std::size_t bytes() const {
        return runs_.size() * sizeof(std::uint32_t) + entries_.size() * sizeof(T);
    }
    const std::vector<std::uint32_t>& runs() const { return runs_; }
    const std::vector<T>& entries() const { return entries_; }
    std::size_t size() const { return size_; }

private:
    enum RUN : std::uint32_t { COPIED = 0, PASSED_OVER = 1, OWN = 2 };
    static constexpr std::uint32_t kindBits = 2;
    static constexpr std::size_t longestRun = (std::size_t{1} << (32 - kindBits)) - 1;

    void add(RUN kind, std::size_t length) {
        if (length != 0)
            runs_.push_back(static_cast<std::uint32_t>(length << kindBits) | kind);
    }

    std::vector<std::uint32_t> runs_; // length << kindBits | kind
    std::vector<T> entries_;          // the OWN runs' entries, in order
    std::size_t size_ = 0;
};

/// A state's records as those of its successor, bar the records that differ: those that
/// differ only by being dated at the state's own date, and the others, kept whole. An
/// encoder too, like LIST_DIFFERENCES.
class RECORD_DIFFERENCES {
public:
    /// False (and nothing kept) when the two states do not have the same number of records.
    bool encode(const std::vector<RULE_RECORD>& mine, double myDate,
                const std::vector<RULE_RECORD>& theirs);
    /// Turns the successor's records, `records`, into the state's. False, and `records`
    /// unchanged, when they are not as many as the state's.
    bool applyTo(std::vector<RULE_RECORD>& records) const {
        return applyTo(count_, myDate_, redated_, otherIndexes_, others_, records);
    }
    /// The same from differences kept elsewhere.
    static bool applyTo(std::size_t count, double myDate, std::span<const std::uint32_t> redated,
                        std::span<const std::uint32_t> otherIndexes,
                        std::span<const RULE_RECORD> others, std::vector<RULE_RECORD>& records);
    std::size_t bytes() const;
    const std::vector<std::uint32_t>& redated() const { return redated_; }
    const std::vector<std::uint32_t>& otherIndexes() const { return otherIndexes_; }
    const std::vector<RULE_RECORD>& others() const { return others_; }
    std::size_t count() const { return count_; }
    /// Off, a block of records is compared from every record, not every `block` records (for
    /// comparison).
    static bool alignedBlocks;

private:
    double myDate_ = 0.0;
    std::size_t count_ = 0;
    std::vector<std::uint32_t> redated_; // same as the successor's but for the date
    std::vector<std::uint32_t> otherIndexes_;
    std::vector<RULE_RECORD> others_;
};

/// What a state holds besides its values, as they are when kept whole.
struct HELD_PLANNING {
    std::vector<RULE_RECORD> records;
    std::vector<std::uint32_t> active;
    USED_RULES usedRules;
};

/// A state's planning as what differs from its successor's, packed: every state behind the
/// newest holds one, so it is one block of numbers and one of records, sized to fit.
class STATE_DIFFERENCES {
public:
    /// False when `mine` cannot be kept as differences from `theirs`.
    bool encode(const HELD_PLANNING& mine, double myDate, const HELD_PLANNING& theirs);
    /// Turns the successor's planning, `planning`, into the state's. False when `planning` is
    /// not the one the differences were taken from; it is then of no use.
    bool applyTo(HELD_PLANNING& planning) const;
    std::size_t bytes() const;

private:
    /// The parts of `words_`, in this order.
    enum PART {
        REDATED,
        OTHER_INDEXES,
        ACTIVE_RUNS,
        ACTIVE_ENTRIES,
        USED_RUNS,
        USED_ENTRIES,
        PARTS
    };
    std::span<const std::uint32_t> part(PART which) const;

    double myDate_ = 0.0;
    std::uint32_t recordCount_ = 0;
    std::uint32_t activeSize_ = 0;
    std::uint32_t usedSize_ = 0;
    std::uint32_t otherCount_ = 0;
    std::uint32_t ends_[PARTS] = {}; // where each part of `words_` ends
    std::unique_ptr<std::uint32_t[]> words_;
    std::unique_ptr<RULE_RECORD[]> others_;
};

/// What the lists of `planning` hold, in bytes, without the law values some records keep on
/// the heap: what a pass over the records would add.
std::size_t listBytes(const HELD_PLANNING& planning);
/// What `planning` holds on the heap and in place, in bytes.
std::size_t heldBytes(const HELD_PLANNING& planning);

/// @file
/// A state behind the current one, kept as what differs from its successor. Consecutive
/// states of a sequence plan nearly the same way and apply nearly the same interaction
/// rules, so a long sequence would otherwise hold the same planning and used-rules list
/// thousands of times over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "exec/rule_record.h"

/// One list as the edits that make it from another: runs copied from the other, runs of
/// the other passed over, and runs of its own entries.
template <class T>
class LIST_DIFFERENCES {
public:
    /// False (and nothing kept) for a list too long for the run lengths.
    bool encode(const std::vector<T>& mine, const std::vector<T>& theirs);
    /// Makes `mine` the list encoded, from the same `theirs`.
    void decode(const std::vector<T>& theirs, std::vector<T>& mine) const;
    std::size_t bytes() const {
        return runs_.capacity() * sizeof(std::uint32_t) + entries_.capacity() * sizeof(T);
    }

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
/// differ only by being dated at the state's own date, and the others, kept whole.
class RECORD_DIFFERENCES {
public:
    /// False (and nothing kept) when the two states do not have the same number of records.
    bool encode(const std::vector<RULE_RECORD>& mine, double myDate,
                const std::vector<RULE_RECORD>& theirs);
    /// Turns the successor's records, `records`, into the state's.
    void applyTo(std::vector<RULE_RECORD>& records) const;
    std::size_t bytes() const;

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
    std::vector<std::int32_t> usedRules;
};

class STATE_DIFFERENCES {
public:
    /// False when `mine` cannot be kept as differences from `theirs`.
    bool encode(const HELD_PLANNING& mine, double myDate, const HELD_PLANNING& theirs);
    /// Turns the successor's planning, `planning`, into the state's.
    void applyTo(HELD_PLANNING& planning) const;
    std::size_t bytes() const {
        return sizeof(*this) + records_.bytes() + active_.bytes() + usedRules_.bytes();
    }

private:
    RECORD_DIFFERENCES records_;
    LIST_DIFFERENCES<std::uint32_t> active_;
    LIST_DIFFERENCES<std::int32_t> usedRules_;
};

/// What the lists of `planning` hold, in bytes, without the law values some records keep on
/// the heap: what a pass over the records would add.
std::size_t listBytes(const HELD_PLANNING& planning);
/// What `planning` holds on the heap and in place, in bytes.
std::size_t heldBytes(const HELD_PLANNING& planning);

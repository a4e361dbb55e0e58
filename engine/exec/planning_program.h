/// @file
/// What each selected occurrence rule's condition and law parameters read, so that a
/// planning evaluates again only the rules whose values changed since the planning its
/// records come from.
///
/// A planning evaluates, for every selected rule, its condition and (when it holds) its law
/// values, then settles the rule's date and choice from them. A new state's records are its
/// predecessor's, as the predecessor's last planning left them (firings and choices change
/// dates and choices, and a fired rule's record is reset, which forgets its evaluation). So
/// when a state's records come from the last planning the program saw, a rule none of whose
/// values differs from what that planning read would evaluate to what its record holds: its
/// evaluation is passed over, and only its date and choice are settled.
#pragma once

#include "exec/eval_expr.h"
#include "exec/stage_program.h"
#include "exec/word_index.h"

#include <bit>
#include <cstdint>
#include <vector>

class TLV_MODEL;
class TLV_STATE;

class PLANNING_PROGRAM {
public:
    /// What the program is made from; it holds while its key stays the same.
    struct KEY {
        VALUES_KEY values;
        const void* occurrences = nullptr;
        std::size_t occurrenceCount = 0;
        const RECORD_NUMBER* selected = nullptr;
        std::size_t selectedCount = 0;
        bool operator==(const KEY&) const = default;
    };
    static KEY keyOf(const TLV_MODEL& model, const ATTR_VALUES& values);

    PLANNING_PROGRAM(const TLV_MODEL& model, const ATTR_VALUES& values);
    PLANNING_PROGRAM(const PLANNING_PROGRAM&) = delete;
    PLANNING_PROGRAM& operator=(const PLANNING_PROGRAM&) = delete;

    const KEY& key() const { return key_; }
    bool usable() const { return usable_; }

    /// Starts a planning of `values`, whose records were last planned at `stamp` (0: never):
    /// when that is the last planning this program saw, marks the rules that read a value
    /// that differs from what it read, and the rules always evaluated; else marks them all.
    void begin(const ATTR_VALUES& values, std::uint64_t stamp);
    /// Ends it; gives the stamp the planned records now carry.
    std::uint64_t end(const ATTR_VALUES& values);

    /// Whether rule `index` (of the selected rules, from 0) must be evaluated.
    bool marked(std::uint32_t index) const { return (marked_[index >> 6] >> (index & 63)) & 1u; }
    /// The first index from `from` whose rule must be evaluated, `end` (at most the number of
    /// rules) when none before it.
    std::uint32_t nextMarked(std::uint32_t from, std::uint32_t end) const {
        if (from >= end)
            return end;
        std::size_t w = from >> 6;
        std::uint64_t bits = marked_[w] & (~std::uint64_t{0} << (from & 63));
        const std::size_t last = (static_cast<std::size_t>(end) + 63) >> 6;
        while (bits == 0) {
            if (++w >= last)
                return end;
            bits = marked_[w];
        }
        const std::size_t found = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        return found < end ? static_cast<std::uint32_t>(found) : end;
    }
    /// Notes after an evaluation whether the rule reported something: it is then evaluated
    /// at every planning, as it would report again.
    void setReported(std::uint32_t index, bool reported);

    /// What a planning reads of rule `index` when it only settles its record, kept beside
    /// the marks so that the rules themselves are not read for it.
    std::int32_t law(std::uint32_t index) const { return kinds_[index].law; }
    bool hasAlternatives(std::uint32_t index) const { return kinds_[index].alternatives; }

private:
    struct READER {
        std::uint32_t word;
        std::uint32_t mask;
        std::uint32_t rule;
    };
    void mark(std::uint32_t index) { marked_[index >> 6] |= std::uint64_t{1} << (index & 63); }
    void markReaders(std::uint32_t word, std::uint32_t bits);

    struct KIND {
        std::int32_t law;
        bool alternatives; // more than one transition
    };

    KEY key_;
    bool usable_ = false;
    std::vector<KIND> kinds_;
    std::uint32_t constantWords_ = 0;
    std::uint32_t totalWords_ = 0;
    std::vector<std::uint64_t> always_; // read what the comparisons cannot follow
    std::vector<std::uint64_t> reported_;
    std::vector<std::uint64_t> marked_;
    WORD_INDEX<READER> index_;
    /// The constant block from the first word read to the last, as the last planning saw it:
    /// one comparison of the span finds the block unchanged, as it nearly always is.
    std::vector<std::uint8_t> seenConstants_;
    bool constantsSeen_ = false;     // this planning found them as they were
    std::vector<std::uint8_t> seen_; // the variable part at the last planning
    std::uint64_t stamp_ = 0;
};

/// The program of `state`'s model for a planning of it, made or made again as needed; null
/// when plannings evaluate every rule (programs off, a model the program cannot follow).
PLANNING_PROGRAM* planningProgramFor(TLV_STATE& state);

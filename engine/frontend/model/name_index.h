/// @file
/// Index of the first record of each name in a table that grows at its end.
#pragma once

#include "foundations/symbol_tab.h"
#include "frontend/model/parse_records.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// A record number per name, in one array probed in line: the front end looks a name up for
/// nearly every reference of a model, and a table of linked nodes costs a cache miss or two
/// at each of them on a large model.
class SYMBOL_INDEX {
public:
    /// The number stored for `name`; 0 when none.
    RECORD_NUMBER find(SYMBOL name) const {
        if (name == 0)
            return zero_;
        if (cells_.empty())
            return 0;
        for (std::size_t k = slot(name);; k = (k + 1) & (cells_.size() - 1)) {
            const CELL& cell = cells_[k];
            if (cell.name == name)
                return cell.number;
            if (cell.name == 0)
                return 0;
        }
    }
    /// Stores `number` for `name` unless a number is stored for it already: the first record
    /// of a name is the one found.
    void insert_first(SYMBOL name, RECORD_NUMBER number) {
        if (name == 0) {
            if (zero_ == 0)
                zero_ = number;
            return;
        }
        if ((count_ + 1) * 2 > cells_.size())
            grow();
        for (std::size_t k = slot(name);; k = (k + 1) & (cells_.size() - 1)) {
            CELL& cell = cells_[k];
            if (cell.name == name)
                return;
            if (cell.name == 0) {
                cell = CELL{name, number};
                ++count_;
                return;
            }
        }
    }
    void clear() {
        cells_.clear();
        count_ = 0;
        zero_ = 0;
    }

private:
    struct CELL {
        SYMBOL name; // 0: empty
        RECORD_NUMBER number;
    };
    std::size_t slot(SYMBOL name) const {
        // Fibonacci hashing: names are offsets that grow by small steps.
        return static_cast<std::size_t>((std::uint64_t{name} * 0x9E3779B97F4A7C15ull) >> 32) &
               (cells_.size() - 1);
    }
    void grow() {
        std::vector<CELL> old;
        old.swap(cells_);
        cells_.assign(old.empty() ? 64 : old.size() * 2, CELL{0, 0});
        count_ = 0;
        for (const CELL& cell : old)
            if (cell.name != 0)
                insert_first(cell.name, cell.number);
    }

    std::vector<CELL> cells_;
    std::size_t count_ = 0;
    RECORD_NUMBER zero_ = 0;
};

/// First record of each name in a table that grows at its end, extended on each lookup: the
/// front end looks up every named object, group, system and class among the earlier ones, which
/// a scan per lookup would make quadratic. A hit is checked against the table, so a table
/// refilled since is indexed again.
template <typename RECORD>
class NAME_INDEX {
public:
    template <typename NAME_OF>
    RECORD_NUMBER find(const std::vector<RECORD>& table, SYMBOL name, NAME_OF name_of) const {
        if (name == 0)
            return 0;
        if (table.size() < indexed_)
            reset();
        for (; indexed_ < table.size(); ++indexed_)
            index_.insert_first(name_of(table[indexed_]), static_cast<RECORD_NUMBER>(indexed_ + 1));
        const RECORD_NUMBER found = index_.find(name);
        if (found == 0)
            return 0;
        if (found > table.size() || name_of(table[found - 1]) != name) {
            reset();
            return find(table, name, name_of);
        }
        return found;
    }
    void reset() const {
        index_.clear();
        indexed_ = 0;
    }

private:
    mutable SYMBOL_INDEX index_;
    mutable std::size_t indexed_ = 0;
};

/// @file
/// Index of the first record of each name in a table that grows at its end.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "foundations/symbol_tab.h"
#include "frontend/parse_records.h"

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
            index_.emplace(name_of(table[indexed_]), static_cast<RECORD_NUMBER>(indexed_ + 1));
        auto found = index_.find(name);
        if (found == index_.end())
            return 0;
        if (name_of(table[found->second - 1]) != name) {
            reset();
            return find(table, name, name_of);
        }
        return found->second;
    }
    void reset() const {
        index_.clear();
        indexed_ = 0;
    }

private:
    mutable std::unordered_map<SYMBOL, RECORD_NUMBER> index_;
    mutable std::size_t indexed_ = 0;
};

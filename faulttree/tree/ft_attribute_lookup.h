/// @file
/// The attributes of an object by name, for the variable tests of a parameter file: a file
/// may test every attribute of an object of thousands, and a scan of the object per test
/// would grow with their product.
#pragma once

#include "rir/rir_model.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class FT_ATTRIBUTE_LOOKUP {
public:
    /// Calls `visit(i)` for the index i (from 0) of every attribute of object `number` (from
    /// 1, in `objects`) named `name`, in table order, until `visit` returns true.
    template <typename VISIT>
    void forEach(const std::vector<RIR_OBJECT>& objects, std::uint32_t number, SYMBOL name,
                 VISIT visit) {
        const std::vector<RIR_ATTRIBUTE>& attributes = objects[number - 1].attributes;
        if (attributes.size() > scanned) {
            const INDEX& index = indexOf(attributes, number);
            if (!index.duplicates) {
                const auto found = index.first.find(name);
                if (found != index.first.end())
                    visit(found->second);
                return;
            }
        }
        for (std::size_t i = 0; i < attributes.size(); ++i)
            if (attributes[i].name == name && visit(i))
                return;
    }

private:
    /// Objects of this many attributes or fewer are scanned.
    static constexpr std::size_t scanned = 16;
    struct INDEX {
        std::unordered_map<SYMBOL, std::size_t> first;
        bool duplicates = false; // two attributes of one name: scanned, to meet both
    };
    const INDEX& indexOf(const std::vector<RIR_ATTRIBUTE>& attributes, std::uint32_t number) {
        auto [at, made] = indexes_.try_emplace(number);
        INDEX& index = at->second;
        if (made)
            for (std::size_t i = 0; i < attributes.size(); ++i)
                if (!index.first.try_emplace(attributes[i].name, i).second)
                    index.duplicates = true;
        return index;
    }

    std::unordered_map<std::uint32_t, INDEX> indexes_;
};

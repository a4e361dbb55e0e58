/// @file
/// A work vector lent from one kept between calls.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

/// Lends `spare`'s storage for the lifetime of the loan and gives it back, empty, at the end:
/// a model has many small expressions, and a fresh stack for each was a large part of their
/// allocations. A nested loan of the same spare starts with a vector of its own.
template <typename T>
class LENT_VECTOR {
public:
    explicit LENT_VECTOR(std::vector<T>& spare) : spare_(spare), items(std::move(spare)) {
        items.clear();
    }
    ~LENT_VECTOR() {
        // The stack of one deep expression (a sum of a million terms) would stay held for the
        // rest of the process, and through the next stage of the load: a spare that large is
        // released instead.
        if (items.capacity() > kept_capacity)
            return;
        items.clear();
        spare_ = std::move(items);
    }
    LENT_VECTOR(const LENT_VECTOR&) = delete;
    LENT_VECTOR& operator=(const LENT_VECTOR&) = delete;

private:
    static constexpr std::size_t kept_capacity = 4096;
    std::vector<T>& spare_;

public:
    std::vector<T> items;
};

/// @file
/// A work vector lent from one kept between calls.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

/// The most items a spare keeps between loans.
inline constexpr std::size_t work_vector_kept_capacity = 4096;

/// Before a push onto a work stack that may grow to `bound` items: once the stack is deep, its
/// room is taken for the bound at once. Room never written is never resident, while the
/// doublings of a deep stack hold its old and new copies together at each step, which was the
/// peak of a long sum's load.
template <typename T>
void room_for_push(std::vector<T>& stack, std::size_t bound) {
    if (stack.size() == stack.capacity() && stack.size() >= work_vector_kept_capacity &&
        bound > stack.size())
        stack.reserve(bound);
}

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
    static constexpr std::size_t kept_capacity = work_vector_kept_capacity;
    std::vector<T>& spare_;

public:
    std::vector<T> items;
};

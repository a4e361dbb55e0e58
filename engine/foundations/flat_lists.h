/// @file
/// Many short lists kept in one table, one after the other: a model of a hundred thousand
/// attributes has a list of rules per attribute and stage, which one allocation each would
/// scatter over the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

/// Lists are filled one at a time, items pushed then the list closed, and known by their
/// number from 0, in the order they were closed.
template <class T>
class FLAT_LISTS {
public:
    void clear() {
        items_.clear();
        ends_.clear();
    }
    void push(const T& item) { items_.push_back(item); }
    /// The list being filled: how many items it has, and its last one (only while it has one).
    std::size_t open() const { return items_.size() - (ends_.empty() ? 0 : ends_.back()); }
    T& back() { return items_.back(); }
    /// Closes the list being filled, which may be empty.
    void close() { ends_.push_back(static_cast<std::uint32_t>(items_.size())); }
    /// Drops the last `count` lists closed, with their items.
    void dropLast(std::size_t count) {
        ends_.resize(ends_.size() - count);
        items_.resize(ends_.empty() ? 0 : ends_.back());
    }
    /// The number of lists closed, which is the number the next one will have.
    std::size_t size() const { return ends_.size(); }
    std::size_t items() const { return items_.size(); }
    std::span<const T> operator[](std::size_t list) const {
        const std::uint32_t begin = list == 0 ? 0 : ends_[list - 1];
        return {items_.data() + begin, ends_[list] - begin};
    }

private:
    std::vector<T> items_;
    std::vector<std::uint32_t> ends_; // where each list ends in `items_`
};

/// @file
/// A map of 32-bit numbers (expression nodes, attribute indices) that holds its first entries
/// in place and moves to a hash table only when it grows: the explanation makes many small
/// searches, each of which would otherwise allocate for its first entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

template <typename VALUE>
class FT_SMALL_MAP {
public:
    /// The value of `key`; null when absent.
    VALUE* find(std::uint32_t key) {
        if (map_ != nullptr) {
            const auto it = map_->find(key);
            return it == map_->end() ? nullptr : &it->second;
        }
        for (std::size_t i = 0; i < count_; ++i)
            if (inPlace_[i].first == key)
                return &inPlace_[i].second;
        return nullptr;
    }
    bool contains(std::uint32_t key) { return find(key) != nullptr; }

    /// Adds `key` with `value`; false, leaving the map as it was, when `key` is present.
    bool insert(std::uint32_t key, const VALUE& value) {
        if (find(key) != nullptr)
            return false;
        if (map_ == nullptr && count_ < inPlace_.size()) {
            inPlace_[count_++] = {key, value};
            return true;
        }
        if (map_ == nullptr) {
            map_ = std::make_unique<std::unordered_map<std::uint32_t, VALUE>>();
            map_->reserve(2 * inPlace_.size());
            for (std::size_t i = 0; i < count_; ++i)
                map_->emplace(inPlace_[i].first, inPlace_[i].second);
            count_ = 0;
        }
        map_->emplace(key, value);
        return true;
    }

    void erase(std::uint32_t key) {
        if (map_ != nullptr) {
            map_->erase(key);
            return;
        }
        for (std::size_t i = 0; i < count_; ++i)
            if (inPlace_[i].first == key) {
                inPlace_[i] = inPlace_[--count_];
                return;
            }
    }

private:
    // Apart, so that a small map is small: the explanation keeps one in each of its frames,
    // which a long chain of the model nests tens of thousands deep.
    std::array<std::pair<std::uint32_t, VALUE>, 4> inPlace_{};
    std::size_t count_ = 0;
    std::unique_ptr<std::unordered_map<std::uint32_t, VALUE>> map_; // null while small
};

/// The keys alone.
class FT_SMALL_SET {
public:
    bool insert(std::uint32_t key) { return map_.insert(key, true); }
    bool contains(std::uint32_t key) { return map_.contains(key); }
    void erase(std::uint32_t key) { map_.erase(key); }

private:
    FT_SMALL_MAP<bool> map_;
};

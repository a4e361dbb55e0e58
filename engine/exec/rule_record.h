/// @file
/// What a state knows of one selected occurrence rule: its date, choice and law values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

/// Date of a possible rule that the current choice excludes.
constexpr double excludedDate = 1e100;

/// The law values of one rule record. Nearly every rule has one or two, kept in place, so
/// that the copy of a state's records, one per selected rule at every step, allocates
/// nothing for them; more go to the heap, all of them, in the place the two would take.
/// 24 bytes: every state holds one per selected rule, and every step goes through them all.
class LAW_VALUES {
public:
    LAW_VALUES() = default;
    // Both places at once, whatever the count: a fixed copy, not a loop, for the records of
    // every state (the values beyond the count are never read); values on the heap are then
    // copied apart.
    LAW_VALUES(const LAW_VALUES& other) : store_(other.store_), size_(other.size_) {
        if (other.capacity_ != 0)
            copyFromHeap(other);
    }
    LAW_VALUES(LAW_VALUES&& other) noexcept { swap(other); }
    LAW_VALUES& operator=(LAW_VALUES other) noexcept {
        swap(other);
        return *this;
    }
    ~LAW_VALUES() {
        if (capacity_ != 0)
            delete[] store_.heap;
    }

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    const double* begin() const { return data(); }
    const double* end() const { return data() + size_; }
    double front() const { return data()[0]; }
    double operator[](std::size_t index) const { return data()[index]; }

    /// What the values take on the heap, beyond the record.
    std::size_t heapBytes() const { return capacity_ * sizeof(double); }

    /// Whether the values are on the heap.
    bool onHeap() const { return capacity_ != 0; }
    /// What a copy gives, for values that are both kept in place: copied as they stand,
    /// without the temporary and the release of an assignment.
    void assignInPlace(const LAW_VALUES& other) {
        store_ = other.store_;
        size_ = other.size_;
    }

    void clear() { size_ = 0; }
    void push_back(double value) {
        if (capacity_ == 0 && size_ < inlineCount) {
            store_.values[size_++] = value;
            return;
        }
        if (capacity_ == 0 || size_ == capacity_) {
            // The first move to the heap takes the values kept in place along.
            const std::uint32_t grown = capacity_ == 0 ? 2 * inlineCount : 2 * capacity_;
            double* larger = new double[grown];
            std::copy(data(), data() + size_, larger);
            if (capacity_ != 0)
                delete[] store_.heap;
            store_.heap = larger;
            capacity_ = grown;
        }
        store_.heap[size_++] = value;
    }
    void swap(LAW_VALUES& other) noexcept {
        std::swap(store_, other.store_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    static constexpr std::uint32_t inlineCount = 2;

    /// The values in place while `capacity_` is 0, else the heap array that holds them.
    union STORE {
        double values[inlineCount];
        double* heap;
    };

    const double* data() const { return capacity_ == 0 ? store_.values : store_.heap; }

    void copyFromHeap(const LAW_VALUES& other) {
        if (size_ > inlineCount) {
            double* heap = new double[size_];
            std::copy(other.store_.heap, other.store_.heap + size_, heap);
            store_.heap = heap;
            capacity_ = size_;
            return;
        }
        std::copy(other.store_.heap, other.store_.heap + size_, store_.values);
    }

    STORE store_ = {};
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0; // of the heap array; 0 while the values are kept in place
};

/// What a state knows of one selected occurrence rule.
struct RULE_RECORD {
    double date = -1.0;
    LAW_VALUES lawValues;
    std::uint32_t choice = 0; // 0: not possible; else the chosen transition, from 1
    bool valued = false;      // `lawValues` were evaluated at least once
    /// The condition was evaluated, and `held` is what it gave (when it held, `lawValues` are
    /// what the law parameters gave); a reset forgets it.
    bool evaluated = false;
    bool held = false;
    /// Unused. It fills the record, so that two records that are the same are the same byte
    /// for byte, and the states behind are told apart from their successors by blocks.
    std::uint8_t spare = 0;

    void reset() {
        date = -1.0;
        choice = 0;
        valued = false;
        evaluated = false;
        lawValues.clear();
    }
};

static_assert(sizeof(LAW_VALUES) == 24 && sizeof(RULE_RECORD) == 40,
              "the records of every state are swept at every step");

/// @file
/// What a state knows of one selected occurrence rule: its date, choice and law values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

/// Date of a possible rule that the current choice excludes.
constexpr double excludedDate = 1e100;

/// The law values of one rule record. Nearly every rule has one or two, kept in place, so
/// that the copy of a state's records, one per selected rule at every step, allocates
/// nothing for them; more go to the heap, all of them. 32 bytes: every state holds one per
/// selected rule.
class LAW_VALUES {
public:
    LAW_VALUES() = default;
    LAW_VALUES(const LAW_VALUES& other) : size_(other.size_) {
        if (size_ > inlineCount) {
            capacity_ = size_;
            heap_.reset(new double[capacity_]);
            std::copy(other.data(), other.data() + size_, heap_.get());
            return;
        }
        static_assert(inlineCount == 2);
        if (other.capacity_ != 0) {
            std::copy(other.heap_.get(), other.heap_.get() + size_, inline_);
            return;
        }
        // Both places at once, whatever the count: a fixed copy, not a loop, for the records
        // of every state. The values beyond the count are never read.
        inline_[0] = other.inline_[0];
        inline_[1] = other.inline_[1];
    }
    LAW_VALUES(LAW_VALUES&& other) noexcept { swap(other); }
    LAW_VALUES& operator=(LAW_VALUES other) noexcept {
        swap(other);
        return *this;
    }
    ~LAW_VALUES() = default;

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    const double* begin() const { return data(); }
    const double* end() const { return data() + size_; }
    double front() const { return data()[0]; }
    double operator[](std::size_t index) const { return data()[index]; }

    /// What the values take on the heap, beyond the record.
    std::size_t heapBytes() const { return capacity_ * sizeof(double); }

    void clear() { size_ = 0; }
    void push_back(double value) {
        if (capacity_ == 0 && size_ < inlineCount) {
            inline_[size_++] = value;
            return;
        }
        if (capacity_ == 0 || size_ == capacity_) {
            // The first move to the heap takes the values kept in place along.
            const std::uint32_t grown = capacity_ == 0 ? 2 * inlineCount : 2 * capacity_;
            std::unique_ptr<double[]> larger(new double[grown]);
            std::copy(data(), data() + size_, larger.get());
            heap_ = std::move(larger);
            capacity_ = grown;
        }
        heap_[size_++] = value;
    }
    void swap(LAW_VALUES& other) noexcept {
        std::swap(inline_, other.inline_);
        heap_.swap(other.heap_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    static constexpr std::uint32_t inlineCount = 2;

    const double* data() const { return capacity_ == 0 ? inline_ : heap_.get(); }
    double* place() { return capacity_ == 0 ? inline_ : heap_.get(); }

    double inline_[inlineCount] = {};
    std::unique_ptr<double[]> heap_; // every value once there were more than inlineCount
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0; // of `heap_`; 0 while the values are kept in place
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

    void reset() {
        date = -1.0;
        choice = 0;
        valued = false;
        evaluated = false;
        lawValues.clear();
    }
};

/// @file
/// A generator that hands out given uniform values and records which slot drew each one, so
/// that a law's result and its use of the generator can be checked exactly.
#pragma once

#include "exec/rng.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

class SCRIPTED_RNG : public RNG {
public:
    explicit SCRIPTED_RNG(std::vector<double> values = {}, int maxAttempts = 1000)
        : RNG(maxAttempts), values_(std::move(values)) {}

    const char* name() const override { return "SCRIPTED"; }
    void seed(int) override {}
    double uniform() override { return next('2'); }
    double uniformBelowOne() override { return next('3'); }
    double uniformAboveZero() override { return next('4'); }
    double uniformOpen() override { return next('5'); }
    void saveState() override {}
    void restoreState() override {}
    int maxSkip() const override { return 0; }
    bool skip(int) override { return false; }

    /// The slots of the draws so far, one digit per draw ("42" = slot 4, then slot 2).
    const std::string& slots() const { return slots_; }
    std::size_t consumed() const { return next_; }
    std::size_t available() const { return values_.size(); }

private:
    double next(char slot) {
        slots_ += slot;
        if (next_ >= values_.size()) {
            ADD_FAILURE() << "draw " << next_ + 1 << " asked of a script of " << values_.size();
            ++next_;
            return 0.5;
        }
        return values_[next_++];
    }

    std::vector<double> values_;
    std::size_t next_ = 0;
    std::string slots_;
};

/// @file
/// The KISS generator and the process's generator registry.
#include "exec/rng.h"

#include <algorithm>
#include <ctime>
#include <random>

namespace {

constexpr std::uint32_t default_x = 314159265u;
constexpr std::uint32_t default_y = 362436069u;
constexpr std::uint32_t default_z = 521288629u;
constexpr double two_to_minus_32 = 1.0 / 4294967296.0;
constexpr double below_one = 0.99999999999;
constexpr double above_zero = 1e-11;

/// Everything process-wide about generators, in one place.
struct GENERATORS {
    KISS_RNG builtin;
    std::vector<RNG*> registered;
    RNG* current = nullptr;
};

GENERATORS& generators() {
    static GENERATORS g;
    return g;
}

// The built-in generator exists before the program's entry point, whatever touches it first.
[[maybe_unused]] const bool builtin_created = (generators(), true);

} // namespace

KISS_RNG::KISS_RNG() : RNG(kissMaxAttempts) {
    seed(-1);
}

const char* KISS_RNG::name() const {
    return "KISS";
}

void KISS_RNG::seed(int seed) {
    if (seed == -1) {
        x_ = default_x;
        y_ = default_y;
        z_ = default_z;
        return;
    }
    x_ = seed == 0 ? static_cast<std::uint32_t>(std::time(nullptr))
                   : static_cast<std::uint32_t>(seed);
    // Any generator may derive y and z from x; this one never yields 0, which would freeze
    // the xorshift and shift-register parts, and gives the same words on every platform.
    std::minstd_rand derive(x_);
    y_ = static_cast<std::uint32_t>(derive());
    z_ = static_cast<std::uint32_t>(derive());
}

double KISS_RNG::step() {
    z_ = ((z_ << 18) ^ z_) & 0x7FFFFFFFu;
    z_ ^= z_ >> 13;
    x_ = 69069u * x_ + 23606797u;
    y_ ^= y_ << 17;
    y_ ^= y_ >> 15;
    std::uint32_t sum = x_ + y_ + z_;
    last_ = std::min(static_cast<double>(sum) * two_to_minus_32, 1.0);
    return last_;
}

double KISS_RNG::uniform() {
    return step();
}

double KISS_RNG::uniformBelowOne() {
    double u = step();
    return u >= 1.0 ? below_one : u;
}

double KISS_RNG::uniformAboveZero() {
    double u = step();
    return u == 0.0 ? above_zero : u;
}

double KISS_RNG::uniformOpen() {
    double u = step();
    if (u >= 1.0)
        return below_one;
    return u == 0.0 ? above_zero : u;
}

void KISS_RNG::saveState() {
    savedX_ = x_;
    savedY_ = y_;
    savedZ_ = z_;
}

void KISS_RNG::restoreState() {
    x_ = savedX_;
    y_ = savedY_;
    z_ = savedZ_;
}

int KISS_RNG::maxSkip() const {
    return kissMaxSkip;
}

bool KISS_RNG::skip(int count) {
    if (count > maxSkip())
        return false;
    for (int i = 1; i < count; ++i)
        step();
    return true;
}

KISS_RNG& defaultRng() {
    return generators().builtin;
}

RNG& currentRng() {
    GENERATORS& g = generators();
    if (g.current == nullptr) {
        g.registered.push_back(&g.builtin);
        g.current = &g.builtin;
    }
    return *g.current;
}

void registerRng(RNG& generator) {
    GENERATORS& g = generators();
    if (g.current == nullptr)
        currentRng();
    // A second registration would leave a stale entry behind after one unregisterRng.
    if (std::find(g.registered.begin(), g.registered.end(), &generator) == g.registered.end())
        g.registered.push_back(&generator);
}

void unregisterRng(RNG& generator) {
    GENERATORS& g = generators();
    auto it = std::find(g.registered.begin(), g.registered.end(), &generator);
    if (it == g.registered.end())
        return;
    g.registered.erase(it);
    if (g.current == &generator)
        g.current = g.registered.empty() ? nullptr : g.registered.front();
}

const std::vector<RNG*>& registeredRngs() {
    return generators().registered;
}

void resetRngs() {
    GENERATORS& g = generators();
    g.registered.clear();
    g.current = nullptr;
    g.builtin = KISS_RNG();
}

/// @file
/// Random generators: the abstract `RNG`, its KISS implementation and the process's registry.
#pragma once

#include <cstdint>
#include <vector>

/// A random generator. The slot order of the virtual operations is part of the contract with
/// every derived generator: slots 0 to 7, 20 and 22 belong to the concrete generator; the law
/// draws (slots 8 to 19) are built on slots 2 to 5 and live with the laws (laws.cpp).
class RNG {
public:
    explicit RNG(int maxAttempts) : maxAttempts_(maxAttempts) {}
    RNG(const RNG&) = default;
    RNG& operator=(const RNG&) = default;

    /// How many candidates a rejection loop may try before it settles (see each draw).
    int maxAttempts() const { return maxAttempts_; }

    // Slot 0.
    virtual const char* name() const = 0;
    /// Slot 1. -1 selects the default seeds, 0 seeds from the current time, any other value is
    /// the seed itself.
    virtual void seed(int seed) = 0;
    /// Slot 2: [0, 1).
    virtual double uniform() = 0;
    /// Slot 3: [0, 1), a draw of 1.0 or more being replaced by 0.99999999999.
    virtual double uniformBelowOne() = 0;
    /// Slot 4: (0, 1), a draw of exactly 0 being replaced by 1e-11.
    virtual double uniformAboveZero() = 0;
    /// Slot 5: (0, 1), both replacements.
    virtual double uniformOpen() = 0;
    // Slots 6 and 7: one saved state, restored as often as wanted.
    virtual void saveState() = 0;
    virtual void restoreState() = 0;

    /// Slot 8.
    virtual double exponential(double rate);
    /// Slot 9: normal draws until one lies in [low, high], at most maxAttempts() of them.
    virtual double truncatedNormal(double mean, double sd, double low, double high);
    /// Slot 10.
    virtual double normal(double mean, double sd);
    /// Slot 11: mu and sigma are those of the logarithm.
    virtual double logNormal(double mu, double sigma);
    /// Slot 12.
    virtual double uniformBetween(double low, double high);
    /// Slot 13.
    virtual double triangular(double minimum, double mode, double maximum);
    /// Slot 14.
    virtual double gamma(double scale, double shape);
    /// Slot 15: beta of shapes a and b stretched onto [low, high].
    virtual double beta(double a, double b, double low, double high);
    /// Slot 16.
    virtual double gumbel(double mean, double sd);
    /// Slot 17.
    virtual double frechet(double scale, double shape);
    /// Slot 18: the core of the PARETO law, scale × (U^(-1/c) - 1)^(1/b).
    virtual double paretoCore(double scale, double b, double c);
    /// Slot 19.
    virtual double weibull(double scale, double shape);

    /// Slot 20: the largest count that skip() accepts.
    virtual int maxSkip() const = 0;
    /// Slot 21: kept so that generators keep their slot layout.
    virtual void reserved() {}
    /// Slot 22: discards count - 1 draws; refuses (false, nothing drawn) counts above maxSkip().
    virtual bool skip(int count) = 0;
    /// Slot 23.
    virtual void reserved(int) {}

    virtual ~RNG() = default;

private:
    int maxAttempts_;
};

/// The KISS combination of a congruential generator, a xorshift and a shift register.
class KISS_RNG : public RNG {
public:
    static constexpr int kissMaxAttempts = 1000;
    static constexpr int kissMaxSkip = 200;

    /// Starts from the default seeds, like seed(-1).
    KISS_RNG();

    const char* name() const override;
    void seed(int seed) override;
    double uniform() override;
    double uniformBelowOne() override;
    double uniformAboveZero() override;
    double uniformOpen() override;
    void saveState() override;
    void restoreState() override;
    int maxSkip() const override;
    bool skip(int count) override;

    /// The value of the last step.
    double lastDraw() const { return last_; }

private:
    double step();

    std::uint32_t x_ = 0, y_ = 0, z_ = 0;
    std::uint32_t savedX_ = 0, savedY_ = 0, savedZ_ = 0;
    double last_ = 0.0;
};

/// The built-in generator: a KISS_RNG created before the program's entry point runs, on the
/// default seeds. Nothing in the programs reseeds it, so every run draws the same sequence.
KISS_RNG& defaultRng();

/// The generator every draw of the engine uses. When none is current, the built-in generator
/// is registered and becomes current.
RNG& currentRng();

/// Adds a generator (not owned) at the end of the registry. When there was no current
/// generator, the built-in one is registered first and stays current.
void registerRng(RNG& generator);

/// Removes a generator from the registry; removing the current one makes the first remaining
/// one current (or none, until the next currentRng()).
void unregisterRng(RNG& generator);

/// The registered generators in registration order.
const std::vector<RNG*>& registeredRngs();

/// Back to the state of program start: empty registry, built-in generator on the default
/// seeds with its saved state cleared. Tests call it to get reproducible draws.
void resetRngs();

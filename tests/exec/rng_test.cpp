/// @file
/// The KISS generator against an independent rendering of its step, its state operations, and
/// the process's generator registry.
#include "exec/rng.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

/// The KISS step written again from its definition, sharing nothing with the engine.
struct REFERENCE_KISS {
    // The default seeds; they must equal the engine's for the comparisons on unseeded generators
    // to hold.
    std::uint32_t x = 314159265u, y = 362436069u, z = 521288629u;

    // Each word is updated from itself alone, so the three can step in any order, but the shifts
    // within one word cannot be swapped. The mask keeps z to 31 bits, while x, y and the sum wrap
    // at 32.
    std::uint32_t next() {
        z = ((z << 18) ^ z) & 0x7FFFFFFFu;
        z = z ^ (z >> 13);
        x = 69069u * x + 23606797u;
        y = y ^ (y << 17);
        y = y ^ (y >> 15);
        return x + y + z;
    }
    // Scaling by 2^-32 is exact in a double and gives at most 1 - 2^-32, so a draw never reaches
    // 1.
    double draw() { return std::ldexp(static_cast<double>(next()), -32); }
};

class GeneratorTest : public ::testing::Test {
protected:
    // The registry and the built-in generator belong to the process, so they are reset on both
    // sides of a test to keep one test's draws and registrations out of the next.
    void SetUp() override { resetRngs(); }
    void TearDown() override { resetRngs(); }
};

TEST_F(GeneratorTest, FirstDrawsOnDefaultSeedsMatchTheAlgorithm) {
    // Words worked out separately from the step's definition (32-bit wrap-around arithmetic).
    const std::uint32_t by_hand[] = {1321906883u, 2715165531u, 3217494455u, 2458317811u,
                                     1897891258u};
    REFERENCE_KISS reference;
    RNG& rng = currentRng();
    EXPECT_EQ(&rng, &defaultRng());
    EXPECT_STREQ(rng.name(), "KISS");
    for (std::uint32_t word : by_hand) {
        // The first word, 1321906883, gives about 0.30778.
        const double expected = std::ldexp(static_cast<double>(word), -32);
        EXPECT_EQ(reference.draw(), expected);
        EXPECT_EQ(rng.uniform(), expected);
    }
    // Further along, where wrap-around in every word has long set in.
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(rng.uniform(), reference.draw()) << "draw " << i + 6;
}

TEST_F(GeneratorTest, EveryUniformSlotIsOneStepOfTheSameSequence) {
    REFERENCE_KISS reference;
    KISS_RNG rng;
    EXPECT_EQ(rng.uniform(), reference.draw());
    EXPECT_EQ(rng.uniformBelowOne(), reference.draw());
    EXPECT_EQ(rng.uniformAboveZero(), reference.draw());
    EXPECT_EQ(rng.uniformOpen(), reference.draw());
    // The reference's words still hold its fourth step, so their sum is that step's output again,
    // without advancing.
    EXPECT_EQ(rng.lastDraw(),
              std::ldexp(static_cast<double>(reference.x + reference.y + reference.z), -32));
}

TEST_F(GeneratorTest, DrawsStayInTheUnitInterval) {
    KISS_RNG rng;
    for (int i = 0; i < 100000; ++i) {
        double u = rng.uniform();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        // Only the open variant must also exclude 0, which uniform() may return.
        double open = rng.uniformOpen();
        ASSERT_GT(open, 0.0);
        ASSERT_LT(open, 1.0);
    }
}

TEST_F(GeneratorTest, SeedsAreReproducible) {
    KISS_RNG a, b;
    a.seed(7);
    b.seed(7);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.uniform(), b.uniform());

    // x is the seed itself; y and z are the next two outputs of the derivation generator.
    std::minstd_rand derive(7);
    // For seed 7 the first derived word is 7 * 48271 = 337897, which goes to y; z takes the
    // following one, so the order of the two calls matters.
    REFERENCE_KISS reference;
    reference.x = 7;
    reference.y = static_cast<std::uint32_t>(derive());
    reference.z = static_cast<std::uint32_t>(derive());
    KISS_RNG c;
    c.seed(7);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c.uniform(), reference.draw());

    // -1 returns to the default sequence.
    c.seed(-1);
    REFERENCE_KISS fresh;
    EXPECT_EQ(c.uniform(), fresh.draw());
}

TEST_F(GeneratorTest, SaveAndRestoreReplayTheSameDraws) {
    KISS_RNG rng;
    rng.uniform();
    // Saved one draw in, so that a restore going back to the seeds instead of the saved position
    // would be noticed.
    rng.saveState();
    const double first[3] = {rng.uniform(), rng.uniform(), rng.uniform()};
    // Two rounds show that restoring does not use up the saved state.
    for (int replay = 0; replay < 2; ++replay) {
        rng.restoreState();
        for (double d : first)
            EXPECT_EQ(rng.uniform(), d);
    }
}

TEST_F(GeneratorTest, SkipDiscardsCountMinusOneDrawsUpToTheLimit) {
    // A count of 5 discards 4, so the next draw is the fifth. A count of 201 exceeds the limit and
    // is refused without drawing anything, while 0 is accepted and also discards nothing.
    struct CASE {
        int count;
        bool accepted;
        int discarded;
    } cases[] = {{1, true, 0}, {5, true, 4}, {200, true, 199}, {201, false, 0}, {0, true, 0}};
    for (const CASE& c : cases) {
        KISS_RNG skipped, stepped;
        EXPECT_EQ(skipped.maxSkip(), 200);
        EXPECT_EQ(skipped.skip(c.count), c.accepted) << c.count;
        for (int i = 0; i < c.discarded; ++i)
            stepped.uniform();
        EXPECT_EQ(skipped.uniform(), stepped.uniform()) << c.count;
    }
}

TEST_F(GeneratorTest, ExhaustedTruncatedNormalGivesTheNearerBound) {
    KISS_RNG rng, twin;
    EXPECT_EQ(rng.maxAttempts(), 1000);
    // Bounds 50 deviations above the mean are out of reach of the attempts, so the result is the
    // bound nearer the mean.
    EXPECT_EQ(rng.truncatedNormal(0.0, 1.0, 50.0, 60.0), 50.0);
    // Every attempt was made: two draws each.
    for (int i = 0; i < 2 * 1000; ++i)
        twin.uniform();
    // Equal next draws show that the fallback consumed exactly 2000 uniforms, with none drawn
    // after the last attempt.
    EXPECT_EQ(rng.uniform(), twin.uniform());

    EXPECT_EQ(rng.truncatedNormal(0.0, 1.0, -60.0, -50.0), -50.0);
    const double inf = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 1000; ++i) {
        double v = rng.truncatedNormal(0.0, 1.0, 0.5, inf);
        ASSERT_GE(v, 0.5);
    }
}

TEST_F(GeneratorTest, RegistryKeepsTheFirstCurrentGenerator) {
    KISS_RNG other;
    EXPECT_TRUE(registeredRngs().empty());

    registerRng(other); // no current one yet: the built-in generator comes first
    ASSERT_EQ(registeredRngs().size(), 2u);
    EXPECT_EQ(registeredRngs()[0], &defaultRng());
    EXPECT_EQ(registeredRngs()[1], &other);
    EXPECT_EQ(&currentRng(), &defaultRng());

    // Registering a generator twice leaves a single entry.
    registerRng(other);
    EXPECT_EQ(registeredRngs().size(), 2u);

    // Removing the current generator makes the remaining one current.
    unregisterRng(defaultRng());
    EXPECT_EQ(&currentRng(), &other);
    unregisterRng(other);
    EXPECT_TRUE(registeredRngs().empty());
    // This call must follow the check for emptiness: asking for the current generator of an empty
    // registry registers the built-in one, which is why the size is then 1.
    EXPECT_EQ(&currentRng(), &defaultRng());
    EXPECT_EQ(registeredRngs().size(), 1u);
}

TEST_F(GeneratorTest, ResetReturnsTheBuiltInGeneratorToItsFirstDraw) {
    const double first = currentRng().uniform();
    currentRng().uniform();
    resetRngs();
    EXPECT_EQ(currentRng().uniform(), first);
}

} // namespace

// Generator A (subtractive) and generator B (congruential), bit for bit.
#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"

namespace {

// Only randomMode is set, so every test starts from a default Engine with neither generator
// seeded.
std::unique_ptr<vyx::Engine> EngineInMode(int32_t mode) {
    auto e = std::make_unique<vyx::Engine>();
    e->randomMode = mode;
    return e;
}

// Without a seed, the first draw initialises generator A and leaves its seed at 1. Draws are
// integers scaled by 1e-9.
TEST(RandomUnit, FirstDrawInitialisesFromSeedZero) {
    auto e = EngineInMode(0);  // generator A is used whatever the mode
    double u = vyx::RandomUnit(*e);
    EXPECT_EQ(u, 533923850 * 1e-9);
    EXPECT_NEAR(u, 0.53392385, 1e-12);
    EXPECT_EQ(e->random.a.seed, 1);
    EXPECT_EQ(e->random.a.initialised, 1);
}

// Seeding with 5 restarts the sequence whatever came before, here 1000 draws. RandomBelow with
// bound 100 then gives 53 both times.
TEST(GeneratorA, SeedFiveIsRepeatableWhateverCameBefore) {
    auto e = EngineInMode(1);
    vyx::SeedRandom(*e, 5);
    EXPECT_EQ(vyx::RandomBelow(*e, 100), 53);
    for (int i = 0; i < 1000; ++i) vyx::RandomUnit(*e);
    vyx::SeedRandom(*e, 5);
    EXPECT_EQ(vyx::RandomBelow(*e, 100), 53);
    EXPECT_EQ(vyx::RandomUnit(*e), 761606164 * 1e-9);
}

// Seed 0 does not restart an initialised generator. Two seeds of 0 with a draw after each give two
// successive values, not the same value twice.
TEST(GeneratorA, SeedZeroContinuesAnInitialisedSequence) {
    auto e = EngineInMode(1);
    vyx::RandomUnit(*e);
    vyx::SeedRandom(*e, 0);
    double first = vyx::RandomUnit(*e);
    vyx::SeedRandom(*e, 0);
    double second = vyx::RandomUnit(*e);
    EXPECT_EQ(first, 721927278 * 1e-9);
    EXPECT_EQ(second, 474874653 * 1e-9);
}

// A seed of -77 or below only stores the seed. Initialisation waits for the first draw, which uses
// the seed's absolute value.
TEST(GeneratorA, SeedAtOrBelowMinus77DrawsNothing) {
    auto e = EngineInMode(1);
    vyx::SeedRandom(*e, -77);
    EXPECT_EQ(e->random.a.initialised, 0);  // no draw yet
    EXPECT_EQ(vyx::RandomUnit(*e), 385293196 * 1e-9);  // initialised from |seed| = 77
}

TEST(GeneratorA, LargeSeedsSkipToTheSameState) {
    // 1000 + 77 draws go through the plain loop, 200000 + 77 through the jump.
    struct Case { int32_t seed; int32_t draws[3]; };
    const Case cases[] = {
        {1000, {949248260, 542913834, 699352423}},
        {200000, {977268602, 383538246, 986006242}},
    };
    // For each seed, the first three draws after seeding must match fixed values.
    for (const Case& c : cases) {
        auto e = EngineInMode(1);
        vyx::SeedRandom(*e, c.seed);
        for (int32_t want : c.draws) EXPECT_EQ(vyx::RandomUnit(*e), want * 1e-9) << c.seed;
    }
}

// Counts of 2^16, 2^17 and 300001. Jumping and drawing one by one must leave identical tables,
// then agree on 60 further draws.
TEST(GeneratorA, JumpMatchesDrawingOneByOne) {
    for (int64_t count : {int64_t{1} << 16, int64_t{1} << 17, int64_t{300001}}) {
        auto jumped = EngineInMode(1);
        auto stepped = EngineInMode(1);
        // Both engines draw once first, so the skip starts from an initialised table.
        vyx::RandomUnit(*jumped);
        vyx::RandomUnit(*stepped);
        vyx::SkipSubtractive(jumped->random.a, count);
        for (int64_t i = 0; i < count; ++i) vyx::RandomUnit(*stepped);
        EXPECT_EQ(jumped->random.a.table, stepped->random.a.table) << count;
        for (int i = 0; i < 60; ++i) ASSERT_EQ(vyx::RandomUnit(*jumped), vyx::RandomUnit(*stepped)) << count;
    }
}

// Seeds at the limits of int32, including INT32_MIN, whose absolute value does not fit in int32,
// must still finish and give a draw in [0, 1).
TEST(GeneratorA, ExtremeSeedsFinish) {
    for (int32_t seed : {INT32_MAX, INT32_MIN, INT32_MIN + 1}) {
        auto e = EngineInMode(1);
        vyx::SeedRandom(*e, seed);
        double u = vyx::RandomUnit(*e);
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
}

// Mode 0 uses generator B. After seed 0 and one draw its state is 2718282829, and that draw below
// 65536 is 41477.
TEST(GeneratorB, SeedZeroThenFirstValue) {
    auto e = EngineInMode(0);
    vyx::SeedRandom(*e, 0);
    EXPECT_EQ(vyx::RandomBelow(*e, 65536), 41477);
    EXPECT_EQ(e->random.b, 2718282829u);
    EXPECT_EQ(vyx::RandomBelow(*e, 65536), 36675);
    EXPECT_EQ(vyx::RandomBelow(*e, 100), 53048 % 100);
}

// Seeding in mode 2 and drawing below 65536 gives 0, with generator B's state ending at 2.
TEST(GeneratorB, StepReducesModuloTheLargePrime) {
    // This seed steps to 4294967293, which the reduction turns into 2.
    auto e = EngineInMode(2);
    vyx::SeedRandom(*e, 121829488);
    EXPECT_EQ(vyx::RandomBelow(*e, 65536), 0);
    EXPECT_EQ(e->random.b, 2u);
}

// Seeding in mode 0 sets B's state directly to the seed and leaves A uninitialised.
TEST(GeneratorB, SeedLeavesGeneratorAAlone) {
    auto e = EngineInMode(0);
    vyx::SeedRandom(*e, 12345);
    EXPECT_EQ(e->random.b, 12345u);
    EXPECT_EQ(e->random.a.initialised, 0);
}

// Modes 0 and 1 both give 0 for bound 1 on every one of 200 draws.
TEST(RandomBelow, BoundOneIsAlwaysZero) {
    for (int32_t mode : {0, 1}) {
        auto e = EngineInMode(mode);
        vyx::SeedRandom(*e, 9);
        for (int i = 0; i < 200; ++i) ASSERT_EQ(vyx::RandomBelow(*e, 1), 0);
    }
}

// A bound of 0 returns 0 but still advances the generator. B's state equals that after a normal
// first draw, and A's next draw matches a reference that drew once.
TEST(RandomBelow, ZeroBoundReturnsZeroButConsumesItsDraw) {
    auto b = EngineInMode(0);
    vyx::SeedRandom(*b, 0);
    EXPECT_EQ(vyx::RandomBelow(*b, 0), 0);
    EXPECT_EQ(b->random.b, 2718282829u);

    auto a = EngineInMode(1);
    auto reference = EngineInMode(1);
    vyx::SeedRandom(*a, 5);
    vyx::SeedRandom(*reference, 5);
    EXPECT_EQ(vyx::RandomBelow(*a, 0), 0);
    vyx::RandomUnit(*reference);
    EXPECT_EQ(vyx::RandomUnit(*a), vyx::RandomUnit(*reference));
}

// With A, a negative bound negates the result. With B, a bound of -1 is taken as the unsigned 2^32
// - 1, so the first draw comes through as 41477.
TEST(RandomBelow, NegativeBounds) {
    auto a = EngineInMode(1);
    vyx::SeedRandom(*a, 5);
    EXPECT_EQ(vyx::RandomBelow(*a, -100), -53);  // same draw as the 53 above, negated

    auto b = EngineInMode(0);
    vyx::SeedRandom(*b, 0);
    EXPECT_EQ(vyx::RandomBelow(*b, -1), 41477);  // unsigned bound 2^32 - 1
}

}  // namespace

// The two deterministic generators that every random effect draws from.
#pragma once
#include <array>
#include <cstdint>

namespace vyx {

struct Engine;

// Generator A: subtractive generator over a 55-entry table.
struct SubtractiveGenerator {
    int32_t seed = 0;
    int32_t initialised = 0;
    std::array<int32_t, 56> table{};  // entries 1 .. 55 are used
    int32_t first = 0;
    int32_t second = 0;
};

struct RandomState {
    SubtractiveGenerator a;
    uint32_t b = 0;  // generator B: linear congruential state
};

// Random mode 1 selects generator A, any other value generator B.
void SeedRandom(Engine& e, int32_t n);
int32_t RandomBelow(Engine& e, int32_t n);
double RandomUnit(Engine& e);  // always generator A

// Draws `count` values from generator A and discards them.
void SkipSubtractive(SubtractiveGenerator& g, int64_t count);

}  // namespace vyx

#include "random.h"

#include <cstdlib>

#include "engine.h"

namespace vyx {
namespace {

constexpr int32_t kModulus = 1000000000;
constexpr int32_t kSeedConstant = 161803398;
constexpr int kLags = 55;

constexpr uint32_t kLcgMultiplier = 3141592621u;
constexpr uint32_t kLcgIncrement = 2718282829u;
constexpr uint32_t kLcgReduction = 4294967291u;

int32_t WrapDown(int32_t value) { return value < 0 ? value + kModulus : value; }

void InitialiseSubtractive(SubtractiveGenerator& g) {
    g.initialised = 1;
    // |seed| in 64 bits: the seed may be the most negative int32.
    int64_t mj = std::llabs(kSeedConstant - std::llabs(static_cast<int64_t>(g.seed))) % kModulus;
    auto& t = g.table;
    t[55] = static_cast<int32_t>(mj);
    int32_t mk = 1;
    for (int i = 1; i <= 54; ++i) {
        int ii = (21 * i) % 55;
        t[ii] = mk;
        mk = WrapDown(static_cast<int32_t>(mj) - mk);
        mj = t[ii];
    }
    for (int round = 0; round < 4; ++round) {
        for (int i = 1; i <= 55; ++i) t[i] = WrapDown(t[i] - t[1 + (i + 30) % 55]);
    }
    g.first = 0;
    g.second = 31;
    g.seed = 1;
}

int Advance(int index) { return index + 1 == 56 ? 1 : index + 1; }

int32_t DrawSubtractive(SubtractiveGenerator& g) {
    if (g.seed < 0 || !g.initialised) InitialiseSubtractive(g);
    g.first = Advance(g.first);
    g.second = Advance(g.second);
    int32_t mj = WrapDown(g.table[g.first] - g.table[g.second]);
    g.table[g.first] = mj;
    return mj;
}

// The draws obey y[t] = y[t-55] - y[t-24] (mod 10^9), so y[t+k] is a linear
// combination of the 55 values now in the table with the coefficients of
// x^k mod (x^55 + x^31 - 1). This lets a seed word near 2^31 skip its
// draws in microseconds instead of seconds, with the same resulting state.
using LagPolynomial = std::array<int64_t, kLags>;

int64_t MulMod(int64_t a, int64_t b) { return a * b % kModulus; }

// p * x, reduced with x^55 = 1 - x^31.
LagPolynomial TimesX(const LagPolynomial& p) {
    LagPolynomial r{};
    int64_t top = p[kLags - 1];
    for (int i = kLags - 1; i > 0; --i) r[i] = p[i - 1];
    r[0] = top;
    r[31] = (r[31] - top + kModulus) % kModulus;
    return r;
}

LagPolynomial Multiply(const LagPolynomial& a, const LagPolynomial& b) {
    std::array<int64_t, 2 * kLags - 1> wide{};
    for (int i = 0; i < kLags; ++i) {
        if (a[i] == 0) continue;
        for (int j = 0; j < kLags; ++j) wide[i + j] = (wide[i + j] + MulMod(a[i], b[j])) % kModulus;
    }
    // Fold the high terms down from the top: x^(55+m) = x^m - x^(31+m).
    for (int d = 2 * kLags - 2; d >= kLags; --d) {
        int64_t c = wide[d];
        wide[d - kLags] = (wide[d - kLags] + c) % kModulus;
        wide[d - kLags + 31] = (wide[d - kLags + 31] - c + kModulus) % kModulus;
    }
    LagPolynomial r{};
    for (int i = 0; i < kLags; ++i) r[i] = wide[i];
    return r;
}

LagPolynomial PowerOfX(int64_t k) {
    LagPolynomial result{}, base{};
    result[0] = 1;
    base[1] = 1;
    for (; k > 0; k >>= 1) {
        if (k & 1) result = Multiply(result, base);
        base = Multiply(base, base);
    }
    return result;
}

// Position in the table of the value drawn `t` draws after the one at `first`.
int TablePosition(int first, int64_t t) { return static_cast<int>(((first - 1 + t) % kLags + kLags) % kLags) + 1; }

void JumpSubtractive(SubtractiveGenerator& g, int64_t count) {
    // The current window y[-54] .. y[0], oldest first.
    LagPolynomial window{};
    for (int i = 0; i < kLags; ++i) window[i] = g.table[TablePosition(g.first, i - 54)];
    std::array<int32_t, 56> next = g.table;
    LagPolynomial coefficients = PowerOfX(count);
    for (int i = 0; i < kLags; ++i) {
        int64_t value = 0;
        for (int j = 0; j < kLags; ++j) value = (value + MulMod(coefficients[j], window[j])) % kModulus;
        next[TablePosition(g.first, count - 54 + i)] = static_cast<int32_t>(value);
        coefficients = TimesX(coefficients);
    }
    g.table = next;
    g.first = TablePosition(g.first, count);
    g.second = TablePosition(g.second, count);
}

// Below this many draws the plain loop is cheaper than the jump.
constexpr int64_t kJumpThreshold = 1 << 16;

uint32_t StepCongruential(uint32_t& x) {
    x = kLcgMultiplier * x + kLcgIncrement;
    x %= kLcgReduction;
    return x;
}

}  // namespace

void SkipSubtractive(SubtractiveGenerator& g, int64_t count) {
    if (count <= 0) return;
    DrawSubtractive(g);  // the first draw may (re)initialise the table
    --count;
    if (count >= kJumpThreshold) {
        JumpSubtractive(g, count);
        return;
    }
    for (; count > 0; --count) DrawSubtractive(g);
}

void SeedRandom(Engine& e, int32_t n) {
    if (e.randomMode == 1) {
        // Negation wraps for the most negative seed, as 32-bit code does.
        e.random.a.seed = static_cast<int32_t>(0u - static_cast<uint32_t>(n));
        SkipSubtractive(e.random.a, static_cast<int64_t>(n) + 77);
    } else {
        e.random.b = static_cast<uint32_t>(n);
    }
}

int32_t RandomBelow(Engine& e, int32_t n) {
    if (e.randomMode == 1) return static_cast<int32_t>(RandomUnit(e) * n);
    uint32_t x = StepCongruential(e.random.b);
    // A zero bound still consumes its step; it has no value below it.
    if (n == 0) return 0;
    return static_cast<int32_t>((x >> 16) % static_cast<uint32_t>(n));
}

double RandomUnit(Engine& e) { return DrawSubtractive(e.random.a) * 1e-9; }

}  // namespace vyx

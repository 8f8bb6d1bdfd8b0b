// The samplers' parts kept out of line: positions far from any image, and
// samples with neighbours outside it.
#include "sampling.h"

#include <cmath>

namespace vyx {

// Positions this far out lie outside every image, whose sides are far shorter.
constexpr float kFar = 0x1p30f;

bool SplitAnywhere(float c, Split& split) {
    if (IsNear(c)) {
        split = SplitNear(c);
        return true;
    }
    if (!(c > -kFar && c < kFar)) return false;
    split = {static_cast<int32_t>(c), 0};
    return true;
}

SourceRows RowsOrBlack(const SourceImage& source, float v) {
    Split y;
    if (!SplitAnywhere(v, y)) return {nullptr, nullptr, 0};
    const auto rowOrNull = [&](int64_t r) {
        return r >= 0 && r < source.height ? source.Row(static_cast<int32_t>(r)) : nullptr;
    };
    return {rowOrNull(y.whole), rowOrNull(int64_t{y.whole} + 1), y.fraction};
}

uint32_t SampleRowOrBlackAnywhere(const SourceImage& source, const SourceRows& rows, float u) {
    Split x;
    if (!SplitAnywhere(u, x)) return 0;
    const auto at = [&](const uint32_t* row, int64_t c) { return row && c >= 0 && c < source.width ? row[c] : 0u; };
    const int64_t right = int64_t{x.whole} + 1;
    return BlendNeighbours(at(rows.top, x.whole), at(rows.top, right), at(rows.bottom, x.whole),
                           at(rows.bottom, right), x.fraction, rows.fy);
}

// Coordinates that are not finite have no defined sample; they read column 0.
Split SplitTiledFar(float c, int32_t size) {
    if (!std::isfinite(c)) return {0, 0};
    double m = std::fmod(static_cast<double>(c), static_cast<double>(size));
    if (m < 0) m += size;
    return {static_cast<int32_t>(m), 0};
}

}  // namespace vyx

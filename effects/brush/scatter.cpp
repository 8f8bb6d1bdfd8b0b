// Brush walks, dots, trees and mesh: stamps and lines of the soft brush laid
// into scratch A, then blended onto the canvas.
#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "../../engine/engine.h"
#include "../common.h"
#include "scatter_kinds.h"
#include "brush.h"

namespace vyx {
namespace {

// Word indices, found by name through WordIndex at compile time; each name must match the
// declaration in scatter_kinds.h.
enum WalkWords {
    kWalkSeed = WordIndex(kinds::kBrushWalks, "seed"),
    kWalkCount = WordIndex(kinds::kBrushWalks, "count"),
    kWalkLength = WordIndex(kinds::kBrushWalks, "length"),
    kWander = WordIndex(kinds::kBrushWalks, "wander"),
    kWalkRadius = WordIndex(kinds::kBrushWalks, "radius"),
    kWalkRed = WordIndex(kinds::kBrushWalks, "red"),
    kWalkOpacity = WordIndex(kinds::kBrushWalks, "opacity"),
    kWalkFixedColour = WordIndex(kinds::kBrushWalks, "fixed-colour"),
    kWalkHardness = WordIndex(kinds::kBrushWalks, "hardness"),
};

// The radius also serves as both margins passed to RandomStart.
enum DotWords {
    kDotSeed = WordIndex(kinds::kBrushDots, "seed"),
    kDotCount = WordIndex(kinds::kBrushDots, "count"),
    kDotRadius = WordIndex(kinds::kBrushDots, "radius"),
    kDotRed = WordIndex(kinds::kBrushDots, "red"),
    kDotOpacity = WordIndex(kinds::kBrushDots, "opacity"),
    kDotFixedColour = WordIndex(kinds::kBrushDots, "fixed-colour"),
    kDotHardness = WordIndex(kinds::kBrushDots, "hardness"),
};

// Shrink sets both where branches start along their parent and how much shorter they are; see
// GrowTree.
enum TreeWords {
    kTreeSeed = WordIndex(kinds::kBrushTrees, "seed"),
    kTreeCount = WordIndex(kinds::kBrushTrees, "count"),
    kTrunk = WordIndex(kinds::kBrushTrees, "trunk"),
    kDepth = WordIndex(kinds::kBrushTrees, "depth"),
    kTreeAngle = WordIndex(kinds::kBrushTrees, "angle"),
    kTreeRadius = WordIndex(kinds::kBrushTrees, "radius"),
    kTreeRed = WordIndex(kinds::kBrushTrees, "red"),
    kTreeOpacity = WordIndex(kinds::kBrushTrees, "opacity"),
    kTreeFixedColour = WordIndex(kinds::kBrushTrees, "fixed-colour"),
    kTreeHardness = WordIndex(kinds::kBrushTrees, "hardness"),
    kTreeSpacing = WordIndex(kinds::kBrushTrees, "spacing"),
    kShrink = WordIndex(kinds::kBrushTrees, "shrink"),
};

// Lines and knots share one hardness and one colour but have their own radii.
enum MeshWords {
    kMeshSeed = WordIndex(kinds::kBrushMesh, "seed"),
    kCell = WordIndex(kinds::kBrushMesh, "cell"),
    kJitter = WordIndex(kinds::kBrushMesh, "jitter"),
    kKnotRadius = WordIndex(kinds::kBrushMesh, "knot-radius"),
    kLineRadius = WordIndex(kinds::kBrushMesh, "line-radius"),
    kMeshRed = WordIndex(kinds::kBrushMesh, "red"),
    kMeshHardness = WordIndex(kinds::kBrushMesh, "hardness"),
    kMeshSpacing = WordIndex(kinds::kBrushMesh, "spacing"),
    kMeshOpacity = WordIndex(kinds::kBrushMesh, "opacity"),
};

// 2^(D+1) - 1 segments must fit the segment table of 2,048.
constexpr int32_t kMaxTreeDepth = 10;

// Degrees, measured from +y toward +x: from (5, 5) with length 10, angle 0 ends at (5, 15) and
// angle 90 at (15, 5).
TreeSegment Branch(int32_t x, int32_t y, int32_t length, int64_t angle) {
    const double a = static_cast<double>(angle) * kRadiansPerDegree;
    return {x, y, TruncToInt(x + length * std::sin(a)), TruncToInt(y + length * std::cos(a)), angle};
}

// Grid points of mesh row j: jittered around (i g, j g), closed by a copy of
// the first point one image width further on.
void JitterRow(Engine& e, int32_t j, int32_t cell, int32_t jitter, std::vector<Point>& row) {
    // For cell 32, jitter 4 and j = 1, point 2 gets x = 64 - 4 plus a draw of RandomBelow(e, 8),
    // then its y draw.
    const int32_t nx = static_cast<int32_t>(row.size()) - 1;
    for (int32_t i = 0; i < nx; ++i) {
        row[i].x = RandomBelow(e, 2 * jitter) + i * cell - jitter;
        row[i].y = RandomBelow(e, 2 * jitter) + j * cell - jitter;
    }
    // The closing point takes no draw and lies one image width right of point 0, so the row meets
    // itself across the tile.
    row[nx] = {row[0].x + e.width, row[0].y};
}

// The bottom row repeats the top one an image height further down, so the
// mesh tiles.
void ShiftRowDown(const Engine& e, const std::vector<Point>& top, std::vector<Point>& row) {
    // No draws: the last row's lower neighbour is row 0 one image height down, so its vertical
    // lines end on the next tile's top row.
    const size_t nx = row.size() - 1;
    for (size_t i = 0; i < nx; ++i) row[i] = {top[i].x, top[i].y + e.height};
    row[nx] = {row[0].x + e.width, row[0].y};
}

// Every point takes its draws before any line is drawn; drawing draws
// nothing, so generating row j + 1 just before drawing row j keeps the order
// while holding only three rows.
void DrawMesh(Brush& brush, const BrushTip& lineTip, const BrushTip& knotTip, int32_t cell, int32_t jitter) {
    Engine& e = brush.e;
    // Rounded down: width 100 and cell 32 give nx 3, points near 0, 32 and 64, and the closing
    // point near 100, so the last cell takes the spare pixels.
    const int32_t nx = e.width / cell;
    const int32_t ny = e.height / cell;
    // A cell larger than the image either way leaves no grid, and nothing is drawn.
    if (nx == 0 || ny == 0) return;
    std::vector<Point> first(nx + 1);
    std::vector<Point> lower(nx + 1);
    JitterRow(e, 0, cell, jitter, first);
    // A copy, so first still holds row 0 for ShiftRowDown after the swaps.
    std::vector<Point> upper = first;
    for (int32_t j = 0; j < ny && !brush.Exhausted(); ++j) {
        // Each point of the row: its two draws and the set-up of its lines.
        brush.Spend(int64_t{nx} * kWorkPerShape / 4);
        if (j + 1 < ny) {
            JitterRow(e, j + 1, cell, jitter, lower);
        } else {
            ShiftRowDown(e, first, lower);
        }
        // Each point draws only its rightward and downward lines, so each grid edge is drawn once
        // and the shifted copy of row 0 gets no lines or knots.
        for (int32_t i = 0; i < nx; ++i) {
            // Reset per point, since the previous point's knot left knotTip in place.
            brush.tip = &lineTip;
            BrushLine(brush, upper[i].x, upper[i].y, upper[i + 1].x, upper[i + 1].y);
            BrushLine(brush, upper[i].x, upper[i].y, lower[i].x, lower[i].y);
            // Knots go on after the lines that leave them, covering the joints.
            brush.tip = &knotTip;
            StampBrush(brush, upper[i].x, upper[i].y);
        }
        // The drawn row's buffer is reused for the next JitterRow.
        std::swap(upper, lower);
    }
}

}  // namespace

std::vector<TreeSegment> GrowTree(int32_t x, int32_t y, int32_t length, int64_t angle, int32_t depth,
                                  float shrink) {
    // The loop gives children to parents - 1 segments, so depth 3 yields 15 segments, depth 10
    // yields 2,047, and depth 0 only the trunk.
    const int32_t parents = int32_t{1} << depth;
    std::vector<TreeSegment> tree;
    tree.reserve(2 * static_cast<size_t>(parents) - 1);
    tree.push_back(Branch(x, y, length, angle));
    int32_t childLength = length;
    int32_t level = 0;
    // Heap order: the children of segment k land at 2k + 1 and 2k + 2, since pass i appends the
    // two children of tree[i - 1].
    for (int32_t i = 1; i < parents; ++i) {
        // Lengths shrink once per level, before parents 1, 2, 4, 8, ...
        if ((int32_t{1} << level) <= i) {
            childLength = TruncToInt(childLength / static_cast<double>(shrink));
            ++level;
        }
        const TreeSegment parent = tree[i - 1];
        // Children start 1/shrink along the parent, two thirds for shrink 1.5; the 64-bit
        // difference cannot overflow.
        const int32_t sx = TruncToInt((int64_t{parent.x2} - parent.x1) / static_cast<double>(shrink) + parent.x1);
        const int32_t sy = TruncToInt((int64_t{parent.y2} - parent.y1) / static_cast<double>(shrink) + parent.y1);
        tree.push_back(Branch(sx, sy, childLength, parent.angle + 45));
        tree.push_back(Branch(sx, sy, childLength, parent.angle - 45));
    }
    return tree;
}

void BrushWalks(Engine& e, Step& step) {
    ClampDeclared(e, step, kWalkLength);
    const auto blend = BeginBrushEffect(e, step, kWalkOpacity);
    if (!blend) return;
    const std::span<const int32_t> words = step.words;
    // Seeded first, so the same seed word repeats every walk; the draws below come in a fixed
    // order.
    SeedRandom(e, words[kWalkSeed]);
    const BrushTip tip = BuildBrush(e, words[kWalkRadius], HardnessFromWord(words[kWalkHardness]));
    Brush brush(e, tip, 1, step.tileable);
    brush.DrawInBands();

    const int32_t bound = words[kWalkLength];
    const int32_t wander = words[kWander];
    const bool fixedColour = words[kWalkFixedColour] != 0;
    for (int32_t i = 0; i < words[kWalkCount] && !brush.Exhausted(); ++i) {
        brush.Spend(kWorkPerShape);
        int32_t x = RandomStart(e, step.tileable, e.width, bound, bound / 2);
        int32_t y = RandomStart(e, step.tileable, e.height, bound, bound / 2);
        // Colour draws come after the start point, and only when needed.
        brush.paint = fixedColour ? FixedColour(words, kWalkRed) : StrokeColour(e, words, kWalkRed, kWalkFixedColour);
        // Drawn after the colour; each step then takes two draws for its spread and two for its
        // direction.
        const int32_t steps = RandomBelow(e, bound);
        for (int32_t s = 0; s < steps && !brush.Exhausted(); ++s) {
            brush.Spend(kWorkPerShape / 4);
            StampBrush(brush, x, y);
            const int32_t a = RandomBelow(e, wander);
            const int32_t b = RandomBelow(e, wander);
            // Never stays in place; ties go to -1, so walks drift up and left.
            x += RandomBelow(e, a + 1) > a / 2 ? 1 : -1;
            y += RandomBelow(e, b + 1) > b / 2 ? 1 : -1;
        }
    }
    // Reached even when the budget cut the walks short, so the stamps made so far still go through
    // LayDown and the blend.
    brush.LayDown();
    FinishBrushEffect(e, *blend);
}

void BrushDots(Engine& e, Step& step) {
    const auto blend = BeginBrushEffect(e, step, kDotOpacity);
    if (!blend) return;
    const std::span<const int32_t> words = step.words;
    SeedRandom(e, words[kDotSeed]);
    const BrushTip tip = BuildBrush(e, words[kDotRadius], HardnessFromWord(words[kDotHardness]));
    Brush brush(e, tip, 1, step.tileable);
    brush.DrawInBands();

    const int32_t margin = words[kDotRadius];
    for (int32_t i = 0; i < words[kDotCount] && !brush.Exhausted(); ++i) {
        brush.Spend(kWorkPerShape);
        // Colour is drawn before position and y before x; reordering these lines changes the dots
        // a seed gives.
        brush.paint = StrokeColour(e, words, kDotRed, kDotFixedColour);
        const int32_t y = RandomStart(e, step.tileable, e.height, margin, margin);
        const int32_t x = RandomStart(e, step.tileable, e.width, margin, margin);
        StampBrush(brush, x, y);
    }
    brush.LayDown();
    FinishBrushEffect(e, *blend);
}

void BrushTrees(Engine& e, Step& step) {
    ClampDeclared(e, step, kTrunk);
    const auto blend = BeginBrushEffect(e, step, kTreeOpacity);
    if (!blend) return;
    const std::span<const int32_t> words = step.words;
    SeedRandom(e, words[kTreeSeed]);
    const BrushTip tip = BuildBrush(e, words[kTreeRadius], HardnessFromWord(words[kTreeHardness]));
    Brush brush(e, tip, words[kTreeSpacing], step.tileable);
    brush.DrawInBands();

    const int32_t length = words[kTrunk];
    // Depth 10 already gives 2,047 segments; a negative depth leaves a lone trunk.
    const int32_t depth = std::clamp(words[kDepth], 0, kMaxTreeDepth);
    // Shrink word 50 gives 1.5, word 100 gives 1.0 and word 0 gives 2.0.
    const float shrink = static_cast<float>(static_cast<int32_t>(100 - int64_t{words[kShrink]}) * 0.01 + 1.0);
    for (int32_t i = 0; i < words[kTreeCount] && !brush.Exhausted(); ++i) {
        brush.Spend(kWorkPerShape);
        brush.paint = StrokeColour(e, words, kTreeRed, kTreeFixedColour);
        const int32_t x = RandomStart(e, step.tileable, e.width, length, length / 2);
        const int32_t y = RandomStart(e, step.tileable, e.height, length, length / 2);
        // Summed in 64 bits, so a large angle word cannot overflow.
        const int64_t angle = RandomBelow(e, 360) + int64_t{words[kTreeAngle]};
        const std::vector<TreeSegment> tree = GrowTree(x, y, length, angle, depth, shrink);
        // Each segment costs a sine, a cosine and two divisions.
        brush.Spend(kWorkPerShape / 2 * static_cast<int64_t>(tree.size()));
        // Trunk first, then each level in turn, in one colour.
        for (const TreeSegment& s : tree) BrushLine(brush, s.x1, s.y1, s.x2, s.y2);
    }
    brush.LayDown();
    FinishBrushEffect(e, *blend);
}

void BrushMesh(Engine& e, Step& step) {
    ClampDeclared(e, step, kCell);
    ClampDeclared(e, step, kJitter);
    const auto blend = BeginBrushEffect(e, step, kMeshOpacity);
    if (!blend) return;
    const std::span<const int32_t> words = step.words;
    SeedRandom(e, words[kMeshSeed]);
    // A cell size of 0 has no grid; scratch A is still blended.
    if (words[kCell] != 0) {
        // Both brushes built once: rebuilding them at every point gives the same tips.
        const float hardness = SignedHardnessFromWord(words[kMeshHardness]);
        // The line tip is also the Brush's starting tip; DrawMesh switches tips per point.
        const BrushTip lineTip = BuildBrush(e, words[kLineRadius], hardness);
        const BrushTip knotTip = BuildBrush(e, words[kKnotRadius], hardness);
        Brush brush(e, lineTip, words[kMeshSpacing], step.tileable);
        brush.DrawInBands();
        // Fixed colour, so no colour draws are taken.
        brush.paint = FixedColour(words, kMeshRed);
        DrawMesh(brush, lineTip, knotTip, words[kCell], words[kJitter]);
    }
    FinishBrushEffect(e, *blend);
}

}  // namespace vyx

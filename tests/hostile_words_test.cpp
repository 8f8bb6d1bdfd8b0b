// Every effect kind against hostile words: extreme values in each word, whole
// records of them, over tiny images, tileable or clipped, with and without
// layer buffers. Whatever the words, a run repeats to the same bytes, leaves
// the slack past the canvas and the layers alone, writes back only its
// clamped words and those within range, and keeps within its work budget,
// saying so when the budget cut it short; with a budget of one unit it stops
// at once and says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "effect_test_support.h"
#include "effects/effect_words.h"
#include "engine/script_format.h"

namespace {

struct Size {
    int32_t width;
    int32_t height;
};

// Single pixels, single rows and columns, odd sides; and one image on which
// the kinds that need 16 pixels each way (cells, kaleidoscope) draw.
constexpr Size kSizes[] = {{1, 1}, {2, 3}, {3, 2}, {7, 5}, {17, 1}, {1, 9}, {33, 17}};

// The embedded image of the image-record kinds: copied on 3 x 2, resampled
// on the other sizes.
constexpr Size kReference = {3, 2};

constexpr int32_t kExtremes[] = {
    0,       1,       -1,          2,          127,        128,       255,           256,       511,
    512,     523,     524,         65536,      1 << 20,    1 << 24,   1 << 30,       6553601,   -256,
    -65536,  -(1 << 20), -(1 << 24), -(1 << 30), -6553600, INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1,
};

// Whole records of hostile words, each drawn from its own seed.
constexpr uint32_t kFillSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8};

using Words = std::vector<std::pair<int, int32_t>>;

// Hostile words together that once needed care in one kind or another.
struct Combination {
    std::vector<int32_t> ids;
    Words words;
};
const Combination kCombinations[] = {
    {{1}, {{4, -5}}},
    {{1}, {{4, 3}, {6, INT32_MAX}, {7, INT32_MIN}, {8, INT32_MIN}, {17, INT32_MIN}, {18, INT32_MIN}}},
    {{2}, {{4, 3}, {5, -1}, {6, -1}, {18, 0}}},
    {{2}, {{4, 2}, {5, -1}, {6, -1}, {16, 1}, {7, -40}}},
    {{3}, {{4, 2}, {5, -1}, {6, -1}, {16, 1}, {18, INT32_MAX}}},
    {{4}, {{4, 4}, {5, INT32_MAX}, {6, INT32_MAX}, {7, INT32_MIN}, {8, 20}}},
    {{6, 45}, {{3, INT32_MIN}, {4, -1}, {5, -1}, {6, INT32_MIN}, {7, 0}}},
    {{6, 45}, {{3, INT32_MAX}, {4, INT32_MAX}, {5, 1}, {6, INT32_MAX}, {7, 0}}},
    {{6, 45}, {{3, INT32_MIN}, {4, 1}, {5, INT32_MIN}, {7, 1}}},
    {{6, 45}, {{3, INT32_MAX}, {4, 2}, {5, 2}, {7, -1}}},
    {{6, 45}, {{3, -361}, {4, -1}, {5, -1}, {6, -1}, {7, 1}}},
    {{6, 45}, {{3, -100000}, {4, 1}, {5, 1}, {6, 0}, {7, 0}}},
    {{11}, {{3, INT32_MIN}, {4, -1}, {5, INT32_MIN}, {6, INT32_MIN}, {7, INT32_MAX}, {8, -1}, {14, 2}}},
    {{11}, {{3, INT32_MAX}, {4, 1}, {5, 1}, {9, INT32_MIN}, {10, INT32_MAX}, {11, INT32_MIN}, {12, -1}, {14, 2}}},
    {{11}, {{4, 0}, {5, 1}, {6, INT32_MAX}, {13, 1}, {14, INT32_MIN}}},
    {{11}, {{4, 1}, {5, 0}, {7, INT32_MIN}, {13, -1}, {14, 0}, {12, 99}}},
    {{11}, {{4, INT32_MAX}, {5, INT32_MAX}, {6, 100000}, {9, 100000}, {12, 17}}},
    {{20}, {{4, INT32_MAX}, {5, 0}, {6, 1}, {14, 1}}},
    {{37}, {{4, 3}, {5, -1}, {6, INT32_MIN}, {7, -7}}},
    {{37}, {{4, 3}, {6, INT32_MAX}, {16, 100}}},
    {{43}, {{4, 20}, {5, INT32_MIN}}},
    {{43}, {{4, 20}, {5, -200}}},
    {{43}, {{4, 2}, {5, INT32_MAX - 10}}},
    {{43}, {{4, 1}, {5, INT32_MAX}, {14, 100}}},
    {{49}, {{3, 0}, {4, 0}, {5, -1}, {6, 0}}},
    {{49}, {{3, -1}, {4, -1}, {5, -1}, {6, 1}}},
    {{49}, {{3, 7}, {4, 1}, {5, 1}, {6, 7}}},
    {{49}, {{3, 1}, {4, 7}, {5, 0}, {6, 0}}},
    {{55}, {{11, 1}, {12, 2}}},
    {{56}, {{4, 300}, {5, 5}}},
    {{58}, {{4, 3}, {6, 10}, {7, INT32_MAX}, {19, INT32_MIN}}},
    {{58}, {{4, 3}, {6, 10}, {7, INT32_MIN}, {19, INT32_MAX}, {8, -1}}},
    {{59}, {{4, 1}, {5, -1}, {11, INT32_MIN}, {12, 0}, {6, 9}}},
    {{59}, {{4, 7}, {11, 99}, {12, INT32_MIN}}},
};

// Pairs of these alternate across the words of a record.
constexpr int32_t kPairValues[] = {0, 1, -1, 1 << 30, 6553601, -6553600, INT32_MIN, INT32_MIN + 1, INT32_MAX};

// Enough for ordinary words on these images; hostile counts and sizes run
// into it.
constexpr int64_t kBudget = 4096;
// A larger budget: a run whose bytes change with it was cut short.
constexpr int64_t kLargerBudget = 16 * kBudget;
// Effects ask for work before each piece of it (a stamp, a shape, a pass)
// and pay when it is done, so the last piece may overdraw the budget; none
// is larger than this (a curve of 256 points sampled 256 times).
constexpr int64_t kLargestPiece = int64_t{1} << 24;

constexpr uint8_t kCanary = 0xA5;
// The index the work report should name.
constexpr int32_t kRecordIndex = 3;

// The extremes and values tied to the image's sides, where clamps and loops
// turn; as many on every size.
std::vector<int32_t> ValuesFor(Size size) {
    std::vector<int32_t> values(std::begin(kExtremes), std::end(kExtremes));
    const int32_t w = size.width, h = size.height;
    for (int32_t v : {w - 1, w, w + 1, h - 1, h, h + 1, -w, -h, 2 * std::max(w, h)}) values.push_back(v);
    return values;
}

int32_t WordCount(int32_t id) { return vyx::FindEffectKind(id)->size / 4; }

// The parameter words of a kind, each given a value by `value(word)`.
template <typename ValueOf>
Words EveryWord(int32_t id, ValueOf value) {
    Words words;
    for (int32_t word = 3; word < WordCount(id); ++word) words.push_back({word, value(word)});
    return words;
}

// The records a kind meets on one image: each word alone at every value;
// every word at one extreme, and the extremes in turn across the words;
// pairs of values alternating; records filled at random, an extreme or any
// value by turns of the draw; and the kind's own combinations.
std::vector<Words> RecordsFor(int32_t id, Size size) {
    std::vector<Words> records = {{}};
    const std::vector<int32_t> values = ValuesFor(size);
    for (int32_t word = 0; word < WordCount(id); ++word) {
        if (word == 1 || word == 2) continue;  // the id and the disabled flag
        for (int32_t v : values) records.push_back({{word, v}});
    }
    constexpr size_t kCount = std::size(kExtremes);
    for (size_t k = 0; k < kCount; ++k) {
        records.push_back(EveryWord(id, [&](int32_t) { return kExtremes[k]; }));
        records.push_back(EveryWord(id, [&](int32_t word) { return kExtremes[(k + word) % kCount]; }));
    }
    for (int32_t a : kPairValues) {
        for (int32_t b : kPairValues) records.push_back(EveryWord(id, [&](int32_t word) { return word % 2 ? a : b; }));
    }
    for (uint32_t seed : kFillSeeds) {
        std::mt19937 rng(seed);
        records.push_back(EveryWord(id, [&](int32_t) {
            const uint32_t draw = rng();
            return rng() % 2 ? kExtremes[draw % kCount] : static_cast<int32_t>(draw);
        }));
    }
    for (const Combination& c : kCombinations) {
        if (std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end()) records.push_back(c.words);
    }
    return records;
}

// The default record with `words` replaced; image kinds carry their
// embedded image after the words.
vyx::Record RecordOf(int32_t id, const Words& words) {
    vyx::Record r = effecttest::RecordOf(id);
    if (vyx::CarriesImage(id)) {
        std::mt19937 rng(static_cast<uint32_t>(id));
        for (int i = 0; i < kReference.width * kReference.height; ++i) r.push_back(static_cast<int32_t>(rng()));
        r[0] = static_cast<int32_t>(r.size() * 4);
    }
    for (auto [word, value] : words) r[word] = value;
    return r;
}

// What a run leaves behind.
struct Outcome {
    std::vector<uint8_t> canvas;
    std::vector<std::vector<uint8_t>> layers;
    vyx::Record words;
    int64_t workLeft = 0;
    vyx::WorkReport report;

    bool SameImages(const Outcome& o) const { return canvas == o.canvas && layers == o.layers && words == o.words; }
};

// An engine of one size whose buffers and generator are put back to the same
// starting state before every run.
class Bench {
public:
    Bench(Size size, bool layers) : e(std::make_unique<vyx::Engine>()) {
        vyx::BuildLookupTables(e->tables);
        e->bufferCount = layers ? 2 : 0;
        EXPECT_TRUE(vyx::AllocateBuffers(*e, size.width, size.height));
        e->referenceWidth = kReference.width;
        e->referenceHeight = kReference.height;
        e->randomMode = layers ? 1 : 0;  // both generators
        vyx::SeedRandom(*e, 12345);
        random = e->random;
        bufferBytes = static_cast<size_t>(size.width + 4) * (size.height + 4) * 4;
        std::mt19937 rng(7);
        for (uint8_t* buffer : Buffers()) {
            std::vector<uint8_t> start(bufferBytes, kCanary);
            for (uint32_t i = 0; i < e->imageBytes; ++i) start[i] = static_cast<uint8_t>(rng());
            starts.push_back({buffer, std::move(start)});
        }
    }

    // Runs the record from the starting state with a budget of `budget` units.
    Outcome Run(const vyx::Record& record, bool tileable, int64_t budget) {
        Restore();
        e->workLimit = budget;
        vyx::StartRunWork(*e);
        e->runningRecord = kRecordIndex;
        Outcome out;
        out.words = record;
        vyx::RunEffect(*e, out.words, tileable);
        out.canvas = effecttest::Image(*e, e->canvas);
        for (int32_t k = 0; k < e->bufferCount; ++k) out.layers.push_back(effecttest::Image(*e, e->layers[k]));
        out.workLeft = e->drawingWorkLeft;
        out.report = e->workReport;
        return out;
    }

    // Empty when the slack of the canvas and the layers is as it was, else
    // the first buffer whose slack changed. The scratch buffers are the
    // effects' to use whole.
    std::string SlackProblem() const {
        for (int32_t k = 0; k <= e->bufferCount; ++k) {
            const uint8_t* b = starts[k].first;
            if (!std::all_of(b + e->imageBytes, b + bufferBytes, [](uint8_t c) { return c == kCanary; })) {
                return k == 0 ? std::string("canvas") : "layer " + std::to_string(k - 1);
            }
        }
        return {};
    }

    // True when the run left the canvas or a layer other than it found them.
    bool Drew(const Outcome& out) const {
        const auto changed = [&](const std::vector<uint8_t>& image, size_t k) {
            return !std::equal(image.begin(), image.end(), starts[k].second.begin());
        };
        bool drew = changed(out.canvas, 0);
        for (size_t k = 0; k < out.layers.size(); ++k) drew = drew || changed(out.layers[k], k + 1);
        return drew;
    }

private:
    // The canvas, the layers, then the scratch buffers.
    std::vector<uint8_t*> Buffers() const {
        std::vector<uint8_t*> buffers = {e->canvas};
        for (int32_t k = 0; k < e->bufferCount; ++k) buffers.push_back(e->layers[k]);
        for (uint8_t* scratch : {e->scratchA, e->scratchB, e->scratchC}) buffers.push_back(scratch);
        return buffers;
    }

    // Every buffer back to its starting bytes, and the generator as it was.
    void Restore() {
        for (auto& [buffer, bytes] : starts) std::memcpy(buffer, bytes.data(), bufferBytes);
        e->random = random;
    }

    std::unique_ptr<vyx::Engine> e;
    size_t bufferBytes = 0;
    std::vector<std::pair<uint8_t*, std::vector<uint8_t>>> starts;  // buffer, starting bytes
    vyx::RandomState random;
};

// A clamped word is a fixed point of its clamp.
bool InRange(const vyx::Clamp& clamp, int32_t value, Size size) {
    const int32_t high = vyx::BoundValue(clamp.high, size.width, size.height);
    const int32_t low = vyx::BoundValue(clamp.low, size.width, size.height);
    switch (clamp.kind) {
        case vyx::ClampKind::Signed: return value >= low && value <= high;
        case vyx::ClampKind::Unsigned: {
            int32_t clamped = value;
            if (static_cast<uint32_t>(clamped) > static_cast<uint32_t>(high)) clamped = high;
            if (static_cast<uint32_t>(clamped) < static_cast<uint32_t>(low)) clamped = low;
            return clamped == value;
        }
        case vyx::ClampKind::None: break;
    }
    return true;
}

// The gradient light clamps its size for the frame and radial shapes only.
bool ClampApplies(int32_t id, int32_t word, const vyx::Record& record) {
    constexpr int32_t kGradientLight = 48, kSize = 3, kShape = 11;
    return !(id == kGradientLight && word == kSize && static_cast<uint32_t>(record[kShape]) >= 2);
}

// Empty when the words written back are clamped ones, in range. A run that
// drew has clamped them all; one that left the images alone (its layer
// missing, its shape unknown) may have left them as they were.
std::string WordsProblem(int32_t id, const vyx::Record& before, const vyx::Record& after, Size size, bool drew) {
    if (after.size() != before.size()) return "the record changed size";
    for (size_t i = 0; i < after.size(); ++i) {
        const vyx::WordInfo* w = vyx::FindEffectWord(id, static_cast<int32_t>(i));
        const bool clamped = w && w->clamp.kind != vyx::ClampKind::None && ClampApplies(id, w->word, before);
        const bool kept = after[i] == before[i];
        if (clamped ? !InRange(w->clamp, after[i], size) && (drew || !kept) : !kept) {
            return "left word " + std::to_string(i) + " at " + std::to_string(after[i]) +
                   (clamped ? ", outside its clamp " + vyx::ClampText(w->clamp) : ", a word it does not clamp");
        }
    }
    return {};
}

// Empty when every property holds for the record, else what broke.
std::string Problem(int32_t id, Bench& bench, const vyx::Record& record, bool tileable, Size size) {
    const Outcome first = bench.Run(record, tileable, kBudget);
    const std::string slack = bench.SlackProblem();
    if (!slack.empty()) return "wrote into the slack past the image of the " + slack;
    if (first.workLeft < -kLargestPiece) {
        return "overdrew its " + std::to_string(kBudget) + " units by " + std::to_string(-first.workLeft);
    }
    if (first.report.cut && (first.report.record != kRecordIndex || first.report.effectId != id)) {
        return "the work report names record " + std::to_string(first.report.record) + ", effect " +
               std::to_string(first.report.effectId);
    }
    const std::string words = WordsProblem(id, record, first.words, size, bench.Drew(first));
    if (!words.empty()) return words;
    const Outcome second = bench.Run(record, tileable, kBudget);
    if (!second.SameImages(first) || second.workLeft != first.workLeft || second.report.cut != first.report.cut) {
        return "a second run from the same start gave other bytes";
    }
    if (!first.report.cut && !bench.Run(record, tileable, kLargerBudget).SameImages(first)) {
        return "a larger budget changed the bytes, yet the work report says nothing was cut";
    }
    return {};
}

// Empty when the record, given one unit of work, stopped before doing
// anything (its words, the buffers and the unit as they were) and the work
// report names it, else what it did.
std::string StopProblem(int32_t id, Bench& bench, const vyx::Record& record, bool tileable, Size) {
    const Outcome out = bench.Run(record, tileable, 1);
    if (!out.report.cut || out.report.record != kRecordIndex || out.report.effectId != id) {
        return "the work report does not name it as cut short";
    }
    if (out.workLeft != 1) return "spent " + std::to_string(1 - out.workLeft) + " of its one unit";
    if (out.words != record) return "wrote its words";
    if (bench.Drew(out)) return "drew";
    const std::string slack = bench.SlackProblem();
    if (!slack.empty()) return "wrote into the slack past the image of the " + slack;
    return {};
}

std::string Describe(int32_t id, Size size, bool layers, bool tileable, const Words& words) {
    std::ostringstream s;
    s << vyx::FindEffectKind(id)->name << " (" << id << ") on " << size.width << " x " << size.height
      << (tileable ? ", tileable" : ", clipped") << (layers ? ", with layers" : ", no layers");
    for (auto [word, value] : words) s << ", word " << word << " = " << value;
    return s.str();
}

// Where a record runs: its image, whether layer buffers exist, whether it
// is tileable.
struct Setting {
    size_t size;  // index into kSizes
    bool layers;
    bool tileable;
};

// The settings the records of a kind take in turn, so that each word meets
// every size, tileable and clipped, with and without layers.
std::vector<Setting> Settings() {
    std::vector<Setting> settings;
    for (bool tileable : {false, true}) {
        for (bool layers : {false, true}) {
            for (size_t size = 0; size < std::size(kSizes); ++size) settings.push_back({size, layers, tileable});
        }
    }
    return settings;
}

using ProblemCheck = std::string (*)(int32_t id, Bench& bench, const vyx::Record& record, bool tileable, Size size);

// Checks every record of the kind, each in its turn of the settings.
void ExpectNoProblem(int32_t id, ProblemCheck problem) {
    std::vector<std::vector<Words>> records;       // by size
    std::vector<std::unique_ptr<Bench>> benches;  // by size, then layers
    for (Size size : kSizes) {
        records.push_back(RecordsFor(id, size));
        for (bool layers : {false, true}) benches.push_back(std::make_unique<Bench>(size, layers));
    }
    const std::vector<Setting> settings = Settings();
    for (size_t i = 0; i < records[0].size(); ++i) {
        const Setting& s = settings[i % settings.size()];
        const Words& words = records[s.size][i];
        const Size size = kSizes[s.size];
        Bench& bench = *benches[2 * s.size + s.layers];
        ASSERT_EQ(problem(id, bench, RecordOf(id, words), s.tileable, size), "")
            << Describe(id, size, s.layers, s.tileable, words);
    }
}

class HostileWords : public testing::TestWithParam<int32_t> {};

TEST_P(HostileWords, RepeatStayInTheirBuffersClampAndKeepTheBudget) { ExpectNoProblem(GetParam(), Problem); }

TEST_P(HostileWords, StopAtOnceOnABudgetOfOneUnit) { ExpectNoProblem(GetParam(), StopProblem); }

// Test names from the kinds' script names: brush_strokes, ...
std::string KindName(const testing::TestParamInfo<int32_t>& info) {
    std::string name(vyx::FindEffectKind(info.param)->name);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, HostileWords, testing::Range(1, vyx::kEffectCount + 1), KindName);

}  // namespace

// The exactness net under every speed-up: a fixed set of scripts covering all
// 59 effect kinds, tileable and not, rendered on an oblong canvas over a
// varied picture and compared byte for byte with hashes stored from a known
// good build. Any change to any output byte shows up here, named by case.
//
// After a deliberate change of output, rewrite the stored hashes with
//   VYX_WRITE_RENDER_HASHES=1 ./build/tests/vyx_tests --gtest_filter='RenderSet.*'
// VYX_RENDER_HASHES_OUT=FILE writes this machine's hashes to FILE as well, so
// that builds for two machines can be compared line by line.
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "effect_test_support.h"
#include "engine/execute.h"
#include "engine/script_format.h"

namespace {

using Words = std::vector<std::pair<int, int32_t>>;

struct Script {
    std::string name;
    std::vector<std::pair<int32_t, Words>> steps;  // effect id and its replaced words
};

// Odd, unequal sides, so no row split or wrap lines up with a power of two.
constexpr int kWidth = 131;
constexpr int kHeight = 77;
// The image the image layers carry, at the reference size.
constexpr int kReferenceWidth = 37;
constexpr int kReferenceHeight = 23;

const std::string kHashFile = std::string(VYX_SOURCE_DIR) + "/tests/data/render_set.hashes";

// One-effect scripts: every id with its defaults and a few other words each.
std::vector<Script> OneEffectScripts() {
    const std::vector<std::pair<int32_t, std::vector<Words>>> table = {
        {1, {{}, {{3, 7}, {4, 30}, {7, 3}, {15, 1}, {16, 1}}}},
        {2, {{}, {{3, 5}, {6, 4}, {16, 1}, {14, 2}}}},
        {3, {{}, {{3, 9}, {16, 1}, {11, 128}}}},
        {4, {{}, {{3, 3}, {8, 2}, {15, 5}}}},
        {5, {{}, {{3, 11}, {4, 80}, {12, 0}}}},
        {6, {{}, {{3, 200}, {4, 3}, {5, 2}, {7, 0}}}},
        {7, {{}, {{3, 2}, {4, 1}}}},
        {8, {{}}},
        {9, {{{3, 180}}, {{3, 45}}}},
        {10, {{{3, 150}, {4, 80}, {5, 20}}}},
        {11, {{}, {{3, 4}, {4, 20}, {5, 12}, {13, 1}, {14, 2}}}},
        {12, {{{3, 1}}}},
        {13, {{}, {{3, 9}, {4, 5}, {5, 3}, {6, 1}, {7, 10}, {9, 0}}}},
        {14, {{}, {{3, 10}, {4, 7}, {7, 0}, {8, 1}}}},
        {15, {{{3, 128}, {4, 5}, {5, -3}, {6, 3}}, {{6, 11}, {7, 1}}}},
        {16, {{}, {{3, 40}, {4, 9}, {5, 0}, {6, 30}}}},
        {17, {{}, {{3, 3}, {4, 2}}}},
        {18, {{}, {{3, 10}, {4, 5}}}},
        {19, {{}, {{3, 40}, {4, 3}, {5, 2}}}},
        {20, {{}, {{3, 4}, {4, 20}, {13, 1}, {14, 1}}}},
        {21, {{}, {{4, 5}, {5, 3}, {6, 2}, {14, 1}}}},
        {22, {{}, {{3, 8}, {4, 1}, {5, 1}}}},
        {23, {{}, {{3, 4}, {4, 120}, {5, 60}, {7, 2}}}},
        {24, {{}, {{3, 3}, {4, 2}, {5, 60}, {6, 90}}}},
        {25, {{}, {{3, 2}}}},
        {26, {{}, {{3, 2}}}},
        {27, {{}, {{4, 3}, {5, 2}}}},
        {28, {{}, {{3, 300}, {4, 200}, {5, 100}}}},
        {29, {{}}},
        {30, {{}, {{3, 40}, {4, 150}, {5, 1}}}},
        {31, {{{3, 150}}, {{3, 60}}}},
        {32, {{}, {{3, 90}, {4, 150}, {5, 80}}}},
        {33, {{{3, 200}, {4, 2}, {5, 1}, {6, 5}, {7, 1}}}},
        {34, {{{3, 1}}}},
        {35, {{}, {{3, 80}, {4, 2}, {5, 4}}}},
        {36, {{}}},
        {37, {{}, {{3, 4}, {4, 10}, {7, 2}, {15, 1}}}},
        {38, {{{3, 7}, {4, -5}}}},
        {39, {{}, {{3, 3}, {4, 12}, {5, 1}}}},
        {40, {{}, {{4, 200}, {5, 3}, {6, -2}, {7, 1}}}},
        {41, {{{3, 1}}, {{4, 1}}, {{3, 1}, {4, 1}}}},
        {42, {{}, {{3, 5}, {4, 3}, {6, 1}}, {{6, 5}, {13, 1}}}},
        {43, {{}, {{3, 2}, {4, 60}, {5, 3}}}},
        {44, {{{3, 2}, {4, 1}, {5, -3}, {8, 4}}}},
        {45, {{}, {{3, 300}, {4, 3}, {5, 2}, {6, 9}, {7, 0}}}},
        {46, {{}, {{3, 4}, {4, 30}}}},
        {47, {{}, {{4, 150}, {7, 2}}}},
        {48, {{}, {{3, 30}, {11, 1}}, {{11, 2}}, {{10, 0}, {11, 3}}}},
        {49, {{}, {{3, 5}, {4, 3}, {5, 3}, {6, 1}}}},
        {50, {{{3, 150}, {4, 3}, {5, -2}, {7, 1}}, {{3, 70}}}},
        {51, {{{3, 30}}, {{3, -17}, {4, 130}}}},
        {52, {{}, {{3, 6}}}},
        {53, {{}, {{3, 3}, {8, 0}}}},
        {54, {{{3, 20}, {4, -10}}}},
        {55, {{}, {{3, 4}, {11, 1}, {12, 2}}, {{12, 0}}}},
        {56, {{}, {{3, 2}, {4, 5}, {5, 10}, {7, 1}}}},
        {57, {{}, {{3, 2}, {5, 0}}, {{3, 3}, {4, 80}, {5, 0}}, {{3, 9}}, {{3, 40}}, {{3, 200}}}},
        {58, {{}, {{3, 2}, {4, 3}, {5, 8}, {6, 4}}}},
        {59, {{}, {{3, 3}, {4, 20}, {5, 3}}}},
    };
    std::vector<Script> scripts;
    for (const auto& [id, variants] : table) {
        for (size_t v = 0; v < variants.size(); ++v) {
            scripts.push_back({"id" + std::to_string(id) + "-" + std::to_string(v), {{id, variants[v]}}});
        }
    }
    return scripts;
}

// Longer scripts, where effects feed each other and the layers.
std::vector<Script> ChainScripts() {
    return {
        {"photo-look", {{57, {{3, 2}, {5, 0}}}, {51, {{3, 30}}}, {36, {}}, {6, {}}, {50, {{3, 130}, {7, 1}}}}},
        {"layers", {{5, {}}, {12, {{3, 1}}}, {55, {{12, 2}}}, {15, {{3, 140}, {6, 9}}}, {34, {{3, 1}}}, {49, {}}}},
        {"textures", {{11, {}}, {20, {}}, {45, {}}, {23, {}}, {32, {{3, 120}}}, {27, {}}, {46, {}}}},
    };
}

// Scripts whose sines, cosines, exponentials and powers take arguments far
// from zero (angles of thousands of turns, long wave counts, steep curves):
// a mathematics library that rounds any of them differently shows here.
std::vector<Script> MathsScripts() {
    constexpr int32_t kMost = 2147483647;
    // Whole half turns in degrees: the sine is a tiny residual whose sign,
    // after truncation, moves a stroke's end by a pixel.
    constexpr int32_t kHalfTurns = 2147483520;
    return {
        {"maths-angles",
         {{51, {{3, kMost}, {4, 1}}},
          {46, {{3, 3}, {4, kHalfTurns + 90}}},
          {1, {{6, kHalfTurns}, {16, 1}}},
          {1, {{3, 77}, {6, kHalfTurns + 90}, {16, 1}}},
          {56, {{6, kHalfTurns - 360}, {9, 0}}},
          {58, {{7, kHalfTurns - 360}, {8, 6}, {17, 97}}}}},
        {"maths-waves",
         {{13, {{3, 131}, {4, 77}, {5, kMost}, {6, kMost - 18}, {7, 5}, {8, 3}}},
          {16, {{3, 4000}, {4, kMost}, {6, kMost}}},
          {14, {{3, 8}, {4, 6}, {5, 128}, {6, 130}, {8, 0}}},
          {24, {{3, kMost}, {4, kMost - 60}, {5, 200}, {6, 150}}}}},
        {"maths-light",
         {{6, {{3, 1000003}, {7, 1}}},
          {23, {{4, kMost}, {5, kMost - 7}}},
          {20, {}}}},
        {"maths-powers",
         {{9, {{3, 3777}}},
          {57, {{3, 12}, {4, 900000}}},
          {9, {{3, 13}}},
          {4, {{8, 9}, {17, 99}}}}},
    };
}

uint64_t Fnv1a(uint64_t hash, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3u;
    return hash;
}

// A varied picture with every byte, the fourth included, in play.
void FillPicture(vyx::Engine& e, uint8_t* buffer, uint32_t salt) {
    for (int y = 0; y < e.height; ++y) {
        uint32_t* row = e.pixelRow(buffer, y);
        for (int x = 0; x < e.width; ++x) {
            const uint32_t h =
                (static_cast<uint32_t>(x) * 0x9E3779B1u) ^ (static_cast<uint32_t>(y) * 0x85EBCA77u) ^ salt;
            const uint32_t smooth = ((x * 5 + y * 3) & 255) | (((x * y) >> 3 & 255) << 8) | (((x ^ y) * 7 & 255) << 16);
            row[x] = (x + y) % 7 == 0 ? h * 0xC2B2AE3Du : smooth | (h & 0xFF000000u);
        }
    }
}

vyx::Record RecordFor(int32_t id, const Words& words) {
    vyx::Record r = effecttest::RecordOf(id, words);
    if (vyx::CarriesImage(id)) {
        // The image follows the record's words.
        for (int j = 0; j < kReferenceWidth * kReferenceHeight; ++j) {
            r.push_back(static_cast<int32_t>(static_cast<uint32_t>(j) * 0x01030507u ^ 0x00406080u));
        }
    }
    return r;
}

// Runs the script over the picture on `threads` threads, every effect's rows
// split however small, and hashes the canvas and both layers.
uint64_t Render(const Script& script, bool tileable, int32_t threads = 1) {
    auto e = effecttest::MakeEngine(kWidth, kHeight);
    e->threads = threads;
    e->minParallelPixels = 0;
    vyx::ReleaseBuffers(*e);
    e->bufferCount = 2;
    EXPECT_TRUE(vyx::AllocateBuffers(*e, kWidth, kHeight));
    e->referenceWidth = kReferenceWidth;
    e->referenceHeight = kReferenceHeight;
    FillPicture(*e, e->canvas, 0);
    FillPicture(*e, e->layers[0], 0x51ED270Bu);
    FillPicture(*e, e->layers[1], 0x2545F491u);
    for (const auto& [id, words] : script.steps) {
        e->records.push_back(RecordFor(id, words));
        e->flags.push_back(tileable ? 1 : 0);
    }
    vyx::RunEffectList(*e);
    uint64_t hash = 0xcbf29ce484222325u;
    for (const uint8_t* b : {e->canvas, e->layers[0], e->layers[1]}) hash = Fnv1a(hash, b, e->imageBytes);
    return hash;
}

std::map<std::string, std::string> ReadHashes() {
    std::map<std::string, std::string> hashes;
    std::ifstream in(kHashFile);
    std::string name, hash;
    while (in >> name >> hash) hashes[name] = hash;
    return hashes;
}

std::string Hex(uint64_t v) {
    std::ostringstream s;
    s << std::hex << v;
    return s.str();
}

std::vector<Script> AllScripts() {
    std::vector<Script> all = OneEffectScripts();
    for (Script& s : ChainScripts()) all.push_back(std::move(s));
    for (Script& s : MathsScripts()) all.push_back(std::move(s));
    return all;
}

TEST(RenderSet, CoversEveryEffectKind) {
    std::set<int32_t> ids;
    for (const Script& s : OneEffectScripts()) ids.insert(s.steps[0].first);
    EXPECT_EQ(ids.size(), static_cast<size_t>(vyx::kEffectCount));
}

TEST(RenderSet, ImagesMatchStoredHashes) {
    const bool write = std::getenv("VYX_WRITE_RENDER_HASHES") != nullptr;
    const auto stored = ReadHashes();
    std::ostringstream out;
    for (const Script& s : AllScripts()) {
        for (bool tileable : {false, true}) {
            const std::string name = s.name + (tileable ? "-tiled" : "-clipped");
            const std::string hash = Hex(Render(s, tileable));
            out << name << ' ' << hash << '\n';
            if (write) continue;
            auto it = stored.find(name);
            ASSERT_NE(it, stored.end()) << name << " has no stored hash";
            EXPECT_EQ(hash, it->second) << name;
        }
    }
    if (write) std::ofstream(kHashFile) << out.str();
    if (const char* copy = std::getenv("VYX_RENDER_HASHES_OUT")) std::ofstream(copy) << out.str();
}

// Three and four threads split the 77 rows into bands of different sizes.
TEST(RenderSet, ImagesDoNotDependOnThreadCount) {
    for (const Script& s : AllScripts()) {
        for (bool tileable : {false, true}) {
            const uint64_t one = Render(s, tileable, 1);
            for (int32_t threads : {3, 4}) {
                EXPECT_EQ(Render(s, tileable, threads), one) << s.name << (tileable ? " tiled" : " clipped") << ", "
                                                             << threads << " threads";
            }
        }
    }
}

}  // namespace

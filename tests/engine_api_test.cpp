// Engines as values: many engines at once, a status and a reason for every
// failure, limits the caller sets, and loads that never read past the bytes.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/script_format.h"
#include "engine/vyx.h"
#include "library_fixture.h"
#include "script_builder.h"
#include "sanitizer.h"

namespace {

using vyxtest::ScriptBuilder;

struct EngineDeleter {
    void operator()(vyx_engine* e) const { vyx_engine_free(e); }
};
using EnginePtr = std::unique_ptr<vyx_engine, EngineDeleter>;

EnginePtr NewEngine() {
    EnginePtr e(vyx_engine_new());
    EXPECT_NE(e, nullptr);
    return e;
}

std::vector<uint8_t> ReadDemo(const std::string& name) {
    std::ifstream in(std::string(VYX_SOURCE_DIR) + "/demos/data/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const char* const kDemoScripts[] = {"cords.vys", "bricks2.vys", "ground3.vys", "inside_the_robot.vys",
                                    "molecular2.vys", "volumetric.vys"};

// The generators keep their state from run to run, as described; a fresh
// engine starts from the state the process-wide engine had at start.
void ForgetProcessHistory() { vyx::TheEngine().random = {}; }

// The described interface's image of a script at a size, from a fresh state.
std::vector<uint32_t> LegacyRender(const std::vector<uint8_t>& script, int32_t width, int32_t height) {
    ForgetProcessHistory();
    VYX_Initialize();
    EXPECT_EQ(VYX_LoadScriptFromMemory(script.data()), 1);
    EXPECT_EQ(VYX_InitBuffers_WH(width, height), 1);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    VYX_ExecuteScript(pixels.data());
    VYX_Finish();
    return pixels;
}

std::vector<uint32_t> EngineRender(vyx_engine* e, const std::vector<uint8_t>& script, int32_t width, int32_t height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    EXPECT_EQ(vyx_engine_load(e, script.data(), script.size()), VYX_STATUS_OK) << vyx_engine_last_error(e);
    EXPECT_EQ(vyx_engine_render(e, pixels.data(), width, height), VYX_STATUS_OK) << vyx_engine_last_error(e);
    return pixels;
}

// Eight engines on eight threads, each rendering its own scripts over and
// over, every image byte for byte the image the described interface gives.
TEST(EngineValues, EightEnginesOnEightThreadsGiveTheSingleThreadedBytes) {
    constexpr int32_t kWidth = 96, kHeight = 72;
    std::vector<std::vector<uint8_t>> scripts;
    std::vector<std::vector<uint32_t>> expected;
    for (const char* name : kDemoScripts) {
        scripts.push_back(ReadDemo(name));
        ASSERT_FALSE(scripts.back().empty()) << name;
        expected.push_back(LegacyRender(scripts.back(), kWidth, kHeight));
    }
    // Each thread's engine renders its scripts in its own order; a fresh
    // engine per render keeps every image independent of that order.
    constexpr int kThreads = 8, kRounds = 3;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                for (size_t k = 0; k < scripts.size(); ++k) {
                    const size_t s = (k + t) % scripts.size();
                    EnginePtr e(vyx_engine_new());
                    if (EngineRender(e.get(), scripts[s], kWidth, kHeight) != expected[s]) ++mismatches[t];
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// The engine forms give what the described calls give: a render at the
// script's size, an apply over a photo-sized image, and the two-step path.
TEST(EngineValues, RenderApplyAndExecuteMatchTheDescribedCalls) {
    const std::vector<uint8_t> script = ReadDemo("bricks2.vys");
    EnginePtr e = NewEngine();
    ASSERT_EQ(vyx_engine_load(e.get(), script.data(), script.size()), VYX_STATUS_OK);
    int32_t width = 0, height = 0;
    ASSERT_EQ(vyx_engine_script_size(e.get(), &width, &height), VYX_STATUS_OK);
    EXPECT_EQ(EngineRender(e.get(), script, width, height), LegacyRender(script, width, height));

    // Fresh engines on both sides: a run may draw from where the last one left the generators.
    e = NewEngine();
    ASSERT_EQ(vyx_engine_load(e.get(), script.data(), script.size()), VYX_STATUS_OK);
    std::vector<uint32_t> photo(120 * 80);
    for (size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<uint32_t>(i * 2654435761u) & 0x00FFFFFF;
    std::vector<uint32_t> described = photo, mine = photo;
    ForgetProcessHistory();
    VYX_Initialize();
    ASSERT_EQ(VYX_LoadScriptFromMemory(script.data()), 1);
    ASSERT_EQ(VYX_ExecuteScriptOnImage(described.data(), 120, 80), 1);
    VYX_Finish();
    ASSERT_EQ(vyx_engine_apply(e.get(), mine.data(), 120, 80), VYX_STATUS_OK);
    EXPECT_EQ(mine, described);

    std::vector<uint32_t> twoStep(static_cast<size_t>(width) * height);
    e = NewEngine();
    ASSERT_EQ(vyx_engine_load(e.get(), script.data(), script.size()), VYX_STATUS_OK);
    ASSERT_EQ(vyx_engine_init_buffers(e.get(), 0, 0), VYX_STATUS_OK);
    ASSERT_EQ(vyx_engine_execute(e.get(), twoStep.data()), VYX_STATUS_OK);
    EXPECT_EQ(twoStep, LegacyRender(script, width, height));
}

// A run that leaves its image in the engine gives, run after run, the pixels
// execute copies out: the first run on fresh buffers, which it need not
// clear, and the next ones on buffers it must.
TEST(EngineValues, RunLeavesTheImageExecuteWrites) {
    const std::vector<uint8_t> script = ReadDemo("volumetric.vys");
    EnginePtr copied = NewEngine(), kept = NewEngine();
    for (vyx_engine* e : {copied.get(), kept.get()}) {
        ASSERT_EQ(vyx_engine_load(e, script.data(), script.size()), VYX_STATUS_OK);
        EXPECT_EQ(vyx_engine_image(e), nullptr);
        EXPECT_EQ(vyx_engine_run(e), VYX_STATUS_CALL_ORDER);
        ASSERT_EQ(vyx_engine_init_buffers(e, 96, 64), VYX_STATUS_OK);
    }
    std::vector<uint32_t> pixels(96 * 64);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(vyx_engine_execute(copied.get(), pixels.data()), VYX_STATUS_OK);
        ASSERT_EQ(vyx_engine_run(kept.get()), VYX_STATUS_OK);
        const auto* image = static_cast<const uint32_t*>(vyx_engine_image(kept.get()));
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), image));
    }
    ASSERT_EQ(vyx_engine_clear(kept.get()), VYX_STATUS_OK);
    EXPECT_EQ(vyx_engine_image(kept.get()), nullptr);
}

// The apply path in steps: the image put in the buffers and run there gives
// what apply writes, for a script that reads the image; the caller's copy
// may go before the run; the run after starts clear; freed buffers hold no
// image; no script, no pixels or a size out of range are refused.
TEST(EngineValues, ImageSetInTheBuffersRunsAsApply) {
    const std::vector<uint8_t> script = ReadDemo("bricks2.vys");
    const int32_t width = 70, height = 45;
    std::vector<uint32_t> photo(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<uint32_t>(i * 2654435761u);
    std::vector<uint32_t> applied = photo;
    EnginePtr a = NewEngine(), e = NewEngine();
    ASSERT_EQ(vyx_engine_load(a.get(), script.data(), script.size()), VYX_STATUS_OK);
    ASSERT_EQ(vyx_engine_apply(a.get(), applied.data(), width, height), VYX_STATUS_OK);
    ASSERT_NE(applied, photo);

    EXPECT_EQ(vyx_engine_set_image(e.get(), photo.data(), width, height), VYX_STATUS_CALL_ORDER);
    ASSERT_EQ(vyx_engine_load(e.get(), script.data(), script.size()), VYX_STATUS_OK);
    EXPECT_EQ(vyx_engine_set_image(e.get(), nullptr, width, height), VYX_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(vyx_engine_set_image(e.get(), photo.data(), 0, height), VYX_STATUS_BAD_ARGUMENT);
    {
        std::vector<uint32_t> copy = photo;
        ASSERT_EQ(vyx_engine_set_image(e.get(), copy.data(), width, height), VYX_STATUS_OK);
    }
    ASSERT_EQ(vyx_engine_run(e.get()), VYX_STATUS_OK);
    const auto* image = static_cast<const uint32_t*>(vyx_engine_image(e.get()));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(std::equal(applied.begin(), applied.end(), image));

    // The next run is a render at that size.
    EnginePtr r = NewEngine();
    ASSERT_EQ(vyx_engine_load(r.get(), script.data(), script.size()), VYX_STATUS_OK);
    ASSERT_EQ(vyx_engine_init_buffers(r.get(), width, height), VYX_STATUS_OK);
    ASSERT_EQ(vyx_engine_run(r.get()), VYX_STATUS_OK);
    ASSERT_EQ(vyx_engine_run(e.get()), VYX_STATUS_OK);
    const auto* rendered = static_cast<const uint32_t*>(vyx_engine_image(r.get()));
    ASSERT_FALSE(std::equal(applied.begin(), applied.end(), rendered));  // the photo shows through
    EXPECT_TRUE(std::equal(rendered, rendered + photo.size(), static_cast<const uint32_t*>(vyx_engine_image(e.get()))));

    ASSERT_EQ(vyx_engine_free_buffers(e.get()), VYX_STATUS_OK);
    EXPECT_EQ(vyx_engine_image(e.get()), nullptr);
    EXPECT_EQ(vyx_engine_run(e.get()), VYX_STATUS_CALL_ORDER);
    EXPECT_EQ(vyx_engine_free_buffers(nullptr), VYX_STATUS_BAD_ARGUMENT);
}

struct HostileCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int status;
    const char* text;  // a part of the detailed text
};

std::vector<uint8_t> Truncate(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

std::vector<HostileCase> HostileCases() {
    const std::vector<uint8_t> good = ScriptBuilder(100, 301, 64, 48).record(1, {9}).record(8, {1}).bytes();
    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[4] = 'X';
    std::vector<uint8_t> hugeHeader = good;
    hugeHeader[0] = 200;
    return {
        {"empty", {}, VYX_STATUS_TRUNCATED, "ends at byte 0, inside the header"},
        {"wrong magic", wrongMagic, VYX_STATUS_BAD_HEADER, "\"VYS2\""},
        {"header size", hugeHeader, VYX_STATUS_BAD_HEADER, "says it is 200 bytes"},
        {"short header", Truncate(good, 50), VYX_STATUS_TRUNCATED, "ends at byte 50, inside the header"},
        {"short flags", Truncate(good, 101), VYX_STATUS_TRUNCATED, "inside the flag bytes"},
        {"short record", Truncate(good, good.size() - 2), VYX_STATUS_TRUNCATED, "inside record 1"},
        {"unknown id", ScriptBuilder(100, 301, 64, 48).record(1, {9}).record(1, {9}).record(77, {1}).bytes(),
         VYX_STATUS_UNKNOWN_EFFECT, "record 2: effect id 77 does not exist"},
        {"record size", ScriptBuilder(100, 301, 64, 48).record(1, {1}, 1, 1 << 20).bytes(), VYX_STATUS_BAD_RECORD,
         "record 0 ("},
        {"too wide", ScriptBuilder(100, 301, 80000, 100000).bytes(), VYX_STATUS_OVER_LIMIT, "80000 x 100000"},
        {"too tall", ScriptBuilder(100, 301, 10, 40000).bytes(), VYX_STATUS_OVER_LIMIT,
         "taller than the limit of 32768"},
        {"no size", ScriptBuilder(100, 301, 0, 10).bytes(), VYX_STATUS_BAD_ARGUMENT, "0 x 10 is not an image size"},
        {"records", ScriptBuilder(100, 301, 8, 8).recordCount(20000).bytes(), VYX_STATUS_OVER_LIMIT,
         "20000 records, more than the limit of 16384"},
        {"layers", ScriptBuilder(100, 301, 8, 8).bufferCount(300).bytes(), VYX_STATUS_OVER_LIMIT,
         "300 layer buffers"},
        {"negative count", ScriptBuilder(100, 301, 8, 8).recordCount(-1).bytes(), VYX_STATUS_BAD_HEADER,
         "-1 records"},
        {"damaged image", ScriptBuilder(100, 301, 2000, 2000).imageRecord(40, {}, {1, 2, 3, 4, 5, 6, 7, 8}, true).bytes(),
         VYX_STATUS_BAD_RECORD, "compressed image is damaged"},
        {"short image", ScriptBuilder(100, 301, 20, 20).imageRecord(40, {}, std::vector<uint8_t>(100), false).bytes(),
         VYX_STATUS_TRUNCATED, "inside the image of record 0"},
    };
}

TEST(EngineValues, EveryHostileScriptGetsItsStatusAndAReason) {
    EnginePtr e = NewEngine();
    for (const HostileCase& c : HostileCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vyx_engine_load(e.get(), c.bytes.data(), c.bytes.size()), c.status);
        EXPECT_NE(std::string(vyx_engine_last_error(e.get())).find(c.text), std::string::npos)
            << vyx_engine_last_error(e.get());
        int32_t count = -1;
        EXPECT_EQ(vyx_engine_record_count(e.get(), &count), VYX_STATUS_OK);
        EXPECT_EQ(count, 0);  // nothing of a refused script stays
        EXPECT_STRNE(vyx_status_text(c.status), vyx_status_text(-1));
    }
    EXPECT_STREQ(vyx_status_text(12345), "an unknown status");
}

TEST(EngineValues, CallsOutOfOrderAndBadArgumentsSayWhy) {
    EnginePtr e = NewEngine();
    uint32_t pixel = 0;
    int32_t value = 0;
    EXPECT_EQ(vyx_engine_render(e.get(), &pixel, 1, 1), VYX_STATUS_CALL_ORDER);
    EXPECT_EQ(vyx_engine_execute(e.get(), &pixel), VYX_STATUS_CALL_ORDER);
    EXPECT_EQ(vyx_engine_script_size(e.get(), &value, &value), VYX_STATUS_CALL_ORDER);
    EXPECT_EQ(vyx_engine_add_effect(e.get(), 60, 0), VYX_STATUS_UNKNOWN_EFFECT);
    ASSERT_EQ(vyx_engine_add_effect(e.get(), 1, 0), VYX_STATUS_OK);
    EXPECT_EQ(vyx_engine_get_word(e.get(), 1, 3, &value), VYX_STATUS_BAD_ARGUMENT);
    EXPECT_NE(std::string(vyx_engine_last_error(e.get())).find("record 1 does not exist"), std::string::npos);
    EXPECT_EQ(vyx_engine_get_word(e.get(), 0, 999, &value), VYX_STATUS_BAD_ARGUMENT);
    EXPECT_NE(std::string(vyx_engine_last_error(e.get())).find("no word 999"), std::string::npos);
    EXPECT_EQ(vyx_engine_render(e.get(), nullptr, 4, 4), VYX_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(vyx_engine_render(e.get(), &pixel, 0, 4), VYX_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(vyx_engine_render(e.get(), &pixel, 1, 1), VYX_STATUS_OK);
    EXPECT_STREQ(vyx_engine_last_error(e.get()), "");
    EXPECT_EQ(vyx_engine_load(nullptr, nullptr, 0), VYX_STATUS_BAD_ARGUMENT);
    vyx_engine_free(nullptr);
}

// A load whose bytes end at a page nobody may read: every prefix of a
// script is refused without a fault.
TEST(EngineValues, LoadNeverReadsPastTheBytes) {
    const std::vector<uint8_t> script = ScriptBuilder(100, 301, 32, 32)
                                            .record(1, {9})
                                            .imageRecord(47, {}, std::vector<uint8_t>(32 * 32 * 4, 7), false)
                                            .record(22, {1})
                                            .bytes();
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t span = (script.size() / page + 2) * page;
    auto* block = static_cast<uint8_t*>(mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(block, MAP_FAILED);
    uint8_t* guard = block + span - page;
    ASSERT_EQ(mprotect(guard, page, PROT_NONE), 0);
    EnginePtr e = NewEngine();
    for (size_t size = 0; size <= script.size(); ++size) {
        uint8_t* start = guard - size;
        std::memcpy(start, script.data(), size);
        const int status = vyx_engine_load(e.get(), start, size);
        EXPECT_EQ(status, size == script.size() ? VYX_STATUS_OK : VYX_STATUS_TRUNCATED) << size;
    }
    vyx_script_header header;
    std::memcpy(guard - 20, script.data(), 20);
    EXPECT_EQ(vyx_engine_read_header(e.get(), guard - 20, 20, &header), VYX_STATUS_TRUNCATED);
    uint8_t out[64];
    EXPECT_EQ(vyx_engine_read_memory(e.get(), out, 64), VYX_STATUS_TRUNCATED);
    munmap(block, span);
}

// Each limit refuses one past it and accepts it, and the refusal names it.
TEST(EngineValues, EachLimitRefusesOnePastItAndAcceptsIt) {
    EnginePtr e = NewEngine();
    vyx_limits defaults;
    ASSERT_EQ(vyx_engine_get_limits(e.get(), &defaults), VYX_STATUS_OK);
    EXPECT_EQ(defaults.max_height, 32768);
    EXPECT_EQ(defaults.max_records, 16384);
    EXPECT_EQ(defaults.max_layers, 256);
    EXPECT_LE(defaults.max_memory_bytes, int64_t{2} << 30);

    struct LimitCase {
        const char* name;
        void (*set)(vyx_limits&);
        std::vector<uint8_t> at;
        std::vector<uint8_t> past;
        const char* text;
    };
    const std::vector<LimitCase> cases = {
        {"width", [](vyx_limits& l) { l.max_width = 40; }, ScriptBuilder(100, 301, 40, 4).bytes(),
         ScriptBuilder(100, 301, 41, 4).bytes(), "wider than the limit of 40"},
        {"height", [](vyx_limits& l) { l.max_height = 30; }, ScriptBuilder(100, 301, 4, 30).bytes(),
         ScriptBuilder(100, 301, 4, 31).bytes(), "taller than the limit of 30"},
        {"pixels", [](vyx_limits& l) { l.max_pixels = 100; }, ScriptBuilder(100, 301, 10, 10).bytes(),
         ScriptBuilder(100, 301, 101, 1).bytes(), "more than the limit of 100"},
        {"records", [](vyx_limits& l) { l.max_records = 2; },
         ScriptBuilder(100, 301, 8, 8).record(1, {9}).record(1, {9}).bytes(),
         ScriptBuilder(100, 301, 8, 8).record(1, {9}).record(1, {9}).record(1, {9}).bytes(), "limit of 2"},
        {"layers", [](vyx_limits& l) { l.max_layers = 3; }, ScriptBuilder(100, 301, 8, 8).bufferCount(3).bytes(),
         ScriptBuilder(100, 301, 8, 8).bufferCount(4).bytes(), "limit of 3"},
        {"image bytes", [](vyx_limits& l) { l.max_image_bytes = 56 + 16 * 16 * 4; },
         ScriptBuilder(100, 301, 16, 16).imageRecord(40, {}, std::vector<uint8_t>(16 * 16 * 4), false).bytes(),
         ScriptBuilder(100, 301, 16, 17).imageRecord(40, {}, std::vector<uint8_t>(16 * 17 * 4), false).bytes(),
         "embedded images"},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        vyx_limits limits = defaults;
        c.set(limits);
        ASSERT_EQ(vyx_engine_set_limits(e.get(), &limits), VYX_STATUS_OK);
        EXPECT_EQ(vyx_engine_load(e.get(), c.at.data(), c.at.size()), VYX_STATUS_OK) << vyx_engine_last_error(e.get());
        EXPECT_EQ(vyx_engine_load(e.get(), c.past.data(), c.past.size()), VYX_STATUS_OVER_LIMIT);
        EXPECT_NE(std::string(vyx_engine_last_error(e.get())).find(c.text), std::string::npos)
            << vyx_engine_last_error(e.get());
    }

    // Memory: the buffers of a render (layers, canvas, one scratch) and the
    // script, 104 x 104 x 4 bytes each for a 100 x 100 image.
    const std::vector<uint8_t> script = ScriptBuilder(100, 301, 100, 100).record(1, {9}).bytes();
    vyx_limits limits = defaults;
    limits.max_memory_bytes = 3 * 104 * 104 * 4 + 4 * 16;
    ASSERT_EQ(vyx_engine_set_limits(e.get(), &limits), VYX_STATUS_OK);
    ASSERT_EQ(vyx_engine_load(e.get(), script.data(), script.size()), VYX_STATUS_OK);
    int32_t words = 0;
    ASSERT_EQ(vyx_engine_record_words(e.get(), 0, &words), VYX_STATUS_OK);
    limits.max_memory_bytes = 3 * 104 * 104 * 4 + 4 * words;
    ASSERT_EQ(vyx_engine_set_limits(e.get(), &limits), VYX_STATUS_OK);
    std::vector<uint32_t> pixels(100 * 100);
    EXPECT_EQ(vyx_engine_render(e.get(), pixels.data(), 100, 100), VYX_STATUS_OK) << vyx_engine_last_error(e.get());
    limits.max_memory_bytes -= 1;
    ASSERT_EQ(vyx_engine_set_limits(e.get(), &limits), VYX_STATUS_OK);
    EXPECT_EQ(vyx_engine_render(e.get(), pixels.data(), 100, 100), VYX_STATUS_OVER_LIMIT);
    EXPECT_NE(std::string(vyx_engine_last_error(e.get())).find("memory limit"), std::string::npos);

    limits = defaults;
    limits.max_height = 32769;
    EXPECT_EQ(vyx_engine_set_limits(e.get(), &limits), VYX_STATUS_BAD_ARGUMENT);
    limits = defaults;
    limits.max_layers = 0;
    EXPECT_EQ(vyx_engine_set_limits(e.get(), &limits), VYX_STATUS_BAD_ARGUMENT);
}

TEST(EngineValues, AWorkLimitCutIsAStatusWithTheImage) {
    EnginePtr e = NewEngine();
    ASSERT_EQ(vyx_engine_add_effect(e.get(), 1, 0), VYX_STATUS_OK);
    ASSERT_EQ(vyx_engine_set_work_limit(e.get(), 1), VYX_STATUS_OK);
    std::vector<uint32_t> pixels(64 * 64, 0xDEADBEEF);
    EXPECT_EQ(vyx_engine_render(e.get(), pixels.data(), 64, 64), VYX_STATUS_WORK_LIMIT);
    EXPECT_EQ(pixels[0], 0u);  // the incomplete image was handed over
    int32_t record = -2, id = -2;
    EXPECT_EQ(vyx_engine_work_report(e.get(), &record, &id), VYX_STATUS_WORK_LIMIT);
    EXPECT_EQ(record, 0);
    EXPECT_EQ(id, 1);
    EXPECT_NE(std::string(vyx_engine_last_error(e.get())).find("record 0"), std::string::npos);
}

// Runs `body` in a child process whose address space is limited to `bytes`;
// the child's exit status is body's result (0 for success).
int UnderAddressLimit(rlim_t bytes, int (*body)()) {
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Memory follows the data, not the claim: under a 1 GB address limit, small
// files claiming huge images are refused for what they are, and a run that
// cannot get its memory fails instead of passing for success.
TEST(EngineValues, MemoryFollowsTheDataUnderAnAddressLimit) {
    if (vyxtest::UnderSanitizer()) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    constexpr rlim_t kLimit = rlim_t{1} << 30;
    // A 23000 x 23000 image (2 GB) claimed by a damaged compressed stream.
    EXPECT_EQ(UnderAddressLimit(kLimit, [] {
                  EnginePtr e(vyx_engine_new());
                  vyx_limits l;
                  vyx_engine_get_limits(e.get(), &l);
                  l.max_image_bytes = l.max_memory_bytes = int64_t{4} << 30;
                  vyx_engine_set_limits(e.get(), &l);
                  std::vector<uint8_t> junk(4000);
                  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 37 + 11);
                  const auto script = ScriptBuilder(100, 301, 23000, 23000).imageRecord(40, {}, junk, true).bytes();
                  return vyx_engine_load(e.get(), script.data(), script.size()) == VYX_STATUS_BAD_RECORD ? 0 : 1;
              }),
              0);
    // 256 layers at 2048 x 2048 (4.3 GB): refused by the memory limit.
    EXPECT_EQ(UnderAddressLimit(kLimit, [] {
                  EnginePtr e(vyx_engine_new());
                  const auto script = ScriptBuilder(100, 301, 2048, 2048).bufferCount(256).record(1, {9}).bytes();
                  if (vyx_engine_load(e.get(), script.data(), script.size()) != VYX_STATUS_OK) return 1;
                  std::vector<uint32_t> pixels(2048 * 2048);
                  return vyx_engine_render(e.get(), pixels.data(), 2048, 2048) == VYX_STATUS_OVER_LIMIT ? 0 : 2;
              }),
              0);
    // Within the memory limit but beyond the address space: out of memory,
    // never a black image reported as done.
    EXPECT_EQ(UnderAddressLimit(kLimit, [] {
                  EnginePtr e(vyx_engine_new());
                  const auto script = ScriptBuilder(100, 301, 8000, 8000).bufferCount(2).record(1, {9}).bytes();
                  if (vyx_engine_load(e.get(), script.data(), script.size()) != VYX_STATUS_OK) return 1;
                  std::vector<uint32_t> pixels(8000 * 8000);
                  return vyx_engine_render(e.get(), pixels.data(), 8000, 8000) == VYX_STATUS_OUT_OF_MEMORY ? 0 : 2;
              }),
              0);
}

// The JPEG decoder in memory: the same pixels as the file reader, and a tiny
// damaged file claiming 16000 x 16000 refused at its first damage.
TEST(EngineValues, JpegInMemoryMatchesTheFileReaderAndStopsAtDamage) {
    const std::string path = std::string(VYX_SOURCE_DIR) + "/demos/data/flower.jpg";
    const std::vector<uint8_t> file = ReadDemo("flower.jpg");
    int32_t width = 0, height = 0;
    ASSERT_EQ(vyx_jpeg_size(file.data(), file.size(), &width, &height), VYX_STATUS_OK);
    std::vector<uint32_t> expected(static_cast<size_t>(width) * height);
    ASSERT_EQ(VYX_LoadJPGImage(path.c_str(), expected.data()), 1);
    EnginePtr e = NewEngine();
    vyx_image image{};
    ASSERT_EQ(vyx_engine_decode_jpeg(e.get(), file.data(), file.size(), VYX_JPEG_STOP_AT_DAMAGE, &image), VYX_STATUS_OK);
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    EXPECT_EQ(std::memcmp(image.pixels, expected.data(), expected.size() * 4), 0);
    vyx_image_free(&image);
    EXPECT_EQ(image.pixels, nullptr);

    // The first 2000 bytes, with the frame header's size set to 16000 x 16000.
    std::vector<uint8_t> damaged(file.begin(), file.begin() + 2000);
    for (size_t i = 0; i + 9 < damaged.size(); ++i) {
        if (damaged[i] == 0xFF && (damaged[i + 1] == 0xC0 || damaged[i + 1] == 0xC2)) {
            damaged[i + 5] = 16000 >> 8, damaged[i + 6] = 16000 & 0xFF;
            damaged[i + 7] = 16000 >> 8, damaged[i + 8] = 16000 & 0xFF;
            break;
        }
    }
    std::string messages;
    vyx_engine_set_message_hook(e.get(), [](const char*, const char* text, void* context) {
        *static_cast<std::string*>(context) += text;
    }, &messages);
    EXPECT_EQ(vyx_engine_decode_jpeg(e.get(), damaged.data(), damaged.size(), VYX_JPEG_STOP_AT_DAMAGE, &image),
              VYX_STATUS_JPEG_ERROR);
    EXPECT_NE(std::string(vyx_engine_last_error(e.get())).find("damaged JPEG"), std::string::npos);
    EXPECT_FALSE(messages.empty());
    EXPECT_EQ(image.pixels, nullptr);
    // A cut file at its own size is kept as far as it goes when damage is
    // allowed.
    const std::vector<uint8_t> cut(file.begin(), file.begin() + file.size() / 2);
    ASSERT_EQ(vyx_engine_decode_jpeg(e.get(), cut.data(), cut.size(), 0, &image), VYX_STATUS_OK);
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(std::memcmp(image.pixels, expected.data(), static_cast<size_t>(width) * 4), 0);
    vyx_image_free(&image);
}

class ProcessEngine : public vyxtest::LibraryTest {};

// After VYX_Finish nothing of the caller's script is read.
TEST_F(ProcessEngine, ReadMemoryAfterFinishReadsNothing) {
    std::vector<uint8_t> script = ScriptBuilder(100, 301, 8, 8).record(1, {9}).bytes();
    ASSERT_EQ(VYX_LoadScriptFromMemory(script.data()), 1);
    VYX_Finish();
    script.assign(script.size(), 0xEE);
    script.clear();
    script.shrink_to_fit();
    uint8_t out[4] = {1, 2, 3, 4};
    ReadMemory(out, 4);
    EXPECT_EQ(out[0], 1);
}

}  // namespace

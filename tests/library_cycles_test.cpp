// Thousands of load, run and finish cycles through the exported functions
// leave the heap as they found it. The sanitizer build's LeakSanitizer checks
// the same cycles for lost blocks when the process ends.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/vyx.h"
#include "fuzz/script_input.h"
#include "library_fixture.h"

namespace fs = std::filesystem;

namespace {

class LibraryCycles : public vyxtest::LibraryTest {};

// The script fuzz target's seeds: every effect kind, and the demo scripts,
// run on a black canvas and over a photo.
std::vector<std::vector<uint8_t>> SeedInputs() {
    std::vector<std::vector<uint8_t>> inputs;
    for (const auto& entry : fs::directory_iterator(fs::path(VYX_SOURCE_DIR) / "fuzz/corpus/script")) {
        std::ifstream f(entry.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    return inputs;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

// Freed blocks parked in malloc's per-thread cache still count as in use, so
// the total wanders by a few kilobytes from round to round unless the cache is
// off (CTest turns it off for this test).
bool ThreadCacheOff() {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables != nullptr && std::strstr(tunables, "glibc.malloc.tcache_count=0") != nullptr;
}

TEST_F(LibraryCycles, ThousandsOfCyclesLeaveTheHeapAsItWas) {
    ASSERT_TRUE(ThreadCacheOff()) << "run with GLIBC_TUNABLES=glibc.malloc.tcache_count=0";
    // The script target's engine runs on one thread: the heap measured is the
    // main arena's, and worker threads would allocate from arenas of their own.
    const std::unique_ptr<vyx_engine, void (*)(vyx_engine*)> engine(vyxfuzz::NewScriptEngine(), vyx_engine_free);
    const std::vector<std::vector<uint8_t>> inputs = SeedInputs();
    ASSERT_GE(inputs.size(), 59u);
    auto round = [&] {
        for (const std::vector<uint8_t>& input : inputs) {
            vyxfuzz::RunScriptInput(engine.get(), input.data(), input.size());
        }
    };
    // Containers reach their working capacity over the first rounds; a
    // container may still grow once later (a few dozen bytes), while one
    // block kept per cycle would add 32 KB over the cycles below.
    round();
    round();
    const size_t before = HeapInUse();
    const int rounds = 2000 / static_cast<int>(inputs.size()) + 1;
    for (int i = 0; i < rounds; ++i) round();
    EXPECT_LE(HeapInUse(), before + 1024);
}

}  // namespace

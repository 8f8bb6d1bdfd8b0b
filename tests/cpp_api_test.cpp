// The C++ face of the engines (engine/vyx.hpp): failures thrown with their
// status and the engine's reason, whole records read back, runs cut short
// handed over as such, and engines that move.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/vyx.hpp"
#include "script_builder.h"

namespace {

using vyx::api::Engine;
using vyx::api::Error;
using vyxtest::ScriptBuilder;

// The status and text `call` throws, or VYX_STATUS_OK when it throws none.
std::pair<int, std::string> Thrown(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& e) {
        return {e.status(), e.what()};
    }
    return {VYX_STATUS_OK, ""};
}

TEST(CppApi, FailuresCarryTheStatusAndTheEnginesReason) {
    Engine e;
    const std::vector<uint8_t> garbage = {'n', 'o', 't', ' ', 'a', ' ', 's', 'c', 'r', 'i', 'p', 't'};
    uint32_t pixel = 0;
    const struct {
        const char* name;
        std::function<void()> call;
        int status;
        const char* text;
    } cases[] = {
        {"not a script", [&] { e.Load(garbage.data(), garbage.size()); }, VYX_STATUS_BAD_HEADER, "\"VYS2\""},
        {"no buffers", [&] { e.Execute(&pixel); }, VYX_STATUS_CALL_ORDER, "no buffers"},
        {"unknown effect", [&] { e.AddEffect(60, 0); }, VYX_STATUS_UNKNOWN_EFFECT, "effect id 60 does not exist"},
        {"no such record", [&] { e.Word(0, 3); }, VYX_STATUS_BAD_ARGUMENT, "record 0 does not exist"},
    };
    for (const auto& c : cases) {
        const auto [status, text] = Thrown(c.call);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
    }
    // A moved-from engine refuses every call, with the status's own text.
    Engine moved = std::move(e);
    EXPECT_EQ(Thrown([&] { e.AddEffect(1, 0); }), std::make_pair(int{VYX_STATUS_BAD_ARGUMENT},
                                                                  std::string(vyx_status_text(VYX_STATUS_BAD_ARGUMENT))));
    EXPECT_NO_THROW(moved.AddEffect(1, 0));
}

// An image record's words come back whole, its pixels after its words.
TEST(CppApi, WordsOfAnImageRecordIncludeItsPixels) {
    const std::vector<uint8_t> image = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::vector<uint8_t> script = ScriptBuilder(100, 301, 2, 2).imageRecord(47, {}, image, false, 3).bytes();
    Engine e;
    e.Load(script.data(), script.size());
    ASSERT_EQ(e.RecordCount(), 1);
    const int32_t parameterWords = vyx::kImageRecordBytes / 4;
    EXPECT_EQ(e.RecordWords(0), parameterWords + 4);
    const std::vector<int32_t> words = e.Words(0);
    ASSERT_EQ(words.size(), size_t(parameterWords + 4));
    EXPECT_EQ(words[vyx::kRecordId], 47);
    EXPECT_EQ(std::memcmp(words.data() + parameterWords, image.data(), image.size()), 0);
    EXPECT_EQ(e.Words(0, parameterWords, 1), std::vector<int32_t>{0x04030201});
    EXPECT_EQ(e.Tileable(0), 3);
    const vyx_script_header header = e.ReadHeader(script.data(), script.size());
    EXPECT_EQ(header.width, 2);
    EXPECT_EQ(header.record_count, 1);
}

// A run the work limit cuts short is no failure: the image is handed over,
// the run reports false, and the cut names the record that stopped.
TEST(CppApi, ACutRunHandsOverItsImage) {
    Engine e;
    e.AddEffect(1, 1);
    e.SetTileable(0, 0);
    std::vector<uint32_t> whole(32 * 32), cut(32 * 32, 0xDEADBEEF);
    EXPECT_TRUE(e.Render(whole.data(), 32, 32));
    EXPECT_EQ(e.LastCut().record, -1);
    e.SetWorkLimit(1);
    EXPECT_FALSE(e.Render(cut.data(), 32, 32));
    EXPECT_EQ(cut[0], 0u);
    EXPECT_EQ(e.LastCut().record, 0);
    EXPECT_EQ(e.LastCut().effectId, 1);
    e.SetWorkLimit(0);
    e.InitBuffers(32, 32);
    EXPECT_TRUE(e.Execute(cut.data()));
    e.Clear();
    EXPECT_EQ(e.RecordCount(), 0);
}

}  // namespace

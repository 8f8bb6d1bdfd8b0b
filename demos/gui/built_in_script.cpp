#include "built_in_script.h"

#include <array>

#include "demos/script_bytes.h"

namespace vyxdemo {
namespace {

constexpr size_t kHeaderBytes = 92;
constexpr size_t kRecordBytes = 76 + 76 + 32 + 20 + 16 + 24 + 32 + 16 + 24;
constexpr size_t kScriptBytes = kHeaderBytes + kRecordBytes;

using ScriptWriter = vyxdemos::ScriptBytes<kScriptBytes>;

constexpr std::array<uint8_t, kScriptBytes> BuildScript() {
    ScriptWriter w;
    w.word(static_cast<int32_t>(kHeaderBytes));
    w.text("VYS2", 4);
    w.word(200);  // version: before flag bytes were stored
    w.word(9);    // records
    w.word(256);  // width
    w.word(256);  // height
    w.word(1);    // tileable flag of every record
    w.text("Written by the VYX team", 64);
    // Each record: size, effect id, disabled flag, then its words.
    w.words({76, 1, 0, 29886, 433, 44, 198, 1, 255, 172, 59, 255, 0, 0, 0, 1, 1, 50, 1});  // brush strokes
    w.words({76, 1, 0, 26761, 866, 36, 173, 1, 255, 143, 45, 255, 0, 0, 0, 1, 1, 50, 1});  // brush strokes
    w.words({32, 6, 0, 216, 3, 3, 28765, 0});                                              // swirl cells
    w.words({20, 7, 0, 0, 7});                                                             // blur
    w.words({16, 25, 0, 1});                                                               // dilate
    w.words({24, 39, 0, 21963, 37, 3});                                                    // noise warp
    w.words({32, 23, 0, 12, 237, 66, 0, 77});                                              // light relief
    w.words({16, 9, 0, 131});                                                              // gamma
    w.words({24, 10, 0, 157, 162, 151});                                                   // channel gains
    return w.bytes();
}

constexpr std::array<uint8_t, kScriptBytes> kScript = BuildScript();

}  // namespace

std::span<const uint8_t> BuiltInScript() { return kScript; }

}  // namespace vyxdemo

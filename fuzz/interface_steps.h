// The input of the interface fuzz target: steps of one operation byte (low
// four bits a Call, bit 4 the engine) followed by the call's own bytes.
// Shared by the target and the seed writer.
#pragma once
#include <cstdint>

namespace vyxfuzz {

enum class Call : uint8_t {
    kLoad,         // length (two bytes), script bytes
    kLoadFile,     // length, script bytes
    kAddEffect,    // id byte, tileable byte
    kSetWord,      // record byte, word value, value
    kReadWords,    // record byte, word value, first + 2 byte, count + 255 - words byte
    kSetTileable,  // record byte, flag byte
    kSetLimits,    // value, field byte
    kWorkLimit,    // length-sized units
    kRender,       // width + 1 byte, height + 1 byte
    kApply,        // width + 1 byte, height + 1 byte
    kTwoStep,      // how byte (low two bits buffers: 1 sized, 2 the script's, 3 sized holding an image, 0
                   // none; runs - 1 in the next five; top bit: the image left in the buffers), sizes, per
                   // run a word set
    kClear,
    kCursor,     // length byte read, length skipped
    kQuery,      // status byte
    kImageFile,  // odd byte: flags byte, length, JPEG bytes; even: width + 1, height + 1 (thirds), folder byte
    kDescribed,  // which byte, then that call's bytes
};

// A value: a byte below 24 picks one of the edge values, any other byte is
// followed by the word itself.
constexpr uint8_t kWordFollows = 255;

inline uint8_t Operation(Call call, int engine) {
    return static_cast<uint8_t>(static_cast<uint8_t>(call) | engine << 4);
}

}  // namespace vyxfuzz

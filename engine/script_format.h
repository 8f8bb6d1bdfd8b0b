// The stored form of a script (".vys"): a self-sized header, one tileable
// flag byte per record from version 300 on, then the records in run order.
// All words are 32-bit little-endian.
#pragma once
#include <array>
#include <cstdint>

namespace vyx {

// The header as words. A script stores 92, 96 or 100 bytes of it; a word
// beyond its own size reads 0.
enum HeaderWord : int {
    kHeaderSize,         // bytes stored, this word included; the flag bytes follow
    kHeaderMagic,
    kHeaderVersion,
    kHeaderRecordCount,
    kHeaderWidth,        // the script's image size, and the size of its embedded images
    kHeaderHeight,
    kHeaderDefaultFlag,  // low byte: every record's tileable flag when none are stored
    kHeaderComment,      // 64 bytes of text, unread by the engine
    kHeaderBufferCount = 23,  // layer buffers; 0 means 1
    kHeaderRandomMode,        // 1 generator A, anything else B
    kHeaderWords
};
constexpr int kHeaderBytes = kHeaderWords * 4;
constexpr int kMinHeaderBytes = 8;  // size and magic
constexpr int kCommentOffset = kHeaderComment * 4;
constexpr int kCommentBytes = (kHeaderBufferCount - kHeaderComment) * 4;
constexpr int32_t kScriptMagic = 0x32535956;  // "VYS2"
constexpr int32_t kFirstVersionWithFlagBytes = 300;

using ScriptHeader = std::array<int32_t, kHeaderWords>;

// The most the engine holds of a script: layer buffers, records, and image
// rows; and an image size it can hold at all, whose buffers (the image and
// its slack) it addresses with 32-bit byte offsets.
constexpr int kMaxLayers = 256;
constexpr int kMaxRecords = 16384;
constexpr int kMaxHeight = 32768;
constexpr bool IsUsableImageSize(int64_t width, int64_t height) {
    if (width < 1 || height < 1 || height > kMaxHeight) return false;
    return (width + 4) * (height + 4) * 4 <= INT32_MAX;
}

// The words every record starts with, stored and in memory. A stored
// ordinary record's size word counts its own bytes (the loader holds it at
// the kind's full size); parameters follow from word 3.
enum RecordWord : int { kRecordSize, kRecordId, kRecordDisabled, kFirstParameterWord };
// Read before the record's kind is known: the three words above and word 3.
constexpr int kRecordPrefixBytes = 16;

// An image record (ids 40 and 47) stores in word 3 the bytes of parameter
// words after it, and carries an image of the script's size after those
// words: raw, or compressed to as many bytes as its packed-length word says
// (0 for raw). In memory the words always fill kImageRecordBytes and the
// image follows them.
constexpr int kImageParameterBytesWord = 3;
constexpr int kPackedLengthWord = 13;
constexpr int32_t kImageRecordBytes = 56;
constexpr bool CarriesImage(int32_t id) { return id == 40 || id == 47; }

// The size at which a script's embedded images are stored: the script's own
// size, or the caller's image size when no script set one (effects added one
// by one).
struct ImageSize {
    int32_t width = 0;
    int32_t height = 0;
};
constexpr ImageSize ScriptSize(const ScriptHeader& header) { return {header[kHeaderWidth], header[kHeaderHeight]}; }
constexpr ImageSize ReferenceSize(const ScriptHeader& header, ImageSize callers) {
    return header[kHeaderWidth] != 0 ? ScriptSize(header) : callers;
}

}  // namespace vyx

// The commands that run scripts, with their options as parsed from the
// command line. Each returns the tool's exit status.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image_input.h"
#include "png_writer.h"

namespace vyx::tool {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the work failed, in whole or in part
constexpr int kExitUsage = 2;   // the command line is wrong
constexpr int kExitWorkLimit = 3;  // done, but the work limit cut a run short

// Prints "vyx COMMAND: message" on standard error and returns `status`.
int Fail(const std::string& command, const std::string& message, int status);

struct RenderOptions {
    std::string script;
    std::string output;
    std::string size;  // "WxH", or empty for the script's own size
    std::string workLimit;  // "N" or "none", or empty for the default
    std::string maxMemory;  // bytes ("4G"), "none", or empty for the default
    PngLevel pngLevel = PngLevel::kDefault;
    bool quiet = false;
    bool inPlace = false;  // the output may replace the script
};
int RunRender(const RenderOptions& options);

struct ApplyOptions {
    std::string script;
    std::vector<std::string> photos;
    std::string output;
    int jobs = 0;        // 0: one per core
    std::string format;  // empty: from -o FILE's extension, else png
    PngLevel pngLevel = PngLevel::kDefault;
    std::string shard;   // "K/N", or empty for all photos
    std::string workLimit;
    std::string maxMemory;
    bool quiet = false;
    bool timings = false;  // report the time spent per stage
    uint64_t maxPixels = kDefaultMaxPixels;  // photos larger are refused before decoding
    bool allowDamaged = false;               // use what a damaged JPEG decodes to, with a warning
    bool autoOrient = false;                 // turn JPEGs upright by their EXIF orientation
    bool inPlace = false;                    // results may replace their photos (or the script)
};
int RunApply(const ApplyOptions& options);

struct AnimateOptions {
    std::string script;
    int32_t record = 0;
    int32_t word = 0;
    int32_t step = 0;
    int32_t frames = 0;
    int32_t fps = 25;
    std::string output;
    std::string workLimit;
    std::string maxMemory;
    bool quiet = false;
    bool inPlace = false;  // the output may replace the script
};
int RunAnimate(const AnimateOptions& options);
// RunAnimate without the report: the exit status, and the reason in `error`.
// The script runs in an engine of its own, so any thread may call it.
int Animate(const AnimateOptions& options, std::string& error);
// Frame n (from 1) has the word raised by (n - 1) x step, wrapping as 32-bit.
int32_t WordOfFrame(int32_t base, int32_t step, int32_t frame);

int RunInfo(const std::string& script);

// "WxH" with both in 1 .. the engine's limits.
bool ParseSize(const std::string& text, int32_t& width, int32_t& height, std::string& error);

// "K/N" with 1 <= K <= N.
struct Shard {
    uint32_t index = 1;  // K
    uint32_t count = 1;  // N
};
bool ParseShard(const std::string& text, Shard& shard, std::string& error);
// The inputs of one shard: the inputs sorted by name without repeats, every
// N-th from the K-th on. The N shards together hold every input exactly once.
std::vector<std::string> SelectShard(std::vector<std::string> inputs, const Shard& shard);

}  // namespace vyx::tool

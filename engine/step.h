// The input an effect gets besides the engine's buffers and services.
#pragma once
#include <cstdint>
#include <span>

namespace vyx {

// One record as its effect sees it: all its words (0 the size, 1 the id,
// 2 the disabled flag, parameters from 3; image records carry their pixels
// after the parameters) and the record's tileable flag. An effect may write
// clamped values back into its words.
struct Step {
    std::span<int32_t> words;
    bool tileable = false;
};

}  // namespace vyx

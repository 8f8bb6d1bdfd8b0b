// The in-place smoothing shared by the smoothing filters and the block noise.
#pragma once
#include <cstdint>

namespace vyx {

struct Engine;

// Softens the image bytes of `buffer` in place, `passes` times (none when 0
// or negative). Every byte, the fourth included, becomes a mix of itself and
// its four neighbours; `tileable` (the record's flag) decides whether
// neighbours wrap around the edges or are replaced by the byte itself.
void SoftenBuffer(Engine& e, uint8_t* buffer, int32_t passes, bool tileable);

}  // namespace vyx

// The script that Vyxdemo carries in its own data.
#pragma once
#include <cstdint>
#include <span>

namespace vyxdemo {

// An old-form script (92-byte header, version 200, no flag bytes): 256 x 256,
// nine records, every record tileable through the header's default flag.
std::span<const uint8_t> BuiltInScript();

}  // namespace vyxdemo

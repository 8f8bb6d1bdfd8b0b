// The 18 blend modes by name: the value a record's blend word holds, and the
// name the tools show for it. The formulas are above each mode's function in
// compositor.cpp. Descriptions only, so the kind descriptions can share it.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace vyx {

enum class BlendMode : int32_t {
    Add,
    Average,
    Screen,
    SoftLight,
    Subtract,
    Difference,
    Multiply,
    Lighten,
    Darken,
    Overlay,
    Luminosity,
    Colour,
    Normal,
    And,
    Xor,
    Or,
    ReplaceWhereLit,
    FillWhereBlack,
};
constexpr int kBlendModeCount = 18;

struct BlendModeName {
    BlendMode mode;
    std::string_view name;
};

// Entry i names mode i.
constexpr std::array<BlendModeName, kBlendModeCount> kBlendModeNames = {{
    {BlendMode::Add, "add"},
    {BlendMode::Average, "average"},
    {BlendMode::Screen, "screen"},
    {BlendMode::SoftLight, "soft light"},
    {BlendMode::Subtract, "subtract"},
    {BlendMode::Difference, "difference"},
    {BlendMode::Multiply, "multiply"},
    {BlendMode::Lighten, "lighten"},
    {BlendMode::Darken, "darken"},
    {BlendMode::Overlay, "overlay"},
    {BlendMode::Luminosity, "luminosity"},
    {BlendMode::Colour, "colour"},
    {BlendMode::Normal, "normal"},
    {BlendMode::And, "and"},
    {BlendMode::Xor, "xor"},
    {BlendMode::Or, "or"},
    {BlendMode::ReplaceWhereLit, "replace where lit"},
    {BlendMode::FillWhereBlack, "fill where black"},
}};

constexpr bool NamesInModeOrder() {
    for (int i = 0; i < kBlendModeCount; ++i) {
        if (static_cast<int>(kBlendModeNames[i].mode) != i) return false;
    }
    return true;
}
static_assert(NamesInModeOrder(), "entry i of the blend names names mode i");

// The blend word's value as a mode, or false for values outside 0 .. 17
// (those leave the destination unchanged).
constexpr bool IsBlendMode(int32_t word) { return word >= 0 && word < kBlendModeCount; }

}  // namespace vyx

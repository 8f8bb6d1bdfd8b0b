// Running the effect list over the engine's buffers.
#pragma once
#include "engine.h"

namespace vyx {

// Runs every record in list order with its tileable flag.
void RunEffectList(Engine& e);
// Renders into the allocated buffers from a black canvas; no-op without buffers.
void ExecuteScript(Engine& e, uint8_t* destination);
// The same run, its image left in the canvas.
void RunScriptInCanvas(Engine& e);
// Buffers of the image's size with the image in the canvas: the next run
// works on it (as ExecuteScriptOnImage's does), later ones start clear.
bool HoldImage(Engine& e, const uint8_t* pixels, int32_t width, int32_t height);
// Runs the list over the caller's image at its own size, with buffers of
// that size for the one call.
bool ExecuteScriptOnImage(Engine& e, uint8_t* pixels, int32_t width, int32_t height);

}  // namespace vyx

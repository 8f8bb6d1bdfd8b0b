// Effect algorithms, one function per effect id; each reads its parameter
// words from `words` and draws into the engine's buffers.
#pragma once
#include <cstdint>

namespace vyx {

struct Engine;

// Buffer operations.
void ClearCanvas(Engine& e, int32_t* words);
void StoreCanvasInLayer(Engine& e, int32_t* words);
void CompositeLayerOntoCanvas(Engine& e, int32_t* words);
void HsvScale(Engine& e, int32_t* words);
void CompositeCanvasOntoLayer(Engine& e, int32_t* words);
void SwapCanvasAndLayer(Engine& e, int32_t* words);

// Brush shapes.
void BrushStrokes(Engine& e, int32_t* words);
void BrushCircles(Engine& e, int32_t* words);
void BrushRectangles(Engine& e, int32_t* words);
void BrushCurves(Engine& e, int32_t* words);

// Brush walks, dots, trees and mesh.
void BrushWalks(Engine& e, int32_t* words);
void BrushDots(Engine& e, int32_t* words);
void BrushTrees(Engine& e, int32_t* words);
void BrushMesh(Engine& e, int32_t* words);

// Grid patterns.
void GridPatterns(Engine& e, int32_t* words);

// Plasma clouds.
void PlasmaClouds(Engine& e, int32_t* words);

// Swirl and bulge cells.
void SwirlCells(Engine& e, int32_t* words);
void BulgeCells(Engine& e, int32_t* words);

// Noise octaves.
void NoiseOctaves(Engine& e, int32_t* words);

// Displacement warps.
void SineWarp(Engine& e, int32_t* words);
void BrightnessWarp(Engine& e, int32_t* words);
void Ripple(Engine& e, int32_t* words);

// Colour field.
void ColourField(Engine& e, int32_t* words);

// Generated overlays.
void GlowSpots(Engine& e, int32_t* words);
void BlockNoise(Engine& e, int32_t* words);
void WavePattern(Engine& e, int32_t* words);

// Height effects.
void HeightExtrude(Engine& e, int32_t* words);
void LightRelief(Engine& e, int32_t* words);

// Smoothing filters.
void Blur(Engine& e, int32_t* words);
void Sharpen(Engine& e, int32_t* words);
void ThresholdBand(Engine& e, int32_t* words);

// Neighbourhood filters.
void EdgeBrighten(Engine& e, int32_t* words);
void Dilate(Engine& e, int32_t* words);
void Erode(Engine& e, int32_t* words);
void Emboss(Engine& e, int32_t* words);

// Tone filters.
void Gamma(Engine& e, int32_t* words);
void ChannelGains(Engine& e, int32_t* words);
void TintedGreyscale(Engine& e, int32_t* words);
void Invert(Engine& e, int32_t* words);
void Contrast(Engine& e, int32_t* words);

// Rearrangements.
void MiniTiles(Engine& e, int32_t* words);
void QuadMirror(Engine& e, int32_t* words);

// Overlay layers.
void ImageLayer(Engine& e, int32_t* words);
void ImageLayer2(Engine& e, int32_t* words);
void GradientLight(Engine& e, int32_t* words);
void Border(Engine& e, int32_t* words);
// Draws the sw x sh source scaled bilinearly to a tw x th rectangle at
// (x, y) of a bw x bh buffer, clipped to it; writes bytes 0-2 only.
void DrawImageScaled(int32_t x, int32_t y, int32_t sw, int32_t sh, int32_t tw, int32_t th, int32_t bw, int32_t bh,
                     const uint8_t* source, uint8_t* destination);

// Colour streaks.
void ColourStreaks(Engine& e, int32_t* words);

// Resampling transforms.
void Zoom(Engine& e, int32_t* words);
void Rotate(Engine& e, int32_t* words);
void Shear(Engine& e, int32_t* words);

// Kaleidoscope.
void Kaleidoscope(Engine& e, int32_t* words);

// Pixel shifts and seams.
void ImageShift(Engine& e, int32_t* words);
void Mirror(Engine& e, int32_t* words);
void ChannelShift(Engine& e, int32_t* words);
void NoiseWarp(Engine& e, int32_t* words);
void SeamlessEdges(Engine& e, int32_t* words);

// Blur filters.
void MedianDenoise(Engine& e, int32_t* words);
void MotionBlur(Engine& e, int32_t* words);
void SoftBlur(Engine& e, int32_t* words);

}  // namespace vyx

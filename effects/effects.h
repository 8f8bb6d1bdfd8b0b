// Effect algorithms, one function per effect id, grouped by the folder (the
// family) their code lives in; each reads its parameter words from its step
// and draws into the engine's buffers.
#pragma once
#include <cstdint>

#include "engine/step.h"

namespace vyx {

struct Engine;

// effects/buffers/: canvas and layer buffers.
void ClearCanvas(Engine& e, Step& step);
void StoreCanvasInLayer(Engine& e, Step& step);
void CompositeLayerOntoCanvas(Engine& e, Step& step);
void HsvScale(Engine& e, Step& step);
void CompositeCanvasOntoLayer(Engine& e, Step& step);
void SwapCanvasAndLayer(Engine& e, Step& step);

// effects/brush/: brushes and procedural patterns.
// Brush shapes.
void BrushStrokes(Engine& e, Step& step);
void BrushCircles(Engine& e, Step& step);
void BrushRectangles(Engine& e, Step& step);
void BrushCurves(Engine& e, Step& step);

// Brush walks, dots, trees and mesh.
void BrushWalks(Engine& e, Step& step);
void BrushDots(Engine& e, Step& step);
void BrushTrees(Engine& e, Step& step);
void BrushMesh(Engine& e, Step& step);

// Grid patterns.
void GridPatterns(Engine& e, Step& step);

// Plasma clouds.
void PlasmaClouds(Engine& e, Step& step);

// Swirl and bulge cells.
void SwirlCells(Engine& e, Step& step);
void BulgeCells(Engine& e, Step& step);

// Noise octaves.
void NoiseOctaves(Engine& e, Step& step);

// effects/filters/: filters, warps and generated patterns.
// Displacement warps.
void SineWarp(Engine& e, Step& step);
void BrightnessWarp(Engine& e, Step& step);
void Ripple(Engine& e, Step& step);

// Colour field.
void ColourField(Engine& e, Step& step);

// Generated overlays.
void GlowSpots(Engine& e, Step& step);
void BlockNoise(Engine& e, Step& step);
void WavePattern(Engine& e, Step& step);

// Height effects.
void HeightExtrude(Engine& e, Step& step);
void LightRelief(Engine& e, Step& step);

// Smoothing filters.
void Blur(Engine& e, Step& step);
void Sharpen(Engine& e, Step& step);
void ThresholdBand(Engine& e, Step& step);

// Neighbourhood filters.
void EdgeBrighten(Engine& e, Step& step);
void Dilate(Engine& e, Step& step);
void Erode(Engine& e, Step& step);
void Emboss(Engine& e, Step& step);

// Tone filters.
void Gamma(Engine& e, Step& step);
void ChannelGains(Engine& e, Step& step);
void TintedGreyscale(Engine& e, Step& step);
void Invert(Engine& e, Step& step);
void Contrast(Engine& e, Step& step);

// Rearrangements.
void MiniTiles(Engine& e, Step& step);
void QuadMirror(Engine& e, Step& step);

// effects/transforms/: transforms, image layers and blurs.
// Overlay layers.
// Both image layer kinds draw with it; only their defaults differ.
void ImageLayer(Engine& e, Step& step);
void GradientLight(Engine& e, Step& step);
void Border(Engine& e, Step& step);

// Colour streaks.
void ColourStreaks(Engine& e, Step& step);

// Resampling transforms.
void Zoom(Engine& e, Step& step);
void Rotate(Engine& e, Step& step);
void Shear(Engine& e, Step& step);

// Kaleidoscope.
void Kaleidoscope(Engine& e, Step& step);

// Pixel shifts and seams.
void ImageShift(Engine& e, Step& step);
void Mirror(Engine& e, Step& step);
void ChannelShift(Engine& e, Step& step);
void NoiseWarp(Engine& e, Step& step);
void SeamlessEdges(Engine& e, Step& step);

// Blur filters.
void MedianDenoise(Engine& e, Step& step);
void MotionBlur(Engine& e, Step& step);
void SoftBlur(Engine& e, Step& step);

}  // namespace vyx

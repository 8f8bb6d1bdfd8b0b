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

}  // namespace vyx

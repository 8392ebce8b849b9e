#pragma once
// Triangles cut to the canvas before any drawing path sees them. A picture shown far larger
// than the screen (zoomed into, stretched across it) would otherwise arrive with corners tens
// of thousands of pixels away, and SDL's software renderer copies such a picture into a
// scratch picture as large as its whole destination before it clips: gigabytes for one quad.
//
// A parallelogram (every sprite, glyph and particle) stays one: it is trimmed along its own
// sides to the part that can reach the rectangle, texture coordinates with it, so every pixel
// samples the texture where it did and the CPU canvas keeps its fast path. Any other triangle
// is cut to the rectangle itself. Shapes inside the rectangle (to within a pixel) pass as they
// are.

#include <cstdint>
#include <vector>

#include "platform/canvas/SoftwareCanvas.h"

namespace fl {

// Appends to `out` the triangles (as indices into `vertices`) that draw what triangles
// `indices[0..count)` draw inside `clip`; new corners are appended to `vertices`.
void ClipToRect(CanvasRect clip, std::vector<CanvasVertex>& vertices, const uint32_t* indices,
                uint32_t count, std::vector<uint32_t>& out);

}  // namespace fl

#pragma once
// What a frame drawn on the CPU changed since the last one: the few rectangles of the target
// outside which every pixel comes out as it already is, so that a screen where little moves
// (a spinning emblem, a twinkling star, a clock's seconds) redraws only those.
//
// A frame is recorded as the pieces the canvas draws, in order: each shape of a batch with its
// picture and blend, except where the canvas composes shapes together rather than one over the
// other (a batch of soft smoke is one piece; big light is gathered into a layer that is laid
// over the picture at the next batch blended "over", so where anything blended "over" or any
// light changed, all light counts as changed). Two frames are lined up piece by piece in order;
// a piece of either frame with no equal in the other marks its box changed, unless a later piece
// that is in both (an opaque panel) hides it. Outside every such box, each pixel is drawn by the
// same pieces in the same order in both frames, or ends as the same piece hiding it: the same.

#include <cstdint>
#include <vector>

#include "platform/canvas/SoftwareCanvas.h"

namespace fl {

class FrameRecord;
std::vector<CanvasRect> ChangedRegions(const FrameRecord& before, const FrameRecord& after,
                                       const CanvasRect& bounds, size_t most, double wholeShare);

class FrameRecord {
 public:
  void Clear() { pieces_.clear(); }
  // One batch as the canvas draws it: `texture` (null: flat colour) blended `blend`, its
  // shapes over `vertices`.
  void AddBatch(const CanvasTexture* texture, BlendMode blend, const CanvasVertex* vertices,
                const CanvasShape* shapes, size_t count);
  size_t Pieces() const { return pieces_.size(); }

 private:
  friend struct RegionFinder;
  friend std::vector<CanvasRect> ChangedRegions(const FrameRecord&, const FrameRecord&,
                                                const CanvasRect&, size_t, double);
  enum class Kind : uint8_t { Plain, Over, Light };
  struct Piece {
    uint64_t hash;
    CanvasRect box;    // the pixels it can change
    CanvasRect hides;  // the pixels it covers whatever was under them (often none)
    Kind kind;         // Over: blended "over" (ends a gathering of light)
  };
  std::vector<Piece> pieces_;
};

// The rectangles (at most `most`, none overlapping another, inside `bounds`) that hold every
// pixel that can differ between a frame recorded as `before` and one recorded as `after`;
// none when they are the same. When the changes would cover more than `wholeShare` of
// `bounds` it is `bounds` alone: drawn in one piece, the whole is cheaper.
std::vector<CanvasRect> ChangedRegions(const FrameRecord& before, const FrameRecord& after,
                                       const CanvasRect& bounds, size_t most = 96,
                                       double wholeShare = 0.6);

}  // namespace fl

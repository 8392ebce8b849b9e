#include "platform/canvas/ChangedRegions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fl {

namespace {

// FNV-1a over the bytes that decide a piece's pixels.
struct Hasher {
  uint64_t h = 0xcbf29ce484222325ull;
  void Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  }
  template <typename T>
  void Value(const T& v) {
    Bytes(&v, sizeof v);
  }
};

int64_t Area(const CanvasRect& r) {
  return r.Empty() ? 0 : static_cast<int64_t>(r.x1 - r.x0) * (r.y1 - r.y0);
}

CanvasRect Intersect(const CanvasRect& a, const CanvasRect& b) {
  CanvasRect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
               std::min(a.y1, b.y1)};
  return r.Empty() ? CanvasRect{} : r;
}

// The pixels a shape's corners can touch, `spread` pixels wider each way (what the canvas
// gathers at a lower resolution reaches beyond the shape once smoothed).
CanvasRect BoxOf(float left, float top, float right, float bottom, int spread) {
  auto lo = [&](float v) { return static_cast<int>(std::floor(std::max(v, -1e8f))) - spread; };
  auto hi = [&](float v) { return static_cast<int>(std::ceil(std::min(v, 1e8f))) + spread; };
  return {lo(left), lo(top), hi(right), hi(bottom)};
}

// The tiles of `tile` pixels (counted from the corner of `bounds`) that `boxes` touch, joined
// into rectangles that do not overlap, cut to `bounds`.
std::vector<CanvasRect> Tiled(const std::vector<CanvasRect>& boxes, const CanvasRect& bounds,
                              int tile) {
  const int columns = (bounds.x1 - bounds.x0 + tile - 1) / tile;
  const int rows = (bounds.y1 - bounds.y0 + tile - 1) / tile;
  std::vector<uint8_t> marked(static_cast<size_t>(columns) * rows, 0);
  for (const CanvasRect& b : boxes) {
    const int c0 = (b.x0 - bounds.x0) / tile, c1 = (b.x1 - 1 - bounds.x0) / tile;
    const int r0 = (b.y0 - bounds.y0) / tile, r1 = (b.y1 - 1 - bounds.y0) / tile;
    for (int r = r0; r <= r1; ++r)
      std::fill(marked.begin() + r * columns + c0, marked.begin() + r * columns + c1 + 1, 1);
  }
  std::vector<CanvasRect> regions;  // in tiles while they are being joined
  std::vector<size_t> open;         // the regions that reach the row above
  for (int r = 0; r < rows; ++r) {
    std::vector<size_t> reaching;
    for (int c = 0; c < columns;) {
      if (!marked[r * columns + c]) {
        ++c;
        continue;
      }
      int end = c;
      while (end < columns && marked[r * columns + end]) ++end;
      size_t joined = regions.size();
      for (size_t o : open)
        if (regions[o].x0 == c && regions[o].x1 == end) joined = o;
      if (joined == regions.size())
        regions.push_back({c, r, end, r + 1});
      else
        regions[joined].y1 = r + 1;
      reaching.push_back(joined);
      c = end;
    }
    open = std::move(reaching);
  }
  for (CanvasRect& g : regions)
    g = {bounds.x0 + g.x0 * tile, bounds.y0 + g.y0 * tile,
         std::min(bounds.x1, bounds.x0 + g.x1 * tile),
         std::min(bounds.y1, bounds.y0 + g.y1 * tile)};
  return regions;
}

CanvasRect Union(const CanvasRect& a, const CanvasRect& b) {
  CanvasRect u = a;
  u.Cover(b);
  return u;
}

bool Overlap(const CanvasRect& a, const CanvasRect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Joins rectangles that do not overlap until there are at most `most`: of two neighbours in
// reading order, those whose union grows least; a union takes in any it comes to overlap.
void JoinUntil(std::vector<CanvasRect>& regions, size_t most) {
  auto reading = [](const CanvasRect& a, const CanvasRect& b) {
    return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0;
  };
  while (regions.size() > most) {
    std::sort(regions.begin(), regions.end(), reading);
    size_t best = 0;
    int64_t least = -1;
    for (size_t i = 0; i + 1 < regions.size(); ++i) {
      const int64_t grows =
          Area(Union(regions[i], regions[i + 1])) - Area(regions[i]) - Area(regions[i + 1]);
      if (least < 0 || grows < least) least = grows, best = i;
    }
    CanvasRect joined = Union(regions[best], regions[best + 1]);
    regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(best),
                  regions.begin() + static_cast<std::ptrdiff_t>(best) + 2);
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t i = 0; i < regions.size(); ++i)
        if (Overlap(joined, regions[i])) {
          joined = Union(joined, regions[i]);
          regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(i));
          grew = true;
          break;
        }
    }
    regions.push_back(joined);
  }
}

}  // namespace

void FrameRecord::AddBatch(const CanvasTexture* texture, BlendMode blend,
                           const CanvasVertex* vertices, const CanvasShape* shapes, size_t count) {
  const bool additive = blend == BlendMode::Additive;
  const uint64_t serial = texture ? texture->serial : 0;
  const Kind kind = additive ? Kind::Plain : Kind::Over;
  // Soft smoke is composed as one pile, and each pile laid over at once: the batch is one piece.
  const bool pile = texture && texture->soft && texture->white && !additive;
  const bool mayLight = texture && texture->white && additive;
  const bool mayCover = !additive && (!texture || (texture->opaque && !texture->white));
  const int lightEdge =
      (texture && texture->soft ? SoftwareCanvas::kSoftLightSize : SoftwareCanvas::kLightSize) - 2;
  Hasher batch;
  CanvasRect pileBox;
  for (size_t i = 0; i < count; ++i) {
    const CanvasShape& s = shapes[i];
    Hasher h;
    h.Value(serial);
    h.Value(blend);
    h.Value(s.parallelogram);
    for (uint32_t c : s.corner) h.Value(vertices[c]);
    if (pile) {
      batch.Value(h.h);
      pileBox.Cover(BoxOf(s.left, s.top, s.right, s.bottom, 2 * SoftwareCanvas::kSoftScale + 2));
      continue;
    }
    const bool light = mayLight && s.right - s.left >= lightEdge && s.bottom - s.top >= lightEdge;
    const int spread = light ? 2 * SoftwareCanvas::kLightScale + 2 : 1;
    Piece piece{
        h.h, BoxOf(s.left, s.top, s.right, s.bottom, spread), {}, light ? Kind::Light : kind};
    // An opaque upright rectangle in one solid colour hides what is under it, whatever that
    // was: every pixel whose centre it holds (a pixel in from its edges, to be sure).
    const CanvasVertex &p = vertices[s.corner[0]], &a = vertices[s.corner[1]],
                       &b = vertices[s.corner[2]];
    const bool upright = (a.x == p.x && b.y == p.y) || (a.y == p.y && b.x == p.x);
    if (mayCover && s.parallelogram && upright && p.a == 255) {
      auto in = [](float v) { return static_cast<int>(std::floor(std::max(v, -1e8f))) + 1; };
      auto out = [](float v) { return static_cast<int>(std::floor(std::min(v, 1e8f))) - 1; };
      piece.hides = {in(s.left), in(s.top), out(s.right), out(s.bottom)};
      if (piece.hides.Empty()) piece.hides = {};
    }
    pieces_.push_back(piece);
  }
  if (pile && count) pieces_.push_back({batch.h, pileBox, {}, Kind::Over});
}

struct RegionFinder {
  static constexpr size_t kLookAhead = 48;
  struct Changed {
    bool after;    // a piece of the new frame (else of the old one)
    size_t piece;  // its place there
    CanvasRect box;
  };
  std::vector<Changed> changed;
  std::vector<uint8_t> changedBefore, changedAfter;  // by piece
  int64_t area = 0;
  bool overChanged = false, lightChanged = false;

  void Mark(const std::vector<FrameRecord::Piece>& frame, size_t i, bool after,
            const CanvasRect& bounds) {
    const FrameRecord::Piece& p = frame[i];
    (after ? changedAfter : changedBefore)[i] = 1;
    overChanged = overChanged || p.kind == FrameRecord::Kind::Over;
    lightChanged = lightChanged || p.kind == FrameRecord::Kind::Light;
    CanvasRect r = Intersect(p.box, bounds);
    if (r.Empty()) return;
    changed.push_back({after, i, r});
    area += Area(r);
  }

  // Pieces of both frames lined up in order: a run of either with no equal in the other
  // (within a look-ahead) is changed.
  void LineUp(const std::vector<FrameRecord::Piece>& b, const std::vector<FrameRecord::Piece>& a,
              const CanvasRect& bounds, int64_t giveUpArea) {
    changedBefore.assign(b.size(), 0);
    changedAfter.assign(a.size(), 0);
    size_t i = 0, j = 0;
    while (i < b.size() && j < a.size() && area <= giveUpArea) {
      if (b[i].hash == a[j].hash) {
        ++i, ++j;
        continue;
      }
      size_t inAfter = 0, inBefore = 0;
      for (size_t k = j + 1; k < a.size() && k < j + kLookAhead && !inAfter; ++k)
        if (a[k].hash == b[i].hash) inAfter = k - j;
      for (size_t k = i + 1; k < b.size() && k < i + kLookAhead && !inBefore; ++k)
        if (b[k].hash == a[j].hash) inBefore = k - i;
      if (inAfter && (!inBefore || inAfter <= inBefore)) {
        for (; inAfter; --inAfter) Mark(a, j++, true, bounds);  // new pieces
      } else if (inBefore) {
        for (; inBefore; --inBefore) Mark(b, i++, false, bounds);  // pieces gone
      } else {
        Mark(b, i++, false, bounds);
        Mark(a, j++, true, bounds);
      }
    }
    for (; i < b.size(); ++i) Mark(b, i, false, bounds);
    for (; j < a.size(); ++j) Mark(a, j, true, bounds);
  }

  // Whether what changed there is hidden in its own frame by a later piece that did not
  // change: that piece covers it in both frames, and what comes after it is the same.
  bool Hidden(const Changed& c, const std::vector<FrameRecord::Piece>& frame,
              const std::vector<uint8_t>& changedThere) const {
    for (size_t k = c.piece + 1; k < frame.size(); ++k) {
      const CanvasRect& h = frame[k].hides;
      if (!changedThere[k] && !h.Empty() && h.x0 <= c.box.x0 && h.y0 <= c.box.y0 &&
          h.x1 >= c.box.x1 && h.y1 >= c.box.y1)
        return true;
    }
    return false;
  }
};

std::vector<CanvasRect> ChangedRegions(const FrameRecord& before, const FrameRecord& after,
                                       const CanvasRect& bounds, size_t most, double wholeShare) {
  if (bounds.Empty()) return {};
  const int64_t whole = Area(bounds);
  const auto giveUp = static_cast<int64_t>(static_cast<double>(whole) * wholeShare * 4);
  RegionFinder f;
  f.LineUp(before.pieces_, after.pieces_, bounds, giveUp);
  if (f.area > giveUp) return {bounds};
  // Light is laid over at the next batch blended "over": where one of those changed, light
  // that did not is laid over at another moment, summed with other light, and rounds another way.
  if (f.overChanged || f.lightChanged)
    for (bool inAfter : {false, true}) {
      const auto& frame = inAfter ? after.pieces_ : before.pieces_;
      for (size_t i = 0; i < frame.size(); ++i)
        if (frame[i].kind == FrameRecord::Kind::Light &&
            !(inAfter ? f.changedAfter : f.changedBefore)[i])
          f.Mark(frame, i, inAfter, bounds);
    }
  std::vector<CanvasRect> boxes;
  for (const RegionFinder::Changed& c : f.changed)
    if (!(c.after ? f.Hidden(c, after.pieces_, f.changedAfter)
                  : f.Hidden(c, before.pieces_, f.changedBefore)))
      boxes.push_back(c.box);
  if (boxes.empty()) return {};
  // The changed boxes are laid on a grid of tiles, and the tiles they touch joined into
  // rectangles: runs along each row of tiles, a run joined to the one under it when they
  // span the same columns. Many small changes (every star of the sky twinkling) make many
  // small rectangles; too many, and neighbours are joined, those that grow least first.
  const size_t fewest = std::max<size_t>(most, 1);
  for (int tile = 8; tile <= 128; tile *= 2) {
    std::vector<CanvasRect> regions = Tiled(boxes, bounds, tile);
    if (regions.size() > fewest * 4) continue;
    JoinUntil(regions, fewest);
    int64_t covered = 0;
    for (const CanvasRect& r : regions) covered += Area(r);
    if (static_cast<double>(covered) > static_cast<double>(whole) * wholeShare) break;
    return regions;
  }
  return {bounds};
}

}  // namespace fl

#include "platform/canvas/CanvasClip.h"

#include <algorithm>
#include <cmath>

namespace fl {

namespace {

// Shapes reaching at most this far beyond the rectangle are left whole.
constexpr double kSlack = 1.0;  // pixels

struct Bounds {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  void Add(const CanvasVertex& v) {
    x0 = std::min(x0, static_cast<double>(v.x)), x1 = std::max(x1, static_cast<double>(v.x));
    y0 = std::min(y0, static_cast<double>(v.y)), y1 = std::max(y1, static_cast<double>(v.y));
  }
  bool Within(const CanvasRect& r) const {
    return x0 >= r.x0 - kSlack && y0 >= r.y0 - kSlack && x1 <= r.x1 + kSlack && y1 <= r.y1 + kSlack;
  }
  bool Misses(const CanvasRect& r) const {
    return !(x0 < r.x1 && x1 > r.x0 && y0 < r.y1 && y1 > r.y0);
  }
};

uint8_t Byte(double v) {
  return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// The point a + (b - a) * f, everything carried along.
CanvasVertex Between(const CanvasVertex& a, const CanvasVertex& b, double f) {
  auto at = [f](double p, double q) { return p + (q - p) * f; };
  return {static_cast<float>(at(a.x, b.x)),
          static_cast<float>(at(a.y, b.y)),
          static_cast<float>(at(a.u, b.u)),
          static_cast<float>(at(a.v, b.v)),
          Byte(at(a.r, b.r)),
          Byte(at(a.g, b.g)),
          Byte(at(a.b, b.b)),
          Byte(at(a.a, b.a))};
}

// Corners p, a, b and a + b - p. Their (s, t) over the rectangle's corners, where a point
// is p + s (a - p) + t (b - p), bound the part of the parallelogram that can cover it.
void TrimParallelogram(const CanvasRect& clip, std::vector<CanvasVertex>& vertices, uint32_t o,
                       uint32_t s1, uint32_t s2, std::vector<uint32_t>& out) {
  const CanvasVertex p = vertices[o], a = vertices[s1], b = vertices[s2];
  const double e1x = a.x - p.x, e1y = a.y - p.y, e2x = b.x - p.x, e2y = b.y - p.y;
  const double det = e1x * e2y - e1y * e2x;
  if (!(std::fabs(det) > 1e-9) || !std::isfinite(det)) return;  // covers no pixel
  double sLo = 1e300, sHi = -1e300, tLo = 1e300, tHi = -1e300;
  for (double cx : {static_cast<double>(clip.x0), static_cast<double>(clip.x1)})
    for (double cy : {static_cast<double>(clip.y0), static_cast<double>(clip.y1)}) {
      double dx = cx - p.x, dy = cy - p.y;
      double s = (dx * e2y - dy * e2x) / det, t = (e1x * dy - e1y * dx) / det;
      sLo = std::min(sLo, s), sHi = std::max(sHi, s);
      tLo = std::min(tLo, t), tHi = std::max(tHi, t);
    }
  sLo = std::max(sLo, 0.0), sHi = std::min(sHi, 1.0);
  tLo = std::max(tLo, 0.0), tHi = std::min(tHi, 1.0);
  if (!(sLo < sHi && tLo < tHi)) return;
  auto at = [&](double s, double t) {
    auto mix = [&](double vp, double va, double vb) {
      return static_cast<float>(vp + s * (va - vp) + t * (vb - vp));
    };
    CanvasVertex v = p;
    v.x = mix(p.x, a.x, b.x), v.y = mix(p.y, a.y, b.y);
    v.u = mix(p.u, a.u, b.u), v.v = mix(p.v, a.v, b.v);
    return v;
  };
  const uint32_t first = static_cast<uint32_t>(vertices.size());
  // Corners in turn and split as a quad is made (DrawList::AddQuad): SDL's software renderer
  // copies such a quad as a rectangle, and draws any other order as triangles.
  vertices.push_back(at(sLo, tLo));
  vertices.push_back(at(sHi, tLo));
  vertices.push_back(at(sHi, tHi));
  vertices.push_back(at(sLo, tHi));
  for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) out.push_back(first + k);
}

// Sutherland-Hodgman against the rectangle's four sides, then a fan.
void CutTriangle(const CanvasRect& clip, std::vector<CanvasVertex>& vertices, const uint32_t* t,
                 std::vector<uint32_t>& out) {
  std::vector<CanvasVertex> poly = {vertices[t[0]], vertices[t[1]], vertices[t[2]]}, next;
  // Each side as: signed distance of a point inside (>= 0 keeps it).
  auto side = [&](int k, const CanvasVertex& v) -> double {
    switch (k) {
      case 0:
        return v.x - clip.x0;
      case 1:
        return clip.x1 - v.x;
      case 2:
        return v.y - clip.y0;
      default:
        return clip.y1 - v.y;
    }
  };
  for (int k = 0; k < 4 && !poly.empty(); ++k) {
    next.clear();
    for (size_t i = 0; i < poly.size(); ++i) {
      const CanvasVertex& cur = poly[i];
      const CanvasVertex& nxt = poly[(i + 1) % poly.size()];
      double dc = side(k, cur), dn = side(k, nxt);
      if (dc >= 0) next.push_back(cur);
      if ((dc >= 0) != (dn >= 0)) next.push_back(Between(cur, nxt, dc / (dc - dn)));
    }
    poly.swap(next);
  }
  if (poly.size() < 3) return;
  const uint32_t first = static_cast<uint32_t>(vertices.size());
  vertices.insert(vertices.end(), poly.begin(), poly.end());
  for (uint32_t i = 1; i + 1 < poly.size(); ++i) {
    out.push_back(first);
    out.push_back(first + i);
    out.push_back(first + i + 1);
  }
}

}  // namespace

void ClipToRect(CanvasRect clip, std::vector<CanvasVertex>& vertices, const uint32_t* indices,
                uint32_t count, std::vector<uint32_t>& out) {
  uint32_t i = 0;
  while (i + 3 <= count) {
    const uint32_t* t = indices + i;
    uint32_t o, s1, s2;
    const bool quad = i + 6 <= count && FindParallelogram(vertices.data(), t, o, s1, s2);
    const uint32_t n = quad ? 6 : 3;
    Bounds bounds;
    for (uint32_t k = 0; k < n; ++k) bounds.Add(vertices[t[k]]);
    i += n;
    if (bounds.Within(clip)) {
      out.insert(out.end(), t, t + n);
    } else if (bounds.Misses(clip)) {
      continue;
    } else if (quad) {
      TrimParallelogram(clip, vertices, o, s1, s2, out);
    } else {
      CutTriangle(clip, vertices, t, out);
    }
  }
}

}  // namespace fl

#pragma once
// Counts the flashes a sequence of frames shows, the way the accessibility guidelines for
// photosensitive viewers define them, so a designer can see whether a turn is safe to
// watch: at most three general flashes and three red flashes in any one second.
//
// A general flash is a pair of opposing changes in relative luminance (sRGB, linearised) of
// at least 0.1 where the darker end is below 0.8. A red flash is a pair of opposing changes
// of at least 20 in (R - G - B) * 320 (linear, negative counted as 0) whose redder end is a
// saturated red, R / (R + G + B) >= 0.8. Either counts only when the pixels changing
// together cover more than a quarter of some 10-degree field of view: a square window,
// WindowShare() of the canvas width on a side, slid over the whole picture (README: Tools
// for content, for how that size follows from a phone at a normal distance).
//
// Changes are followed pixel by pixel, so a light that rises over several frames is one
// change, not several small ones; pixels whose changes are at most kTogetherFrames apart
// count as changing together, since a yard light that washes over a varied backdrop crosses
// the threshold a frame apart here and there. Pixels that rise while as many beside them
// fall are taken for motion (a panel sliding in, a bright edge passing), not a flash: only
// the excess of one way over the other counts as the flashing area.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/render/Pixels.h"

namespace flash_check {

// The 10-degree field of view seen from kViewingCm covers a disc of this solid angle's
// area; laid over a phone canvas kCanvasWidthCm wide it is a square this share of the width.
inline constexpr double kViewingCm = 30.0;     // a phone held at a normal reading distance
inline constexpr double kCanvasWidthCm = 6.8;  // a 9:16 picture on a 5.5-inch phone screen
inline double WindowShare() {
  const double solidAngle =
      2.0 * 3.14159265358979 * (1.0 - std::cos(5.0 * 3.14159265358979 / 180.0));
  return std::sqrt(solidAngle) * kViewingCm / kCanvasWidthCm;
}

inline constexpr double kGeneralChange = 0.1;
inline constexpr double kDarkerBelow = 0.8;
inline constexpr double kRedChange = 20.0;
inline constexpr double kSaturatedRed = 0.8;
inline constexpr double kAreaShare = 0.25;
inline constexpr int kTogetherFrames = 3;
inline constexpr int kMostPerSecond = 3;

struct Worst {
  int flashes = 0;     // the most flashes in any one second
  int64_t frame = -1;  // the first frame of that second (-1: no flash at all)
};

struct Verdict {
  Worst general, red;
  int Flashes() const { return std::max(general.flashes, red.flashes); }
  int64_t Frame() const { return general.flashes >= red.flashes ? general.frame : red.frame; }
  bool Passed() const { return Flashes() <= kMostPerSecond; }
};

class FlashCounter {
 public:
  FlashCounter(int width, int height, int framesPerSecond = 60)
      : width_(width), height_(height), perSecond_(framesPerSecond) {
    side_ = std::clamp(static_cast<int>(std::lround(WindowShare() * width)), 1,
                       std::max(1, std::min(width, height)));
    step_ = std::max(1, side_ / 8);
    for (int y = 0;; y += step_) {
      int top = std::min(y, height - side_);
      for (int x = 0;; x += step_) {
        int left = std::min(x, width - side_);
        windows_.push_back({left, top});
        if (left == width - side_) break;
      }
      if (top == height - side_) break;
    }
    const size_t pixels = static_cast<size_t>(width) * height;
    general_.pixels.assign(pixels, {});
    red_.pixels.assign(pixels, {});
    for (Kind* k : {&general_, &red_}) {
      k->windows.assign(windows_.size(), {});
      for (auto& sum : k->sums) sum.assign(static_cast<size_t>(width + 1) * (height + 1), 0);
    }
  }

  int WindowSide() const { return side_; }

  // The next frame; one of another size is ignored.
  void Add(const fl::Pixels& frame) {
    if (frame.width != width_ || frame.height != height_) return;
    static const std::array<float, 256> linear = [] {
      std::array<float, 256> t{};
      for (int i = 0; i < 256; ++i) {
        double c = i / 255.0;
        t[i] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
      }
      return t;
    }();
    for (int y = 0; y < height_; ++y) {
      const uint8_t* row = frame.Row(y);
      for (int x = 0; x < width_; ++x) {
        const float r = linear[row[x * 4]], g = linear[row[x * 4 + 1]], b = linear[row[x * 4 + 2]];
        const size_t i = static_cast<size_t>(y) * width_ + x;
        const float luminance = 0.2126f * r + 0.7152f * g + 0.0722f * b;
        Follow(general_.pixels[i], luminance, false, kGeneralChange, /*red=*/false);
        const float sum = r + g + b;
        const bool saturated = sum > 0.0f && r / sum >= kSaturatedRed;
        Follow(red_.pixels[i], std::max(0.0f, (r - g - b) * 320.0f), saturated, kRedChange, true);
      }
    }
    for (Kind* k : {&general_, &red_}) Gather(*k);
    ++frame_;
  }

  Verdict Result() const { return {WorstOf(general_), WorstOf(red_)}; }

 private:
  // One pixel's signal: the extreme since its last counted change, and that change's way.
  struct Trace {
    float ref = 0, lo = 1e9f, hi = -1e9f;
    bool refSaturated = false, hiSaturated = false;
    int8_t way = 0;  // +1 the last change was a rise, -1 a fall, 0 none yet
    int64_t lastRise = -1000, lastFall = -1000;
  };
  struct WindowState {
    int8_t way = 0;
    std::vector<int64_t> changes;  // frames where the window as a whole changed
  };
  struct Kind {
    std::vector<Trace> pixels;
    std::vector<WindowState> windows;
    std::array<std::vector<uint32_t>, 2> sums;  // rising, falling: summed-area tables
  };
  struct Corner {
    int x, y;
  };

  // Whether a change between `darker` and `brighter` counts: for luminance the darker end
  // must be below 0.8, for red the redder end must be a saturated red.
  static bool Counts(float darker, bool brighterSaturated, bool red) {
    return red ? brighterSaturated : darker < kDarkerBelow;
  }

  void Follow(Trace& t, float v, bool saturated, double change, bool red) const {
    const float step = static_cast<float>(change);
    auto rise = [&] { t.way = 1, t.ref = v, t.refSaturated = saturated, t.lastRise = frame_; };
    auto fall = [&] { t.way = -1, t.ref = v, t.lastFall = frame_; };
    if (t.way == 0) {
      t.lo = std::min(t.lo, v);
      if (v > t.hi) t.hi = v, t.hiSaturated = saturated;
      if (v - t.lo >= step && Counts(t.lo, saturated, red))
        rise();
      else if (t.hi - v >= step && Counts(v, t.hiSaturated, red))
        fall();
    } else if (t.way > 0) {
      if (v > t.ref)
        t.ref = v, t.refSaturated = saturated;
      else if (t.ref - v >= step && Counts(v, t.refSaturated, red))
        fall();
    } else {
      if (v < t.ref)
        t.ref = v;
      else if (v - t.ref >= step && Counts(t.ref, saturated, red))
        rise();
    }
  }

  void Gather(Kind& k) {
    const int w1 = width_ + 1;
    for (int way = 0; way < 2; ++way) {
      std::vector<uint32_t>& sum = k.sums[way];
      for (int y = 0; y < height_; ++y) {
        uint32_t rowSum = 0;
        for (int x = 0; x < width_; ++x) {
          const Trace& t = k.pixels[static_cast<size_t>(y) * width_ + x];
          rowSum += frame_ - (way == 0 ? t.lastRise : t.lastFall) < kTogetherFrames ? 1u : 0u;
          sum[static_cast<size_t>(y + 1) * w1 + x + 1] =
              sum[static_cast<size_t>(y) * w1 + x + 1] + rowSum;
        }
      }
    }
    const int64_t enough = static_cast<int64_t>(kAreaShare * side_ * side_);
    for (size_t i = 0; i < windows_.size(); ++i) {
      const Corner c = windows_[i];
      auto area = [&](const std::vector<uint32_t>& s) {
        auto at = [&](int x, int y) { return s[static_cast<size_t>(y) * w1 + x]; };
        return at(c.x + side_, c.y + side_) - at(c.x, c.y + side_) - at(c.x + side_, c.y) +
               at(c.x, c.y);
      };
      WindowState& win = k.windows[i];
      // What rises where as much falls beside it is something moving, not a flash.
      const int64_t rising = area(k.sums[0]), falling = area(k.sums[1]);
      int8_t way = 0;
      if (win.way <= 0 && rising - falling > enough) way = 1;
      if (win.way >= 0 && falling - rising > enough) way = -1;
      if (way == 0) continue;
      win.way = way;
      win.changes.push_back(frame_);
    }
  }

  // Two opposing changes make one flash; the most in any second of any window.
  Worst WorstOf(const Kind& k) const {
    Worst worst;
    for (const WindowState& win : k.windows) {
      const auto& c = win.changes;
      for (size_t first = 0, last = 0; first < c.size(); ++first) {
        while (last < c.size() && c[last] < c[first] + perSecond_) ++last;
        const int flashes = static_cast<int>((last - first) / 2);
        if (flashes > worst.flashes ||
            (flashes == worst.flashes && flashes > 0 && c[first] < worst.frame))
          worst = {flashes, c[first]};
      }
    }
    return worst;
  }

  int width_, height_, perSecond_;
  int side_ = 1, step_ = 1;
  std::vector<Corner> windows_;
  Kind general_, red_;
  int64_t frame_ = 0;
};

}  // namespace flash_check

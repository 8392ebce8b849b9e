#include "app/Gallery.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/Autoplay.h"
#include "platform/device/Png.h"
#include "platform/device/Screenshot.h"
#include "platform/particles/ParticleSystems.h"
#include "platform/render/Fonts.h"
#include "play/PlayAreaLight.h"
#include "state/CrackerCatalogue.h"

namespace {

constexpr int kColumns = 13;
constexpr int kShrink = 3;    // the sheet shows each picture at a third of its size
constexpr int kLabel = 44;    // pixels under each picture for its label
constexpr int kGap = 8;       // between pictures
constexpr int kLabelPx = 17;  // letter size of the labels

int64_t LiveParticles(fl::Engine& engine) {
  auto* particles = engine.GetSystem<fl::ParticleSystems>();
  return particles ? static_cast<int64_t>(particles->LiveParticles()) : 0;
}

// How much a frame shows: its live particles, and the play area's light from the bursts,
// a full flash weighing as much as a hundred sparks (a cap gun's shot lights the scene
// without a spark).
double ShowOf(fl::Engine& engine) {
  auto* light = engine.FindObjectOfType<PlayAreaLight>();
  return static_cast<double>(LiveParticles(engine)) + (light ? 100.0 * light->Brightness() : 0.0);
}

// A box filter: every pixel of the result is the mean of a `k`×`k` block.
fl::Pixels Shrink(const fl::Pixels& src, int k) {
  fl::Pixels out(src.width / k, src.height / k);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      int sum[4] = {0, 0, 0, 0};
      for (int dy = 0; dy < k; ++dy) {
        const uint8_t* p = src.Row(y * k + dy) + static_cast<size_t>(x * k) * 4;
        for (int dx = 0; dx < k; ++dx)
          for (int c = 0; c < 4; ++c) sum[c] += p[dx * 4 + c];
      }
      uint8_t* q = out.Row(y) + static_cast<size_t>(x) * 4;
      for (int c = 0; c < 4; ++c) q[c] = static_cast<uint8_t>(sum[c] / (k * k));
    }
  return out;
}

void Fill(fl::Pixels& sheet, int x0, int y0, int w, int h, fl::Rgba c) {
  for (int y = std::max(0, y0); y < std::min(sheet.height, y0 + h); ++y)
    for (int x = std::max(0, x0); x < std::min(sheet.width, x0 + w); ++x) sheet.Set(x, y, c);
}

// `picture` at (x0, y0), opaque; dimmed by `keep` (0..255).
void Paste(fl::Pixels& sheet, const fl::Pixels& picture, int x0, int y0, int keep) {
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      fl::Rgba c = picture.At(x, y);
      sheet.Set(x0 + x, y0 + y,
                {static_cast<uint8_t>(c.r * keep / 255), static_cast<uint8_t>(c.g * keep / 255),
                 static_cast<uint8_t>(c.b * keep / 255), 255});
    }
}

// `text` with its top-left at (x0, y0), cut off at `maxWidth`.
void Letter(fl::Pixels& sheet, fl::Fonts& fonts, fl::FontFace face, const std::string& text, int x0,
            int y0, int maxWidth, fl::Rgba color) {
  fl::Coverage cov;
  if (!fonts.Draw(face, kLabelPx, 0, text, cov)) return;
  for (int y = 0; y < cov.h; ++y)
    for (int x = 0; x < std::min(cov.w, maxWidth); ++x) {
      float a = cov.a[static_cast<size_t>(y) * cov.w + x];
      if (a <= 0) continue;
      int sx = x0 + x, sy = y0 + y;
      if (sx < 0 || sy < 0 || sx >= sheet.width || sy >= sheet.height) continue;
      fl::Rgba under = sheet.At(sx, sy);
      auto mix = [a](uint8_t u, uint8_t v) {
        return static_cast<uint8_t>(static_cast<float>(u) * (1 - a) + static_cast<float>(v) * a);
      };
      sheet.Set(sx, sy, {mix(under.r, color.r), mix(under.g, color.g), mix(under.b, color.b), 255});
    }
}

}  // namespace

GalleryPicture PictureOf(int32_t number, const GalleryOptions& options) {
  GalleryPicture out;
  out.number = number;
  struct Seen {
    int64_t frame;
    double show;
    int64_t particles;
  };
  std::vector<Seen> seen;  // every frame of the turn, by its number
  int64_t lit = -1, report = -1;
  {
    fl::Engine engine(options.engine);
    if (!engine.GetResources().Exists("Crackers/" + std::to_string(number))) return out;
    AutoplayResult turn = Autoplay(engine, number, options.maxFrames, options.dt, [&](int64_t f) {
      seen.push_back({f, ShowOf(engine), LiveParticles(engine)});
    });
    lit = turn.report.value("ignitionFrame", int64_t{-1});
    report = turn.report.value("reportFrame", int64_t{-1});
  }
  // The show is over at the report: what follows is the well-done panel and its coins.
  size_t best = seen.size();
  for (size_t i = 0; i < seen.size(); ++i) {
    if (report >= 0 && seen[i].frame > report) break;
    if (seen[i].show > 0 && (best == seen.size() || seen[i].show > seen[best].show)) best = i;
  }
  if (best == seen.size()) {
    // With nothing lit at all, halfway from the ignition to the report.
    best = 0;
    if (lit >= 0 && report >= lit)
      while (best + 1 < seen.size() && seen[best].frame < (lit + report) / 2) ++best;
  }
  if (seen.empty()) return out;
  out.frame = static_cast<int64_t>(best);
  out.particles = seen[best].particles;
  fl::Engine engine(options.engine);
  fl::Screenshot shot(options.width, options.height);
  if (!shot.Ok()) return out;
  int64_t frame = -1;
  // Pictures are made ready a few at a time, as on a player's screen: drawing now and then
  // on the way, and every frame just before, has what the frame shows ready when it comes.
  Autoplay(engine, number, out.frame + 1, options.dt, [&](int64_t) {
    ++frame;
    if (frame % 10 == 0 || frame + 30 >= out.frame) {
      shot.Render(engine);
      shot.Prepare(engine, 8);
    }
  });
  out.picture = shot.Picture();
  return out;
}

fl::Pixels ContactSheet(const std::vector<GalleryPicture>& pictures, fl::Engine& engine) {
  int cellW = 0, cellH = 0;
  for (const GalleryPicture& p : pictures) {
    cellW = std::max(cellW, p.picture.width / kShrink);
    cellH = std::max(cellH, p.picture.height / kShrink);
  }
  if (cellW == 0) cellW = 180, cellH = 320;
  const int columns = std::min<int>(kColumns, std::max<size_t>(pictures.size(), 1));
  const int rows = (static_cast<int>(pictures.size()) + columns - 1) / columns;
  fl::Pixels sheet(kGap + columns * (cellW + kGap), kGap + rows * (cellH + kLabel + kGap));
  Fill(sheet, 0, 0, sheet.width, sheet.height, {24, 20, 30, 255});
  std::shared_ptr<fl::Fonts> fonts = engine.Service<fl::Fonts>();
  for (size_t i = 0; i < pictures.size(); ++i) {
    const GalleryPicture& p = pictures[i];
    int x = kGap + static_cast<int>(i % columns) * (cellW + kGap);
    int y = kGap + static_cast<int>(i / columns) * (cellH + kLabel + kGap);
    if (p.picture.Empty())
      Fill(sheet, x, y, cellW, cellH, {40, 36, 48, 255});
    else
      Paste(sheet, Shrink(p.picture, kShrink), x, y, 255);
    if (!fonts) continue;
    fl::Rgba text = p.picture.Empty() ? fl::Rgba{120, 116, 128, 255} : fl::Rgba{255, 236, 200, 255};
    Letter(sheet, *fonts, fl::FontFace::Bold, std::to_string(p.number), x + 2, y + cellH + 2, cellW,
           {255, 196, 80, 255});
    Letter(sheet, *fonts, fl::FontFace::Regular, p.name, x + 2, y + cellH + 2 + kLabelPx + 3,
           cellW - 4, text);
  }
  return sheet;
}

bool WriteGallery(const std::string& dir, const GalleryOptions& options, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    error = "cannot make the folder '" + dir + "'" + (ec ? ": " + ec.message() : "");
    return false;
  }
  fl::Engine lettering(options.engine);
  const CrackerCatalogue& catalogue = Catalogue(lettering);
  std::vector<GalleryPicture> pictures;
  for (const CatalogueEntry& entry : catalogue.Entries()) {
    GalleryPicture p = PictureOf(entry.number, options);
    p.name = entry.name;
    const std::string file =
        (std::filesystem::path(dir) / (std::to_string(p.number) + ".png")).string();
    if (p.picture.Empty()) {
      if (options.log)
        options.log("gallery: cracker " + std::to_string(p.number) + " has no asset yet; skipped");
    } else {
      if (!fl::SavePng(p.picture, file, error)) return false;
      if (options.log)
        options.log("gallery: " + file + " (frame " + std::to_string(p.frame) + ", " +
                    std::to_string(p.particles) + " live particles)");
    }
    pictures.push_back(std::move(p));
  }
  const std::string sheet = (std::filesystem::path(dir) / "contact-sheet.png").string();
  if (!fl::SavePng(ContactSheet(pictures, lettering), sheet, error)) return false;
  if (options.log) options.log("gallery: " + sheet);
  return true;
}

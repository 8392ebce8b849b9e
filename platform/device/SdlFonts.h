#pragma once
// The device backend's fonts: DejaVu Sans and DejaVu Sans Bold through SDL_ttf, each face
// opened once per pixel size and kept while the fonts live.
//
// When a face's file cannot be opened, one error line names the file and the other face
// stands in (bold then comes from the library's synthetic emboldening); when neither can
// be opened, every call answers false, and labels are laid out with estimated metrics and
// draw nothing, so the game still runs.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "platform/render/Fonts.h"

typedef struct _TTF_Font TTF_Font;

namespace fl {

class SdlFonts final : public Fonts {
 public:
  static constexpr const char* kDefaultDirectory = "/usr/share/fonts/truetype/dejavu/";

  SdlFonts();
  ~SdlFonts() override;
  SdlFonts(const SdlFonts&) = delete;
  SdlFonts& operator=(const SdlFonts&) = delete;

  bool Measure(FontFace face, int pixelSize, const std::string& text, int& width,
               int& height) override;
  bool LineMetrics(FontFace face, int pixelSize, int& height, int& lineSkip) override;
  bool Draw(FontFace face, int pixelSize, int outline, const std::string& text,
            Coverage& out) override;
  void SetFaceFile(FontFace face, std::string path) override;
  std::string FaceFile(FontFace face) const override;
  void ResetFaceFiles() override;
  int Generation() const override { return generation_; }

 private:
  // The face at `pixelSize`; null only when no font file at all can be opened.
  TTF_Font* Get(FontFace face, int pixelSize);
  TTF_Font* TryOpen(const std::string& file, int size);
  void CloseFaces();

  std::string files_[2];
  std::map<std::pair<int, int>, TTF_Font*> open_;  // (face, pixel size)
  std::set<std::string> reported_;                 // files already logged as unusable
  bool started_ = false;                           // the font library
  int generation_ = 0;
};

}  // namespace fl

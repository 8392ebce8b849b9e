#pragma once
// The faces text is measured and drawn with. The device backend supplies them (on the
// desktop, DejaVu Sans and DejaVu Sans Bold through SDL_ttf; they carry the rupee sign) as
// a service of every engine; labels of an engine without them are laid out with estimated
// metrics and draw nothing. Only the main thread uses fonts.

#include <string>
#include <vector>

namespace fl {

enum class FontFace { Regular, Bold };

// How much of each pixel a rendered string covers, 0..1, rows from the top.
struct Coverage {
  std::vector<float> a;
  int w = 0, h = 0;
};

class Fonts {
 public:
  virtual ~Fonts() = default;

  // Pixels `text` takes at `pixelSize` pixels per em (clamped to 1..1024); false when no
  // face can be opened.
  virtual bool Measure(FontFace face, int pixelSize, const std::string& text, int& width,
                       int& height) = 0;
  // The face's height (ascent + descent) and its distance from line to line.
  virtual bool LineMetrics(FontFace face, int pixelSize, int& height, int& lineSkip) = 0;
  // The glyphs of `text`; with `outline` > 0, the ring that many pixels wide around them
  // instead (its box is `outline` larger on every side). False for empty or undrawable text.
  virtual bool Draw(FontFace face, int pixelSize, int outline, const std::string& text,
                    Coverage& out) = 0;

  // Where a face is read from (a port ships its own copies; tests point at a missing
  // file). A face whose file cannot be opened is logged once and the other face stands in.
  virtual void SetFaceFile(FontFace face, std::string path) = 0;
  virtual std::string FaceFile(FontFace face) const = 0;
  // Back to the faces the backend ships.
  virtual void ResetFaceFiles() = 0;
  // Bumped whenever the faces change, so that text pictures made with others are not reused.
  virtual int Generation() const = 0;
};

}  // namespace fl

#pragma once
// The faces text is drawn with, opened once per (face, pixel size) and kept for the
// process. Only the main thread uses fonts.
//
// The faces are DejaVu Sans and DejaVu Sans Bold (they carry the rupee sign). When a
// face's file cannot be opened, one error line names the file and the other face stands
// in (bold then comes from the library's synthetic emboldening); when neither can be
// opened, Get returns null and callers lay text out with estimated metrics and draw
// nothing, so the game still runs.

#include <string>

typedef struct _TTF_Font TTF_Font;

namespace fl {

enum class FontFace { Regular, Bold };

class Font {
 public:
  static constexpr const char* kDefaultDirectory = "/usr/share/fonts/truetype/dejavu/";

  // The face at `pixelSize` pixels per em (clamped to 1..1024); null only when no font
  // file at all can be opened. Valid until SetFaceFile or CloseAll.
  static TTF_Font* Get(FontFace face, int pixelSize);

  // Where a face is read from (a port ships its own copies; tests point at a missing
  // file). Closes every open font, because open fonts may stand in for the old file.
  static void SetFaceFile(FontFace face, std::string path);
  static std::string FaceFile(FontFace face);
  // Back to the DejaVu files in kDefaultDirectory.
  static void ResetFaceFiles();

  // Closes every font and shuts the font library down; the next Get opens them again.
  static void CloseAll();

  // Bumped whenever the fonts change (SetFaceFile, ResetFaceFiles), so that cached text
  // pictures made with other fonts are not reused.
  static int Generation();
};

}  // namespace fl

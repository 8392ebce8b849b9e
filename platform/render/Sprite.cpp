/*
 * Finds SVG pictures by name, works out their native size and rasterises them at any wanted pixel
 * size. Sprite::Load asks the engine's SpriteRegistry, which returns a cached SpriteAsset or
 * builds one from a file under the asset root. Parse splits the SVG text around the root's
 * attributes once, so that Rasterize only has to join the pieces with a new size. A picture that
 * cannot be read or parsed still becomes a cached asset, but it rasterises to empty Pixels.
 */
#include "platform/render/Sprite.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/documents/FieldCodec.h"

namespace fl {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// A number at the front of `s`; advances past it.
bool TakeNumber(std::string_view& s, float& out) {
  const char* end = s.data() + s.size();
  // from_chars ignores the locale, so the decimal point is a dot everywhere. It skips no leading
  // space, which is why callers trim first.
  auto [ptr, ec] = std::from_chars(s.data(), end, out);
  // from_chars accepts "inf" and "nan" as numbers, so they need the separate finite check.
  if (ec != std::errc() || !std::isfinite(out)) return false;
  s.remove_prefix(static_cast<size_t>(ptr - s.data()));
  return true;
}

// An absolute SVG length in pixels (96 per inch, as the rasteriser counts). Percentages
// and font-relative units say nothing about the picture's own size, so they are refused.
bool ParseLength(std::string_view text, float& px) {
  std::string_view s = TrimSpace(text);
  float v = 0;
  if (!TakeNumber(s, v)) return false;
  struct Unit {
    std::string_view name;
    float pixels;
  };
  // The unit must match exactly, in lower case; "72pt" gives 72 * 96 / 72 = 96 pixels, while "50%"
  // and "2em" match nothing and are refused.
  static constexpr Unit kUnits[] = {{"", 1.0f},    {"px", 1.0f},          {"pt", 96.0f / 72.0f},
                                    {"pc", 16.0f}, {"mm", 96.0f / 25.4f}, {"cm", 96.0f / 2.54f},
                                    {"in", 96.0f}};
  s = TrimSpace(s);
  for (const Unit& u : kUnits) {
    if (s == u.name) {
      px = v * u.pixels;
      // A zero or negative length counts as not given, so Parse falls back on the view box.
      return px > 0.0f;
    }
  }
  return false;
}

// "minX minY width height", separated by spaces and/or commas.
bool ParseViewBox(std::string_view text, Vec2& size) {
  float n[4];
  std::string_view s = text;
  for (float& v : n) {
    while (!s.empty() && (IsSpace(s.front()) || s.front() == ',')) s.remove_prefix(1);
    if (!TakeNumber(s, v)) return false;
  }
  if (!TrimSpace(s).empty()) return false;
  // The origin is checked for being numeric but not returned; it stays in effect through the
  // viewBox attribute that Parse keeps.
  size = {n[2], n[3]};
  return size.x > 0.0f && size.y > 0.0f;
}

// Where the root element starts: past the XML declaration, comments, processing
// instructions and a document type; npos if the first element is not <svg>.
size_t FindRootElement(std::string_view svg) {
  size_t i = 0;
  while (true) {
    i = svg.find('<', i);
    if (i == std::string_view::npos) return i;
    std::string_view rest = svg.substr(i);
    if (rest.starts_with("<?")) {
      i = svg.find("?>", i);
    } else if (rest.starts_with("<!--")) {
      i = svg.find("-->", i);
    } else if (rest.starts_with("<!")) {
      // A document type may carry an internal subset in brackets.
      size_t bracket = svg.find('[', i), close = svg.find('>', i);
      // Declarations inside the brackets contain '>' themselves, so the document type ends at the
      // first '>' after the ']'. With no bracket, npos is the largest value and this test is
      // false.
      if (bracket < close) {
        size_t end = svg.find(']', bracket);
        close = end == std::string_view::npos ? end : svg.find('>', end);
      }
      i = close;
    } else {
      // The character after the name is checked too, so a longer name that merely begins with
      // "svg" is not taken for the root.
      bool named = rest.size() > 4 && rest.substr(1, 3) == "svg" &&
                   (IsSpace(rest[4]) || rest[4] == '>' || rest[4] == '/');
      return named ? i : std::string_view::npos;
    }
    if (i == std::string_view::npos) return i;
    ++i;
  }
}

std::string ReadWholeFile(const std::string& file, bool& ok) {
  std::ifstream in(file, std::ios::binary);
  // Only tells whether the file opened. An empty file gives ok with empty text, and Parse then
  // reports the lacking root element.
  ok = static_cast<bool>(in);
  if (!ok) return {};
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string FormatNumber(float v) {
  char buf[32];
  // Writes the shortest digits that read back as the same float, with a dot whatever the locale,
  // as SVG needs.
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, ptr) : std::string("0");
}

// One per engine: sprites are looked up by name under that engine's asset folder.
class SpriteRegistry : public FrameSystem {
 public:
  SpriteRegistry(std::string root, std::shared_ptr<const SvgRasterizer> rasterizer)
      : root_(std::move(root)), rasterizer_(std::move(rasterizer)) {}

  Sprite Get(std::string_view name, std::string_view where) {
    if (name.empty()) return Sprite();
    if (auto it = byName_.find(std::string(name)); it != byName_.end()) return Sprite(it->second);
    std::string error;
    std::shared_ptr<const SpriteAsset> asset;
    std::string file = root_ + "/sprites/" + std::string(name) + ".svg";
    // A refused name never reaches the file system. Its asset is made from empty text, and the
    // parse error that causes is dropped in favour of the clearer one below.
    if (!Resources::IsSafePath(name)) {
      std::string ignored;
      asset = std::make_shared<SpriteAsset>(std::string(name), std::string(name),
                                            std::string_view{}, ignored);
      error = "not a valid sprite name (expected a relative name like \"crackers/fuse\")";
    } else {
      asset = SpriteAsset::FromFile(std::string(name), file, error, rasterizer_);
    }
    if (!error.empty()) {
      std::string prefix = where.empty() ? std::string() : std::string(where) + ": ";
      Log::Error(prefix + "sprite '" + std::string(name) + "': " + error +
                 "; a placeholder is shown instead");
    }
    // Failures are cached as well, so a bad name is logged once, with the place that asked first,
    // and its file is not tried again by this registry.
    byName_.emplace(std::string(name), asset);
    return Sprite(asset);
  }

 private:
  std::string root_;
  std::shared_ptr<const SvgRasterizer> rasterizer_;
  std::unordered_map<std::string, std::shared_ptr<const SpriteAsset>> byName_;
};

}  // namespace

void AddSpriteRegistry(Engine& engine) {
  // Until this has run, Sprite::Load finds no registry and gives empty sprites for the engine.
  // With a null rasteriser the assets still know their size but draw nothing.
  engine.AddSystem<SpriteRegistry>(engine.GetResources().Root(), engine.Service<SvgRasterizer>());
}

SpriteAsset::SpriteAsset(std::string name, std::string file, std::string_view svg,
                         std::string& error, std::shared_ptr<const SvgRasterizer> rasterizer)
    : name_(std::move(name)), file_(std::move(file)), rasterizer_(std::move(rasterizer)) {
  Parse(svg, error);
}

std::shared_ptr<const SpriteAsset> SpriteAsset::FromFile(
    std::string name, std::string file, std::string& error,
    std::shared_ptr<const SvgRasterizer> rasterizer) {
  bool ok = false;
  std::string text = ReadWholeFile(file, ok);
  if (!ok) {
    // Written before `file` is moved from below. The parse error of the empty text goes to
    // `ignored` so that it does not replace this message.
    error = "cannot read " + file + " (missing or no permission)";
    std::string ignored;
    return std::make_shared<SpriteAsset>(std::move(name), std::move(file), std::string_view{},
                                         ignored);
  }
  return std::make_shared<SpriteAsset>(std::move(name), std::move(file), text, error,
                                       std::move(rasterizer));
}

void SpriteAsset::Parse(std::string_view svg, std::string& error) {
  // Each early return below leaves usable_ unset, which is what makes Rasterize give no picture.
  size_t start = FindRootElement(svg);
  if (start == std::string_view::npos) {
    error = file_ + " is not an SVG picture (no <svg> root element)";
    return;
  }
  // Walk the root's attributes, keeping every one except those rasterising replaces.
  size_t i = start + 4;
  float width = 0, height = 0;
  bool hasWidth = false, hasHeight = false, hasViewBox = false;
  Vec2 viewBox{};
  std::string kept;
  while (true) {
    while (i < svg.size() && IsSpace(svg[i])) ++i;
    if (i >= svg.size()) {
      error = file_ + " is not an SVG picture (the <svg> tag is never closed)";
      return;
    }
    // Either the end of the tag or the slash of a self-closing one; tail_ starts at this
    // character.
    if (svg[i] == '>' || svg[i] == '/') break;
    size_t nameStart = i;
    while (i < svg.size() && !IsSpace(svg[i]) && svg[i] != '=' && svg[i] != '>' && svg[i] != '/')
      ++i;
    std::string_view attr = svg.substr(nameStart, i - nameStart);
    while (i < svg.size() && IsSpace(svg[i])) ++i;
    if (i >= svg.size() || svg[i] != '=') {
      error = file_ + " is not an SVG picture (attribute '" + std::string(attr) +
              "' of <svg> has no value)";
      return;
    }
    ++i;
    while (i < svg.size() && IsSpace(svg[i])) ++i;
    char quote = i < svg.size() ? svg[i] : '\0';
    // Searching for the same quote that opened the value lets it contain '>', '/' or the other
    // kind of quote.
    size_t close = quote == '"' || quote == '\'' ? svg.find(quote, i + 1) : std::string_view::npos;
    if (close == std::string_view::npos) {
      error = file_ + " is not an SVG picture (attribute '" + std::string(attr) +
              "' of <svg> is not quoted)";
      return;
    }
    std::string_view value = svg.substr(i + 1, close - i - 1);
    i = close + 1;
    if (attr == "width") {
      // Dropped from the kept attributes even when the length is refused, because Rasterize writes
      // its own width and a second one would make the XML invalid.
      hasWidth = ParseLength(value, width);
    } else if (attr == "height") {
      hasHeight = ParseLength(value, height);
    } else if (attr == "preserveAspectRatio") {
      // replaced when rasterising
    } else {
      if (attr == "viewBox") hasViewBox = ParseViewBox(value, viewBox);
      kept += " ";
      kept += svg.substr(nameStart, i - nameStart);
    }
  }
  // Stated lengths win; a single one takes the other from the view box's aspect. Width 50 with a
  // 200 x 100 box gives 50 x 25. ParseViewBox accepts only positive sizes, so the divisions are by
  // non-zero values.
  if (hasWidth && hasHeight) {
    nativeSize_ = {width, height};
  } else if (hasViewBox && hasWidth) {
    nativeSize_ = {width, width * viewBox.y / viewBox.x};
  } else if (hasViewBox && hasHeight) {
    nativeSize_ = {height * viewBox.x / viewBox.y, height};
  } else if (hasViewBox) {
    nativeSize_ = viewBox;
  } else {
    // A width or height alone, with no view box, also ends here, as the other side cannot be
    // derived.
    error = file_ + " has no size (neither width and height nor a viewBox on <svg>)";
    return;
  }
  // Without a view box, user units are pixels of the stated size; naming that box keeps
  // the drawing in place when the root is given another pixel size.
  if (!hasViewBox)
    kept +=
        " viewBox=\"0 0 " + FormatNumber(nativeSize_.x) + " " + FormatNumber(nativeSize_.y) + "\"";
  // The wanted size goes between attributes_ and tail_. A root with width 10 and fill red keeps
  // only the fill, and asking for 64 x 32 adds width 64 and height 32 after it.
  head_ = std::string(svg.substr(0, start)) + "<svg";
  attributes_ = std::move(kept);
  tail_ = std::string(svg.substr(i));
  usable_ = true;
}

Pixels SpriteAsset::Rasterize(int width, int height) const {
  constexpr int kLargest = 16384;
  // Both sides may be 1 to 16384, limits included. Anything else gives empty Pixels without a log
  // line.
  if (!usable_ || !rasterizer_ || width < 1 || height < 1 || width > kLargest || height > kLargest)
    return {};
  // The rasteriser keeps the aspect of the size it is asked for and fits the view box to
  // the root's own size without keeping the box's aspect, so the root is given exactly the
  // wanted pixels and the picture stretches to them.
  std::string text = head_ + attributes_ + " width=\"" + std::to_string(width) + "\" height=\"" +
                     std::to_string(height) + "\" preserveAspectRatio=\"none\"" + tail_;
  std::string error;
  Pixels out = rasterizer_->Rasterize(text, width, height, error);
  // exchange returns the earlier value, so only the first failed drawing of this asset is logged,
  // at whatever size and from whichever thread.
  if (out.Empty() && !rasterFailureLogged_.exchange(true)) {
    Log::Error("sprite '" + name_ + "': " + file_ + " cannot be drawn (" + error +
               "); a placeholder is shown instead");
  }
  return out;
}

const std::string& Sprite::Name() const {
  // The result is a reference, so an unset sprite needs a string that outlives the call.
  static const std::string kNone;
  return asset_ ? asset_->Name() : kNone;
}

Sprite Sprite::Load(std::string_view name, std::string_view where) {
  // Relies on the current engine; code that already holds an engine, like the field codec below,
  // uses the other overload.
  return Load(CurrentEngine(), name, where);
}

Sprite Sprite::Load(Engine& engine, std::string_view name, std::string_view where) {
  auto* registry = engine.GetSystem<SpriteRegistry>();
  if (!registry) return Sprite();  // an engine made without the render part
  return registry->Get(name, where);
}

// Null clears the field, and a failure leaves `out` as it was. A name whose file is bad is not a
// failure here: the registry logs it, prefixed with the field's place, and hands back its unusable
// asset.
void FieldCodec<Sprite>::Read(const nlohmann::json& v, Sprite& out, FieldContext& ctx) {
  if (v.is_null()) {
    out = Sprite();
    return;
  }
  if (!v.is_string())
    return ctx.Fail(std::string("expected the name of a sprite (like \"crackers/fuse\"), got ") +
                    JsonTypeName(v));
  Engine* engine = ctx.GetEngine();
  if (!engine) return ctx.Fail("sprites can only be read for an engine");
  out = Sprite::Load(*engine, v.get<std::string>(), ctx.Where());
}

}  // namespace fl

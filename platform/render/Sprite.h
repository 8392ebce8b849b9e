#pragma once
// Pictures by name: "crackers/fuse" is the vector file <assets>/sprites/crackers/fuse.svg.
// A Sprite is a cheap shared handle; the file is read once per name and engine, and
// turned into pixels only by the renderer, at the size the screen needs.
//
// A name whose file is missing or is not a usable SVG still gives a sprite: one error
// line names the file, and the renderer shows a placeholder (magenta and dark checks with
// a cross) where the picture should be, so the game goes on and the gap is visible.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/Math.h"
#include "platform/render/DrawList.h"
#include "platform/render/SvgRasterizer.h"

namespace fl {

class Engine;
class FieldContext;

// One SVG file, parsed far enough to know its size. Immutable once made.
class SpriteAsset : public TextureSource {
 public:
  // Parses `svg` (the contents of `file`); on failure the asset is broken and `error`
  // says why. `rasterizer` makes its pixels; without one it has none.
  SpriteAsset(std::string name, std::string file, std::string_view svg, std::string& error,
              std::shared_ptr<const SvgRasterizer> rasterizer = nullptr);
  // Reads `file` first; a file that cannot be read gives a broken asset too.
  static std::shared_ptr<const SpriteAsset> FromFile(
      std::string name, std::string file, std::string& error,
      std::shared_ptr<const SvgRasterizer> rasterizer = nullptr);

  const std::string& Name() const { return name_; }
  const std::string& File() const { return file_; }
  // False for a missing or unreadable file; such an asset rasterises to nothing.
  bool Usable() const { return usable_; }

  // The file path: two engines with different asset folders never share pixels.
  const std::string& Key() const override { return file_; }
  // From the root element's width and height, else its viewBox; 100x100 when broken.
  Vec2 NativeSize() const override { return nativeSize_; }
  // Exactly width x height RGBA32 pixels; the picture is stretched to fill them (the
  // renderer keeps the aspect where it must). Empty when broken.
  Pixels Rasterize(int width, int height) const override;
  bool RasterizesAnywhere() const override { return rasterizer_ && rasterizer_->ThreadSafe(); }

 private:
  void Parse(std::string_view svg, std::string& error);

  std::string name_;
  std::string file_;
  bool usable_ = false;
  Vec2 nativeSize_{100.0f, 100.0f};
  // The document cut around its root element's attributes, so that rasterising can give
  // the root a new pixel size without touching the rest.
  std::string head_;        // everything before the root element's width/height/aspect
  std::string attributes_;  // the root's other attributes, viewBox guaranteed
  std::string tail_;        // from the end of the root start tag on
  std::shared_ptr<const SvgRasterizer> rasterizer_;
  mutable std::atomic<bool> rasterFailureLogged_ = false;  // pictures may be made on a worker
};

// Gives the engine its sprites by name, drawn by its vector rasteriser service; every
// engine with the render part has it.
void AddSpriteRegistry(Engine& engine);

class Sprite {
 public:
  Sprite() = default;  // no picture
  explicit Sprite(std::shared_ptr<const SpriteAsset> asset) : asset_(std::move(asset)) {}

  // The sprite `name` of the current engine (CurrentEngine()). Loaded once per name;
  // a broken file is logged once, the first time, prefixed by `where` when given.
  static Sprite Load(std::string_view name, std::string_view where = {});
  static Sprite Load(Engine& engine, std::string_view name, std::string_view where = {});

  explicit operator bool() const { return asset_ != nullptr; }
  bool operator==(const Sprite& other) const { return asset_ == other.asset_; }

  // "" for no picture.
  const std::string& Name() const;
  // Canvas units the picture was drawn for; (0, 0) for no picture.
  Vec2 NativeSize() const { return asset_ ? asset_->NativeSize() : Vec2{}; }
  // False for no picture and for a broken file.
  bool Usable() const { return asset_ && asset_->Usable(); }
  const std::shared_ptr<const SpriteAsset>& Asset() const { return asset_; }
  // What a draw list takes; null for no picture.
  std::shared_ptr<const TextureSource> Texture() const { return asset_; }

 private:
  std::shared_ptr<const SpriteAsset> asset_;
};

template <class T>
struct FieldCodec;

// A document names a sprite by text ("crackers/fuse"); null or "" is no picture. A file
// that cannot be used is logged with the document's file, object and field and becomes
// the placeholder; the document still loads.
template <>
struct FieldCodec<Sprite> {
  static void Read(const nlohmann::json& v, Sprite& out, FieldContext& ctx);
};

}  // namespace fl

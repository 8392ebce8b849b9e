#pragma once
// A turn boiled down frame by frame to four hashes (where every object is, how many
// particles are alive in every system, which effects are showing, which sound operations
// were called): two runs that agree here played the same show. The golden runs compare
// with stored ones; the replay tests with the turn they replay.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/documents/Document.h"
#include "platform/particles/ParticleSystem.h"

namespace fltest {

// FNV-1a over the bytes fed to it.
class Hash {
 public:
  void Bytes(const void* data, size_t size) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) value_ = (value_ ^ p[i]) * 0x100000001b3ull;
  }
  void Text(std::string_view s) {
    Bytes(s.data(), s.size());
    Bytes("", 1);
  }
  // On a grid of 1/1024, so that a difference in the last bit of a float that no eye can
  // see does not count, while any movement does.
  void Number(float v) {
    int64_t q = std::isfinite(v) ? std::llround(static_cast<double>(v) * 1024.0) : INT64_MIN;
    Bytes(&q, sizeof q);
  }
  void Int(int64_t v) { Bytes(&v, sizeof v); }
  uint32_t Value() const { return static_cast<uint32_t>(value_ ^ (value_ >> 32)); }

 private:
  uint64_t value_ = 0xcbf29ce484222325ull;
};

struct FrameDigest {
  int64_t frame = 0;
  uint32_t transforms = 0, particles = 0, effects = 0, sounds = 0;
  bool operator==(const FrameDigest&) const = default;
};

// Where an object was built from: its document (as the assets name it, so that the
// checkout's folder does not count) and its node there. Two effects laid out alike, a
// gold shell and a silver one, differ in their nodes' text; the text of a node is hashed
// once, as nodes live as long as their cached documents.
class SourceHashes {
 public:
  // A node as it shows: its children are objects of their own, and comments show nothing.
  static nlohmann::json Look(const nlohmann::json& node) {
    nlohmann::json look = node;
    look.erase("children");
    std::function<void(nlohmann::json&)> uncomment = [&](nlohmann::json& j) {
      if (j.is_object()) j.erase("_comment");
      if (j.is_structured())
        for (auto& v : j) uncomment(v);
    };
    uncomment(look);
    return look;
  }

  uint32_t Of(const fl::Object& o) {
    const auto& source = o.Source();
    if (!source || !source->node) return 0;
    auto [it, fresh] = known_.try_emplace(source->node, 0u);
    if (fresh) {
      Hash h;
      h.Text(std::filesystem::path(source->doc->file)
                 .lexically_relative(o.GetEngine().GetResources().Root())
                 .generic_string());
      h.Text(source->path);
      h.Text(Look(*source->node).dump());
      it->second = h.Value();
    }
    return it->second;
  }

 private:
  std::unordered_map<const nlohmann::json*, uint32_t> known_;
};

// The world after one frame. The sound manager's voices are left out: they come and go
// with the length of their clips, which belongs to the sounds, not to the show; and so is
// the control of a replay, which is not part of the turn it replays.
// "Effects" is which objects are showing, each by what it was built from and which of its
// components are switched on: a battery whose shells fire in the other order, or a shell
// swapped for one of another colour, shows other effects where the objects stand alike.
inline FrameDigest Digest(fl::Engine& engine, int64_t frame, SourceHashes& sources) {
  Hash transforms, particles, effects;
  const fl::Object* voices = nullptr;
  if (auto* sound = engine.FindObjectOfType<SoundManager>()) voices = &sound->Owner();
  engine.ForEachObject(
      [&](fl::Object& o) {
        for (const fl::Object* up = &o; up; up = up->Parent())
          if ((voices && up->Parent() == voices) || up->Name() == "ReplayControl") return;
        const fl::Transform& t = o.transform;
        transforms.Text(o.Name());
        fl::Vec2 at = t.WorldPosition();
        transforms.Number(at.x);
        transforms.Number(at.y);
        transforms.Number(t.WorldRotation());
        transforms.Number(t.localScale.x);
        transforms.Number(t.localScale.y);
        effects.Int(sources.Of(o));
        for (const auto& c : o.Components()) {
          effects.Text(c->Type().Name());
          effects.Int(c->Enabled());
        }
        if (auto* ps = o.GetComponent<fl::ParticleSystem>()) {
          particles.Text(o.Name());
          particles.Int(ps->ParticleCount());
          particles.Int(ps->GlitterCount());
        }
      },
      /*activeOnly=*/true);
  return {frame, transforms.Value(), particles.Value(), effects.Value(), 0};
}

// What differs in the first frame that differs, or "" when the runs agree.
inline std::string FirstDivergence(const std::vector<FrameDigest>& want,
                                   const std::vector<FrameDigest>& got) {
  for (size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
    if (want[i] == got[i]) continue;
    std::string what;
    if (want[i].transforms != got[i].transforms) what += " object transforms,";
    if (want[i].particles != got[i].particles) what += " live particles,";
    if (want[i].effects != got[i].effects) what += " showing effects,";
    if (want[i].sounds != got[i].sounds) what += " sound operations,";
    if (want[i].frame != got[i].frame) what += " frame numbering,";
    what.pop_back();
    return "first diverges at frame " + std::to_string(got[i].frame) + " in" + what;
  }
  if (want.size() != got.size())
    return "runs for " + std::to_string(got.size()) + " frames instead of " +
           std::to_string(want.size()) + " (the same up to frame " +
           std::to_string(std::min(want.size(), got.size())) + ")";
  return "";
}

}  // namespace fltest

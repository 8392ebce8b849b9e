#pragma once
// A particle effect on an object: sparks, showers, glitter and smoke. Document type
// "ParticleSystem" with one field, "emitter" (see Emitter.h for its settings):
//
//   { "type": "ParticleSystem", "emitter": "ground_burst" }
//   { "type": "ParticleSystem", "emitter": { "preset": "fountain", "seed": 7 } }
//
// Lifecycle callers may rely on:
//   - Play() starts an emission cycle from its beginning (bursts fire again) unless the
//     system is already emitting; particles that are still alive stay.
//   - Stop() ends emission; live particles fly on until their lifetime is over.
//   - Clear() removes every live particle at once; emission goes on if it was on.
//   - IsPlaying() is true from Play until emission has ended (Stop, or the end of a
//     non-looping cycle) AND the last particle has died: after Stop it stays true while
//     particles are still visible. IsEmitting() is true only while new particles come.
//   - Showing the object (OnEnable) with playOnAwake restarts the effect from nothing,
//     so hiding and showing an object replays its burst; hiding it (OnDisable) clears it.
//
// Particles move with game time (time scale 0 freezes them), once per frame at the end
// of the frame step, after every Update has placed the emitter. Each system draws with
// its own seeded random stream, so the same seed and the same frames give the same
// particles. Memory is a fixed pool per system, made at Play; the corners handed to the
// draw list are written into buffers the systems share, grown (rarely) to the busiest one. A system
// draws as one triangle batch, plus one for halos and one for glitter of another picture when it
// has them. On a device of lower quality (Engine::SetQuality) a share of the particles is born,
// pools are smaller and a share of them carry a halo.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/base/Random.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/particles/Emitter.h"
#include "platform/render/DrawList.h"

namespace fl {

class ParticleSystems;

class ParticleSystem : public Component {
  FL_COMPONENT(ParticleSystem)
 public:
  ParticleSystem();
  ~ParticleSystem() override;

  EmitterSettings emitter;  // change it while stopped, or through SetEmitter

  void Play();
  void Stop();
  void Clear();
  bool IsPlaying() const;
  bool IsEmitting() const { return emitting_; }
  // Live main particles (glitter counted apart); never more than maxParticles.
  int ParticleCount() const { return static_cast<int>(main_.count); }
  int GlitterCount() const { return static_cast<int>(glitter_.count); }
  // Emits `count` particles now, whether or not the system is emitting.
  void Emit(int count);

  // New settings: live particles are cleared, emission stops until the next Play, and the
  // random stream restarts from the seed.
  void SetEmitter(const EmitterSettings& settings);
  // Settings from <assets>/particles/<name>.json. On failure every problem is logged
  // (file and field) and the system stays silent until it gets usable settings.
  bool LoadPreset(std::string_view name);
  bool Silent() const { return silent_; }

  // Where live particle i is, in canvas units (i < ParticleCount()).
  Vec2 ParticlePosition(int i) const;
  float ParticleAge(int i) const { return main_.age[static_cast<size_t>(i)]; }

  // Moves the effect on by `dt` seconds: what the frame system does each frame with the
  // frame's game time. Public for benchmarks and tools.
  void Simulate(float dt);
  // Called by the frame system with the engine's game clock.
  void Step(double now);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Draw(DrawList& list) override;

 private:
  // Structure of arrays: the per-frame loops touch only the fields they need.
  struct Pool {
    size_t capacity = 0;
    size_t count = 0;
    std::vector<float> px, py, vx, vy, age, life, size, rot, spin, carry;
    std::vector<Color> color;
    std::vector<uint32_t> id;
    void Allocate(size_t n);
    void Remove(size_t i);
  };

  void Prepare();
  void Restart();
  void EmitWindow(double from, double to, bool includeStart);
  void Spawn(float age, float along);
  void SpawnGlitter(size_t parent, float age);
  void Advance(Pool& pool, float dt, Vec2 gravity);
  Color ColorAt(size_t i) const;
  float SizeAt(size_t i) const;
  void AddBatch(DrawList& list, const Pool& pool, bool glitterPool);
  void AddHalos(DrawList& list);
  uint32_t DefaultSeed() const;
  size_t Share(int32_t n) const;
  int32_t Shared(int32_t count);

  Pool main_;
  Pool glitter_;
  Random rng_;
  float Pick(FloatRange r) { return r.min + (r.max - r.min) * rng_.Fraction(); }
  uint32_t nextId_ = 1;
  bool emitting_ = false;
  bool silent_ = false;
  bool firstStep_ = false;  // the next emission window includes its start
  bool seeded_ = false;
  double elapsed_ = 0.0;   // seconds since Play, start delay included
  double lastStep_ = 0.0;  // engine game time of the last step
  float rateCarry_ = 0.0f;
  // The device's quality (Engine::GetQuality) as it was at Play: the share of particles
  // born and of halos drawn.
  float share_ = 1.0f;
  float haloShare_ = 1.0f;
  float countCarry_ = 0.0f;
  int64_t frames_ = 0;   // steps taken, for flicker
  Affine lastMatrix_{};  // emitter placement at the previous step
  Affine matrix_{};      // and at this one

  static constexpr int kLutSize = 64;
  Color colorLut_[kLutSize];
  float sizeLut_[kLutSize];
  bool hasColorLut_ = false;
  bool hasSizeLut_ = false;

  struct CornerSpace {
    Vertex* vertices;
    const uint32_t* indices;
  };
  // Room for the corners of `quads` particles, shared by the thread's systems.
  static CornerSpace Corners(size_t quads);
  ParticleSystems* registeredWith_ = nullptr;
};

}  // namespace fl

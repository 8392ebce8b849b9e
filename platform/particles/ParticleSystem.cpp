#include "platform/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/documents/Describe.h"
#include "platform/particles/ParticleSystems.h"
#include "platform/particles/ParticleTextures.h"

namespace fl {

FL_COMPONENT_TYPE(ParticleSystem) {
  type.Field("emitter", &ParticleSystem::emitter)
      .Op("Play", &ParticleSystem::Play)
      .Op("Stop", &ParticleSystem::Stop)
      .Op("Clear", &ParticleSystem::Clear);
}

namespace {

constexpr float kTwoPi = 6.283185307179586f;

float Hash01(uint32_t x) {
  return static_cast<float>(MixBits(x) >> 8) * (1.0f / 16777216.0f);
}

Vec2 Direction(float degrees) {
  float r = degrees * kDegToRad;
  return {std::cos(r), std::sin(r)};
}

// One factor for sizes and speeds under uneven scaling: scales of 2 and 4 give 3.
float UniformScale(const Affine& m) {
  Vec2 s = m.ScaleXY();
  return 0.5f * (s.x + s.y);
}

Color Mul(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

Color LerpColor(Color a, Color b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

// The value of a keyed curve at t: held before the first key and after the last, blended
// linearly between neighbours (keys are in ascending t).
template <class Key, class Get, class Blend>
auto SampleKeys(const std::vector<Key>& keys, float t, Get get, Blend blend) {
  // Stops at the first key at or after t. The keys must not be empty, as front() and back() would
  // then be undefined; Prepare checks this before calling.
  size_t j = 0;
  while (j < keys.size() && keys[j].t < t) ++j;
  if (j == 0) return get(keys.front());
  if (j == keys.size()) return get(keys.back());
  float span = keys[j].t - keys[j - 1].t;
  // Here t lies after key j - 1 and not beyond key j: with keys at 0.2 and 0.6, t = 0.3 blends a
  // quarter of the way. Two keys at the same t make a jump, and t exactly there takes the first of
  // them.
  return blend(get(keys[j - 1]), get(keys[j]), span > 0 ? (t - keys[j - 1].t) / span : 1.0f);
}

// Raster sizes are kept to powers of two so that the renderer's cache sees few sizes.
float RasterEdge(float units) {
  // Doubles from 4 up to 512: 3 gives 4, 20 gives 32, and 600 is held at 512.
  float edge = 4.0f;
  while (edge < units && edge < 512.0f) edge *= 2.0f;
  return edge;
}

}  // namespace

// ---------------------------------------------------------------- corners

namespace {

// Corners are handed to the draw list, which copies them, so every system of a thread
// writes into the same buffers: the busiest system's size, not the sum of every pool's
// (a battery's show holds dozens of systems of thousands of places each).
struct CornerBuffers {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  // two triangles per quad, the same for every system
};

CornerBuffers& SharedCorners() {
  thread_local CornerBuffers buffers;
  return buffers;
}

}  // namespace

ParticleSystem::CornerSpace ParticleSystem::Corners(size_t quads) {
  CornerBuffers& c = SharedCorners();
  if (c.vertices.size() < quads * 4) c.vertices.resize(quads * 4);
  if (c.indices.size() < quads * 6) {
    size_t from = c.indices.size() / 6;
    c.indices.resize(quads * 6);
    for (size_t q = from; q < quads; ++q) {
      auto b = static_cast<uint32_t>(q * 4);
      uint32_t* idx = &c.indices[q * 6];
      idx[0] = b;
      idx[1] = b + 1;
      idx[2] = b + 2;
      idx[3] = b;
      idx[4] = b + 2;
      idx[5] = b + 3;
    }
  }
  return {c.vertices.data(), c.indices.data()};
}

// ---------------------------------------------------------------- pool and random stream

void ParticleSystem::Pool::Allocate(size_t n) {
  capacity = n;
  count = 0;
  // The same list of arrays stands in Remove. A field added to only one of them would have the
  // wrong length or stay behind when a particle changes slot.
  for (auto* v : {&px, &py, &vx, &vy, &age, &life, &size, &rot, &spin, &carry}) v->assign(n, 0.0f);
  color.assign(n, Color::White());
  id.assign(n, 0);
}

// Fills the hole with the last live particle, so removal costs the same at any pool size but
// changes the order. The index i must be below count.
void ParticleSystem::Pool::Remove(size_t i) {
  size_t last = --count;
  if (i == last) return;
  for (auto* v : {&px, &py, &vx, &vy, &age, &life, &size, &rot, &spin, &carry})
    (*v)[i] = (*v)[last];
  color[i] = color[last];
  id[i] = id[last];
}

// PCG32 with a fixed stream: small, fast and the same on every platform.
// ---------------------------------------------------------------- lifecycle

ParticleSystem::ParticleSystem() {
  // Neutral factors, white and 1, until Prepare fills the tables from keys.
  for (int k = 0; k < kLutSize; ++k) {
    colorLut_[k] = Color::White();
    sizeLut_[k] = 1.0f;
  }
}

ParticleSystem::~ParticleSystem() {
  // The frame system holds a plain pointer to this object, so it has to be taken out of the list
  // before the memory goes. After OnDisable the pointer is null and nothing is left to do.
  if (registeredWith_) registeredWith_->Remove(this);
}

uint32_t ParticleSystem::DefaultSeed() const {
  // The engine's seed and the object's creation number: a scene replays the same
  // effects, and two copies of one effect still differ.
  return MixBits(GetEngine().Options().seed * 0x9e3779b1u ^
                 MixBits(static_cast<uint32_t>(Owner().Serial())));
}

void ParticleSystem::Awake() {
  // Prepare may already have called this when Play came before Awake; seeding again would restart
  // the stream in mid-effect.
  if (!seeded_) {
    // A seed of 0 in the settings means "use the default", so 0 itself cannot be chosen as a seed.
    rng_.Seed(emitter.seed ? emitter.seed : DefaultSeed());
    seeded_ = true;
  }
}

void ParticleSystem::OnEnable() {
  if (auto* systems = GetEngine().GetSystem<ParticleSystems>()) {
    systems->Add(this);
    registeredWith_ = systems;
  }
  // Restarts the step clock, so that time spent hidden does not arrive as one huge dt.
  lastStep_ = GetEngine().GetTime().time;
  if (emitter.playOnAwake && !silent_) {
    Clear();
    // Play returns at once while emitting_ is set, so it has to be off for the effect to start
    // over.
    emitting_ = false;
    Play();
  }
}

void ParticleSystem::OnDisable() {
  Clear();
  emitting_ = false;
  if (registeredWith_) registeredWith_->Remove(this);
  registeredWith_ = nullptr;
}

void ParticleSystem::SetEmitter(const EmitterSettings& settings) {
  // Live particles were born under the old settings and go before those are replaced. The pools
  // and tables follow at the next Prepare, which Play runs.
  Clear();
  emitting_ = false;
  emitter = settings;
  silent_ = false;
  rng_.Seed(emitter.seed ? emitter.seed : DefaultSeed());
  // Keeps a later Awake from seeding a second time.
  seeded_ = true;
}

bool ParticleSystem::LoadPreset(std::string_view name) {
  EmitterSettings settings;
  DocErrors errors;
  if (!LoadEmitterPreset(GetEngine(), std::string(name), settings, errors)) {
    for (const DocError& e : errors)
      Log::Error(Owner().PathName() + ": ParticleSystem: preset '" + std::string(name) +
                 "': " + e.Text());
    Clear();
    emitting_ = false;
    // Play and Emit both return at once while this is set. The emitter field keeps its previous
    // settings, and a successful SetEmitter lifts the silence.
    silent_ = true;
    return false;
  }
  SetEmitter(settings);
  return true;
}

// A pool of `n` scaled by the device's share, never empty when `n` is not.
size_t ParticleSystem::Share(int32_t n) const {
  if (n <= 0) return 0;
  if (share_ >= 1.0f) return static_cast<size_t>(n);
  return static_cast<size_t>(std::max(1.0f, std::ceil(static_cast<float>(n) * share_)));
}

// Makes the pool, the vertex buffers and the lifetime tables for the current settings.
void ParticleSystem::Prepare() {
  if (!seeded_) Awake();
  const Quality& quality = GetEngine().GetQuality();
  share_ = std::clamp(quality.particles, 0.01f, 1.0f);
  haloShare_ = std::clamp(quality.halos, 0.0f, 1.0f);
  auto mainCap = Share(emitter.maxParticles);
  auto glitterCap = emitter.glitter.rate > 0.0f ? Share(emitter.glitter.maxParticles) : 0u;
  if (main_.capacity != mainCap) main_.Allocate(mainCap);
  if (glitter_.capacity != glitterCap) glitter_.Allocate(glitterCap);
  Corners(std::max(mainCap, glitterCap));
  const auto& ck = emitter.colorOverLifetime;
  const auto& sk = emitter.sizeOverLifetime;
  hasColorLut_ = !ck.empty();
  hasSizeLut_ = !sk.empty();
  for (int k = 0; k < kLutSize; ++k) {
    float t = static_cast<float>(k) / (kLutSize - 1);
    if (hasColorLut_)
      colorLut_[k] = SampleKeys(
          ck, t, [](const GradientKey& key) { return key.color; }, LerpColor);
    if (hasSizeLut_)
      sizeLut_[k] = SampleKeys(
          sk, t, [](const CurveKey& key) { return key.value; },
          [](float a, float b, float f) { return Lerp(a, b, f); });
  }
}

void ParticleSystem::Play() {
  if (silent_ || emitting_) return;
  Prepare();
  elapsed_ = 0.0;
  rateCarry_ = 0.0f;
  countCarry_ = 0.0f;
  firstStep_ = true;
  emitting_ = true;
  lastStep_ = GetEngine().GetTime().time;
  matrix_ = lastMatrix_ = GetTransform().WorldMatrix();
  // What is due at the very start (a burst at time 0) is there at once: an effect shown by
  // a delayed call, after this frame's particle step, is then already on screen the frame
  // its cracker's body disappears.
  EmitWindow(0.0, 0.0, /*includeStart=*/true);
  firstStep_ = false;
  if (emitter.prewarm && emitter.looping) {
    // As if one whole cycle had already run, in steps of a thirtieth of a second.
    const float step = 1.0f / 30.0f;
    int steps = static_cast<int>(std::ceil(emitter.duration / step));
    for (int i = 0; i < steps; ++i) Simulate(step);
  }
}

void ParticleSystem::Stop() {
  emitting_ = false;
}

void ParticleSystem::Clear() {
  // Only the counts drop; the slots stay allocated and later births overwrite them.
  main_.count = 0;
  glitter_.count = 0;
}

bool ParticleSystem::IsPlaying() const {
  return emitting_ || main_.count > 0 || glitter_.count > 0;
}

void ParticleSystem::Emit(int count) {
  if (silent_ || count <= 0) return;
  if (main_.capacity == 0) Prepare();
  matrix_ = lastMatrix_ = GetTransform().WorldMatrix();
  for (int i = Shared(count); i > 0; --i) Spawn(0.0f, 1.0f);
}

Vec2 ParticleSystem::ParticlePosition(int i) const {
  auto k = static_cast<size_t>(i);
  Vec2 p{main_.px[k], main_.py[k]};
  return emitter.space == SimulationSpace::Local ? GetTransform().WorldMatrix().Apply(p) : p;
}

// ---------------------------------------------------------------- simulation

void ParticleSystem::Step(double now) {
  double dt = now - lastStep_;
  // Moves even when the clock has gone back: that step counts as 0 seconds and the next is
  // measured from the new time.
  lastStep_ = now;
  Simulate(dt > 0.0 ? static_cast<float>(dt) : 0.0f);
}

void ParticleSystem::Simulate(float dt) {
  if (!emitting_ && main_.count == 0 && glitter_.count == 0) return;
  if (dt > 0.0f) ++frames_;
  lastMatrix_ = matrix_;
  matrix_ = GetTransform().WorldMatrix();

  Advance(main_, dt, emitter.gravity);
  Advance(glitter_, dt, {0.0f, emitter.glitter.gravity});

  if (emitting_) {
    double from = elapsed_;
    elapsed_ += static_cast<double>(dt);
    EmitWindow(from, elapsed_, firstStep_);
    firstStep_ = false;
  }

  const GlitterSettings& g = emitter.glitter;
  if (g.rate > 0.0f && glitter_.capacity > 0 && dt > 0.0f) {
    float add = (share_ >= 1.0f ? g.rate : g.rate * share_) * dt;
    for (size_t i = 0; i < main_.count; ++i) {
      float c = main_.carry[i] + add;
      while (c >= 1.0f) {
        c -= 1.0f;
        SpawnGlitter(i, rng_.Fraction() * dt);
      }
      main_.carry[i] = c;
    }
  }
}

void ParticleSystem::Advance(Pool& pool, float dt, Vec2 gravity) {
  if (dt <= 0.0f) return;
  // Exponential decay makes two half steps slow a particle by the same factor as one whole step,
  // whatever the frame rate.
  const float keep = emitter.drag > 0.0f ? std::exp(-emitter.drag * dt) : 1.0f;
  const float gx = gravity.x * dt, gy = gravity.y * dt;
  size_t i = 0;
  while (i < pool.count) {
    float a = pool.age[i] + dt;
    // Tested before anything is stored, so each particle left in the pool has an age below its
    // life, which the drawing code relies on when dividing the two.
    if (a >= pool.life[i]) {
      pool.Remove(i);  // the last one moves here; look at slot i again
      continue;
    }
    pool.age[i] = a;
    float vx = pool.vx[i] * keep + gx;
    float vy = pool.vy[i] * keep + gy;
    pool.vx[i] = vx;
    pool.vy[i] = vy;
    // Position uses the velocity just updated. Spawn repeats this order when it catches up a late
    // birth.
    pool.px[i] += vx * dt;
    pool.py[i] += vy * dt;
    pool.rot[i] += pool.spin[i] * dt;
    ++i;
  }
}

// Emission between two moments of the cycle clock (seconds since Play, delay included).
// Windows of consecutive steps tile the clock as (from, to], so a burst lands in exactly
// one step; only the first window after Play also takes its starting instant.
void ParticleSystem::EmitWindow(double from, double to, bool includeStart) {
  const double delay = emitter.startDelay;
  const double duration = emitter.duration;
  const double t0 = from - delay, t1 = to - delay;
  if (t1 < 0.0) return;
  const double end = emitter.looping ? t1 : std::min(t1, duration);
  const double span = to - from;
  auto along = [&](double t) { return span > 0.0 ? static_cast<float>((t - t0) / span) : 1.0f; };

  const float rate = share_ >= 1.0f ? emitter.rate : emitter.rate * share_;
  if (rate > 0.0f) {
    double a = std::max(t0, 0.0);
    if (end > a) {
      double c0 = rateCarry_;
      double total = c0 + static_cast<double>(rate) * (end - a);
      auto n = static_cast<int64_t>(std::floor(total));
      rateCarry_ = static_cast<float>(total - static_cast<double>(n));
      // Each particle is born at the instant the running count passes a whole number,
      // and has aged since then: a fast-moving emitter leaves an even trail.
      for (int64_t j = 1; j <= n; ++j) {
        double born = a + (static_cast<double>(j) - c0) / rate;
        Spawn(static_cast<float>(t1 - born), along(born));
      }
    }
  }

  if (!emitter.bursts.empty() && duration > 0.0) {
    int64_t firstLoop = 0, lastLoop = 0;
    if (emitter.looping) {
      firstLoop = std::max<int64_t>(0, static_cast<int64_t>(std::floor(t0 / duration)));
      lastLoop = static_cast<int64_t>(std::floor(t1 / duration));
    }
    for (int64_t loop = firstLoop; loop <= lastLoop; ++loop) {
      double base = static_cast<double>(loop) * duration;
      for (const ParticleBurst& b : emitter.bursts) {
        for (int32_t k = 0; k < b.cycles; ++k) {
          double local = static_cast<double>(b.time) + static_cast<double>(k) * b.interval;
          if (local >= duration) break;
          double at = base + local;
          bool inside = (at > t0 || (includeStart && at >= t0)) && at <= t1;
          if (!inside) continue;
          for (int32_t n = Shared(b.count); n > 0; --n)
            Spawn(static_cast<float>(t1 - at), along(at));
        }
      }
    }
  }

  if (!emitter.looping && t1 >= duration) emitting_ = false;
}

void ParticleSystem::Spawn(float age, float along) {
  // A full pool drops the birth before any random draw, so reaching the limit also changes what
  // later particles look like.
  if (main_.count >= main_.capacity) return;
  const EmitterShape& shape = emitter.shape;
  const float spread = shape.SpreadDegrees();
  Vec2 offset{};
  float heading = shape.direction;
  switch (shape.type) {
    case EmitterShapeType::Point:
      break;
    case EmitterShapeType::Circle: {
      float theta = rng_.Fraction() * kTwoPi;
      // The square root spreads particles evenly over the area: a draw of 0.25 gives half the
      // radius, and that inner disc is a quarter of the whole. Without it they would crowd the
      // centre.
      float r = shape.rim ? shape.radius : shape.radius * std::sqrt(rng_.Fraction());
      offset = Vec2{std::cos(theta), std::sin(theta)} * r;
      heading = theta / kDegToRad;  // outward
      break;
    }
    case EmitterShapeType::Cone: {
      Vec2 across = Direction(shape.direction + 90.0f);
      // Births lie on a line across the heading, up to radius to either side.
      offset = across * ((rng_.Fraction() * 2.0f - 1.0f) * shape.radius);
      break;
    }
    case EmitterShapeType::Box:
      offset = {(rng_.Fraction() - 0.5f) * shape.size.x, (rng_.Fraction() - 0.5f) * shape.size.y};
      break;
    case EmitterShapeType::Edge:
      offset = {(rng_.Fraction() - 0.5f) * shape.length, 0.0f};
      break;
  }
  // Spread counts to both sides: a heading of 90 with a spread of 15 gives 75 to 105.
  heading += (rng_.Fraction() * 2.0f - 1.0f) * spread;
  Vec2 dir = Direction(heading);

  float speed = Pick(emitter.speed);
  float size = Pick(emitter.size);
  float life = Pick(emitter.lifetime);
  float rot = Pick(emitter.rotation);
  float spin = Pick(emitter.angularVelocity);
  Color color = LerpColor(emitter.color.a, emitter.color.b, rng_.Fraction());
  float carry = rng_.Fraction();
  // Comes after all the draws, so a particle that is skipped here uses up as many random numbers
  // as one that lives. Changing the order of the draws changes every seeded effect.
  if (age >= life) return;  // born and gone inside one long step

  Vec2 p, v;
  if (emitter.space == SimulationSpace::World) {
    // World space: where the emitter was at the instant of birth, turned and scaled with
    // it; from then on the particle is on its own.
    Vec2 origin = Lerp(lastMatrix_.Translation(), matrix_.Translation(), along);
    p = origin + matrix_.ApplyVector(offset);
    Vec2 wd = matrix_.ApplyVector(dir);
    float len = wd.Magnitude();
    // Normalised so that the matrix only turns the heading, while the speed is scaled once, by s.
    // A matrix that flattens dir to zero length leaves it unturned.
    wd = len > 0.0f ? wd / len : dir;
    float s = UniformScale(matrix_);
    v = wd * (speed * s);
    size *= s;
    rot += matrix_.RotationDeg();
  } else {
    // Stored in the emitter's own units; drawing applies the matrix, so scaling here would count
    // twice.
    p = offset;
    v = dir * speed;
  }
  // Catches up the time since birth in a single step, with the same formula as Advance.
  if (age > 0.0f) {
    float keep = emitter.drag > 0.0f ? std::exp(-emitter.drag * age) : 1.0f;
    v = v * keep + emitter.gravity * age;
    p += v * age;
    rot += spin * age;
  }

  size_t i = main_.count++;
  main_.px[i] = p.x;
  main_.py[i] = p.y;
  main_.vx[i] = v.x;
  main_.vy[i] = v.y;
  main_.age[i] = age;
  main_.life[i] = life;
  main_.size[i] = size;
  main_.rot[i] = rot;
  main_.spin[i] = spin;
  // A random start keeps particles of one burst from all shedding glitter in the same frame.
  main_.carry[i] = carry;
  main_.color[i] = color;
  // Belongs to the particle and not to its slot, so its flicker pattern survives the moves made by
  // Remove.
  main_.id[i] = nextId_++;
}

// How many of `count` particles asked for at once are born on this device; the fractions
// carry over, so that a third of three bursts of one is one particle, not none.
int32_t ParticleSystem::Shared(int32_t count) {
  if (share_ >= 1.0f || count <= 0) return count;
  countCarry_ += static_cast<float>(count) * share_;
  auto n = static_cast<int32_t>(countCarry_);
  countCarry_ -= static_cast<float>(n);
  return n;
}

void ParticleSystem::SpawnGlitter(size_t parent, float age) {
  if (glitter_.count >= glitter_.capacity) return;
  const GlitterSettings& g = emitter.glitter;
  float life = Pick(g.lifetime);
  float size = Pick(g.size);
  float speed = Pick(g.speed);
  Vec2 dir = Direction(rng_.Fraction() * 360.0f);
  if (age >= life) return;
  Vec2 v = Vec2{main_.vx[parent], main_.vy[parent]} * g.inherit + dir * speed;
  // The parent already stands at the end of the step, so it is traced back to the birth instant
  // and the sparkle then flies on its own. A parent at x = 10 with speed 100 and an age of 0.01
  // gives a birth at x = 9.
  Vec2 p =
      Vec2{main_.px[parent], main_.py[parent]} - Vec2{main_.vx[parent], main_.vy[parent]} * age;
  p += v * age;
  size_t i = glitter_.count++;
  glitter_.px[i] = p.x;
  glitter_.py[i] = p.y;
  glitter_.vx[i] = v.x;
  glitter_.vy[i] = v.y;
  glitter_.age[i] = age;
  glitter_.life[i] = life;
  glitter_.size[i] = size;
  glitter_.rot[i] = 0.0f;
  glitter_.spin[i] = 0.0f;
  glitter_.carry[i] = 0.0f;
  // The tint is fixed at birth from the parent's colour at this moment; later changes of the
  // parent do not reach it.
  glitter_.color[i] = Mul(g.color, ColorAt(parent));
  glitter_.id[i] = nextId_++;
}

Color ParticleSystem::ColorAt(size_t i) const {
  Color c = main_.color[i];
  if (!hasColorLut_) return c;
  float x = Clamp01(main_.age[i] / main_.life[i]) * (kLutSize - 1);
  // Capped so that k + 1 stays inside the table even at the very end of life. Halfway through life
  // x is 31.5, which blends entries 31 and 32 equally.
  int k = std::min(static_cast<int>(x), kLutSize - 2);
  return Mul(c, LerpColor(colorLut_[k], colorLut_[k + 1], x - static_cast<float>(k)));
}

float ParticleSystem::SizeAt(size_t i) const {
  float s = main_.size[i];
  // The table holds factors on the particle's own size, read in the same way as in ColorAt.
  if (!hasSizeLut_) return s;
  float x = Clamp01(main_.age[i] / main_.life[i]) * (kLutSize - 1);
  int k = std::min(static_cast<int>(x), kLutSize - 2);
  return s * Lerp(sizeLut_[k], sizeLut_[k + 1], x - static_cast<float>(k));
}

// ---------------------------------------------------------------- drawing

void ParticleSystem::Draw(DrawList& list) {
  if (main_.count > 0 && emitter.halo.size > 0.0f && haloShare_ > 0.0f) AddHalos(list);
  if (main_.count > 0) AddBatch(list, main_, false);
  if (glitter_.count > 0) AddBatch(list, glitter_, true);
}

void ParticleSystem::AddHalos(DrawList& list) {
  const HaloSettings& halo = emitter.halo;
  const bool local = emitter.space == SimulationSpace::Local;
  const Affine m = local ? GetTransform().WorldMatrix() : Affine{};
  float lutMax = 1.0f;
  if (hasSizeLut_) {
    lutMax = 0.0f;
    for (float s : sizeLut_) lutMax = std::max(lutMax, s);
  }
  const CornerSpace corners = Corners(main_.count);
  Vertex* out = corners.vertices;
  size_t drawn = 0;
  for (size_t i = 0; i < main_.count; ++i) {
    // The same particles keep their halo from frame to frame: a halo never blinks.
    if (haloShare_ < 1.0f && Hash01(main_.id[i] * 0x9e3779b1u) >= haloShare_) continue;
    ++drawn;
    Color c = ColorAt(i);
    c.a *= halo.alpha;
    float r = 0.5f * SizeAt(i) * halo.size;
    Vec2 p{main_.px[i], main_.py[i]};
    Vec2 q0 = p + Vec2{-r, -r}, q1 = p + Vec2{r, -r}, q2 = p + Vec2{r, r}, q3 = p + Vec2{-r, r};
    if (local) {
      q0 = m.Apply(q0);
      q1 = m.Apply(q1);
      q2 = m.Apply(q2);
      q3 = m.Apply(q3);
    }
    out[0] = {q0, c, {0.0f, 1.0f}};
    out[1] = {q1, c, {1.0f, 1.0f}};
    out[2] = {q2, c, {1.0f, 0.0f}};
    out[3] = {q3, c, {0.0f, 0.0f}};
    out += 4;
  }
  float edge = RasterEdge(emitter.size.max * lutMax * halo.size);
  if (drawn == 0) return;
  list.AddTriangles(ParticleTextures::Get(ParticleTexture::Glow), {edge, edge}, BlendMode::Additive,
                    corners.vertices, drawn * 4, corners.indices, drawn * 6);
}

void ParticleSystem::AddBatch(DrawList& list, const Pool& pool, bool glitterPool) {
  const ParticleTexture kind = glitterPool ? emitter.glitter.texture : emitter.texture;
  const float flicker = glitterPool ? emitter.glitter.flicker : emitter.flicker;
  const float stretch = glitterPool ? 0.0f : emitter.stretch;
  const bool picture = !glitterPool && emitter.sprite;
  const bool streak = !picture && kind == ParticleTexture::Streak;
  Vec2 native = picture ? emitter.sprite.NativeSize() : Vec2{1.0f, 1.0f};
  const float aspect = streak ? 4.0f : (native.y > 0.0f ? native.x / native.y : 1.0f);
  const bool followVelocity = streak || stretch > 0.0f;
  const bool round = !picture && kind == ParticleTexture::Glow;
  const bool local = emitter.space == SimulationSpace::Local;
  const Affine m = local ? GetTransform().WorldMatrix() : Affine{};
  const auto frame = static_cast<uint32_t>(frames_);

  const CornerSpace corners = Corners(pool.count);
  Vertex* out = corners.vertices;
  for (size_t i = 0; i < pool.count; ++i) {
    Color c;
    float w;
    if (glitterPool) {
      float t = pool.age[i] / pool.life[i];
      c = pool.color[i];
      c.a *= 1.0f - t;  // sparkles fade and shrink as they go
      w = pool.size[i] * (1.0f - 0.5f * t);
    } else {
      c = ColorAt(i);
      w = SizeAt(i);
    }
    if (flicker > 0.0f) c.a *= 1.0f - flicker * Hash01(pool.id[i] * 2654435761u ^ frame);

    Vec2 p{pool.px[i], pool.py[i]};
    Vec2 vel{pool.vx[i], pool.vy[i]};
    float speed = vel.Magnitude();
    // A round picture looks the same however it is turned: drawn upright, it is the
    // cheapest shape there is to fill.
    Vec2 axis = followVelocity && speed > 1e-3f ? vel / speed
                : round                         ? Vec2{1.0f, 0.0f}
                                                : Direction(pool.rot[i]);
    // The head sits on the particle and the rest trails behind it, so a stretched spark
    // leads with its bright end; a square picture stays centred.
    float length = w * aspect + speed * stretch;
    Vec2 head = p + axis * (0.5f * w);
    Vec2 tail = p - axis * (length - 0.5f * w);
    Vec2 n = Vec2{-axis.y, axis.x} * (0.5f * w);
    Vec2 q0 = tail - n, q1 = head - n, q2 = head + n, q3 = tail + n;
    if (local) {
      q0 = m.Apply(q0);
      q1 = m.Apply(q1);
      q2 = m.Apply(q2);
      q3 = m.Apply(q3);
    }
    out[0] = {q0, c, {0.0f, 1.0f}};
    out[1] = {q1, c, {1.0f, 1.0f}};
    out[2] = {q2, c, {1.0f, 0.0f}};
    out[3] = {q3, c, {0.0f, 0.0f}};
    out += 4;
  }

  float biggest;
  if (glitterPool) {
    biggest = emitter.glitter.size.max;
  } else {
    float lutMax = 1.0f;
    if (hasSizeLut_) {
      lutMax = 0.0f;
      for (float s : sizeLut_) lutMax = std::max(lutMax, s);
    }
    biggest = emitter.size.max * lutMax;
  }
  float edge = RasterEdge(biggest);
  // Sparkles are light whatever the main particles are.
  BlendMode blend = glitterPool ? BlendMode::Additive : emitter.blend;
  list.AddTriangles(picture ? emitter.sprite.Texture() : ParticleTextures::Get(kind),
                    {edge * aspect, edge}, blend, corners.vertices, pool.count * 4, corners.indices,
                    pool.count * 6);
}

}  // namespace fl

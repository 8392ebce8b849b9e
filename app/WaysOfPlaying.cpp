#include "app/WaysOfPlaying.h"

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/Button.h"
#include "platform/render/Image.h"
#include "play/AllienExplode.h"
#include "play/FuseCracker.h"
#include "play/GunShot.h"
#include "play/MultiFlower.h"
#include "play/MultiStringRound.h"
#include "play/RoundFire.h"
#include "play/SlowFuse.h"

namespace {

// A cracker with one fuse, lit where its own trigger collider is.
template <class Cracker>
WayOfPlaying OneFuse(Cracker& cracker) {
  WayOfPlaying way;
  way.behaviour = &cracker;
  if (auto* collider = cracker.Owner().template GetComponent<fl::Collider2D>())
    way.fuses.push_back(collider);
  fl::Ref<Cracker> c = &cracker;
  way.lit = [c] { return c && c->isHited; };
  way.burnt = [c] { return c && c->loopOnce; };
  way.taken = [c](size_t) { return c && c->isHited; };
  return way;
}

// The wheel: its fuse burns for 2 s before it turns.
WayOfPlaying Wheel(RoundFire& wheel) {
  WayOfPlaying way;
  way.behaviour = &wheel;
  if (auto* collider = wheel.Owner().GetComponent<fl::Collider2D>()) way.fuses.push_back(collider);
  fl::Ref<RoundFire> w = &wheel;
  way.lit = [w] { return w && w->isHited; };
  way.burnt = [w] { return w && w->canBehave; };
  way.taken = [w](size_t) { return w && w->isHited; };
  return way;
}

void Strings(fl::Object& o, std::vector<fl::Ref<MultiStringRound>>& out) {
  if (auto* s = o.GetComponent<MultiStringRound>()) out.emplace_back(s);
  for (size_t i = 0; i < o.ChildCount(); ++i) Strings(*o.Child(i), out);
}

// The flower wheel: every string lit in turn, before the first of them has burnt.
WayOfPlaying Flower(MultiFlower& flower, fl::Object& cracker) {
  WayOfPlaying way;
  way.behaviour = &flower;
  std::vector<fl::Ref<MultiStringRound>> strings;
  Strings(cracker, strings);
  for (auto& s : strings)
    if (auto* collider = s->Owner().GetComponent<fl::Collider2D>()) way.fuses.push_back(collider);
  fl::Ref<MultiFlower> f = &flower;
  way.lit = [strings] {
    for (auto& s : strings)
      if (s && s->canBehave) return true;
    return false;
  };
  way.burnt = [f] { return f && f->canRotate; };
  way.taken = [strings](size_t i) {
    return i < strings.size() && strings[i] && strings[i]->canBehave;
  };
  return way;
}

// The alien: one click on its launch button; it has no fuse.
WayOfPlaying Alien(AllienExplode& alien) {
  WayOfPlaying way;
  way.behaviour = &alien;
  way.how = WayOfPlaying::How::Click;
  if (fl::Button* button = alien.aButton.Get())
    way.press = &button->Owner();
  else
    way.how = WayOfPlaying::How::Watch;  // it launches by itself
  fl::Ref<AllienExplode> a = &alien;
  way.lit = [a] {
    fl::Button* button = a ? a->aButton.Get() : nullptr;
    auto* image = button ? button->Owner().GetComponent<fl::Image>() : nullptr;
    return image && a->greenSprite && image->sprite == a->greenSprite;
  };
  return way;
}

// The cap gun: pressed and held until the roll is used up; it has no fuse.
WayOfPlaying Gun(GunShot& gun) {
  WayOfPlaying way;
  way.behaviour = &gun;
  way.how = WayOfPlaying::How::Hold;
  way.press = &gun.Owner();
  fl::Ref<GunShot> g = &gun;
  way.lit = [g] { return g && g->shotCount > 0; };
  return way;
}

// The first cracker behaviour in tree order, with the way it is played.
WayOfPlaying WayFor(fl::Object& o, fl::Object& cracker) {
  for (auto& c : o.Components()) {
    if (auto* fuse = dynamic_cast<FuseCracker*>(c.get())) return OneFuse(*fuse);
    if (auto* slow = dynamic_cast<SlowFuse*>(c.get())) return OneFuse(*slow);
    if (auto* wheel = dynamic_cast<RoundFire*>(c.get()); wheel && !wheel->isCircle)
      return Wheel(*wheel);
    if (auto* flower = dynamic_cast<MultiFlower*>(c.get())) return Flower(*flower, cracker);
    if (auto* alien = dynamic_cast<AllienExplode*>(c.get())) return Alien(*alien);
    if (auto* gun = dynamic_cast<GunShot*>(c.get())) return Gun(*gun);
  }
  for (size_t i = 0; i < o.ChildCount(); ++i) {
    WayOfPlaying way = WayFor(*o.Child(i), cracker);
    if (way.behaviour) return way;
  }
  return {};
}

}  // namespace

bool WayOfPlaying::Ready(bool lighterPresent) const {
  if (!behaviour) return false;
  if (how == How::Watch) return true;
  if (how != How::Flame) return static_cast<bool>(press);
  return lighterPresent && !fuses.empty() && fuses.front();
}

WayOfPlaying FindWayOfPlaying(fl::Engine& engine) {
  fl::Object* parent = engine.FindObject("CrackerParent");
  return parent ? WayFor(*parent, *parent) : WayOfPlaying{};
}

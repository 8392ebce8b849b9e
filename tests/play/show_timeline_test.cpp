// Every step of every cracker's show, on the game's own assets, at the time it is due:
// a turn played by the autoplayer (the lighter dragged onto the fuse through the pointer
// path, or the cracker pressed), each step watched for the first frame it shows, counted
// from the burnt fuse (or, for a cracker without one, from the player's action).

#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Autoplay.h"
#include "app/WaysOfPlaying.h"
#include "platform/animation/Animator.h"
#include "platform/particles/ParticleSystem.h"
#include "play/AllienExplode.h"
#include "play/ChickenControl.h"
#include "play/CrackerManage.h"
#include "play/FlowerPot.h"
#include "play/MoneyThrower.h"
#include "play/MultiCylinderCracker.h"
#include "play/MultiFlower.h"
#include "play/MultiStringRound.h"
#include "play/RoosterCracker.h"
#include "play/RoundFire.h"
#include "play/SkyshotManage.h"
#include "play/SpartkManage.h"
#include "play/StringBurn.h"
#include "play/VIPCracker.h"
#include "state/CrackerCatalogue.h"
#include "tests/support/GameWorld.h"

namespace {

using Probe = std::function<bool(fl::Engine&, fl::Component&)>;

// One step of a show: a sound operation (its `nth` call) or a probe of the world, due
// `at` seconds after the step named `from` ("" for the burnt fuse).
struct Step {
  std::string what;
  double at;
  std::string from;
  std::string sound;
  int nth = 1;
  Probe seen;
};

Step Sound(std::string op, double at, std::string from = "", int nth = 1) {
  return {op, at, std::move(from), op, nth, {}};
}
Step Seen(std::string what, double at, Probe probe, std::string from = "") {
  return {std::move(what), at, std::move(from), "", 1, std::move(probe)};
}

template <class T>
Probe Shown(fl::Ref<fl::Object> T::*field) {
  return [field](fl::Engine&, fl::Component& c) {
    fl::Object* o = (static_cast<T&>(c).*field).Get();
    return o && o->ActiveInHierarchy();
  };
}
template <class T>
Probe Hidden(fl::Ref<fl::Object> T::*field) {
  return [field](fl::Engine&, fl::Component& c) {
    fl::Object* o = (static_cast<T&>(c).*field).Get();
    return o && !o->ActiveSelf();
  };
}
// How many particle systems in the subtree of `o` are emitting.
int Emitting(const fl::Object& o) {
  auto* ps = o.GetComponent<fl::ParticleSystem>();
  int n = ps && ps->IsEmitting() ? 1 : 0;
  for (size_t i = 0; i < o.ChildCount(); ++i) n += Emitting(*o.Child(i));
  return n;
}
// Shown, and its particles have stopped emitting.
template <class T>
Probe Stopped(fl::Ref<fl::Object> T::*field) {
  return [field](fl::Engine&, fl::Component& c) {
    fl::Object* o = (static_cast<T&>(c).*field).Get();
    return o && o->ActiveInHierarchy() && Emitting(*o) == 0;
  };
}
template <class T>
Probe Emits(fl::Ref<fl::Object> T::*field) {
  return [field](fl::Engine&, fl::Component& c) {
    fl::Object* o = (static_cast<T&>(c).*field).Get();
    return o && o->ActiveInHierarchy() && Emitting(*o) > 0;
  };
}
Probe RootGone() {
  return [](fl::Engine&, fl::Component& c) { return !c.Owner().Parent()->ActiveSelf(); };
}
Probe Backdrop() {
  return [](fl::Engine& e, fl::Component&) {
    auto* bg = e.FindObjectOfType<Controller>()->Background.Get();
    return bg->GetComponent<fl::Animator>()->Enabled();
  };
}
// The battery has fired its nth sub-shot.
Probe SubShots(int n) {
  return [n](fl::Engine&, fl::Component& c) { return static_cast<StringBurn&>(c).countInt >= n; };
}
Probe Reported() {
  return
      [](fl::Engine& e, fl::Component&) { return e.FindObjectOfType<Controller>()->Completed(); };
}

struct Show {
  int cracker;
  std::vector<Step> steps;
};

const std::vector<Show>& Shows() {
  static const std::vector<Show> shows = {
      {1,
       {Sound("StopString", 0), Sound("OnGroundExplode", 0.6),
        Seen("burst", 0.6, Shown(&CrackerManage::explosion)),
        Seen("body hidden", 0.6,
             [](fl::Engine&, fl::Component& c) {
               return !c.Owner().Parent()->Child(0)->ActiveSelf();
             }),
        Seen("report", 2.1, Reported()), Sound("OnCrowd", 2.1)}},
      {3,
       {Sound("OnSutliBombExplode", 0.6), Seen("burst", 0.6, Shown(&CrackerManage::explosion)),
        Sound("OnCrowd", 2.1)}},
      {10,
       {Sound("OnFlowrpot", 0.6), Seen("fountain", 0.6, Shown(&FlowerPot::explosion)),
        Seen("smoke", 0.6, Shown(&FlowerPot::smoke)),
        Seen("fountain stops", 5.6, Stopped(&FlowerPot::explosion)),
        Seen("smoke stops", 3.0, Stopped(&FlowerPot::smoke), "fountain stops"),
        Sound("OnCrowd", 1.5, "smoke stops")}},
      {25,
       {Sound("OnGroundExplode", 0.6), Sound("OnMoneyThrow", 0.6),
        Seen("coins fly", 0.6, Shown(&MoneyThrower::body)),
        Seen("pre-effect hidden", 0.6, Hidden(&MoneyThrower::effectPartcle)),
        Sound("StopMoney", 5.6), Sound("OnVIPBoom", 7.1),
        Seen("main burst", 7.1, Shown(&MoneyThrower::mainExplosion)),
        Seen("coins gone", 6.5, Hidden(&MoneyThrower::body), "coins fly"), Sound("OnCrowd", 8.6),
        Seen("cracker gone", 8.6, RootGone())}},
      {26,
       {Sound("OnGroundExplode", 0.6), Sound("OnNoteThrow", 0.6), Sound("OnVIPBoom", 7.1),
        Seen("main burst", 7.1, Shown(&MoneyThrower::mainExplosion)), Sound("OnCrowd", 8.6),
        Seen("cracker gone", 8.6, RootGone())}},
      {62,
       {Sound("OnVIPBoom", 0.6, "", 2),  // the first rang at ignition, for the star
        Seen("burst", 0.6, Shown(&VIPCracker::explosion)),
        Seen("pre-effect hidden", 0.6, Hidden(&VIPCracker::effectPartcle)), Sound("OnCrowd", 2.1)}},
      // The emperor's finale breaks a second after its burst and hangs for three more: the
      // panel waits for it instead of covering it.
      {78,
       {Seen("burst", 0.6, Shown(&VIPCracker::explosion)), Seen("report", 4.0, Reported(), "burst"),
        Sound("OnCrowd", 4.0, "burst")}},
      {63,
       {Sound("OnDuck", 0.6), Seen("rooster dances", 0.6, Shown(&RoosterCracker::body)),
        Seen("tail fire stops", 0.6, Stopped(&RoosterCracker::effectPartcle)),
        Sound("OnVIPBoom", 8.6), Seen("main burst", 8.6, Shown(&RoosterCracker::mainExplosion)),
        Seen("rooster gone", 8.0, Hidden(&RoosterCracker::body), "rooster dances"),
        Sound("OnCrowd", 10.1), Seen("cracker gone", 10.1, RootGone())}},
      {64,
       {Seen("smoke", 0, Emits(&ChickenControl::smoke)),
        Seen("backdrop moves", 1.5,
             [](fl::Engine& e, fl::Component&) {
               auto* bg = e.FindObjectOfType<Controller>()->Background.Get();
               return bg->GetComponent<fl::Animator>()->Enabled();
             }),
        Seen("shrinking", 1.5,
             [](fl::Engine&, fl::Component& c) {
               return static_cast<ChickenControl&>(c).canDecrease;
             }),
        Seen("burst", -1, Shown(&ChickenControl::explosion)),  // when the hen is small enough
        Seen("hen gone", 0, Hidden(&ChickenControl::body), "burst"),
        Sound("OnCrowd", 4.0, "burst")}},
      // Sky shots: the rise starts 1.5 s after the fuse and takes 48 frames from a scale of 1.
      {37,
       {Seen("smoke", 0, Emits(&SkyshotManage::smoke)), Seen("backdrop moves", 1.5, Backdrop()),
        Sound("StopString", 1.5 + 0.8), Sound("OnGroundExplode", 1.5 + 0.8),
        Seen("burst", 1.5 + 0.8, Shown(&SkyshotManage::explosion)),
        Seen("rocket gone", 0, Hidden(&SkyshotManage::body), "burst"),
        Sound("OnSkyshot", 2.0, "burst"), Sound("OnCrowd", 4.0, "burst")}},
      {45,
       {Sound("StopString", 0), Seen("smoke", 0, Emits(&StringBurn::smoke)),
        Seen("backdrop moves", 1.5, Backdrop()), Sound("OnStaticExplode", 1.5 + 0.8),
        Seen("first sub-shot", 1.5 + 0.8, SubShots(1)), Sound("OnSkyshot", 2.0, "first sub-shot"),
        Seen("last sub-shot", 4 * 0.2, SubShots(5), "first sub-shot"),
        Sound("OnCrowd", 4.0, "last sub-shot")}},
      // Fifteen bangs: three sub-shots and four more for each, the last 4 s after the last
      // sub-shot; the panel waits as long after that one as after any battery's last bang.
      {60,
       {Seen("first sub-shot", 1.5 + 0.8, SubShots(1)),
        Seen("last sub-shot", 2 * 0.2, SubShots(3), "first sub-shot"),
        Step{"last bang", 4.0, "last sub-shot", "OnStaticExplode", 15, {}},
        Step{"last sky burst", 2.0, "last bang", "OnSkyshot", 15, {}},
        Sound("OnCrowd", 4.0, "last bang")}},
      // The chain's climb is its own; its fuse only ends the spark.
      {50,
       {Sound("StopString", 0), Seen("spark stops", 0.6, Stopped(&MultiCylinderCracker::burnObj))}},
      // The wheel's fuse is its 2 s wait; it slows from its mark and reports standing still.
      {15,
       {Seen("end effect", -1,
             [](fl::Engine&, fl::Component& c) {
               return c.Owner().Child(1)->Child(0)->ActiveInHierarchy();
             }),
        Sound("StopString", 0.5, "end effect"),
        Seen(
            "standing", -1,
            [](fl::Engine&, fl::Component& c) { return static_cast<RoundFire&>(c).speed == 0; },
            "end effect"),
        Sound("OnCrowd", 0, "standing")}},
      // The flower turns once its first string has burnt; the last string lit reports.
      {18,
       {Seen("slowing", 7.0,
             [](fl::Engine&, fl::Component& c) { return static_cast<MultiFlower&>(c).isFinished; }),
        Sound("StopString", 9.0),
        Seen("last string burnt", -1,
             [](fl::Engine&, fl::Component& c) {
               auto* last = static_cast<MultiFlower&>(c).lastObj.Get();
               return last && last->GetComponent<MultiStringRound>()->loopOnce;
             }),
        Sound("OnCrowd", 12.5, "last string burnt")}},
      // The alien counts from the click on its launch button.
      {55,
       {Sound("OnAllienTap", 0), Seen("nova", 1.5, Emits(&AllienExplode::novaObj)),
        Seen("shrinking", 2.0,
             [](fl::Engine&, fl::Component& c) {
               return static_cast<AllienExplode&>(c).canDecrease;
             }),
        Seen("backdrop moves", 2.0, Backdrop()), Sound("OnAllienThrow", 2.0 + 52 / 60.0 + 0.4),
        Seen("launch burst", 2.0 + 52 / 60.0 + 0.4, Shown(&AllienExplode::explodeObj)),
        Seen("nova stops", 1.0, Stopped(&AllienExplode::novaObj), "launch burst"),
        Sound("OnCrowd", 2.0, "launch burst")}},
      // The cap gun counts from its first shot; held, it fires every 0.4 s to the last cap.
      {56,
       {Sound("OnGun", 0.15), Step{"last cap", 0.15 + 7 * 0.4, "", "OnGun", 8, {}},
        Sound("OnCrowd", 0.15 + 7 * 0.4 + 1.5)}},
      // The slow kinds: the spark's arrival is their burnt fuse.
      {31, {Sound("StopString", 1.5), Sound("OnCrowd", 2.5)}},
      {33,
       {Seen("last band stops", 1.5, Stopped(&SpartkManage::cSpark)), Sound("StopString", 1.5),
        Sound("OnCrowd", 2.5)}},
      {30, {Sound("StopString", 0), Sound("OnCrowd", 2.5)}},
  };
  return shows;
}

void PrintTo(const Show& show, std::ostream* out) {
  *out << "cracker " << show.cracker;
}

class ShowTimeline : public fltest::GameWorld, public ::testing::WithParamInterface<Show> {};
class Timeline : public fltest::GameWorld {};

TEST_P(ShowTimeline, EveryStepComesOnTime) {
  const Show& show = GetParam();
  MakeEngine();
  std::map<std::string, int64_t> firstSeen;
  WayOfPlaying way;
  // A step is watched once the fuse has burnt and the step it counts from has been seen.
  AutoplayResult result = Autoplay(*engine, show.cracker, 4000, 1.0f / 60.0f, [&](int64_t frame) {
    if (!way.behaviour) way = FindWayOfPlaying(*engine);
    fl::Component* cracker = way.behaviour.Get();
    // The show starts when the fuse has burnt, or, without a fuse, with the player's action.
    const auto& started = way.burnt ? way.burnt : way.lit;
    if (!cracker || !started || !started()) return;
    if (!firstSeen.count("")) firstSeen[""] = frame;
    for (const Step& s : show.steps)
      if (s.seen && !firstSeen.count(s.what) && firstSeen.count(s.from) &&
          s.seen(*engine, *cracker))
        firstSeen[s.what] = frame;
  });
  ASSERT_TRUE(result.finished) << result.report.dump();
  const auto& report = result.report;
  // The frame of each sound step: its nth call.
  for (const Step& step : show.steps) {
    if (step.sound.empty()) continue;
    int n = 0;
    for (const auto& s : report["sounds"])
      if (s["op"] == step.sound && ++n == step.nth) {
        firstSeen[step.what] = s["frame"].get<int64_t>();
        break;
      }
  }
  int64_t burnt = report["fuseBurntFrame"].get<int64_t>();
  EXPECT_EQ(firstSeen[""], burnt >= 0 ? burnt : report["ignitionFrame"].get<int64_t>());
  for (const Step& step : show.steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(firstSeen.count(step.what)) << "never happened";
    ASSERT_TRUE(firstSeen.count(step.from));
    if (step.at < 0) continue;  // not fixed; later steps count from it
    double seconds = (firstSeen[step.what] - firstSeen[step.from]) / 60.0;
    EXPECT_NEAR(seconds, step.at, 1.0 / 60.0 + 1e-9)
        << "frame " << firstSeen[step.what] << ", from " << firstSeen[step.from];
  }
}

INSTANTIATE_TEST_SUITE_P(Assets, ShowTimeline, ::testing::ValuesIn(Shows()), [](const auto& info) {
  return "Cracker" + std::to_string(info.param.cracker);
});

// The well-done panel comes when the show is over: no cracker makes a sound of its show
// after its report, however long the player stays on the panel.
TEST_F(Timeline, NoShowSoundsOverTheWellDonePanel) {
  MakeEngine();
  std::vector<int> crackers;
  for (const CatalogueEntry& e : Catalogue(*engine).Entries())
    if (e.playable) crackers.push_back(e.number);
  fltest::LogCapture quiet;
  for (int cracker : crackers) {
    MakeEngine();
    AutoplayResult result = Autoplay(*engine, cracker, 4000, 1.0f / 60.0f);
    ASSERT_TRUE(result.finished) << cracker;
    int64_t report = result.report["reportFrame"].get<int64_t>();
    Frames(60 * 10);
    // The panel's own sounds: the cheer and the count's coins.
    for (const SoundCall& s : sounds)
      if (s.frame > report && s.op != "OnCrowd" && s.op != "OnMoney")
        ADD_FAILURE() << "cracker " << cracker << ": " << s.op << " " << (s.frame - report) / 60.0
                      << " s after the report";
  }
}

}  // namespace

// The sound manager inside the real play area: which source carries an effect, the loop
// voices, the note and duck series, the alert banner, volumes and the vibration levels.

#include <functional>
#include <string>
#include <vector>

#include "audio/VibrationManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Text.h"
#include "state/GameState.h"
#include "state/SceneNames.h"
#include "tests/support/GameWorld.h"

namespace {

// Calls the sound manager's operations directly and watches what comes out: the clip, volume and
// pan of the source that carries a sound, the child objects that appear under the manager, and the
// requests that reach the haptics. Time advances by frames, 60 to the second, so lengths and gaps
// can be checked to the exact frame. An effect goes to the main source when that is idle and to a
// separate voice when it is busy, which is why many tests first let 200 frames pass. Volumes and
// the vibration switch come from the stored preferences, so these are set before the call under
// test.
class Sounds : public fltest::GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    Play(1);
  }
  // Sound-manager children carrying a source: the overflow, loop, note and duck voices.
  std::vector<fl::Object*> Voices(const std::string& name) {
    std::vector<fl::Object*> out;
    fl::Object& self = Sound()->Owner();
    // Children already marked destroyed are skipped, so a voice stopped in this frame no longer
    // counts. The result keeps child order, and tests that take the last entry as the newest voice
    // rely on that.
    for (size_t i = 0; i < self.ChildCount(); ++i)
      if (self.Child(i)->Name() == name && !self.Child(i)->IsDestroyed())
        out.push_back(self.Child(i));
    return out;
  }
  // A running total that is not reset between steps, so tests compare it with a value taken
  // earlier.
  size_t HapticCount() { return static_cast<size_t>(Haptics()->RequestCount()); }
};

TEST_F(Sounds, BusyMainSourceSendsTheSecondEffectToAVoiceRemovedWhenItsClipEnds) {
  Frames(200);  // the lighter's click has long ended
  SoundManager* sm = Sound();
  sm->OnButtonTap();
  sm->OnButtonTap();
  EXPECT_EQ(sm->aSource->clip, sm->ButtonClip);
  auto voices = Voices("OverflowVoice");
  ASSERT_EQ(voices.size(), 1u);
  // The reference turns false when the object is destroyed; the raw pointer in the list would be
  // left dangling.
  fl::Ref<fl::Object> voice(voices[0]);
  EXPECT_EQ(voice->GetComponent<fl::AudioSource>()->clip, sm->ButtonClip);
  int frames = FramesUntil([&] { return !voice; });
  // The voice goes on the first frame at or after the clip's end, hence the rounding up: a clip of
  // 0.11 s lasts 6.6 frames, so its voice is gone after 7.
  EXPECT_EQ(frames, static_cast<int>(std::ceil(sm->ButtonClip.Length() * 60.0f)));
}

TEST_F(Sounds, EffectsTakeTheStoredVolumeWhenTheyStartAndMusicFollowsItsSlider) {
  SoundManager* sm = Sound();
  Frames(200);
  sm->OnBuy();
  EXPECT_EQ(sm->aSource->Volume(), 0.0f);  // nothing stored yet: silent, as stored
  EXPECT_EQ(sm->musicSource->Volume(), 0.0f);
  // The main source must be idle again, or the second OnBuy would go to an overflow voice and the
  // main source would keep its volume of 0.
  Frames(200);
  Prefs().SetFloat(keys::SoundPrefValue, 0.6f);
  Prefs().SetFloat(keys::MusicPrefValue, 0.25f);
  sm->OnBuy();
  EXPECT_FLOAT_EQ(sm->aSource->Volume(), 0.6f);
  // The music volume is picked up from the preferences as frames run, unlike an effect's, which is
  // read at its start, so one frame has to pass.
  Frames(1);
  EXPECT_FLOAT_EQ(sm->musicSource->Volume(), 0.25f);
  EXPECT_TRUE(sm->musicSource->IsPlaying());
}

TEST_F(Sounds, LoopVoicesStopByNameAndStopsWithoutALoopDoNothing) {
  SoundManager* sm = Sound();
  // No loop has been started yet, so both stops meet an empty field and must leave it at that.
  sm->StopString();
  sm->StopMoney();
  sm->OnStringBurn();
  fl::Ref<fl::Object> first = sm->StringObj;
  // The second start overwrites StringObj, so the manager now knows just the newer loop and the
  // test has to hold on to the first one itself.
  sm->OnStringBurn();
  fl::Ref<fl::Object> second = sm->StringObj;
  EXPECT_NE(first.Get(), second.Get());
  sm->StopString();
  // The repeated stop must find nothing left to end; falling back on the older loop would break
  // the check on first below.
  sm->StopString();
  Frames(1);
  EXPECT_TRUE(first);  // an earlier loop is not stopped by a later stop
  EXPECT_FALSE(second);
  EXPECT_TRUE(first->GetComponent<fl::AudioSource>()->IsPlaying());
}

TEST_F(Sounds, ALoopStartedWithoutAClipLeavesNoStopForTheOlderLoop) {
  // Member pointers let one body test each loop. The money loop has no clip field and no plain
  // start, because OnMoneyThrow is given its clip; null in clip marks that case.
  struct Loop {
    const char* name;
    fl::AudioClip SoundManager::*clip;  // null: the caller hands the clip over
    void (SoundManager::*start)();
    void (SoundManager::*stop)();
    fl::Ref<fl::Object> SoundManager::*field;
  };
  const Loop loops[] = {
      {"fuse", &SoundManager::stringBurnClip, &SoundManager::OnStringBurn,
       &SoundManager::StopString, &SoundManager::StringObj},
      {"wheel", &SoundManager::roundFireClip, &SoundManager::OnRoundFire, &SoundManager::StopRound,
       &SoundManager::roundObj},
      {"money", nullptr, nullptr, &SoundManager::StopMoney, &SoundManager::moneyObj},
  };
  fltest::LogCapture quiet;
  for (const Loop& l : loops) {
    SCOPED_TRACE(l.name);
    SoundManager* sm = Sound();
    // Kept so that the manager's own clip can be put back after the start with an empty one.
    fl::AudioClip kept = l.clip ? sm->*l.clip : sm->buyClip;
    auto start = [&](const fl::AudioClip& clip) {
      if (l.clip) {
        sm->*l.clip = clip;
        (sm->*l.start)();
      } else {
        sm->OnMoneyThrow(clip);
      }
    };
    start(kept);
    fl::Ref<fl::Object> older = sm->*l.field;
    ASSERT_TRUE(older);
    // Starting with an empty clip must also clear the field. If it still pointed at the older
    // loop, the stop on the next line would end that one.
    start({});
    (sm->*l.stop)();
    Frames(1);
    EXPECT_TRUE(older);  // the stop belonged to the loop that never started
    EXPECT_TRUE(older->GetComponent<fl::AudioSource>()->IsPlaying());
    if (l.clip) sm->*l.clip = kept;
    // The manager's field no longer leads to this loop, so no stop can reach it; the test removes
    // it before the next round.
    engine->Destroy(older.Get());
  }
}

TEST_F(Sounds, NoteSeriesStartsNotesApartEachLastingOneSecondAndVibratesOnce) {
  Prefs().SetInt(keys::Vibro, 1);
  SoundManager* sm = Sound();
  struct Case {
    int length;
    std::vector<int> startFrames;
  };
  // Notes start 0.2 s apart, which is 12 frames: three of them start at frames 0, 12 and 24. A
  // series of length 0 starts none but still vibrates once, as the check after the call expects
  // for both cases.
  for (const Case& c : {Case{3, {0, 12, 24}}, Case{0, {}}}) {
    size_t haptics = HapticCount();
    std::vector<int> starts;
    // References rather than raw pointers: a note that is gone reads as null, so a new one created
    // at the same address is not mistaken for it.
    std::vector<fl::Ref<fl::Object>> seen;
    sm->OnNoteThrow(sm->buyClip, c.length);
    EXPECT_EQ(HapticCount(), haptics + 1);
    // Looks before advancing, so a note started by the call itself counts as frame 0. The last
    // note starts at frame 24 and ends by 84, well inside the 120 frames.
    for (int f = 0; f <= 120; ++f) {
      for (fl::Object* v : Voices("Note")) {
        bool known = false;
        for (auto& r : seen) known = known || r.Get() == v;
        if (!known) {
          seen.emplace_back(v);
          starts.push_back(f);
        }
      }
      Frames(1);
    }
    EXPECT_EQ(starts, c.startFrames) << "length " << c.length;
    for (auto& r : seen) EXPECT_FALSE(r);  // each gone one second after its start
    EXPECT_EQ(HapticCount(), haptics + 1);
  }
}

TEST_F(Sounds, TwoDuckSeriesShareOneCounterAndMakeSixteenCalls) {
  SoundManager* sm = Sound();
  int calls = 0;
  std::vector<fl::Ref<fl::Object>> seen;
  // Counts each voice once, however many frames it is seen in. It has to run more often than a
  // voice lives, or a call could come and go unnoticed.
  auto count = [&] {
    for (fl::Object* v : Voices("Duck")) {
      bool known = false;
      for (auto& r : seen) known = known || r.Get() == v;
      if (!known) {
        seen.emplace_back(v);
        ++calls;
      }
    }
  };
  sm->OnDuck();
  count();
  Frames(12);  // 0.2 s later
  count();
  // Starts the second series while the first is still running, which is the situation the shared
  // counter is about.
  sm->OnDuck();
  count();
  // Ten seconds leave room for surplus calls to show up, so the total of 16 is an exact count and
  // not just a minimum.
  for (int f = 0; f < 600; ++f) {
    Frames(1);
    count();
  }
  EXPECT_EQ(calls, 16);
}

TEST_F(Sounds, SkyShotSparkleDependsOnTheCrackerAndWhetherTheMainSourceIsBusy) {
  struct Case {
    int cracker;
    bool busy;
    bool sparkle;
  };
  // The busy state works in opposite directions: 45 sparkles when the main source is busy and not
  // when it is idle, 47 the other way round. Cracker 12 is idle and gets no sparkle.
  const Case cases[] = {{45, true, true},  {35, true, true},  {45, false, false}, {47, false, true},
                        {37, false, true}, {47, true, false}, {12, false, false}};
  SoundManager* sm = Sound();
  for (const Case& c : cases) {
    Frames(200);
    // A sparkle still pending from the previous case would make IsInvoking true for this one.
    sm->CancelInvoke("OnEffect");
    Game().StoreController.selectedItem = c.cracker;
    if (c.busy) sm->OnBuy();
    sm->OnSkyshot();
    // Asks whether the sparkle is scheduled, not whether it is heard, so no frame needs to run
    // after OnSkyshot.
    EXPECT_EQ(sm->IsInvoking("OnEffect"), c.sparkle) << c.cracker << (c.busy ? " busy" : " idle");
  }
}

TEST_F(Sounds, AlertBannerShowsItsCaptionForTwoSeconds) {
  // An empty caption still brings up a banner, with the same lifetime.
  for (const char* caption : {"Not Enough Rupees..", ""}) {
    Sound()->GiveAlert(caption);
    fl::Object* parent = engine->FindObject("AlertParent");
    // Exactly one child also proves on the second pass that the first banner has gone.
    ASSERT_EQ(parent->ChildCount(), 1u);
    fl::Ref<fl::Object> banner(parent->Child(0));
    EXPECT_EQ(banner->Child(0)->GetComponent<fl::Text>()->GetText(), caption);
    // Two seconds are 120 frames: the banner must still stand after 119 and be gone one frame
    // later.
    Frames(119);
    EXPECT_TRUE(banner);
    Frames(1);
    EXPECT_FALSE(banner);
  }
}

TEST_F(Sounds, EachOperationAsksForItsOwnVibrationLevel) {
  using P = fl::HapticPreset;
  struct Case {
    const char* op;
    std::function<void(SoundManager&)> call;
    std::vector<P> presets;  // what the haptics driver is asked for, in order
  };
  fl::AudioClip clip = Sound()->buyClip;
  const P sel = P::Selection, rigid = P::RigidImpact, light = P::LightImpact,
          medium = P::MediumImpact;
  // The order counts: each stop comes after the operation that starts its loop, so it ends a
  // running loop and still asks for no vibration.
  const Case cases[] = {
      {"OnButtonTap", [](SoundManager& s) { s.OnButtonTap(); }, {sel}},
      {"OnBuy", [](SoundManager& s) { s.OnBuy(); }, {rigid}},
      {"OnMoney", [](SoundManager& s) { s.OnMoney(); }, {rigid}},
      {"OnNotAvailable", [](SoundManager& s) { s.OnNotAvailable(); }, {light}},
      {"OnGroundExplode", [](SoundManager& s) { s.OnGroundExplode(); }, {rigid}},
      {"OnGun", [](SoundManager& s) { s.OnGun(); }, {rigid}},
      {"OnSutliBombExplode", [](SoundManager& s) { s.OnSutliBombExplode(); }, {medium}},
      {"OnStaticExplode", [](SoundManager& s) { s.OnStaticExplode(); }, {rigid}},
      {"OnLighter", [](SoundManager& s) { s.OnLighter(); }, {sel}},
      {"OnCrowd", [](SoundManager& s) { s.OnCrowd(); }, {light}},
      {"OnSkyshot", [](SoundManager& s) { s.OnSkyshot(); }, {sel}},
      {"OnEffect", [](SoundManager& s) { s.OnEffect(); }, {}},
      {"OnAllienTap", [](SoundManager& s) { s.OnAllienTap(); }, {sel}},
      {"OnAllienThrow", [](SoundManager& s) { s.OnAllienThrow(); }, {medium}},
      {"OnFlowrpot", [](SoundManager& s) { s.OnFlowrpot(); }, {rigid}},
      {"OnVIPBoom", [&](SoundManager& s) { s.OnVIPBoom(clip); }, {medium}},
      {"OnStringBurn", [](SoundManager& s) { s.OnStringBurn(); }, {sel}},
      {"StopString", [](SoundManager& s) { s.StopString(); }, {}},
      {"OnRoundFire", [](SoundManager& s) { s.OnRoundFire(); }, {rigid}},
      {"StopRound", [](SoundManager& s) { s.StopRound(); }, {}},
      {"OnMoneyThrow", [&](SoundManager& s) { s.OnMoneyThrow(clip); }, {sel}},
      {"StopMoney", [](SoundManager& s) { s.StopMoney(); }, {}},
      {"OnNoteThrow", [&](SoundManager& s) { s.OnNoteThrow(clip, 4); }, {sel}},  // once
      {"OnDuck", [](SoundManager& s) { s.OnDuck(); }, {}},
      {"GiveAlert", [](SoundManager& s) { s.GiveAlert("Not Enough Rupees.."); }, {light}},
  };
  // Without this switch no operation would ask for anything, and each non-empty list below would
  // fail.
  Prefs().SetInt(keys::Vibro, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    Frames(1);
    Haptics()->ClearRecent();
    c.call(*Sound());
    Frames(60);  // series run on: their later steps vibrate no more
    std::vector<P> asked;
    // Comparing whole lists checks number and order too, so a second vibration from one operation
    // fails as surely as a wrong preset.
    for (const auto& r : Haptics()->Recent()) asked.push_back(r.preset);
    EXPECT_EQ(asked, c.presets);
  }
}

TEST_F(Sounds, AlertRefusesWithItsSoundAndALightBuzz) {
  Prefs().SetInt(keys::Vibro, 1);
  SoundManager* sm = Sound();
  for (bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "main source busy" : "main source idle");
    Frames(200);
    if (busy) sm->OnBuy();
    // Cleared after OnBuy, which vibrates as well; otherwise the busy pass would count two
    // requests instead of one.
    Haptics()->ClearRecent();
    sm->GiveAlert("No Net Connection..");
    fl::AudioSource* carrier = sm->aSource.Get();
    if (busy) {
      // OnBuy holds the main source, so the refusal sound has to be looked for on the newest
      // overflow voice.
      auto voices = Voices("OverflowVoice");
      ASSERT_FALSE(voices.empty());
      carrier = voices.back()->GetComponent<fl::AudioSource>();
    }
    EXPECT_EQ(carrier->clip, sm->NoAvailableClip);
    EXPECT_TRUE(carrier->IsPlaying());
    ASSERT_EQ(Haptics()->Recent().size(), 1u);
    EXPECT_EQ(Haptics()->Recent().back().preset, fl::HapticPreset::LightImpact);
  }
}

TEST_F(Sounds, EveryVoiceStartsAtTheEffectVolumeAndKeepsIt) {
  struct Case {
    const char* voice;
    std::function<void(SoundManager&)> start;
  };
  const Case cases[] = {
      {"OverflowVoice",
       [](SoundManager& s) {
         s.OnBuy();
         s.OnBuy();  // the second finds the main source busy
       }},
      {"LoopVoice", [](SoundManager& s) { s.OnStringBurn(); }},
      {"Note", [](SoundManager& s) { s.OnNoteThrow(s.buyClip, 3); }},
      {"Duck", [](SoundManager& s) { s.OnDuck(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.voice);
    Frames(200);
    Prefs().SetFloat(keys::SoundPrefValue, 0.35f);
    c.start(*Sound());
    Prefs().SetFloat(keys::SoundPrefValue, 0.9f);  // the slider moves while it sounds
    // Gives a voice that wrongly followed the slider a frame in which to change from 0.35 to 0.9.
    Frames(1);
    auto voices = Voices(c.voice);
    ASSERT_FALSE(voices.empty());
    for (fl::Object* v : voices)
      EXPECT_FLOAT_EQ(v->GetComponent<fl::AudioSource>()->Volume(), 0.35f);
    // Ends the loop of the LoopVoice case; for the other voices there is no loop and the call does
    // nothing.
    Sound()->StopString();
  }
}

TEST_F(Sounds, OneManagerLivesOnAcrossSceneChangesWithItsVoices) {
  fl::Ref<SoundManager> first(Sound());
  first->OnStringBurn();  // a loop still sounding when the scene changes
  fl::Ref<fl::Object> loop = first->StringObj;
  for (int visit = 0; visit < 3; ++visit) {
    SCOPED_TRACE(visit);
    engine->LoadScene(scenes::kPlayArea);  // each new scene brings its own manager
    Frames(2);
    int managers = 0;
    engine->ForEachObject([&](fl::Object& o) {
      if (auto* m = o.GetComponent<SoundManager>(); m && !m->IsDestroyed()) ++managers;
    });
    EXPECT_EQ(managers, 1);
    EXPECT_TRUE(first);
    EXPECT_EQ(Sound(), first.Get());
    EXPECT_EQ(Game().SoundManager.selfObj.Get(), first.Get());
    EXPECT_TRUE(loop);
  }
  // The play area's own buttons and crackers reach the one that survived.
  EXPECT_EQ(Ctrl()->sManager.Get(), first.Get());
  first->StopString();
  Frames(1);
  EXPECT_FALSE(loop);
}

TEST_F(Sounds, VibrationOnlyWhenTheSwitchIsExactlyOne) {
  struct Case {
    bool stored;
    int value;
    size_t impulses;
  };
  // The first case deletes the key, so its value is not used. With the switch at 1, four of the
  // five calls below vibrate and OnEffect does not; 2 and -1 count as off, so any non-zero test
  // would be wrong here.
  for (Case c : {Case{false, 0, 0}, Case{true, 0, 0}, Case{true, 1, 4}, Case{true, 2, 0},
                 Case{true, -1, 0}}) {
    if (c.stored)
      Prefs().SetInt(keys::Vibro, c.value);
    else
      Prefs().DeleteKey(keys::Vibro);
    size_t before = HapticCount();
    Sound()->OnButtonTap();         // selection
    Sound()->OnGroundExplode();     // rigid impact
    Sound()->OnCrowd();             // light impact
    Sound()->OnSutliBombExplode();  // medium impact
    Sound()->OnEffect();            // none
    EXPECT_EQ(HapticCount() - before, c.impulses) << c.value;
  }
  Prefs().SetInt(keys::Vibro, 1);
  Sound()->OnMoney();
  EXPECT_EQ(Haptics()->Recent().back().preset, fl::HapticPreset::RigidImpact);
  // Switching off silences the very next effect's vibration but not its sound.
  Prefs().SetInt(keys::Vibro, 0);
  size_t before = HapticCount();
  // Lets the earlier OnMoney die away; if it were still sounding, the final IsPlaying check would
  // pass without the new call having played.
  Frames(200);
  Sound()->OnMoney();
  EXPECT_EQ(HapticCount(), before);
  EXPECT_TRUE(Sound()->aSource->IsPlaying());
}

TEST_F(Sounds, AMissingClipIsSilentWithOneWarning) {
  SoundManager* sm = Sound();
  sm->duckClips.clear();
  sm->EffectClip = {};
  fltest::LogCapture logs;
  sm->OnEffect();
  sm->OnEffect();
  sm->OnDuck();
  // Gives the duck series time for further calls, which must neither create a voice nor warn
  // again.
  Frames(60);
  // One warning for the two OnEffect calls and one for the duck series: each operation warns once,
  // not once per call.
  EXPECT_EQ(logs.Count(fl::LogLevel::Warning), 2u);
  EXPECT_TRUE(logs.Has(fl::LogLevel::Warning, "SoundManager.OnEffect: no clip"));
  EXPECT_TRUE(Voices("Duck").empty());
}

// A sound of the stage comes from where the cracker stands; the interface's stay in the middle.
TEST_F(Sounds, StageSoundsArePlacedAtTheCrackerInterfaceSoundsInTheMiddle) {
  Frames(200);
  SoundManager* sm = Sound();
  fl::Object* parent = engine->FindObject("CrackerParent");
  // Stops here if the stage is empty, because Child(0) below needs a cracker to move.
  ASSERT_TRUE(parent && parent->ChildCount() > 0);
  fl::Object* cracker = parent->Child(0);
  struct Case {
    float x;  // canvas units from the centre
    bool right;
  };
  for (const Case c : {Case{400.0f, true}, Case{-400.0f, false}}) {
    SCOPED_TRACE(c.x);
    Frames(200);  // the main source is idle again
    // Moves the cracker sideways and keeps its height, so a change of pan can come from x alone.
    cracker->transform.SetWorldPosition({c.x, cracker->transform.WorldPosition().y});
    sm->OnGroundExplode();
    const float bang = sm->aSource->PanStereo();
    // The two checks work as a pair: at x = 400 the pan must be above 0.2 and not below -0.2, and
    // at -400 the reverse, so a centred sound fails either way.
    EXPECT_EQ(bang > 0.2f, c.right);
    EXPECT_EQ(bang < -0.2f, !c.right);
    sm->OnButtonTap();  // the main source is busy: an overflow voice
    auto voices = Voices("OverflowVoice");
    ASSERT_FALSE(voices.empty());
    EXPECT_EQ(voices.back()->GetComponent<fl::AudioSource>()->PanStereo(), 0.0f);
    sm->OnStringBurn();
    // The fuse goes through a loop voice and the bang through the main source, yet both belong to
    // the same cracker and must be panned alike.
    EXPECT_FLOAT_EQ(sm->StringObj->GetComponent<fl::AudioSource>()->PanStereo(), bang);
    // Ends the fuse here, since the next case starts its own and StringObj holds just one loop.
    sm->StopString();
  }
}

// Listening (the autoplayer's record of a turn, a test's ears) is a handle, not a hook set and
// reset by hand: a listener hears its own engine's game while its handle is kept, and neither
// a dropped handle nor an engine that has ended leaves it hearing anything.
// A cracker that brings its own take sounds it under the kind's operation; without one,
// the manager's clip sounds, as for every cracker that brings none.
TEST_F(Sounds, ACrackersOwnClipTakesThePlaceOfTheManagersUnderTheSameOperation) {
  struct Own {
    const char* op;
    void (SoundManager::*play)(const fl::AudioClip&);
    fl::AudioClip SoundManager::*kept;
    bool loop;  // heard on the fuse's loop voice, else on the main source
  };
  const Own owns[] = {
      {"OnStringBurn", &SoundManager::OnStringBurn, &SoundManager::stringBurnClip, true},
      {"OnAllienTap", &SoundManager::OnAllienTap, &SoundManager::AllienTapClip, false},
      {"OnAllienThrow", &SoundManager::OnAllienThrow, &SoundManager::AllienClip, false},
  };
  Frames(200);  // the lighter's click has long ended: the main source is idle
  SoundManager* sm = Sound();
  for (const Own& o : owns) {
    SCOPED_TRACE(o.op);
    for (bool own : {true, false}) {
      std::vector<std::string> ops;
      auto listening =
          SoundManager::Listen(*engine, [&](std::string_view op) { ops.emplace_back(op); });
      const fl::AudioClip& expected = own ? sm->buyClip : sm->*o.kept;
      (sm->*o.play)(own ? sm->buyClip : fl::AudioClip{});
      EXPECT_EQ(ops, std::vector<std::string>{o.op});
      fl::AudioSource* heard =
          o.loop ? sm->StringObj->GetComponent<fl::AudioSource>() : sm->aSource.Get();
      ASSERT_NE(heard, nullptr);
      EXPECT_EQ(heard->clip, expected) << (own ? "own clip" : "manager's clip");
      if (o.loop) sm->StopString();
      heard->Stop();
      Frames(1);
    }
  }
}

// The gun draws among the manager's shots only when the cracker brings none of its own.
TEST_F(Sounds, AGunWithItsOwnShotSoundsItEveryTime) {
  Frames(200);
  SoundManager* sm = Sound();
  for (int i = 0; i < 4; ++i) {
    sm->OnGun(sm->buyClip);
    EXPECT_EQ(sm->aSource->clip, sm->buyClip);
    sm->aSource->Stop();
    sm->OnGun({});
    EXPECT_TRUE(sm->aSource->clip == sm->gunShots[0] || sm->aSource->clip == sm->gunShots[1]);
    sm->aSource->Stop();
  }
}

TEST_F(Sounds, AListenerHearsItsEngineOnlyWhileItsHandleIsKept) {
  using Ops = std::vector<std::string>;
  Ops first, second;
  auto one = SoundManager::Listen(*engine, [&](std::string_view op) { first.emplace_back(op); });
  auto two = SoundManager::Listen(*engine, [&](std::string_view op) { second.emplace_back(op); });
  Sound()->OnBuy();
  one.reset();
  Sound()->OnMoney();
  EXPECT_EQ(first, Ops{"OnBuy"});
  EXPECT_EQ(second, (Ops{"OnBuy", "OnMoney"}));
  // The handle outlives its engine: the next engine's game is not heard.
  MakeEngine();
  Play(1);
  Sound()->OnBuy();
  EXPECT_EQ(second, (Ops{"OnBuy", "OnMoney"}));
  EXPECT_FALSE(sounds.empty());  // while the new engine's own listener hears it
}

}  // namespace

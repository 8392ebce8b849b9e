// The well-done panel's Replay: the turn played again from what was recorded of it must be
// the same turn frame by frame (the golden runs' four hashes), at every speed, in the game
// that played it and on an engine of its own; it pays nothing, keeps nothing in the store,
// and leaves the panel as it found it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/Autoplay.h"
#include "app/ReplayTurn.h"
#include "audio/SoundManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/render/Image.h"
#include "platform/render/Text.h"
#include "play/Controller.h"
#include "play/TurnRecording.h"
#include "services/AdsManager.h"
#include "services/AndroidReviewer.h"
#include "state/GameSession.h"
#include "state/GameState.h"
#include "tests/support/GameWorld.h"
#include "tests/support/TurnDigest.h"

namespace {

using fltest::FrameDigest;

// The digest of every frame an engine runs, numbered from a starting frame (the first
// frame after it is 1); frames a slow replay holds on screen run nothing and are not seen.
class Watcher {
 public:
  explicit Watcher(fl::Engine& engine)
      : engine_(engine), listening_(SoundManager::Listen(engine, [this](std::string_view op) {
          ops_.push_back({engine_.GetTime().frameCount, std::string(op)});
        })) {}

  void StartAfter(int64_t frame) {
    first_ = last_ = frame;
    frames.clear();
    heard.clear();
    ops_.clear();
  }
  // Numbers the frames from the next one seen.
  void StartWithNextSeen() {
    StartAfter(-1);
    fromNext_ = true;
  }
  void AfterFrame() {
    int64_t f = engine_.GetTime().frameCount;
    if (std::exchange(fromNext_, false)) first_ = last_ = f - 1;
    if (first_ < 0 || f == last_) return;
    last_ = f;
    FrameDigest d = fltest::Digest(engine_, f - first_, sources_);
    fltest::Hash sounds;
    for (const auto& [at, op] : ops_)
      if (at == f) sounds.Text(op);
    d.sounds = sounds.Value();
    frames.push_back(d);
    heard.push_back(Heard());
  }
  // The first `n` frames seen.
  std::vector<FrameDigest> First(size_t n) const {
    return {frames.begin(), frames.begin() + static_cast<ptrdiff_t>(std::min(n, frames.size()))};
  }

  std::vector<FrameDigest> frames;
  // What the sound manager's sources started playing in each frame seen: which take of a
  // clip, at which pitch and gain (the digest names the operations, not how they sounded).
  std::vector<uint32_t> heard;

 private:
  uint32_t Heard() const {
    fltest::Hash h;
    SoundManager* sound = engine_.FindObjectOfType<SoundManager>();
    if (!sound) return 0;
    auto source = [&](const fl::AudioSource* s) {
      if (!s || !s->IsPlaying() || s->Time() != 0.0f || !s->clip.Usable()) return;
      const fl::PcmClip& pcm = *s->clip.Asset()->Pcm();
      h.Int(static_cast<int64_t>(pcm.samples.size()));
      for (size_t i = 0; i < pcm.samples.size(); i += pcm.samples.size() / 16 + 1)
        h.Number(pcm.samples[i] * 1000.0f);
    };
    source(sound->aSource.Get());
    for (size_t i = 0; i < sound->Owner().ChildCount(); ++i)
      source(sound->Owner().Child(i)->GetComponent<fl::AudioSource>());
    return h.Value();
  }

  fl::Engine& engine_;
  std::shared_ptr<const SoundOperationListener> listening_;
  fltest::SourceHashes sources_;
  std::vector<std::pair<int64_t, std::string>> ops_;
  int64_t first_ = -1, last_ = -1;
  bool fromNext_ = false;
};

// Every row of the preference file, read by SQLite itself.
std::string StoredRows(const std::string& folder) {
  sqlite3* db = nullptr;
  std::string rows;
  if (sqlite3_open_v2((folder + "/prefs.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_exec(
        db, "SELECT * FROM prefs ORDER BY 1",
        [](void* out, int n, char** values, char**) {
          auto& text = *static_cast<std::string*>(out);
          for (int i = 0; i < n; ++i) text += std::string(values[i] ? values[i] : "NULL") + "|";
          text += "\n";
          return 0;
        },
        &rows, nullptr);
  }
  sqlite3_close(db);
  return rows;
}

class Replay : public fltest::GameWorld {
 protected:
  // Autoplays `cracker`'s turn on a fresh engine and store, watching every frame; with
  // `inGame`, after a turn before it, as a player's game goes on (the services and the
  // sound made by an earlier scene).
  void PlayTurn(int cracker, bool inGame = true) {
    MakeEngine();
    if (inGame) ASSERT_TRUE(Autoplay(*engine, cracker, 4000, 1.0f / 60.0f).finished);
    watcher = std::make_unique<Watcher>(*engine);
    watcher->StartAfter(engine->GetTime().frameCount);
    AutoplayResult result =
        Autoplay(*engine, cracker, 4000, 1.0f / 60.0f, [this](int64_t) { watcher->AfterFrame(); });
    ASSERT_TRUE(result.finished) << result.report.dump();
    turn = Session(*engine).ReplayDirector.last;
    ASSERT_NE(turn, nullptr);
    ASSERT_TRUE(turn->whole);
    ASSERT_EQ(turn->cracker, cracker);
    original = watcher->First(turn->frames.size());
    originalHeard.assign(watcher->heard.begin(),
                         watcher->heard.begin() + static_cast<ptrdiff_t>(original.size()));
  }

  // Presses Replay with a real finger and runs the replay to its end on the panel; returns
  // the device frames that took (slow motion shows each replayed frame several times).
  int ReplayThroughTheButton() {
    afterFrame = [this] {
      if (Session(*engine).ReplayDirector.playing && !replaying) {
        replaying = true;
        watcher->StartAfter(engine->GetTime().frameCount);
      }
      watcher->AfterFrame();
    };
    replaying = false;
    if (!Tap("ReplayButton")) return 0;
    EXPECT_TRUE(replaying) << "Replay did not start a replay";
    int n = FramesUntil([this] { return !Session(*engine).ReplayDirector.playing; }, 20000);
    afterFrame = nullptr;
    return n;
  }

  std::unique_ptr<Watcher> watcher;
  std::shared_ptr<const TurnRecording> turn;
  std::vector<FrameDigest> original;
  std::vector<uint32_t> originalHeard;
  bool replaying = false;
};

// Every way a turn is played: a lighter dragged onto one fuse, onto each of a wheel's
// strings, a battery's long show, a cap gun held, the alien's button clicked.
class ReplayOfEachWay : public Replay, public ::testing::WithParamInterface<int> {};

TEST_P(ReplayOfEachWay, IsTheSameTurnFrameByFrameAtEverySpeed) {
  fltest::LogCapture quiet;
  PlayTurn(GetParam());
  ASSERT_GT(original.size(), 100u);
  for (int slowness : {1, 2, 4}) {
    Session(*engine).ReplayDirector.slowness = slowness;
    int deviceFrames = ReplayThroughTheButton();
    std::vector<FrameDigest> replayed = watcher->First(turn->frames.size());
    EXPECT_EQ(fltest::FirstDivergence(original, replayed), "") << "at 1/" << slowness;
    std::vector<uint32_t> heard(watcher->heard.begin(),
                                watcher->heard.begin() + static_cast<ptrdiff_t>(replayed.size()));
    size_t at = 0;
    while (at < heard.size() && at < originalHeard.size() && heard[at] == originalHeard[at]) ++at;
    EXPECT_EQ(heard, originalHeard)
        << "the replay sounds otherwise at 1/" << slowness << " from frame " << at + 1;
    // Each replayed frame is shown for `slowness` of the device's, and no longer.
    EXPECT_GE(deviceFrames, static_cast<int>(turn->frames.size()) * slowness) << slowness;
    EXPECT_LE(deviceFrames, static_cast<int>(turn->frames.size() + 2) * slowness) << slowness;
    EXPECT_EQ(engine->SceneName(), scenes::kPlayArea);
    ASSERT_TRUE(Ctrl()->Paid()) << "the replay did not come back to the panel";
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, ReplayOfEachWay, ::testing::Values(1, 17, 45, 24, 23),
                         [](const auto& info) { return "Cracker" + std::to_string(info.param); });

// A turn of a game in progress, and the first turn of a run that started in the play area.
class ReplayElsewhere : public Replay, public ::testing::WithParamInterface<bool> {};

TEST_P(ReplayElsewhere, OnAnEngineOfItsOwnIsTheSameTurn) {
  fltest::LogCapture quiet;
  PlayTurn(34, /*inGame=*/GetParam());
  std::shared_ptr<const TurnRecording> recorded = turn;
  std::vector<FrameDigest> played = original;
  MakeEngine();
  Watcher fresh(*engine);
  fresh.StartWithNextSeen();  // whatever the engine runs before the replay
  ASSERT_TRUE(ReplayTurn(*engine, recorded, [&](int64_t) { fresh.AfterFrame(); }));
  EXPECT_EQ(fltest::FirstDivergence(played, fresh.First(recorded->frames.size())), "");
  EXPECT_FALSE(quiet.Has(fl::LogLevel::Warning, "cannot be numbered"));
}

INSTANTIATE_TEST_SUITE_P(Games, ReplayElsewhere, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "InProgress" : "FirstTurn"; });

// What a turn writes (the rupees, the burst counter, the visit toward the review, a cap
// gun's hint seen) is written once, by the turn: its replay reads the store as the turn
// began and keeps none of what it writes, in memory or in the file.
TEST_F(Replay, PaysNothingAndKeepsNothing) {
  fltest::LogCapture quiet;
  PlayTurn(24);
  Prefs().Flush();
  const std::string rows = StoredRows(data.Path());
  ASSERT_NE(rows.find("GunHand"), std::string::npos) << rows;
  const auto values = Prefs().Snapshot();
  const int32_t rupees = Prefs().GetInt(keys::Rupees, 0);
  // Were the replay a visit, it would be the one that reaches the rating threshold.
  GameSession& session = Session(*engine);
  ASSERT_NE(session.AdsManager.Instance.Get(), nullptr);
  ASSERT_NE(session.AndroidReviewer.Instance.Get(), nullptr);
  session.AdsManager.Instance->RatingInt = Prefs().GetInt(keys::RatingVisits, 0);
  const int reviews = session.AndroidReviewer.Instance->requests;
  // The panel's wallet counts up during the replayed count as it did in the turn, from
  // what the player had before it.
  Session(*engine).ReplayDirector.slowness = 1;
  Replay::afterFrame = nullptr;
  ASSERT_TRUE(Tap("ReplayButton"));
  int counted = 0;
  FramesUntil([&] {
    Controller* c = Ctrl();
    if (c && c->cntInt > 0 && c->cntInt < 100) {
      EXPECT_EQ(Prefs().GetInt(keys::Rupees, 0), rupees - 100 + c->cntInt);
      ++counted;
    }
    return !Session(*engine).ReplayDirector.playing;
  });
  EXPECT_GT(counted, 10);
  Prefs().Flush();
  EXPECT_EQ(StoredRows(data.Path()), rows);
  EXPECT_EQ(Prefs().Snapshot(), values);
  EXPECT_EQ(Prefs().GetInt(keys::Rupees, 0), rupees);
  EXPECT_EQ(Prefs().Owed(), 0u);
  EXPECT_EQ(session.AndroidReviewer.Instance->requests, reviews);
}

// The panel comes back as it was: counted, its buttons alive, a doubled payment still
// doubled and its double button still spent.
TEST_F(Replay, LeavesThePanelAsItFoundIt) {
  fltest::LogCapture quiet;
  PlayTurn(1);
  Ctrl()->AfterRewardVideo();  // the rewarded ad's continuation: the payment doubled
  FramesUntil([this] { return Ctrl()->cntInt == 200; });
  Frames(3);
  const int32_t rupees = Prefs().GetInt(keys::Rupees, 0);
  ReplayThroughTheButton();
  Frames(2);
  Controller* controller = Ctrl();
  ASSERT_TRUE(controller->Paid());
  EXPECT_EQ(controller->cntInt, 200);
  EXPECT_EQ(controller->targerDlr, 200);
  EXPECT_EQ(controller->dollarTxt->GetComponent<fl::Text>()->GetText(), "₹ 200");
  EXPECT_EQ(controller->doubleButton->GetComponent<fl::Image>()->color.a, 0.5f);
  EXPECT_EQ(Prefs().GetInt(keys::Rupees, 0), rupees);
  // The panel's own ways out work as before: the next cracker.
  ASSERT_TRUE(Tap("NextButton"));
  Frames(2);
  EXPECT_EQ(Session(*engine).StoreController.selectedItem, 2);
  // A new turn, not yet whole, is nothing to replay.
  ASSERT_NE(Session(*engine).ReplayDirector.last, nullptr);
  EXPECT_EQ(Session(*engine).ReplayDirector.last->cracker, 1);
}

// While it replays, the player's fingers reach its control and nothing else: the back
// arrow, the lighter and the back key do nothing to the turn, and one tap picks a speed.
TEST_F(Replay, FingersReachOnlyTheControl) {
  fltest::LogCapture quiet;
  PlayTurn(1);
  Session(*engine).ReplayDirector.slowness = 1;
  afterFrame = [this] {
    if (Session(*engine).ReplayDirector.playing && !replaying) {
      replaying = true;
      watcher->StartAfter(engine->GetTime().frameCount);
    }
    watcher->AfterFrame();
  };
  ASSERT_TRUE(Tap("ReplayButton"));
  ASSERT_TRUE(replaying);
  ASSERT_TRUE(engine->FindObject("ReplayControl"));
  // The back arrow shows until the replayed finger lights the cracker.
  std::string found, error;
  EXPECT_TRUE(TapObject(
      *engine, "BackButton", [this] { Frames(1); }, found, error))
      << error;
  engine->PostBackKey();
  Frames(1);
  EXPECT_EQ(engine->SceneName(), scenes::kPlayArea);
  EXPECT_TRUE(Session(*engine).ReplayDirector.playing);

  struct Speed {
    const char* button;
    int slowness;
  };
  for (Speed s : {Speed{"Quarter", 4}, Speed{"Half", 2}, Speed{"Normal", 1}}) {
    ASSERT_TRUE(Tap(s.button));
    Frames(4);  // a slow replay takes the finger at its next step
    EXPECT_EQ(Session(*engine).ReplayDirector.slowness, s.slowness) << s.button;
    EXPECT_EQ(engine->GetSystem<fl::AudioSystem>()->PlaybackRate(), 1.0 / s.slowness);
    EXPECT_EQ(engine->FindObject(s.button)->GetComponent<fl::Image>()->sprite.Name(),
              "ui/round_gold");
    EXPECT_EQ(sounds.back().op, "OnButtonTap");
  }
  FramesUntil([this] { return !Session(*engine).ReplayDirector.playing; }, 20000);
  // The taps on the control sounded in the replay; all else is the turn's own.
  for (FrameDigest& f : original) f.sounds = 0;
  std::vector<FrameDigest> replayed = watcher->First(turn->frames.size());
  for (FrameDigest& f : replayed) f.sounds = 0;
  EXPECT_EQ(fltest::FirstDivergence(original, replayed), "");
  EXPECT_EQ(engine->GetSystem<fl::AudioSystem>()->PlaybackRate(), 1.0);
  EXPECT_FALSE(engine->FindObject("ReplayControl"));
}

}  // namespace

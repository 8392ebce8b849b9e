#include "menus/DailyReward.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "audio/SoundManager.h"
#include "menus/GameManager.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/documents/DocError.h"
#include "platform/render/Image.h"
#include "platform/render/Text.h"
#include "services/AdsManager.h"
#include "state/GameSession.h"
#include "state/GameState.h"

namespace {

// A gift of nothing, or less, would never finish counting (and the open gift panel holds the
// back key): such an amount is an error of the scene, left out so the gift draws from the
// rest; the scene itself still loads.
void ReadGiftAmounts(DailyReward& gift, const nlohmann::json& v, fl::FieldContext& ctx) {
  std::vector<int32_t> amounts;
  fl::FieldCodec<std::vector<int32_t>>::Read(v, amounts, ctx);
  fl::DocErrors leftOut;
  gift.RandomInts.clear();
  for (size_t i = 0; i < amounts.size(); ++i) {
    if (amounts[i] > 0) {
      gift.RandomInts.push_back(amounts[i]);
      continue;
    }
    ctx.Element(i).Apart(leftOut).Fail("a gift must be more than 0 rupees, not " +
                                       std::to_string(amounts[i]) + "; it is left out");
  }
  fl::LogErrors(leftOut);
}

}  // namespace

FL_COMPONENT_TYPE(DailyReward) {
  type.Field("rewardIntervalHours", &DailyReward::rewardIntervalHours)
      .Field("rewardIntervalMinutes", &DailyReward::rewardIntervalMinutes)
      .Field("rewardIntervalSeconds", &DailyReward::rewardIntervalSeconds)
      .Field("RandomInts",
             std::function<void(DailyReward&, const nlohmann::json&, fl::FieldContext&)>(
                 &ReadGiftAmounts))
      .Field("timeText", &DailyReward::timeText)
      .Field("openGift", &DailyReward::openGift)
      .Field("MoneyText", &DailyReward::MoneyText)
      .Field("RewardPop", &DailyReward::RewardPop)
      .Field("homePanel", &DailyReward::homePanel)
      .Field("doubleButton", &DailyReward::doubleButton)
      .Field("DollarBurst", &DailyReward::DollarBurst)
      .Op("CollectReward", &DailyReward::CollectReward)
      .Op("NativeCollect", &DailyReward::NativeCollect)
      .Op("DoubleCollect", &DailyReward::DoubleCollect)
      .Op("AfterVideoOfDouble", &DailyReward::AfterVideoOfDouble)
      .Op("DisableWait", &DailyReward::DisableWait);
}

namespace {

void Show(fl::Object* o, bool on) {
  if (o) o->SetActive(on);
}

// Switches the object that holds the label, not just its text. An empty reference is ignored.
void Show(const fl::Ref<fl::Text>& label, bool on) {
  if (fl::Text* text = label.Get()) text->Owner().SetActive(on);
}

bool Shown(const fl::Ref<fl::Text>& label) {
  return label && label->Owner().ActiveSelf();
}

void Alert(fl::Engine& engine, const char* caption) {
  if (SoundManager* sound = engine.FindObjectOfType<SoundManager>()) sound->GiveAlert(caption);
}

void Tap(fl::Engine& engine) {
  if (SoundManager* sound = engine.FindObjectOfType<SoundManager>()) sound->OnButtonTap();
}

// Pads to two digits, so 5 becomes "05". The buffer has room for the longest int32_t, 11
// characters and the terminator.
std::string TwoDigits(int32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

}  // namespace

void DailyReward::Awake() {
  DailyRewardStatics& statics = Session(GetEngine()).DailyReward;
  statics.isDoubleGift = false;
  sManager = GetEngine().FindObjectOfType<SoundManager>();
  if (statics.Instance && statics.Instance.Get() != this) {
    GetEngine().Destroy(&Owner());
    return;
  }
  statics.Instance = this;
}

void DailyReward::OnDestroy() {
  if (Session(GetEngine()).DailyReward.Instance.Get() == this)
    Session(GetEngine()).DailyReward.Instance.Reset();
}

fl::TimeSpan DailyReward::Interval() const {
  // Widened to 64 bits before multiplying, so large settings do not overflow. The default of 6
  // hours gives 21600 seconds.
  int64_t seconds = int64_t{rewardIntervalHours} * 3600 + int64_t{rewardIntervalMinutes} * 60 +
                    rewardIntervalSeconds;
  return {seconds * fl::DateTime::kTicksPerSecond};
}

fl::DateTime DailyReward::NextRewardTime() const {
  return NextRewardTimeAt(fl::DateTime::Now());
}

std::optional<fl::DateTime> DailyReward::StoredNextRewardTime() const {
  std::string text = GetEngine().Prefs().GetString(NextRewardTimePPK, "");
  if (text.empty()) return std::nullopt;
  int64_t packed = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), packed);
  if (ec != std::errc() || end != text.data() + text.size()) {
    if (text != warnedTime_)
      fl::Log::Warning(std::string(NextRewardTimePPK) + " '" + text +
                       "' is not a stored time; the gift is due now");
    warnedTime_ = text;
    return std::nullopt;
  }
  return fl::DateTime::FromBinary(packed).ToLocalTime();
}

fl::DateTime DailyReward::NextRewardTimeAt(fl::DateTime now) const {
  std::optional<fl::DateTime> next = StoredNextRewardTime();
  if (!next) return now;
  // A gift is never more than one interval away; anything later (a clock set back, a
  // damaged value) would hide the gift for days behind a countdown that shows only hours.
  return std::min(*next, now.Add(Interval()));
}

void DailyReward::BringBackAFarNextRewardTime(fl::DateTime now) {
  std::optional<fl::DateTime> next = StoredNextRewardTime();
  fl::DateTime latest = now.Add(Interval());
  if (!next || *next <= latest) return;
  // Stored, so the countdown runs down from here: read capped every frame, a time still
  // days ahead would show one full interval for as long as the clock stays behind it.
  GetEngine().Prefs().SetString(NextRewardTimePPK, std::to_string(latest.ToBinary()));
  fl::Log::Info(std::string(NextRewardTimePPK) + " lay more than one interval ahead (was the " +
                "clock set back?); the next gift is now due one interval from now");
}

fl::TimeSpan DailyReward::TimeUntilReward() const {
  // One reading of the clock: with none stored, the gift is due exactly now.
  fl::DateTime now = fl::DateTime::Now();
  return NextRewardTimeAt(now) - now;
}

bool DailyReward::CanRewardNow() const {
  return TimeUntilReward().ticks <= 0;
}

void DailyReward::ResetNextRewardTime() {
  fl::DateTime next = fl::DateTime::Now().Add(Interval());
  fl::PrefStore& prefs = GetEngine().Prefs();
  prefs.SetString(NextRewardTimePPK, std::to_string(next.ToBinary()));
}

void DailyReward::Update() {
  BringBackAFarNextRewardTime(fl::DateTime::Now());
  fl::TimeSpan left = TimeUntilReward();
  if (left.ticks <= 0) {
    if (!Shown(openGift)) {
      Show(openGift, true);
      Show(timeText, false);
    }
    return;
  }
  if (fl::Text* text = timeText.Get())
    text->SetText(TwoDigits(left.Hours()) + ":" + TwoDigits(left.Minutes()) + ":" +
                  TwoDigits(left.Seconds()));
  if (Shown(openGift)) {
    Show(openGift, false);
    Show(timeText, true);
  }
}

void DailyReward::ShowAmount() {
  if (fl::Text* text = MoneyText.Get()) text->SetText("₹ " + std::to_string(gotValue));
}

void DailyReward::CollectReward() {
  if (!CanRewardNow()) {
    Alert(GetEngine(), "Wait till ready to reward..");
    return;
  }
  Tap(GetEngine());
  Show(homePanel.Get(), false);
  Show(DollarBurst.Get(), false);
  canGet = true;
  if (RandomInts.empty()) {
    fl::Log::Warning("the daily gift has no amounts to draw from; it gives 50");
    gotValue = 50;
  } else {
    gotValue = RandomInts[Rng().Range(0, static_cast<int32_t>(RandomInts.size()))];
  }
  ShowAmount();
  Show(RewardPop.Get(), true);
  if (fl::Image* image = doubleButton.Get()) image->color = fl::Color::White();
}

void DailyReward::DoubleCollect() {
  fl::Object* pressed = GetEngine().SelectedObject();
  auto* image = pressed ? pressed->GetComponent<fl::Image>() : nullptr;
  if (!canGet || !image || image->color.a != 1.0f) return;
  if (GetEngine().InternetReachability() == fl::Reachability::None) {
    Alert(GetEngine(), "No Net Connection..");
    return;
  }
  Tap(GetEngine());
  Session(GetEngine()).DailyReward.isDoubleGift = true;
  if (AdsManager* ads = Session(GetEngine()).AdsManager.Instance.Get())
    ads->ShowRewardAd({this, &DailyReward::AfterVideoOfDouble});
}

void DailyReward::AfterVideoOfDouble() {
  Session(GetEngine()).DailyReward.isDoubleGift = false;
  gotValue *= 2;
  ShowAmount();
  if (fl::Image* image = doubleButton.Get()) image->color = {1.0f, 1.0f, 1.0f, 0.5f};
}

void DailyReward::NativeCollect() {
  if (!canGet) return;
  Tap(GetEngine());
  canGet = false;
  cntInt = gotValue;
  StartSequence(CountUp());
}

fl::Sequence DailyReward::CountUp() {
  while (cntInt > 0) {
    co_await fl::WaitSeconds(0.0015f);  // shorter than a frame: one step a frame
    // The last step pays only what is left, so the wallet gets exactly the amount shown.
    const int32_t step = std::min(cntInt, kCountStep);
    cntInt -= step;
    if (cntInt > 0) {
      if (fl::Text* text = MoneyText.Get()) text->SetText("₹ " + std::to_string(cntInt));
      GameState::CreditRupees(GetEngine().Prefs(), step);
      continue;
    }
    // The last step's rupees and the next gift's time are saved together: a gift whose time
    // is stored has been paid in full, and one that has not been stays due.
    {
      fl::PrefStore::Transaction lastStep(GetEngine().Prefs());
      GameState::CreditRupees(GetEngine().Prefs(), step);
      ResetNextRewardTime();
    }
    GetEngine().Prefs().Flush();  // the gift's time, as it must survive even a power cut
    Invoke(&DailyReward::DisableWait, 2.0f);
    if (SoundManager* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnMoney();
    Show(DollarBurst.Get(), true);
    if (fl::Text* text = MoneyText.Get()) text->SetText("₹ " + std::to_string(cntInt));
  }
}

void DailyReward::DisableWait() {
  Show(homePanel.Get(), true);
  Show(RewardPop.Get(), false);
  // The gift may have made a lighter affordable.
  if (GameManager* home = GetEngine().FindObjectOfType<GameManager>()) home->WorkOutNewItems();
}

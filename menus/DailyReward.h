#pragma once
// The daily gift on the home screen. The gift button counts down to the next gift; when it
// is due, a press opens the gift panel with a random amount of rupees, which one rewarded
// ad may double, and Collect counts it into the wallet four at a time, the last step paying
// what is left (a 50 pays 4 x 12 + 2). The next gift is due one interval (6 hours) after the
// count ends; until then a gift that was drawn but not counted stays due, also across a
// restart.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/core/Sequence.h"
#include "platform/dates/DateTime.h"

class SoundManager;
namespace fl {
class Image;
class Text;
}  // namespace fl

class DailyReward : public fl::Component {
  FL_COMPONENT(DailyReward)
 public:
  static constexpr const char* NextRewardTimePPK = "NEXT_DAILY_REWARD_TIME";
  static constexpr int32_t kCountStep = 4;  // rupees a frame while the gift is counted

  int32_t rewardIntervalHours = 6;
  int32_t rewardIntervalMinutes = 0;
  int32_t rewardIntervalSeconds = 0;
  std::vector<int32_t> RandomInts;  // the amounts a gift may be
  fl::Ref<fl::Text> timeText;       // the countdown on the gift button
  fl::Ref<fl::Text> openGift;       // shown instead of the countdown when the gift is due
  fl::Ref<fl::Text> MoneyText;      // the amount in the gift panel
  fl::Ref<fl::Object> RewardPop;    // the gift panel
  fl::Ref<fl::Object> homePanel;
  fl::Ref<fl::Image> doubleButton;
  fl::Ref<fl::Object> DollarBurst;
  fl::Ref<SoundManager> sManager;
  int32_t gotValue = 0;
  bool canGet = false;
  int32_t cntInt = 0;

  // When the next gift is due (local time): the stored moment, or now when none is.
  fl::DateTime NextRewardTime() const;
  fl::TimeSpan TimeUntilReward() const;
  bool CanRewardNow() const;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  void CollectReward();
  void NativeCollect();
  void DoubleCollect();
  void AfterVideoOfDouble();
  void DisableWait();

 private:
  fl::TimeSpan Interval() const;
  // The time stored for the next gift as it is; none when none is stored or it is damaged.
  std::optional<fl::DateTime> StoredNextRewardTime() const;
  fl::DateTime NextRewardTimeAt(fl::DateTime now) const;
  // A stored time more than one interval after `now` is stored again as one interval after it.
  void BringBackAFarNextRewardTime(fl::DateTime now);
  // Stores the next gift's time, one interval from now (the caller flushes it to the disk).
  void ResetNextRewardTime();
  fl::Sequence CountUp();
  void ShowAmount();
  // The damaged stored time already warned about: the countdown reads it every frame.
  mutable std::string warnedTime_;
};

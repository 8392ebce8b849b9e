#pragma once
// The one component that makes sound. It survives scene changes (a duplicate made by a
// later scene removes itself), plays every effect on request with the vibration level
// that belongs to it, runs the looped sounds and the note and duck series, plays the
// music, and shows the alert banner with which menus refuse an action. The registered
// manager is kept in the game session.
//
// One-shot rule: the main source carries an effect when it is idle; when it is busy the
// effect gets an overflow voice of its own (a child object removed when its clip ends).
// Only the main source is ever tested for being busy.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/PlayVariety.h"
#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "state/GameSession.h"

class VibrationManager;

class SoundManager : public fl::Component {
  FL_COMPONENT(SoundManager)
 public:
  fl::Ref<fl::AudioSource> aSource;
  fl::AudioClip BgClip;
  std::vector<fl::AudioClip> groundExplosions;
  std::vector<fl::AudioClip> skyshotClip;
  std::vector<fl::AudioClip> CrowdClip;
  fl::AudioClip SutlibombClip;
  fl::AudioClip StaticExplode;
  fl::AudioClip lighterClip;
  fl::AudioClip stringBurnClip;
  fl::AudioClip flowerpotClip;
  fl::AudioClip ButtonClip;
  fl::AudioClip roundFireClip;
  fl::AudioClip AllienClip;
  fl::AudioClip AllienTapClip;
  fl::AudioClip buyClip;
  fl::AudioClip NoAvailableClip;
  fl::AudioClip moneyClip;
  fl::AudioClip EffectClip;
  fl::Ref<VibrationManager> vibro;
  fl::Ref<fl::AudioSource> musicSource;
  std::vector<fl::AudioClip> gunShots;
  fl::Ref<fl::Object> roundObj;
  fl::Ref<fl::Object> StringObj;
  fl::Ref<fl::Object> moneyObj;
  fl::AudioClip noteClip;
  int32_t cnt = 0;
  int32_t totalLngth = 0;
  std::vector<fl::AudioClip> duckClips;
  int32_t duckInt = 15;
  fl::AudioClip whistleClip;  // a shell's whistle as it rises

  // `listener` hears the name of every operation of `engine`'s game as it is called, for
  // as long as the returned handle is kept (the headless autoplayer lists them). Any
  // number may listen at once.
  [[nodiscard]] static std::shared_ptr<const SoundOperationListener> Listen(
      fl::Engine& engine, SoundOperationListener listener);

  // What decides how the next sounds come out (which take, pitch and gain, which of a list,
  // where a series stands): taken when a turn starts and put back to replay it alike.
  struct Chance {
    fl::Random pick;
    std::shared_ptr<const fl::PlayVariety> variety;
    int32_t cnt = 0, totalLngth = 0, duckInt = 15;
    double mainBusyFor = 0;  // seconds the main source had still to play
  };
  Chance SaveChance();
  void RestoreChance(const Chance& chance);
  // Stops every effect and loop still sounding (their voices go at the frame's end), the
  // music aside.
  void Hush();

  void Awake() override;
  void Start() override;
  void Update() override;

  void OnButtonTap();
  void OnBuy();
  void OnMoney();
  void OnNotAvailable();
  // A cracker with a sound of its own hands it over as `own` (the same operation, buzz
  // and log name); an empty `own` plays the shared clip, as the plain call does.
  void OnGroundExplode();
  void OnGroundExplode(const fl::AudioClip& own);
  void OnGun();
  void OnGun(const fl::AudioClip& own);
  void OnSutliBombExplode();
  void OnSutliBombExplode(const fl::AudioClip& own);
  void OnStaticExplode();
  void OnLighter();
  void OnCrowd();
  void OnSkyshot();
  // A sky shot with a shell sound of its own: `own` in place of a shared take, when set.
  void OnSkyshot(const fl::AudioClip& own);
  void OnEffect();
  void OnAllienTap();
  void OnAllienTap(const fl::AudioClip& own);
  void OnAllienThrow();
  void OnAllienThrow(const fl::AudioClip& own);
  void OnFlowrpot();
  void OnFlowrpot(const fl::AudioClip& own);
  void OnVIPBoom(const fl::AudioClip& clip);
  void OnStringBurn();
  void OnStringBurn(const fl::AudioClip& own);
  void StopString();
  void OnRoundFire();
  // A wheel with a whirr of its own hands it over as `own`.
  void OnRoundFire(const fl::AudioClip& own);
  // The spinning wheel's loop at `share` (0..1) of the effect volume, so that its whirr
  // swells and dies with the spin; a change is heard at once.
  void SetRoundLevel(float share);
  // A rising shell's whistle, one-shot; `own` in place of the shared whistle, when set.
  void OnWhistle();
  void OnWhistle(const fl::AudioClip& own);
  void StopRound();
  void OnMoneyThrow(const fl::AudioClip& clip);
  void StopMoney();
  void OnNoteThrow(const fl::AudioClip& clip, int32_t length);
  void OnDuck();
  void GiveAlert(const std::string& caption);
  // The alert's banner alone, without the refusal sound and buzz, for `seconds`: news for
  // the player, not a refusal.
  void ShowCaption(const std::string& caption, float seconds);

  // The steps of the note and duck series; they run only as their own delayed calls.
  void notePlay();
  void DuckPlay();

 private:
  using Level = void (VibrationManager::*)();
  void Tell(std::string_view op);
  void Vibrate(Level level);
  void Effect(std::string_view op, Level level, const fl::AudioClip& clip);
  void StartLoop(std::string_view op, Level level, const fl::AudioClip& clip,
                 fl::Ref<fl::Object>& field);
  void StopLoop(std::string_view op, const fl::Ref<fl::Object>& field);
  // Plays `clip` by the one-shot rule; `op` names the effect in the one warning given
  // when scene data left its clip out.
  void PlayOneShot(const fl::AudioClip& clip, std::string_view op);
  fl::AudioClip Pick(const std::vector<fl::AudioClip>& list);
  // A voice playing `clip` as given: callers pick the take (Varied, LoopTake) first.
  fl::Object* StartVoice(const fl::AudioClip& clip, bool loop, const char* name, float pan);
  // The stereo placement of the operation's sound (see the source).
  float PanFor(std::string_view op) const;
  fl::AudioClip Varied(const fl::AudioClip& clip);
  fl::AudioClip LoopTake(const fl::AudioClip& clip);
  float EffectVolume() const;
  bool Usable(const fl::AudioClip& clip, std::string_view op);
  std::set<std::string, std::less<>> warned_;
  // Which take of a clip each play sounds, at what small pitch and gain: the manager's own
  // stream, seeded from the engine's, so variety never moves the game's random numbers.
  std::unique_ptr<fl::PlayVariety> variety_;
  // Until then (unscaled) the main source counts as busy though it is silent: a replay
  // hands its effects to overflow voices exactly when the turn it replays did.
  double mainHeldUntil_ = 0;
};

/*
 * Turns named game operations into sound, vibration and the alert banner. A one-shot goes through
 * Effect, which tells the listeners, buzzes, and lets PlayOneShot choose between the main source
 * and a child voice. Loops go through StartLoop and StopLoop, which share a field naming the
 * newest voice. Notes and ducks are series that invoke themselves again until a counter runs out.
 * Awake prepares the main source and the variety, and Start registers the manager in the session.
 */
#include "audio/SoundManager.h"

#include <algorithm>

#include "audio/VibrationManager.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/Text.h"
#include "state/CrackerNumbers.h"
#include "state/GameSession.h"
#include "state/GameState.h"

// The strings are the names scene data and scene events go by, so renaming a member must leave its
// string alone. Operations that need a clip, such as OnVIPBoom, are not registered.
FL_COMPONENT_TYPE(SoundManager) {
  using Plain = void (SoundManager::*)();  // picks the overload a scene event can name
  type.Field("BgClip", &SoundManager::BgClip)
      .Field("groundExplosions", &SoundManager::groundExplosions)
      .Field("skyshotClip", &SoundManager::skyshotClip)
      .Field("CrowdClip", &SoundManager::CrowdClip)
      .Field("SutlibombClip", &SoundManager::SutlibombClip)
      .Field("StaticExplode", &SoundManager::StaticExplode)
      .Field("lighterClip", &SoundManager::lighterClip)
      .Field("stringBurnClip", &SoundManager::stringBurnClip)
      .Field("flowerpotClip", &SoundManager::flowerpotClip)
      .Field("ButtonClip", &SoundManager::ButtonClip)
      .Field("roundFireClip", &SoundManager::roundFireClip)
      .Field("AllienClip", &SoundManager::AllienClip)
      .Field("AllienTapClip", &SoundManager::AllienTapClip)
      .Field("buyClip", &SoundManager::buyClip)
      .Field("NoAvailableClip", &SoundManager::NoAvailableClip)
      .Field("moneyClip", &SoundManager::moneyClip)
      .Field("EffectClip", &SoundManager::EffectClip)
      .Field("gunShots", &SoundManager::gunShots)
      .Field("duckClips", &SoundManager::duckClips)
      .Field("whistleClip", &SoundManager::whistleClip)
      // Operations without arguments, so scene events can reach them by name.
      .Op("OnButtonTap", &SoundManager::OnButtonTap)
      .Op("OnBuy", &SoundManager::OnBuy)
      .Op("OnMoney", &SoundManager::OnMoney)
      .Op("OnNotAvailable", &SoundManager::OnNotAvailable)
      .Op("OnGroundExplode", static_cast<Plain>(&SoundManager::OnGroundExplode))
      .Op("OnGun", static_cast<Plain>(&SoundManager::OnGun))
      .Op("OnSutliBombExplode", static_cast<Plain>(&SoundManager::OnSutliBombExplode))
      .Op("OnStaticExplode", &SoundManager::OnStaticExplode)
      .Op("OnLighter", &SoundManager::OnLighter)
      .Op("OnCrowd", &SoundManager::OnCrowd)
      .Op("OnSkyshot", &SoundManager::OnSkyshot)
      .Op("OnEffect", &SoundManager::OnEffect)
      .Op("OnAllienTap", static_cast<Plain>(&SoundManager::OnAllienTap))
      .Op("OnAllienThrow", static_cast<Plain>(&SoundManager::OnAllienThrow))
      .Op("OnFlowrpot", static_cast<Plain>(&SoundManager::OnFlowrpot))
      .Op("OnStringBurn", static_cast<Plain>(&SoundManager::OnStringBurn))
      .Op("StopString", &SoundManager::StopString)
      .Op("OnRoundFire", static_cast<Plain>(&SoundManager::OnRoundFire))
      .Op("OnWhistle", static_cast<Plain>(&SoundManager::OnWhistle))
      .Op("StopRound", &SoundManager::StopRound)
      .Op("StopMoney", &SoundManager::StopMoney)
      .Op("OnDuck", &SoundManager::OnDuck)
      .Op("notePlay", &SoundManager::notePlay)
      .Op("DuckPlay", &SoundManager::DuckPlay);
}

void SoundManager::Awake() {
  vibro = GetEngine().FindObjectOfType<VibrationManager>();
  // Start fills selfObj, so a manager that finds it empty goes on. A duplicate returns here,
  // before it makes a variety stream or a source.
  if (SoundManager* first = Session(GetEngine()).SoundManager.selfObj.Get();
      first && first != this) {
    GetEngine().Destroy(&Owner());  // the registered manager stays
    return;
  }
  variety_ = std::make_unique<fl::PlayVariety>(GetEngine().RandomStream("PlayVariety"));
  if (!aSource) {
    auto* source = Owner().AddComponent<fl::AudioSource>();
    source->loop = false;
    source->playOnAwake = false;
    source->SetVolume(0.8f);
    aSource = source;
  }
}

void SoundManager::Start() {
  Session(GetEngine()).SoundManager.selfObj = this;
  GetEngine().DontDestroyOnLoad(&Owner());
}

void SoundManager::Update() {
  // Runs only while no music source is known, so later frames do not start a second loop over the
  // first.
  if (!musicSource) {
    auto* music = Owner().AddComponent<fl::AudioSource>();
    music->clip = BgClip;
    music->loop = true;
    music->Play();
    musicSource = music;
  }
  // Read every frame, so a changed setting is heard at once; with no stored value the music plays
  // at 0.
  if (fl::AudioSource* music = musicSource.Get())
    music->SetVolume(GetEngine().Prefs().GetFloat(keys::MusicPrefValue, 0.0f));
}

float SoundManager::EffectVolume() const {
  return GetEngine().Prefs().GetFloat(keys::SoundPrefValue, 0.0f);
}

// The session's list holds weak references only, so the caller's handle owns the listener:
// dropping it ends the listening, with no call to unsubscribe.
std::shared_ptr<const SoundOperationListener> SoundManager::Listen(
    fl::Engine& engine, SoundOperationListener listener) {
  auto handle = std::make_shared<const SoundOperationListener>(std::move(listener));
  Session(engine).SoundManager.onOperation.push_back(handle);
  return handle;
}

void SoundManager::Tell(std::string_view op) {
  auto& listeners = Session(GetEngine()).SoundManager.onOperation;
  std::erase_if(listeners, [](const auto& l) { return l.expired(); });
  // A copy: a listener may start or drop listening while it is told.
  for (const auto& weak : std::vector(listeners))
    if (auto listener = weak.lock()) (*listener)(op);
}

// insert reports true only for a name not yet in the set, so a missing clip is logged once per
// operation and not at every play.
bool SoundManager::Usable(const fl::AudioClip& clip, std::string_view op) {
  if (clip) return true;
  if (warned_.insert(std::string(op)).second)
    fl::Log::Warning("SoundManager." + std::string(op) +
                     ": no clip in the scene data; it stays silent");
  return false;
}

// Draws from the random state that SaveChance stores, so a restored turn picks the same takes
// again. An empty list gives an empty clip without using up a draw.
fl::AudioClip SoundManager::Pick(const std::vector<fl::AudioClip>& list) {
  if (list.empty()) return {};
  return list[static_cast<size_t>(Rng().Range(0, static_cast<int32_t>(list.size())))];
}

// The variety is copied, so later plays do not advance the snapshot. The main source is kept as
// time left, not as an end time, because a replay starts at another clock reading: a 3 s clip at
// 1.2 s gives 1.8.
SoundManager::Chance SoundManager::SaveChance() {
  double busyFor = 0;
  if (fl::AudioSource* main = aSource.Get(); main && main->IsPlaying())
    busyFor = main->clip.LengthExact() - static_cast<double>(main->Time());
  return {Rng(),   variety_ ? std::make_shared<const fl::PlayVariety>(*variety_) : nullptr,
          cnt,     totalLngth,
          duckInt, busyFor};
}

// The variety is copied once more, which lets one Chance be restored repeatedly. Time left becomes
// a new deadline: 1.8 s restored at time 50 holds the main source until 51.8. Counters are set,
// but no series step is scheduled here.
void SoundManager::RestoreChance(const Chance& chance) {
  Rng() = chance.pick;
  if (chance.variety) variety_ = std::make_unique<fl::PlayVariety>(*chance.variety);
  cnt = chance.cnt;
  totalLngth = chance.totalLngth;
  duckInt = chance.duckInt;
  mainHeldUntil_ = GetEngine().GetTime().unscaledTime + chance.mainBusyFor;
}

// Counting forward works because a destroyed child stays in the list until the frame ends; if it
// left at once, the loop would skip every second voice.
void SoundManager::Hush() {
  if (fl::AudioSource* main = aSource.Get()) main->Stop();
  // The voices are the manager's children; the music plays on the manager itself.
  for (size_t i = 0; i < Owner().ChildCount(); ++i) GetEngine().Destroy(Owner().Child(i));
  // These loops are on their way out, so SetRoundLevel and the Stop calls must no longer reach
  // them.
  roundObj.Reset();
  StringObj.Reset();
  moneyObj.Reset();
}

fl::AudioClip SoundManager::Varied(const fl::AudioClip& clip) {
  return variety_ ? variety_->Next(clip) : clip;
}

// A loop comes round every few seconds, so each loop voice takes another of its recipe's
// takes than the last one did; but a pitched play would end in silence before the clip does
// and leave a gap at every turn of the loop, so a recipe that asks for pitch plays as it is.
fl::AudioClip SoundManager::LoopTake(const fl::AudioClip& clip) {
  const auto& asset = clip.Asset();
  if (!asset || asset->PlayPitch() > 0.0f) return clip;
  return Varied(clip);
}

// Sounds of the stage come from where their maker stands: the lighter's click from the
// lighter, everything else the cracker does from the cracker. The menus' sounds and the crowd,
// which is all around, stay in the middle.
float SoundManager::PanFor(std::string_view op) const {
  static constexpr std::string_view kCentred[] = {"OnButtonTap",    "OnBuy",   "OnMoney",
                                                  "OnNotAvailable", "OnCrowd", "GiveAlert"};
  for (std::string_view c : kCentred)
    if (op == c) return 0.0f;
  constexpr float kStageWidth = 0.6f;  // a sound at the canvas's edge, on that side
  const fl::Object* parent =
      GetEngine().FindObject(op == "OnLighter" ? "LighterParent" : "CrackerParent");
  const fl::Object* maker = parent && parent->ChildCount() > 0 ? parent->Child(0) : nullptr;
  if (!maker) return 0.0f;
  // Dividing by half the canvas width gives -1 at the left edge and 1 at the right. A maker
  // halfway to the right edge gives 0.5 and a pan of 0.3; one beyond the edge is clamped to 0.6.
  const float x = maker->transform.WorldPosition().x / (fl::kCanvasSize.x * 0.5f);
  return std::clamp(x, -1.0f, 1.0f) * kStageWidth;
}

// The voice becomes a child of the manager, which is how Hush finds it. Its volume is read once,
// so a running voice does not follow a later change of the preference by itself. The caller must
// end it, through a loop field or a delayed Destroy.
fl::Object* SoundManager::StartVoice(const fl::AudioClip& clip, bool loop, const char* name,
                                     float pan) {
  fl::Object* voice = GetEngine().CreateObject(name, &Owner());
  auto* source = voice->AddComponent<fl::AudioSource>();
  source->playOnAwake = false;
  source->loop = loop;
  source->SetVolume(EffectVolume());
  source->SetPanStereo(pan);
  source->clip = clip;
  source->Play();
  return voice;
}

void SoundManager::PlayOneShot(const fl::AudioClip& clip, std::string_view op) {
  if (!Usable(clip, op)) return;
  fl::AudioSource* main = aSource.Get();
  if (main && !main->IsPlaying() && GetEngine().GetTime().unscaledTime >= mainHeldUntil_) {
    // The source is reused, so volume and pan are set again too; the last effect's pan would
    // misplace this one.
    main->clip = Varied(clip);
    main->SetVolume(EffectVolume());
    main->SetPanStereo(PanFor(op));
    main->Play();
    return;
  }
  fl::Object* voice = StartVoice(Varied(clip), false, "OverflowVoice", PanFor(op));
  GetEngine().Destroy(voice, clip.Length());
}

// A null level means the operation has no buzz; without a vibration manager the effect goes on
// unfelt.
void SoundManager::Vibrate(Level level) {
  if (VibrationManager* v = vibro.Get(); v && level) (v->*level)();
}

// Every one-shot effect: named for the log, its vibration level first, then the sound.
void SoundManager::Effect(std::string_view op, Level level, const fl::AudioClip& clip) {
  // Told first, so listeners hear the name even when the clip is missing and nothing sounds.
  Tell(op);
  Vibrate(level);
  PlayOneShot(clip, op);
}

// The field always names the newest loop of its kind; an earlier one keeps sounding.
void SoundManager::StartLoop(std::string_view op, Level level, const fl::AudioClip& clip,
                             fl::Ref<fl::Object>& field) {
  Tell(op);
  Vibrate(level);
  // Without a clip there is no new loop, and the field must not keep naming the older
  // one: the Stop that follows this start would end the wrong loop.
  if (Usable(clip, op))
    field = StartVoice(LoopTake(clip), true, "LoopVoice", PanFor(op));
  else
    field.Reset();
}

// Ends only the voice the field names. After two starts in a row this stops the second, while the
// first sounds on until Hush.
void SoundManager::StopLoop(std::string_view op, const fl::Ref<fl::Object>& field) {
  Tell(op);
  if (fl::Object* loop = field.Get()) GetEngine().Destroy(loop);
}

void SoundManager::OnButtonTap() {
  Effect("OnButtonTap", &VibrationManager::FirstLite, ButtonClip);
}

void SoundManager::OnBuy() {
  Effect("OnBuy", &VibrationManager::SecondLite, buyClip);
}

void SoundManager::OnMoney() {
  Effect("OnMoney", &VibrationManager::SecondLite, moneyClip);
}

void SoundManager::OnNotAvailable() {
  Effect("OnNotAvailable", &VibrationManager::ThirdLite, NoAvailableClip);
}

// The braces make an empty clip and so choose the overload below, which then falls back to the
// shared sounds. The later pairs work alike.
void SoundManager::OnGroundExplode() {
  OnGroundExplode({});
}

// Pick runs only when own is empty, so a cracker with its own sound uses up no random draw.
void SoundManager::OnGroundExplode(const fl::AudioClip& own) {
  Effect("OnGroundExplode", &VibrationManager::SecondLite, own ? own : Pick(groundExplosions));
}

void SoundManager::OnGun() {
  OnGun({});
}

void SoundManager::OnGun(const fl::AudioClip& own) {
  Effect("OnGun", &VibrationManager::SecondLite, own ? own : Pick(gunShots));
}

void SoundManager::OnSutliBombExplode() {
  OnSutliBombExplode({});
}

void SoundManager::OnSutliBombExplode(const fl::AudioClip& own) {
  Effect("OnSutliBombExplode", &VibrationManager::FourthLite, own ? own : SutlibombClip);
}

void SoundManager::OnStaticExplode() {
  Effect("OnStaticExplode", &VibrationManager::SecondLite, StaticExplode);
}

void SoundManager::OnLighter() {
  Effect("OnLighter", &VibrationManager::FirstLite, lighterClip);
}

void SoundManager::OnCrowd() {
  Effect("OnCrowd", &VibrationManager::ThirdLite, Pick(CrowdClip));
}

void SoundManager::OnSkyshot() {
  OnSkyshot({});
}

void SoundManager::OnSkyshot(const fl::AudioClip& own) {
  Tell("OnSkyshot");
  Vibrate(&VibrationManager::FirstLite);
  int32_t n = Session(GetEngine()).StoreController.selectedItem;
  // Must be read before PlayOneShot, which may start the main source itself; afterwards this very
  // shot would count as busy. Hence the steps of Effect are spelled out here.
  bool busy = aSource && aSource->IsPlaying();
  // The selected item and the busy state decide whether a sparkle follows; it arrives as OnEffect,
  // so listeners hear it as a separate operation.
  if (busy ? cracker_numbers::SparklesWhileBusy(n) : cracker_numbers::SparklesWhileIdle(n))
    Invoke(&SoundManager::OnEffect, 1.65f);
  PlayOneShot(own ? own : Pick(skyshotClip), "OnSkyshot");
}

void SoundManager::OnEffect() {
  Effect("OnEffect", nullptr, EffectClip);
}

void SoundManager::OnAllienTap() {
  OnAllienTap({});
}

void SoundManager::OnAllienTap(const fl::AudioClip& own) {
  Effect("OnAllienTap", &VibrationManager::FirstLite, own ? own : AllienTapClip);
}

void SoundManager::OnAllienThrow() {
  OnAllienThrow({});
}

void SoundManager::OnAllienThrow(const fl::AudioClip& own) {
  Effect("OnAllienThrow", &VibrationManager::FourthLite, own ? own : AllienClip);
}

void SoundManager::OnFlowrpot() {
  OnFlowrpot({});
}

void SoundManager::OnFlowrpot(const fl::AudioClip& own) {
  Effect("OnFlowrpot", &VibrationManager::SecondLite, own ? own : flowerpotClip);
}

void SoundManager::OnVIPBoom(const fl::AudioClip& clip) {
  Effect("OnVIPBoom", &VibrationManager::FourthLite, clip);
}

void SoundManager::OnStringBurn() {
  OnStringBurn({});
}

void SoundManager::OnStringBurn(const fl::AudioClip& own) {
  StartLoop("OnStringBurn", &VibrationManager::FirstLite, own ? own : stringBurnClip, StringObj);
}

void SoundManager::StopString() {
  StopLoop("StopString", StringObj);
}

void SoundManager::OnRoundFire() {
  OnRoundFire({});
}

void SoundManager::OnRoundFire(const fl::AudioClip& own) {
  StartLoop("OnRoundFire", &VibrationManager::SecondLite, own ? own : roundFireClip, roundObj);
}

void SoundManager::SetRoundLevel(float share) {
  if (fl::Object* loop = roundObj.Get())
    if (auto* source = loop->GetComponent<fl::AudioSource>())
      source->SetVolume(EffectVolume() * std::clamp(share, 0.0f, 1.0f));
}

void SoundManager::OnWhistle() {
  OnWhistle({});
}

// No buzz: a shell's whistle is heard, not felt; the launch that follows it is felt.
void SoundManager::OnWhistle(const fl::AudioClip& own) {
  Effect("OnWhistle", nullptr, own ? own : whistleClip);
}

void SoundManager::StopRound() {
  StopLoop("StopRound", roundObj);
}

void SoundManager::OnMoneyThrow(const fl::AudioClip& clip) {
  StartLoop("OnMoneyThrow", &VibrationManager::FirstLite, clip, moneyObj);
}

void SoundManager::StopMoney() {
  StopLoop("StopMoney", moneyObj);
}

// The counters must be set before the first note, which plays at once. A length of 5 sounds at 0,
// 0.2, 0.4, 0.6 and 0.8 s; a length of 0 only buzzes.
void SoundManager::OnNoteThrow(const fl::AudioClip& clip, int32_t length) {
  Tell("OnNoteThrow");
  noteClip = clip;
  cnt = 0;
  totalLngth = length;
  notePlay();
  Vibrate(&VibrationManager::FirstLite);  // once for the whole series
}

// Each note sounds for exactly one second, repeating a shorter clip, so notes overlap.
void SoundManager::notePlay() {
  if (cnt >= totalLngth) return;
  // Scheduled before the clip check, so a series without a clip still counts to its end. The call
  // after the last note finds cnt at totalLngth and stops.
  Invoke(&SoundManager::notePlay, 0.2f);
  ++cnt;
  if (!Usable(noteClip, "OnNoteThrow")) return;
  GetEngine().Destroy(StartVoice(Varied(noteClip), true, "Note", PanFor("OnNoteThrow")), 1.0f);
}

// Gives fifteen ducks half a second apart, the first now and the last 7 s later; the call at 7.5 s
// finds duckInt at 0 and ends the series.
void SoundManager::OnDuck() {
  Tell("OnDuck");
  duckInt = 15;
  DuckPlay();
}

void SoundManager::DuckPlay() {
  if (duckInt < 1) return;
  Invoke(&SoundManager::DuckPlay, 0.5f);
  --duckInt;
  fl::AudioClip clip = Pick(duckClips);
  if (!Usable(clip, "OnDuck")) return;
  GetEngine().Destroy(StartVoice(Varied(clip), true, "Duck", PanFor("OnDuck")), 1.0f);
}

// Listeners hear two names, GiveAlert and then OnNotAvailable, because the refusal sound runs as
// its own operation.
void SoundManager::GiveAlert(const std::string& caption) {
  Tell("GiveAlert");
  OnNotAvailable();
  ShowCaption(caption, 2.0f);
}

// Without AlertParent it only warns and still asks for the banner, with a null parent. Each call
// makes its own banner with its own removal time, so two quick captions can be up together.
void SoundManager::ShowCaption(const std::string& caption, float seconds) {
  fl::Engine& engine = GetEngine();
  fl::Object* parent = engine.FindObject("AlertParent");
  if (!parent) fl::Log::Warning("the scene has no object named AlertParent to show a caption in");
  fl::Object* banner = engine.InstantiateResource("Alert", parent, /*keepWorld=*/false);
  if (!banner) return;  // the loader has said why
  if (fl::Object* first = banner->Child(0))
    if (auto* text = first->GetComponent<fl::Text>()) text->SetText(caption);
  engine.Destroy(banner, seconds);
}

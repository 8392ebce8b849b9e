/*
 * Runs a simulated consent flow: Update settles the status, LoadForm hands out a form tied to this
 * object, and the form's buttons record the choice. An Update must have succeeded before LoadForm
 * can give a form. Answers go through the engine's main queue, so a caller's callback does not run
 * inside the call that asked for it. Queued work and forms hold the alive_ flag weakly and do
 * nothing once the ConsentInformation is gone.
 */
#include "platform/ads/Consent.h"

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/render/Button.h"
#include "platform/render/Overlay.h"

namespace fl {

namespace {

nlohmann::json ChoiceButton(const char* name, float y, const char* text, const char* colour,
                            const char* textColour) {
  return {{"name", name},
          {"pos", {0, y}},
          {"size", {760, 140}},
          {"components", {{{"type", "Image"}, {"color", colour}}, {{"type", "Button"}}}},
          {"children", {OverlayLabel("Label", {0, 0}, {760, 140}, text, 50, textColour, true)}}};
}

// The button names are looked up again by path in ConsentForm::Show, so a rename has to be made in
// both places. The buttons stand 170 apart and are 140 high, which leaves a gap of 30.
nlohmann::json FormNode() {
  const char* body =
      "We and our ad partners would like to use your device's identifier and data about "
      "how you play to show you ads that suit you better and to measure them.\n\n"
      "You can play either way. Ads are shown whatever you choose; with your consent they "
      "are chosen for you.";
  nlohmann::json panel = {
      {"name", "Panel"},
      {"size", {900, 1300}},
      {"components", {{{"type", "Image"}, {"color", "#F7F4EE"}}}},
      {"children",
       {OverlayLabel("Title", {0, 520}, {800, 110}, "Your privacy", 70, "#1C2230", true),
        OverlayLabel("Body", {0, 130}, {780, 620}, body, 40, "#333A48", false, "UpperLeft"),
        ChoiceButton("ConsentAgree", -310, "Consent", "#2458C6", "#FFFFFF"),
        ChoiceButton("ConsentDisagree", -480, "Do not consent", "#E3E0D8", "#1C2230")}}};
  return {{"name", "ConsentForm"},
          {"size", {1080, 1920}},
          {"children",
           {{{"name", "Backdrop"},
             {"size", {1080, 1920}},
             {"components", {{{"type", "Image"}, {"color", "#000000B8"}}}}},
            panel}}};
}

}  // namespace

const char* ConsentStatusName(ConsentStatus s) {
  switch (s) {
    case ConsentStatus::Unknown:
      return "unknown";
    case ConsentStatus::NotRequired:
      return "not required";
    case ConsentStatus::Required:
      return "required";
    case ConsentStatus::Obtained:
      return "obtained";
  }
  return "unknown";
}

ConsentInformation::ConsentInformation(Engine& engine) : engine_(engine) {}

// Expiry of the weak pointers is not enough: Later holds a locked copy while a routine runs, and
// that routine may destroy this object. The false value tells code running after that point.
ConsentInformation::~ConsentInformation() {
  *alive_ = false;
}

// Routines capture a raw `this`, so the flag is tested just before they run; those still queued at
// destruction are dropped, along with the callbacks inside them.
void ConsentInformation::Later(std::function<void()> routine) {
  std::weak_ptr<bool> alive = alive_;
  engine_.MainQueue().Post([alive, routine = std::move(routine)] {
    if (auto a = alive.lock(); a && *a) routine();
  });
}

void ConsentInformation::Update(const ConsentRequestParameters& parameters,
                                std::function<void(std::optional<FormError>)> done) {
  // Taken at the call, not when the routine runs, so one FailNext spoils one request even if
  // several are queued in the same frame.
  std::optional<FormError> error = std::exchange(failNext_, std::nullopt);
  Later([this, parameters, error, done = std::move(done)] {
    if (!error) {
      updated_ = true;
      // A choice already made outlasts later updates, whatever geography they name. A failed
      // update leaves both the status and updated_ as they were.
      if (status_ != ConsentStatus::Obtained)
        status_ = parameters.debug.geography == DebugGeography::EEA ? ConsentStatus::Required
                                                                    : ConsentStatus::NotRequired;
    }
    if (done) done(error);
  });
}

void ConsentInformation::LoadForm(
    std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done) {
  std::optional<FormError> error = std::exchange(failNext_, std::nullopt);
  // Read at the call: a LoadForm made right after Update, before that update's routine has run,
  // gets error 1.
  if (!error && !updated_) error = FormError{1, "consent information not updated"};
  Later([this, error, done = std::move(done)] {
    if (!done) return;
    if (error) return done(nullptr, error);
    auto form = std::make_shared<ConsentForm>();
    form->info_ = this;
    form->alive_ = alive_;
    done(form, std::nullopt);
  });
}

void ConsentInformation::Chosen(const std::string& choice) {
  choice_ = choice;
  status_ = ConsentStatus::Obtained;
}

void ConsentForm::Show(std::function<void(std::optional<FormError>)> dismissed) {
  auto alive = alive_.lock();
  // The flag comes first because info_ is a raw pointer. A Show while the form is already up
  // returns without calling `dismissed`.
  if (!alive || !*alive || screen_) return;
  Object* root = MakeOverlay(info_->engine_, FormNode(), "consent form");
  if (!root) {
    info_->Later([dismissed] {
      if (dismissed) dismissed(FormError{2, "the form could not be shown"});
    });
    return;
  }
  screen_ = root;
  std::weak_ptr<bool> weakAlive = alive_;
  ConsentInformation* info = info_;
  Ref<Object> screen = root;
  // Captures copies and not the form itself, so the holder may drop the form while its overlay is
  // still on screen.
  auto choose = [weakAlive, info, screen, dismissed](const char* choice) {
    if (auto a = weakAlive.lock(); !a || !*a) return;
    Object* s = screen.Get();
    if (!s || s->IsDestroyed()) return;  // a second tap in the same frame
    s->GetEngine().Destroy(s);
    // Recorded before `dismissed` is queued, so Status() and Choice() already give the new answer
    // when it runs.
    info->Chosen(choice);
    info->Later([dismissed] {
      if (dismissed) dismissed(std::nullopt);
    });
  };
  for (auto [name, choice] :
       {std::pair{"Panel/ConsentAgree", "agree"}, std::pair{"Panel/ConsentDisagree", "disagree"}})
    if (Object* b = root->FindPath(name))
      b->GetComponent<Button>()->AddListener([choose, choice = choice] { choose(choice); });
}

}  // namespace fl

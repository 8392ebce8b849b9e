#pragma once
// The user-consent SDK, as a working simulation: consent information updated from request
// parameters, and a consent form drawn over the game ("ConsentForm", with the buttons
// "ConsentAgree" and "ConsentDisagree"). Consent is required where the debug geography is
// the European Economic Area and nothing has been chosen yet in this run; elsewhere it is
// not required. A choice made on the form (either button) obtains it and dismisses the
// form. Completions reach the caller on the main thread, at a later frame.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Ref.h"

namespace fl {

class Engine;
class Object;

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
enum class DebugGeography { Disabled, EEA, NotEEA };
const char* ConsentStatusName(ConsentStatus s);

struct ConsentDebugSettings {
  DebugGeography geography = DebugGeography::Disabled;
  std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
  bool tagForUnderAgeOfConsent = false;
  ConsentDebugSettings debug;
};

struct FormError {
  int code = 0;
  std::string message;
  std::string ToString() const { return "consent error " + std::to_string(code) + ": " + message; }
};

class ConsentInformation;

class ConsentForm {
 public:
  // Draws the form; `dismissed` runs once the player has chosen.
  void Show(std::function<void(std::optional<FormError>)> dismissed);
  bool Showing() const { return static_cast<bool>(screen_); }

 private:
  friend class ConsentInformation;
  ConsentInformation* info_ = nullptr;
  std::weak_ptr<bool> alive_;
  Ref<Object> screen_;
};

class ConsentInformation {
 public:
  explicit ConsentInformation(Engine& engine);
  ~ConsentInformation();

  void Update(const ConsentRequestParameters& parameters,
              std::function<void(std::optional<FormError>)> done);
  bool IsConsentFormAvailable() const { return updated_; }
  ConsentStatus Status() const { return status_; }
  void LoadForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done);

  // What the player chose on the form ("" before any choice): "agree" or "disagree".
  const std::string& Choice() const { return choice_; }
  // For tests: the next Update or LoadForm fails with this error.
  void FailNext(FormError error) { failNext_ = std::move(error); }

 private:
  friend class ConsentForm;
  void Later(std::function<void()> routine);
  void Chosen(const std::string& choice);

  Engine& engine_;
  bool updated_ = false;
  ConsentStatus status_ = ConsentStatus::Unknown;
  std::string choice_;
  std::optional<FormError> failNext_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace fl

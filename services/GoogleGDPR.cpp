/*
 * Drives the consent flow as a chain of callbacks: InitGDPR asks for an update,
 * OnConsentInfoUpdated loads a form if there is one, OnLoadConsentForm shows it while consent is
 * required, and OnShowForm loads the next one. The loop stops at the first error or once the
 * status is no longer Required.
 */
#include "services/GoogleGDPR.h"

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "services/RemoteData.h"
#include "state/GameSession.h"

FL_COMPONENT_TYPE(GoogleGDPR) {
  type.Op("InitGDPR", &GoogleGDPR::InitGDPR);
}

void GoogleGDPR::Awake() {
  Session(GetEngine()).GoogleGDPR.instance = this;
}

std::shared_ptr<fl::ConsentInformation> GoogleGDPR::Sdk() const {
  return GetEngine().Service<fl::ConsentInformation>();
}

void GoogleGDPR::InitGDPR() {
  RemoteData* record = Session(GetEngine()).RemoteData.rC.Get();
  // The record must be filled before this call, because both the switch and the test identifier
  // are read from it here.
  if (!record || !record->GDPR_Status) return;
  fl::ConsentDebugSettings debug;
  debug.geography = fl::DebugGeography::EEA;
  debug.testDeviceHashedIds = {record->GDPR_TestID};
  fl::ConsentRequestParameters parameters;
  parameters.tagForUnderAgeOfConsent = false;
  parameters.debug = debug;
  auto sdk = Sdk();
  if (!sdk) {
    // A missing service takes the same path as a failed update, so it is logged and the flow ends
    // there.
    OnConsentInfoUpdated(fl::FormError{0, "there is no consent form on this device"});
    return;
  }
  // The answer may arrive after this component is gone, so the callbacks hold a Ref and test it
  // before use.
  fl::Ref<GoogleGDPR> self(this);
  sdk->Update(parameters, [self](std::optional<fl::FormError> error) {
    if (self) self->OnConsentInfoUpdated(error);
  });
}

void GoogleGDPR::OnConsentInfoUpdated(const std::optional<fl::FormError>& error) {
  if (error) {
    fl::Log::Error(error->ToString());
    return;
  }
  if (auto sdk = Sdk(); sdk && sdk->IsConsentFormAvailable()) LoadConsentForm();
}

void GoogleGDPR::LoadConsentForm() {
  auto sdk = Sdk();
  if (!sdk) return;
  fl::Ref<GoogleGDPR> self(this);
  sdk->LoadForm([self](std::shared_ptr<fl::ConsentForm> form, std::optional<fl::FormError> error) {
    if (self) self->OnLoadConsentForm(std::move(form), error);
  });
}

void GoogleGDPR::OnLoadConsentForm(std::shared_ptr<fl::ConsentForm> form,
                                   const std::optional<fl::FormError>& error) {
  if (error) {
    fl::Log::Error(error->ToString());
    return;
  }
  // Kept even when consent is not required, so Form() returns the latest form loaded, shown or
  // not.
  _consentForm = std::move(form);
  auto sdk = Sdk();
  if (sdk && _consentForm && sdk->Status() == fl::ConsentStatus::Required) {
    fl::Ref<GoogleGDPR> self(this);
    _consentForm->Show([self](std::optional<fl::FormError> dismissed) {
      if (self) self->OnShowForm(dismissed);
    });
  }
}

void GoogleGDPR::OnShowForm(const std::optional<fl::FormError>& error) {
  if (error) {
    fl::Log::Error(error->ToString());
    return;
  }
  // Loading again rechecks the status: if it is still Required the new form is shown, otherwise it
  // is only kept.
  LoadConsentForm();
}

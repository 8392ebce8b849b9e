#pragma once
// The consent flow: when the configuration asks for it (GDPR_Status), the consent
// information is updated (debug geography the European Economic Area, the record's
// hashed test-device identifier), a consent form is loaded when one is available, and
// shown while consent is required; after each dismissal a new form is loaded and shown
// again only if consent is still required. Any error is logged and ends the flow. What the
// player chooses is not passed on to the ad networks.
//
// One instance per run; reached as Session(engine).GoogleGDPR.instance.

#include <memory>
#include <optional>

#include "platform/ads/Consent.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class GoogleGDPR : public fl::Component {
  FL_COMPONENT(GoogleGDPR)
 public:
  void Awake() override;
  void InitGDPR();
  const std::shared_ptr<fl::ConsentForm>& Form() const { return _consentForm; }

 private:
  std::shared_ptr<fl::ConsentInformation> Sdk() const;
  void OnConsentInfoUpdated(const std::optional<fl::FormError>& error);
  void LoadConsentForm();
  void OnLoadConsentForm(std::shared_ptr<fl::ConsentForm> form,
                         const std::optional<fl::FormError>& error);
  void OnShowForm(const std::optional<fl::FormError>& error);

  std::shared_ptr<fl::ConsentForm> _consentForm;
};

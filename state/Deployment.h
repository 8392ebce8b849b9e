#pragma once
// Where this deployment of the game points, read from the asset "deployment.json": a small
// object of named settings, so that what a release is pointed at is changed in one file and
// never in code.
//
//   { "privacyPolicyUrl": "https://fuselight.example/privacy",
//     "remoteConfigUrl": "https://config.fuselight.example/v1/remote-config.json" }
//
// Reading checks every setting (an address must be one the link opener accepts) and names
// the file and the setting of each problem in an error line: an unreadable or broken file,
// a setting that is missing, not a text or not a web address, a name that is not a setting.
// A setting with a problem is left empty, and what needs it tells the player it cannot be
// had (no privacy-policy address: the policy does not open, and the player is told; no
// remote-configuration address: the game runs on its offline settings, ads off).

#include <string>

#include "platform/documents/DocError.h"

namespace fl {
class Engine;
class Resources;
struct Document;
}  // namespace fl

struct DeploymentSettings {
  static constexpr const char* kFile = "deployment.json";

  std::string privacyPolicyUrl;  // opened by the settings panel's Privacy Policy
  // The remote configuration document (fuselight --config-url overrides it); optional: a
  // deployment without one runs on the offline settings.
  std::string remoteConfigUrl;

  static DeploymentSettings Read(const fl::Document& doc, fl::DocErrors& errors);
  // Reads "deployment.json" of `resources`, logging every error.
  static DeploymentSettings Load(fl::Resources& resources);
};

// The deployment settings of the engine's assets, read once per run.
const DeploymentSettings& Deployment(fl::Engine& engine);

/*
 * Turns the deployment document into two checked addresses and keeps them for the run. On first
 * use Deployment has Load fetch the file, and Load passes a document it could get to Read, which
 * puts each setting through WebAddress. Problems gather in one error list that Load logs at the
 * end, so one bad setting does not stop the other from being read.
 */
#include "state/Deployment.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/LinkOpener.h"
#include "platform/documents/Document.h"
#include "platform/documents/Resources.h"
#include "state/GameSession.h"

namespace {

// What the player loses when a setting cannot be read, so the line says why it matters.
constexpr const char* kWithoutPrivacyPolicy = "; the privacy policy cannot be opened";
constexpr const char* kWithoutRemoteConfig = "; the game runs on its offline settings";

std::string WebAddress(const nlohmann::json& root, const char* name, const std::string& file,
                       fl::DocErrors& errors, const char* without, bool required = true) {
  // Records the problem with its consequence and yields the empty string that marks a setting as
  // unusable, so each check can report and leave in one return.
  auto fail = [&](const std::string& message) {
    errors.push_back({file, "", name, message + without});
    return std::string();
  };
  auto it = root.find(name);
  // An optional setting may be absent without an error, but once present it must pass the same
  // checks as a required one.
  if (it == root.end()) return required ? fail("missing") : std::string();
  if (!it->is_string()) return fail("expected a web address, found " + it->dump());
  std::string address = it->get<std::string>();
  if (!fl::LinkOpener::IsWebAddress(address))
    return fail("expected an http or https address without spaces or quotes, found " + it->dump());
  return address;
}

}  // namespace

DeploymentSettings DeploymentSettings::Read(const fl::Document& doc, fl::DocErrors& errors) {
  const nlohmann::json& root = doc.Root();
  DeploymentSettings settings;
  if (!root.is_object()) {
    errors.push_back({doc.file, "", "",
                      std::string("expected an object of named settings, found a ") +
                          root.type_name() + kWithoutPrivacyPolicy});
    return settings;
  }
  settings.privacyPolicyUrl =
      WebAddress(root, "privacyPolicyUrl", doc.file, errors, kWithoutPrivacyPolicy);
  settings.remoteConfigUrl =
      WebAddress(root, "remoteConfigUrl", doc.file, errors, kWithoutRemoteConfig, false);
  for (auto it = root.begin(); it != root.end(); ++it)
    if (it.key() != "privacyPolicyUrl" && it.key() != "remoteConfigUrl")
      errors.push_back(
          {doc.file, "", it.key(), "not a setting (known: privacyPolicyUrl, remoteConfigUrl)"});
  return settings;
}

DeploymentSettings DeploymentSettings::Load(fl::Resources& resources) {
  fl::DocErrors errors;
  std::shared_ptr<const fl::Document> doc = resources.LoadFile(resources.FilePath(kFile), errors);
  DeploymentSettings settings;
  if (doc) {
    settings = Read(*doc, errors);
  } else {
    // Read did not run, so the consequence its messages carry is added here.
    for (fl::DocError& e : errors) e.message += kWithoutPrivacyPolicy;
  }
  fl::LogErrors(errors);
  return settings;
}

const DeploymentSettings& Deployment(fl::Engine& engine) {
  // A reference to the session's own pointer, so the assignment below fills the cache. Settings
  // left empty by a failed load are kept too, and the file is not tried again.
  std::shared_ptr<const DeploymentSettings>& read = Session(engine).deployment;
  if (!read)
    read =
        std::make_shared<const DeploymentSettings>(DeploymentSettings::Load(engine.GetResources()));
  return *read;
}

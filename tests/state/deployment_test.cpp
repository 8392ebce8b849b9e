// The deployment settings: the game's own file is whole, and a missing, broken or wrong one
// is one error a problem, naming the file and the setting, with the setting left empty.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/core/LinkOpener.h"
#include "platform/documents/Document.h"
#include "platform/documents/Resources.h"
#include "state/Deployment.h"
#include "tests/support/TestWorld.h"

namespace {

using nlohmann::json;

TEST(Deployment, TheGamesOwnSettingsAreWhole) {
  fl::Resources resources(FL_SOURCE_ASSET_DIR);
  // Load takes no error list, so what it finds wrong is visible here only through the log; the
  // capture has to exist before the call.
  fltest::LogCapture logs;
  DeploymentSettings settings = DeploymentSettings::Load(resources);
  EXPECT_TRUE(logs.Errors().empty());
  EXPECT_TRUE(fl::LinkOpener::IsWebAddress(settings.privacyPolicyUrl)) << settings.privacyPolicyUrl;
}

TEST(Deployment, EachWrongSettingIsAnErrorNamingItAndIsLeftEmpty) {
  struct Case {
    const char* what;
    json doc;
    std::string address;              // what is read
    // Compared by position, so the order counts. An empty name stands for the document as a whole,
    // as in the array case, where no single setting can be blamed.
    std::vector<std::string> fields;  // one error each
  };
  // Names match by exact case: privacyPolicyURL is reported as an error of its own, while the
  // correctly spelt privacyPolicyUrl beside it is still read.
  const Case cases[] = {
      {"right",
       {{"privacyPolicyUrl", "https://example.org/privacy"}},
       "https://example.org/privacy",
       {}},
      {"missing", json::object(), "", {"privacyPolicyUrl"}},
      {"a number", {{"privacyPolicyUrl", 12}}, "", {"privacyPolicyUrl"}},
      {"not the web", {{"privacyPolicyUrl", "file:///etc/passwd"}}, "", {"privacyPolicyUrl"}},
      {"a space", {{"privacyPolicyUrl", "https://example.org/a b"}}, "", {"privacyPolicyUrl"}},
      {"a name that is no setting",
       {{"privacyPolicyUrl", "https://example.org/privacy"}, {"privacyPolicyURL", "x"}},
       "https://example.org/privacy",
       {"privacyPolicyURL"}},
      {"not an object", json::array({"https://example.org/privacy"}), "", {""}},
  };
  for (const Case& c : cases) {
    fl::DocErrors errors;
    DeploymentSettings settings =
        DeploymentSettings::Read(*fl::MakeDocument("deployment.json", c.doc), errors);
    EXPECT_EQ(settings.privacyPolicyUrl, c.address) << c.what;
    // Fatal on purpose: the loop below indexes c.fields by the number of errors, and a surplus
    // error would read past its end. It also ends the test, so later cases do not run.
    ASSERT_EQ(errors.size(), c.fields.size()) << c.what << ": " << fl::ErrorText(errors);
    for (size_t i = 0; i < errors.size(); ++i) {
      EXPECT_EQ(errors[i].file, "deployment.json") << c.what;
      EXPECT_EQ(errors[i].field, c.fields[i]) << c.what;
    }
  }
}

TEST(Deployment, AMissingOrBrokenFileIsOneLineSayingWhatIsLost) {
  struct Case {
    const char* what;
    const char* text;  // null: no file
    const char* says;
  };
  const Case cases[] = {
      {"missing", nullptr, "cannot be read"},
      {"broken", "{\"privacyPolicyUrl\": ", "not valid JSON"},
  };
  for (const Case& c : cases) {
    fltest::TempDir assets;
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before Load reads it. With a null text the folder stays empty.
    if (c.text) std::ofstream(std::filesystem::path(assets.Path()) / "deployment.json") << c.text;
    fl::Resources resources(assets.Path());
    // A fresh capture for each case keeps the count of one below from including the previous
    // case's error.
    fltest::LogCapture logs;
    DeploymentSettings settings = DeploymentSettings::Load(resources);
    EXPECT_EQ(settings.privacyPolicyUrl, "") << c.what;
    std::vector<std::string> errors = logs.Errors();
    // Stops here when the log is empty, since the checks below read errors[0].
    ASSERT_EQ(errors.size(), 1u) << c.what;
    EXPECT_NE(errors[0].find("deployment.json"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.says), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("the privacy policy cannot be opened"), std::string::npos)
        << errors[0];
  }
}

}  // namespace

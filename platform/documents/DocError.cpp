/*
 * Turns document problems into readable lines, leaving out whichever parts are empty, and logs or
 * joins those lines for a whole list.
 */
#include "platform/documents/DocError.h"

#include "platform/base/Log.h"

namespace fl {

std::string DocError::Place() const {
  std::string text = file;
  // The separator follows earlier text only, so an empty file name leaves no leading ": ".
  auto part = [&](const std::string& p) { text += (text.empty() ? "" : ": ") + p; };
  if (!object.empty()) part("object '" + object + "'");
  if (!field.empty()) part(field);
  return text;
}

std::string DocError::Text() const {
  std::string place = Place();
  return place.empty() ? message : place + ": " + message;
}

void LogErrors(const DocErrors& errors) {
  for (const DocError& e : errors) Log::Error(e.Text());
}

std::string ErrorText(const DocErrors& errors) {
  std::string all;
  for (const DocError& e : errors) all += (all.empty() ? "" : "\n") + e.Text();
  return all;
}

}  // namespace fl

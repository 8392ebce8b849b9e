#pragma once
// What is wrong in a document, and where: which file, which object of it, which field, and
// what. Every reader of documents (scenes, prefabs, emitter presets, animator controllers,
// sound recipes) reports its problems as these; the text is made from them only for the log.

#include <string>
#include <vector>

namespace fl {

struct DocError {
  std::string file;
  // The object's path from the document's root object (its name for the root); "" when the
  // problem is not inside an object, or the document is not a tree of objects.
  std::string object;
  // Keys and indices down to the value: "pos", "CrackerManage.burnObj", "layers[2].cutoff";
  // "" for the object or the file as a whole.
  std::string field;
  std::string message;

  // "file: object 'Fuse': CrackerManage.burnObj"
  std::string Place() const;
  // "file: object 'Fuse': CrackerManage.burnObj: no object at path 'Spark'"
  std::string Text() const;
  bool operator==(const DocError&) const = default;
};

using DocErrors = std::vector<DocError>;

// One error line each.
void LogErrors(const DocErrors& errors);
// Every error's text, a line each.
std::string ErrorText(const DocErrors& errors);

}  // namespace fl

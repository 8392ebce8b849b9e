/*
 * Turns a problem with a component's field into one error line that names the file, object, type
 * and field.
 */
#include "play/AssetCheck.h"

#include <string>

#include "platform/base/Log.h"
#include "platform/core/ComponentType.h"
#include "platform/core/Object.h"
#include "platform/documents/Document.h"

namespace asset_check {

void Error(const fl::Component& component, std::string_view field, std::string_view problem) {
  const fl::Object& owner = component.Owner();
  const auto& source = owner.Source();
  // An owner without a source or document still gets its message, with "(no file)" and the
  // object's plain name.
  std::string file = source && source->doc ? source->doc->file : std::string("(no file)");
  std::string path = source && !source->path.empty() ? source->path : owner.Name();
  fl::Log::Error(file + ": object '" + path + "': " + component.Type().Name() + "." +
                 std::string(field) + ": " + std::string(problem));
}

}  // namespace asset_check

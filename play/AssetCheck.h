#pragma once
// A cracker whose asset cannot play its show as it was authored (a battery without
// sub-shots, a gun without a cap roll, a wheel without its circle) says so once, in the
// words the loader uses: the file, the object and the field. The cracker then plays what
// it can and still ends the turn.

#include <string_view>

namespace fl {
class Component;
}

namespace asset_check {

// "assets/resources/Crackers/45.json: object 'Battery': StringBurn.bodyParent: <problem>"
void Error(const fl::Component& component, std::string_view field, std::string_view problem);

}  // namespace asset_check

#pragma once
// The player's "Reduce flashes", stored under "ReduceFlashes" (exactly 1: on; off by
// default). The play area softens its light under it (play/GentleFlashes); the settings
// panel and the first-start notice switch it (menus/ReduceFlashesToggle).

namespace fl {
class PrefStore;
}

namespace ReduceFlashes {

bool On(const fl::PrefStore& prefs);
// Stores the choice; the light follows from the next frame.
void Choose(fl::PrefStore& prefs, bool on);

}  // namespace ReduceFlashes

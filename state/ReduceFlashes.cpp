/*
 * Keeps the choice as an integer, 1 or 0; another stored value, such as 2, reads as off.
 */
#include "state/ReduceFlashes.h"

#include "platform/store/PrefStore.h"
#include "state/GameState.h"

namespace ReduceFlashes {

bool On(const fl::PrefStore& prefs) {
  return prefs.GetInt(keys::ReduceFlashes, 0) == 1;
}

void Choose(fl::PrefStore& prefs, bool on) {
  prefs.SetInt(keys::ReduceFlashes, on ? 1 : 0);
}

}  // namespace ReduceFlashes

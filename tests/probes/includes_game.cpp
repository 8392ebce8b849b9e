// Built only by the layering test, which expects it not to build: it is compiled as a
// platform file is, and the platform's include path holds platform/ alone, so no game header
// is found from there.
#include "state/GameSession.h"

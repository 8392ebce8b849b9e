// Built only by the layering test, which expects it not to build: outside the device
// backend neither form of SDL's headers may be included.
#include <SDL.h>
#include <SDL2/SDL_mixer.h>

#pragma once
// Effects are objects carrying particle systems, possibly spread over their children;
// playing or stopping "an effect" means every system in it, as the shows expect.

namespace fl {
class Object;
}

namespace effects {
void Play(fl::Object* effect);
// Emission stops; particles already flying finish their lives.
void Stop(fl::Object* effect);
// Emission stops and what is flying goes: for an effect that must not have shown at all.
void Silence(fl::Object* effect);
void Show(fl::Object* effect, bool shown);
// Only the particle systems on the object itself, not those of its children.
void PlayOwn(fl::Object* effect);
void StopOwn(fl::Object* effect);
}  // namespace effects

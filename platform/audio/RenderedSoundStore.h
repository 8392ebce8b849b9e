#pragma once
// Rendered clips kept on disk between starts, so that a start reads the sound set instead of
// synthesizing it again: one file per recipe in a folder of the player's data, named after the
// clip and the key of what it was rendered from. The key covers the recipe's whole text (and
// with it the takes, the loudness targets and the sample rate), the layout of these files and
// the version of the synthesizer's output: a change to any of them gives a new key, the old
// file is never read again, and it is removed when the new one is written.
//
// Samples are kept exactly as rendered (32-bit float), so a clip read back is the same clip
// bit for bit and nothing the game does depends on where its samples came from. A damaged
// file (cut short, a checksum that does not match, a shape other than the recipe's) is one
// warning line naming it; the caller renders anew and writes it again. A store that cannot be
// written is one warning line too, and the game goes on without it.
//
// Any thread: every call works on files alone (the background renderer uses it on its worker).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/Synth.h"
#include "platform/audio/Wav.h"

namespace fl {

class RenderedSoundStore {
 public:
  // Raise when the synthesizer renders the same recipe differently: every stored clip is
  // then rendered anew once.
  static constexpr uint32_t kSynthesizerVersion = 1;
  // Raise when the layout of the files changes.
  static constexpr uint32_t kFileVersion = 1;

  // The folder is made when the first clip is written.
  explicit RenderedSoundStore(std::string folder) : folder_(std::move(folder)) {}
  const std::string& Folder() const { return folder_; }

  // What the samples of a recipe with this text are stored under.
  static uint64_t Key(std::string_view recipeText);
  // "<folder>/<clip>-<key in hex>.sound"; a clip name's slashes become underscores.
  std::string PathFor(std::string_view clipName, uint64_t key) const;

  // The takes stored for the clip under `key`, when they have the outline's shape. Nothing
  // stored: nullopt, quietly. A damaged file: nullopt and one warning naming it.
  std::optional<std::vector<PcmClip>> Read(std::string_view clipName, uint64_t key,
                                           const SoundOutline& outline) const;
  // Writes the takes (all of one shape) whole or not at all, and removes the clip's files
  // under other keys. False, with one warning, when they cannot be written.
  bool Write(std::string_view clipName, uint64_t key, const std::vector<PcmClip>& takes) const;

 private:
  std::string folder_;
};

}  // namespace fl

#include "platform/audio/RenderedSoundStore.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/base/Log.h"

namespace fl {

namespace {

// File layout, little-endian as the machines that play it:
//   magic "FLSOUND\0", u32 file version, u32 0, u64 key,
//   u32 sample rate, u32 channels, u32 takes, u32 0, u64 frames per take,
//   f32 samples (take after take, frames interleaved), u64 checksum of the samples.
constexpr char kMagic[8] = {'F', 'L', 'S', 'O', 'U', 'N', 'D', '\0'};
constexpr const char* kExtension = ".sound";

struct Header {
  char magic[8];
  uint32_t version;
  uint32_t zero1;
  uint64_t key;
  uint32_t sampleRate;
  uint32_t channels;
  uint32_t takes;
  uint32_t zero2;
  uint64_t frames;
};
static_assert(sizeof(Header) == 48, "the header is written as it lies in memory");
static_assert(sizeof(float) == 4);

constexpr uint64_t kFnvOffset = 1469598103934665603ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

uint64_t Fnv(uint64_t h, const void* data, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * kFnvPrime;
  return h;
}

// Word by word: the samples run to megabytes and this is read on every start.
uint64_t Checksum(const std::vector<PcmClip>& takes) {
  uint64_t h = kFnvOffset;
  for (const PcmClip& take : takes) {
    const size_t words = take.samples.size() / 2;
    const auto* p = reinterpret_cast<const unsigned char*>(take.samples.data());
    for (size_t i = 0; i < words; ++i) {
      uint64_t w;
      std::memcpy(&w, p + i * 8, 8);
      h = (h ^ w) * kFnvPrime;
    }
    h = Fnv(h, p + words * 8, take.samples.size() * 4 - words * 8);
  }
  return h;
}

std::string FileStem(std::string_view clipName) {
  std::string stem(clipName);
  for (char& c : stem)
    if (c == '/' || c == '\\') c = '_';
  return stem;
}

std::string Hex(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// What a thing that is not a plain file is, for the warning about it.
std::string KindOf(std::filesystem::file_type type) {
  using std::filesystem::file_type;
  switch (type) {
    case file_type::directory:
      return "a folder";
    case file_type::fifo:
      return "a named pipe";
    case file_type::socket:
      return "a socket";
    case file_type::block:
    case file_type::character:
      return "a device";
    default:
      return "not a plain file";
  }
}

}  // namespace

uint64_t RenderedSoundStore::Key(std::string_view recipeText) {
  uint64_t h = Fnv(kFnvOffset, kMagic, sizeof kMagic);
  const uint32_t versions[2] = {kFileVersion, kSynthesizerVersion};
  h = Fnv(h, versions, sizeof versions);
  return Fnv(h, recipeText.data(), recipeText.size());
}

std::string RenderedSoundStore::PathFor(std::string_view clipName, uint64_t key) const {
  return folder_ + "/" + FileStem(clipName) + "-" + Hex(key) + kExtension;
}

std::optional<std::vector<PcmClip>> RenderedSoundStore::Read(std::string_view clipName,
                                                             uint64_t key,
                                                             const SoundOutline& outline) const {
  namespace fs = std::filesystem;
  const std::string path = PathFor(clipName, key);
  auto damaged = [&](const std::string& why) {
    Log::Warning("stored sound " + path + ": " + why + "; it is rendered anew");
    return std::nullopt;
  };
  // Opening a named pipe waits for a writer that never comes: only a plain file is opened.
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) return std::nullopt;
  if (!fs::is_regular_file(status)) return damaged(KindOf(status.type()) + ", not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) return damaged("it cannot be read");
  Header h{};
  if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return damaged("cut short");
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.version != kFileVersion || h.key != key)
    return damaged("not a stored sound of this version");
  if (static_cast<int>(h.sampleRate) != outline.sampleRate ||
      static_cast<int>(h.channels) != outline.channels ||
      static_cast<int>(h.takes) != outline.takes ||
      h.frames != static_cast<uint64_t>(outline.frames))
    return damaged("its shape is not the recipe's");
  std::vector<PcmClip> takes(h.takes);
  for (PcmClip& take : takes) {
    take.sampleRate = outline.sampleRate;
    take.channels = outline.channels;
    take.samples.resize(static_cast<size_t>(h.frames) * h.channels);
    if (!in.read(reinterpret_cast<char*>(take.samples.data()),
                 static_cast<std::streamsize>(take.samples.size() * sizeof(float))))
      return damaged("cut short");
  }
  uint64_t checksum = 0;
  if (!in.read(reinterpret_cast<char*>(&checksum), sizeof checksum)) return damaged("cut short");
  if (in.peek() != std::char_traits<char>::eof()) return damaged("longer than its samples");
  if (checksum != Checksum(takes)) return damaged("its checksum does not match");
  return takes;
}

bool RenderedSoundStore::Write(std::string_view clipName, uint64_t key,
                               const std::vector<PcmClip>& takes) const {
  namespace fs = std::filesystem;
  if (takes.empty()) return false;
  const std::string path = PathFor(clipName, key);
  auto failed = [&](const std::string& why) {
    Log::Warning("sound " + std::string(clipName) + " not stored in " + folder_ + ": " + why +
                 "; it is rendered again at the next start");
    return false;
  };
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) return failed(ec.message());
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.version = kFileVersion;
  h.key = key;
  h.sampleRate = static_cast<uint32_t>(takes.front().sampleRate);
  h.channels = static_cast<uint32_t>(takes.front().channels);
  h.takes = static_cast<uint32_t>(takes.size());
  h.frames = static_cast<uint64_t>(takes.front().FrameCount());
  const uint64_t checksum = Checksum(takes);
  // Written aside and renamed into place, so that a reader (another start, or a start after
  // a crash) finds the whole file or none. The name is this writer's own.
  static std::atomic<unsigned> writes{0};
  const std::string temporary =
      path + ".part" +
      std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()) % 100000) + "-" +
      std::to_string(writes++);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    for (const PcmClip& take : takes)
      out.write(reinterpret_cast<const char*>(take.samples.data()),
                static_cast<std::streamsize>(take.samples.size() * sizeof(float)));
    out.write(reinterpret_cast<const char*>(&checksum), sizeof checksum);
    out.close();
    if (!out) {
      fs::remove(temporary, ec);
      return failed("the file could not be written");
    }
  }
  // A folder in the file's place cannot be renamed over (anything else is replaced).
  if (fs::is_directory(path, ec)) {
    fs::remove(temporary, ec);
    return failed("a folder is in the place of its file " + path);
  }
  fs::rename(temporary, path, ec);
  if (ec) {
    fs::remove(temporary, ec);
    return failed(ec.message());
  }
  // The clip's files under older keys are never read again.
  const std::string prefix = FileStem(clipName) + "-";
  for (const auto& entry : fs::directory_iterator(folder_, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().string() != path && name.size() == prefix.size() + 16 + 6 &&
        name.compare(0, prefix.size(), prefix) == 0 && entry.path().extension() == kExtension)
      fs::remove(entry.path(), ec);
  }
  return true;
}

}  // namespace fl

/*
 * Plays clips on numbered mixer channels and passes the summed output through a limiter. Start
 * sends a clip one of two ways: short or 44.1 kHz clips become chunks cached in chunks_, while
 * long clips of another rate go to the single music stream, with streamChannel_ naming the channel
 * it stands for. The per-channel calls therefore check streamChannel_ as well as the mixer's own
 * channel. PostMix runs on the device's thread and shares just the bus and the two atomic peaks
 * with the rest. Chunks and the stream point into memory held here, so the mixer's object is freed
 * before its samples.
 */
#include "platform/device/MixerDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/base/Log.h"

namespace fl {

namespace {

// Clips are rendered at 44.1 kHz; asking for the same rate spares the mixer a resampling
// step. 1024 frames (23 ms) keeps effects in step with the picture without underruns on a
// busy desktop.
constexpr int kRate = 44100;
constexpr int kOutputChannels = 2;
constexpr int kBufferFrames = 1024;

// True from a successful Open until that device's destructor; a failed Open leaves it false, so
// another try is possible.
bool g_deviceInUse = false;

// Maps a gain to the mixer's 0 to 128 steps: 0.5 gives 64, 2.0 is held at 128, and 0.003 rounds to
// 0, which is silence.
int MixerVolume(float gain) {
  if (!(gain > 0.0f)) return 0;  // NaN too
  return std::clamp(static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
}

}  // namespace

// Acquires in order: audio subsystem, mixer, format check. A failure undoes the steps already
// taken, in reverse, and returns null with `error` set.
std::unique_ptr<MixerDevice> MixerDevice::Open(int channels, std::string& error) {
  if (g_deviceInUse) {
    error = "the sound device is already used by another engine in this process";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("SDL audio could not start: ") + SDL_GetError();
    return nullptr;
  }
  if (Mix_OpenAudio(kRate, AUDIO_F32SYS, kOutputChannels, kBufferFrames) != 0) {
    error = std::string("the sound device could not be opened: ") + Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  int rate = 0, mixChannels = 0;
  Uint16 format = 0;
  // PostMix reads the buffer as interleaved stereo floats, so another format or channel count
  // would be misread; such a device is given up.
  if (Mix_QuerySpec(&rate, &format, &mixChannels) == 0 || format != AUDIO_F32SYS ||
      mixChannels != kOutputChannels) {
    error = "the sound device did not open in 32-bit float stereo";
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  g_deviceInUse = true;
  std::unique_ptr<MixerDevice> device(new MixerDevice());
  // Made before the post-mix hook is set, because PostMix uses bus_ as soon as the device's thread
  // calls it. It gets the rate the mixer reports, not the one asked for.
  device->bus_ = std::make_unique<MasterBus>(rate);
  // SDL_mixer does not say which device it opened; it is the one open device of the process
  // (see g_deviceInUse), so it is the id whose status is not "stopped".
  for (SDL_AudioDeviceID id = 1; id < 64 && !device->deviceId_; ++id)
    if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) device->deviceId_ = id;
  Mix_SetPostMix(&MixerDevice::PostMix, device.get());
  device->SetChannelCount(channels);
  return device;
}

// Measures the peak, runs the bus over the buffer in place, then measures again. A buffer of 8192
// bytes holds 2048 floats, which is 1024 stereo frames. Relaxed order is enough for the peaks:
// this thread alone writes them, and no other data depends on them.
void MixerDevice::PostMix(void* self, uint8_t* stream, int bytes) {
  auto* device = static_cast<MixerDevice*>(self);
  float* samples = reinterpret_cast<float*>(stream);
  const size_t count = static_cast<size_t>(bytes) / sizeof(float);
  float in = device->peakIn_.load(std::memory_order_relaxed);
  for (size_t i = 0; i < count; ++i) in = std::max(in, std::fabs(samples[i]));
  device->peakIn_.store(in, std::memory_order_relaxed);
  device->bus_->Process(samples, count / kOutputChannels);
  float out = device->peakOut_.load(std::memory_order_relaxed);
  for (size_t i = 0; i < count; ++i) out = std::max(out, std::fabs(samples[i]));
  device->peakOut_.store(out, std::memory_order_relaxed);
}

// SDL's device lock may be taken again by the thread holding it, so mixer calls inside `starts` do
// not block. The device's thread waits meanwhile, so `starts` should be short. With no device id
// found, it runs without the lock.
void MixerDevice::Together(const std::function<void()>& starts) {
  if (deviceId_) SDL_LockAudioDevice(deviceId_);
  starts();
  if (deviceId_) SDL_UnlockAudioDevice(deviceId_);
}

float MixerDevice::PeakIntoLimiter() const {
  return peakIn_.load(std::memory_order_relaxed);
}

float MixerDevice::PeakOut() const {
  return peakOut_.load(std::memory_order_relaxed);
}

// The hook goes first because it holds a raw pointer to this object and its bus. The members,
// including the sample memory, are destroyed after this body, when the mixer is already closed.
MixerDevice::~MixerDevice() {
  Mix_SetPostMix(nullptr, nullptr);
  // Chunks may only be freed once no channel plays them.
  Mix_HaltChannel(-1);
  for (auto& [key, made] : chunks_)
    if (made.chunk) Mix_FreeChunk(made.chunk);
  chunks_.clear();
  if (stream_.music) Mix_FreeMusic(stream_.music);  // halts it first
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_deviceInUse = false;
}

// Channels above a lowered count are halted by SDL_mixer.
void MixerDevice::SetChannelCount(int channels) {
  Mix_AllocateChannels(channels);
}

int MixerDevice::ChannelCount() const {
  return Mix_AllocateChannels(-1);
}

// A 32-second clip at 22050 Hz is streamed; the same length at 44.1 kHz is not, as it needs no
// resampling. Start, ChunkFor, Adopt and ToDeviceFormat all ask here, so they agree on which clips
// have no chunk.
bool MixerDevice::Streamed(const PcmClip& pcm) {
  constexpr double kStreamFromSeconds = 10.0;
  return pcm.sampleRate != kRate && pcm.sampleRate > 0 &&
         static_cast<double>(pcm.FrameCount()) / pcm.sampleRate >= kStreamFromSeconds;
}

// Touches no member or mixer state, which is what lets worker threads run it; the result comes
// back through Adopt.
PcmClip MixerDevice::ToDeviceFormat(const PcmClip& pcm) {
  PcmClip out;
  out.sampleRate = kRate;
  out.channels = kOutputChannels;
  const size_t frames = static_cast<size_t>(pcm.FrameCount());
  if (frames == 0 || Streamed(pcm)) return out;
  if (pcm.sampleRate == kRate && (pcm.channels == 1 || pcm.channels == kOutputChannels)) {
    // Only the channels to lay out: far quicker than SDL's general conversion.
    if (pcm.channels == kOutputChannels) {
      out.samples.assign(pcm.samples.begin(), pcm.samples.begin() + frames * kOutputChannels);
      return out;
    }
    // Each mono sample is written to both sides: a, b becomes a, a, b, b.
    out.samples.resize(frames * kOutputChannels);
    for (size_t f = 0; f < frames; ++f)
      out.samples[2 * f] = out.samples[2 * f + 1] = pcm.samples[f];
    return out;
  }
  // A stream needs no open device, and each conversion has its own.
  SDL_AudioStream* stream =
      SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(pcm.channels), pcm.sampleRate,
                         AUDIO_F32SYS, kOutputChannels, kRate);
  if (!stream) return out;
  const int bytes = static_cast<int>(frames * pcm.channels * sizeof(float));
  // The flush pushes out the tail the resampler still holds back; without it the end of the clip
  // would be missing.
  if (SDL_AudioStreamPut(stream, pcm.samples.data(), bytes) == 0 &&
      SDL_AudioStreamFlush(stream) == 0) {
    out.samples.resize(static_cast<size_t>(SDL_AudioStreamAvailable(stream)) / sizeof(float));
    const int got = SDL_AudioStreamGet(stream, out.samples.data(),
                                       static_cast<int>(out.samples.size() * sizeof(float)));
    // Trimmed to what was really read; a failed read leaves the clip empty, which Adopt treats as
    // refused.
    out.samples.resize(got > 0 ? static_cast<size_t>(got) / sizeof(float) : 0);
  }
  SDL_FreeAudioStream(stream);
  return out;
}

// Enters a converted clip in the cache. A clip already there keeps its first copy, since a channel
// may be playing it, and `converted` is dropped. A refused clip still gets an entry, with a null
// chunk, so the error is logged once and later starts stay silent.
void MixerDevice::Adopt(const std::shared_ptr<const PcmClip>& pcm, PcmClip converted) {
  if (!pcm || chunks_.count(pcm) || Streamed(*pcm)) return;
  Chunk made;
  made.remade = pcm->sampleRate == kRate;
  made.used = ++uses_;
  if (!converted.samples.empty()) {
    bytes_ += converted.samples.size() * sizeof(float);
    made.samples = std::make_unique<PcmClip>(std::move(converted));
    // The chunk plays our samples where they lie; they go with it (DropUnused).
    made.chunk =
        Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(made.samples->samples.data()),
                          static_cast<Uint32>(made.samples->samples.size() * sizeof(float)));
  }
  // An empty source clip also ends with a null chunk, but that is no error and is not logged.
  if (!made.chunk && !pcm->samples.empty()) {
    Log::Error(std::string("sound: a clip could not be handed to the mixer (") + Mix_GetError() +
               "); it stays silent");
    // Takes back the bytes counted above, so bytes_ matches the copies really held.
    if (made.samples) bytes_ -= made.samples->samples.size() * sizeof(float);
    made.samples.reset();
    made.remade = false;  // refused: not tried again
  }
  Mix_Chunk* chunk = made.chunk;
  chunks_.emplace(pcm, std::move(made));
  Trim(chunk);
}

// Drops one chunk a round, the least recently started, until the copies fit. At 44.1 kHz stereo
// float a second takes 352,800 bytes, so 8 MiB holds about 23.8 seconds. The total may stay above
// that when what remains is playing, resampled or `keep`.
void MixerDevice::Trim(const Mix_Chunk* keep) {
  while (bytes_ > kKeptBytes) {
    const int channels = Mix_AllocateChannels(-1);
    // Mix_GetChunk can still name a chunk that has finished, so Mix_Playing is asked too.
    auto playing = [&](Mix_Chunk* chunk) {
      for (int c = 0; c < channels; ++c)
        if (Mix_Playing(c) && Mix_GetChunk(c) == chunk) return true;
      return false;
    };
    auto oldest = chunks_.end();
    for (auto it = chunks_.begin(); it != chunks_.end(); ++it) {
      const Chunk& c = it->second;
      if (!c.remade || !c.chunk || c.chunk == keep || playing(c.chunk)) continue;
      if (oldest == chunks_.end() || c.used < oldest->second.used) oldest = it;
    }
    if (oldest == chunks_.end()) return;  // all playing, or dear to make again
    Mix_FreeChunk(oldest->second.chunk);
    // Read before the erase, which frees the samples.
    bytes_ -= oldest->second.samples->samples.size() * sizeof(float);
    chunks_.erase(oldest);
  }
}

// `pcm` must not be null. After Adopt the entry is sure to be found: streamed clips have returned
// already, and Trim spares the new chunk. The result is null for streamed and refused clips.
Mix_Chunk* MixerDevice::ChunkFor(const std::shared_ptr<const PcmClip>& pcm) {
  if (Streamed(*pcm)) return nullptr;
  auto it = chunks_.find(pcm);
  if (it == chunks_.end()) {
    Adopt(pcm, ToDeviceFormat(*pcm));
    it = chunks_.find(pcm);
  }
  return it->second.chunk;
}

void MixerDevice::DropUnused() {
  if (stream_.music && stream_.pcm.expired()) {
    Mix_FreeMusic(stream_.music);  // halts it first
    // Frees the WAV bytes, so the music reading them had to go first.
    stream_ = {};
    streamChannel_ = -1;
  }
  for (auto it = chunks_.begin(); it != chunks_.end();) {
    if (!it->first.expired()) {
      ++it;
      continue;
    }
    // Mix_FreeChunk halts any channel still playing it first, so its samples can go after.
    if (it->second.chunk) Mix_FreeChunk(it->second.chunk);
    if (it->second.samples) bytes_ -= it->second.samples->samples.size() * sizeof(float);
    it = chunks_.erase(it);
  }
}

// Whatever the channel played stops first, even when the new clip is null, empty or refused. The
// stream must be let go before SetPan below, which ignores the channel the stream stands for.
void MixerDevice::Start(int channel, const std::shared_ptr<const PcmClip>& pcm, bool loop,
                        float gain, float pan) {
  Mix_HaltChannel(channel);
  if (channel == streamChannel_) HaltStream();
  if (!pcm || pcm->samples.empty()) return;
  if (Streamed(*pcm)) {
    StartStream(channel, pcm, loop, gain);
    return;
  }
  Mix_Chunk* chunk = ChunkFor(pcm);
  if (!chunk) return;
  chunks_.find(pcm)->second.used = ++uses_;
  // Volume and place first: a channel must not sound for a buffer as its previous user did.
  Mix_Volume(channel, MixerVolume(gain));
  SetPan(channel, pan);
  Mix_PlayChannel(channel, chunk, loop ? -1 : 0);
}

// There is one music stream, so starting a long clip on channel 2 silences one playing on channel
// 0. Starting the same clip again reuses its WAV copy and rewinds.
void MixerDevice::StartStream(int channel, const std::shared_ptr<const PcmClip>& pcm, bool loop,
                              float gain) {
  if (streamChannel_ >= 0) HaltStream();
  if (stream_.pcm.lock() != pcm) {
    if (stream_.music) Mix_FreeMusic(stream_.music);
    stream_ = {};
    // A WAV file in memory, 16-bit at the clip's own rate and channels.
    const auto channels = static_cast<uint16_t>(pcm->channels);
    const auto rate = static_cast<uint32_t>(pcm->sampleRate);
    // Two bytes a sample: ten seconds of mono at 22050 Hz is 220,500 samples and 441,000 bytes,
    // and the RIFF size field then holds 441,036.
    const auto data = static_cast<uint32_t>(pcm->samples.size() * 2);
    std::vector<uint8_t>& wav = stream_.wav;
    auto put = [&](uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) { wav.insert(wav.end(), t, t + 4); };
    tag("RIFF"), put(36 + data, 4), tag("WAVE"), tag("fmt "), put(16, 4), put(1, 2);
    put(channels, 2), put(rate, 4), put(rate * channels * 2, 4), put(channels * 2u, 2);
    put(16, 2), tag("data"), put(data, 4);
    const size_t head = wav.size();
    wav.resize(head + data);
    for (size_t i = 0; i < pcm->samples.size(); ++i) {
      const auto v =
          static_cast<int16_t>(std::lround(std::clamp(pcm->samples[i], -1.0f, 1.0f) * 32767.0f));
      std::memcpy(wav.data() + head + 2 * i, &v, 2);  // little-endian, as the file wants
    }
    // Recorded before the load, so a clip that fails is neither rebuilt nor logged at its next
    // start.
    stream_.pcm = pcm;
    // The final 1 lets the mixer close the SDL_RWops, but the bytes stay ours: `wav` must not
    // change or go while the music exists.
    stream_.music = Mix_LoadMUS_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    if (!stream_.music)
      Log::Error(std::string("sound: a long clip could not be streamed (") + Mix_GetError() +
                 "); it stays silent");
  }
  if (!stream_.music) return;
  Mix_VolumeMusic(MixerVolume(gain));
  // Mix_PlayMusic counts plays, so 1 is once, where Mix_PlayChannel counts repeats and 0 is once.
  // On failure streamChannel_ stays -1.
  if (Mix_PlayMusic(stream_.music, loop ? -1 : 1) == 0) streamChannel_ = channel;
}

void MixerDevice::HaltStream() {
  Mix_HaltMusic();
  streamChannel_ = -1;
}

void MixerDevice::SetPan(int channel, float pan) {
  if (channel == streamChannel_) return;  // streamed in the middle
  const PanGains g = PanLaw(pan);
  auto level = [](float v) { return static_cast<Uint8>(std::lround(255.0f * v)); };
  // Both at 255 takes the panning effect off the channel altogether.
  Mix_SetPanning(channel, level(g.left), level(g.right));
}

// For the stream's channel both volumes are set; Gain then reads the music's.
void MixerDevice::SetGain(int channel, float gain) {
  if (channel == streamChannel_) Mix_VolumeMusic(MixerVolume(gain));
  Mix_Volume(channel, MixerVolume(gain));
}

// Passing -1 asks without setting. A gain of 0.3 was stored as 38, so it reads back as 0.296875.
float MixerDevice::Gain(int channel) const {
  if (channel == streamChannel_) return static_cast<float>(Mix_VolumeMusic(-1)) / MIX_MAX_VOLUME;
  return static_cast<float>(Mix_Volume(channel, -1)) / MIX_MAX_VOLUME;
}

void MixerDevice::Halt(int channel) {
  Mix_HaltChannel(channel);
  if (channel == streamChannel_) HaltStream();
}

// A stream that has ended leaves streamChannel_ set, so the music itself is asked.
bool MixerDevice::Busy(int channel) const {
  if (channel == streamChannel_ && Mix_PlayingMusic()) return true;
  return Mix_Playing(channel) != 0;
}

}  // namespace fl

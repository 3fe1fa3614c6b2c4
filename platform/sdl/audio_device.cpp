// The sound device: SDL audio fed through a resampling stream.
#include <dlfcn.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/sdl/backend.h"

namespace platform::sdl {

namespace {

// The device's own rate, so that SDL does not resample a second time.
int NativeRate(const std::string& name) {
  SDL_AudioSpec format{};
  if (name.empty()) {
    char* defaultName = nullptr;
    if (SDL_GetDefaultAudioInfo(&defaultName, &format, 0) == 0) {
      SDL_free(defaultName);
      if (format.freq > 0) return format.freq;
    }
  } else {
    int n = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < n; ++i) {
      const char* dn = SDL_GetAudioDeviceName(i, 0);
      if (dn && name == dn && SDL_GetAudioDeviceSpec(i, 0, &format) == 0 && format.freq > 0) return format.freq;
    }
  }
  return 48000;
}

// At most this much sound is queued: what the device holds plus less than
// one chunk in the stream. The longer the device's buffer, the fewer times
// a second the sound thread wakes.
constexpr int kMaxBufferedMs = 45;
constexpr int kMinChunkMs = 1, kMaxChunkMs = 10;

// The largest power of two of frames that leaves room for the smallest chunk.
Uint16 DeviceSamples(int rate) {
  int samples = 256;
  while (samples * 2 * 1000 <= rate * (kMaxBufferedMs - kMinChunkMs)) samples *= 2;
  return static_cast<Uint16>(samples);
}

// The chunk of the program's stream that the device's buffer leaves room for.
int ChunkFrames(int rate, int deviceRate, int deviceSamples) {
  const int deviceMs = (deviceSamples * 1000 + deviceRate - 1) / deviceRate;
  const int ms = std::clamp(kMaxBufferedMs - deviceMs, kMinChunkMs, kMaxChunkMs);
  return std::max(1, rate * ms / 1000);
}

void QuietSoundLibrary(const char*, int, const char*, int, const char*, ...) {}

// The sound library under SDL writes its own errors to stderr (a machine
// without a sound card gets a screenful); the failure is told in one line.
void SilenceSoundLibrary() {
  static bool done = false;
  if (done) return;
  done = true;
  SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_LOG_PRIORITY_CRITICAL);
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  // Kept loaded: SDL opens the same library, and the handler must stay.
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!alsa) return;
  auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set) set(&QuietSoundLibrary);
}

// Closes of devices still running on their threads. Never destroyed: a
// close may outlive the static objects at the process's end.
struct Closing {
  std::mutex mutex;
  std::condition_variable done;
  int running = 0;
};
Closing& Closes() {
  static auto* c = new Closing;
  return *c;
}

// The close of a paused device (and of the sound subsystem with it) on a
// thread of its own; the next device waits for it (WaitForCloses).
void CloseLater(SDL_AudioDeviceID dev, bool subsystem) {
  Closing& c = Closes();
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    ++c.running;
  }
  auto close = [dev, subsystem, &c] {
    SDL_CloseAudioDevice(dev);
    if (subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::lock_guard<std::mutex> lock(c.mutex);
    --c.running;
    c.done.notify_all();
  };
  try {
    std::thread(close).detach();
  } catch (const std::system_error&) {
    close();  // no thread to be had (a memory limit): the drain is waited for here
  }
}

void WaitForCloses() {
  Closing& c = Closes();
  std::unique_lock<std::mutex> lock(c.mutex);
  c.done.wait(lock, [&] { return c.running == 0; });
}

}  // namespace

bool AudioDevice::Fail(const std::string& why) {
  failed_ = true;
  std::string line = "no sound device";
  if (!name_.empty()) line += " \"" + name_ + "\"";
  line += ": music is silent";
  if (!why.empty()) line += " (" + why + ")";
  if (onFailure) onFailure(line);
  return false;
}

// SDL's close of a device waits for the thread to play two buffers of
// silence (a drain of up to 90 ms). Stopping the sound only pauses the
// device, and the next stream takes it again; at the end the close runs on
// a thread the exit does not wait for (the process takes the device with it).
AudioDevice::~AudioDevice() {
  Close();
  if (device_)
    CloseLater(device_, subsystem_);
  else if (subsystem_)
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioDevice::Open(int rate, audio::Render render) {
  Close();
  if (rate <= 0 || name_ == "none" || failed_) return false;
  if (!device_) {
    if (!subsystem_) {
      WaitForCloses();
      SilenceSoundLibrary();
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Fail(SDL_GetError());
      subsystem_ = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = NativeRate(name_);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = DeviceSamples(want.freq);
    want.callback = &AudioDevice::Callback;
    want.userdata = this;
    SDL_AudioDeviceID dev =
        SDL_OpenAudioDevice(name_.empty() ? nullptr : name_.c_str(), 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (dev == 0) return Fail(SDL_GetError());
    if (have.freq <= 0) {
      SDL_CloseAudioDevice(dev);
      return Fail("no sample rate");
    }
    // Paused from the start: the callback does not run before a stream plays.
    device_ = dev;
    deviceRate_ = have.freq;
    deviceSamples_ = have.samples;
  }
  SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, 1, rate, AUDIO_S16SYS, 1, deviceRate_);
  if (!stream) return false;
  stream_ = stream;
  render_ = std::move(render);
  rate_ = rate;
  chunkFrames_ = ChunkFrames(rate, deviceRate_, deviceSamples_);
  chunk_ = std::make_unique<int16_t[]>(chunkFrames_);
  playing_ = true;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioDevice::Close() {
  // Paused under the device's lock: no callback runs after this returns.
  if (device_) SDL_PauseAudioDevice(device_, 1);
  playing_ = false;
  if (stream_) SDL_FreeAudioStream(stream_);
  stream_ = nullptr;
  render_ = nullptr;
}

void AudioDevice::Lock() {
  if (device_) SDL_LockAudioDevice(device_);
}

void AudioDevice::Unlock() {
  if (device_) SDL_UnlockAudioDevice(device_);
}

void AudioDevice::Clear() {
  if (!playing_) return;
  SDL_LockAudioDevice(device_);
  SDL_AudioStreamClear(stream_);
  SDL_UnlockAudioDevice(device_);
}

void AudioDevice::Callback(void* self, Uint8* out, int len) {
  static_cast<AudioDevice*>(self)->Fill(reinterpret_cast<int16_t*>(out), len / 2);
}

void AudioDevice::Fill(int16_t* out, int frames) {
  int want = frames * 2;
  // Bounded: a resampler always gives output after a few chunks.
  for (int i = 0; i < 64 && SDL_AudioStreamAvailable(stream_) < want; ++i) {
    size_t got = render_ ? render_(chunk_.get(), static_cast<size_t>(chunkFrames_)) : 0;
    got = std::min(got, static_cast<size_t>(chunkFrames_));
    std::fill(chunk_.get() + got, chunk_.get() + chunkFrames_, int16_t{0});
    if (SDL_AudioStreamPut(stream_, chunk_.get(), chunkFrames_ * 2) != 0) break;
  }
  int got = SDL_AudioStreamGet(stream_, out, want);
  if (got < 0) got = 0;
  if (got < want) std::memset(reinterpret_cast<Uint8*>(out) + got, 0, static_cast<size_t>(want - got));
}

}  // namespace platform::sdl

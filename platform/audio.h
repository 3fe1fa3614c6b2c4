// Sound output of the emulated PC: one mono stream the program fills from a
// render callback that runs on the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform::audio {

// Fills out with up to frames mono samples at the rate given to Open and
// returns how many it produced (fewer: the rest is silence).
using Render = std::function<size_t(int16_t* out, size_t frames)>;

// Opens the device for a stream at rate samples per second (resampled to the
// device). False when there is no device or the rate is not above 0: the
// caller then plays silence and says nothing.
bool Open(int rate, Render render);
void Close();
bool IsOpen();
// Keeps the render callback out while the main flow changes player state.
void Lock();
void Unlock();
// Drops what is queued (after a stop or a seek).
void Clear();

// Called on the audio thread when something the program may show changed
// (a song's end, a new position), so a backend that sleeps wakes for it.
// Thread-safe; does nothing until a backend sets a handler.
void WakeProgram();
void SetWakeHandler(void (*handler)());

struct LockGuard {
  LockGuard() { Lock(); }
  ~LockGuard() { Unlock(); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;
};

// What a backend provides.
class Device {
 public:
  virtual ~Device() = default;
  virtual bool Open(int rate, Render render) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual void Clear() = 0;
};

}  // namespace platform::audio

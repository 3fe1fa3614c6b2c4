// Sound calls of the program, passed to the backend's device.
#include "platform/audio.h"

#include <atomic>
#include <utility>

#include "platform/machine.h"

namespace platform::audio {

namespace {
Device* device() { return M().audio.get(); }
std::atomic<void (*)()> wakeHandler{nullptr};
}  // namespace

void WakeProgram() {
  // The machine first, so the backend's wake finds the change noted.
  WakeRunningMachine();
  if (auto h = wakeHandler.load(std::memory_order_acquire)) h();
}

void SetWakeHandler(void (*handler)()) { wakeHandler.store(handler, std::memory_order_release); }

bool Open(int rate, Render render) {
  // A stream of rate 0 is never opened: the caller plays silence.
  if (rate <= 0) return false;
  Device* d = device();
  return d && d->Open(rate, std::move(render));
}

void Close() {
  if (Device* d = device()) d->Close();
}

bool IsOpen() {
  Device* d = device();
  return d && d->IsOpen();
}

void Lock() {
  if (Device* d = device()) d->Lock();
}

void Unlock() {
  if (Device* d = device()) d->Unlock();
}

void Clear() {
  if (Device* d = device()) d->Clear();
}

}  // namespace platform::audio

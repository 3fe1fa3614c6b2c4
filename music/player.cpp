// The module player over libopenmpt, and the six operations around it.
#include "music/player.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/host/modules/module.h"
#include "platform/host/modules/openmpt_table.h"
#include "platform/machine.h"

namespace music {

struct ModuleEngine::Module {
  openmpt_module_ext* ext = nullptr;
  openmpt_module* mod = nullptr;
  openmpt_module_ext_interface_interactive interactive{};
  bool haveInteractive = false;
  int32_t channels = 0;
};

namespace {

constexpr double kPi = 3.14159265358979323846;

// libopenmpt, opened at the first tune (Play checks it is there).
const openmpt::Table* table = nullptr;
const openmpt::Table& Api() { return *table; }

bool HaveLibrary() {
  if (table) return true;
  std::string why;
  table = platform::module::LoadTable<openmpt::Table>("openmpt", openmpt::kVersion, why);
  return table != nullptr;
}

// The speaker output's filter corner. A PC speaker driven by pulse-width
// tricks gives about six bits and loses the top end in its cone and the
// carrier; a gentle one-pole roll-off near 4 kHz plus six-bit steps gives
// that duller, grainier sound while the tune stays clear.
constexpr double kSpeakerCornerHz = 4000.0;

int16_t Quantise(float value, int bits) {
  const int step = 1 << (16 - bits);
  const int top = (1 << (bits - 1)) - 1;
  // Halves away from zero, as lround, without its call: in double the
  // half is added exactly, and the cast cuts toward zero.
  const double scaled = static_cast<double>(value / static_cast<float>(step));
  long q = static_cast<long>(scaled + std::copysign(0.5, scaled));
  q = std::clamp<long>(q, -top - 1, top);
  return static_cast<int16_t>(q * step);
}

}  // namespace

size_t FramesBeforeTheEnd(double leftSeconds, int rate, size_t bulk, size_t chunk) {
  const double safe = (leftSeconds - 0.1) * rate;  // a margin of several ticks
  // A song the library finds no end to has an infinite length (a broken
  // one none at all): nothing ends it inside the read, and no cast may see it.
  if (!(safe > 0) || chunk == 0) return 0;
  if (safe >= static_cast<double>(bulk)) return bulk;
  return static_cast<size_t>(safe) / chunk * chunk;
}

ModuleEngine::ModuleEngine() = default;

ModuleEngine::~ModuleEngine() { Stop(); }

int ModuleEngine::Play(uint16_t output, int rate, std::span<const uint8_t> file, bool once) {
  if (mod_) return 2;
  // Without the library no tune can be read: the same answer as a bad file.
  if (!HaveLibrary()) return 1;
  int error = 0;
  const char* message = nullptr;
  openmpt_module_ext* ext = Api().ext_create_from_memory(file.data(), file.size(), Api().log_func_silent, nullptr,
                                                         Api().error_func_ignore, nullptr, &error, &message, nullptr);
  if (message) Api().free_string(message);
  if (!ext) return 1;
  auto* m = new Module;
  m->ext = ext;
  m->mod = Api().ext_get_module(ext);
  m->haveInteractive =
      Api().ext_get_interface(ext, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE, &m->interactive, sizeof m->interactive) != 0;
  m->channels = Api().get_num_channels(m->mod);
  // Once through the position list, then silence: no fade-out tail, which
  // would already have started the song again.
  Api().set_repeat_count(m->mod, once ? 0 : -1);
  Api().ctl_set_text(m->mod, "play.at_end", once ? "stop" : "continue");
  // Zero-order hold and no ramping: the sound of a mixer of the time.
  Api().set_render_param(m->mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
  Api().set_render_param(m->mod, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, 0);
  // No dither: the outputs round to eight or six bits afterwards, and the
  // library's random dither at sixteen bits only made every rendering of a
  // tune (and every export of it) come out different.
  Api().ctl_set_integer(m->mod, "dither", 0);
  mod_ = m;
  once_ = once;
  output_ = output;
  rate_ = rate;
  // One tick at the usual 50 Hz, so the status read after a chunk is never
  // more than a tick old.
  chunk_ = rate > 50 ? static_cast<size_t>(rate / 50) : 1;
  lowPass_ = 0.0f;
  lowPassGain_ = rate > 0 ? static_cast<float>(1.0 - std::exp(-2.0 * kPi * kSpeakerCornerHz / rate)) : 1.0f;
  status_ = PlayerStatus{};
  status_.Speed = static_cast<uint16_t>(std::clamp(Api().get_current_speed(m->mod), 0, 65535));
  ApplyVolumes();
  return 0;
}

void ModuleEngine::Stop() {
  if (!mod_) return;
  Api().ext_destroy(mod_->ext);
  delete mod_;
  mod_ = nullptr;
  status_.Ended = 1;
}

void ModuleEngine::Reset() {
  Stop();
  status_ = PlayerStatus{};
  std::fill(std::begin(volumes_), std::end(volumes_), uint8_t{255});
}

void ModuleEngine::SetVolumes(uint8_t v1, uint8_t v2, uint8_t v3, uint8_t v4) {
  volumes_[0] = v1;
  volumes_[1] = v2;
  volumes_[2] = v3;
  volumes_[3] = v4;
  ApplyVolumes();
}

void ModuleEngine::ApplyVolumes() {
  if (!mod_ || !mod_->haveInteractive) return;
  for (int32_t ch = 0; ch < 4 && ch < mod_->channels; ++ch)
    mod_->interactive.set_channel_volume(mod_->ext, ch, volumes_[ch] / 255.0);
}

void ModuleEngine::SetPosition(uint16_t rowOffset, uint8_t position) {
  status_.Position = position;
  status_.RowOffset = rowOffset;
  // After the end the song stays ended until the next Play; only the
  // position is remembered.
  if (!mod_ || status_.Ended) return;
  Api().set_position_order_row(mod_->mod, position, rowOffset / 16);
  // The seek sets every channel back to full volume.
  ApplyVolumes();
  lowPass_ = 0.0f;
  status_.Speed = static_cast<uint16_t>(std::clamp(Api().get_current_speed(mod_->mod), 0, 65535));
}

double ModuleEngine::SecondsLeft() const {
  if (!mod_ || status_.Ended || !once_) return -1;
  return std::max(0.0, Api().get_duration_seconds(mod_->mod) - Api().get_position_seconds(mod_->mod));
}

void ModuleEngine::TakeStatus() {
  openmpt_module* m = mod_->mod;
  status_.Position = static_cast<uint16_t>(std::clamp(Api().get_current_order(m), 0, 65535));
  status_.RowOffset = static_cast<uint16_t>(std::clamp(Api().get_current_row(m), 0, 4095) * 16);
  status_.Speed = static_cast<uint16_t>(std::clamp(Api().get_current_speed(m), 0, 65535));
}

void ModuleEngine::Shape(int16_t* samples, size_t count) {
  switch (output_) {
    case kOutputCard:
      // An 8-bit sound card: steps of 256, halves away from zero (as
      // Quantise). Below zero one less before the shift, which rounds down:
      // the same as rounding the magnitude; without a branch it vectorises.
      for (size_t i = 0; i < count; ++i) {
        const int v = samples[i];
        const int q = (v + 128 - (v < 0 ? 1 : 0)) >> 8;
        samples[i] = static_cast<int16_t>(std::min(q, 127) * 256);
      }
      break;
    case kOutputSpeaker:
      for (size_t i = 0; i < count; ++i) {
        lowPass_ += lowPassGain_ * (static_cast<float>(samples[i]) - lowPass_);
        samples[i] = Quantise(lowPass_, 6);
      }
      break;
    default:
      // No such output here: the player falls back on silence.
      std::fill(samples, samples + count, int16_t{0});
      break;
  }
}

size_t ModuleEngine::Render(int16_t* out, size_t frames) {
  if (!mod_ || status_.Ended || rate_ <= 0) return 0;
  const PlayerStatus before = status_;
  size_t done = 0;
  // Everything but the last tick in one read where the song cannot end
  // inside it: the status is only ever read as of the last tick.
  if (frames > 2 * chunk_) {
    size_t bulk = (frames - done) / chunk_ * chunk_ - chunk_;
    if (once_)
      bulk = FramesBeforeTheEnd(Api().get_duration_seconds(mod_->mod) - Api().get_position_seconds(mod_->mod), rate_,
                                bulk, chunk_);
    if (bulk > 0) {
      const size_t got = Api().read_mono(mod_->mod, rate_, bulk, out);
      if (got > 0) Shape(out, got);
      done = got;
      if (got < bulk) {
        status_.Ended = 1;  // not expected before the duration; ends as a short read would
        platform::audio::WakeProgram();
        return done;
      }
    }
  }
  while (done < frames) {
    const size_t want = std::min(chunk_, frames - done);
    const size_t got = Api().read_mono(mod_->mod, rate_, want, out + done);
    if (got > 0) Shape(out + done, got);
    done += got;
    if (got < want) {
      // The song is over; the position reads as it was at the last full
      // chunk (the library already reports the start again).
      status_.Ended = 1;
      break;
    }
    TakeStatus();
  }
  // The program shows the title of the next song once this one has ended.
  if (status_.Ended != before.Ended || status_.Position != before.Position) platform::audio::WakeProgram();
  return done;
}

// --- The six operations over one engine ------------------------------------------

namespace {

struct Player {
  ModuleEngine engine;
  bool onDevice = false;
  // Keeping time without a device: mixed frames against emulated time since
  // the start.
  uint64_t startMs = 0;
  uint64_t framesDone = 0;
  bool hookArmed = false;
};

Player& P() {
  static Player p;
  return p;
}

// A module file is loaded whole; the player of the time had well under a
// megabyte, so anything far larger is no module it could take.
constexpr int64_t kMaxModuleBytes = 16 << 20;

// Without a device nothing pulls samples, so the main flow mixes (and drops)
// what the elapsed emulated time asks for; the song then ends on time and the
// playlist moves on. At most a few seconds per call, so a long wait elsewhere
// is caught up over the next polls instead of in one stall.
void CatchUp() {
  Player& p = P();
  if (p.onDevice || !p.engine.Loaded() || p.engine.Rate() <= 0 || p.engine.Status().Ended) return;
  if (!platform::HaveMachine()) return;
  const uint64_t now = platform::con::Millis();
  const uint64_t rate = static_cast<uint64_t>(p.engine.Rate());
  const uint64_t due = (now - p.startMs) * rate / 1000;
  if (due <= p.framesDone) return;
  uint64_t todo = std::min<uint64_t>(due - p.framesDone, rate * 4);
  static thread_local std::vector<int16_t> scratch;
  scratch.resize(4096);
  while (todo > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(todo, scratch.size()));
    const size_t got = p.engine.Render(scratch.data(), n);
    p.framesDone += n;
    todo -= n;
    if (got < n) break;
  }
  // Nothing wakes a sleeping backend for the song's end here: it is told
  // when that will be (the program then shows the next title).
  if (const double left = p.engine.SecondsLeft(); left >= 0)
    platform::M().WakeBy(platform::M().clock.nowUs + static_cast<uint64_t>(left * 1e6) + 1000);
}

void ArmHook() {
  Player& p = P();
  if (p.hookArmed || !platform::HaveMachine()) return;
  p.hookArmed = true;
  // Every way out of the program stops the music, the fatal path included.
  platform::AddShutdownHook([] {
    P().hookArmed = false;
    PlayerStop();
  });
}

}  // namespace

std::vector<uint8_t> ReadModuleFile(std::string_view fileName, bool& ok) {
  std::vector<uint8_t> data;
  ok = false;
  platform::dos::IoCheckOff noCheck;
  platform::dos::RecordFile f;
  f.Assign(fileName);
  f.ResetReadOnly(1);
  if (platform::dos::IoResult() != 0) return data;
  const int64_t size = f.FileSize();
  if (platform::dos::IoResult() == 0 && size >= 0 && size <= kMaxModuleBytes) {
    data.resize(static_cast<size_t>(size));
    const uint32_t got = size > 0 ? f.BlockRead(data.data(), static_cast<uint32_t>(size)) : 0;
    data.resize(got);
    ok = platform::dos::IoResult() == 0;
  }
  f.Close();
  platform::dos::IoResult();
  return data;
}

void PlayerDetect() {
  // Both outputs go to the host's one sound device; whether it is there
  // shows only when a stream is opened (no device: silence).
  ArmHook();
}

void PlayerSetVolumes(uint8_t v1, uint8_t v2, uint8_t v3, uint8_t v4) {
  platform::audio::LockGuard lock;
  P().engine.SetVolumes(v1, v2, v3, v4);
}

void PlayerPlay(uint16_t& result, uint16_t output, int16_t rate, uint16_t /*effects: always all*/, uint16_t endMode,
                std::string_view fileName) {
  Player& p = P();
  ArmHook();
  if (p.engine.Loaded()) {
    result = 2;
    return;
  }
  bool ok = false;
  std::vector<uint8_t> file = ReadModuleFile(fileName, ok);
  if (!ok) {
    result = 1;
    return;
  }
  {
    platform::audio::LockGuard lock;
    result = static_cast<uint16_t>(p.engine.Play(output, rate, file, endMode == 0));
  }
  if (result != 0) return;
  p.onDevice = false;
  p.framesDone = 0;
  p.startMs = platform::con::Millis();
  // A silent output and a rate of 0 or below never open a stream.
  if ((output == kOutputSpeaker || output == kOutputCard) && rate > 0)
    p.onDevice = platform::audio::Open(rate, [](int16_t* out, size_t frames) { return PlayerRender(out, frames); });
}

void PlayerStop() {
  Player& p = P();
  if (!p.engine.Loaded()) return;
  {
    platform::audio::LockGuard lock;
    p.engine.Stop();
  }
  if (p.onDevice) {
    // Outside the lock: closing waits for the audio thread.
    platform::audio::Close();
    p.onDevice = false;
  }
}

void PlayerGetStatus(uint16_t& ended, uint16_t& speed, uint16_t& position, uint16_t& rowOffset) {
  CatchUp();
  PlayerStatus s;
  {
    platform::audio::LockGuard lock;
    s = P().engine.Status();
  }
  ended = s.Ended;
  speed = s.Speed;
  position = s.Position;
  rowOffset = s.RowOffset;
}

void PlayerSetPosition(uint16_t rowOffset, uint8_t position) {
  CatchUp();
  {
    platform::audio::LockGuard lock;
    P().engine.SetPosition(rowOffset, position);
  }
  if (P().onDevice) platform::audio::Clear();
}

size_t PlayerRender(int16_t* out, size_t frames) { return P().engine.Render(out, frames); }

bool PlayerOnDevice() { return P().onDevice; }

void ResetPlayer() {
  Player& p = P();
  p.engine.Reset();
  p.onDevice = false;
  p.framesDone = 0;
  p.startMs = 0;
  p.hookArmed = false;
}

}  // namespace music

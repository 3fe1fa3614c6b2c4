#include "platform/web/backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "platform/cp437.h"
#include "platform/hints.h"
#include "platform/host/host_file.h"
#include "platform/host/png.h"
#include "platform/input.h"
#include "platform/printer.h"
#include "platform/video.h"
#include "platform/view/geometry.h"
#include "platform/view/keymap.h"
#include "platform/view/present.h"

extern "C" {
double ors_web_now_us();
void ors_web_wait(int ms, int resting);
int ors_web_events(double* out, int max);
void ors_web_canvas_size(int* out);
int ors_web_view();
void ors_web_put(const uint32_t* pixels, int w, int h, int x, int y, int rw, int rh);
void ors_web_title(const char* text);
void ors_web_presented(double emulatedMs);
void ors_web_download(const char* name, const char* mime, const void* data, int length);
void ors_web_clipboard(const char* text);
void ors_web_text(const char* what, const char* text);
void ors_web_entry(const char* entry);
void ors_web_persist();
void ors_web_input_start();
void ors_web_unread(const double* event);
int ors_web_audio_open(int rate);
void ors_web_audio_close();
int ors_web_audio_queued();
void ors_web_audio_push(const int16_t* samples, int frames);
void ors_web_audio_clear();
}

namespace platform::web {

namespace {

// What the page queues (web/page.js), five numbers an event.
enum Event : int { kMove = 1, kDown = 2, kUp = 3, kWheel = 4, kKey = 5, kText = 6, kResize = 7 };

}  // namespace

Backend::Backend() : presenter_(std::make_unique<view::Presenter>()) {
  startUs_ = static_cast<int64_t>(ors_web_now_us());
}

Backend::~Backend() = default;

void Backend::Open(const std::string& title, const HostSettings& settings) {
  baseTitle_ = title;
  ors_web_title(title.c_str());
  schedule_.pacer().SetUnpaced(settings.speed == "max");
  clipboard_ = settings.clipboard;
  ReadView();
  ors_web_input_start();
}

int64_t Backend::RealUs() const { return static_cast<int64_t>(ors_web_now_us()) - startUs_; }

void Backend::WaitFor(Machine& m, int ms, bool resting) {
  ors_web_wait(ms, resting ? 1 : 0);
  Pump(m);
}

bool Backend::Begin(Machine& m) {
  if (m.hints.titleGeneration != shownTitleGeneration_) UpdateTitle(m);
  UpdateText(m);
  if (m.hints.entryGeneration != shownEntryGeneration_) UpdateEntry(m);
  playing_ = audio_ && audio_->Feed();
  return true;
}

bool Backend::Stale(const Machine& m) { return exposed_ || presenter_->Stale(m.video, ShownPointer(m)); }

int64_t Backend::BeforeRest(Machine& /*m*/, int64_t maxUs) {
  ors_web_persist();
  return playing_ ? std::min(maxUs, kSoundWakeUs) : maxUs;
}

void Backend::ProgramEnded(Machine& m) {
  if (presenter_->Stale(m.video, ShownPointer(m))) Present(m);
  ors_web_persist();
}

void Backend::Pump(Machine& m) {
  double e[5 * 32];
  for (;;) {
    int n = ors_web_events(e, 32);
    bool stop = false;
    for (int i = 0; i < n; ++i) {
      HandleEvent(m, e + 5 * i);
      // A polling program must see a press before its release: the rest
      // waits for the next pump.
      int kind = static_cast<int>(e[5 * i]);
      if (kind == kDown || kind == kUp) {
        // Put back what was not handled.
        for (int j = n - 1; j > i; --j) {
          const double* r = e + 5 * j;
          ors_web_unread(r);
        }
        stop = true;
        break;
      }
    }
    if (stop || n < 32) break;
  }
}

void Backend::ReadView() {
  const int v = ors_web_view();
  fill_ = (v & 1) != 0;
  hidePointer_ = (v & 2) != 0;
}

// The rule in CSS pixels, as the reader sees the picture: 2 device pixels
// a pixel on a screen of ratio 2 is no larger than 1x on another.
bool Backend::FitFor(int cssW, int cssH) const { return fill_ || view::DefaultFit(cssW, cssH); }

view::Pointer Backend::ShownPointer(const Machine& m) const {
  view::Pointer p = view::DriverPointer(m.mouse);
  if (hidePointer_) p.shown = false;
  return p;
}

void Backend::MovePointer(Machine& m, double cssX, double cssY, int bit, bool down, bool button) {
  int size[4];
  ors_web_canvas_size(size);
  const view::Point p = view::WindowToScreen(cssX, cssY, size[2], size[3], size[0], size[1], FitFor(size[2], size[3]));
  if (button)
    schedule_.pointer().Button(m, bit, down, p.x, p.y);
  else
    schedule_.pointer().MoveTo(m, p.x, p.y);
}

void Backend::HandleEvent(Machine& m, const double* e) {
  const int kind = static_cast<int>(e[0]);
  if (kind != kResize) ++inputEvents_;
  switch (kind) {
    case kMove: MovePointer(m, e[1], e[2]); break;
    case kDown:
    case kUp:
      // A click quicker than a pass of the program's loop would be missed
      // by its polls: the release waits until the press was seen.
      MovePointer(m, e[1], e[2], static_cast<int>(e[3]), kind == kDown, true);
      break;
    case kWheel: HostMouseWheel(static_cast<int>(e[1])); break;
    case kKey: HandleKey(m, static_cast<uint16_t>(e[1]), static_cast<uint16_t>(e[2]), e[3] != 0); break;
    case kText: {
      if (uint8_t c = keymap::TypedCharacter(static_cast<char32_t>(e[1])))
        PushKey(c, keymap::PositionScan(static_cast<uint16_t>(e[2])));
      break;
    }
    case kResize:
      ReadView();
      presenter_->Invalidate();
      exposed_ = true;
      break;
    default: break;
  }
}

void Backend::HandleKey(Machine& m, uint16_t key, uint16_t mods, bool repeat) {
  switch (keymap::ClassifyHostKey(key, mods, clipboard_)) {
    case keymap::HostKey::FullScreen: return;  // the page's own (web/page.js)
    case keymap::HostKey::Screenshot:
      if (!repeat) SaveScreenshot(m);
      return;
    case keymap::HostKey::Copy:
      if (!repeat) CopyToClipboard(m);
      return;
    case keymap::HostKey::Break: HostCtrlBreak(); return;
    case keymap::HostKey::None: break;
  }
  if (auto k = keymap::PressedKey(key, mods)) PushKey(k->character, k->scan);
}

void Backend::Present(Machine& m) {
  int size[4];
  ors_web_canvas_size(size);
  if (size[0] <= 0 || size[1] <= 0) return;
  if (size[0] != drawW_ || size[1] != drawH_) {
    drawW_ = size[0];
    drawH_ = size[1];
    pixels_.assign(static_cast<size_t>(drawW_) * drawH_, 0xFF000000u);
    presenter_->Invalidate();
    exposed_ = true;
  }
  cssW_ = size[2];
  cssH_ = size[3];
  presenter_->SetFit(FitFor(cssW_, cssH_));
  // The canvas holds RGBA bytes: red lowest in a little-endian word.
  view::Target t{pixels_.data(), drawW_, drawW_, drawH_, 0, 8, 16, 0xFF000000u};
  const std::vector<view::Rect>& rects = presenter_->Present(m.video, ShownPointer(m), t);
  if (exposed_) {
    ors_web_put(pixels_.data(), drawW_, drawH_, 0, 0, drawW_, drawH_);
  } else {
    for (const view::Rect& r : rects) ors_web_put(pixels_.data(), drawW_, drawH_, r.x, r.y, r.w, r.h);
  }
  exposed_ = false;
  ors_web_presented(static_cast<double>(m.clock.nowUs) / 1000.0);
}

void Backend::SaveScreenshot(Machine& m) {
  std::string name = m.programName.empty() ? std::string("screen") : m.programName;
  Frame f;
  RenderFrame(m.video, f);
  std::string png;
  if (!EncodePng(f.pixels.data(), f.width, f.height, [&png](const uint8_t* data, size_t n) {
        png.append(reinterpret_cast<const char*>(data), n);
        return true;
      })) {
    m.Tell("Could not save the screen shot");
    return;
  }
  const std::string file = StampedStem(name) + ".png";
  ors_web_download(file.c_str(), "image/png", png.data(), static_cast<int>(png.size()));
  m.Tell("Screen shot saved: " + file);
}

void Backend::CopyToClipboard(Machine& m) {
  const host::CopySource& source = m.hints.copy;
  std::string what = source.what ? Cp437ToUtf8(source.what()) : std::string();
  std::string text = host::CopyText(source);
  if (text.empty()) {
    m.Tell("Nothing to copy here");
    return;
  }
  ors_web_clipboard(text.c_str());
  size_t lines = std::count(text.begin(), text.end(), '\n');
  m.Tell("Copied " + what + " to the clipboard (" + std::to_string(lines) + (lines == 1 ? " line)" : " lines)"));
}

// The page's text view shows what the copy command would take; a chapter's
// source stays while its name follows the chapter, so the name counts too.
void Backend::UpdateText(Machine& m) {
  const host::CopySource& source = m.hints.copy;
  std::string what = source.what ? source.what() : std::string();
  if (m.hints.copyGeneration == shownCopyGeneration_ && what == shownCopyWhat_) return;
  shownCopyGeneration_ = m.hints.copyGeneration;
  shownCopyWhat_ = what;
  ors_web_text(Cp437ToUtf8(what).c_str(), host::CopyText(source).c_str());
}

void Backend::UpdateTitle(Machine& m) {
  shownTitleGeneration_ = m.hints.titleGeneration;
  ors_web_title(m.hints.title.empty() ? baseTitle_.c_str() : m.hints.title.c_str());
}

// The page's address names what is open (#open=ENTRY), so it can be shared.
void Backend::UpdateEntry(Machine& m) {
  shownEntryGeneration_ = m.hints.entryGeneration;
  ors_web_entry(m.hints.entry.c_str());
}

// --- Sound ---------------------------------------------------------------

namespace {
// Queued ahead of the worklet: enough for a busy stretch of the program
// between two of its polls and for a wake every kSoundWakeUs (each wake of
// the page costs more than the rendering it does). A stop or a jump is heard
// at once all the same: they close or clear the queue.
constexpr double kQueueSeconds = 0.8;
}  // namespace

AudioDevice::~AudioDevice() { Close(); }

bool AudioDevice::Open(int rate, audio::Render render) {
  Close();
  if (rate <= 0 || !ors_web_audio_open(rate)) return false;
  rate_ = rate;
  render_ = std::move(render);
  chunk_.assign(kChunkFrames, 0);
  open_ = true;
  return true;
}

void AudioDevice::Close() {
  if (!open_) return;
  ors_web_audio_close();
  open_ = false;
  render_ = nullptr;
}

void AudioDevice::Clear() {
  if (open_) ors_web_audio_clear();
}

bool AudioDevice::Feed() {
  if (!open_ || !render_) return false;
  if (locked_ > 0) return true;
  const int target = static_cast<int>(rate_ * kQueueSeconds);
  for (int queued = ors_web_audio_queued(); queued >= 0 && queued < target; queued += kChunkFrames) {
    size_t got = render_(chunk_.data(), kChunkFrames);
    std::fill(chunk_.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(got, kChunkFrames)), chunk_.end(), 0);
    ors_web_audio_push(chunk_.data(), kChunkFrames);
  }
  return true;
}

}  // namespace platform::web

#include "platform/sdl/backend.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "icons/window_icons.h"
#include "platform/host/datalocation.h"
#include "platform/host/host_file.h"
#include "platform/host/png.h"
#include "platform/host/xdg.h"
#include "platform/input.h"
#include "platform/sdl/keymap.h"
#include "platform/sdl/x_display.h"
#include "platform/view/geometry.h"
#include "platform/view/present.h"

namespace platform::sdl {

// The presenter and the window geometry every backend shares.
using view::DriverPointer;
using view::kScreenH;
using view::kScreenW;
using view::Point;
using view::Presenter;
using view::Rect;
using view::Target;
using view::WindowToScreen;

namespace {

// The event the music thread pushes to end an idle sleep.
Uint32 wakeEvent = 0;
// And the counter it adds to, which a rest on X waits on beside the
// display's socket. Made once and kept for the process: a wake may still
// be on its way while a window closes.
std::atomic<int> wakeFd{-1};
void PushWake() {
  SDL_Event e{};
  e.type = wakeEvent;
  SDL_PushEvent(&e);
  if (const int fd = wakeFd.load(std::memory_order_acquire); fd >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);  // a full counter is awake already
  }
}

}  // namespace

std::filesystem::path PicturesDir(const std::string& programName) {
  return std::filesystem::path(xdg::UserDir("PICTURES", "Pictures")) / programName;
}

Backend::Backend() : start_(Clock::now()), presenter_(std::make_unique<Presenter>()) {}

Backend::~Backend() { Close(); }

bool Backend::Connect(std::string& why) {
  if (videoInit_) return true;
  const int64_t connectingUs = RealUs();
  // A GPU-less desktop renders OpenGL on the CPU; the software renderer
  // costs a fraction of that. The user's own choice (environment) wins.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The click that brings the window to the front also works the control
  // under the pointer: a DOS program never saw focus, so no press is lost.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Without either display variable there is nothing to try, and probing
  // SDL's drivers would only print their own complaints first.
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    why = "no display (neither DISPLAY nor WAYLAND_DISPLAY leads to one)";
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    why = SDL_GetError();
    return false;
  }
  videoInit_ = true;
  // Without a display SDL falls back to drawing nowhere; only tests ask for that.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
    why = "no display (neither DISPLAY nor WAYLAND_DISPLAY leads to one)";
    Close();
    return false;
  }
  connectUs_ = RealUs() - connectingUs;
  return true;
}

bool Backend::Open(const std::string& title, const HostSettings& settings, std::string& why) {
  if (!Connect(why)) return false;
  const int64_t openingUs = RealUs();
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";

  view::Size size{kScreenW * settings.scale, kScreenH * settings.scale};
  if (settings.scale <= 0) {
    SDL_Rect usable{0, 0, 1280, 960};
    SDL_GetDisplayUsableBounds(0, &usable);
    // Room for the window manager's title bar and border.
    size = view::FirstWindowSize(usable.w - 16, usable.h - 48);
  }
  scaleFit_ = settings.scaleFit;
  integerScale_ = settings.scale > 0;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
  if (!window_) {
    why = SDL_GetError();
    Close();
    return false;
  }
  // Below 1x the picture could only be garbled.
  SDL_SetWindowMinimumSize(window_, kScreenW, kScreenH);
  if (driver == "x11") {
    WatchXDisplay(window_);
    displayFd_ = XConnectionFd(window_);
    if (wakeFd.load() < 0) wakeFd.store(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), std::memory_order_release);
  }
  UpdateFit();

  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(window_);
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
    schedule_.pacer().SetFrame(1'000'000 / mode.refresh_rate);
  schedule_.pacer().SetUnpaced(settings.speed == "max");
  baseTitle_ = title;
  clipboard_ = settings.clipboard;

  // With a mouse driver the driver's arrow (or the program's own pointer)
  // stands for the host's; without one the host pointer stays, to find the window by.
  SDL_ShowCursor(settings.noMouse ? SDL_ENABLE : SDL_DISABLE);
  SDL_StartTextInput();
  // The music thread wakes the loop when the song ends or moves on.
  if (wakeEvent == 0) wakeEvent = SDL_RegisterEvents(1);
  if (wakeEvent != static_cast<Uint32>(-1)) audio::SetWakeHandler(PushWake);
  // The connection, made before or just now, is part of the opening.
  schedule_.SetStartAhead(std::min(connectUs_ + RealUs() - openingUs, Pacer::kMaxDebtUs));
  return true;
}

void Backend::Close() {
  audio::SetWakeHandler(nullptr);
  // On a dead display SDL's teardown would only talk to nobody; the
  // process is about to end and takes it all.
  if (DisplayGone().load()) return;
  if (shadow_) SDL_FreeSurface(shadow_);
  shadow_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  displayFd_ = -1;
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  videoInit_ = false;
}

int64_t Backend::RealUs() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
}

bool Backend::Begin(Machine& m) {
  if (QuitSignal().load(std::memory_order_relaxed)) m.RequestQuit();
  if (DisplayGone().load(std::memory_order_relaxed)) {
    m.RequestQuit();
    return false;
  }
  if (!window_) return false;
  if (m.hints.titleGeneration != shownTitleGeneration_) UpdateTitle(m);
  return true;
}

bool Backend::Stale(const Machine& m) { return exposed_ || presenter_->Stale(m.video, DriverPointer(m.mouse)); }

void Backend::ProgramEnded(Machine& m) {
  if (DisplayGone().load()) return;
  if (window_ && presenter_->Stale(m.video, DriverPointer(m.mouse))) Present(m);
}

bool Backend::WaitOnDisplay(int waitMs) {
  const int64_t untilUs = RealUs() + int64_t{waitMs} * 1000;
  const int wake = wakeFd.load(std::memory_order_acquire);
  for (;;) {
    if (DisplayGone().load(std::memory_order_relaxed)) return false;
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
    const int64_t leftUs = untilUs - RealUs();
    if (leftUs <= 0 || DisplayGone().load(std::memory_order_relaxed)) return false;
    pollfd fds[2] = {{displayFd_, POLLIN, 0}, {wake, POLLIN, 0}};
    const int leftMs = static_cast<int>((leftUs + 999) / 1000);
    if (poll(fds, 2, leftMs) < 0 && errno != EINTR) {
      // Not to be waited on after all: SDL's own wait from now on.
      displayFd_ = -1;
      return SDL_WaitEventTimeout(nullptr, leftMs) != 0;
    }
    if (fds[1].revents & POLLIN) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = read(wake, &count, sizeof count);
    }
  }
}

void Backend::WaitFor(Machine& m, int waitMs, bool /*resting*/) {
  SDL_Event e;
  bool more = true;
  bool came = true;
  if (waitMs > 0 && displayFd_ >= 0 && wakeFd.load(std::memory_order_relaxed) >= 0)
    came = WaitOnDisplay(waitMs);
  else if (waitMs > 0 && (came = SDL_WaitEventTimeout(&e, waitMs) != 0))
    more = HandleEvent(m, e);
  // A wait that ended with nothing leaves nothing to drain.
  while (came && more && !DisplayGone().load(std::memory_order_relaxed) && SDL_PollEvent(&e)) more = HandleEvent(m, e);
  if (DisplayGone().load(std::memory_order_relaxed)) m.RequestQuit();
  if (QuitSignal().load(std::memory_order_relaxed)) m.RequestQuit();
}

bool Backend::HandleEvent(Machine& m, const SDL_Event& e) {
  if (e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
      e.type == SDL_MOUSEWHEEL || e.type == SDL_KEYDOWN || e.type == SDL_TEXTINPUT || e.type == SDL_QUIT ||
      e.type == SDL_WINDOWEVENT)
    ++inputEvents_;
  switch (e.type) {
    case SDL_QUIT: m.RequestQuit(); break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) m.RequestQuit();
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) exposed_ = true;
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // A new surface: redrawn whole, letterbox bars included.
        UpdateFit();
        presenter_->Invalidate();
        exposed_ = true;
      }
      break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int x = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
      const int y = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
      int ww, wh, dw, dh;
      SDL_GetWindowSize(window_, &ww, &wh);
      SDL_GetWindowSizeInPixels(window_, &dw, &dh);
      // An event's point names a window pixel: map its centre.
      const Point p = WindowToScreen(x + 0.5, y + 0.5, ww, wh, dw, dh, presenter_->fit());
      view::HostPointer& pointer = schedule_.pointer();
      if (e.type == SDL_MOUSEMOTION) {
        pointer.MoveTo(m, p.x, p.y);
        break;
      }
      const int bit = e.button.button == SDL_BUTTON_LEFT     ? 1
                      : e.button.button == SDL_BUTTON_RIGHT  ? 2
                      : e.button.button == SDL_BUTTON_MIDDLE ? 4
                                                             : 0;
      // A click quicker than a pass of the program's loop would be missed
      // by its polls: the release waits until the press was seen, and the
      // rest of the queue for the next pump.
      pointer.Button(m, bit, e.type == SDL_MOUSEBUTTONDOWN, p.x, p.y);
      return false;
    }
    case SDL_MOUSEWHEEL:
      // SDL counts a turn away from the user as positive, the driver the
      // other way round; a flipped wheel (natural scrolling) is already turned.
      HostMouseWheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? e.wheel.y : -e.wheel.y);
      break;
    case SDL_KEYDOWN: HandleKey(m, e.key); break;
    case SDL_TEXTINPUT:
      for (uint8_t c : TypedCharacters(e.text.text)) PushKey(c, lastTypedScan_);
      break;
    default: break;
  }
  return true;
}

void Backend::HandleKey(Machine& m, const SDL_KeyboardEvent& key) {
  // SDL's scan codes are the shared table's key numbers.
  const auto sc = static_cast<uint16_t>(key.keysym.scancode);
  const uint16_t mods = Mods(key.keysym.mod);
  switch (keymap::ClassifyHostKey(sc, mods, clipboard_)) {
    case keymap::HostKey::FullScreen:
      if (!key.repeat) ToggleFullscreen();
      return;
    case keymap::HostKey::Screenshot:
      if (!key.repeat) SaveScreenshot(m);
      return;
    case keymap::HostKey::Copy:
      if (!key.repeat) CopyToClipboard(m);
      return;
    case keymap::HostKey::Break: HostCtrlBreak(); return;
    case keymap::HostKey::None: break;
  }
  if (auto k = keymap::PressedKey(sc, mods)) PushKey(k->character, k->scan);
  lastTypedScan_ = keymap::PositionScan(sc);
}

void Backend::ToggleFullscreen() {
  bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  UpdateFit();
  presenter_->Invalidate();
  exposed_ = true;
}

void Backend::UpdateFit() {
  // Full screen fills the screen unless a whole scale was asked for; a
  // window with no scale asked for follows the default rule, in the
  // window's points (on a high-DPI screen a pixel of the picture is as
  // large as elsewhere).
  bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  presenter_->SetFit(scaleFit_ || (!integerScale_ && (full || view::DefaultFit(ww, wh))));
}

void Backend::Present(Machine& m) {
  if (!window_ || DisplayGone().load(std::memory_order_relaxed)) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  // Pixels of another size go through a 32-bit copy, converted by SDL per band.
  SDL_Surface* draw = surface;
  if (surface->format->BytesPerPixel != 4) {
    if (!shadow_ || shadow_->w != surface->w || shadow_->h != surface->h) {
      if (shadow_) SDL_FreeSurface(shadow_);
      shadow_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
      if (!shadow_) return;
      presenter_->Invalidate();
    }
    draw = shadow_;
  }
  if (SDL_MUSTLOCK(draw) && SDL_LockSurface(draw) != 0) return;
  const SDL_PixelFormat* f = draw->format;
  Target t{static_cast<uint32_t*>(draw->pixels),
           draw->pitch / 4,
           draw->w,
           draw->h,
           f->Rshift,
           f->Gshift,
           f->Bshift,
           f->Amask};
  const std::vector<Rect>& rects = presenter_->Present(m.video, DriverPointer(m.mouse), t);
  if (SDL_MUSTLOCK(draw)) SDL_UnlockSurface(draw);
  std::vector<SDL_Rect>& send = send_;
  send.clear();
  if (exposed_) {
    // Uncovered or resized: the window gets all of it again.
    send.push_back({0, 0, surface->w, surface->h});
  } else {
    for (const Rect& r : rects) send.push_back({r.x, r.y, r.w, r.h});
  }
  if (draw != surface)
    for (SDL_Rect r : send) SDL_BlitSurface(draw, &r, surface, &r);
  if (!send.empty()) SDL_UpdateWindowSurfaceRects(window_, send.data(), static_cast<int>(send.size()));
  ++presents_;
  exposed_ = false;
}

std::string Backend::SaveScreenshot(Machine& m) {
  std::string name = m.programName.empty() ? std::string("screen") : m.programName;
  auto dir = PicturesDir(name);
  Frame f;
  RenderFrame(m.video, f);
  // Written beside its name and named only when whole: a link or a file
  // already at the name is never written through or replaced.
  HostFileWriter file;
  std::string path;
  if (!file.Open(dir.string()) || !WritePng(file, f) || !file.Commit(StampedStem(name), ".png", path)) {
    // The writer's reason names the folder; a PNG that could not be made has none.
    m.Tell("Could not save the screen shot: " + (file.why().empty() ? dir.string() : file.why()));
    return {};
  }
  m.Tell("Screen shot saved: " + path);
  return path;
}

void Backend::SetIcon(const std::string& programName) {
  if (!window_) return;
  constexpr int kSize = 64;
  const uint32_t* pixels = programName == "leafmere" ? kWindowIcon_leafmere : kWindowIcon_veltmoor;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), kSize, kSize, 32, kSize * 4,
                                                         SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(window_, icon);  // copies the pixels
  SDL_FreeSurface(icon);
}

}  // namespace platform::sdl

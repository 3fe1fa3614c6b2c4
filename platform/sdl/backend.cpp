#include "platform/sdl/backend.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "icons/window_icons.h"
#include "platform/geometry.h"
#include "platform/host/datalocation.h"
#include "platform/host/host_file.h"
#include "platform/host/png.h"
#include "platform/host/xdg.h"
#include "platform/input.h"
#include "platform/pacing.h"
#include "platform/present.h"
#include "platform/sdl/keymap.h"
#include "platform/sdl/x_display.h"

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

// The signal handler may only write a byte; a watcher thread turns it into
// a wake of the main loop, which may be asleep for up to a second.
int quitPipe[2] = {-1, -1};

void OnQuitSignal(int) {
  QuitSignal().store(true);
  if (quitPipe[1] >= 0) {
    const int saved = errno;
    [[maybe_unused]] ssize_t n = write(quitPipe[1], "q", 1);
    errno = saved;
  }
}

void WatchQuitPipe() {
  char byte;
  for (;;) {
    ssize_t n = read(quitPipe[0], &byte, 1);
    if (n == 1)
      audio::WakeProgram();
    else if (n == 0 || errno != EINTR)
      return;
  }
}

// The event the music thread pushes to end an idle sleep.
Uint32 wakeEvent = 0;
void PushWake() {
  SDL_Event e{};
  e.type = wakeEvent;
  SDL_PushEvent(&e);
}

}  // namespace

std::atomic<bool>& QuitSignal() {
  static std::atomic<bool> flag{false};
  return flag;
}

void InstallQuitSignals() {
  if (quitPipe[0] < 0 && pipe2(quitPipe, O_CLOEXEC) == 0) {
    fcntl(quitPipe[1], F_SETFL, O_NONBLOCK);
    std::thread(WatchQuitPipe).detach();
  }
  struct sigaction sa {};
  sa.sa_handler = OnQuitSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // An archive read before the program runs stops unpacking when asked to end.
  SetQuitProbe([] { return QuitSignal().load(); });
}

std::filesystem::path PicturesDir(const std::string& programName) {
  return std::filesystem::path(xdg::UserDir("PICTURES", "Pictures")) / programName;
}

Backend::Backend() : start_(Clock::now()), presenter_(std::make_unique<Presenter>()) {}

Backend::~Backend() { Close(); }

bool Backend::Open(const std::string& title, const HostSettings& settings, std::string& why) {
  const int64_t openingUs = RealUs();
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
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
    why = "no display (neither DISPLAY nor WAYLAND_DISPLAY leads to one)";
    Close();
    return false;
  }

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
  if (driver == "x11") WatchXDisplay(window_);
  UpdateFit();

  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(window_);
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
    pacer_.SetFrame(1'000'000 / mode.refresh_rate);
  pacer_.SetUnpaced(settings.speed == "max");
  baseTitle_ = title;
  clipboard_ = settings.clipboard;

  // With a mouse driver the driver's arrow (or the program's own pointer)
  // stands for the host's; without one the host pointer stays, to find the window by.
  SDL_ShowCursor(settings.noMouse ? SDL_ENABLE : SDL_DISABLE);
  SDL_StartTextInput();
  // The music thread wakes the loop when the song ends or moves on.
  if (wakeEvent == 0) wakeEvent = SDL_RegisterEvents(1);
  if (wakeEvent != static_cast<Uint32>(-1)) audio::SetWakeHandler(PushWake);
  openingTookUs_ = std::min(RealUs() - openingUs, Pacer::kMaxDebtUs);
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
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  videoInit_ = false;
}

int64_t Backend::RealUs() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
}

void Backend::Sync(Machine& m, Wait why) {
  if (QuitSignal().load(std::memory_order_relaxed)) m.RequestQuit();
  if (DisplayGone().load(std::memory_order_relaxed)) {
    m.RequestQuit();
    return;
  }
  if (!window_) return;
  if (m.hints.titleGeneration != shownTitleGeneration_) UpdateTitle(m);
  ApplyHeldReleases(m);  // notes the program's first look at a press too

  int64_t real = RealUs();
  // In step with real time as of the window starting to open: the PC's start
  // overlaps the window's, so the first screen is drawn while the window
  // appears, not after it has.
  if (!pacer_.started()) pacer_.Start(m, real, openingTookUs_);
  if (real - lastPumpUs_ >= 1000) {
    PumpEvents(m, 0);
    real = RealUs();
  }

  const bool idle = m.Resting(why);

  const bool changed = exposed_ || presenter_->Stale(m.video, DriverPointer(m.mouse));
  // A program that polls on with nothing new has finished its screen: show
  // it now, not a frame later (sleeping waits for the whole idle rule).
  const bool screenDone = idle || m.IdlePolls() >= kIdlePolls;
  if (changed && pacer_.PresentDue(m, screenDone, real)) {
    Present(m);
    real = RealUs();
  }
  // Work in progress hands over only so a quit request is seen: no pacing
  // wait and no sleep of the host's own.
  if (why == Wait::Work) return;

  const int64_t lead = pacer_.Lead(m, real);
  if (lead > pacer_.WaitAbove(m, why)) {
    // Ahead of real time: wait (a frame at most), still answering the
    // window; only input cuts the wait short.
    const int64_t until = real + std::min(lead, pacer_.frameUs());
    const uint64_t seen = inputEvents_;
    for (int64_t left = until - real; left >= 1000 && inputEvents_ == seen && !m.QuitRequested();
         left = until - RealUs())
      PumpEvents(m, static_cast<int>(left / 1000));
    if (Pacer::OnlyPolling(m, why) && inputEvents_ != seen) pacer_.InStep(m, RealUs());
    return;
  }
  if (idle) {
    // Only polling: sleep until something could change what the program
    // sees, and let emulated time follow real time meanwhile.
    PumpEvents(m, IdleWaitMs(m));
    pacer_.Follow(m, RealUs());
  }
}

void Backend::ProgramEnded(Machine& m) {
  if (DisplayGone().load()) return;
  if (window_ && presenter_->Stale(m.video, DriverPointer(m.mouse))) Present(m);
}

void Backend::ApplyHeldReleases(Machine& m) {
  if (buttons_.Apply(m)) HostMouse(lastX_, lastY_, buttons_.buttons());
}

int Backend::IdleWaitMs(Machine& m) const { return RestWaitMs(m, buttons_, pacer_.frameUs(), kMaxIdleWaitUs); }

void Backend::PumpEvents(Machine& m, int waitMs) {
  ApplyHeldReleases(m);
  SDL_Event e;
  bool more = true;
  if (waitMs > 0) {
    // A wait that ended with nothing leaves nothing to drain.
    if (!SDL_WaitEventTimeout(&e, waitMs)) {
      lastPumpUs_ = RealUs();
      ApplyHeldReleases(m);
      if (QuitSignal().load(std::memory_order_relaxed)) m.RequestQuit();
      return;
    }
    more = HandleEvent(m, e);
  }
  while (more && !DisplayGone().load(std::memory_order_relaxed) && SDL_PollEvent(&e)) more = HandleEvent(m, e);
  lastPumpUs_ = RealUs();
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
      int x = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
      int y = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
      if (e.type != SDL_MOUSEMOTION) {
        int bit = e.button.button == SDL_BUTTON_LEFT     ? 1
                  : e.button.button == SDL_BUTTON_RIGHT  ? 2
                  : e.button.button == SDL_BUTTON_MIDDLE ? 4
                                                         : 0;
        // A click quicker than a pass of the program's loop would be
        // missed by its polls: the release waits until the press was seen.
        if (e.type == SDL_MOUSEBUTTONDOWN)
          buttons_.Press(m, bit);
        else
          buttons_.Release(m, bit);
      }
      int ww, wh, dw, dh;
      SDL_GetWindowSize(window_, &ww, &wh);
      SDL_GetWindowSizeInPixels(window_, &dw, &dh);
      // An event's point names a window pixel: map its centre.
      Point p = WindowToScreen(x + 0.5, y + 0.5, ww, wh, dw, dh, presenter_->fit());
      lastX_ = p.x;
      lastY_ = p.y;
      buttons_.Apply(m);
      HostMouse(p.x, p.y, buttons_.buttons());
      // A polling program must see a press before its release, however
      // quick the click: the release waits for the next pump.
      if (e.type != SDL_MOUSEMOTION) return false;
      break;
    }
    case SDL_MOUSEWHEEL:
      // SDL counts a turn away from the user as positive, the driver the
      // other way round; a flipped wheel (natural scrolling) is already turned.
      HostMouseWheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? e.wheel.y : -e.wheel.y);
      break;
    case SDL_KEYDOWN: {
      SDL_Scancode sc = e.key.keysym.scancode;
      uint16_t mod = e.key.keysym.mod;
      if (sc == SDL_SCANCODE_RETURN && (mod & KMOD_ALT)) {
        if (!e.key.repeat) ToggleFullscreen();
        break;
      }
      if (sc == SDL_SCANCODE_F5 && (mod & KMOD_CTRL) && !(mod & KMOD_ALT)) {
        if (!e.key.repeat) SaveScreenshot(m);
        break;
      }
      if (clipboard_ && (mod & KMOD_CTRL) && !(mod & (KMOD_ALT | KMOD_SHIFT)) &&
          (sc == SDL_SCANCODE_C || sc == SDL_SCANCODE_INSERT)) {
        if (!e.key.repeat) CopyToClipboard(m);
        break;
      }
      if ((sc == SDL_SCANCODE_PAUSE || sc == SDL_SCANCODE_SCROLLLOCK) && (mod & KMOD_CTRL)) {
        HostCtrlBreak();
        break;
      }
      if (auto k = CommandKey(sc, mod)) {
        PushKey(k->character, k->scan);
      } else if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT) && sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        // Ctrl+letter types a control character and no text.
        PushKey(static_cast<uint8_t>(1 + sc - SDL_SCANCODE_A), PositionScan(sc));
      }
      lastTypedScan_ = PositionScan(sc);
      break;
    }
    case SDL_TEXTINPUT:
      for (uint8_t c : TypedCharacters(e.text.text)) PushKey(c, lastTypedScan_);
      break;
    default: break;
  }
  return true;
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
  std::vector<SDL_Rect> send;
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
  pacer_.Presented(m, RealUs());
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

#include "platform/sdl/backend.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "platform/host_file.h"
#include "platform/icon.h"
#include "platform/input.h"
#include "platform/png.h"
#include "platform/sdl/geometry.h"
#include "platform/sdl/keymap.h"
#include "platform/xdg.h"
#include "platform/sdl/x_display.h"

namespace platform::sdl {

namespace {

// The driver's arrow, drawn over the picture at the window's scale (X black,
// . white, blank transparent); its tip is the hot spot.
constexpr const char* kArrow[] = {
    "X           ",
    "XX          ",
    "X.X         ",
    "X..X        ",
    "X...X       ",
    "X....X      ",
    "X.....X     ",
    "X......X    ",
    "X.......X   ",
    "X........X  ",
    "X.....XXXXX ",
    "X..X..X     ",
    "X.X X..X    ",
    "XX  X..X    ",
    "X    X..X   ",
    "     X..X   ",
    "      XX    ",
};
constexpr int kArrowW = 12, kArrowH = 17;

// A program that fell this far behind real time (a slow host, a debugger
// stop) is not made to catch up: it would run unpaced until it had.
constexpr int64_t kMaxDebtUs = 100'000;
// Ahead of real time by more than this, the backend sleeps.
constexpr int64_t kLeadUs = 1'000;

void OnQuitSignal(int) { QuitSignal().store(true); }

}  // namespace

std::atomic<bool>& QuitSignal() {
  static std::atomic<bool> flag{false};
  return flag;
}

void InstallQuitSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnQuitSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

std::filesystem::path PicturesDir(const std::string& programName) {
  return std::filesystem::path(xdg::UserDir("PICTURES", "Pictures")) / programName;
}

Backend::Backend() : start_(Clock::now()) {}

Backend::~Backend() { Close(); }

bool Backend::Open(const std::string& title, const HostSettings& settings, std::string& why) {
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

  int scale = settings.scale;
  if (scale <= 0) {
    SDL_Rect usable{0, 0, 1280, 960};
    SDL_GetDisplayUsableBounds(0, &usable);
    // Room for the window manager's title bar and border.
    scale = FittingScale(usable.w - 16, usable.h - 48);
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenW * scale,
                             kScreenH * scale, flags);
  if (!window_) {
    why = SDL_GetError();
    Close();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kScreenW / 4, kScreenH / 4);
  if (driver == "x11") WatchXDisplay(window_);
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    why = SDL_GetError();
    Close();
    return false;
  }

  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(window_);
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
    frameUs_ = 1'000'000 / mode.refresh_rate;
  maxSpeed_ = settings.speed == "max";
  baseTitle_ = title;
  clipboard_ = settings.clipboard;

  // The arrow as a texture with transparency.
  std::vector<uint32_t> arrow(kArrowW * kArrowH, 0);
  for (int y = 0; y < kArrowH; ++y)
    for (int x = 0; x < kArrowW; ++x)
      arrow[y * kArrowW + x] = kArrow[y][x] == 'X' ? 0xFF000000u : kArrow[y][x] == '.' ? 0xFFFFFFFFu : 0u;
  arrow_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kArrowW, kArrowH);
  if (arrow_) {
    SDL_UpdateTexture(arrow_, nullptr, arrow.data(), kArrowW * 4);
    SDL_SetTextureBlendMode(arrow_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(arrow_, SDL_ScaleModeNearest);
  }

  // With a mouse driver the driver's arrow (or the program's own pointer)
  // stands for the host's; without one the host pointer stays, to find the window by.
  SDL_ShowCursor(settings.noMouse ? SDL_ENABLE : SDL_DISABLE);
  SDL_StartTextInput();
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

void Backend::Close() {
  // On a dead display SDL's teardown would only talk to nobody; the
  // process is about to end and takes it all.
  if (DisplayGone().load()) return;
  if (texture_) SDL_DestroyTexture(texture_);
  if (arrow_) SDL_DestroyTexture(arrow_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = arrow_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  videoInit_ = false;
}

int64_t Backend::RealUs() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
}

bool Backend::PointerShown(const Machine& m) const { return m.mouse.installed && m.mouse.showCounter >= 0; }

void Backend::Sync(Machine& m, Wait why) {
  if (QuitSignal().load(std::memory_order_relaxed)) m.RequestQuit();
  if (DisplayGone().load(std::memory_order_relaxed)) {
    m.RequestQuit();
    return;
  }
  if (!window_) return;
  if (m.hints.titleGeneration != shownTitleGeneration_) UpdateTitle(m);

  int64_t real = RealUs();
  if (presents_ == 0 && lastPumpUs_ == 0) offsetUs_ = static_cast<int64_t>(m.clock.nowUs) - real;
  if (real - lastPumpUs_ >= 1000) {
    PumpEvents(m, 0);
    real = RealUs();
  }

  bool waitingForKey = why == Wait::KeyWait && m.keyboard.buffer.empty() && !m.keyboard.pendingScan;
  bool idle = waitingForKey || m.IdlePolls() >= kIdlePolls;

  bool pointer = PointerShown(m);
  bool changed = exposed_ || m.video.generation != shownGeneration_ || pointer != shownPointer_ ||
                 (pointer && (m.mouse.x != shownX_ || m.mouse.y != shownY_));
  if (changed && (idle || real - lastPresentRealUs_ >= frameUs_ ||
                  static_cast<int64_t>(m.clock.nowUs - lastPresentEmuUs_) >= frameUs_)) {
    Present(m);
    real = RealUs();
  }

  int64_t emu = static_cast<int64_t>(m.clock.nowUs);
  int64_t lead = emu - (real + offsetUs_);
  if (lead < -kMaxDebtUs || (maxSpeed_ && lead > 0)) {
    offsetUs_ = emu - real;
    lead = 0;
  }
  if (lead > kLeadUs) {
    // Ahead of real time: wait, still answering the window.
    PumpEvents(m, static_cast<int>(std::min(lead, frameUs_) / 1000));
    return;
  }
  if (idle) {
    // Only polling: sleep until something happens or a frame has passed,
    // and let emulated time follow real time meanwhile.
    PumpEvents(m, static_cast<int>(std::max<int64_t>(1, frameUs_ / 1000)));
    int64_t now = RealUs() + offsetUs_;
    if (now > static_cast<int64_t>(m.clock.nowUs)) m.clock.nowUs = static_cast<uint64_t>(now);
  }
}

void Backend::ProgramEnded(Machine& m) {
  if (DisplayGone().load()) return;
  if (window_ && m.video.generation != shownGeneration_) Present(m);
}

void Backend::ApplyHeldReleases(Machine& m) {
  if (!heldRelease_) return;
  const int bits[3] = {1, 2, 4};
  for (int slot = 0; slot < 3; ++slot)
    if ((heldRelease_ & bits[slot]) && m.clock.nowUs - pressedAtUs_[slot] >= kMinPressUs) {
      heldRelease_ &= ~bits[slot];
      buttons_ &= ~bits[slot];
    }
  HostMouse(lastX_, lastY_, buttons_);
}

void Backend::PumpEvents(Machine& m, int waitMs) {
  ApplyHeldReleases(m);
  SDL_Event e;
  bool more = true;
  if (waitMs > 0 && SDL_WaitEventTimeout(&e, waitMs)) more = HandleEvent(m, e);
  while (more && !DisplayGone().load(std::memory_order_relaxed) && SDL_PollEvent(&e)) more = HandleEvent(m, e);
  lastPumpUs_ = RealUs();
  if (DisplayGone().load(std::memory_order_relaxed)) m.RequestQuit();
  if (QuitSignal().load(std::memory_order_relaxed)) m.RequestQuit();
}

bool Backend::HandleEvent(Machine& m, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      m.RequestQuit();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) m.RequestQuit();
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        exposed_ = true;
      break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int x = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
      int y = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
      if (e.type != SDL_MOUSEMOTION) {
        int bit = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2
                  : e.button.button == SDL_BUTTON_MIDDLE ? 4 : 0;
        int slot = bit == 1 ? 0 : bit == 2 ? 1 : 2;
        if (e.type == SDL_MOUSEBUTTONDOWN) {
          buttons_ |= bit;
          heldRelease_ &= ~bit;
          pressedAtUs_[slot] = m.clock.nowUs;
        } else if (bit && m.clock.nowUs - pressedAtUs_[slot] < kMinPressUs) {
          // A click quicker than a pass of the program's loop would be
          // missed by its polls: the button stays down a little longer.
          heldRelease_ |= bit;
        } else {
          buttons_ &= ~bit;
        }
      }
      int ww, wh, dw, dh;
      SDL_GetWindowSize(window_, &ww, &wh);
      SDL_GetRendererOutputSize(renderer_, &dw, &dh);
      // An event's point names a window pixel: map its centre.
      Point p = WindowToScreen(x + 0.5, y + 0.5, ww, wh, dw, dh);
      lastX_ = p.x;
      lastY_ = p.y;
      HostMouse(p.x, p.y, buttons_);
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
    default:
      break;
  }
  return true;
}

void Backend::ToggleFullscreen() {
  bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  exposed_ = true;
}

void Backend::Present(Machine& m) {
  if (!renderer_ || DisplayGone().load(std::memory_order_relaxed)) return;
  RenderFrame(m.video, frame_);
  if (frame_.width <= 0 || frame_.height <= 0) return;
  if (!texture_ || textureW_ != frame_.width || textureH_ != frame_.height) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, frame_.width,
                                 frame_.height);
    if (!texture_) return;
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    textureW_ = frame_.width;
    textureH_ = frame_.height;
  }
  SDL_UpdateTexture(texture_, nullptr, frame_.pixels.data(), frame_.width * 4);
  int dw, dh;
  SDL_GetRendererOutputSize(renderer_, &dw, &dh);
  Rect r = PictureRect(dw, dh);
  SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);

  bool pointer = PointerShown(m);
  if (pointer && arrow_) {
    // Driver coordinates are 640x480 whatever the mode.
    SDL_Rect a{r.x + m.mouse.x * r.w / kScreenW, r.y + m.mouse.y * r.h / kScreenH,
               std::max(1, kArrowW * r.w / kScreenW), std::max(1, kArrowH * r.h / kScreenH)};
    SDL_RenderCopy(renderer_, arrow_, nullptr, &a);
  }
  SDL_RenderPresent(renderer_);
  ++presents_;
  shownGeneration_ = m.video.generation;
  shownPointer_ = pointer;
  shownX_ = m.mouse.x;
  shownY_ = m.mouse.y;
  exposed_ = false;
  lastPresentRealUs_ = RealUs();
  lastPresentEmuUs_ = m.clock.nowUs;
}

std::string Backend::SaveScreenshot(Machine& m) {
  std::string name = m.programName.empty() ? std::string("screen") : m.programName;
  auto dir = PicturesDir(name);
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  Frame f;
  RenderFrame(m.video, f);
  // Written beside its name and named only when whole: a link or a file
  // already at the name is never written through or replaced.
  HostFileWriter file;
  std::string path;
  if (!file.Open(dir.string()) || !WritePng(file, f) || !file.Commit(name + "-" + stamp, ".png", path)) {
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
  std::vector<uint32_t> px = IconPixels(programName, kSize);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), kSize, kSize, 32, kSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(window_, icon);  // copies the pixels
  SDL_FreeSurface(icon);
}

}  // namespace platform::sdl

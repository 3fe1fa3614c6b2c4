// veltmoor's main program: the start-up checks, the running marker, the
// welcome screen, the loop between contents screen and viewer, the exit.
#include <algorithm>
#include <string>

#include "fatal/fatal.h"
#include "images/images.h"
#include "magazine/magazine.h"
#include "magazine/pictures.h"
#include "music/music.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/hints.h"
#include "platform/input.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "toolkit/toolkit.h"

namespace magazine {

namespace gr = platform::graph;
namespace dos = platform::dos;
using toolkit::HidePointer;
using toolkit::ShowPointer;

namespace {

constexpr const char* kMarker = "VMRUN.INI";
constexpr const char* kSoundSettings = "VM.INI";
constexpr int16_t kDefaultRate = 6000;
constexpr int64_t kNeededFreeSpace = 500000;

// The essential files after the module search, in the order they are checked.
struct EssentialFile {
  const char* name;
  const char* kind;
};
constexpr EssentialFile kEssentialFiles[] = {
    {"ARTICLES.VMX", "Index"}, {"REVIEWS.VMX", "Index"},     {"CHEATS.VMX", "Index"},      {"H&T.VMX", "Index"},
    {"NEXT.TXT", "text"},      {"SCRLWIN.VGA", "interface"}, {"VELTMOOR.CFG", "Identity"},
};

constexpr const char* kWelcomeLine = "Welcome to Veltmoor, please wait...";
constexpr const char* kVersionLine = "Version 2.10, Copyright (C) 1995 The Veltmoor Team. All rights reserved.";

// Welcome-screen layout.
constexpr int kDeskX1 = 20, kDeskY1 = 20, kDeskX2 = 617, kDeskY2 = 452;
constexpr int kTileX = 23, kTileY = 23, kTilePitch = 33, kTileColumns = 18, kTileRows = 13;
constexpr int kBottomX1 = 188, kBottomY1 = 386, kBottomX2 = 458, kBottomY2 = 445;
constexpr int kBottomPictureX = 195, kBottomPictureY = 390;
constexpr int kSideX1 = 38, kSideY1 = 50, kSideX2 = 139, kSideY2 = 413;
constexpr int kSidePictureX = 40, kSidePictureY = 52;

[[noreturn]] void Refuse(const std::vector<std::string>& lines) {
  platform::con::TextMode25();
  for (const auto& line : lines) platform::con::WriteLine(line);
  platform::Halt(0, 1);
}

void CheckEssentialFiles() {
  dos::SearchRec rec;
  if (dos::FindFirst("*.mod", dos::attr::Archive, rec) != 0) {
    Refuse({"Cannot find: *.MOD", "", "*.MOD is a Music file essential", "to the operation of this program."});
  }
  for (const auto& file : kEssentialFiles) {
    if (!toolkit::FileExists(file.name)) {
      Refuse({std::string("Cannot find: ") + file.name, "",
              std::string(file.name) + " is a " + file.kind + " file essential", "to the operation of this program."});
    }
  }
  // A drive that cannot be asked reports -1 and is refused too.
  if (dos::DiskFree(3) < kNeededFreeSpace) {
    Refuse({"Sorry, you need at least 500k free disk space on C: to run this program"});
  }
}

// Deletes a file if it is there; a failure is not reported.
void DeleteIfPresent(const char* name) {
  dos::IoCheckOff off;
  dos::IoResult();
  if (toolkit::FileExists(name)) dos::Erase(name);
  dos::IoResult();
}

// A run that left its marker behind ended abnormally: its rate may be what
// broke it, so start again from the default.
void RecoverSoundRate() {
  auto& rate = music::S().SoundRate;
  if (toolkit::FileExists(kMarker)) {
    DeleteIfPresent(kMarker);
    DeleteIfPresent(kSoundSettings);
    rate = kDefaultRate;
    return;
  }
  rate = kDefaultRate;
  if (!toolkit::FileExists(kSoundSettings)) return;
  // Only the program writes VM.INI; anything but one whole number in range
  // falls back on the default rather than stopping every later start.
  dos::IoCheckOff off;
  dos::IoResult();
  dos::TextFile f;
  f.Assign(kSoundSettings);
  f.Reset();
  bool empty = f.SeekEof();
  long value = f.ReadInteger();
  bool good = dos::IoResult() == 0 && !empty && value >= INT16_MIN && value <= INT16_MAX;
  if (f.IsOpen()) f.Close();
  dos::IoResult();
  if (good) rate = static_cast<int16_t>(value);
}

void CreateMarker() {
  dos::TextFile f;
  f.Assign(kMarker);
  f.Rewrite();
  f.Close();
  S().MarkerCreated = true;
}

// Window closed, SIGINT or SIGTERM: end the normal way, leaving no swap
// files and no marker (the rate in VM.INI is still good).
void QuitNow() {
  if (S().MusicStarted) music::StopMusic();
  DeleteIfPresent(kSwapFile);
  DeleteIfPresent(kPictureSwapFile);
  if (S().MarkerCreated) DeleteIfPresent(kMarker);
}

void MainLoop() {
  platform::host::CopyScope copy("the contents list", ContentsText);
  for (;;) {
    HintTitle();
    if (RunContentsScreen() == ContentsResult::Exit) return;
    OpenArticle();
  }
}

}  // namespace

void AllocateTables() {
  auto& s = S();
  s.IndexCount = 0;
  s.IndexTable = std::make_unique<std::array<IndexEntry, kIndexCapacity>>();
  s.LineStore.clear();
  s.LineStore.reserve(kLineCapacity);
  for (int i = 0; i < kLineCapacity; ++i) s.LineStore.push_back(std::make_unique<LineSlot>());
}

void PaintWelcomeScreen(const std::function<void()>& afterEachStep) {
  auto step = [&] {
    if (afterEachStep) afterEachStep();
  };
  gr::Palette saved = gr::GetPalette();
  toolkit::SetColourRGB(saved[8], 0x94, 0x94, 0x94);
  for (int e = 0; e < 16; ++e) gr::SetPaletteEntry(e, 0);
  toolkit::S().ClockOn = false;
  step();

  HidePointer();
  gr::SetTextStyle(gr::DefaultFont, gr::Horizontal, 1);
  gr::SetColour(5);
  gr::OutTextXY(0, 470, kWelcomeLine);
  gr::SetPaletteEntry(5, 63);
  step();

  gr::SetFillColour(7);
  gr::Bar(kDeskX1, kDeskY1, kDeskX2, kDeskY2);
  toolkit::RaisedBevel(kDeskX1, kDeskY1, kDeskX2, kDeskY2);
  step();

  const auto& tile = images::BackgroundTile();
  for (int i = 0; i < kTileColumns; ++i)
    for (int j = 0; j < kTileRows; ++j)
      gr::PutImage(kTileX + kTilePitch * i, kTileY + kTilePitch * j, tile, gr::PutMode::Copy);
  step();

  gr::SetFillColour(7);
  gr::Bar(kBottomX1, kBottomY1, kBottomX2, kBottomY2);
  toolkit::RaisedBevel(kBottomX1, kBottomY1, kBottomX2, kBottomY2);
  gr::PutImage(kBottomPictureX, kBottomPictureY, images::BottomPanel(), gr::PutMode::Copy);
  step();

  gr::SetFillColour(7);
  gr::Bar(kSideX1, kSideY1, kSideX2, kSideY2);
  toolkit::SunkenBevel(kSideX1, kSideY1, kSideX2, kSideY2);
  gr::PutImage(kSidePictureX, kSidePictureY, images::SidePicture(), gr::PutMode::Copy);
  step();

  gr::SetFillColour(0);
  gr::Bar(0, 453, 639, 469);
  gr::SetFillColour(7);
  gr::SetTextStyle(gr::SmallFont, gr::Horizontal, 4);
  gr::SetColour(8);
  gr::OutTextXY(30, 452, kVersionLine);
  step();

  gr::SetTextStyle(gr::DefaultFont, gr::Horizontal, 1);
  gr::SetColour(0);
  gr::OutTextXY(0, 470, kWelcomeLine);
  step();

  gr::SetAllPalette(saved);
  ShowPointer();
}

Text ReadIdentityLine() {
  dos::TextFile f;
  f.Assign("VELTMOOR.CFG");
  f.Reset();
  Text line = f.ReadLine(255);
  f.Close();
  return line;
}

ClosingText ReadClosingText() {
  ClosingText text;
  dos::IoCheckOff off;
  dos::IoResult();
  dos::TextFile f;
  f.Assign("NEXT.TXT");
  f.Reset();
  // Eof is true while an error is pending, so a bad read ends the loop;
  // rows past the screen are read but do not exist.
  while (!f.Eof()) {
    Text line = f.ReadLine(255);
    if (text.Rows.size() < static_cast<size_t>(kClosingRows))
      text.Rows.push_back(line.substr(0, std::min<size_t>(line.size(), kClosingColumns)));
  }
  if (f.IsOpen()) f.Close();
  text.Error = dos::IoResult();
  return text;
}

void ShowClosingText() {
  const ClosingText text = ReadClosingText();
  int row = 0;
  for (const Text& line : text.Rows) {
    ++row;
    // Each row slides in from the right, one column a step.
    for (int k = kClosingColumns + 1; k >= 1; --k) {
      Text frame = Text(static_cast<size_t>(k), ' ') + line;
      frame.resize(kClosingColumns + 1, ' ');
      frame += ' ';
      platform::con::PutDirect(1, row, frame);
    }
  }
}

void Main() {
  ResetState();
  toolkit::ResetState();
  music::ResetState();
  platform::SetQuitHandler(QuitNow);

  fatal::InstallHandler();
  toolkit::StartDesktop();
  InitPictures();
  platform::SetBreakCheck(false);

  CheckEssentialFiles();
  RecoverSoundRate();
  CreateMarker();
  S().IdentityLine = ReadIdentityLine();
  music::S().ShownTitle.clear();
  S().RememberedRow = 0;

  S().PageScrollOnly = !TestBiosScroll();
  PaintWelcomeScreen();
  LoadArrowImages();
  S().MusicStarted = true;
  music::StartMusic();

  AllocateTables();
  LoadIndex("ARTICLES.VMX");
  toolkit::SetColourRGB(8, 0x94, 0x94, 0x94);

  MainLoop();

  music::StopMusic();
  S().MusicStarted = false;
  HidePointer();
  gr::CloseGraphics();
  platform::con::TextMode25();
  ShowClosingText();
  DeleteIfPresent(kMarker);
  S().MarkerCreated = false;
}

}  // namespace magazine

// Output choice, VM.INI, module headers and the playlist, run on the
// emulated PC without a screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "music/music.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "tests/music/fixture.h"

namespace {

using modtest::Elapse;
using modtest::FakeDevice;
using modtest::NamedModule;
using modtest::RunMusic;
using modtest::RunOptions;
using modtest::TempDir;
using music::S;

// Expected titles are the raw 20-byte header field: resize pads a short name with NULs and would
// cut a longer one, so the result compares equal to S().ModuleTitle, which is kept untrimmed.
std::string Title(const std::string& t) {
  std::string s = t;
  s.resize(20, '\0');
  return s;
}

// Each case is a complete program run over the same one-module directory, varying just the command
// line and the BLASTER variable. /SB outranks the other switches wherever it stands, and a switch
// that is recognised outranks BLASTER.
TEST(StartMusic, ChoosesTheOutputFromBlasterAndSwitches) {
  TempDir dir;
  dir.Put("SONG.MOD", NamedModule("song"));
  struct Case {
    std::vector<std::string> params;
    bool blaster;
    // Expected S().SoundDevice: 7 for the card, 0 for the speaker, 255 for silence.
    int16_t device;
  };
  const Case cases[] = {
      {{}, false, 0},
      {{}, true, 7},
      {{"/sb"}, false, 7},             // upper-cased first
      {{"/SB", "/SILENT"}, false, 7},  // /SB is tested first
      {{"/SILENT", "/SB"}, false, 7},
      {{"/SPEAKER"}, true, 0},  // substring: /SP
      {{"/SB220"}, false, 7},
      {{"/silent"}, true, 255},
      {{"1", "2", "3", "4", "5", "/SILENT"}, false, 0},  // the sixth is not looked at
      {{"1", "2", "3", "4", "/SILENT"}, false, 255},
      {{"/SP"}, true, 0},
      {{"/SILENT"}, true, 255},
      {{"/M", "X/SBY"}, false, 7},
      {{"/S", "B"}, false, 0},  // joined by a blank: no /SB
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& p : c.params) label += p + " ";
    SCOPED_TRACE(label + (c.blaster ? "with BLASTER" : "without BLASTER"));
    RunOptions o;
    o.params = c.params;
    if (c.blaster) o.env["BLASTER"] = "A220 I5 D1";
    // The log is shared with the fake device, so the body can inspect it during the run. A new one
    // per case makes opens start empty.
    o.device = std::make_shared<FakeDevice::Log>();
    RunMusic(dir, o, [&] {
      // The rate must not be 0: the player opens no stream for that, and the check of opens below
      // would fail for devices 0 and 7.
      S().SoundRate = 12000;
      music::StartMusic();
      EXPECT_EQ(S().SoundDevice, c.device);
      EXPECT_FALSE(S().MusicStopped);
      // The title is read even when nothing plays.
      EXPECT_EQ(S().ModuleTitle, Title("song"));
      // Devices 0 and 7 both stream at the chosen rate; 255 leaves the host device unopened.
      EXPECT_EQ(o.device->opens, c.device == 255 ? std::vector<int>{} : std::vector<int>{12000});
    });
  }
}

TEST(StartMusic, AnEmptyBlasterVariableMeansTheSpeaker) {
  TempDir dir;
  dir.Put("SONG.MOD", NamedModule("song"));
  RunOptions o;
  o.env["BLASTER"] = "";
  RunMusic(dir, o, [&] {
    music::StartMusic();
    EXPECT_EQ(S().SoundDevice, 0);
  });
}

TEST(SaveSoundRate, WritesTheRateAndALineEnd) {
  TempDir dir;
  const std::pair<int16_t, const char*> cases[] = {
      {6000, "6000\r\n"}, {18000, "18000\r\n"}, {-5, "-5\r\n"}, {0, "0\r\n"}, {32767, "32767\r\n"}};
  for (const auto& [rate, text] : cases) {
    // Forty digits are longer than every expected text. If saving overwrote the file without
    // truncating it, old nines would remain after the line end and the exact comparison would
    // fail.
    dir.Put("VM.INI", std::vector<uint8_t>(40, '9'));  // an older, longer file
    // A plain copy, because a lambda cannot capture a structured binding before C++20.
    const int16_t r = rate;
    RunMusic(dir, {}, [&] {
      S().SoundRate = r;
      music::SaveSoundRate();
    });
    EXPECT_EQ(dir.Read("VM.INI"), text);
  }
}

TEST(SaveSoundRate, AFileThatCannotBeWrittenIsIgnored) {
  TempDir dir;
  // A directory under the file's own name makes opening it for writing fail.
  std::filesystem::create_directory(dir.path() / "VM.INI");
  // Set at the end of the body, so it stays false if a runtime error ends the program earlier.
  bool wentOn = false;
  platform::RunResult r = RunMusic(dir, {}, [&] {
    S().SoundRate = 12000;
    music::SaveSoundRate();
    EXPECT_EQ(platform::dos::IoResult(), 0);  // nothing pending
    wentOn = true;
  });
  EXPECT_TRUE(wentOn);
  EXPECT_FALSE(r.runtimeError);
  EXPECT_EQ(S().SoundRate, 12000);
}

TEST(ModuleHeader, TakesTitleAndSongLengthWithByte26ForWhatIsMissing) {
  // The song length follows the instrument records: 20 + 30 * 31 = 950 in the newer layout, 20 +
  // 30 * 15 = 470 in the older one. The parser takes byte 950 unless it is 0, then byte 470.
  std::vector<uint8_t> full = modtest::Write(modtest::SimpleSong(5, 6));
  for (int i = 0; i < 20; ++i) full[i] = static_cast<uint8_t>('a' + i);
  // The older header ends at byte 600, so byte 950 is pattern data here: offset 350 is row 21,
  // channel 3, third byte. That cell is empty, so the byte is 0 and the length 4 comes from byte
  // 470.
  std::vector<uint8_t> old = modtest::Write(modtest::SimpleSong(4, 6, true));
  std::vector<uint8_t> zero950 = full;
  zero950[950] = 0;
  // In the 31-instrument layout this byte lies in the name of the sixteenth instrument; 9 differs
  // from the real length 5, so the result shows which byte was used.
  zero950[470] = 9;
  std::vector<uint8_t> bothZero = zero950;
  bothZero[470] = 0;
  const std::string letters = "abcdefghijklmnopqrst";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string title;
    uint16_t length;
  };
  // A missing byte counts as 26, not as 0. With 950 bytes, offset 950 is just past the end and
  // yields 26, so byte 470 is not consulted; with that byte present and 0, the same data gives 0.
  const Case cases[] = {
      {"31 instruments", full, letters, 5},
      {"15 instruments", old, Title("test song"), 4},
      {"byte 950 is 0", zero950, letters, 9},
      {"both 0", bothZero, letters, 0},
      {"950 bytes: 950 missing", std::vector<uint8_t>(bothZero.begin(), bothZero.begin() + 950), letters, 26},
      {"10 bytes", std::vector<uint8_t>(full.begin(), full.begin() + 10), "abcdefghij" + std::string(10, '\x1a'), 26},
      {"empty", {}, std::string(20, '\x1a'), 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    music::ModuleInfo info = music::ParseModuleHeader(c.bytes);
    EXPECT_EQ(info.title, c.title);
    EXPECT_EQ(info.songLength, c.length);
  }
}

TEST(ModuleHeader, AFileThatCannotBeOpenedReadsAsByte26) {
  TempDir dir;
  RunMusic(dir, {}, [&] {
    // A failed open must give the same result as an empty file, and leave no I/O error for a later
    // IoResult call to find.
    music::ReadModuleInfo("NOSUCH.MOD");
    EXPECT_EQ(S().ModuleTitle, std::string(20, '\x1a'));
    EXPECT_EQ(S().SongLength, 26);
    EXPECT_EQ(platform::dos::IoResult(), 0);
  });
}

TEST(ModuleTitle, IsTrimmedAndCutTo105Pixels) {
  // Built with an explicit count, since a string made from the literal "\0" would stop at the NUL
  // and be empty.
  const std::string nul(1, '\0');
  struct Case {
    std::string title;
    std::string shown;
  };
  // Trimming works from the end in two passes, blanks first and NULs second, without going back to
  // blanks. NULs inside the title stay, and an all-NUL title keeps one character.
  const Case cases[] = {
      {std::string(20, '\0'), nul},  // one NUL, which shows nothing
      {Title("Space Tune"), "Space Tune"},
      {"Tune" + std::string(16, ' '), "Tune"},
      {std::string("ab \0 ", 5) + std::string(15, ' '), "ab "},  // blanks, then NULs: a blank before stays
      {std::string("A\0B", 3) + std::string(17, '\0'), std::string("A\0B", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(music::FitModuleTitle(c.title), c.shown);

  namespace gr = platform::graph;
  const std::string wide(20, 'W');
  std::string cut = music::FitModuleTitle(wide);
  ASSERT_FALSE(cut.empty());
  ASSERT_LT(cut.size(), wide.size());
  // The two width checks together pin the cut: it fits in 105 pixels, and one more W would not, so
  // no longer prefix was possible.
  EXPECT_LE(gr::TextWidthIn(gr::SmallFont, 4, cut), 105);
  EXPECT_GT(gr::TextWidthIn(gr::SmallFont, 4, cut + "W"), 105);
  EXPECT_EQ(wide.substr(0, cut.size()), cut);
  // Centred on 321.
  const int w = gr::TextWidthIn(gr::SmallFont, 4, cut);
  // The half width is rounded down: a width of 105 would start at 321 - 52 = 269.
  EXPECT_EQ(music::ModuleTitleX(cut), 321 - w / 2);
}

// --- Playlist ------------------------------------------------------------------------------

// Directory order as the search gives it, whatever that is.
std::vector<std::string> SearchOrder() {
  std::vector<std::string> names;
  // The record carries the search from FindFirst to FindNext, so the same one must be passed on. A
  // nonzero result ends the loop.
  platform::dos::SearchRec r;
  for (int e = platform::dos::FindFirst("*.MOD", platform::dos::attr::AnyFile, r); e == 0;
       e = platform::dos::FindNext(r))
    names.push_back(r.name);
  return names;
}

// The mixed-case extensions must all match *.MOD while NOTES.TXT must not. The expected order
// comes from a separate search, so the test doesn't depend on how the directory is sorted.
TEST(Playlist, NextGoesThroughTheDirectoryAndWrapsAround) {
  TempDir dir;
  dir.Put("b.mod", NamedModule("bee"));
  dir.Put("A.MOD", NamedModule("ay"));
  dir.Put("C.Mod", NamedModule("sea"));
  dir.Put("NOTES.TXT", {'x'});
  RunOptions o;
  o.device = std::make_shared<FakeDevice::Log>();
  RunMusic(dir, o, [&] {
    const std::vector<std::string> order = SearchOrder();
    ASSERT_EQ(order.size(), 3u);
    music::StartMusic();
    std::vector<std::string> seen{S().ModuleSearch.name};
    // Four steps from the first of three modules pass the end of the directory and reach the
    // second one again.
    for (int i = 0; i < 4; ++i) {
      music::NextModule();
      seen.push_back(S().ModuleSearch.name);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{order[0], order[1], order[2], order[0], order[1]}));
    // Each start played the module just found.
    EXPECT_EQ(o.device->opens.size(), 5u);
    // Each step closes the running stream before opening another; the fifth is still open at this
    // point.
    EXPECT_EQ(o.device->closes, 4);
  });
}

TEST(Playlist, TheEndOfASongStartsTheNextAtTheNextPoll) {
  TempDir dir;
  dir.Put("A.MOD", NamedModule("first", 1, 3));  // 3.84 s
  dir.Put("B.MOD", NamedModule("second", 2, 3));
  // No device is given, so the emulated clock moves the song and Elapse decides when it ends.
  RunMusic(dir, {}, [&] {
    music::StartMusic();
    ASSERT_EQ(S().ModuleTitle, Title("first"));
    Elapse(3000);
    music::PollMusic();
    EXPECT_EQ(S().PlayerState.Ended, 0);
    EXPECT_EQ(S().ModuleTitle, Title("first"));
    Elapse(1000);
    music::PollMusic();  // sees the end, starts the next
    // PlayerState is what the poll read before it started the next module, so it still shows the
    // end of the old one. It takes another poll to show the new song.
    EXPECT_EQ(S().PlayerState.Ended, 1);
    EXPECT_EQ(S().ModuleTitle, Title("second"));
    music::PollMusic();
    EXPECT_EQ(S().PlayerState.Ended, 0);
    EXPECT_EQ(S().PlayerState.Position, 0);
    // A long wait is caught up over the next polls.
    Elapse(8000);
    // The second song lasts 2 x 3.84 = 7.68 s, so 8 s passes its end but would not also finish the
    // first one.
    for (int i = 0; i < 3; ++i) music::PollMusic();
    EXPECT_EQ(S().ModuleTitle, Title("first"));  // round again
  });
}

TEST(Playlist, OneModuleStartsAgainAfterItsEndAndOnNext) {
  TempDir dir;
  dir.Put("ONLY.MOD", NamedModule("only", 1, 3));
  RunOptions o;
  o.device = std::make_shared<FakeDevice::Log>();
  RunMusic(dir, o, [&] {
    music::StartMusic();
    // With a device, time advances by the samples it pulls, not by the clock: 30000 samples are 5
    // s at 6000 a second, more than the song's 3.84 s.
    std::vector<int16_t> buf(6000 * 5);
    o.device->render(buf.data(), buf.size());  // past its end
    music::PollMusic();
    // The search wraps round to the same file, which is opened a second time rather than left
    // ended.
    EXPECT_EQ(o.device->opens.size(), 2u);
    EXPECT_EQ(S().ModuleSearch.name, "ONLY.MOD");
    music::PollMusic();
    EXPECT_EQ(S().PlayerState.Ended, 0);
    music::NextModule();
    EXPECT_EQ(o.device->opens.size(), 3u);
    EXPECT_EQ(S().ModuleSearch.name, "ONLY.MOD");
  });
}

TEST(Playlist, ForwardAndBackStepThroughTheSong) {
  TempDir dir;
  dir.Put("A.MOD", NamedModule("first", 3, 3));
  dir.Put("B.MOD", NamedModule("second", 3, 3));
  RunMusic(dir, {}, [&] {
    music::StartMusic();
    ASSERT_EQ(S().SongLength, 3);
    Elapse(1000);
    music::PollMusic();
    ASSERT_EQ(S().PlayerState.Position, 0);
    // Without progress inside the position, the return to row 0 below would prove nothing.
    ASSERT_GT(S().PlayerState.RowOffset, 0);
    // Back at position 0 starts it from its first row.
    music::StepBack();
    // The step moves the player; PlayerState shows the new place after a poll, hence a poll before
    // each check.
    music::PollMusic();
    EXPECT_EQ(S().PlayerState.Position, 0);
    EXPECT_EQ(S().PlayerState.RowOffset, 0);
    music::StepForward();
    music::PollMusic();
    EXPECT_EQ(S().PlayerState.Position, 1);
    Elapse(500);
    music::StepForward();
    Elapse(500);
    music::PollMusic();
    EXPECT_EQ(S().PlayerState.Position, 2);
    // The step puts the song at row 0, so just the 500 ms after it count: 25 ticks of 20 ms make 8
    // full rows of 3 ticks. RowOffset counts bytes, 16 for a row of four 4-byte cells, giving 128.
    EXPECT_EQ(S().PlayerState.RowOffset, 8 * 16);  // 25 ticks in at speed 3
    music::StepBack();
    music::PollMusic();
    EXPECT_EQ(S().PlayerState.Position, 1);
    music::StepForward();
    music::PollMusic();
    // Forward from the last position moves to the next module.
    music::StepForward();
    // The header is read as the module starts, so the title is already new before the poll; the
    // position is not.
    EXPECT_EQ(S().ModuleTitle, Title("second"));
    music::PollMusic();
    EXPECT_EQ(S().PlayerState.Position, 0);
  });
}

TEST(Playlist, AfterStopBackAndForwardDoNothingAndPlayRestarts) {
  TempDir dir;
  dir.Put("A.MOD", NamedModule("first", 1, 3));
  dir.Put("B.MOD", NamedModule("second", 1, 3));
  RunOptions o;
  o.device = std::make_shared<FakeDevice::Log>();
  RunMusic(dir, o, [&] {
    music::StartMusic();
    music::StopMusic();
    EXPECT_TRUE(S().MusicStopped);
    EXPECT_EQ(o.device->closes, 1);
    // A seek clears the device's queue, so an unchanged count shows that neither step reached the
    // player.
    int clears = o.device->clears;
    music::StepForward();  // would leave the one-position song
    music::StepBack();
    music::PollMusic();  // Ended is 1, but stopped: stays
    EXPECT_EQ(o.device->clears, clears);
    EXPECT_EQ(S().ModuleTitle, Title("first"));
    EXPECT_EQ(o.device->opens.size(), 1u);
    music::RestartModule();
    EXPECT_FALSE(S().MusicStopped);
    EXPECT_EQ(S().ModuleTitle, Title("first"));
    // Restarting opens a new stream, because stopping closed the first one.
    ASSERT_EQ(o.device->opens.size(), 2u);
    music::PollMusic();
    EXPECT_EQ(S().PlayerState.Ended, 0);
    EXPECT_EQ(S().PlayerState.Position, 0);
  });
}

TEST(Playlist, ChangingTheRateRestartsTheSongAtTheNewRate) {
  TempDir dir;
  dir.Put("A.MOD", NamedModule("first", 3, 3));
  RunOptions o;
  o.device = std::make_shared<FakeDevice::Log>();
  RunMusic(dir, o, [&] {
    S().SoundRate = 6000;
    music::StartMusic();
    // The first round asks for the rate already in use, which must restart the song as well.
    for (int16_t rate : {6000, 18000}) {
      // Five seconds at the current rate, whatever it is: past 3.84 s and short of 7.68 s, so the
      // song is in position 1.
      std::vector<int16_t> buf(o.device->opens.back() * 5);
      o.device->render(buf.data(), buf.size());
      music::PollMusic();
      ASSERT_EQ(S().PlayerState.Position, 1);
      // A marker that reading the header again would overwrite.
      S().ModuleTitle = "changed";  // not read again
      music::ChangeSoundRate(rate);
      EXPECT_EQ(S().SoundRate, rate);
      EXPECT_EQ(o.device->opens.back(), rate);
      EXPECT_EQ(S().ModuleTitle, "changed");
      music::PollMusic();
      EXPECT_EQ(S().PlayerState.Position, 0);
    }
    EXPECT_EQ(o.device->opens, (std::vector<int>{6000, 6000, 18000}));
  });
}

TEST(Playlist, ASilentRunReadsTitlesAndMovesOnlyWhenAsked) {
  TempDir dir;
  dir.Put("A.MOD", NamedModule("first", 2, 3));
  dir.Put("B.MOD", NamedModule("second", 2, 3));
  RunOptions o;
  o.params = {"/SILENT"};
  o.device = std::make_shared<FakeDevice::Log>();
  RunMusic(dir, o, [&] {
    music::StartMusic();
    EXPECT_EQ(S().ModuleTitle, Title("first"));
    // Far beyond the song's 7.68 s, so a clock-driven player would have ended it.
    Elapse(60000);
    music::PollMusic();
    EXPECT_EQ(S().PlayerState.Ended, 0);  // never ends by itself
    EXPECT_EQ(S().ModuleTitle, Title("first"));
    // From position 0 of two, this reaches the last position and stays in the module; the next
    // step leaves it.
    music::StepForward();
    music::PollMusic();
    EXPECT_EQ(S().ModuleTitle, Title("first"));
    music::StepForward();  // past the end
    EXPECT_EQ(S().ModuleTitle, Title("second"));
    music::NextModule();
    EXPECT_EQ(S().ModuleTitle, Title("first"));
    music::ChangeSoundRate(18000);
    EXPECT_EQ(S().SoundRate, 18000);
    EXPECT_TRUE(o.device->opens.empty());
  });
}

TEST(Playlist, AModuleThatCannotBePlayedIsPassedAfterAPlayingOne) {
  TempDir dir;
  dir.Put("A.MOD", NamedModule("first", 1, 3));
  // Thirty bytes fill the title but end before the length bytes, so the title reads as twenty j
  // and the length as 26.
  dir.Put("B.MOD", std::vector<uint8_t>(30, 'j'));  // no module
  dir.Put("C.MOD", NamedModule("third", 1, 3));
  RunMusic(dir, {}, [&] {
    music::StartMusic();
    Elapse(4000);
    music::PollMusic();
    EXPECT_EQ(S().ModuleTitle, std::string(20, 'j'));
    EXPECT_EQ(S().SongLength, 26);
    // A failed start leaves the player's ended status at 1 from the song before, and that makes
    // this poll move on.
    music::PollMusic();  // still ended: on to the next
    EXPECT_EQ(S().ModuleTitle, Title("third"));
    music::PollMusic();
    EXPECT_EQ(S().PlayerState.Ended, 0);
  });
}

// The counterpart of the case above: nothing has played yet, so the ended status is still 0 and
// polling has no end to react to, however long the wait. Restarting tries the same file and
// changes nothing; only an explicit next gets past it.
TEST(Playlist, AtStartAModuleThatCannotBePlayedWaitsForNext) {
  TempDir dir;
  dir.Put("A.MOD", std::vector<uint8_t>(30, 'j'));
  dir.Put("B.MOD", NamedModule("second", 1, 3));
  RunMusic(dir, {}, [&] {
    music::StartMusic();
    Elapse(10000);
    music::PollMusic();
    music::PollMusic();
    EXPECT_EQ(S().ModuleSearch.name, "A.MOD");
    music::RestartModule();  // the same one again
    music::PollMusic();
    EXPECT_EQ(S().ModuleSearch.name, "A.MOD");
    music::NextModule();
    EXPECT_EQ(S().ModuleTitle, Title("second"));
  });
}

}  // namespace

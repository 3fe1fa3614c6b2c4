// The desktop toolkit shared by both programs: start-up, pointer and input,
// panels and buttons, boxes, screen saving to a swap file, the older window
// style. Plain procedures over program-wide state, immediate-mode controls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/graph.h"

namespace toolkit {

using Text = std::string;  // code page 437 bytes, at most 255

// --- Shared state ------------------------------------------------------------
// What the programs read and set: the shared toolkit variables and results,
// then the toolkit's settings a program may change. The toolkit's own
// bookkeeping lives apart (toolkit/internal.h), out of the programs' reach.
struct State {
  int16_t PointerX = 320, PointerY = 240;
  bool LeftButton = false, RightButton = false;
  bool MousePresent = false;
  bool DriverPointer = false;
  bool PointerVisible = false;
  uint8_t LastKey = 0;
  bool EscPressed = false, HelpPressed = false, QuitPressed = false;
  bool ButtonClicked = false;
  bool DialogResult = false;
  bool DialogCancelled = false;
  bool WithCloseBox = false;
  bool ClockOn = true;
  platform::graph::Image IconImage;  // one 32x32 picture (520 bytes)
  platform::graph::Image SavedArea;  // the screen under the open box
  uint16_t SavedAreaSize = 0;

  // The shortcut, the keyboard pointer and the clock, as programs tune them.
  uint8_t Hotkey = 0;
  bool HotkeyUsed = false;
  int16_t KeyStep = 8;
  bool KeyboardHeld = false;
  bool DigitKeysFree = false;
  int ClockMinute = 61;

  Text CommandLine;  // parameters 1-5 joined by blanks, upper case
};
// The one instance (programs bind it as `tk`); ResetState gives a clean
// slate for a new run (the toolkit's own bookkeeping included).
State& S();
void ResetState();

// --- Start-up and helpers ------------------------------------------------------
void StartDesktop();
[[noreturn]] void ShutdownDesktop();
void SetColourRGB(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
bool FileExists(std::string_view name);
Text TrimRight(std::string_view text);
Text UpperCase(std::string_view text);

// GUI.INI, checked line by line; lines are already through TrimRight and a
// missing line is empty. ok is false at the first failed check.
struct DesktopSettings {
  bool ok = false;
  uint8_t red = 0, green = 0, blue = 0;  // colour 7, low bytes of lines 5-7
};
constexpr int kDesktopSettingsLines = 29;
DesktopSettings CheckDesktopSettings(const Text (&lines)[kDesktopSettingsLines]);
// The number of a GUI.INI line from character `from` (1-based): the first
// from-1 characters are a label. False when malformed (value is then 0).
bool SettingsNumber(std::string_view line, int from, long& value);

// --- Pointer and input ---------------------------------------------------------
void InitPointer();
void HidePointer();
void ShowPointer();
void PollInput();
void ReadButtons();
void FlushKeys();
void WaitPointer();
void ArrowPointer();
// Keys a screen takes later in its pass. Without a mouse driver `LastKey`
// lasts only until the next poll, and every check polls: the poll keeps the
// last of these keys it read until TakeKey takes it. Empty: none are kept.
void KeepKeys(std::string_view keys);
// Takes `key` if it is the pending one (`LastKey` with a mouse driver, the
// kept key without); a taken key reads as consumed ('*') in `LastKey`.
bool TakeKey(uint8_t key);

// --- Drawing primitives (callers hide the pointer) -------------------------------
void RaisedBevel(int x1, int y1, int x2, int y2);
void SunkenBevel(int x1, int y1, int x2, int y2);
void Groove(int x1, int y1, int x2, int y2);
void ShadowText(int x, int y, std::string_view text);
void ShadowTextShown(int x, int y, std::string_view text);
void DrawImage(int x, int y, const platform::graph::Image& image);

// --- Panels and buttons ------------------------------------------------------------
void DrawPanel(int x1, int y1, int x2, int y2, std::string_view title);
void RedrawPanelTitle(int x1, int y1, int x2, int y2, std::string_view title);
void CheckCloseBox(int x1, int y1);

enum ButtonState : int { Down = 0, Up = 1 };
void DrawTextButton(int x, int y, int state, std::string_view label);
void CheckTextButton(int x, int y, std::string_view label);
int HotkeyOffset(std::string_view label);

bool PressImageButton(int x, int y, int width, int height, int depth);
void CheckIconButton(int x, int y);

void DrawIconTile(int x, int y, std::string_view caption1, std::string_view caption2);
void CheckIconTile(int x, int y);

// --- Boxes ---------------------------------------------------------------------------
void MessageBox(std::string_view title, std::string_view l1, std::string_view l2, std::string_view l3);
void ConfirmBox(std::string_view title, std::string_view l1, std::string_view l2, std::string_view l3);
void YesNoCancelBox(std::string_view title, std::string_view l1, std::string_view l2, std::string_view l3,
                    std::string_view l4, std::string_view question);
void ProgressBox(std::string_view title, std::string_view l1, std::string_view l2, std::string_view l3);
void RestoreBoxArea();
void InfoBoxFrame(std::string_view title);
void RestoreInfoBoxArea();
void ErrorBox(std::string_view title, std::string_view l1, std::string_view l2, std::string_view l3);

// --- Screen-area saving ------------------------------------------------------------------
void SaveScreenToFile(int x1, int y1, int x2, int y2, std::string_view fileName);
void RestoreScreenFromFile(int x1, int y1, int x2, int y2, std::string_view fileName);

// --- Older window style ------------------------------------------------------------------
void DrawWindow(int x1, int y1, int x2, int y2, std::string_view title);
void DrawFlatButton(int x, int y, int state, std::string_view label);
void CheckFlatButton(int x, int y, std::string_view label);
void CheckCloseGadget(int x2, int y1);
// "Monday, 21st August 1995. "
Text DateLine(int dayOfWeek, int day, int month, int year);

}  // namespace toolkit

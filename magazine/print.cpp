// Printing the open article on LPT1 behind a three-line header.
#include "magazine/magazine.h"
#include "platform/dos.h"
#include "toolkit/toolkit.h"

namespace magazine {

namespace dos = platform::dos;

namespace {
constexpr int kCancelX = 280, kCancelY = 280;
constexpr const char* kCancel = "Cancel";
}  // namespace

Text PrintedLine(std::string_view line) { return Text(LookOf(line).Content); }

void PrintArticle() {
  auto& s = S();
  auto& tk = toolkit::S();
  toolkit::YesNoCancelBox("Print...", "Ready to send this", "document to printer.", "", "", "Are you sure?");
  if (!tk.DialogResult) return;

  tk.WithCloseBox = false;
  toolkit::ProgressBox("Printing", "", "Please Wait", "");
  toolkit::DrawTextButton(kCancelX, kCancelY, toolkit::Up, kCancel);
  toolkit::ShowPointer();

  bool failed = false;
  {
    // After the first failure nothing more reaches the printer; the error
    // is looked at once, at the end.
    dos::IoCheckOff off;
    dos::IoResult();
    dos::TextFile printer;
    printer.Assign("LPT1");
    printer.Rewrite();
    printer.WriteLine("Printed from Veltmoor " + s.IdentityLine);
    printer.WriteLine("Please refer to \"The Boring Legal Bit\" for legal info");
    printer.WriteLine("");
    for (int i = 1; i <= s.LineCount; ++i) {
      printer.WriteLine(PrintedLine(Line(i).View()));
      toolkit::PollInput();
      toolkit::CheckTextButton(kCancelX, kCancelY, kCancel);
      if (tk.ButtonClicked) break;
    }
    printer.WriteLine("\f");
    toolkit::RestoreBoxArea();
    if (printer.IsOpen()) printer.Close();
    failed = dos::IoResult() != 0;
  }
  if (failed) toolkit::MessageBox("Print Error...", "Printer not responding", "Check ON LINE and", "try again.");
}

}  // namespace magazine

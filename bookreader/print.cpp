// Printing the chapter on screen to the DOS printer device.
#include <string_view>

#include "bookreader/bookreader.h"
#include "platform/dos.h"
#include "toolkit/toolkit.h"

namespace bookreader {

namespace dos = platform::dos;

// ChapterText uses this too, so the copied text and the printed text are the same.
Text PrintedLine(std::string_view line) { return Text(LookOf(line).Content); }

void PrintTopic() {
  auto& tk = toolkit::S();
  toolkit::YesNoCancelBox("Print topic...", "Ready to print current", "topic to printer.", "", "", "Are you sure?");
  if (!tk.DialogResult) return;

  tk.WithCloseBox = false;
  toolkit::ProgressBox("Leafmere", "Printing topic", "", "Please Wait");

  bool failed = false;
  {
    dos::IoCheckOff unchecked;
    // Reading the result discards an error left from earlier, which would otherwise be taken for a
    // failure of Rewrite.
    dos::IoResult();
    dos::TextFile printer;
    printer.Assign("PRN");
    printer.Rewrite();
    failed = dos::IoResult() != 0;
    tk.DialogResult = false;

    const Chapter& chapter = S().Book.At(S().CurrentChapter);
    // All kChapterLines lines go out, blank ones included, until the first one that fails.
    for (int k = 1; k <= kChapterLines && !failed; ++k) {
      printer.WriteLine(PrintedLine(chapter.Line(k)));
      failed = dos::IoResult() != 0;
      toolkit::PollInput();
    }
    // A printer that did not open is not closed; an error in the close counts like one in a line.
    if (printer.IsOpen()) {
      printer.Close();
      if (dos::IoResult() != 0) failed = true;
    }
  }

  toolkit::RestoreBoxArea();
  if (failed) toolkit::MessageBox("Print File...", "Printer not responding", "Check ON LINE and", "try again.");
}

}  // namespace bookreader

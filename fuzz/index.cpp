// The magazine's section index files, fed as ARTICLES.VMX and REVIEWS.VMX of
// an otherwise complete issue: start-up loads one, the script selects rows,
// jumps to letters, scrolls, reloads through a tab and opens the entry it
// chose (its file name comes from the input). A run-time error is a normal
// end; a crash, a leak or undefined behaviour is a finding.
#include "fuzz/driver.h"
#include "magazine/magazine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzdrv::Scratch scratch("index-fuzz");
  scratch.Reset();
  fuzzdrv::WriteFile(scratch.dir / "ARTICLES.VMX", data, size);
  fuzzdrv::WriteFile(scratch.dir / "REVIEWS.VMX", data, size);

  using namespace fuzzdrv;
  std::vector<Step> steps;
  Append(steps, Click(kRowX, RowY(1)));
  Append(steps, Click(kRowX, RowY(10)));
  Append(steps, Click(LetterX('Z'), LetterY('Z')));
  Append(steps, Click(434 + 7, 287 + 7));  // down arrow
  Append(steps, Click(LetterX('B'), LetterY('B')));
  Append(steps, Click(kRowX, RowY(2)));
  Append(steps, Click(kViewX, kViewY));  // opens the entry, or a box says why not
  steps.push_back(KeyStep(27, 1));       // closes the viewer or the box
  steps.push_back(KeyStep(27, 1));
  Append(steps, Click(TabX(2), kTabY));
  Append(steps, Click(kRowX, RowY(3)));
  Append(steps, Click(kViewX, kViewY));
  steps.push_back(KeyStep(27, 1));

  platform::HostSettings settings = scratch.Settings();
  settings.dosParams = {"/SILENT"};
  Script script(steps);
  platform::Machine m(settings, &script);
  platform::ConnectHostPrinter(m);
  platform::RunProgram(m, magazine::Main);
  return 0;
}

// Magazine articles: the input is the article an index entry names. The
// script opens it in the viewer, scrolls by keys and arrows, prints it to a
// file sink, opens its screen shots (their names come from the input) and
// goes back. A run-time error is a normal end; a crash is a finding.
#include "fuzz/driver.h"
#include "magazine/magazine.h"
#include "platform/input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzdrv::Scratch scratch("article-fuzz");
  scratch.Reset();
  fuzzdrv::WriteFile(scratch.dir / "FIRST.TXT", data, size);

  using namespace fuzzdrv;
  namespace k = platform::keys;
  std::vector<Step> steps;
  Append(steps, Click(kRowX, RowY(1)));
  Append(steps, Click(kViewX, kViewY));
  steps.push_back(KeyStep(0, k::PgDn));
  steps.push_back(KeyStep(0, k::PgDn));
  steps.push_back(KeyStep(0, k::CtrlPgDn));
  steps.push_back(KeyStep(0, k::CtrlPgUp));
  steps.push_back(KeyStep(0, k::PgUp));
  Append(steps, Click(537 + 7, 332 + 7));    // line down
  Append(steps, Click(537 + 7, 78 + 7));     // line up
  Append(steps, Click(154 + 30, 362 + 20));  // Print
  steps.push_back(KeyStep('Y'));
  steps.push_back(KeyStep(13, 28));         // a box after printing, if any
  Append(steps, Click(373 + 40, 382 + 8));  // View Screen Shots..., when listed
  for (int i = 0; i < 16; ++i) steps.push_back(KeyStep(' ', 57));
  steps.push_back(KeyStep(27, 1));
  steps.push_back(KeyStep(27, 1));

  platform::HostSettings settings = scratch.Settings();
  settings.dosParams = {"/SILENT"};
  Script script(steps);
  platform::Machine m(settings, &script);
  platform::ConnectHostPrinter(m);
  platform::RunProgram(m, magazine::Main);
  return 0;
}

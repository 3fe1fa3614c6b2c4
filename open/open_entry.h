// --open=ENTRY for both programs: the host looks the entry up with the
// program's own reader, then gives the clicks a user would give on the
// first screen to reach it (platform::HostStep), so the program sees
// nothing but a quick reader. Linked into the programs' hosts only.
#pragma once

#include <string>

#include "platform/host/settings.h"

namespace opening {

// veltmoor --open=BRICKCOD: the article whose index line names BRICKCOD.TXT,
// in the first section that lists it: its tab, its row (scrolled to with the
// wheel, or a letter button without one), View.
std::string OpenArticle(platform::HostSettings& settings, const std::string& entry);

// leafmere --open=001 opens BOOK.001 as "leafmere 001" does; --open=001:3
// then presses the heading of its third chapter.
std::string OpenBook(platform::HostSettings& settings, const std::string& entry);

}  // namespace opening

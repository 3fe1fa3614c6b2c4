// The desktop's file chooser the host start may ask for: the page has no
// desktop behind it (its own Open controls choose the data), so the portal
// is never there to answer.
#include "platform/host/chooser.h"

namespace platform {

ChooserResult AskPortal(const std::string& /*prompt*/, const std::map<std::string, std::string>& /*env*/,
                        const std::vector<FileFilter>& /*filters*/) {
  return {};
}

}  // namespace platform

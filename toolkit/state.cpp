// The toolkit's program-wide state, one instance per process; each run of a
// program starts from a fresh one.
#include "toolkit/toolkit.h"

namespace toolkit {

namespace {
State& Instance() {
  static State state;
  return state;
}
}  // namespace

State& S() { return Instance(); }

void ResetState() { Instance() = State{}; }

}  // namespace toolkit

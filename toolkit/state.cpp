// The toolkit's program-wide state, one instance per process; each run of a
// program starts from a fresh one.
#include "toolkit/internal.h"
#include "toolkit/toolkit.h"

namespace toolkit {

namespace {
State& Instance() {
  static State state;
  return state;
}
detail::Internal& InternalInstance() {
  static detail::Internal state;
  return state;
}
}  // namespace

State& S() { return Instance(); }
detail::Internal& detail::Own() { return InternalInstance(); }

void ResetState() {
  Instance() = State{};
  InternalInstance() = detail::Internal{};
}

}  // namespace toolkit

// The magazine's program-wide state, one instance; each run starts afresh.
#include "magazine/magazine.h"

namespace magazine {

namespace {
State& Instance() {
  static State state;
  return state;
}
}  // namespace

State& S() { return Instance(); }

void ResetState() { Instance() = State{}; }

IndexEntry& Entry(int k) { return (*Instance().IndexTable)[static_cast<size_t>(k - 1)]; }

LineSlot& Line(int k) { return *Instance().LineStore[static_cast<size_t>(k - 1)]; }

}  // namespace magazine

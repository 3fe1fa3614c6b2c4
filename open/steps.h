// What both programs' --open needs: the entry read on a quiet machine of
// its own, and the user's steps that reach it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/host/settings.h"

namespace opening {

using platform::HostStep;
using Kind = platform::HostStep::Kind;

// Runs the reading on a machine of its own over the same data location; a
// run-time error of the reader is a file that cannot be read.
bool ReadOnMachine(const platform::HostSettings& settings, const std::function<void()>& read);
void Click(std::vector<HostStep>& steps, int x, int y);
// Notches a driver can hold at once are few; larger turns go in parts.
void Wheel(std::vector<HostStep>& steps, int notches);
// Why the steps cannot be given (empty: they can).
std::string CheckPointer(const platform::HostSettings& settings);

}  // namespace opening

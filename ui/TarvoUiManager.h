#pragma once

// The window-control library's manager hook: the program installs it once at
// start-up. This layer only records the arguments it was installed with.

#include <optional>
#include <utility>

// Installs the hook with its two arguments (the program passes 0 and 1).
void TarvoUiInstallHook(int first, int second);
// The arguments of the last installation; none before the first.
std::optional<std::pair<int, int>> TarvoUiHookArguments();
// Forgets the installation (for tests).
void TarvoUiResetHook();

/*
 * Keeps the last installation's arguments in one file-local optional, which resetting empties.
 */
#include "TarvoUiManager.h"

namespace {
std::optional<std::pair<int, int>> sHook;
}

void TarvoUiInstallHook(int first, int second) { sHook = std::make_pair(first, second); }
std::optional<std::pair<int, int>> TarvoUiHookArguments() { return sHook; }
void TarvoUiResetHook() { sHook.reset(); }

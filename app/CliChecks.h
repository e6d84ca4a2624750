#pragma once

// Checks of option values whose messages say plainly what is wrong.

#include <CLI/CLI.hpp>

namespace tarvis {

// A finite number greater than 0: "--pixel-size: "0" is not a number greater than 0".
CLI::Validator const& Positive();
// A finite number of 0 or more.
CLI::Validator const& NotNegative();

} // namespace tarvis

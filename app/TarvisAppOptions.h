#pragma once

// The command line of TarvisApp: TarvisApp [PROJECT] [--photo ID] [--screenshot FILE].

#include <optional>
#include <string>
#include <vector>

namespace tarvis {

struct TarvisAppOptions {
    std::string project;
    std::optional<unsigned int> photo;
    std::string screenshot; // empty: run with a window
    bool help = false;
    bool version = false;
};

// The usage text.
std::string TarvisAppUsage();

// Reads the arguments after the program name (Qt has taken its own). False,
// with the reason in error, for wrong usage.
bool ParseTarvisAppOptions(std::vector<std::string> const& args, TarvisAppOptions* options, std::string* error);

// True when the arguments ask for a screenshot (looked at before Qt starts, to
// choose the platform).
bool WantsScreenshot(int argc, char** argv);

} // namespace tarvis

#pragma once

// tarvis add: a photo added to a project (made when it does not exist yet):
// its image, camera and reseau, so that the other commands and the window can
// work on it. Takes its options, writes its report to out and its messages to
// err, and returns the exit code of Commands.h.

#include <iosfwd>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace tarvis {

struct AddOptions {
    std::string project;
    std::string image;
    unsigned int number = 0; // 0: the first free number
    std::string comment;
    unsigned int camera = 0; // a camera of the system camera file; 0: none
    std::string reseau;      // an analog photo's reseau file
    bool digital = false;    // a digital photo, its camera entry...
    std::string entry; // ..."NAME" or "NAME:SUBID" of the digital-camera reseau file; empty: by image size
    bool dryRun = false;
    bool force = false; // save over a project that had read errors
    bool json = false;
};

int RunAdd(AddOptions const& options, std::ostream& out, std::ostream& err);

struct AddCommand {
    AddOptions options;
    CLI::App* command = nullptr;
};

void AddAddCommand(CLI::App& app, AddCommand& command);
// The exit code when add was given; nullopt for another command.
std::optional<int> RunAddCommand(AddCommand& command, std::ostream& out, std::ostream& err);

} // namespace tarvis

#pragma once

// tarvis add: a photo added to a project (made when it does not exist yet):
// its image, camera and reseau, so that the other commands and the window can
// work on it. Takes its options, writes its report to out and its messages to
// err, and returns the exit code of Commands.h.

#include "Raster.h"

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <optional>
#include <string>

class KaPhoto;
class KaProject;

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

// What adding a photo made.
struct AddedPhoto {
    KaPhoto* photo = nullptr; // in the project
    std::string name;         // the image's name as the photo keeps it
    RasterFileInfo image;
    nlohmann::json camera;    // number, name, c; null without camera
    nlohmann::json reseau;    // file and found, or entry and subId; null without
    bool oriented = false;    // a digital photo, oriented by its camera entry
    bool reseauFound = true;  // the reseau file of an analog photo was found
};

// Adds the photo of options.image to the project that options.project names
// (the file is neither read nor written) and marks it changed. Throws
// ProjectFailure ("FILE: ...") or ProjectUsage for what is refused, leaving the
// project as it was; a reseau file not found is a warning on err.
AddedPhoto AddPhotoToProject(KaProject& project, AddOptions const& options, std::ostream& err);
// True when exactly one entry of the project's digital-camera reseau file has
// the size of the image: add it as a digital photo.
bool IsDigitalCameraImage(KaProject const& project, std::string const& image);

struct AddCommand {
    AddOptions options;
    CLI::App* command = nullptr;
};

void AddAddCommand(CLI::App& app, AddCommand& command);
// The exit code when add was given; nullopt for another command.
std::optional<int> RunAddCommand(AddCommand& command, std::ostream& out, std::ostream& err);

} // namespace tarvis

#pragma once

// The project commands of the tarvis program: info (what a project holds),
// reseau (the interior orientation of a scanned photo from its measured reseau
// crosses), convert (positions between the coordinate systems of a photo) and
// define (a rectification transform from control points or lines).
// Each takes its options, writes its report to out and its messages to err, and
// returns the exit code of Commands.h.

#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

class KaProject;

namespace CLI {
class App;
}

namespace tarvis {

struct PointFile;

struct InfoOptions {
    std::string project;
    bool json = false;
};

struct ReseauOptions {
    std::string project;
    unsigned int photo = 0;
    std::string crosses;      // point file of pixel positions numbered as the reseau crosses
    std::string columns;      // empty: number,X,Y
    std::string type = "auto"; // helmert, affine, projective, polynomial or auto (the distribution's choice)
    std::optional<double> limit; // remove crosses beyond this residual [mm]; 0: 3 x the mean error
    bool dryRun = false;
    bool force = false; // save over a project that had read errors
    bool json = false;
};

struct ConvertOptions {
    std::string project;
    unsigned int photo = 0;
    std::string from; // pixel, pre, image or corrected
    std::string to;
    std::string points;
    std::string columns; // empty: by file kind
    std::string output;  // empty: standard output
    bool force = false;  // convert although the project had read errors
    bool json = false;   // the points as JSON instead of their file layout
};

struct DefineOptions {
    std::string project;
    unsigned int photo = 0;
    std::string imagePoints;     // the measured points: pixel positions, or mm with pointsIn "image"
    std::string columns;         // of the image points; empty: number,X,Y
    std::string control;         // their object coordinates (number,X,Y,Z)...
    std::string controlColumns;  // empty: number,X,Y,Z for .coo, number,X,Y else
    std::string lines;           // ...or a lines file
    std::string type = "projective"; // projective, affine or helmert
    bool reject = false;
    std::string rejectRule;     // as fit --reject: empty or "snooping", "rms", "DX,DY"
    std::string region;         // "L,B,R,T" in the system of the image points
    std::string regionFile;     // a point file of the region's corners, in that system
    std::string pointsIn = "pixel"; // pixel or image
    std::string name;           // of the transform
    bool dryRun = false;
    bool force = false; // save over a project that had read errors
    bool json = false;
};

int RunInfo(InfoOptions const& options, std::ostream& out, std::ostream& err);
int RunReseau(ReseauOptions const& options, std::ostream& out, std::ostream& err);
int RunConvert(ConvertOptions const& options, std::ostream& out, std::ostream& err);
int RunDefine(DefineOptions const& options, std::ostream& out, std::ostream& err);

// The four commands on the program's command line.
struct ProjectCommands {
    InfoOptions info;
    ReseauOptions reseau;
    ConvertOptions convert;
    DefineOptions define;
    CLI::App* infoCommand = nullptr;
    CLI::App* reseauCommand = nullptr;
    CLI::App* convertCommand = nullptr;
    CLI::App* defineCommand = nullptr;
};

void AddProjectCommands(CLI::App& app, ProjectCommands& commands);
// The exit code of the one of them that was given; nullopt for another command.
std::optional<int> RunProjectCommands(ProjectCommands& commands, std::ostream& out, std::ostream& err);

// What the project commands share.

// A message that ends a command: "FILE: ..." or "FILE:LINE: ...".
struct ProjectFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A wrong option value found while a command runs: "--option: ...", exit code 2.
struct ProjectUsage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The points of a command's input file in the columns an option gives (empty:
// by the kind of file). A column list that is none is wrong usage
// (ProjectUsage naming the option); a file with read errors ends the command
// (ProjectFailure "FILE: has read errors; nothing was <done>").
PointFile ReadInputPoints(std::string const& path, std::string const& columns, char const* option,
                          char const* done, std::ostream& err);

// A project read for a command, with what its reading reported.
struct LoadedProject {
    std::unique_ptr<KaProject> project;
    std::string path;
    int errors = 0;  // read errors
    int skipped = 0; // unknown entries passed over (they would be lost by saving)
    int firstLine = 0; // the line of the first of them
};

// Reads a project file: the system camera and reseau files come from the
// current folder or, where they are not, from the project's folder; reseau files
// the photos name are also looked for beside the project. Every read error and
// skipped entry goes to err as "FILE:LINE: ...". Throws ProjectFailure for a file
// that cannot be read or is no project file.
LoadedProject LoadProjectFile(std::string const& path, std::ostream& err);

// A new project for a file that does not exist yet, with the system camera
// and reseau files as LoadProjectFile finds them.
LoadedProject NewProjectFile(std::string const& path);
// Reads the reseau files the photos name that the project has not found yet,
// beside the project as LoadProjectFile does.
void ReadPhotoReseauFiles(KaProject& project, std::string const& path);
// Why a project read with errors must not be saved over; empty when it may.
std::string WhyNotSave(LoadedProject const& loaded);
// A file's name as a project keeps it: relative to the project's folder when
// the file lies below it, else absolute.
std::string ProjectRelative(std::string const& path, std::string const& project);

} // namespace tarvis

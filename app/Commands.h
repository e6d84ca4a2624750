#pragma once

// The commands of the tarvis program. Each takes its options, writes its report to
// out and its messages to err, and returns the exit code.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace tarvis {

// The exit codes of every command.
enum ExitCode : int { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

struct CheckOptions {
    std::vector<std::string> files;
    std::string columns; // empty: by file kind
};

struct FitOptions {
    std::string source;
    std::string target;
    std::string type = "auto";
    std::string columns;       // both files; empty: by file kind
    std::string sourceColumns; // empty: columns
    std::string targetColumns; // empty: columns
    bool first = false;        // a repeated point: take the first instead of refusing
    std::string region;        // "L,B,R,T"; empty: the box of the source points
    bool reject = false;       // remove blunders
    std::string rejectLimits;  // the rule: empty or "snooping", "rms" (three times the RMS of each
                               // axis) or the limits "DX,DY"
    std::string sourceUnits;   // unit names for the report; empty: mm for a reseau file, else unnamed
    std::string targetUnits;
    bool allowMirror = false; // fit a helmert transformation to mirrored points all the same
    bool progress = false;    // show the blunder removal on err (a terminal)
    std::string write;        // the transformation record goes here
    bool json = false;
};

struct UndistortOptions {
    std::string cameraFile;
    unsigned int camera = 0;
    std::string points;
    std::string columns = "number,X,Y";
    std::string output; // empty: standard output
    bool inverse = false;
};

struct TransformOptions {
    std::string record; // a transformation record written by fit --write
    std::string points;
    std::string columns; // empty: by file kind
    std::string output;  // empty: standard output
    bool inverse = false;
};

int RunCheck(CheckOptions const& options, std::ostream& out, std::ostream& err);
int RunFit(FitOptions const& options, std::ostream& out, std::ostream& err);
int RunUndistort(UndistortOptions const& options, std::ostream& out, std::ostream& err);
int RunTransform(TransformOptions const& options, std::ostream& out, std::ostream& err);

} // namespace tarvis

#pragma once

// tarvis construct: geometric constructions from measured points (object
// coordinates of a point file): a rectangle from three corners, the arc through
// three points, the closest approach of two spatial lines, the points at given
// distances from two points, and an axis-parallel line. Takes its options, writes
// its report to out and its messages to err, and returns the exit code of
// Commands.h.

#include <iosfwd>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace tarvis {

struct ConstructOptions {
    std::string points;
    std::string columns; // empty: number,X,Y,Z for .coo, number,X,Y else
    // Exactly one construction, its points named by number (or name):
    std::string rectangle; // "A,B,C": B the corner between the two sides
    std::string arc;       // "A,B,C": the arc from A through B to C
    std::string lines;     // "A,B,C,D": line A-B and line C-D
    std::string distances; // "A,DA,B,DB": the points DA from A and DB from B
    std::string ortho;     // "A,B": from A along the axis on which B lies farthest
    // Degrees: how far a rectangle's corner may be off a right angle (default 3), or
    // below which two lines count as parallel (default 1); negative: the default.
    double tolerance = -1.0;
    unsigned int number = 0; // the first new point's number; 0: after the largest of the file
    std::string output;      // the new points go here as a point file
    bool json = false;
};

int RunConstruct(ConstructOptions const& options, std::ostream& out, std::ostream& err);

struct ConstructCommand {
    ConstructOptions options;
    CLI::App* command = nullptr;
};

void AddConstructCommand(CLI::App& app, ConstructCommand& command);
// The exit code when construct was given; nullopt for another command.
std::optional<int> RunConstructCommand(ConstructCommand& command, std::ostream& out, std::ostream& err);

} // namespace tarvis

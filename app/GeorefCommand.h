#pragma once

// tarvis georef: one image fitted to ground control points and written as a
// georeferenced raster, without a project. Takes its options, writes its report
// to out and its messages to err, and returns the exit code of Commands.h.

#include <iosfwd>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace tarvis {

struct GeorefOptions {
    std::string image;
    // The points: pixel positions and map coordinates in two point files, or a .points file.
    std::string points;
    std::string control;
    std::string gcp;
    std::string columns;        // of the pixel positions; empty: number,X,Y
    std::string controlColumns; // empty: number,X,Y,Z for .coo, number,X,Y else
    std::string type = "projective"; // projective, affine or helmert
    bool reject = false;
    std::string rejectRule; // as fit --reject
    std::string output;
    double pixelSize = 0.0; // map units per output pixel; 0: the image's own resolution
    std::string resampling = "bilinear";
    bool antialias = false;
    int threads = 0; // 0: all cores
    std::string crs; // empty: the .points file's, if any
    long long maxPixels = 0;
    std::string writeGcp; // write the points as a .points file
    bool json = false;
};

int RunGeoref(GeorefOptions const& options, std::ostream& out, std::ostream& err);

struct GeorefCommand {
    GeorefOptions options;
    CLI::App* command = nullptr;
};

void AddGeorefCommand(CLI::App& app, GeorefCommand& command);
// The exit code when georef was given; nullopt for another command.
std::optional<int> RunGeorefCommand(GeorefCommand& command, std::ostream& out, std::ostream& err);

} // namespace tarvis

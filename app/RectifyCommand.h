#pragma once

// The rectification commands of the tarvis program: rectify (the planes of one
// photo), mosaic (several photos into one raster) and targets (how far known
// targets lie from their positions in a georeferenced raster). Each takes its
// options, writes its report to out and its messages to err, and returns the
// exit code of Commands.h.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tarvis {

// What rectify and mosaic share: the raster, the kernel and where things go.
struct RasterOptions {
    std::string project;
    std::string output;
    // At most one of the three; none: the native resolution of the planes.
    double pixelSize = 0.0; // object units per pixel
    std::string size;       // "WxH"
    double scale = 0.0;     // percent of the native resolution
    std::string resampling = "bilinear";
    bool antialias = false;
    std::string clipping = "normal";     // or "extent": each row filled between the border's outer crossings
    std::string compression = "deflate"; // of a GeoTIFF: deflate, lzw or none
    int deflateLevel = 3;                // 1 (fastest) to 9 (smallest)
    int threads = 0;                     // 0: all cores
    std::string crs;                     // "EPSG:N" or anything GDAL accepts
    std::string crsWkt;                  // a file holding the coordinate system as WKT
    std::vector<std::string> images;     // further folders searched for photo images
    long long maxPixels = 0;             // 0: only the memory limits
    bool noSave = false;
    bool json = false;
    bool progress = false; // a progress bar on err (for a terminal)
};

struct RectifyOptions : RasterOptions {
    unsigned int photo = 0;
    unsigned int trafo = 0; // 0: every active transform of the photo
};

struct MosaicOptions : RasterOptions {
    std::string photos;          // "1,3,4"; empty: every photo of the project
    unsigned int orthophoto = 0; // remake the mosaic of this orthophoto
    double maxAngle = -1.0;      // degrees; negative: the default (or the orthophoto's)
    std::string order;           // "3,1,4" or "3:1,1:2": these planes first, in this order
};

struct TargetsOptions {
    std::string raster;
    std::string points;
    std::string columns; // empty: number,X,Y,Z for .coo, number,X,Y else
    double window = 0.0; // half the search square in object units; 0: 0.2
    double limit = 0.0;  // largest distance accepted; 0: no limit
    bool json = false;
};

int RunRectify(RectifyOptions const& options, std::ostream& out, std::ostream& err);
int RunMosaic(MosaicOptions const& options, std::ostream& out, std::ostream& err);
int RunTargets(TargetsOptions const& options, std::ostream& out, std::ostream& err);

// The three commands on the program's command line.
struct RectifyCommands {
    RectifyOptions rectify;
    MosaicOptions mosaic;
    TargetsOptions targets;
    CLI::App* rectifyCommand = nullptr;
    CLI::App* mosaicCommand = nullptr;
    CLI::App* targetsCommand = nullptr;
};

void AddRectifyCommands(CLI::App& app, RectifyCommands& commands);
// The exit code of the one of them that was given; nullopt for another command.
// The progress bar goes to err when errIsTerminal.
std::optional<int> RunRectifyCommands(RectifyCommands& commands, bool errIsTerminal, std::ostream& out,
                                      std::ostream& err);

} // namespace tarvis

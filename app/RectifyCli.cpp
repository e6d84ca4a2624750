// The command-line options of rectify, mosaic and targets.

#include "CliChecks.h"
#include "RectifyCommand.h"

#include <CLI/CLI.hpp>

namespace tarvis {

namespace {

// Adds the options that rectify and mosaic share; each option writes straight into the given
// RasterOptions when the command line is parsed.
void AddRasterOptions(CLI::App* command, RasterOptions& o) {
    command->add_option("PROJECT", o.project, "The project file")->required();
    command->add_option("--output,-o", o.output, "The raster to write: .tif (GeoTIFF), .png or .jpg")
        ->required();
    // The pointers are kept so that the options can exclude each other below.
    auto* pixelSize = command->add_option("--pixel-size", o.pixelSize, "Object units per output pixel")
                          ->check(Positive());
    auto* size = command->add_option("--size", o.size, "The raster size WxH; the planes fit into it");
    auto* scale = command->add_option("--scale", o.scale, "Percent of the native resolution of the planes")
                      ->check(Positive());
    // Exactly one way of sizing the raster may be chosen: --pixel-size, --size or --scale, never
    // two of them together.
    pixelSize->excludes(size)->excludes(scale);
    size->excludes(scale);
    // capture_default_str shows the field's starting value in the help text as the default.
    command->add_option("--resampling", o.resampling, "nearest, bilinear or cubic")->capture_default_str();
    command->add_flag("--antialias", o.antialias,
                      "Average over the area of each output pixel when downsampling");
    command
        ->add_option("--clipping", o.clipping,
                     "normal (the pixels inside each plane's border) or extent (each row from the border's "
                     "leftmost to its rightmost crossing)")
        ->capture_default_str();
    command->add_option("--compression", o.compression, "Of a GeoTIFF: deflate, lzw or none")
        ->capture_default_str();
    // CLI11 rejects any level outside 1 to 9 while parsing, before the command runs.
    command
        ->add_option("--deflate-level", o.deflateLevel, "DEFLATE's effort: 1 (fastest) to 9 (smallest files)")
        ->check(CLI::Range(1, 9))
        ->capture_default_str();
    command->add_option("--threads", o.threads, "Workers (default: all cores)")
        ->check(NotNegative());
    auto* crs = command->add_option("--crs", o.crs,
                                    "The coordinate system of the object coordinates, e.g. EPSG:25832");
    auto* crsWkt = command->add_option("--crs-wkt", o.crsWkt, "A file holding the coordinate system as WKT");
    // The coordinate system may be given by name or as a WKT file, but not both.
    crs->excludes(crsWkt);
    command->add_option("--images", o.images, "A folder searched for the photo images (repeatable)");
    command->add_option("--max-pixels", o.maxPixels, "Refuse rasters of more pixels than this")
        ->check(NotNegative());
    command->add_flag("--no-save", o.noSave, "Leave the project file unchanged");
    command->add_flag("--json", o.json, "Print the report as JSON");
}

} // namespace

// Registers rectify, mosaic and targets on app and stores each subcommand's pointer in c;
// RunRectifyCommands later uses these pointers to find which of them was given, so it must be
// called after parsing.
void AddRectifyCommands(CLI::App& app, RectifyCommands& c) {
    c.rectifyCommand = app.add_subcommand(
        "rectify", "Rectify the planes of one photo into a georeferenced raster and add it to the project.");
    AddRasterOptions(c.rectifyCommand, c.rectify);
    // Only rectify needs a photo number; mosaic chooses its photos with --photos or --orthophoto.
    c.rectifyCommand->add_option("--photo", c.rectify.photo, "The photo number")->required();
    c.rectifyCommand->add_option("--trafo", c.rectify.trafo,
                                 "Only this transform of the photo (default: all its active ones)");

    c.mosaicCommand = app.add_subcommand(
        "mosaic",
        "Paint the planes of several photos into one georeferenced raster and add it to the project.");
    AddRasterOptions(c.mosaicCommand, c.mosaic);
    // An empty list stands for every photo, as the help text says.
    auto* photos = c.mosaicCommand->add_option("--photos", c.mosaic.photos,
                                               "Photo numbers, e.g. 1,3,4 (default: every photo)");
    auto* ortho = c.mosaicCommand->add_option("--orthophoto", c.mosaic.orthophoto,
                                              "Remake this orthophoto from its photos and planes");
    auto* angle = c.mosaicCommand
                      ->add_option("--max-angle", c.mosaic.maxAngle,
                                   "Largest angle between parallel planes [degrees] (default 9)")
                      ->check(CLI::Range(0.0, 180.0));
    // Remaking an orthophoto takes its photos from the orthophoto, so --photos and --max-angle
    // cannot be given with it.
    ortho->excludes(photos)->excludes(angle);
    c.mosaicCommand->add_option("--order", c.mosaic.order,
                                "The front-most planes first: photo numbers or PHOTO:PLANE, e.g. 3,1:2");

    // targets does not use the raster options: it reads a raster and a points file rather than a
    // project.
    c.targetsCommand = app.add_subcommand(
        "targets", "Find round targets in a georeferenced raster near their known coordinates and tell how "
                   "far they lie from them.");
    c.targetsCommand->add_option("RASTER", c.targets.raster, "A georeferenced raster")->required();
    c.targetsCommand->add_option("POINTS", c.targets.points, "The targets' coordinates (number X Y ...)")
        ->required();
    c.targetsCommand->add_option("--columns", c.targets.columns,
                                 "Point columns (default: number,X,Y,Z for .coo, number,X,Y else)");
    c.targetsCommand
        ->add_option("--window", c.targets.window,
                     "Half the side of the square searched, in object units (default 0.2)")
        ->check(Positive());
    // Without --limit, no distance makes the command fail.
    c.targetsCommand->add_option("--limit", c.targets.limit, "Fail when a target lies farther away than this")
        ->check(Positive());
    c.targetsCommand->add_flag("--json", c.targets.json, "Print the report as JSON");
}

// Runs whichever of the three subcommands was parsed and returns its exit code; nullopt means none
// of them was given, so the caller can try other command groups.
std::optional<int> RunRectifyCommands(RectifyCommands& c, bool errIsTerminal, std::ostream& out,
                                      std::ostream& err) {
    // A CLI11 App is true when it was parsed; the null check allows a call when AddRectifyCommands
    // was never run.
    if (c.rectifyCommand && *c.rectifyCommand) {
        // Progress is shown only on a terminal, and never with --json, so it does not mix into a
        // JSON report or into redirected messages.
        c.rectify.progress = errIsTerminal && !c.rectify.json;
        return RunRectify(c.rectify, out, err);
    }
    if (c.mosaicCommand && *c.mosaicCommand) {
        c.mosaic.progress = errIsTerminal && !c.mosaic.json;
        return RunMosaic(c.mosaic, out, err);
    }
    // targets has no progress setting.
    if (c.targetsCommand && *c.targetsCommand)
        return RunTargets(c.targets, out, err);
    return std::nullopt;
}

} // namespace tarvis

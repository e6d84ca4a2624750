// tarvis georef: an image fitted to ground control points and written as a
// georeferenced raster through the imaging layer.

#include "GeorefCommand.h"

#include "CliChecks.h"
#include "CliFiles.h"
#include "Commands.h"
#include "FitJob.h"
#include "GcpFile.h"
#include "ImagingRekt.h"
#include "PointInput.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <fmt/ostream.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace tarvis {

namespace {

using nlohmann::json;

// A bad option (exit code 2) or a job that cannot be done (1); the message is the whole line.
struct Usage : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Both are caught only in RunGeoref: Usage gives ExitUsage, Failure gives ExitFailed.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The fitted points: sources are (column, -row), so that pixel rows run
// upwards like map coordinates and a similarity can fit them.
struct Points {
    // sources and used start with the same points, (column, -row) by number. targets holds the map
    // coordinates under the same numbers. used serves PlanOutput's side test and the --write-gcp
    // output.
    KaPointList sources, targets, used;
    std::vector<std::string> labels; // by point number - 1, when not the number
    std::vector<int> disabled;       // lines of the .points rows switched off
    std::string sourceName, targetName;
    std::string crs; // of the .points file
};

// Turns a std::invalid_argument about --type or --reject into Usage, so it ends with exit code 2.
// It is called twice: once here to check, and again in RunGeoref to get the options.
FitOptions FitOptionsOf(GeorefOptions const& o) {
    try {
        return MatrixFitOptions(o.type, o.reject, o.rejectRule);
    } catch (std::invalid_argument const& e) {
        throw Usage(e.what());
    }
}

void CheckGeorefOptions(GeorefOptions const& o) {
    // Both sides are equal when --gcp and a point file are given together, or when neither is
    // given; either way it is rejected.
    if (o.gcp.empty() == (o.points.empty() && o.control.empty()))
        throw Usage("--gcp, or --points and --control: give one of them");
    if (o.gcp.empty() && (o.points.empty() || o.control.empty()))
        throw Usage("--points and --control: give both");
    // Called only for its exception; the options themselves are built again in RunGeoref.
    FitOptionsOf(o);
    Resampling kernel{};
    if (!ParseResampling(o.resampling, &kernel))
        throw Usage(fmt::format("--resampling: \"{}\" is not one of nearest, bilinear, cubic", o.resampling));
    // Written as !(>= 0) so NaN is rejected too. Zero passes and means the image's mean resolution
    // in PlanOutput.
    if (!(o.pixelSize >= 0.0) || !std::isfinite(o.pixelSize))
        throw Usage("--pixel-size: must be a positive number");
    if (o.threads < 0)
        throw Usage("--threads: must be 0 (all cores) or more");
    if (o.maxPixels < 0)
        throw Usage("--max-pixels: must be 0 (no limit) or more");
    if (o.output.empty())
        throw Usage("-o: the output raster is required");
    // Each input is compared with both outputs; empty paths (no --gcp, no --write-gcp) are passed
    // over.
    for (std::string const& in : {o.image, o.points, o.control, o.gcp})
        for (std::string const& written : {o.output, o.writeGcp})
            if (!in.empty() && !written.empty() && SameFile(in, written))
                throw Usage(fmt::format("{}: will not overwrite an input file", written));
}

// Fills p either from a .points file or by pairing two point files. Both ways give sources in
// (column, -row), so pixel rows run upwards.
void ReadPairs(GeorefOptions const& o, Points& p, std::ostream& err) {
    if (!o.gcp.empty()) {
        GcpFile file;
        if (!ReadGcpFile(o.gcp, file, err))
            throw Failure(fmt::format("{}: has errors; nothing was written", o.gcp));
        p.crs = file.crs;
        p.sourceName = p.targetName = o.gcp;
        // Numbers count every row, disabled ones included, so a point's number is its position in
        // the file's table.
        unsigned int number = 0;
        for (GroundControlPoint const& g : file.points) {
            ++number;
            if (!g.enabled) {
                p.disabled.push_back(g.line);
                continue;
            }
            p.sources.Add(new KaPoint(number, g.column, -g.row));
            p.used.Add(new KaPoint(number, g.column, -g.row));
            p.targets.Add(new KaPoint(number, g.mapX, g.mapY));
        }
        return;
    }
    PointFile pixels, map;
    bool clean = false;
    try {
        // The second ReadPoints comes before && clean, so the second file is read and its errors
        // reported even when the first failed.
        clean = ReadPoints(o.points, o.columns.empty() ? std::string("number,X,Y") : o.columns, pixels, err);
        clean = ReadPoints(o.control, o.controlColumns, map, err) && clean;
    } catch (std::invalid_argument const& e) {
        throw Usage(fmt::format("--columns: {}", e.what()));
    }
    if (!clean)
        throw Failure(fmt::format("{} and {}: read errors; nothing was written", o.points, o.control));
    // Flips the pixel Y to -Y, the same (column, -row) the .points path builds.
    for (KaPoint* q = pixels.points.First(); q; q = q->Next())
        q->y = -q->y;
    PointPairs pairs;
    if (!PairPoints(pixels, map, false, pairs, err))
        throw Failure(fmt::format("{} and {}: the points cannot be paired; nothing was written", o.points, o.control));
    p.sources = pairs.sources;
    p.targets = pairs.targets;
    p.used = pairs.used;
    // With pairing by name, each point's label is kept at its number - 1. The vector grows to the
    // largest number, and the gaps stay empty.
    if (pairs.byName)
        for (KaPoint const* q = pairs.sources.First(); q; q = q->Next()) {
            p.labels.resize(std::max<size_t>(p.labels.size(), q->GetId()));
            p.labels[q->GetId() - 1] = pairs.Label(*q);
        }
    p.sourceName = o.points;
    p.targetName = o.control;
}

// The inverse of a 3 x 3 matrix by its adjugate; empty when it is singular
// against the lengths of its rows and columns.
std::optional<Homography> Invert(Homography const& h) {
    // rows and cols are the products of the row and column lengths. For the identity both are 1,
    // and the determinant 1 is far above 1e-12. The entries below are the adjugate divided by the
    // determinant.
    auto const& m = h.m;
    double rows = 1.0, cols = 1.0;
    for (size_t i = 0; i < 3; ++i) {
        rows *= std::hypot(m[3 * i], m[3 * i + 1], m[3 * i + 2]);
        cols *= std::hypot(m[i], m[i + 3], m[i + 6]);
    }
    double const det = h.Determinant();
    if (!std::isfinite(det) || !(std::fabs(det) > 1e-12 * std::min(rows, cols)))
        return std::nullopt;
    Homography r;
    r.m = {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
           (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
           (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
    return r;
}

// The output raster: its size, georeferencing and the map of its pixels into the image.
struct Layout {
    int width = 0, height = 0;
    double pixelSize = 0.0;
    double left = 0.0, bottom = 0.0, right = 0.0, top = 0.0;
    GeoTransform geo;
    Homography outputToImage;
};

// Finds the map extent of the image, picks the pixel size and grid, and builds the map from output
// pixels back into image pixels for the resampler.
Layout PlanOutput(GeorefOptions const& o, RasterFileInfo const& image, KaTrafo2d const& trafo,
                  KaPointList const& used) {
    KaMatrix matrix(3, 3);
    trafo.BuildMatrix(&matrix);
    // The fit's matrix as a homography from (column, -row) to map coordinates.
    Homography const toMap = *Homography::FromKaMatrix(matrix); // (column, -row) -> map
    double const w = image.width, h = image.height;
    // The image corners in (column, -row), in order around the image so the area sum below works.
    std::array<std::array<double, 2>, 4> const corners{{{0.0, 0.0}, {w, 0.0}, {w, -h}, {0.0, -h}}};
    // The image must lie wholly on the side of the vanishing line where the points are.
    auto side = [&toMap](double x, double y) { return toMap.m[6] * x + toMap.m[7] * y + toMap.m[8]; };
    // The reference side is that of the first used point, or positive when there are none.
    double const sign = used.First() ? side(used.First()->x, used.First()->y) : 1.0;
    // A corner fails when its denominator has the other sign or is too close to zero. NaN fails
    // too, because of the !(...).
    for (auto const& [x, y] : corners)
        if (!(side(x, y) * sign > 1e-9 * std::fabs(sign)))
            throw Failure(fmt::format("{}: the vanishing line of the fitted projective transformation crosses the "
                                      "image, so part of it would lie at infinity; crop the image to the ground or "
                                      "use --type affine",
                                      o.image));
    Layout l;
    std::array<std::array<double, 2>, 4> mapped{};
    for (size_t i = 0; i < 4; ++i)
        toMap.Apply(corners[i][0], corners[i][1], &mapped[i][0], &mapped[i][1]);
    l.left = l.right = mapped[0][0];
    l.bottom = l.top = mapped[0][1];
    // The shoelace sum gives twice the signed area of the mapped image. With a 1000 x 500 image
    // covering 2000 x 1000 map units, |area| / 2 / (w * h) is 4, so the pixel size is 2.
    double area = 0.0;
    for (size_t i = 0; i < 4; ++i) {
        auto const& [x, y] = mapped[i];
        auto const& [nx, ny] = mapped[(i + 1) % 4];
        area += x * ny - nx * y;
        l.left = std::min(l.left, x), l.right = std::max(l.right, x);
        l.bottom = std::min(l.bottom, y), l.top = std::max(l.top, y);
    }
    // By default the output keeps the image's mean resolution.
    l.pixelSize = o.pixelSize > 0.0 ? o.pixelSize : std::sqrt(std::fabs(area) / 2.0 / (w * h));
    // The -1e-9 keeps a quotient such as 500.0000000002 from becoming 501 columns.
    double const cols = std::ceil((l.right - l.left) / l.pixelSize - 1e-9);
    double const rows = std::ceil((l.top - l.bottom) / l.pixelSize - 1e-9);
    // Written as !(...) so NaN also fails, and the limits keep the int casts below defined.
    if (!(cols >= 1.0 && rows >= 1.0 && cols <= INT_MAX && rows <= INT_MAX))
        throw Failure(fmt::format("{}: a raster of {:.0f} x {:.0f} pixels cannot be made; choose another --pixel-size",
                                  o.output, cols, rows));
    l.width = static_cast<int>(cols);
    l.height = static_cast<int>(rows);
    // The usual GDAL order: left edge, column step, rotation, top edge, rotation, row step
    // (negative, rows run downwards).
    l.geo.g = {l.left, l.pixelSize, 0.0, l.top, 0.0, -l.pixelSize};

    // Output pixel -> map relative to the raster's corner -> (column, -row) ->
    // image pixel. The corner is taken out first, so that large map coordinates
    // do not spoil the inverse.
    Homography local = toMap;
    // Subtracting left and top times the denominator row from the numerator rows gives mapX - left
    // and mapY - top under the same denominator.
    for (size_t k = 0; k < 3; ++k) {
        local.m[k] -= l.left * toMap.m[6 + k];
        local.m[3 + k] -= l.top * toMap.m[6 + k];
    }
    std::optional<Homography> const fromMap = Invert(local);
    if (!fromMap)
        throw Failure(fmt::format("{}: the fitted transformation is singular", o.image));
    // scale takes output pixel (i, j) to (i * pixelSize, -j * pixelSize) from the top-left corner.
    // flip turns (column, -row) into (column, row). The product follows the chain in the comment
    // above.
    Homography scale;
    scale.m = {l.pixelSize, 0.0, 0.0, 0.0, -l.pixelSize, 0.0, 0.0, 0.0, 1.0};
    Homography flip;
    flip.m = {1.0, 0.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, 1.0};
    l.outputToImage = flip * *fromMap * scale;
    return l;
}

// "rectify: disk full" with output out.tif becomes "out.tif: disk full". An empty error gets a
// general message; any other error passes unchanged.
std::string NameTheFile(std::string const& error, std::string const& output) {
    std::string const prefix = "rectify: ";
    if (error.rfind(prefix, 0) == 0)
        return output + ": " + error.substr(prefix.size());
    return error.empty() ? output + ": the raster could not be made" : error;
}

} // namespace

// Runs the steps in order: checks, image size, points, fit, layout, coordinate system,
// rectification, optional .points output and report. The image is read before any fitting, so a
// bad image costs nothing. Exceptions other than Usage and Failure are not caught here.
int RunGeoref(GeorefOptions const& o, std::ostream& out, std::ostream& err) {
    try {
        CheckGeorefOptions(o);
        RasterFileInfo image;
        std::string error;
        if (!ReadRasterInfo(o.image, &image, &error))
            throw Failure(error);
        Points p;
        ReadPairs(o, p, err);

        FitOptions fit = FitOptionsOf(o);
        fit.source = p.sourceName;
        fit.target = p.targetName;
        fit.sourceUnits = "px";
        fit.targetUnits = "map units";
        FitInput const input{p.sources, p.targets, p.used, [&p](KaPoint const& q) {
                                 size_t const i = q.GetId() - 1;
                                 return i < p.labels.size() ? p.labels[i] : std::to_string(q.GetId());
                             }};
        FitOutcome outcome;
        // FitPoints has already printed its reasons to err; only the outcome counts here.
        if (int const code = FitPoints(fit, input, outcome, err); code != ExitOk)
            throw Failure(fmt::format("{}: no raster was written", o.image));
        Layout const l = PlanOutput(o, image, outcome.Trafo(), p.used);

        RectifySettings settings;
        // The result is not checked again; CheckGeorefOptions has already accepted this text.
        ParseResampling(o.resampling, &settings.resampling);
        settings.antialias = o.antialias;
        settings.threads = o.threads;
        settings.maxPixels = o.maxPixels;
        settings.outputPath = o.output;
        // --crs wins over the .points file's line. An error names whichever of the two supplied
        // the text.
        std::string const crs = o.crs.empty() ? p.crs : o.crs;
        if (!crs.empty()) {
            std::string wkt, why;
            if (!CrsToWkt(crs, &wkt, &why))
                throw Failure(fmt::format("{}: {}", o.crs.empty() ? o.gcp : std::string("--crs"), why));
            settings.crs = wkt;
        }
        RectifyResult const result = RectifyImage(o.image, l.outputToImage, l.width, l.height, l.geo, settings);
        if (!result.ok)
            throw Failure(NameTheFile(result.error, o.output));

        if (!o.writeGcp.empty()) {
            GcpFile file;
            // The file gets the WKT made from the coordinate system, not the text as given.
            file.crs = settings.crs;
            // Point numbers of the points the fit rejected; those are written with enable 0.
            std::vector<unsigned int> const& rejected = outcome.Rejected();
            for (KaPoint const* s = p.used.First(); s; s = s->Next()) {
                KaPoint const* t = p.targets.Find(s->GetId(), 0);
                if (!t)
                    continue;
                bool const kept = std::find(rejected.begin(), rejected.end(), s->GetId()) == rejected.end();
                // The row is given as -s->y, rows downwards again. FormatGcpFile negates it back
                // when writing.
                file.points.push_back({t->x, t->y, s->x, -s->y, kept, 0});
            }
            if (!WriteOutputFile(o.writeGcp, FormatGcpFile(file), err))
                throw Failure(fmt::format("{}: the raster {} was written, the points were not", o.writeGcp, o.output));
        }

        if (o.json) {
            json report = {{"image", o.image},
                           {"imageWidth", image.width},
                           {"imageHeight", image.height},
                           {"fit", outcome.Json()},
                           {"disabledLines", p.disabled},
                           {"output", result.outputPath},
                           {"worldFile", result.worldFilePath},
                           {"width", result.width},
                           {"height", result.height},
                           {"bands", result.bands},
                           {"pixelSize", l.pixelSize},
                           {"extent", {l.left, l.bottom, l.right, l.top}},
                           {"geoTransform", l.geo.g},
                           {"crs", !settings.crs.empty()},
                           {"pixels", result.pixels},
                           {"gcpFile", o.writeGcp.empty() ? json() : json(o.writeGcp)}};
            out << report.dump(2) << '\n';
        } else {
            outcome.PrintText(out);
            if (!p.disabled.empty()) {
                std::string lines;
                for (int line : p.disabled)
                    lines += fmt::format("{}{}", lines.empty() ? "" : ", ", line);
                fmt::print(out, "Disabled: the points on line{} {} of {}\n", p.disabled.size() == 1 ? "" : "s", lines,
                           o.gcp);
            }
            // Two or four bands are reported as having alpha, so 4 bands print as "3 bands +
            // alpha".
            int const alpha = result.bands == 2 || result.bands == 4;
            fmt::print(out, "Raster:     {} x {} pixels, {} band{}{}, {}\n", result.width, result.height,
                       result.bands - alpha, result.bands - alpha == 1 ? "" : "s", alpha ? " + alpha" : "",
                       SampleTypeName(result.type));
            fmt::print(out, "Pixel size: {:.6g} map units{}\n", l.pixelSize,
                       o.pixelSize > 0.0 ? "" : " (the image's mean resolution)");
            fmt::print(out, "Extent:     {:.3f}, {:.3f} to {:.3f}, {:.3f}{}\n", l.left, l.bottom, l.right, l.top,
                       settings.crs.empty() ? "" : ", with its coordinate system");
            fmt::print(out, "Written:    {}{}{}\n", result.outputPath,
                       result.worldFilePath.empty() ? "" : fmt::format(" and {}", result.worldFilePath),
                       o.writeGcp.empty() ? "" : fmt::format("; the points to {}", o.writeGcp));
        }
        return ExitOk;
    } catch (Usage const& e) {
        fmt::print(err, "{}\n", e.what());
        return ExitUsage;
    } catch (Failure const& e) {
        fmt::print(err, "{}\n", e.what());
        return ExitFailed;
    }
}

// --gcp excludes --points and --control while parsing. CheckGeorefOptions also needs one of them
// to be given.
void AddGeorefCommand(CLI::App& app, GeorefCommand& c) {
    GeorefOptions& o = c.options;
    c.command = app.add_subcommand("georef", "Fit an image to ground control points and write it as a "
                                             "georeferenced raster; no project needed.");
    CLI::App* g = c.command;
    g->add_option("IMAGE", o.image, "The image (any raster GDAL reads)")->required();
    auto* points = g->add_option("--points", o.points, "Pixel positions of the points (number X Y; rows downwards)");
    auto* control = g->add_option("--control", o.control, "Map coordinates of the points (number X Y ...)");
    auto* gcp = g->add_option("--gcp", o.gcp, "A .points file (mapX,mapY,sourceX,sourceY,enable) instead");
    gcp->excludes(points)->excludes(control);
    g->add_option("--columns", o.columns, "Point columns of the pixel positions (default number,X,Y)");
    g->add_option("--control-columns", o.controlColumns,
                  "Point columns of the map coordinates (default: number,X,Y,Z for .coo, number,X,Y else)");
    g->add_option("--type", o.type, "projective, affine or helmert")->capture_default_str();
    g->add_option("--reject", o.rejectRule,
                  "Remove blunders: data snooping (the default), rms or the limits DX,DY, as fit does")
        ->expected(0, 1);
    g->add_option("--output,-o", o.output, "The raster to write: .tif (GeoTIFF), .png or .jpg")->required();
    g->add_option("--pixel-size", o.pixelSize, "Map units per output pixel (default: the image's mean resolution)")
        ->check(Positive());
    g->add_option("--resampling", o.resampling, "nearest, bilinear or cubic")->capture_default_str();
    g->add_flag("--antialias", o.antialias, "Average over the area of each output pixel when downsampling");
    g->add_option("--threads", o.threads, "Workers (default: all cores)")->check(NotNegative());
    g->add_option("--crs", o.crs, "The coordinate system of the map coordinates, e.g. EPSG:25832");
    g->add_option("--max-pixels", o.maxPixels, "Refuse rasters of more pixels than this")
        ->check(NotNegative());
    g->add_option("--write-gcp", o.writeGcp, "Also write the points as a .points file (rejected ones disabled)");
    g->add_flag("--json", o.json, "Print the report as JSON");
}

std::optional<int> RunGeorefCommand(GeorefCommand& c, std::ostream& out, std::ostream& err) {
    // nullopt when the georef subcommand was not chosen, so the caller can go on to other
    // commands.
    if (!c.command || !*c.command)
        return std::nullopt;
    // --reject may carry no value, so whether it appeared at all is taken from the parser's count.
    c.options.reject = c.command->count("--reject") > 0;
    return RunGeoref(c.options, out, err);
}

} // namespace tarvis

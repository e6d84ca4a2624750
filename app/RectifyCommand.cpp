/*
 * Turns the rectify and mosaic options into one rectification run and reports on it. RunRectify
 * and RunMosaic each pass a builder lambda that picks and orders the planes of an ImagingRekt.
 * RunRaster wraps that builder in a fixed order: MakeSettings checks the options, LoadProject
 * reads the project, the builder runs, each plane's matrix is checked, the bitmap scale is set and
 * Rectify is called. The photo selection is restored whether or not the builder throws, and when
 * the project is saved the raster is committed only after the project has been written. Bad input
 * travels as a Failure, printed to err as a single line with ExitFailed; the report goes to out as
 * text or JSON.
 */
#include "RectifyCommand.h"

#include "CliFiles.h"
#include "Commands.h"
#include "ImagingRekt.h"
#include "ProjectCommands.h"
#include "measure/KaMeasure.h"
#include "project/KaProject.h"

#include <fmt/format.h>
#include <fmt/ostream.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace tarvis {

namespace {

namespace fs = std::filesystem;

// The legacy limits of the bitmap scale for a pixel size [%].
constexpr double MinBitmapScale = 2.0;
// RunRectify compares the scale left by the single-plane run against exactly these two values to
// tell that a limit was applied, so both comparisons and ApplyPixelSize's clamp depend on them.
constexpr double MaxBitmapScale = 1000.0;

// A bad option or input: the message is the whole line ("FILE: message").
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "1,3,4" or "3:1,1:2" as (photo, transform) pairs; transform 0 for every one.
std::vector<std::pair<unsigned int, unsigned int>> ParsePlaneList(std::string const& text,
                                                                  char const* option) {
    // Pairs in the order given; duplicates are kept, and OrderPlanes then applies each one again.
    std::vector<std::pair<unsigned int, unsigned int>> items;
    std::istringstream in(text);
    std::string item;
    // Accepts a whole word only, from 1 to 2^32-1: "3a" fails because used stops short of the
    // word's size, and a leading '-' is refused because stoul would wrap a negative number to a
    // large one.
    auto number = [&](std::string const& word) {
        size_t used = 0;
        unsigned long value = 0;
        try {
            value = std::stoul(word, &used);
        } catch (std::exception const&) {
            // A word stoul cannot parse, the empty word included, ends up with used 0 and takes
            // the Failure below.
            used = 0;
        }
        if (used == 0 || used != word.size() || value == 0 || value > 0xffffffffUL || word[0] == '-')
            throw Failure(fmt::format("{}: \"{}\" is not a photo number", option, word));
        return static_cast<unsigned int>(value);
    };
    // Each comma-separated item is "photo" or "photo:transform": "4" gives (4, 0) and "3:1" gives
    // (3, 1); an empty item as in "1,,2" fails in number, and so does "3:1:2" because "1:2" is not
    // a number.
    while (std::getline(in, item, ',')) {
        size_t const colon = item.find(':');
        if (colon == std::string::npos)
            items.emplace_back(number(item), 0u);
        else
            items.emplace_back(number(item.substr(0, colon)), number(item.substr(colon + 1)));
    }
    // Empty text gives no items, because the first getline already fails.
    if (items.empty())
        throw Failure(fmt::format("{}: a list of photo numbers is expected, such as 1,3,4", option));
    return items;
}

// Parses "WxH", with either case of x, into two values from 1 to 2^31-1; "2000x1500" gives x = 4,
// w = 2000 with used1 = 4, and h = 1500 with used2 = 9 - 4 - 1 = 4.
KaSize ParseSize(std::string const& text) {
    unsigned long w = 0, h = 0;
    size_t const x = text.find_first_of("xX");
    try {
        size_t used1 = 0, used2 = 0;
        // Digits are needed on both sides of the x; otherwise w and h stay 0 and the check below
        // throws.
        if (x != std::string::npos && x > 0 && x + 1 < text.size()) {
            w = std::stoul(text.substr(0, x), &used1);
            h = std::stoul(text.substr(x + 1), &used2);
            // Trailing characters such as "20x15px" leave used2 short, so the size is rejected.
            if (used1 != x || used2 != text.size() - x - 1)
                w = h = 0;
        }
    } catch (std::exception const&) {
        w = h = 0;
    }
    // The minus checks matter because stoul accepts "-5" and wraps it to a huge unsigned value.
    if (w == 0 || h == 0 || w > 0x7fffffffUL || h > 0x7fffffffUL || text[0] == '-' || text[x + 1] == '-')
        throw Failure(fmt::format("--size: \"{}\" is not a raster size such as 2000x1500", text));
    return {static_cast<long>(w), static_cast<long>(h)};
}

// Reads in binary so the bytes come back unchanged; it is used both for a WKT file and to keep the
// project text so it can be written back if committing the raster fails.
std::string ReadText(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Failure(fmt::format("{}: cannot be read", path));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A bar on a terminal: "[#####.....]  50% resampling".
ProgressFn TerminalBar(std::ostream& err) {
    // The last percent sits in a shared_ptr so that every copy of the returned function shares it;
    // the bar is redrawn only when the whole percent changes.
    auto last = std::make_shared<int>(-1);
    return [&err, last](double fraction, std::string const& message) {
        int const percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0);
        if (percent == *last)
            return true;
        *last = percent;
        // The bar is 30 characters wide: 50 % gives 15 '#' and 15 '.'.
        int const filled = percent * 30 / 100;
        fmt::print(err, "\r[{}{}] {:3d}% {:<24.24}", std::string(filled, '#'), std::string(30 - filled, '.'),
                   percent, message);
        // At 100 % the line is overwritten with 70 blanks and the cursor goes back to its start,
        // so the report or a message begins on a clean line; the bar itself is 62 characters.
        if (percent >= 100)
            fmt::print(err, "\r{:<70}\r", "");
        err.flush();
        return true;
    };
}

// Checks every option before the project is opened, so an option error needs no readable project;
// the order of the checks decides which message is shown when several options are wrong.
RectifySettings MakeSettings(RasterOptions const& o, std::ostream& err) {
    RectifySettings s;
    // Booleans add up as 0 or 1: --scale 50 together with --size 10x10 gives 2 and fails, and the
    // message names all three options.
    int const sizeOptions = (o.pixelSize != 0.0) + !o.size.empty() + (o.scale != 0.0);
    if (sizeOptions > 1)
        throw Failure("--pixel-size, --size and --scale: give only one of them");
    // Zero means unset, so only negative, infinite and NaN values are refused here.
    if (o.pixelSize < 0.0 || !std::isfinite(o.pixelSize))
        throw Failure("--pixel-size: must be a positive number");
    if (o.scale < 0.0 || !std::isfinite(o.scale))
        throw Failure("--scale: must be a positive percentage");
    // The size is parsed now, so a malformed --size fails before any file is read.
    if (!o.size.empty())
        s.size = ParseSize(o.size);
    if (!ParseResampling(o.resampling, &s.resampling))
        throw Failure(
            fmt::format("--resampling: \"{}\" is not one of nearest, bilinear, cubic", o.resampling));
    if (o.clipping != "normal" && o.clipping != "extent")
        throw Failure(fmt::format("--clipping: \"{}\" is not one of normal, extent", o.clipping));
    if (o.compression == "deflate")
        s.compression = Compression::Deflate;
    else if (o.compression == "lzw")
        s.compression = Compression::Lzw;
    else if (o.compression == "none")
        s.compression = Compression::None;
    else
        throw Failure(fmt::format("--compression: \"{}\" is not one of deflate, lzw, none", o.compression));
    if (o.deflateLevel < 1 || o.deflateLevel > 9)
        throw Failure("--deflate-level: must be 1 to 9");
    s.deflateLevel = o.deflateLevel;
    if (o.threads < 0)
        throw Failure("--threads: must be 0 (all cores) or more");
    if (o.maxPixels < 0)
        throw Failure("--max-pixels: must be 0 (no limit) or more");
    if (o.output.empty())
        throw Failure("-o: the output raster is required");
    if (!o.crs.empty() && !o.crsWkt.empty())
        throw Failure("--crs and --crs-wkt: give only one of them");
    s.antialias = o.antialias;
    s.threads = o.threads;
    s.maxPixels = o.maxPixels;
    s.outputPath = o.output;
    s.imageFolders = o.images;
    // Set only when --size is given; RunMosaic also sets it when it reuses an orthophoto's size.
    s.extend = !o.size.empty();
    s.addToProject = !o.noSave;
    s.useProgressRouter = true;
    if (o.progress)
        s.progress = TerminalBar(err);

    // The contents of the --crs-wkt file take the place of --crs; giving both has already been
    // refused above.
    std::string const crs = o.crsWkt.empty() ? o.crs : ReadText(o.crsWkt);
    if (!crs.empty()) {
        std::string wkt, why;
        if (!CrsToWkt(crs, &wkt, &why))
            throw Failure(fmt::format("{}: {}", o.crsWkt.empty() ? std::string("--crs") : o.crsWkt, why));
        s.crs = wkt;
    }
    return s;
}

// The project with its read errors reported; a project with errors is refused,
// so that saving it cannot lose what was not read.
std::unique_ptr<KaProject> LoadProject(std::string const& path, std::ostream& err) {
    // The error_code overload keeps a missing path from throwing filesystem_error, and the
    // ifstream test also catches a file that exists but cannot be opened.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || !std::ifstream(path).good())
        throw Failure(fmt::format("{}: cannot be read", path));
    auto project = std::make_unique<KaProject>();
    project->GetPhotoList().Destroy();
    project->GetOrthoPhotoList().Destroy();
    int const clean = project->Read(path.c_str());
    // Read errors are printed before the refusal, so this failure takes more than one line on err.
    int const errors = ReportReadErrors(err, path, project->GetReadErrorList());
    // Read returning 0 or any reported error is enough to refuse, so a partly read project is
    // never written back over the full one.
    if (!clean || errors > 0)
        throw Failure(fmt::format("{}: has read errors; nothing was rectified", path));
    return project;
}

// absolute comes first so that relative paths compare; weakly_canonical lets the output path not
// exist yet. If either call fails, the paths count as different and the run goes on.
bool SamePath(std::string const& a, std::string const& b) {
    std::error_code ec1, ec2;
    fs::path const pa = fs::weakly_canonical(fs::absolute(a), ec1);
    fs::path const pb = fs::weakly_canonical(fs::absolute(b), ec2);
    return !ec1 && !ec2 && pa == pb;
}

// A plane is identified by the (photo, trafo) pair; the name is only for messages and reports.
struct PlaneName {
    unsigned int photo;
    unsigned int trafo;
    std::string name;
};

// The planes the builder collects: the active transforms of the check-active
// photos.
std::vector<PlaneName> CollectedPlanes(KaProject const& project) {
    std::vector<PlaneName> planes;
    // Gives the list before BuildPlaneMosaik runs, which Dropped then compares with what the
    // mosaic kept.
    for (KaPhoto const* photo = project.FirstPhoto(); photo; photo = photo->Next())
        if (photo->IsFlagSet(PointFlagGuiCheckActive))
            for (KaRektTrafo const* t = photo->FirstRektTrafo(); t; t = t->Next())
                if (t->IsActive())
                    planes.push_back({photo->GetId(), t->GetId(), t->GetName().chars()});
    return planes;
}

// Lists the planes in mosaic order, so after OrderPlanes it is the order given by --order; a plane
// without a transform gets an empty name.
std::vector<PlaneName> MosaicPlanes(KaDigitalRekt const& rekt) {
    std::vector<PlaneName> planes;
    for (KaRectPlane const* p = rekt.GetMosaik().First(); p; p = p->Next())
        planes.push_back(
            {p->GetPhotoId(), p->GetRektId(), p->GetRektTrafo() ? p->GetRektTrafo()->GetName().chars() : ""});
    return planes;
}

// Matches on the pair alone, ignoring names: collected (1,1), (2,1), (2,2) and kept (2,1), (1,1)
// give (2,2) as dropped.
std::vector<PlaneName> Dropped(std::vector<PlaneName> const& collected, std::vector<PlaneName> const& kept) {
    std::vector<PlaneName> dropped;
    for (PlaneName const& c : collected)
        if (std::none_of(kept.begin(), kept.end(),
                         [&c](PlaneName const& k) { return k.photo == c.photo && k.trafo == c.trafo; }))
            dropped.push_back(c);
    return dropped;
}

// For example photo 1 plane 1 "Facade", or photo 1 plane 1 when there is no name.
std::string PlaneText(PlaneName const& p) {
    return p.name.empty() ? fmt::format("photo {} plane {}", p.photo, p.trafo)
                          : fmt::format("photo {} plane {} \"{}\"", p.photo, p.trafo, p.name);
}

// A singular rectification matrix maps the whole image onto a line; say so
// rather than report an empty mosaic.
void RequireRegular(std::string const& project, KaPhoto const& photo, KaRektTrafo const& trafo) {
    // Judged as the resampler judges it, relative to the lengths of the rows and
    // columns, so that a plane in national grid coordinates (a long shift) counts
    // as regular.
    std::optional<Homography> const h = Homography::FromKaMatrix(trafo.GetRektMat());
    // Fails both when the matrix cannot be made into a Homography and when that has no inverse;
    // the message names the project, then the plane.
    if (!h || !h->Inverse())
        throw Failure(fmt::format("{}: {}: the rectification matrix is singular", project,
                                  PlaneText({photo.GetId(), trafo.GetId(), trafo.GetName().chars()})));
}

// Sets the bitmap scale for a pixel size as the single-plane rectification
// does; the note tells when the legacy limits applied.
std::string ApplyPixelSize(KaDigitalRekt& rekt, double pixelSize) {
    // The mosaic width in object units; with the pixel size it gives the number of columns wanted.
    double const width = rekt.GetMosaik().Width();
    // A zero default bitmap width is replaced by 1 so the division below cannot be by zero.
    double const defaultX =
        rekt.GetDefaultBitmapX() != 0 ? static_cast<double>(rekt.GetDefaultBitmapX()) : 1.0;
    // The result is a percentage: a width of 10 at pixel size 0.02 wants 500 columns, and with a
    // default bitmap width of 500 this gives 500 * 100 / 500 = 100 %.
    double const wanted = width / pixelSize * 100.0 / defaultX;
    // Out-of-range values are pulled in to the nearest limit: a wanted 0.5 % becomes 2 % and 5000
    // % becomes 1000 %.
    rekt.BitmapScale() = std::clamp(wanted, MinBitmapScale, MaxBitmapScale);
    // A note is returned only when the limit changed the scale; RunRaster prints it after a
    // successful run.
    if (wanted < MinBitmapScale || wanted > MaxBitmapScale)
        return fmt::format(
            "note: pixel size {:g} would be {:.4g} % of the native resolution; limited to {:g} %", pixelSize,
            wanted, rekt.BitmapScale());
    return {};
}

// Filled in part by the builder (planes, dropped, notes) and in part by RunRaster; options points
// at the caller's options, which outlive the run. bitmapScale is overwritten once the run is done.
struct RunReport {
    char const* command;
    RasterOptions const* options;
    RectifyResult result;
    std::vector<PlaneName> planes;
    std::vector<PlaneName> dropped;
    std::vector<std::string> notes;
    double bitmapScale = 100.0;
    bool saved = false;
};

void PrintText(std::ostream& out, RunReport const& r) {
    RectifyResult const& res = r.result;
    fmt::print(out, "Project:     {}\n", r.options->project);
    // Each listed plane is looked up in the result by its pair; a plane missing from the result is
    // printed without an image or pixel count.
    for (size_t i = 0; i < r.planes.size(); ++i) {
        std::string image;
        for (PlaneReport const& p : res.planes)
            if (p.photoId == r.planes[i].photo && p.rektId == r.planes[i].trafo)
                image = fmt::format(" from {}, {} pixels painted", p.image, p.paintedPixels);
        // Only the first row carries the "Planes:" label; the rest are indented by the same 13
        // columns.
        fmt::print(out, "{:<13}{}{}\n", i == 0 ? "Planes:" : "", PlaneText(r.planes[i]), image);
    }
    for (PlaneName const& p : r.dropped)
        fmt::print(out, "Dropped:     {} (not parallel to the planes kept)\n", PlaneText(p));
    // Two or four bands count as having alpha: 4 prints "3 bands + alpha" and 2 prints "1 band +
    // alpha".
    int const alpha = res.bands == 2 || res.bands == 4;
    fmt::print(out, "Raster:      {} x {} pixels, {} band{}{}, {}\n", res.width, res.height,
               res.bands - alpha, res.bands - alpha == 1 ? "" : "s", alpha ? " + alpha" : "",
               SampleTypeName(res.type));
    fmt::print(out, "Pixel size:  {:.6g} object units\n", res.pixelSize);
    fmt::print(out, "Scale:       {:.6g} pixels per object unit, {:.4g} % of the native resolution\n",
               res.scale, r.bitmapScale);
    fmt::print(out, "Time:        read {:.2f} s, resampling {:.2f} s, write {:.2f} s\n", res.secondsRead,
               res.secondsResample, res.secondsWrite);
    fmt::print(out, "Speed:       {:.3g} pixels per second ({} pixels painted)\n", res.pixelsPerSecond,
               res.pixels);
    fmt::print(out, "Written:     {}{}\n", res.outputPath,
               res.worldFilePath.empty() ? "" : fmt::format(" and {}", res.worldFilePath));
    if (r.saved && res.orthoPhoto)
        fmt::print(out, "Orthophoto:  {} added to {}\n", res.orthoPhoto->GetId(), r.options->project);
    else
        fmt::print(out, "Orthophoto:  not added (--no-save), {} unchanged\n", r.options->project);
}

// Carries the same data as the text report, plus covered pixels, the geotransform and the notes;
// the orthophoto is null unless it was saved.
void PrintJson(std::ostream& out, RunReport const& r) {
    RectifyResult const& res = r.result;
    nlohmann::json planes = nlohmann::json::array(), dropped = nlohmann::json::array();
    for (PlaneName const& p : r.planes) {
        nlohmann::json plane{{"photo", p.photo}, {"trafo", p.trafo}, {"name", p.name}};
        for (PlaneReport const& pr : res.planes)
            if (pr.photoId == p.photo && pr.rektId == p.trafo) {
                plane["image"] = pr.image;
                plane["coveredPixels"] = pr.coveredPixels;
                plane["paintedPixels"] = pr.paintedPixels;
            }
        planes.push_back(plane);
    }
    for (PlaneName const& p : r.dropped)
        dropped.push_back({{"photo", p.photo}, {"trafo", p.trafo}, {"name", p.name}});
    nlohmann::json const report{
        {"command", r.command},
        {"project", r.options->project},
        {"output", res.outputPath},
        {"worldFile", res.worldFilePath},
        {"planes", planes},
        {"dropped", dropped},
        {"width", res.width},
        {"height", res.height},
        {"bands", res.bands},
        {"sampleType", SampleTypeName(res.type)},
        {"bitsPerPixel", res.bitsPerPixel},
        {"pixelSize", res.pixelSize},
        {"scale", res.scale},
        {"bitmapScale", r.bitmapScale},
        {"geoTransform", res.geoTransform.g},
        {"georeferenceIsObject", res.georefIsObject},
        {"pixels", res.pixels},
        {"pixelsPerSecond", res.pixelsPerSecond},
        {"seconds",
         {{"read", res.secondsRead}, {"resample", res.secondsResample}, {"write", res.secondsWrite}}},
        {"orthophoto",
         r.saved && res.orthoPhoto ? nlohmann::json(res.orthoPhoto->GetId()) : nlohmann::json()},
        {"saved", r.saved},
        {"notes", r.notes}};
    // Indented by two spaces and ended with a newline, so out holds exactly one JSON document.
    out << report.dump(2) << "\n";
}

// The imaging layer starts messages that concern no single file with
// "rectify: "; on the command line they name the raster to be written when they
// are about its size, else the project.
std::string NameTheFile(std::string const& error, RasterOptions const& options) {
    // An empty error still gets a file name, that of the project.
    std::string const prefix = "rectify: ";
    if (error.empty())
        return options.project + ": rectification failed";
    // rfind at position 0 is a starts-with test; messages that do not start with the prefix
    // already name their file and pass through unchanged.
    if (error.rfind(prefix, 0) != 0)
        return error;
    std::string const rest = error.substr(prefix.size());
    // A message "rectify: a raster of ..." becomes "OUTPUT: a raster of ..."; any other prefixed
    // message becomes "PROJECT: ...".
    bool const aboutRaster = rest.rfind("a raster of ", 0) == 0;
    return (aboutRaster ? options.output : options.project) + ": " + rest;
}

// Everything both commands do around building the mosaic: the options, the
// project, the run, saving and the report. build selects and orders the planes
// of rekt and returns true when the run is already done (the single-plane
// rectification runs itself).
using Builder = std::function<bool(KaProject&, ImagingRekt&, RunReport&)>;

// Every error ends up as one message on err, so out stays empty on failure.
int RunRaster(char const* command, RasterOptions const& options, Builder const& build, std::ostream& out,
              std::ostream& err) {
    try {
        // Options are checked before the project is read, and the output-equals-project check
        // comes after the read, so an unreadable project is reported first.
        RectifySettings settings = MakeSettings(options, err);
        std::unique_ptr<KaProject> project = LoadProject(options.project, err);
        if (SamePath(options.output, options.project))
            throw Failure(fmt::format("{}: the output is the project file", options.output));
        settings.projectFolder = ImageResolver::FolderOf(options.project);
        // Keeps Rectify's files under temporary names until CommitOutput below, so that a failure
        // on either side leaves the old files in place.
        settings.commitOutput = false;

        // measure and rekt hold the project's address; the project is declared earlier, so it is
        // destroyed after them.
        KaMeasure measure(project.get());
        ImagingRekt rekt(&measure, settings);
        rekt.SetRektClippingModeNormal(options.clipping == "normal");
        // The aggregate fields in order: command, options, result, planes, dropped, notes,
        // bitmapScale, saved.
        RunReport report{command, &options, {}, {}, {}, {}, 100.0, false};
        // Captures the check flags before the builder changes them; restoring them on both paths
        // means the saved project keeps the user's selection of photos.
        SelectionState selection(*project);
        bool done = false;
        try {
            done = build(*project, rekt, report);
            if (!done) {
                // Both builders can leave an empty mosaic, for example when every plane of a photo
                // is dropped.
                if (rekt.GetMosaik().Count() == 0)
                    throw Failure(fmt::format("{}: no plane to rectify", options.project));
                // Each plane's matrix is checked before any pixel is read; planes lacking a photo
                // or a transform are skipped.
                for (KaRectPlane const* p = rekt.GetMosaik().First(); p; p = p->Next())
                    if (p->GetPhoto() && p->GetRektTrafo())
                        RequireRegular(options.project, *p->GetPhoto(), *p->GetRektTrafo());
                // Taken after the builder's ordering, so the report lists the planes in the order
                // they are painted.
                report.planes = MosaicPlanes(rekt);
                // --scale is used as a percentage as it stands; --pixel-size goes through
                // ApplyPixelSize; --size leaves the scale alone.
                if (options.scale != 0.0)
                    rekt.BitmapScale() = options.scale;
                else if (options.pixelSize != 0.0)
                    if (std::string note = ApplyPixelSize(rekt, options.pixelSize); !note.empty())
                        report.notes.push_back(note);
                report.result = rekt.Rectify();
            }
        } catch (...) {
            selection.Restore();
            throw;
        }
        selection.Restore();
        // Read after the run on both paths, since the single-plane run sets its own scale.
        report.bitmapScale = rekt.BitmapScale();
        if (!report.result.ok)
            throw Failure(NameTheFile(report.result.error, options));

        // The raster and world file wait under temporary names until the
        // project is saved, so that a failure on either side changes nothing.
        std::string why;
        // Saving needs both no --no-save and an orthophoto from the run; otherwise only the raster
        // is committed.
        if (!options.noSave && report.result.orthoPhoto) {
            // The project text as it was, written back if the raster cannot be committed after the
            // project is saved.
            std::string const before = ReadText(options.project);
            // The orthophoto is named relative to the project's folder, so "left.tif" rather than
            // a full path.
            report.result.orthoPhoto->SetName(
                ProjectRelative(report.result.outputPath, options.project).c_str());
            // If the project cannot be written, nothing has been committed yet, so the old raster
            // and world file stay.
            if (!project->Write(options.project.c_str()))
                throw Failure(fmt::format("{}: cannot be written; nothing was saved", options.project));
            // The old project text goes back, and the messages from writing it are discarded so
            // that err keeps the single line of why.
            if (!rekt.CommitOutput(&why)) {
                std::ostringstream ignored;
                WriteOutputFile(options.project, before, ignored);
                throw Failure(why);
            }
            report.saved = true;
        } else if (!rekt.CommitOutput(&why)) {
            throw Failure(why);
        }
        // Notes are printed only on success, before the report.
        for (std::string const& note : report.notes)
            fmt::print(err, "{}\n", note);
        if (options.json)
            PrintJson(out, report);
        else
            PrintText(out, report);
        return ExitOk;
    } catch (Failure const& e) {
        fmt::print(err, "{}\n", e.what());
        return ExitFailed;
    } catch (std::exception const& e) {
        fmt::print(err, "{}: {}\n", options.project, e.what());
        return ExitFailed;
    }
}

KaPhoto* RequirePhoto(KaProject& project, std::string const& path, unsigned int id) {
    KaPhoto* photo = project.FindPhoto(id);
    if (!photo)
        throw Failure(fmt::format("{}: no photo {}", path, id));
    return photo;
}

// An empty list checks every photo; all photos not listed are unchecked, and RunRaster restores
// these flags after the run.
void SelectPhotos(KaProject& project, std::vector<unsigned int> const& ids) {
    for (KaPhoto* photo = project.FirstPhoto(); photo; photo = photo->Next()) {
        if (ids.empty() || std::find(ids.begin(), ids.end(), photo->GetId()) != ids.end())
            photo->SetFlag(PointFlagGuiCheckActive);
        else
            photo->ClearFlag(PointFlagGuiCheckActive);
    }
}

// Puts the listed planes first, in the order of the list.
void OrderPlanes(KaDigitalRekt& rekt, std::vector<std::pair<unsigned int, unsigned int>> const& order) {
    // Walks the list from its end and moves each item's planes to the top, so the first item ends
    // up in front: "2,1" first tops photo 1 and then photo 2, giving 2, 1.
    for (auto item = order.rbegin(); item != order.rend(); ++item) {
        std::vector<KaRectPlane*> matching;
        for (KaRectPlane* p = rekt.GetMosaik().First(); p; p = p->Next())
            if (p->GetPhotoId() == item->first && (item->second == 0 || p->GetRektId() == item->second))
                matching.push_back(p);
        // An item must match a plane still in the mosaic, so naming a dropped plane fails as well.
        if (matching.empty())
            throw Failure(item->second == 0
                              ? fmt::format("--order: photo {} has no plane in the mosaic", item->first)
                              : fmt::format("--order: photo {} plane {} is not in the mosaic", item->first,
                                            item->second));
        // Topping the matches from last to first keeps the photo's planes in their existing order.
        for (auto p = matching.rbegin(); p != matching.rend(); ++p)
            rekt.TopPlane(*p);
    }
}

} // namespace

// One photo's planes: a single named transform, or every active transform of the photo.
int RunRectify(RectifyOptions const& options, std::ostream& out, std::ostream& err) {
    auto build = [&options](KaProject& project, ImagingRekt& rekt, RunReport& report) {
        KaPhoto* photo = RequirePhoto(project, options.project, options.photo);
        // With a transform and neither --scale nor --size, the single-plane rectification runs
        // here and the builder returns true, so RunRaster skips its own checks, scaling and
        // Rectify.
        if (options.trafo != 0) {
            KaRektTrafo const* trafo = photo->FindRektTrafo(options.trafo);
            if (!trafo)
                throw Failure(fmt::format("{}: photo {} has no transform {}", options.project, options.photo,
                                          options.trafo));
            // Checked here as well because RunRaster's check of each plane does not run on the
            // single-plane path.
            RequireRegular(options.project, *photo, *trafo);
            if (options.scale == 0.0 && options.size.empty()) {
                // The single-plane rectification at a pixel size (0: native), run at once.
                double const wanted = options.pixelSize;
                rekt.DoCalcSinglePlane(options.photo, options.trafo, wanted);
                report.planes = MosaicPlanes(rekt);
                report.result = rekt.LastResult();
                if (wanted != 0.0) {
                    double const bitmapScale = rekt.BitmapScale();
                    // A scale equal to a limit is taken to mean the wanted pixel size was out of
                    // range.
                    if (bitmapScale == MinBitmapScale || bitmapScale == MaxBitmapScale)
                        report.notes.push_back(fmt::format(
                            "note: pixel size {:g} is outside the limits of {:g} to {:g} % of the native "
                            "resolution; {:g} % was used",
                            wanted, MinBitmapScale, MaxBitmapScale, bitmapScale));
                }
                return true;
            }
            // With --scale or --size, the one plane goes through RunRaster's common path instead.
            rekt.BuildPlaneMosaik(options.photo, options.trafo);
            return false;
        }
        // Only this photo is checked, so the builder collects only its active transforms.
        SelectPhotos(project, {options.photo});
        // Checking every active transform before building names a singular plane rather than
        // reporting an empty mosaic.
        for (KaRektTrafo const* t = photo->FirstRektTrafo(); t; t = t->Next())
            if (t->IsActive())
                RequireRegular(options.project, *photo, *t);
        if (CollectedPlanes(project).empty())
            throw Failure(
                fmt::format("{}: photo {} has no active transform", options.project, options.photo));
        std::vector<PlaneName> const collected = CollectedPlanes(project);
        rekt.BuildPlaneMosaik();
        // The active transforms BuildPlaneMosaik left out, listed in the report as dropped.
        report.dropped = Dropped(collected, MosaicPlanes(rekt));
        return false;
    };
    return RunRaster("rectify", options, build, out, err);
}

int RunMosaic(MosaicOptions const& options, std::ostream& out, std::ostream& err) {
    // Builds the mosaic from an orthophoto's planes, or from the chosen photos, then applies
    // --order.
    auto build = [&options](KaProject& project, ImagingRekt& rekt, RunReport& report) {
        // An orthophoto fixes its own photos and angle, so both options are refused along with it.
        if (options.orthophoto != 0 && (!options.photos.empty() || options.maxAngle >= 0.0))
            throw Failure("--orthophoto: takes its photos and plane angle from the orthophoto; leave out "
                          "--photos and --max-angle");
        // --order is parsed before building, so bad syntax fails before any work is done.
        std::vector<std::pair<unsigned int, unsigned int>> const order =
            options.order.empty() ? std::vector<std::pair<unsigned int, unsigned int>>{}
                                  : ParsePlaneList(options.order, "--order");
        if (options.orthophoto != 0) {
            KaOrthoPhoto const* ortho = project.FindOrthoPhoto(options.orthophoto);
            if (!ortho)
                throw Failure(fmt::format("{}: no orthophoto {}", options.project, options.orthophoto));
            rekt.BuildPlaneMosaik(ortho);
            // The orthophoto's pixel region, rounded from its absolute width and height.
            KaRegion const& pixels = ortho->GetDigiRegion();
            long const w = std::lround(std::fabs(pixels.Width())),
                       h = std::lround(std::fabs(pixels.Height()));
            // With no raster size option the remade raster takes the orthophoto's own size, so 400
            // x 300 stays 400 x 300; a zero-sized region leaves the settings as they are.
            if (options.pixelSize == 0.0 && options.size.empty() && options.scale == 0.0 && w > 0 && h > 0) {
                rekt.Settings().size = {w, h};
                rekt.Settings().extend = true;
            }
        } else {
            std::vector<unsigned int> ids;
            if (!options.photos.empty())
                for (auto const& [photo, trafo] : ParsePlaneList(options.photos, "--photos")) {
                    if (trafo != 0)
                        throw Failure("--photos: photo numbers only, such as 1,3,4");
                    RequirePhoto(project, options.project, photo);
                    ids.push_back(photo);
                }
            SelectPhotos(project, ids);
            // A negative angle, the default, leaves the rekt's own angle in place.
            if (options.maxAngle >= 0.0)
                rekt.SetMaxAngleDeg(options.maxAngle);
            std::vector<PlaneName> const collected = CollectedPlanes(project);
            if (collected.empty())
                throw Failure(fmt::format("{}: the photos have no active transform", options.project));
            rekt.BuildPlaneMosaik();
            report.dropped = Dropped(collected, MosaicPlanes(rekt));
        }
        // Applies on both paths; an empty order does nothing.
        OrderPlanes(rekt, order);
        return false;
    };
    return RunRaster("mosaic", options, build, out, err);
}

} // namespace tarvis

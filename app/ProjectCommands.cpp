// Reading projects for the project commands, and their command-line options.

#include "ProjectCommands.h"

#include "CliChecks.h"
#include "CliFiles.h"
#include "Commands.h"
#include "PointInput.h"

#include "project/KaGeneralTarvoSettings.h"
#include "project/KaProject.h"
#include "textio/KaFileName.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <fmt/ostream.h>

#include <filesystem>
#include <ostream>

namespace tarvis {

namespace fs = std::filesystem;

namespace {

// The folder of a path, or "." for a bare file name, so that joining a name to it gives a path
// relative to the current folder: "a.pro" gives ".", "x/a.pro" gives "x".
std::string FolderOf(std::string const& path) {
    fs::path const folder = fs::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool IsFile(fs::path const& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The system files are looked for in the current folder first, as the library
// does, then beside the project.
void ReadSystemFilesBeside(KaProject& project, std::string const& folder) {
    // The file names come from the global settings. A file found as given, in the current folder,
    // wins, and the copy beside the project is read only when that one is absent.
    std::string const reseau = sKaGeneralTarvoSettings.GetReseauFilename().chars();
    std::string const camera = sKaGeneralTarvoSettings.GetCameraFilename().chars();
    if (!IsFile(reseau) && IsFile(fs::path(folder) / reseau))
        project.ReadReseauFile((fs::path(folder) / reseau).string().c_str());
    if (!IsFile(camera) && IsFile(fs::path(folder) / camera))
        project.ReadCameraFile((fs::path(folder) / camera).string().c_str());
}

// A photo's reseau file that is neither in a reseau folder nor in the current
// folder is looked for beside the project (and in reseau folders taken relative
// to it). Reading it by path keeps the project's reseau folders as they are.
void ReadReseauFilesBeside(KaProject& project, std::string const& folder) {
    // For each photo with a reseau name that the project cannot yet find, the candidates are the
    // name beside the project, its bare file name beside the project, and the name under each
    // relative reseau folder joined to the project folder.
    for (KaPhoto const* photo = project.FirstPhoto(); photo; photo = photo->Next()) {
        String const& name = photo->ReseauData().GetName();
        if (name.empty() || project.FindReseauFile(photo))
            continue;
        std::vector<fs::path> candidates{fs::path(folder) / name.chars(),
                                         fs::path(folder) / KaGetFilename(name).chars()};
        for (KaListnode const* p = project.GetReseauPathList().First(); p; p = p->Next())
            if (fs::path(p->GetName().chars()).is_relative())
                candidates.push_back(fs::path(folder) / p->GetName().chars() / name.chars());
        for (fs::path const& candidate : candidates) {
            // A candidate that reads but still leaves the photo's reseau file unfound does not end
            // the search; the next candidate is tried.
            if (IsFile(candidate) && project.ReadReseauFile(candidate.string().c_str()) &&
                project.FindReseauFile(photo))
                break;
        }
    }
}

} // namespace

// The file kind is checked before anything is read. A missing or broken file gives the detector's
// own message, and any other kind names what the file is; both throw ProjectFailure.
LoadedProject LoadProjectFile(std::string const& path, std::ostream& err) {
    DetectedFile const file = DetectFile(path);
    if (file.kind == FileKind::Missing || file.kind == FileKind::Broken)
        throw ProjectFailure(file.Message(path));
    if (file.kind != FileKind::Project)
        throw ProjectFailure(fmt::format("{}: is no project file but a {}", path, KindName(file)));

    LoadedProject loaded;
    loaded.path = path;
    loaded.project = std::make_unique<KaProject>();
    KaProject& project = *loaded.project;
    std::string const folder = FolderOf(path);
    // The photo reseau files are looked for after Read, since the photos and their reseau names
    // exist only once the project is read.
    ReadSystemFilesBeside(project, folder);
    project.Read(path.c_str());
    ReadReseauFilesBeside(project, folder);

    KaReaderErrorList const& errors = project.GetReadErrorList();
    loaded.errors = ReportReadErrors(err, path, errors);
    for (KaReaderError const* e = errors.First(); e; e = e->Next()) {
        loaded.skipped += e->GetStatus() == ParserStatusOK ? 1 : 0;
        if (loaded.firstLine == 0 || (e->GetLine() > 0 && e->GetLine() < loaded.firstLine))
            loaded.firstLine = e->GetLine();
    }
    return loaded;
}

// An empty project that has only the system files, found in the same way as for a loaded one; it
// has no read errors, so WhyNotSave allows saving it.
LoadedProject NewProjectFile(std::string const& path) {
    LoadedProject loaded;
    loaded.path = path;
    loaded.project = std::make_unique<KaProject>();
    ReadSystemFilesBeside(*loaded.project, FolderOf(path));
    return loaded;
}

// For photos added after loading, whose reseau files are looked for beside the project in the same
// way.
void ReadPhotoReseauFiles(KaProject& project, std::string const& path) {
    ReadReseauFilesBeside(project, FolderOf(path));
}

// Inside the project's folder the path becomes relative to it, for example /d/img/a.tif with
// project /d/p.pro gives "img/a.tif". A path that would start with ".." is returned absolute
// instead.
std::string ProjectRelative(std::string const& path, std::string const& project) {
    std::error_code ec;
    fs::path const file = fs::weakly_canonical(fs::absolute(path), ec);
    fs::path const folder = fs::weakly_canonical(fs::absolute(project).parent_path(), ec);
    if (ec)
        return path;
    fs::path const rel = file.lexically_relative(folder);
    if (rel.empty() || *rel.begin() == "..")
        return file.string();
    return rel.string();
}

// Bad column text becomes ProjectUsage prefixed with the option's name. A file with read errors
// becomes ProjectFailure after its messages have gone to err, and done fills "nothing was ...".
PointFile ReadInputPoints(std::string const& path, std::string const& columns, char const* option,
                          char const* done, std::ostream& err) {
    PointFile file;
    bool clean = false;
    try {
        clean = ReadPoints(path, columns, file, err);
    } catch (std::invalid_argument const& e) {
        throw ProjectUsage(fmt::format("{}: {}", option, e.what()));
    }
    if (!clean)
        throw ProjectFailure(fmt::format("{}: has read errors; nothing was {}", path, done));
    return file;
}

// An empty string means saving may go ahead. Read errors are reported before unknown entries, and
// the place names the first error line when one is known.
std::string WhyNotSave(LoadedProject const& loaded) {
    std::string const where =
        loaded.firstLine > 0 ? fmt::format("{}:{}", loaded.path, loaded.firstLine) : loaded.path;
    if (loaded.errors > 0)
        return fmt::format("{}: the project has read errors, so saving it would lose what was not read; "
                           "nothing was saved (--force saves all the same)",
                           where);
    if (loaded.skipped > 0)
        return fmt::format("{}: the project holds entries this program does not know, which saving would "
                           "drop; nothing was saved (--force saves all the same)",
                           where);
    return {};
}

// The subcommand pointers are kept in c, so that RunProjectCommands can tell which one was given.
void AddProjectCommands(CLI::App& app, ProjectCommands& c) {
    c.infoCommand = app.add_subcommand(
        "info", "Show what a project holds: photos, their orientations and rectifications, cameras, reseau "
                "files, orthophotos and every read error.");
    c.infoCommand->add_option("PROJECT", c.info.project, "The project file (.pro)")->required();
    c.infoCommand->add_flag("--json", c.info.json, "Print the report as JSON");

    c.reseauCommand = app.add_subcommand(
        "reseau", "The interior orientation of a scanned photo from its measured reseau crosses, stored on "
                  "the photo.");
    ReseauOptions& r = c.reseau;
    c.reseauCommand->add_option("PROJECT", r.project, "The project file (.pro)")->required();
    c.reseauCommand->add_option("--photo", r.photo, "The photo number")->required();
    c.reseauCommand
        ->add_option("--crosses", r.crosses,
                     "Pixel positions of the crosses, numbered as in the photo's reseau file")
        ->required();
    c.reseauCommand->add_option("--columns", r.columns, "Point columns of the crosses file (default number,X,Y)");
    c.reseauCommand
        ->add_option("--type", r.type,
                     "Main transformation: helmert, affine, projective, polynomial or auto (by the spread of "
                     "the crosses)")
        ->capture_default_str();
    c.reseauCommand
        ->add_option("--limit", r.limit,
                     "Remove the worst cross while its residual exceeds this [mm] (0: three times the mean "
                     "error of its axis)")
        ->check(NotNegative());
    c.reseauCommand->add_flag("--dry-run", r.dryRun, "Compute and report, but leave the project as it is");
    c.reseauCommand->add_flag("--force", r.force, "Save over a project that had read errors");
    c.reseauCommand->add_flag("--json", r.json, "Print the report as JSON");

    c.convertCommand = app.add_subcommand(
        "convert", "Convert measured positions between the coordinate systems of a photo: pixel, pre "
                   "(pre-corrected), image (mm) and corrected (image, free of distortion).");
    ConvertOptions& v = c.convert;
    c.convertCommand->add_option("PROJECT", v.project, "The project file (.pro)")->required();
    c.convertCommand->add_option("--photo", v.photo, "The photo number")->required();
    c.convertCommand->add_option("--from", v.from, "pixel, pre, image or corrected")
        ->required()
        ->check(CLI::IsMember({"pixel", "pre", "image", "corrected"}));
    c.convertCommand->add_option("--to", v.to, "pixel, pre, image or corrected")
        ->required()
        ->check(CLI::IsMember({"pixel", "pre", "image", "corrected"}));
    c.convertCommand->add_option("POINTS", v.points, "Point file of the positions")->required();
    c.convertCommand->add_option("--columns", v.columns,
                                 "Point columns (default: number,X,Y,Z for .coo, number,X,Y else)");
    c.convertCommand->add_option("--output,-o", v.output, "Write the points here (default: standard output)");
    c.convertCommand->add_flag("--force", v.force, "Convert although the project had read errors");
    c.convertCommand->add_flag("--json", v.json, "Write the points as JSON");

    c.defineCommand = app.add_subcommand(
        "define", "Define a rectification transform of a photo from measured image points and their control "
                  "points, or from lines between measured points, and add it to the photo.");
    DefineOptions& d = c.define;
    CLI::App* def = c.defineCommand;
    def->add_option("PROJECT", d.project, "The project file (.pro)")->required();
    def->add_option("--photo", d.photo, "The photo number")->required();
    def->add_option("--image-points", d.imagePoints,
                    "The measured points: pixel positions (number X Y), or mm with --points-in image")
        ->required();
    def->add_option("--columns", d.columns, "Point columns of the image points (default number,X,Y)");
    // The option pointers are kept so that the exclusions below can name them.
    auto* control = def->add_option("--control", d.control,
                                    "Object coordinates of the points (number X Y Z); heights that differ place "
                                    "the plane through them");
    auto* controlColumns = def->add_option(
        "--control-columns", d.controlColumns, "Point columns of the control points (default: number,X,Y,Z for .coo)");
    auto* lines = def->add_option("--lines", d.lines,
                                  "A lines file: lines between measured points, parallel and perpendicular on the "
                                  "object, a length or points with coordinates");
    auto* type = def->add_option("--type", d.type, "projective, affine or helmert")->capture_default_str();
    auto* reject = def->add_option("--reject", d.rejectRule,
                                   "Remove blunders: data snooping (the default), rms or the limits DX,DY, as fit does")
                       ->expected(0, 1);
    // A lines file replaces the control points, so it is refused together with any of the
    // point-fit options.
    lines->excludes(control)->excludes(controlColumns)->excludes(type)->excludes(reject);
    auto* region = def->add_option("--region", d.region,
                                   "L,B,R,T: the part of the photo the transform applies to, in the system of the "
                                   "image points");
    auto* regionFile = def->add_option("--region-file", d.regionFile,
                                       "A point file of the corners of that part (number X Y), in the system of the "
                                       "image points");
    // The region is given either as four numbers or as a file of corners, not both.
    region->excludes(regionFile);
    def->add_option("--points-in", d.pointsIn, "pixel (converted by the photo's interior orientation) or image (mm)")
        ->capture_default_str();
    def->add_option("--name", d.name, "The name of the transform");
    def->add_flag("--dry-run", d.dryRun, "Compute and report, but leave the project as it is");
    def->add_flag("--force", d.force, "Save over a project that had read errors");
    def->add_flag("--json", d.json, "Print the report as JSON");
}

// The first of these subcommands that was given is run. nullopt means none of them was, so the
// caller can look at its other commands.
std::optional<int> RunProjectCommands(ProjectCommands& c, std::ostream& out, std::ostream& err) {
    if (c.infoCommand && *c.infoCommand)
        return RunInfo(c.info, out, err);
    if (c.reseauCommand && *c.reseauCommand)
        return RunReseau(c.reseau, out, err);
    if (c.convertCommand && *c.convertCommand)
        return RunConvert(c.convert, out, err);
    if (c.defineCommand && *c.defineCommand) {
        // Set from the option count, since the rule text alone cannot show that a bare --reject
        // was given.
        c.define.reject = c.defineCommand->count("--reject") > 0;
        return RunDefine(c.define, out, err);
    }
    return std::nullopt;
}

} // namespace tarvis

// tarvis add: a photo added to a project, with its image, camera and reseau.

#include "AddCommand.h"

#include "CliFiles.h"
#include "Commands.h"
#include "ProjectCommands.h"
#include "Raster.h"

#include "project/KaGeneralTarvoSettings.h"
#include "project/KaProject.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <fmt/ostream.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <vector>

namespace fs = std::filesystem;

namespace tarvis {

namespace {

using json = nlohmann::json;

// The entries of the digital-camera reseau file: those with a pixel size.
std::vector<KaReseauFile const*> DigitalEntries(KaProject const& project) {
    std::vector<KaReseauFile const*> entries;
    // Only entries with a positive pixel width and height count as digital-camera entries; the
    // others in the list are left out of every search below.
    for (KaReseauFile const* f = project.FirstReseaufile(); f; f = f->Next())
        if (f->GetExifPixelWidth() > 0 && f->GetExifPixelHeight() > 0)
            entries.push_back(f);
    return entries;
}

// Names an entry for messages in the form "NAME":SUBID (W x H pixels), e.g. "Facade 2MP":1 (1600 x
// 1200 pixels).
std::string EntryName(KaReseauFile const& entry) {
    return fmt::format("\"{}\":{} ({} x {} pixels)", entry.GetName().chars(), entry.GetSubId(),
                       entry.GetExifPixelWidth(), entry.GetExifPixelHeight());
}

// The camera entry of a digital photo: the one named ("NAME" or "NAME:SUBID"),
// else the one whose sensor has the image's size.
KaReseauFile const& FindEntry(AddOptions const& o, KaProject const& project, RasterFileInfo const& image) {
    // Three paths lead to one entry: by image size when --digital has no value, by name, or by
    // name and sub-id. Each ends either in a single entry or in a thrown ProjectFailure or
    // ProjectUsage.
    std::vector<KaReseauFile const*> const entries = DigitalEntries(project);
    // The file name is taken from the settings only for the messages.
    std::string const dres = sKaGeneralTarvoSettings.GetReseauFilename().chars();
    if (entries.empty())
        throw ProjectFailure(
            fmt::format("{}: no digital-camera reseau file ({}) with an entry, in the current "
                        "folder or beside the project",
                        o.project, dres));
    std::vector<KaReseauFile const*> fitting;
    // Without a name, every entry of the image's size fits; e.g. a 1600 x 1200 image collects each
    // entry of 1600 x 1200 pixels, and several of them are refused further down.
    if (o.entry.empty()) {
        for (KaReseauFile const* e : entries)
            if (e->GetExifPixelWidth() == image.width && e->GetExifPixelHeight() == image.height)
                fitting.push_back(e);
        if (fitting.empty())
            throw ProjectFailure(
                fmt::format("{}: no entry of {} is a camera of {} x {} pixels; name one with "
                            "--digital NAME",
                            o.image, dres, image.width, image.height));
    } else {
        std::string name = o.entry;
        std::optional<unsigned int> subId;
        // The last colon splits off the sub-id: "Facade 2MP:1" gives the name "Facade 2MP" and
        // sub-id 1. A name without a colon leaves subId empty and matches every sub-id.
        if (size_t const colon = name.rfind(':'); colon != std::string::npos) {
            try {
                size_t used = 0;
                unsigned long const value = std::stoul(name.substr(colon + 1), &used);
                // stoul stops at the first character that is not a digit, so used must cover the
                // whole rest; in "NAME:12x" it is 2 of 3 and the option is refused. The bound
                // keeps the value within 0xffffffff before the cast.
                if (used != name.size() - colon - 1 || value > 0xffffffffUL)
                    throw std::invalid_argument("sub-id");
                subId = static_cast<unsigned int>(value);
            } catch (std::exception const&) {
                // Any failure of the parse, including stoul's own invalid_argument or
                // out_of_range, becomes a usage error quoting the option as given.
                throw ProjectUsage(fmt::format("--digital: \"{}\" is not NAME or NAME:SUBID", o.entry));
            }
            // The name is cut at the colon only after the sub-id has parsed.
            name.resize(colon);
        }
        for (KaReseauFile const* e : entries)
            if (name == e->GetName().chars() && (!subId || *subId == e->GetSubId()))
                fitting.push_back(e);
        // An empty list here means no entry had this name (and sub-id); sizes have not been looked
        // at yet.
        if (fitting.empty())
            throw ProjectFailure(fmt::format("{}: no entry \"{}\" in {}", o.project, o.entry, dres));
        // Several sub-ids of one camera: the one of the image's size.
        if (fitting.size() > 1)
            std::erase_if(fitting, [&image](KaReseauFile const* e) {
                // Entries of another size are dropped only when the name matched more than one. A
                // single match is kept, and its size is checked below, which gives the message
                // with both sizes.
                return e->GetExifPixelWidth() != image.width || e->GetExifPixelHeight() != image.height;
            });
        if (fitting.empty())
            throw ProjectFailure(fmt::format("{}: no entry \"{}\" of {} x {} pixels in {}", o.image, o.entry,
                                             image.width, image.height, dres));
    }
    // Still more than one: by size, several entries share the image's size; by name, several
    // sub-ids of that name share it. All are listed, joined by commas.
    if (fitting.size() > 1) {
        std::string names;
        for (KaReseauFile const* e : fitting)
            names += (names.empty() ? "" : ", ") + EntryName(*e);
        throw ProjectFailure(fmt::format(
            "{}: several entries of {} fit ({}); name one with --digital NAME:SUBID", o.image, dres, names));
    }
    KaReseauFile const& entry = *fitting.front();
    // This is reached with a different size only when one entry was named; e.g. a 1334 x 1332 scan
    // against a 1600 x 1200 entry is refused here.
    if (entry.GetExifPixelWidth() != image.width || entry.GetExifPixelHeight() != image.height)
        throw ProjectFailure(
            fmt::format("{}: the image has {} x {} pixels, the camera entry \"{}\":{} has {} x {}", o.image,
                        image.width, image.height, entry.GetName().chars(), entry.GetSubId(),
                        entry.GetExifPixelWidth(), entry.GetExifPixelHeight()));
    // Refers to the entry in the project's reseau list, which the local vector only pointed to.
    return entry;
}

// A digital photo's interior orientation: its pixel corners onto the corner
// crosses of its camera entry (11 upper left, 12 upper right, 21 lower left,
// 22 lower right), affine.
bool DigitalOrientation(KaReseauFile const& entry, int width, int height, KaReseauTrafo& trafo) {
    KaPointList pixels, crosses;
    // The four pixel corners are numbered like the corner crosses they stand for.
    pixels.Add(new KaPoint(11, 0, 0));
    pixels.Add(new KaPoint(12, width, 0));
    pixels.Add(new KaPoint(21, 0, height));
    pixels.Add(new KaPoint(22, width, height));
    // Each cross of the entry is copied, so the fit works on its own list and the entry stays
    // untouched.
    for (KaPoint const* p = entry.GetCrossList().First(); p; p = p->Next())
        crosses.Add(new KaPoint(*p));
    KaCalcTrafo2D fit(&crosses);
    // With a sensor of 8 x 6 mm over 1600 x 1200 pixels, the affine fit sends pixel 0,0 to -4, 3
    // mm and gives 8 / 1600 = 0.005 mm per pixel. A failed fit returns false and leaves trafo as
    // it was.
    if (!fit.CalcTrafoAffin(&pixels))
        return false;
    trafo = KaReseauTrafo(fit);
    return true;
}

} // namespace

// Builds the photo locally, fills in its camera and reseau data, and only then hands it to the
// project. Every refusal is thrown before that hand-over, so a refused call leaves the project
// unchanged.
AddedPhoto AddPhotoToProject(KaProject& project, AddOptions const& o, std::ostream& err) {
    // RunAdd makes this check before it touches any file; it is repeated here for callers that
    // come straight to this function.
    if (o.digital && !o.reseau.empty())
        throw ProjectUsage("--reseau and --digital: a photo is either scanned with a reseau or digital");
    // A project that is not yet named has no file to collide with.
    if (!o.project.empty() && SameFile(o.project, o.image))
        throw ProjectUsage(fmt::format("{}: the project and the image are one file", o.project));

    AddedPhoto added;
    RasterFileInfo& image = added.image;
    std::string why;
    if (!ReadRasterInfo(o.image, &image, &why))
        throw ProjectFailure(why);

    // 0 asks for the first free number; an explicit number that is already taken is refused rather
    // than replaced.
    unsigned int const id = o.number != 0 ? o.number : project.GetPhotoList().GetFreeId(0);
    if (project.FindPhoto(id))
        throw ProjectFailure(fmt::format("{}: photo {} exists already", o.project, id));
    // A project without a file yet keeps the image's full path.
    added.name = o.project.empty() ? fs::absolute(o.image).lexically_normal().string()
                                   : ProjectRelative(o.image, o.project);
    // The name is stored as computed above, e.g. "images/facade_left.jpg" for a project in the
    // folder that holds images.
    KaPhoto photo(id, added.name.c_str());
    photo.SetComment(o.comment.c_str());
    photo.SetDigitizer(20); // measured on the screen
    // The digitized region is the whole image in pixels, from 0,0 to width,height.
    photo.SetDigiRegion(KaRegion(0.0, 0.0, image.width, image.height));
    photo.SetActiveFlag(1); // inactive until it is oriented

    // Camera 0 means none: the photo gets no camera, and camera stays null in the report.
    if (o.camera != 0) {
        KaCamera const* c = project.GetCameraList().Find(o.camera);
        if (!c)
            throw ProjectFailure(fmt::format("{}: no camera {} in the system camera file ({}, in the current "
                                             "folder or beside the project)",
                                             o.project, o.camera,
                                             sKaGeneralTarvoSettings.GetCameraFilename().chars()));
        photo.SetCamera(*c);
        added.camera = {{"number", c->GetId()}, {"name", c->GetName().chars()}, {"c", c->GetC()}};
    }

    // Both branches only fill the local photo and the report; FindEntry and DigitalOrientation
    // throw before the photo reaches the project.
    if (o.digital) {
        KaReseauFile const& entry = FindEntry(o, project, image);
        photo.SetType(KaPhotoDigital);
        photo.SetReseauData(KaReseauDataDesc(&entry));
        KaReseauTrafo trafo;
        if (!DigitalOrientation(entry, image.width, image.height, trafo))
            throw ProjectFailure(fmt::format("{}: the corner crosses of {} give no interior orientation",
                                             o.image, EntryName(entry)));
        photo.SetReseauMainTrafo(trafo);
        // The orientation comes straight from the camera entry, so the photo is switched active
        // here with flag 0 and reported as oriented.
        photo.SetActiveFlag(0);
        added.oriented = true;
        added.reseau = {{"entry", entry.GetName().chars()}, {"subId", entry.GetSubId()}};
    } else if (!o.reseau.empty()) {
        photo.SetType(KaPhotoAnalog);
        // Only the reseau file's name is stored; whether the file exists is checked after the
        // photo is added.
        photo.SetReseauData(KaReseauDataDesc(o.reseau.c_str(), 0));
        added.reseau = {{"file", o.reseau}};
    }
    added.photo = project.AddPhoto(photo);
    // The reseau files are read once the photo is in the project, and then looked up for the added
    // photo. A file that is not found is only a warning, and reseauFound, true by default, turns
    // false.
    if (!o.reseau.empty()) {
        ReadPhotoReseauFiles(project, o.project);
        added.reseauFound = project.FindReseauFile(added.photo) != nullptr;
        added.reseau["found"] = added.reseauFound;
        if (!added.reseauFound)
            fmt::print(
                err,
                "{}: warning: photo {}: reseau file \"{}\" not found (in the reseau folders, the current "
                "folder or beside the project); tarvis reseau needs it\n",
                o.project, id, o.reseau);
    }
    // Marks the project changed; writing it is left to the caller, as RunAdd does unless it is a
    // dry run.
    project.SetDirty(true);
    return added;
}

// An unreadable image gives false rather than an error. Exactly one entry of the image's size is
// required, the case in which FindEntry, given no name, picks that entry instead of refusing
// several.
bool IsDigitalCameraImage(KaProject const& project, std::string const& image) {
    RasterFileInfo info;
    std::string why;
    if (!ReadRasterInfo(image, &info, &why))
        return false;
    std::vector<KaReseauFile const*> const entries = DigitalEntries(project);
    return std::count_if(entries.begin(), entries.end(), [&info](KaReseauFile const* e) {
               return e->GetExifPixelWidth() == info.width && e->GetExifPixelHeight() == info.height;
           }) == 1;
}

int RunAdd(AddOptions const& o, std::ostream& out, std::ostream& err) {
    try {
        if (o.digital && !o.reseau.empty())
            throw ProjectUsage("--reseau and --digital: a photo is either scanned with a reseau or digital");
        // A project path that does not exist yet is made new, so add can start a project; made
        // also chooses the messages below.
        bool const made = !fs::exists(o.project);
        LoadedProject loaded = made ? NewProjectFile(o.project) : LoadProjectFile(o.project, err);
        // WhyNotSave's reason blocks a real save; a dry run writes nothing, and --force accepts
        // saving over the project anyway.
        if (std::string const whyNot = WhyNotSave(loaded); !whyNot.empty() && !o.dryRun && !o.force)
            throw ProjectFailure(whyNot);
        KaProject& project = *loaded.project;
        // Any refusal leaves the loaded project unwritten, because the throw skips the Write
        // below.
        AddedPhoto const a = AddPhotoToProject(project, o, err);
        RasterFileInfo const& image = a.image;
        json const& camera = a.camera;
        json const& reseau = a.reseau;
        bool const oriented = a.oriented, reseauFound = a.reseauFound;
        KaPhoto const* added = a.photo;
        unsigned int const id = added->GetId();
        std::string const& name = a.name;
        bool saved = false;
        // In a dry run the photo is added in memory and reported, but saved stays false and the
        // file is not touched.
        if (!o.dryRun) {
            if (!project.Write(o.project.c_str()))
                throw ProjectFailure(fmt::format("{}: cannot be written; {}", o.project,
                                                 made ? "no project was made" : "the file is as it was"));
            saved = true;
        }

        // JSON goes out instead of the text lines, with camera and reseau null when none was
        // given.
        if (o.json) {
            out << json{{"project", o.project}, {"newProject", made},
                        {"photo", id},          {"image", name},
                        {"width", image.width}, {"height", image.height},
                        {"bands", image.bands}, {"kind", o.digital ? "digital" : "analog"},
                        {"camera", camera},     {"reseau", reseau},
                        {"oriented", oriented}, {"saved", saved}}
                       .dump(2)
                << '\n';
            return ExitOk;
        }
        fmt::print(out, "{}: photo {} \"{}\", {} x {} pixels, {}\n", o.project, id, name, image.width,
                   image.height, o.digital ? "digital" : "analog");
        // The text report reads back the camera and reseau records that AddPhotoToProject filled,
        // so it shows what was stored.
        if (o.camera != 0)
            fmt::print(out, "camera {} \"{}\", c = {:g} mm\n", o.camera, camera.at("name").get<std::string>(),
                       camera.at("c").get<double>());
        if (o.digital)
            fmt::print(
                out,
                "interior orientation: from the corners of camera entry \"{}\":{}, {:.6g} mm per pixel\n",
                reseau.at("entry").get<std::string>(), reseau.at("subId").get<unsigned int>(),
                added->GetPixelSize());
        else if (!o.reseau.empty())
            fmt::print(out, "reseau file \"{}\"{}; orient it with tarvis reseau\n", o.reseau,
                       reseauFound ? "" : " (not found)");
        // There are three endings: saved (made or saved), a dry run on a new path (nothing made),
        // or a dry run on an existing file (left as it was).
        fmt::print(out, "{}\n",
                   saved  ? fmt::format("{} {}", made ? "made" : "saved", o.project)
                   : made ? fmt::format("dry run: no project {} was made", o.project)
                          : fmt::format("dry run: {} left as it was", o.project));
        return ExitOk;
    } catch (ProjectUsage const& e) {
        fmt::print(err, "{}\n", e.what());
        return ExitUsage;
    } catch (ProjectFailure const& e) {
        fmt::print(err, "{}\n", e.what());
        return ExitFailed;
    }
}

void AddAddCommand(CLI::App& app, AddCommand& c) {
    AddOptions& o = c.options;
    c.command =
        app.add_subcommand("add", "Add a photo to a project (made when it does not exist): its image, camera "
                                  "and reseau file or digital camera.");
    c.command->add_option("PROJECT", o.project, "Project file (.pro)")->required();
    c.command->add_option("IMAGE", o.image, "The photo's image (kept relative to the project's folder)")
        ->required();
    // The range leaves out 0, which means the first free number.
    c.command->add_option("--number", o.number, "Photo number (default: the first free one)")
        ->check(CLI::Range(1u, 4294967294u));
    c.command->add_option("--comment", o.comment, "Comment of the photo");
    c.command->add_option("--camera", o.camera, "Camera number in the system camera file (Tarvis.cam)");
    c.command->add_option("--reseau", o.reseau, "A scanned photo's reseau file (.res)");
    // expected(0, 1) lets --digital stand alone, leaving entry empty so the entry is chosen by
    // image size.
    c.command
        ->add_option("--digital", o.entry,
                     "A digital photo; its entry in the digital-camera reseau file (Tarvis.dres) as NAME or "
                     "NAME:SUBID, by default the one of the image's size")
        ->expected(0, 1);
    c.command->add_flag("--dry-run", o.dryRun, "Show the photo, leave the project as it is");
    c.command->add_flag("--force", o.force, "Save over a project that had read errors");
    c.command->add_flag("--json", o.json, "The result as JSON");
}

std::optional<int> RunAddCommand(AddCommand& c, std::ostream& out, std::ostream& err) {
    // A CLI11 subcommand converts to true only when it was given on the command line; otherwise
    // another command runs.
    if (!c.command || !*c.command)
        return std::nullopt;
    // Whether --digital was given comes from its count, since a bare --digital leaves entry empty
    // just as its absence does.
    c.options.digital = c.command->count("--digital") > 0;
    return RunAdd(c.options, out, err);
}

} // namespace tarvis

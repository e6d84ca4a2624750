// tarvis info: what a project holds.

#include "ProjectCommands.h"

#include "Commands.h"

#include "project/KaProject.h"
#include "rekt/KaRektTrafo.h"

#include <fmt/format.h>
#include <fmt/ostream.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <set>

namespace tarvis {

namespace {

using nlohmann::json;

// Returns an empty string when the String holds no characters pointer, so callers can test
// `.empty()` on an absent name or comment instead of handling null.
std::string Text(String const& s) {
    return s.chars() ? std::string(s.chars()) : std::string();
}

// Gives the word used in both the JSON and the text report; any value not listed, KaTrafo2DNone
// among them, reads "none".
char const* TrafoName(eKaTrafo2DType type) {
    switch (type) {
    case KaTrafo2DHelmert:
        return "helmert";
    case KaTrafo2DAffin:
        return "affine";
    case KaTrafo2DProjektiv:
        return "projective";
    case KaTrafo2DPolynomial:
        return "polynomial";
    case KaTrafo2DInvHelmert:
        return "inverse helmert";
    default:
        return "none";
    }
}

// Active wins over extern: a photo flagged both is reported "active", and one flagged neither is
// "inactive".
char const* StateName(KaPhoto const& photo) {
    return photo.IsActive() ? "active" : photo.IsExtern() ? "extern" : "inactive";
}

// How well a rectification transform takes its measured points onto their
// definition points, in plane units.
struct DefinitionFit {
    // Measured points that found a definition point with the same id; when zero, rms, max and
    // worst stay at their defaults and both reports leave the residuals out.
    int pairs = 0;
    double rms = 0.0;
    double max = 0.0;
    // Id of the measured point with the largest residual.
    unsigned int worst = 0;
};

// The definition points are plane coordinates: the measured points are mapped
// into the plane only, without the plane's placement in object space.
DefinitionFit FitOf(KaRektTrafo const& placed) {
    // Works on a copy so the caller's transform keeps its placement; replacing the transformation
    // matrix with a 4×4 identity drops that placement, so Transform yields plane coordinates
    // comparable with the definition points.
    KaRektTrafo trafo(placed);
    KaMatrix identity(4, 4);
    identity.SetIdent();
    trafo.SetTransMat(identity);
    DefinitionFit fit;
    double sum = 0.0;
    KaPointList const& defs = trafo.GetDefPoints().GetPointList();
    // Walks the measured points and pairs each with the definition point of the same id; a
    // measured point without one is skipped and not counted.
    for (KaPoint const* m = trafo.GetBikoList().First(); m; m = m->Next()) {
        KaPoint const* d = defs.Find(m->GetId(), 0);
        if (!d)
            continue;
        KaPoint mapped(*m);
        trafo.Transform(m, &mapped);
        // Plane distance between the mapped point and its definition point: an offset of (3, 4)
        // gives 5, adding 25 to the sum of squares.
        double const r = std::hypot(mapped.x - d->x, mapped.y - d->y);
        sum += r * r;
        ++fit.pairs;
        // The `worst == 0` test makes the first pair count even when its residual is exactly zero,
        // since `r > max` would fail against the starting max of 0.
        if (r > fit.max || fit.worst == 0) {
            fit.max = r;
            fit.worst = m->GetId();
        }
    }
    // Root mean square over the pairs, guarded so no pairs never divides by zero: residuals 3 and
    // 5 give sqrt((9 + 25) / 2) ≈ 4.12.
    if (fit.pairs > 0)
        fit.rms = std::sqrt(sum / fit.pairs);
    return fit;
}

// Only as many coefficients as the transform's type uses are written, so the array's length varies
// with the type.
json TrafoJson(KaReseauTrafo const& t) {
    json coefficients = json::array();
    for (int i = 0; i < KaTrafo2d::CoefficientCount(t.GetType()); ++i)
        coefficients.push_back(t.p[i]);
    return {{"type", TrafoName(t.GetType())}, {"coefficients", coefficients}};
}

// The "residuals" object appears only when at least one measured point matched a definition point;
// consumers must treat it as optional.
json RektJson(KaRektTrafo const& t) {
    DefinitionFit const fit = FitOf(t);
    json j{{"id", t.GetId()},
           {"name", Text(t.GetName())},
           {"active", t.IsActive()},
           {"regionActive", t.IsRegionActive()},
           {"regionPoints", t.GetRegion().Count()},
           {"distortion", t.GetDistortCameraFlag()},
           {"distortionCamera", t.GetDistortCameraParam().GetId()},
           {"byLines", t.IsByParallelDef()},
           {"definitionPoints", t.GetDefPoints().Count()},
           {"measuredPoints", t.GetMeasPoints().Count()}};
    if (fit.pairs > 0)
        j["residuals"] = {{"pairs", fit.pairs}, {"rms", fit.rms}, {"max", fit.max}, {"worst", fit.worst}};
    return j;
}

// The camera is JSON null when its id is 0; "reseauFound" records whether the project could
// resolve the photo's reseau file, which can be named and still missing.
json PhotoJson(KaProject const& project, KaPhoto const& photo) {
    KaCamera const& camera = photo.GetCamera();
    KaReseauFile const* reseau = project.FindReseauFile(&photo);
    json j{{"id", photo.GetId()},
           {"name", Text(photo.GetName())},
           {"comment", Text(photo.GetComment())},
           {"kind", photo.IsDigital() ? "digital" : "analog"},
           {"state", StateName(photo)},
           {"camera", camera.GetId() != 0 ? json(camera.GetId()) : json(nullptr)},
           {"reseauFile", Text(photo.ReseauData().GetName())},
           {"reseauSubId", photo.ReseauData().GetSubId()},
           {"reseauFound", reseau != nullptr},
           {"rotation", photo.GetRotation()},
           {"scale", photo.GetScale()},
           {"preTransformation", TrafoJson(photo.GetReseauPreTrafo())},
           {"mainTransformation", TrafoJson(photo.GetReseauMainTrafo())},
           {"imagePoints", photo.CountImo()},
           {"measurements", photo.CountMeasure()}};
    // The inverse polynomial is listed only when the main transform is polynomial, and the pixel
    // size only when there is any interior transform at all.
    if (photo.GetReseauTrafoType() == KaTrafo2DPolynomial)
        j["inversePolynomial"] = TrafoJson(photo.GetReseauPolyInv());
    if (photo.GetReseauTrafoType() != KaTrafo2DNone)
        j["pixelSize"] = photo.GetPixelSize();
    json rekts = json::array();
    for (KaRektTrafo const* t = photo.GetRektList().First(); t; t = t->Next())
        rekts.push_back(RektJson(*t));
    j["rectifications"] = rekts;
    return j;
}

json CameraJson(KaCamera const& c) {
    return {{"id", c.GetId()}, {"c", c.GetC()}, {"xh", c.GetXh()}, {"yh", c.GetYh()}, {"name", Text(c.GetInfo())}};
}

// The cameras of the photos, by number; a number used with different values
// appears once per variant.
std::vector<KaCamera const*> PhotoCameras(KaProject const& project) {
    std::vector<KaCamera const*> cameras;
    for (KaPhoto const* p = project.FirstPhoto(); p; p = p->Next()) {
        KaCamera const& c = p->GetCamera();
        // Id 0 means the photo has no camera, the same convention PhotoJson and PrintText use.
        if (c.GetId() == 0)
            continue;
        bool const known = std::any_of(cameras.begin(), cameras.end(), [&c](KaCamera const* k) {
            return k->GetId() == c.GetId() && k->GetC() == c.GetC() && k->GetXh() == c.GetXh() &&
                   k->GetYh() == c.GetYh();
        });
        if (!known)
            cameras.push_back(&c);
    }
    return cameras;
}

// Builds the whole JSON report; "cameras" holds only cameras used by photos, while "systemCameras"
// is just the size of the project's own camera list.
json Report(LoadedProject const& loaded) {
    KaProject const& project = *loaded.project;
    json photos = json::array();
    for (KaPhoto const* p = project.FirstPhoto(); p; p = p->Next())
        photos.push_back(PhotoJson(project, *p));
    json cameras = json::array();
    for (KaCamera const* c : PhotoCameras(project))
        cameras.push_back(CameraJson(*c));
    json reseaus = json::array();
    for (KaReseauFile const* r = project.FirstReseaufile(); r; r = r->Next())
        reseaus.push_back({{"name", Text(r->GetName())},
                           {"subId", r->GetSubId()},
                           {"comment", Text(r->GetComment())},
                           {"crosses", r->GetCrossList().Count()}});
    json orthos = json::array();
    for (KaOrthoPhoto const* o = project.FirstOrthoPhoto(); o; o = o->Next()) {
        KaRegion const r = o->GetObjectRegion();
        orthos.push_back({{"id", o->GetId()},
                          {"name", Text(o->GetName())},
                          {"pixelSize", o->GetPixelSize()},
                          {"objectRegion", {r.Left(), r.Bottom(), r.Right(), r.Top()}},
                          {"planes", o->RektPlaneList().Count()}});
    }
    json paths = json::array();
    for (KaListnode const* p = project.GetReseauPathList().First(); p; p = p->Next())
        paths.push_back(Text(p->GetName()));
    json errors = json::array();
    for (KaReaderError const* e = project.GetReadErrorList().First(); e; e = e->Next())
        errors.push_back({{"line", e->GetLine()},
                          {"message", Text(e->GetDescription())},
                          {"status", e->GetText()},
                          {"warning", e->GetStatus() == ParserStatusOK}});
    return {{"project", loaded.path},   {"photos", photos},         {"cameras", cameras},
            {"systemCameras", project.GetCameraList().Count()},     {"reseauFiles", reseaus},
            {"reseauPaths", paths},     {"orthophotos", orthos},    {"errors", errors}};
}

// Only exactly 1 takes the singular: Counted(0, "photo", "photos") gives "0 photos", Counted(1, …)
// gives "1 photo".
std::string Counted(long long n, char const* one, char const* many) {
    return fmt::format("{} {}", n, n == 1 ? one : many);
}

// Without a main transform the line is just "none", and pixel size and rotation are left out with
// it.
std::string TrafoLine(KaPhoto const& photo) {
    eKaTrafo2DType const main = photo.GetReseauTrafoType();
    if (main == KaTrafo2DNone)
        return "none";
    std::string line = fmt::format("pre {}, main {}", TrafoName(photo.GetReseauPreTrafo().GetType()),
                                   TrafoName(main));
    // A polynomial main transform is reported together with whether the photo also holds a
    // polynomial inverse.
    if (main == KaTrafo2DPolynomial)
        line += photo.GetReseauPolyInv().GetType() == KaTrafo2DPolynomial ? " with its inverse"
                                                                          : " WITHOUT its inverse";
    line += fmt::format(", {:.6g} mm per pixel, rotation {} quarter turns", photo.GetPixelSize(),
                        photo.GetRotation());
    return line;
}

// Writes the human-readable report in fixed order: summary line, each photo with its
// rectifications, then cameras, reseau files, orthophotos and the read-error count.
void PrintText(std::ostream& out, LoadedProject const& loaded) {
    KaProject const& project = *loaded.project;
    fmt::print(out, "{}: {}, {}, {}\n", loaded.path, Counted(project.GetPhotoList().Count(), "photo", "photos"),
               Counted(project.GetOrthoPhotoList().Count(), "orthophoto", "orthophotos"),
               Counted(project.GetReseauPathList().Count(), "reseau path", "reseau paths"));
    for (KaPhoto const* p = project.FirstPhoto(); p; p = p->Next()) {
        // A photo with an empty name is shown by its comment instead.
        std::string const name = Text(p->GetName()).empty() ? Text(p->GetComment()) : Text(p->GetName());
        fmt::print(out, "photo {} \"{}\": {}, {}\n", p->GetId(), name, p->IsDigital() ? "digital" : "analog",
                   StateName(*p));
        KaCamera const& c = p->GetCamera();
        if (c.GetId() != 0)
            fmt::print(out, "  camera {} \"{}\", c = {} mm\n", c.GetId(), Text(c.GetInfo()), c.GetC());
        else
            fmt::print(out, "  camera: none\n");
        std::string const reseau = Text(p->ReseauData().GetName());
        if (reseau.empty())
            fmt::print(out, "  reseau file: none\n");
        else
            fmt::print(out, "  reseau file \"{}\"{}{}\n", reseau,
                       p->ReseauData().GetSubId() != 0 ? fmt::format(" sub-id {}", p->ReseauData().GetSubId())
                                                       : std::string(),
                       project.FindReseauFile(p) ? "" : " (not found)");
        fmt::print(out, "  interior orientation: {}\n", TrafoLine(*p));
        if (p->CountImo() > 0 || p->CountMeasure() > 0)
            fmt::print(out, "  measurements: {} image points, {} measured\n", p->CountImo(), p->CountMeasure());
        for (KaRektTrafo const* t = p->GetRektList().First(); t; t = t->Next()) {
            DefinitionFit const fit = FitOf(*t);
            std::string const residuals =
                fit.pairs > 0 ? fmt::format(", residuals RMS {:.4g}, max {:.4g} (point {})", fit.rms, fit.max,
                                            fit.worst)
                              : std::string();
            // The region reads "none" without a region, otherwise its point count, with ", off"
            // added when the region exists but is inactive.
            fmt::print(out, "  rectification {} \"{}\": {}, region {}, distortion {}{}, {}{}\n", t->GetId(),
                       Text(t->GetName()), t->IsActive() ? "active" : "inactive",
                       !t->HasRegion()          ? std::string("none")
                       : t->IsRegionActive()    ? fmt::format("{} points", t->GetRegion().Count())
                                                : fmt::format("{} points, off", t->GetRegion().Count()),
                       t->GetDistortCameraFlag() ? "on" : "off", t->IsByParallelDef() ? ", by lines" : "",
                       Counted(static_cast<long long>(t->GetDefPoints().Count()), "definition point",
                               "definition points"),
                       residuals);
        }
    }
    // The same deduplication as the JSON report, so both outputs list the same cameras.
    std::vector<KaCamera const*> const cameras = PhotoCameras(project);
    if (!cameras.empty()) {
        fmt::print(out, "cameras:\n");
        for (KaCamera const* c : cameras)
            fmt::print(out, "  {} \"{}\": c = {} mm, principal point ({}, {})\n", c->GetId(), Text(c->GetInfo()),
                       c->GetC(), c->GetXh(), c->GetYh());
    }
    // The section heading is printed only when at least one reseau file exists, so an empty
    // project prints no bare heading.
    if (project.FirstReseaufile()) {
        fmt::print(out, "reseau files:\n");
        for (KaReseauFile const* r = project.FirstReseaufile(); r; r = r->Next())
            fmt::print(out, "  \"{}\"{}: {}, {}\n", Text(r->GetName()),
                       r->GetSubId() != 0 ? fmt::format(" sub-id {}", r->GetSubId()) : std::string(),
                       Text(r->GetComment()),
                       Counted(static_cast<long long>(r->GetCrossList().Count()), "cross", "crosses"));
    }
    for (KaOrthoPhoto const* o = project.FirstOrthoPhoto(); o; o = o->Next()) {
        KaRegion const r = o->GetObjectRegion();
        fmt::print(out, "orthophoto {} \"{}\": {:.6g} units per pixel, object region {} {} {} {}, {}\n", o->GetId(),
                   Text(o->GetName()), o->GetPixelSize(), r.Left(), r.Bottom(), r.Right(), r.Top(),
                   Counted(static_cast<long long>(o->RektPlaneList().Count()), "plane", "planes"));
    }
    // Read errors are only counted here; their details appear in the JSON report's "errors" array.
    if (loaded.errors > 0)
        fmt::print(out, "{}\n", Counted(static_cast<long long>(loaded.errors), "read error", "read errors"));
}

} // namespace

// Loading failures arrive as ProjectFailure and go to err; a project that loads with read errors
// still gets its full report but returns ExitFailed.
int RunInfo(InfoOptions const& options, std::ostream& out, std::ostream& err) {
    try {
        LoadedProject const loaded = LoadProjectFile(options.project, err);
        if (options.json)
            out << Report(loaded).dump(2) << '\n';
        else
            PrintText(out, loaded);
        return loaded.errors > 0 ? ExitFailed : ExitOk;
    } catch (ProjectFailure const& e) {
        fmt::print(err, "{}\n", e.what());
        return ExitFailed;
    }
}

} // namespace tarvis

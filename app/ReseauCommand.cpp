// tarvis reseau: the interior orientation of a scanned photo from its measured
// reseau crosses, computed by the reseau measurement and stored on the photo.

#include "ProjectCommands.h"

#include "Commands.h"
#include "PointInput.h"

#include "measure/KaMeasure.h"
#include "measure/KaReseauMeasurement.h"
#include "project/KaProject.h"

#include <fmt/format.h>
#include <fmt/ostream.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace tarvis {

namespace {

using nlohmann::json;

// How far pixel -> image -> pixel may miss a cross [pixel].
constexpr double MaxRoundTrip = 0.05;

// Pairs each --type name with the transformation type it selects and the fewest crosses that type
// needs; "auto" maps to KaTrafo2DNone, which Compute passes on as the wanted type.
struct TypeName {
    char const* name;
    eKaTrafo2DType type;
    int points; // the fewest crosses that determine it
};

// Order matters: ParseType takes the first entry whose name matches, and TypeOf takes the first
// whose type matches, so KaTrafo2DNone finds the "auto" entry and its floor of 3 crosses.
constexpr TypeName Types[] = {{"auto", KaTrafo2DNone, 3},
                              {"helmert", KaTrafo2DHelmert, 2},
                              {"affine", KaTrafo2DAffin, 3},
                              {"projective", KaTrafo2DProjektiv, 4},
                              {"polynomial", KaTrafo2DPolynomial, 10}};

// A linear search; a type missing from the table falls back to the first entry, so it gets 3
// crosses, the same floor Compute applies anyway.
TypeName const& TypeOf(eKaTrafo2DType type) {
    for (TypeName const& t : Types)
        if (t.type == type)
            return t;
    return Types[0];
}

// KaTrafo2DNone is reported as "none" because TypeOf would give it the name "auto", which is a
// command-line choice and not a fitted type.
char const* Name(eKaTrafo2DType type) {
    return type == KaTrafo2DNone ? "none" : TypeOf(type).name;
}

// One measured cross: where it was measured and how far the fit leaves it from
// its nominal position.
struct Cross {
    // The cross number as read from the input; ReadCrosses checks it against the reseau file's
    // crosses.
    unsigned int id = 0;
    double x = 0.0, y = 0.0; // pixel
    // The input line the cross came from, used in messages; 0 when the point file gives no line,
    // and Where then prints the path alone.
    int line = 0;
    // Stay zero until Residuals or the removal loop copy the photo's residuals of the fit into
    // them.
    double dx = 0.0, dy = 0.0; // mm
};

// Filled step by step by Compute and printed by PrintJson or PrintText; only RunReseau sets saved,
// and only after the project was written.
struct Result {
    unsigned int pre1 = 0, pre2 = 0;
    eKaTrafo2DType main = KaTrafo2DNone;
    double rmsX = 0.0, rmsY = 0.0;
    // Crosses still measured on the photo after the fit, with their residuals; removed holds those
    // dropped as bad, with the residuals they had before they were dropped.
    std::vector<Cross> used;
    std::vector<Cross> removed;
    std::vector<Cross> ignored; // numbers that are no cross of the reseau file
    double roundTrip = 0.0;     // pixel -> image -> pixel, largest distance [pixel]
    bool saved = false;
};

// A line of 0 or less means unknown, so the location is the path alone, as in "crosses.txt" rather
// than "crosses.txt:12".
std::string Where(std::string const& path, int line) {
    return line > 0 ? fmt::format("{}:{}", path, line) : path;
}

// The measured crosses, each once; numbers that are no cross of the file are kept apart.
std::vector<Cross> ReadCrosses(ReseauOptions const& o, KaReseauFile const& file, Result& result,
                               std::ostream& err) {
    // Without --columns the input is read as number, X, Y.
    PointFile points = ReadInputPoints(o.crosses, o.columns.empty() ? std::string("number,X,Y") : o.columns,
                                       "--columns", "computed", err);
    std::vector<Cross> crosses;
    // Maps each cross number to the first line it was seen on, so a duplicate can name both
    // places.
    std::map<unsigned int, int> seen;
    std::size_t index = 0;
    for (KaPoint const* p = points.points.First(); p; p = p->Next(), ++index) {
        int const line = index < points.lines.size() ? points.lines[index] : 0;
        Cross const cross{p->GetId(), p->x, p->y, line, 0.0, 0.0};
        // The duplicate check comes before the reseau-file check, so a number measured twice fails
        // the command even when it is no cross of the file.
        if (auto const [at, fresh] = seen.emplace(p->GetId(), line); !fresh)
            throw ProjectFailure(fmt::format("{}: cross {} is measured twice (first on line {})",
                                             Where(o.crosses, line), p->GetId(), at->second));
        // A number unknown to the reseau file only warns and goes to result.ignored; it never
        // reaches the fit.
        if (!file.GetCrossList().Find(p->GetId(), 0)) {
            result.ignored.push_back(cross);
            fmt::print(err, "{}: warning: {} is no cross of \"{}\"; left out\n", Where(o.crosses, line),
                       p->GetId(), file.GetName().chars());
            continue;
        }
        crosses.push_back(cross);
    }
    return crosses;
}

// The two crosses the pre-transformation is fitted to: the reseau file's two
// selected crosses (its opposite corners) when both were measured, else the
// two measured crosses farthest apart.
std::pair<unsigned int, unsigned int> PreCrosses(KaReseauMeasurement const& reseau, KaReseauFile const& file,
                                                 std::vector<Cross> const& crosses) {
    // A linear search over the measured crosses, used to check that the file's selected crosses
    // were measured.
    auto measured = [&crosses](unsigned int id) {
        for (Cross const& c : crosses)
            if (c.id == id)
                return true;
        return false;
    };
    // A selected cross of 0 counts as unset, which sends the search to the farthest pair.
    if (reseau.GetCross1() != 0 && reseau.GetCross2() != 0 && measured(reseau.GetCross1()) &&
        measured(reseau.GetCross2()))
        return {reseau.GetCross1(), reseau.GetCross2()};
    // Needs at least two crosses; Compute calls this only after it has checked for at least 3.
    std::pair<unsigned int, unsigned int> best{crosses[0].id, crosses[1].id};
    // Starting below zero makes the first pair win even when every distance is 0.
    double farthest = -1.0;
    for (std::size_t i = 0; i < crosses.size(); ++i) {
        for (std::size_t k = i + 1; k < crosses.size(); ++k) {
            // Never null, since ReadCrosses kept only crosses found in the file; distances use
            // nominal positions, not measured pixels.
            KaPoint const* a = file.GetCrossList().Find(crosses[i].id, 0);
            KaPoint const* b = file.GetCrossList().Find(crosses[k].id, 0);
            double const d = std::hypot(a->x - b->x, a->y - b->y);
            // Strict comparison keeps the earliest pair among equals; for nominal points (0,0),
            // (10,0), (10,10) the distances are 10, 14.14 and 10, so the first and third crosses
            // are chosen.
            if (d > farthest) {
                farthest = d;
                best = {crosses[i].id, crosses[k].id};
            }
        }
    }
    return best;
}

// Callers pass only ids taken from the same list, so the throw marks a broken internal assumption,
// not bad input.
Cross const& Find(std::vector<Cross> const& crosses, unsigned int id) {
    for (Cross const& c : crosses)
        if (c.id == id)
            return c;
    throw std::logic_error("cross not measured");
}

// Each cross is copied and kept only while the photo still holds a measurement for it, so crosses
// dropped by the removal loop are left out; dx and dy come from that measurement.
std::vector<Cross> Residuals(KaPhoto const& photo, std::vector<Cross> const& crosses) {
    std::vector<Cross> used;
    for (Cross c : crosses) {
        if (KaPoint const* m = photo.FindMeasure(c.id)) {
            c.dx = m->dx;
            c.dy = m->dy;
            used.push_back(c);
        }
    }
    return used;
}

// Whether the nominal positions of the crosses spread over a line only: the
// smaller principal axis of their scatter is a vanishing part of the larger.
bool OnOneLine(KaReseauFile const& file, std::vector<Cross> const& crosses) {
    // Needs a non-empty list; Compute reaches this only with at least 3 crosses.
    double mx = 0.0, my = 0.0;
    std::vector<KaPoint const*> nominal;
    for (Cross const& c : crosses) {
        nominal.push_back(file.GetCrossList().Find(c.id, 0));
        mx += nominal.back()->x;
        my += nominal.back()->y;
    }
    mx /= static_cast<double>(nominal.size());
    my /= static_cast<double>(nominal.size());
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (KaPoint const* n : nominal) {
        sxx += (n->x - mx) * (n->x - mx);
        syy += (n->y - my) * (n->y - my);
        sxy += (n->x - mx) * (n->y - my);
    }
    // half and root give the two eigenvalues of the 2x2 scatter matrix: half plus or minus the
    // square root of half squared minus the determinant.
    double const half = (sxx + syy) / 2.0;
    // Clamping at zero keeps rounding from giving the square root a tiny negative number.
    double const root = std::sqrt(std::max(0.0, half * half - (sxx * syy - sxy * sxy)));
    double const larger = half + root, smaller = half - root;
    // larger <= 0 means all crosses sit in one place; for (0,0), (1,1), (2,2) the sums are sxx =
    // syy = sxy = 2, so larger = 4 and smaller = 0, which counts as one line.
    return larger <= 0.0 || smaller <= 1e-6 * larger;
}

// Each step throws ProjectFailure with a message when it cannot go on, so RunReseau never writes a
// half-computed orientation.
void Compute(ReseauOptions const& o, eKaTrafo2DType wanted, LoadedProject& loaded, KaPhoto& photo,
             KaReseauFile& file, Result& result, std::ostream& err) {
    KaProject& project = *loaded.project;
    std::vector<Cross> const crosses = ReadCrosses(o, file, result, err);
    // The floor is at least 3 even for helmert, whose own minimum is 2; polynomial needs 10.
    int const needed = std::max(3, TypeOf(wanted).points);
    if (static_cast<int>(crosses.size()) < needed)
        throw ProjectFailure(fmt::format("{}: too few crosses: {} of the crosses of \"{}\" measured, a {} "
                                         "transformation needs at least {}",
                                         o.crosses, crosses.size(), file.GetName().chars(),
                                         wanted == KaTrafo2DNone ? "main" : Name(wanted), needed));

    if (OnOneLine(file, crosses))
        throw ProjectFailure(fmt::format("{}: the measured crosses lie on one line; they do not determine the "
                                         "interior orientation",
                                         o.crosses));

    KaMeasure measure(&project);
    KaReseauMeasurement reseau(&measure, true);
    // The measurement selects the photo by id and finds its reseau file on its own, so both must
    // be checked to be the objects this command resolved.
    reseau.GuiSelectPhoto(static_cast<int>(photo.GetId()));
    if (reseau.GetReseauPhoto() != &photo || reseau.GetReseaufile() != &file)
        throw ProjectFailure(fmt::format("{}: photo {}: the reseau file \"{}\" cannot be used", loaded.path,
                                         photo.GetId(), file.GetName().chars()));

    // The pre-transformation from two crosses in pixels, then every cross in
    // pre-corrected coordinates for the main transformation.
    photo.DestroyMeasure();
    // Earlier measurements were cleared just before, so the pre-transformation sees only the two
    // crosses added next, in raw pixels.
    std::tie(result.pre1, result.pre2) = PreCrosses(reseau, file, crosses);
    for (unsigned int id : {result.pre1, result.pre2}) {
        Cross const& c = Find(crosses, id);
        photo.AddMeasure(KaPoint(c.id, c.x, c.y), CB_NONE);
    }
    // PrepareReseaumeasure fits the pre-transformation from those two crosses.
    if (!reseau.PrepareReseaumeasure())
        throw ProjectFailure(fmt::format("{}: crosses {} and {} lie in one place; they give no pre "
                                         "transformation",
                                         Where(o.crosses, Find(crosses, result.pre2).line), result.pre1,
                                         result.pre2));
    // Then every cross, the two pre crosses included, is added converted by the pre-transformation
    // for the main fit.
    for (Cross const& c : crosses)
        photo.AddMeasure(KaPoint(c.id, c.x, c.y), CB_PIXEL_TO_PRE);
    if (!reseau.SetActualTrafo(wanted))
        throw ProjectFailure(fmt::format("{}: the crosses do not determine a {} transformation (they lie on "
                                         "one line or in one place)",
                                         o.crosses, wanted == KaTrafo2DNone ? "main" : Name(wanted)));

    // The bad crosses, the worst first, while a cross more than the type needs remains.
    if (o.limit) {
        // The type is read again each round because the photo's current type sets how many crosses
        // must remain.
        for (;;) {
            eKaTrafo2DType const now = photo.GetReseauTrafoType();
            if (photo.CountMeasure() <= std::max(3, TypeOf(now).points))
                break;
            KaPoint const* worst = photo.FindMeasure(reseau.GetMaxError());
            if (!worst)
                break;
            // The residuals are copied before the delete call, which drops the cross from the
            // photo's measurements.
            Cross removed = Find(crosses, worst->GetId());
            removed.dx = worst->dx;
            removed.dy = worst->dy;
            // The loop also ends when the deletion refuses, which the limit passed to it may
            // decide.
            if (!reseau.DeleteWrongMeasuredCrossesWithMaxError(*o.limit, *o.limit))
                break;
            result.removed.push_back(removed);
        }
        // The main fit is redone only when a cross was actually removed.
        if (!result.removed.empty() && !reseau.CalcMainReseau())
            throw ProjectFailure(fmt::format("{}: the crosses left after removing the bad ones do not "
                                             "determine a transformation",
                                             o.crosses));
    }
    result.main = photo.GetReseauTrafoType();
    reseau.GetMediumError(result.rmsX, result.rmsY);
    // Taken after removal, so used holds only crosses the final fit kept.
    result.used = Residuals(photo, crosses);

    // Only a polynomial gets a fitted inverse; for any other type a default transformation
    // overwrites the stored inverse.
    if (result.main == KaTrafo2DPolynomial) {
        if (!reseau.GetCalculator().CalcInvPolynomTrafo(&photo))
            throw ProjectFailure(fmt::format("{}: the inverse of the polynomial cannot be fitted to these "
                                             "crosses; try --type projective",
                                             o.crosses));
    } else {
        photo.SetPolyInvTrafo(KaReseauTrafo()); // no inverse of an earlier polynomial stays behind
    }
    // The photo keeps the transformations, not the measurements.
    reseau.FinishPhotoInProject();

    // Each kept cross goes pixel to image and back; the largest miss is kept, and the later test
    // is written as not <= so that a NaN distance also fails.
    for (Cross const& c : result.used) {
        KaPoint p(c.id, c.x, c.y);
        photo.ConvertBiko(&p, CB_PIXEL_TO_BIKO);
        photo.ConvertBiko(&p, CB_BIKO_TO_PIXEL);
        result.roundTrip = std::max(result.roundTrip, std::hypot(p.x - c.x, p.y - c.y));
    }
    // A transformation that does not lead back to the measured pixels is no
    // orientation to store.
    if (!(result.roundTrip <= MaxRoundTrip))
        throw ProjectFailure(fmt::format("{}: pixel -> image -> pixel misses the crosses by up to {:.3g} pixel; "
                                         "the crosses are spread too badly for a {} transformation",
                                         o.crosses, result.roundTrip, Name(result.main)));
}

// The number of coefficients written follows the transformation type, read from the front of p.
json TrafoJson(KaReseauTrafo const& t) {
    json coefficients = json::array();
    for (int i = 0; i < KaTrafo2d::CoefficientCount(t.GetType()); ++i)
        coefficients.push_back(t.p[i]);
    return {{"type", Name(t.GetType())}, {"coefficients", coefficients}};
}

json CrossesJson(std::vector<Cross> const& crosses) {
    json list = json::array();
    for (Cross const& c : crosses)
        list.push_back({{"cross", c.id}, {"x", c.x}, {"y", c.y}, {"dx", c.dx}, {"dy", c.dy}});
    return list;
}

// inversePolynomial is null unless the main type is polynomial; ignored lists cross numbers only,
// without positions.
void PrintJson(std::ostream& out, ReseauOptions const& o, KaPhoto const& photo, KaReseauFile const& file,
               Result const& r) {
    json ignored = json::array();
    for (Cross const& c : r.ignored)
        ignored.push_back(c.id);
    json const report{{"project", o.project},
                      {"photo", photo.GetId()},
                      {"reseauFile", file.GetName().chars()},
                      {"preCrosses", {r.pre1, r.pre2}},
                      {"preTransformation", TrafoJson(photo.GetReseauPreTrafo())},
                      {"mainTransformation", TrafoJson(photo.GetReseauMainTrafo())},
                      {"inversePolynomial", r.main == KaTrafo2DPolynomial
                                                ? TrafoJson(photo.GetReseauPolyInv())
                                                : json(nullptr)},
                      {"rotation", photo.GetRotation()},
                      {"scale", photo.GetScale()},
                      {"pixelSize", photo.GetPixelSize()},
                      {"rms", {{"x", r.rmsX}, {"y", r.rmsY}}},
                      {"residuals", CrossesJson(r.used)},
                      {"removed", CrossesJson(r.removed)},
                      {"ignored", ignored},
                      {"roundTrip", r.roundTrip},
                      {"saved", r.saved}};
    out << report.dump(2) << '\n';
}

void PrintText(std::ostream& out, ReseauOptions const& o, KaPhoto const& photo, KaReseauFile const& file,
               Result const& r) {
    // The measured count is used plus removed; ignored numbers are not counted.
    fmt::print(out, "{}: photo {}, reseau file \"{}\", {} crosses measured\n", o.project, photo.GetId(),
               file.GetName().chars(), r.used.size() + r.removed.size());
    fmt::print(out, "pre transformation: helmert from crosses {} and {}, rotation {} quarter turns\n", r.pre1,
               r.pre2, photo.GetRotation());
    fmt::print(out, "main transformation: {} from {} crosses{}, RMS {:.4f} mm in x, {:.4f} mm in y\n", Name(r.main),
               r.used.size(), r.main == KaTrafo2DPolynomial ? " (with its inverse)" : "", r.rmsX, r.rmsY);
    fmt::print(out, "pixel size {:.6g} mm\n", photo.GetPixelSize());
    for (Cross const& c : r.removed)
        fmt::print(out, "removed cross {}: residual {:.4f}, {:.4f} mm\n", c.id, c.dx, c.dy);
    fmt::print(out, "{:>8} {:>10} {:>10}\n", "cross", "dx [mm]", "dy [mm]");
    for (Cross const& c : r.used)
        fmt::print(out, "{:>8} {:>10.4f} {:>10.4f}\n", c.id, c.dx, c.dy);
    fmt::print(out, "pixel -> image -> pixel: at most {:.2g} pixel apart\n", r.roundTrip);
    fmt::print(out, "{}\n", r.saved ? fmt::format("saved {}", o.project)
                                    : fmt::format("dry run: {} left as it was", o.project));
}

// An exact, case-sensitive match against the table; the invalid_argument it throws is caught by
// RunReseau and turned into a usage exit.
eKaTrafo2DType ParseType(std::string const& text) {
    for (TypeName const& t : Types)
        if (text == t.name)
            return t.type;
    throw std::invalid_argument(fmt::format("--type: unknown type \"{}\"", text));
}

} // namespace

// Order of steps: parse the type, load the project, check it can be saved, find the photo and its
// reseau file, compute, write unless dry run, then print; errors go to err with their exit code.
int RunReseau(ReseauOptions const& o, std::ostream& out, std::ostream& err) {
    eKaTrafo2DType wanted = KaTrafo2DNone;
    try {
        wanted = ParseType(o.type);
    } catch (std::invalid_argument const& e) {
        fmt::print(err, "{}\n", e.what());
        return ExitUsage;
    }
    try {
        LoadedProject loaded = LoadProjectFile(o.project, err);
        // A project that cannot be saved blocks the command only when it would be written and
        // --force is not given.
        if (std::string const why = WhyNotSave(loaded); !why.empty() && !o.dryRun && !o.force)
            throw ProjectFailure(why);
        KaProject& project = *loaded.project;
        KaPhoto* photo = project.FindPhoto(o.photo);
        if (!photo)
            throw ProjectFailure(fmt::format("{}: no photo {}", o.project, o.photo));
        String const& reseauName = photo->ReseauData().GetName();
        if (reseauName.empty())
            throw ProjectFailure(fmt::format("{}: photo {} names no reseau file", o.project, o.photo));
        KaReseauFile* file = project.FindReseauFile(photo);
        if (!file)
            throw ProjectFailure(fmt::format("{}: photo {}: reseau file \"{}\" not found (looked in the reseau "
                                             "folders, the current folder and beside the project)",
                                             o.project, o.photo, reseauName.chars()));
        // A camera id of 0 counts as no camera; this only warns, as the transformations are still
        // computed.
        if (photo->GetCamera().GetId() == 0)
            fmt::print(err, "{}: warning: photo {} has no camera; the corrected coordinates need one\n",
                       o.project, o.photo);

        Result result;
        Compute(o, wanted, loaded, *photo, *file, result, err);
        // The write comes only after Compute finished without throwing, so a failed fit leaves the
        // project file untouched.
        if (!o.dryRun) {
            if (!project.Write(o.project.c_str()))
                throw ProjectFailure(fmt::format("{}: cannot be written; the file is as it was", o.project));
            result.saved = true;
        }
        // The report is printed only after a successful write or a dry run, and its saved field
        // tells which of the two happened.
        if (o.json)
            PrintJson(out, o, *photo, *file, result);
        else
            PrintText(out, o, *photo, *file, result);
        return ExitOk;
    } catch (ProjectUsage const& e) {
        fmt::print(err, "{}\n", e.what());
        return ExitUsage;
    } catch (ProjectFailure const& e) {
        fmt::print(err, "{}\n", e.what());
        return ExitFailed;
    }
}

} // namespace tarvis

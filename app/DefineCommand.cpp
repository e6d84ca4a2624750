// tarvis define: a rectification transform of a photo, from measured image
// points and their control points, or from lines between measured points.

#include "DefineCommand.h"

#include "Commands.h"
#include "DefineGeometry.h"
#include "FitJob.h"
#include "FitStatistics.h"
#include "PointInput.h"

#include "project/KaProject.h"
#include "rekt/KaRektTrafo.h"

#include <fmt/format.h>
#include <fmt/ostream.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

namespace tarvis {

namespace {

using nlohmann::json;

// A bad option: the message is the whole line; exit code 2.
using Usage = ProjectUsage;

// Gives "path:line" when the line is known (above 0), and the path alone otherwise.
std::string Where(std::string const& path, int line) {
    return line > 0 ? fmt::format("{}:{}", path, line) : path;
}

// Splits on commas and trims spaces and tabs from each item; a blank item or a non-number throws.
// For example, "0, 0,100,50" gives {0, 0, 100, 50}, while "10,0,5,5" is refused because left is
// not below right.
std::vector<double> ParseRegion(std::string const& text) {
    std::vector<double> values;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        double v = 0.0;
        size_t const first = item.find_first_not_of(" \t");
        size_t const last = item.find_last_not_of(" \t");
        if (first == std::string::npos || !input::ParseNumber(item.substr(first, last - first + 1), v))
            throw Usage(fmt::format("--region: \"{}\" is not a number", item));
        values.push_back(v);
    }
    if (values.size() != 4 || values[0] >= values[2] || values[1] >= values[3])
        throw Usage(fmt::format("--region: \"{}\" is L,B,R,T with left below right and bottom below top", text));
    return values;
}

// MatrixFitOptions signals a bad --type, --reject or rule with invalid_argument; it is rethrown as
// Usage so the run exits with the usage code.
FitOptions FitOptionsOf(DefineOptions const& o) {
    try {
        return MatrixFitOptions(o.type, o.reject, o.rejectRule);
    } catch (std::invalid_argument const& e) {
        throw Usage(e.what());
    }
}

// Every option check runs before the project is loaded, so a bad option is reported without any
// file being read.
void CheckDefineOptions(DefineOptions const& o) {
    // The result is discarded; only a throw from a bad fit option matters here.
    FitOptionsOf(o);
    if (o.pointsIn != "pixel" && o.pointsIn != "image")
        throw Usage(fmt::format("--points-in: \"{}\" is not one of pixel, image", o.pointsIn));
    // Exactly one of --control and --lines must be given: giving both, or neither, is refused.
    if (o.control.empty() == o.lines.empty())
        throw Usage("--control or --lines: give one of them");
    // With --lines, the fit options must keep their defaults: type projective, no rejection and no
    // control columns.
    if (!o.lines.empty() && (o.type != "projective" || o.reject || !o.controlColumns.empty()))
        throw Usage("--lines: the lines fix the transform; --type, --reject and --control-columns belong to --control");
    if (!o.region.empty() && !o.regionFile.empty())
        throw Usage("--region and --region-file: give only one of them");
    // The region is parsed here only to check it; ReadRegion parses it again.
    if (!o.region.empty())
        ParseRegion(o.region);
}

// Measured positions in image coordinates [mm]: pixels go through the photo's
// reseau transformations.
class ImageSystem {
public:
    // The photo is held by reference, so an ImageSystem must not outlive the photo.
    ImageSystem(KaPhoto const& photo, bool pixels) : m_photo(photo), m_pixels(pixels) {}
    // Converts in place, and only when the inputs are pixels; millimetre positions are left as
    // they are.
    void ToImage(KaPoint& p) const {
        if (m_pixels)
            m_photo.ConvertBiko(&p, CB_PIXEL_TO_BIKO);
    }
    char const* Name() const { return m_pixels ? "pixels converted to image coordinates [mm]" : "image coordinates [mm]"; }

private:
    KaPhoto const& m_photo;
    bool m_pixels;
};

// Without --columns the image points are read as number,X,Y, and every point is moved into image
// coordinates before any fit uses it.
PointFile ReadImagePoints(DefineOptions const& o, ImageSystem const& system, std::ostream& err) {
    PointFile file = ReadInputPoints(o.imagePoints, o.columns.empty() ? std::string("number,X,Y") : o.columns,
                                     "--columns", "defined", err);
    for (KaPoint* p = file.points.First(); p; p = p->Next())
        system.ToImage(*p);
    return file;
}

// The valid region in image coordinates; empty for none.
KaPolygon ReadRegion(DefineOptions const& o, ImageSystem const& system, std::ostream& err) {
    KaPolygon region(KaPolygonXY);
    std::vector<KaPoint> corners;
    if (!o.region.empty()) {
        std::vector<double> const r = ParseRegion(o.region);
        // The corners run left-bottom, right-bottom, right-top, left-top: "0,0,100,50" gives
        // (0,0), (100,0), (100,50) and (0,50).
        corners = {KaPoint(1, r[0], r[1]), KaPoint(2, r[2], r[1]), KaPoint(3, r[2], r[3]), KaPoint(4, r[0], r[3])};
    } else if (!o.regionFile.empty()) {
        PointFile file;
        // The region file always uses the columns number,X,Y, and any read error stops the run.
        if (!ReadPoints(o.regionFile, "number,X,Y", file, err))
            throw ProjectFailure(fmt::format("{}: has read errors; nothing was defined", o.regionFile));
        for (KaPoint const* p = file.points.First(); p; p = p->Next())
            corners.push_back(*p);
        if (corners.size() < 3)
            throw ProjectFailure(fmt::format("{}: {} corner(s); a region needs at least 3", o.regionFile, corners.size()));
    }
    // Corners are renumbered from 1 in file order, and their own numbers are dropped. Each corner
    // is a copy, so converting it leaves the corners vector unchanged.
    unsigned int number = 1;
    for (KaPoint c : corners) {
        system.ToImage(c);
        c.SetId(number++);
        region.AddPoint(c);
    }
    // The test !(area > 0) also catches a NaN area. Corners that lie on one line are refused here,
    // while having no region at all (zero corners) passes.
    if (region.Count() > 0 && !(std::fabs(region.Area()) > 0.0))
        throw ProjectFailure(fmt::format("{}: the region has no area", o.region.empty() ? o.regionFile : "--region"));
    return region;
}

// KaMatrix indices start at 1; the matrix becomes an array of row arrays.
json MatrixJson(KaMatrix const& m) {
    json rows = json::array();
    for (int i = 1; i <= m.GetLines(); ++i) {
        json row = json::array();
        for (int j = 1; j <= m.GetSpalten(); ++j)
            row.push_back(m.GetElem(i, j));
        rows.push_back(row);
    }
    return rows;
}

// The title appears only on the first row, padded to 12 characters; each element is printed with
// 16 significant digits in a column 24 wide.
void PrintMatrix(std::ostream& out, char const* title, KaMatrix const& m) {
    for (int i = 1; i <= m.GetLines(); ++i) {
        fmt::print(out, "{:<12}", i == 1 ? title : "");
        for (int j = 1; j <= m.GetSpalten(); ++j)
            fmt::print(out, " {:>24.16g}", m.GetElem(i, j));
        fmt::print(out, "\n");
    }
}

std::string RegionText(KaRektTrafo const& t) {
    return t.HasRegion() ? fmt::format("{} corners", t.GetRegion().Count()) : "none, the whole photo";
}

// ---------------------------------------------------------------------------
// By lines

// A number with fixed decimals, without the sign of a negative zero.
std::string Fixed(double value, int decimals) {
    std::string text = fmt::format("{:.{}f}", value, decimals);
    // The sign is removed only when the text holds nothing but '-', '0' and '.': with 4 decimals,
    // -0.00001 prints as "-0.0000" and becomes "0.0000".
    if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-')
        text.erase(0, 1);
    return text;
}

std::string LineEquation(Vec3 const& l) {
    auto term = [](double v, char const* what, bool first) {
        // The first term carries a bare minus sign; the later terms are joined with " + " or " -
        // ". For example, (1, -2, 0.5) gives "1 x - 2 y + 0.5 = 0".
        return fmt::format("{}{:.9g}{}", first ? (v < 0 ? "-" : "") : (v < 0 ? " - " : " + "), std::fabs(v), what);
    };
    return term(l[0], " x", true) + term(l[1], " y", false) + term(l[2], "", false) + " = 0";
}

std::string VanishingText(Vec3 const& v) {
    // A homogeneous third part that is tiny compared with the x,y length means the lines do not
    // meet on the photo, so the unit direction is shown instead of a position.
    if (std::fabs(v[2]) < 1e-12 * std::hypot(v[0], v[1]))
        return fmt::format("at infinity (parallel on the photo too), direction ({:.6f}, {:.6f})", v[0] / std::hypot(v[0], v[1]),
                           v[1] / std::hypot(v[0], v[1]));
    return fmt::format("at ({:.4f}, {:.4f}) mm", v[0] / v[2], v[1] / v[2]);
}

void DefineByLines(DefineOptions const& o, KaPhoto const& photo, PointFile const& image, RektDefinition& d,
                   std::ostream& err) {
    KaCamera const& camera = photo.GetCamera();
    // A camera id of 0 means the photo has no camera. The focal length must be positive, and the
    // negated test also refuses NaN.
    if (camera.GetId() == 0 || !(camera.GetC() > 0.0))
        throw ProjectFailure(fmt::format("{}: photo {} has no camera; a definition by lines needs its focal length and "
                                         "principal point",
                                         o.project, photo.GetId()));
    std::ifstream in(o.lines, std::ios::binary);
    if (!in)
        throw ProjectFailure(fmt::format("{}: cannot be read", o.lines));
    LineDefinition definition;
    if (!ReadLineDefinition(in, o.lines, definition, err))
        throw ProjectFailure(fmt::format("{}: has errors; nothing was defined", o.lines));

    // Measured positions are keyed by point number. lineOf keeps each number's source line so that
    // a duplicate can be reported with both lines.
    std::map<unsigned int, std::array<double, 2>> points;
    std::map<unsigned int, int> lineOf;
    size_t index = 0;
    for (KaPoint const* p = image.points.First(); p; p = p->Next(), ++index) {
        int const line = index < image.lines.size() ? image.lines[index] : 0;
        if (auto const [it, fresh] = lineOf.emplace(p->GetId(), line); !fresh)
            throw ProjectFailure(fmt::format("{}: point {} again (first on line {})", Where(o.imagePoints, line),
                                             p->GetId(), it->second));
        points[p->GetId()] = {p->x, p->y};
    }
    LineRectification r;
    try {
        // DefinitionError from the rectification becomes a ProjectFailure, giving the failure exit
        // code with the same message.
        r = RectifyByLines(definition, points, {camera.GetC(), camera.GetXh(), camera.GetYh()});
    } catch (DefinitionError const& e) {
        throw ProjectFailure(e.what());
    }

    // The measured points the definition uses, and where they lie on the plane;
    // points given with coordinates keep those.
    d.trafo.SetRektMat(r.imageToPlane.ToKaMatrix());
    // Collects every point named by a line end or a fixed point, then sorts the list and removes
    // duplicates, so each point is stored once.
    std::vector<unsigned int> used;
    for (LineDefinition::Line const& l : definition.lines)
        used.insert(used.end(), {l.from, l.to});
    for (LineDefinition::Point const& p : definition.points)
        used.push_back(p.id);
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    for (unsigned int id : used) {
        auto const& q = points.at(id);
        d.trafo.GetMeasPoints().AddPoint(KaPoint(id, q[0], q[1]));
        double x = 0.0, y = 0.0;
        // The plane position comes from the found matrix first; a point with given coordinates
        // then has it replaced by those coordinates.
        r.imageToPlane.Apply(q[0], q[1], &x, &y);
        for (LineDefinition::Point const& p : definition.points)
            if (p.id == id)
                x = p.x, y = p.y;
        d.trafo.GetDefPoints().AddPoint(KaPoint(id, x, y, 0.0));
    }
    // The lines and their relations are also stored in the transform's parallel definition. A
    // line's x-axis flag is stored as 1 or 0, and relations are numbered from 1 in the order they
    // were given.
    KaRektParallelDef& def = d.trafo.GetParallelDef();
    for (LineDefinition::Line const& l : definition.lines)
        def.GetDefLineList().Add(new KaRektDefLine(l.id, l.from, l.to, l.xAxis ? 1 : 0, l.length));
    unsigned int number = 1;
    for (LineDefinition::Relation const& rel : definition.relations)
        def.GetConstraintList().Add(new KaRektDefLineConstraint(
            number++, rel.first, rel.second,
            rel.perpendicular ? KaRektDefLineConstraint::ConstraintPerpendicular
                              : KaRektDefLineConstraint::ConstraintParallel));

    std::ostringstream text;
    json directions = json::array();
    for (size_t i = 0; i < r.directions.size(); ++i) {
        LineRectification::Direction const& dir = r.directions[i];
        std::string lines;
        for (size_t k = 0; k < dir.lines.size(); ++k)
            lines += fmt::format("{}{}", k == 0 ? "" : k + 1 == dir.lines.size() ? " and " : ", ", dir.lines[k]);
        if (dir.fromPerpendicular)
            fmt::print(text, "Direction {}: line {}, perpendicular to direction 1; vanishing point {}\n", i + 1, lines,
                       VanishingText(dir.vanishingPoint));
        else
            fmt::print(text, "Direction {}: lines {}, parallel on the object; vanishing point {}\n", i + 1, lines,
                       VanishingText(dir.vanishingPoint));
        directions.push_back({{"lines", dir.lines},
                              {"perpendicular", dir.fromPerpendicular},
                              {"vanishingPoint", dir.vanishingPoint}});
    }
    fmt::print(text, "Vanishing line: {}; the plane is tilted {:.3f} degrees against the image plane\n",
               LineEquation(r.horizon), r.tilt);
    fmt::print(text, "Scale: by {}; x axis: along {}; origin: {}\n", r.scaleBy, r.orientationBy, r.originBy);
    json lengths = json::array(), angles = json::array(), residuals = json::array();
    for (auto const& l : r.lengths) {
        fmt::print(text, "Length of line {}: given {}, rectified {} (difference {})\n", l.line, Fixed(l.given, 6),
                   Fixed(l.found, 6), Fixed(l.found - l.given, 6));
        lengths.push_back({{"line", l.line}, {"given", l.given}, {"rectified", l.found}});
    }
    for (auto const& a : r.angles) {
        fmt::print(text, "Lines {} and {}, {}: {:.4f} degrees apart on the plane\n", a.first, a.second,
                   a.perpendicular ? "perpendicular" : "parallel", a.degrees);
        angles.push_back({{"lines", {a.first, a.second}},
                          {"relation", a.perpendicular ? "perpendicular" : "parallel"},
                          {"degrees", a.degrees}});
    }
    for (auto const& p : r.residuals) {
        fmt::print(text, "Point {}: given ({}, {}), residual dx {}, dy {} object units\n", p.point, Fixed(p.x, 4),
                   Fixed(p.y, 4), Fixed(p.dx, 6), Fixed(p.dy, 6));
        residuals.push_back({{"number", p.point}, {"x", p.x}, {"y", p.y}, {"dx", p.dx}, {"dy", p.dy}});
    }
    d.text = text.str();
    // These details are merged into the JSON report by RunDefine.
    d.details = {{"by", "lines"},
                 {"lines", o.lines},
                 {"directions", directions},
                 {"vanishingLine", r.horizon},
                 {"tilt", r.tilt},
                 {"scaleBy", r.scaleBy},
                 {"orientationBy", r.orientationBy},
                 {"originBy", r.originBy},
                 {"lengths", lengths},
                 {"angles", angles},
                 {"residuals", residuals}};
}

} // namespace

// ---------------------------------------------------------------------------
// By control points

void DefineByControlPoints(DefineOptions const& o, PointFile const& image, RektDefinition& d, std::ostream& err) {
    PointFile control = ReadInputPoints(o.control, o.controlColumns, "--control-columns", "defined", err);
    PointPairs pairs;
    if (!PairPoints(image, control, false, pairs, err))
        throw ProjectFailure(fmt::format("{} and {}: the points cannot be paired; nothing was defined", image.path,
                                         o.control));

    // The plane through the paired control points, and their plane coordinates.
    std::vector<Vec3> object;
    // Only used points that have a control target take part; paired keeps those targets in the
    // same order as object.
    std::vector<KaPoint const*> paired;
    for (KaPoint const* p = pairs.used.First(); p; p = p->Next())
        if (KaPoint const* t = pairs.targets.Find(p->GetId(), 0)) {
            object.push_back({t->x, t->y, t->z});
            paired.push_back(t);
        }
    std::string why;
    std::optional<PlaneFrame> frame = PlaneThroughPoints(object, why);
    if (!frame)
        throw ProjectFailure(fmt::format("{}: {}; nothing was defined", o.control, why));
    // planar is a copy of the targets whose coordinates are replaced by plane coordinates. z
    // becomes the point's distance from the plane.
    KaPointList planar(pairs.targets);
    // The lambda always reads from the untouched pairs.targets, so it can be run again after the
    // frame is turned.
    auto toPlane = [&]() {
        for (KaPoint* t = planar.First(); t; t = t->Next()) {
            double x = 0.0, y = 0.0, dz = 0.0;
            KaPoint const* original = pairs.targets.Find(t->GetId(), 0);
            frame->ToPlane({original->x, original->y, original->z}, x, y, dz);
            t->x = x;
            t->y = y;
            t->z = dz;
        }
    };
    toPlane();
    // The photo sees a tilted plane from one side; plane coordinates that are a
    // mirror image of the photo would only rectify into one.
    if (!frame->level) {
        std::vector<FitPair> sides;
        for (KaPoint const* p = pairs.used.First(); p; p = p->Next())
            if (KaPoint const* t = planar.Find(p->GetId(), 0))
                sides.push_back({p->x, p->y, t->x, t->y});
        // A negative affine determinant between the measured and plane coordinates means the plane
        // axes mirror the photo. The frame is turned and the plane coordinates are computed again.
        if (AffineDeterminantSign(sides) < 0) {
            frame->Turn();
            toPlane();
        }
    }

    FitOptions fit = FitOptionsOf(o);
    fit.source = image.path;
    fit.target = o.control;
    fit.sourceUnits = "mm";
    fit.targetUnits = "object units";
    FitInput const input{pairs.sources, planar, pairs.used, [&pairs](KaPoint const& p) { return pairs.Label(p); }};
    FitOutcome outcome;
    // FitPoints reports its own errors to err; a code other than ExitOk only adds this closing
    // line.
    if (int const code = FitPoints(fit, input, outcome, err); code != ExitOk)
        throw ProjectFailure(fmt::format("{} and {}: no transform was defined", image.path, o.control));

    KaMatrix matrix(3, 3);
    outcome.Trafo().BuildMatrix(&matrix);
    d.trafo.SetRektMat(matrix);
    // The placement is what puts plane coordinates back into object space.
    d.trafo.SetTransMat(frame->Placement());
    // Only the points the fit kept (those left after any rejection) are stored as measured and
    // defined points.
    for (unsigned int id : outcome.Used()) {
        KaPoint const* m = pairs.sources.Find(id, 0);
        KaPoint const* t = planar.Find(id, 0);
        d.trafo.GetMeasPoints().AddPoint(KaPoint(id, m->x, m->y));
        d.trafo.GetDefPoints().AddPoint(KaPoint(id, t->x, t->y, t->z));
    }

    // How far the control points lie from their plane.
    json distances = json::array();
    double sum = 0.0, largest = 0.0;
    unsigned int worst = 0;
    // The RMS and the largest distance use the used points only. worst starts at 0 so that the
    // first point counts even at distance 0. Example: dz of 0.3 and -0.4 gives an RMS of
    // sqrt(0.25/2) ≈ 0.3536 and a largest of 0.4.
    for (unsigned int id : outcome.Used()) {
        double const dz = planar.Find(id, 0)->z;
        distances.push_back({{"number", id}, {"d", dz}});
        sum += dz * dz;
        if (std::fabs(dz) > largest || worst == 0) {
            largest = std::fabs(dz);
            worst = id;
        }
    }
    double const rms = outcome.Used().empty() ? 0.0 : std::sqrt(sum / static_cast<double>(outcome.Used().size()));
    std::ostringstream text;
    outcome.PrintText(text);
    // Shows "X and Y" when the origin's X and Y are both zero. The placement note is left out only
    // when all three origin coordinates are zero.
    if (frame->level)
        fmt::print(text, "Plane: the control points' heights are all {:g}: the plane coordinates are their {}{}\n",
                   frame->origin[2],
                   frame->origin[0] == 0.0 && frame->origin[1] == 0.0
                       ? std::string("X and Y")
                       : fmt::format("X - {:.10g} and Y - {:.10g}", frame->origin[0], frame->origin[1]),
                   frame->origin[0] == 0.0 && frame->origin[1] == 0.0 && frame->origin[2] == 0.0
                       ? ""
                       : "; the placement puts them back in object space");
    else
        fmt::print(text,
                   "Plane: through the {} control points, normal ({:.6f}, {:.6f}, {:.6f}), origin ({:.4f}, {:.4f}, "
                   "{:.4f}), x axis ({:.6f}, {:.6f}, {:.6f}); distances from it: RMS {:.6f}, largest {:.6f} (point "
                   "{})\n",
                   object.size(), frame->n[0], frame->n[1], frame->n[2], frame->origin[0], frame->origin[1],
                   frame->origin[2], frame->u[0], frame->u[1], frame->u[2], rms, largest, worst);
    d.text = text.str();
    d.details = {{"by", "points"},
                 {"type", o.type},
                 {"fit", outcome.Json()},
                 {"plane",
                  {{"level", frame->level},
                   {"origin", frame->origin},
                   {"x", frame->u},
                   {"y", frame->v},
                   {"normal", frame->n},
                   {"distances", distances},
                   {"rms", rms},
                   {"largest", largest}}}};
}

// Stores a copy under the photo's next free id, active, with the region attached only when it has
// corners. release() hands ownership to AddRektTrafo.
KaRektTrafo const* AddDefinedTrafo(KaPhoto& photo, KaRektTrafo const& trafo, std::string const& name,
                                   KaPolygon const& region) {
    auto stored = std::make_unique<KaRektTrafo>(trafo);
    stored->SetId(photo.GetRektList().GetFreeId(0));
    stored->SetName(name.c_str());
    stored->SetActive(true);
    if (region.Count() > 0) {
        stored->GetRegion() = region;
        stored->SetRegionActive(true);
    }
    return photo.AddRektTrafo(stored.release());
}

void WarnOfPolynomialOrientation(std::string const& project, KaPhoto const& photo, std::ostream& err) {
    // This is only a warning; the transform is still added and saved.
    if (photo.GetReseauTrafoType() == KaTrafo2DPolynomial)
        fmt::print(err, "{}: warning: photo {}'s main transformation is polynomial; the rectification maps pixels "
                        "by matrices only, so orient the photo with tarvis reseau --type projective before "
                        "rectifying it\n",
                   project, photo.GetId());
}

int RunDefine(DefineOptions const& o, std::ostream& out, std::ostream& err) {
    try {
        CheckDefineOptions(o);
        LoadedProject loaded = LoadProjectFile(o.project, err);
        // A reason not to save stops the run unless --dry-run or --force is given.
        if (std::string const why = WhyNotSave(loaded); !why.empty() && !o.dryRun && !o.force)
            throw ProjectFailure(why);
        KaProject& project = *loaded.project;
        KaPhoto* photo = project.FindPhoto(o.photo);
        if (!photo)
            throw ProjectFailure(fmt::format("{}: no photo {}", o.project, o.photo));
        bool const pixels = o.pointsIn == "pixel";
        // Pixel positions need the interior orientation; millimetre input does not, so this check
        // applies only to pixels.
        if (pixels && photo->GetReseauTrafoType() == KaTrafo2DNone)
            throw ProjectFailure(fmt::format("{}: photo {} has no interior orientation, so pixel positions cannot be "
                                             "turned into image coordinates (tarvis reseau computes it; --points-in "
                                             "image takes millimetres)",
                                             o.project, o.photo));
        ImageSystem const system(*photo, pixels);
        PointFile image = ReadImagePoints(o, system, err);
        // The region is read after the image points and converted with the same system, so both
        // are in image millimetres.
        KaPolygon const region = ReadRegion(o, system, err);

        RektDefinition d;
        if (o.lines.empty())
            DefineByControlPoints(o, image, d, err);
        else
            DefineByLines(o, *photo, image, d, err);
        // The transform is added and the project marked dirty before writing; on a dry run the
        // change stays only in memory.
        KaRektTrafo const* added = AddDefinedTrafo(*photo, d.trafo, o.name, region);
        project.SetDirty(true);
        WarnOfPolynomialOrientation(o.project, *photo, err);
        bool saved = false;
        if (!o.dryRun) {
            if (!project.Write(o.project.c_str()))
                throw ProjectFailure(fmt::format("{}: cannot be written; the file is as it was", o.project));
            saved = true;
        }

        // GetName().chars() may yield a null pointer; that is treated as an empty name.
        std::string const name = added->GetName().chars() ? added->GetName().chars() : "";
        if (o.json) {
            json report{{"project", o.project},
                        {"photo", o.photo},
                        {"transform", added->GetId()},
                        {"name", name},
                        {"imagePoints", o.imagePoints},
                        {"pointsIn", o.pointsIn},
                        {"matrix", MatrixJson(added->GetRektMat())},
                        {"placement", MatrixJson(added->GetTransMat())},
                        {"regionPoints", added->GetRegion().Count()},
                        {"saved", saved}};
            // update merges the definition's details into the report, so a shared key takes the
            // details' value.
            report.update(d.details);
            out << report.dump(2) << '\n';
        } else {
            fmt::print(out, "{}: photo {}, transform {}{}, from the measured points of {} ({})\n", o.project, o.photo,
                       added->GetId(), name.empty() ? "" : fmt::format(" \"{}\"", name), o.imagePoints, system.Name());
            out << d.text;
            PrintMatrix(out, "Matrix:", added->GetRektMat());
            // The placement is printed only when it is not the identity matrix.
            if (!added->GetTransMat().IsIdent())
                PrintMatrix(out, "Placement:", added->GetTransMat());
            fmt::print(out, "Region: {}\n", RegionText(*added));
            fmt::print(out, "{}\n", saved ? fmt::format("saved {}", o.project)
                                           : fmt::format("dry run: {} left as it was", o.project));
        }
        return ExitOk;
    } catch (Usage const& e) {
        fmt::print(err, "{}\n", e.what());
        return ExitUsage;
    } catch (ProjectFailure const& e) {
        fmt::print(err, "{}\n", e.what());
        return ExitFailed;
    }
}

} // namespace tarvis

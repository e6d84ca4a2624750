/*
 * Fits a plane transformation (helmert, affine, projective or polynomial) from source points to
 * target points paired by number, optionally removes blunders one at a time, and reports the fit
 * as text or JSON. ParseSettings turns the command-line options into Settings; CheckFitOptions and
 * MatrixFitOptions run it only to check the options. FitPoints pairs the points, refuses layouts
 * that determine nothing, picks the kind (by point distribution under --type auto), estimates, and
 * stores everything the reports need in a Result inside FitOutcome::Data. FitPairedPoints then
 * prints that outcome and may write the transformation record. The FitOutcome accessors
 * dereference the stored Data, so they are only usable after FitPoints returned ExitOk.
 */
#include "FitJob.h"

#include "CliFiles.h"
#include "FitStatistics.h"

#include <fmt/format.h>
#include <fmt/ostream.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace tarvis {

namespace {

// A kind the user can ask for: its --type word, the estimator type, and the fewest paired points
// FitPoints accepts for it before estimating.
struct Kind {
    char const* option;
    eKaTrafo2DType type;
    int minPoints;
};

// Ordered from poorest to richest; Richer depends on this order, and ParseSettings matches the
// lowered --type text against the option words.
constexpr Kind Kinds[] = {{"helmert", KaTrafo2DHelmert, 2},
                          {"affine", KaTrafo2DAffin, 3},
                          {"projective", KaTrafo2DProjektiv, 4},
                          {"polynomial", KaTrafo2DPolynomial, 10}};

// Linear search; null when the type is none of the four, e.g. if the distribution suggestion
// yields another type, which FitPoints then reports as too few points.
Kind const* FindKind(eKaTrafo2DType type) {
    for (Kind const& k : Kinds)
        if (k.type == type)
            return &k;
    return nullptr;
}

// Of the four option words only "affine" starts with a vowel, so it alone takes "an".
char const* Article(Kind const* kind) {
    return kind->type == KaTrafo2DAffin ? "an" : "a";
}

// The next richer kind, or null after the polynomial.
Kind const* Richer(Kind const* kind) {
    // Stopping one short of the end leaves the last kind without a successor; a pointer that is
    // not into Kinds also gives null.
    for (size_t i = 0; i + 1 < std::size(Kinds); ++i)
        if (&Kinds[i] == kind)
            return &Kinds[i + 1];
    return nullptr;
}

// The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative values,
// which it does not accept.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "a,b,..." as exactly n numbers; throws std::invalid_argument.
std::vector<double> ParseNumbers(std::string const& text, size_t n, char const* what) {
    // Splits on commas and parses each item fully: "1, 2 ,3,4" gives four values because stod
    // skips leading blanks and trailing blanks or tabs are allowed; "1.5m", "abc", an empty item
    // or a non-finite value throws, and so does a count other than n.
    std::vector<double> values;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        size_t used = 0;
        double value = 0.0;
        try {
            // stod throws invalid_argument for no digits and out_of_range for a value too large;
            // both become used = 0, the parse-failure mark checked below.
            value = std::stod(item, &used);
        } catch (std::exception const&) {
            used = 0;
        }
        if (used == 0 || item.find_first_not_of(" \t", used) != std::string::npos || !std::isfinite(value))
            throw std::invalid_argument(fmt::format("{}: \"{}\" is not a number", what, item));
        values.push_back(value);
    }
    if (values.size() != n)
        throw std::invalid_argument(fmt::format("{}: {} numbers expected, separated by commas", what, n));
    return values;
}

// The blunder-removal rule; None means every paired point stays in the fit.
enum class RejectRule { None, Snooping, Rms, Limits };

// The checked form of the options; region is empty or exactly four numbers L,B,R,T, and the limits
// are only set for RejectRule::Limits.
struct Settings {
    Kind const* kind = nullptr; // null: auto
    std::vector<double> region;
    RejectRule reject = RejectRule::None;
    double limitX = 0.0, limitY = 0.0;
};

// Throws std::invalid_argument with the usage error.
Settings ParseSettings(FitOptions const& options) {
    // --type is compared case-insensitively; "auto" leaves kind null for FitPoints to choose. A
    // region "0,0,10,5" passes, "10,0,0,5" throws because left is not below right. --reject limits
    // are only looked at when rejection is on: empty or "snooping" selects data snooping, "rms"
    // the rms rule, anything else must be two positive numbers, e.g. "0.5,0.2" gives limitX 0.5
    // and limitY 0.2.
    Settings s;
    std::string const type = Lower(options.type);
    if (type != "auto") {
        for (Kind const& k : Kinds)
            if (type == k.option)
                s.kind = &k;
        if (!s.kind)
            throw std::invalid_argument(fmt::format(
                "--type: \"{}\" is not one of helmert, affine, projective, polynomial, auto", options.type));
    }
    if (!options.region.empty()) {
        s.region = ParseNumbers(options.region, 4, "--region");
        if (s.region[0] >= s.region[2] || s.region[1] >= s.region[3])
            throw std::invalid_argument(fmt::format(
                "--region: \"{}\" is L,B,R,T with left below right and bottom below top", options.region));
    }
    if (options.reject) {
        std::string const rule = Lower(options.rejectLimits);
        if (rule.empty() || rule == "snooping") {
            s.reject = RejectRule::Snooping;
        } else if (rule == "rms") {
            s.reject = RejectRule::Rms;
        } else {
            std::vector<double> const limits = ParseNumbers(options.rejectLimits, 2, "--reject");
            if (limits[0] <= 0.0 || limits[1] <= 0.0)
                throw std::invalid_argument("--reject: the limits must be positive");
            s.reject = RejectRule::Limits;
            s.limitX = limits[0];
            s.limitY = limits[1];
        }
    }
    return s;
}

// Dispatches to the estimator for the type; any other type returns false, which callers treat like
// a system the points do not determine.
bool Estimate(KaCalcTrafo2D& fit, eKaTrafo2DType type, KaPointList* points) {
    switch (type) {
    case KaTrafo2DHelmert:
        return fit.CalcTrafoHelmert(points);
    case KaTrafo2DAffin:
        return fit.CalcTrafoAffin(points);
    case KaTrafo2DProjektiv:
        return fit.CalcTrafoProjectiv(points);
    case KaTrafo2DPolynomial:
        return fit.CalcTrafoPolynom(points);
    default:
        return false;
    }
}

// How the points of one side lie: in one place, on one line, or spread over the plane.
enum class Shape { Point, Line, Plane };

// Reads the source coordinates (X, Y) or the target ones (x, y) of each pair. The pairs must not
// be empty, since n divides the sums; FitPoints returns before calling this with no pairs.
Shape ShapeOf(std::vector<FitPair> const& pairs, bool source) {
    double cx = 0.0, cy = 0.0;
    for (FitPair const& q : pairs) {
        cx += source ? q.X : q.x;
        cy += source ? q.Y : q.y;
    }
    double const n = static_cast<double>(pairs.size());
    cx /= n, cy /= n;
    double sxx = 0.0, sxy = 0.0, syy = 0.0, spread = 0.0;
    for (FitPair const& q : pairs) {
        double const dx = (source ? q.X : q.x) - cx, dy = (source ? q.Y : q.y) - cy;
        sxx += dx * dx, sxy += dx * dy, syy += dy * dy;
        spread = std::max({spread, std::fabs(dx), std::fabs(dy)});
    }
    // The test is relative to the centroid's size, so coordinates near 1e6 tolerate a spread of
    // about 1e-6; the negated form also takes a NaN spread as one place.
    if (!(spread > 1e-12 * (std::fabs(cx) + std::fabs(cy))))
        return Shape::Point;
    // The eigenvalues of the scatter matrix: their ratio is the squared ratio of
    // the points' widths across and along their main direction.
    double const mean = 0.5 * (sxx + syy), root = std::hypot(0.5 * (sxx - syy), sxy);
    double const large = mean + root, small = std::max(mean - root, 0.0);
    return small <= large / KaCalcTrafo2D::MaxConditionNumber ? Shape::Line : Shape::Plane;
}

// The Jacobian of the transformation at the centre of the points, by central differences.
struct Jacobian {
    // xx and xy are the derivatives of x' by X and by Y, yx and yy those of y', matching the order
    // JacobianAtCentre fills them in.
    double xx = 0.0, xy = 0.0, yx = 0.0, yy = 0.0; // d(x', y') / d(X, Y)
    double Det() const { return xx * yy - xy * yx; }
};

// The step h is a thousandth of the larger side of the points' box, but at least 1e-12: a 200 by
// 100 box gives h = 0.2. The lambda transforms copies of the coordinates, so the centre itself is
// not changed.
Jacobian JacobianAtCentre(KaTrafo2d const& trafo, KaPointList const& points) {
    KaPoint const centre = KaCalcGravitycenter(points);
    KaRegion const box = KaPolygon(&points).GetRegion();
    double const h = 1e-3 * std::max({box.Right() - box.Left(), box.Top() - box.Bottom(), 1e-9});
    auto at = [&trafo](double x, double y) {
        trafo.Transform(&x, &y);
        return std::pair{x, y};
    };
    auto const [x1, y1] = at(centre.x + h, centre.y);
    auto const [x0, y0] = at(centre.x - h, centre.y);
    auto const [x3, y3] = at(centre.x, centre.y + h);
    auto const [x2, y2] = at(centre.x, centre.y - h);
    return {(x1 - x0) / (2 * h), (x3 - x2) / (2 * h), (y1 - y0) / (2 * h), (y3 - y2) / (2 * h)};
}

// Root mean square residuals per axis; Total combines them, e.g. x 3 and y 4 give 5.
struct Rms {
    double x = 0.0, y = 0.0;
    double Total() const { return std::hypot(x, y); }
};

// The status of a source point in the table; UseName's default branch covers Rejected.
enum class Use { Used, Unpaired, Rejected };

char const* UseName(Use use) {
    switch (use) {
    case Use::Used:
        return "used";
    case Use::Unpaired:
        return "unpaired";
    default:
        return "rejected";
    }
}

// One table line per source point: X, Y in source units; x, y, dx and dy only mean something when
// paired, with dx, dy the transformed source minus the target.
struct Row {
    std::string label;
    unsigned int number;
    double X, Y;
    bool paired;
    double x, y, dx, dy;
    Use use;
};

// A point taken out of the fit; dx, dy are measured against the final fit, w and critical come
// from data snooping and are only reported under that rule.
struct Removal {
    std::string label;
    unsigned int number;
    double dx, dy;
    double w, critical; // data snooping
};

// Why --type auto chose the kind; richer is null after the polynomial, otherwise either richerRms
// or richerProblem describes the next kind on the same points.
struct Choice {
    std::string reason;
    Kind const* richer = nullptr;
    std::optional<Rms> richerRms; // empty: the richer kind is not determined by the points
    std::string richerProblem;
};

// Everything the text and JSON reports read; kind points into Kinds, and sigma0, worst and
// mirrored stay empty when they cannot be given.
struct Result {
    Kind const* kind = nullptr;
    std::optional<Choice> choice; // by --type auto
    KaCalcTrafo2D fit;
    RejectRule reject = RejectRule::None;
    std::vector<Row> rows;
    std::vector<Removal> removed; // in the order of removal
    int used = 0;
    Rms rms;
    int redundancy = 0;
    std::optional<double> sigma0;
    std::optional<Row> worst;
    Jacobian jacobian;
    std::optional<bool> mirrored;       // empty: the points cannot tell
    std::string sourceUnit, targetUnit; // empty: not named
};

// An unnamed unit is reported by side, e.g. "target units".
std::string UnitName(std::string const& unit, char const* side) {
    return unit.empty() ? fmt::format("{} units", side) : unit;
}

// The unit of a file: millimetres for the crosses of a reseau file, else unnamed.
std::string DefaultUnit(std::string const& given, std::string const& path) {
    // A unit given on the command line always wins over the one taken from the file kind.
    if (!given.empty())
        return given;
    FileKind const kind = DetectFile(path).kind;
    return kind == FileKind::Reseau || kind == FileKind::DigitalReseau ? "mm" : "";
}

// Two empty units count as the same, so the report then shows a scale rather than a pixel size.
bool DifferentUnits(Result const& r) {
    return r.sourceUnit != r.targetUnit;
}

// The square root of the Jacobian's absolute determinant is the mean linear scale: derivatives 2
// and 8 on the diagonal give det 16 and scale 4; the absolute value keeps a mirrored fit's scale
// positive.
double MeanScale(Result const& r) {
    return std::sqrt(std::fabs(r.jacobian.Det()));
}

// The length of the image of one source step along X; e.g. xx 0.01 and yx 0 give 0.01 target units
// per source unit.
double PixelSizeX(Result const& r) {
    return std::hypot(r.jacobian.xx, r.jacobian.yx);
}

double PixelSizeY(Result const& r) {
    return std::hypot(r.jacobian.xy, r.jacobian.yy);
}

// Splits the box into its middle third and four quadrants; each point marks only the first zone it
// overlaps, so a point in the middle third does not also mark its quadrant. The text rests only on
// which zones are marked and on n, with the 13-point threshold written into the message.
std::string ZoneReason(KaRegion const& box, KaPointList const& points, bool ownBox, int n) {
    double const left = box.Left(), bottom = box.Bottom(), right = box.Right(), top = box.Top();
    double const w = right - left, h = top - bottom;
    double const mx = left + w / 2, my = bottom + h / 2;
    KaRegion const zones[5] = {KaRegion(left + w / 3, bottom + h / 3, right - w / 3, top - h / 3),
                               KaRegion(mx, bottom, right, my), KaRegion(left, my, mx, top),
                               KaRegion(mx, my, right, top), KaRegion(left, bottom, mx, my)};
    char const* const names[5] = {"the centre", "the lower right quadrant", "the upper left quadrant",
                                  "the upper right quadrant", "the lower left quadrant"};
    bool marked[5] = {};
    for (KaPoint const* q = points.First(); q; q = q->Next())
        for (int z = 0; z < 5; ++z)
            if (zones[z].Overlap(q)) {
                marked[z] = true;
                break;
            }
    std::string const where = ownBox ? "the box of the points" : "--region";
    std::vector<std::string> empty;
    for (int z = 0; z < 5; ++z)
        if (!marked[z])
            empty.emplace_back(names[z]);
    if (empty.empty())
        return fmt::format("{} points cover the centre and all four quadrants of {}: {}", n, where,
                           n < 13 ? "projective (fewer than 13 points)" : "polynomial (13 points or more)");
    std::string list;
    // Joins the empty zones as "a", "a and b" or "a, b and c", in the order of names.
    for (size_t i = 0; i < empty.size(); ++i)
        list += (i == 0 ? "" : i + 1 == empty.size() ? " and " : ", ") + empty[i];
    return fmt::format("{} points, but {} of {} {} no point: affine (projective and polynomial need points "
                       "in the centre and all four quadrants)",
                       n, list, where, empty.size() == 1 ? "holds" : "hold");
}

// Prints the header with units, the auto choice, the coefficients, the residual table, the
// removals, RMS, sigma0, the worst point, and scale or pixel size; units are only named when the
// Result holds one.
void PrintText(std::ostream& out, FitOptions const& options, Result const& r, int sourceCount,
               int targetCount) {
    std::string const tu = UnitName(r.targetUnit, "target");
    std::string const su = UnitName(r.sourceUnit, "source");
    fmt::print(out, "Source: {} ({} points{})\n", options.source, sourceCount,
               r.sourceUnit.empty() ? "" : ", in " + r.sourceUnit);
    fmt::print(out, "Target: {} ({} points{})\n", options.target, targetCount,
               r.targetUnit.empty() ? "" : ", in " + r.targetUnit);
    fmt::print(out, "Type:   {}{}\n", r.kind->option, r.choice ? " (chosen by --type auto)" : "");
    if (r.choice) {
        fmt::print(out, "  why:  {}\n", r.choice->reason);
        if (!r.choice->richer)
            fmt::print(out, "  next: none, {} is the richest kind\n", r.kind->option);
        else if (r.choice->richerRms)
            fmt::print(out, "  next: {} would give RMS x {:.6f}, y {:.6f}, total {:.6f} {}\n",
                       r.choice->richer->option, r.choice->richerRms->x, r.choice->richerRms->y,
                       r.choice->richerRms->Total(), tu);
        else
            fmt::print(out, "  next: {} {}\n", r.choice->richer->option, r.choice->richerProblem);
    }
    // The coefficient count comes from the fitted type, so the loop never reads past the
    // coefficients the estimator filled.
    int const n = KaTrafo2d::CoefficientCount(r.fit.GetType());
    for (int i = 0; i < n; ++i)
        fmt::print(out, "  p{:<2} = {:.16g}\n", i, r.fit.p[i]);
    fmt::print(out, "\nResiduals in {} (transformed source minus target; d = sqrt(dx^2 + dy^2)):\n", tu);
    fmt::print(out, "{:>8} {:>14} {:>14} {:>14} {:>14} {:>11} {:>11} {:>11}  {}\n", "#", "X", "Y", "x", "y",
               "dx", "dy", "d", "status");
    for (Row const& row : r.rows) {
        if (row.paired)
            fmt::print(out,
                       "{:>8} {:>14.4f} {:>14.4f} {:>14.4f} {:>14.4f} {:>11.6f} {:>11.6f} {:>11.6f}  {}\n",
                       row.label, row.X, row.Y, row.x, row.y, row.dx, row.dy, std::hypot(row.dx, row.dy),
                       UseName(row.use));
        else
            fmt::print(out, "{:>8} {:>14.4f} {:>14.4f} {:>14} {:>14} {:>11} {:>11} {:>11}  {}\n", row.label,
                       row.X, row.Y, "", "", "", "", "", UseName(row.use));
    }
    fmt::print(out, "\n");
    for (Removal const& m : r.removed) {
        if (r.reject == RejectRule::Snooping)
            fmt::print(out,
                       "Removed: point {}, normalised residual {:.2f} > critical value {:.2f} (dx {:.6f}, dy "
                       "{:.6f} {})\n",
                       m.label, m.w, m.critical, m.dx, m.dy, tu);
        else
            fmt::print(out, "Removed: point {} (dx {:.6f}, dy {:.6f} {})\n", m.label, m.dx, m.dy, tu);
    }
    fmt::print(out, "RMS residuals: x {:.6f}, y {:.6f}, total {:.6f} {} over {} points\n", r.rms.x, r.rms.y,
               r.rms.Total(), tu, r.used);
    // u is the number of unknowns of the chosen kind, used to show how the redundancy was reached.
    int const u = KaTrafo2d::CoefficientCount(r.kind->type);
    if (r.sigma0)
        fmt::print(out, "Sigma0: {:.6f} {} (redundancy r = 2n - u = {} - {} = {})\n", *r.sigma0, tu,
                   2 * r.used, u, r.redundancy);
    else
        fmt::print(out, "Sigma0: none (redundancy r = 2n - u = {} - {} = 0: the fit is exact)\n", 2 * r.used,
                   u);
    if (r.worst)
        fmt::print(out, "Worst point: {} (dx {:.6f}, dy {:.6f}, d {:.6f} {})\n", r.worst->label, r.worst->dx,
                   r.worst->dy, std::hypot(r.worst->dx, r.worst->dy), tu);
    // With different units the columns of the Jacobian are given as pixel sizes; with equal units
    // the mean scale is given as 1 : 1/scale, and as 0 when the scale is 0 to avoid dividing by
    // zero.
    if (DifferentUnits(r))
        fmt::print(out, "Pixel size: {:.8g} {} per {} along x, {:.8g} along y\n", PixelSizeX(r), tu,
                   r.sourceUnit.empty() ? "source unit" : r.sourceUnit, PixelSizeY(r));
    else
        fmt::print(out, "Scale: 1 : {:.8g} ({:.8g} {} per {})\n",
                   MeanScale(r) > 0.0 ? 1.0 / MeanScale(r) : 0.0, MeanScale(r), tu, su);
    // An empty mirrored (points cannot tell) is reported like "not mirrored": nothing is printed.
    if (r.mirrored.value_or(false))
        fmt::print(
            out, "Mirrored: yes, the target is a mirror image of the source (negative affine determinant)\n");
}

// Builds the same report as PrintText as JSON; fields that cannot be given become null rather than
// being left out, and a name is added only when the label differs from the point number's decimal
// text.
nlohmann::json JsonOf(FitOptions const& options, Result const& r) {
    nlohmann::json j;
    j["source"] = options.source;
    j["target"] = options.target;
    j["units"] = {{"source", r.sourceUnit.empty() ? nlohmann::json() : nlohmann::json(r.sourceUnit)},
                  {"target", r.targetUnit.empty() ? nlohmann::json() : nlohmann::json(r.targetUnit)}};
    j["type"] = r.kind->option;
    j["typeName"] = r.fit.GetTrafoName();
    j["chosenBySpread"] = r.choice.has_value();
    if (r.choice) {
        nlohmann::json c{{"reason", r.choice->reason}};
        if (!r.choice->richer)
            c["next"] = nullptr;
        else if (r.choice->richerRms)
            c["next"] = {{"type", r.choice->richer->option},
                         {"rms",
                          {{"x", r.choice->richerRms->x},
                           {"y", r.choice->richerRms->y},
                           {"total", r.choice->richerRms->Total()}}}};
        else
            c["next"] = {
                {"type", r.choice->richer->option}, {"rms", nullptr}, {"problem", r.choice->richerProblem}};
        j["choice"] = c;
    } else {
        j["choice"] = nullptr;
    }
    // Copies exactly the coefficients of the fitted type into a JSON array.
    std::vector<double> const coefficients(r.fit.p, r.fit.p + KaTrafo2d::CoefficientCount(r.fit.GetType()));
    j["coefficients"] = coefficients;
    nlohmann::json rows = nlohmann::json::array();
    for (Row const& row : r.rows) {
        nlohmann::json p{{"number", row.number}, {"X", row.X}, {"Y", row.Y}, {"status", UseName(row.use)}};
        if (row.label != std::to_string(row.number))
            p["name"] = row.label;
        if (row.paired) {
            p["x"] = row.x;
            p["y"] = row.y;
            p["dx"] = row.dx;
            p["dy"] = row.dy;
            p["d"] = std::hypot(row.dx, row.dy);
        }
        rows.push_back(p);
    }
    j["points"] = rows;
    std::vector<unsigned int> rejected;
    nlohmann::json removed = nlohmann::json::array();
    // rejected keeps only the numbers, removed the details, both in the order of removal.
    for (Removal const& m : r.removed) {
        rejected.push_back(m.number);
        nlohmann::json e{{"number", m.number}, {"dx", m.dx}, {"dy", m.dy}};
        if (m.label != std::to_string(m.number))
            e["name"] = m.label;
        if (r.reject == RejectRule::Snooping) {
            e["w"] = m.w;
            e["critical"] = m.critical;
        }
        removed.push_back(e);
    }
    j["rejected"] = rejected;
    j["removed"] = removed;
    // Indexed by the RejectRule value, so this array must keep the enum's order; index 0 is never
    // read because None becomes null.
    char const* const rules[] = {nullptr, "snooping", "rms", "limits"};
    j["reject"] =
        r.reject == RejectRule::None ? nlohmann::json() : nlohmann::json(rules[static_cast<int>(r.reject)]);
    j["rms"] = {{"x", r.rms.x}, {"y", r.rms.y}, {"total", r.rms.Total()}, {"points", r.used}};
    j["unknowns"] = KaTrafo2d::CoefficientCount(r.kind->type);
    j["redundancy"] = r.redundancy;
    j["sigma0"] = r.sigma0 ? nlohmann::json(*r.sigma0) : nlohmann::json();
    j["conditionNumber"] = r.fit.GetConditionNumber();
    if (r.worst)
        j["worst"] = {{"number", r.worst->number},
                      {"dx", r.worst->dx},
                      {"dy", r.worst->dy},
                      {"d", std::hypot(r.worst->dx, r.worst->dy)}};
    else
        j["worst"] = nullptr;
    j["scale"] = MeanScale(r);
    if (DifferentUnits(r))
        j["pixelSize"] = {{"x", PixelSizeX(r)}, {"y", PixelSizeY(r)}};
    else
        j["pixelSize"] = nullptr;
    j["mirrored"] = r.mirrored ? nlohmann::json(*r.mirrored) : nlohmann::json();
    return j;
}

// Shows the removal on a terminal; the line is cleared at the end.
class Progress {
public:
    // With on false nothing is written except the flush in the destructor.
    Progress(bool on, std::ostream& err) : m_on(on), m_err(err) {}
    // Overwrites the progress line with 60 blanks and returns to its start, so later output starts
    // on a clean line.
    ~Progress() {
        if (m_on && m_shown)
            fmt::print(m_err, "\r{:60}\r", "");
        m_err.flush();
    }
    void operator()(int removed, int active) {
        if (!m_on)
            return;
        // The carriage return makes each update overwrite the previous one on the same terminal
        // line.
        fmt::print(m_err, "\rremoving blunders: {} removed, {} points in the fit ", removed, active);
        m_err.flush();
        m_shown = true;
    }

private:
    bool m_on;
    bool m_shown = false;
    std::ostream& m_err;
};

} // namespace

// Parses the options only to report a usage error; the Settings are discarded, and FitPoints
// parses them again.
int CheckFitOptions(FitOptions const& options, std::ostream& err) {
    try {
        ParseSettings(options);
    } catch (std::invalid_argument const& e) {
        fmt::print(err, "{}\n", e.what());
        return ExitUsage;
    }
    return ExitOk;
}

// The outcome's state, built in full by FitPoints and moved into the FitOutcome only on success.
struct FitOutcome::Data {
    FitOptions options;
    int sourceCount = 0, targetCount = 0;
    Result result;
    std::vector<unsigned int> used, rejected;
};

// Defaulted here, where Data is a complete type.
FitOutcome::FitOutcome() = default;
FitOutcome::FitOutcome(FitOutcome&&) noexcept = default;
FitOutcome& FitOutcome::operator=(FitOutcome&&) noexcept = default;
FitOutcome::~FitOutcome() = default;

KaTrafo2d const& FitOutcome::Trafo() const {
    return m_data->result.fit;
}

std::vector<unsigned int> const& FitOutcome::Used() const {
    return m_data->used;
}

std::vector<unsigned int> const& FitOutcome::Rejected() const {
    return m_data->rejected;
}

void FitOutcome::PrintText(std::ostream& out) const {
    tarvis::PrintText(out, m_data->options, m_data->result, m_data->sourceCount, m_data->targetCount);
}

nlohmann::json FitOutcome::Json() const {
    return JsonOf(m_data->options, m_data->result);
}

// Accepts only three kinds, compared exactly, before ParseSettings checks the reject rule; both
// throw std::invalid_argument to the caller.
FitOptions MatrixFitOptions(std::string const& type, bool reject, std::string const& rule) {
    if (type != "projective" && type != "affine" && type != "helmert")
        throw std::invalid_argument(fmt::format("--type: \"{}\" is not one of projective, affine, helmert", type));
    FitOptions options;
    options.type = type;
    options.reject = reject;
    options.rejectLimits = rule;
    ParseSettings(options);
    return options;
}

// Any FitPoints failure returns before anything is printed; the record is written after the
// report, so a failed write still leaves the report on out.
int FitPairedPoints(FitOptions const& options, FitInput const& input, std::ostream& out, std::ostream& err) {
    FitOutcome outcome;
    if (int const code = FitPoints(options, input, outcome, err); code != ExitOk)
        return code;
    if (options.json)
        out << outcome.Json().dump(2) << '\n';
    else
        outcome.PrintText(out);

    if (!options.write.empty()) {
        std::ostringstream record;
        // The classic locale makes the record use a dot as decimal separator whatever the global
        // locale is.
        record.imbue(std::locale::classic());
        outcome.Trafo().Write(record);
        record << '\n';
        if (!WriteOutputFile(options.write, record.str(), err))
            return ExitFailed;
    }
    return ExitOk;
}

// Returns ExitUsage for bad options and ExitFailed for point sets that determine no
// transformation; outcome is only changed on success.
int FitPoints(FitOptions const& options, FitInput const& input, FitOutcome& outcome, std::ostream& err) {
    Settings settings;
    try {
        settings = ParseSettings(options);
    } catch (std::invalid_argument const& e) {
        fmt::print(err, "{}\n", e.what());
        return ExitUsage;
    }
    // The prefix of every error message below.
    std::string const what = fmt::format("{} and {}", options.source, options.target);
    auto label = [&input](KaPoint const& p) {
        return input.label ? input.label(p) : std::to_string(p.GetId());
    };

    // The partners by number, the first of each as the estimators take it.
    std::unordered_map<unsigned int, KaPoint const*> partners;
    // try_emplace keeps the first target of each number, so later duplicates are never paired.
    for (KaPoint const* t = input.targets.First(); t; t = t->Next())
        partners.try_emplace(t->GetId(), t);
    std::vector<FitPair> pairs;
    std::vector<KaPoint const*> pairSource;
    // Pairs are formed from the used source points only; one without a target of the same number
    // is skipped, and pairSource keeps the source point of each pair at the same index.
    for (KaPoint const* p = input.used.First(); p; p = p->Next()) {
        auto const it = partners.find(p->GetId());
        if (it == partners.end())
            continue;
        pairs.push_back({p->x, p->y, it->second->x, it->second->y});
        pairSource.push_back(p);
    }
    int const n = static_cast<int>(pairs.size());
    if (n == 0) {
        fmt::print(err, "{}: no point in common\n", what);
        return ExitFailed;
    }

    auto data = std::make_unique<FitOutcome::Data>();
    Result& r = data->result;
    r.reject = settings.reject;
    r.sourceUnit = DefaultUnit(options.sourceUnits, options.source);
    r.targetUnit = DefaultUnit(options.targetUnits, options.target);
    r.fit.SetPPList(&input.targets);
    // A local copy of the used source points, which the estimators and the distribution checks
    // receive instead of the input list.
    KaPointList used(input.used);

    // Points in one place or on one line determine nothing or only a similarity.
    Shape const sourceShape = ShapeOf(pairs, true), targetShape = ShapeOf(pairs, false);
    // A single pair always looks like one place, so it is left to the point-count checks below
    // rather than this message.
    if (n >= 2 && sourceShape == Shape::Point) {
        fmt::print(err,
                   "{}: the {} paired source points all lie in one place: no transformation is determined\n",
                   what, n);
        return ExitFailed;
    }
    if (n >= 2 && targetShape == Shape::Point) {
        fmt::print(err,
                   "{}: the {} paired target points all lie in one place: the transformation would "
                   "collapse every point onto one\n",
                   what, n);
        return ExitFailed;
    }
    // A reflection shows in the sign of the affine determinant.
    if (n >= 3 && sourceShape == Shape::Plane && targetShape == Shape::Plane)
        r.mirrored = AffineDeterminantSign(pairs) < 0;

    Kind const* kind = settings.kind;
    // With two pairs or source points on a line only helmert is chosen; otherwise the suggestion
    // rests on how the used source points lie in their own box or in --region, while n still
    // counts only the paired ones.
    if (!kind) {
        Choice choice;
        if (n < 2) {
            fmt::print(err, "{}: {} paired point, too few for any transformation\n", what, n);
            return ExitFailed;
        }
        if (n == 2) {
            kind = FindKind(KaTrafo2DHelmert);
            choice.reason = "2 points: helmert (affine needs 3); 2 points cannot tell whether the target is "
                            "mirrored";
        } else if (sourceShape == Shape::Line) {
            kind = FindKind(KaTrafo2DHelmert);
            choice.reason =
                fmt::format("{} points on one line: helmert, the only kind they determine; points "
                            "on a line cannot tell whether the target is mirrored",
                            n);
        } else {
            bool const ownBox = settings.region.empty();
            KaRegion const box = ownBox ? KaPolygon(&used).GetRegion()
                                        : KaRegion(settings.region[0], settings.region[1], settings.region[2],
                                                   settings.region[3]);
            kind = FindKind(r.fit.SuggestTrafoByDistrib(box, &used));
            if (n == 3)
                choice.reason = "3 points: affine (projective needs 4)";
            else
                choice.reason = ZoneReason(box, used, ownBox, n);
        }
        r.choice = choice;
    }
    // Only reached when the suggestion returns a type not in Kinds.
    if (!kind) {
        fmt::print(err, "{}: {} paired point(s), too few for any transformation\n", what, n);
        return ExitFailed;
    }
    r.kind = kind;
    // E.g. --type affine with two pairs: "2 paired point(s), an affine transformation needs 3".
    if (n < kind->minPoints) {
        fmt::print(err, "{}: {} paired point(s), {} {} transformation needs {}\n", what, n, Article(kind),
                   kind->option, kind->minPoints);
        return ExitFailed;
    }
    // Helmert is exempt because a similarity is determined by points on a line; the richer kinds
    // are not.
    if (kind->type != KaTrafo2DHelmert) {
        if (sourceShape == Shape::Line) {
            fmt::print(err,
                       "{}: the {} paired source points lie on one line: they do not determine {} {} "
                       "transformation (a helmert transformation they do)\n",
                       what, n, Article(kind), kind->option);
            return ExitFailed;
        }
        if (targetShape == Shape::Line) {
            fmt::print(err,
                       "{}: the {} paired target points lie on one line: {} {} transformation would fold "
                       "the plane onto that line\n",
                       what, n, Article(kind), kind->option);
            return ExitFailed;
        }
    }
    // A mirrored layout is refused for helmert unless --allow-mirror is given, in which case the
    // fit goes on after a warning.
    if (kind->type == KaTrafo2DHelmert && r.mirrored.value_or(false)) {
        if (!options.allowMirror) {
            fmt::print(err,
                       "{}: the target is a mirror image of the source (the affine determinant is "
                       "negative), which a helmert transformation cannot represent; use --type affine, or "
                       "--allow-mirror to fit it all the same\n",
                       what);
            return ExitFailed;
        }
        fmt::print(err,
                   "{}: warning: the target is a mirror image of the source; the helmert fit cannot "
                   "represent it (--allow-mirror)\n",
                   what);
    }

    // A condition number within the limit means the estimator failed for another reason, reported
    // as a zero scale; otherwise the message tells singular (infinite condition) from nearly
    // singular.
    auto undetermined = [&](KaCalcTrafo2D const& fit) {
        double const c = fit.GetConditionNumber();
        if (c <= KaCalcTrafo2D::MaxConditionNumber) {
            // Determined, but the similarity that fits best has no scale.
            fmt::print(err,
                       "{}: the best helmert fit of the {} points has a scale factor of 0: the target is a "
                       "mirror image of the source or its points lie in one place\n",
                       what, n);
            return ExitFailed;
        }
        fmt::print(err,
                   "{}: the {} points do not determine {} {} transformation: its normal equations are {} "
                   "(condition number {}, the limit is {:g})\n",
                   what, n, Article(kind), kind->option, std::isfinite(c) ? "nearly singular" : "singular",
                   std::isfinite(c) ? fmt::format("{:.3g}", c) : "infinite",
                   KaCalcTrafo2D::MaxConditionNumber);
        return ExitFailed;
    };
    // Without blunder removal the fit of all points is the result; with it, the
    // points that stay are fitted once at the end (a system that the points do not
    // determine is refused then).
    if (settings.reject == RejectRule::None && !Estimate(r.fit, kind->type, &used))
        return undetermined(r.fit);

    // Blunders leave one at a time; the normal equations are updated, not rebuilt.
    std::vector<char> kept(pairs.size(), 1);
    std::vector<RemovedPoint> removed;
    if (settings.reject != RejectRule::None) {
        // Any rule other than snooping goes to RejectByLimits with limitX and limitY, which
        // ParseSettings only sets for the limits rule. The Progress object ends with this block,
        // clearing its line before the report is printed.
        FitSystem system(kind->type, pairs);
        Progress progress(options.progress, err);
        RemovalProgress const show = [&progress](int count, int active) { progress(count, active); };
        if (settings.reject == RejectRule::Snooping)
            removed = SnoopBlunders(system, 0.001, kind->minPoints, show);
        else
            removed = RejectByLimits(system, settings.limitX, settings.limitY, kind->minPoints, show);
        for (RemovedPoint const& m : removed)
            kept[m.index] = 0;
    }
    // Only paired, kept source points, in pair order, enter the final fit and the statistics.
    KaPointList fitted;
    for (size_t i = 0; i < pairs.size(); ++i)
        if (kept[i])
            fitted.Add(*pairSource[i]);
    if (settings.reject != RejectRule::None && !Estimate(r.fit, kind->type, &fitted))
        return undetermined(r.fit);
    // The residuals computed here are the ones read back as RMS further down.
    r.fit.CalcResiduals(&fitted);

    // The table: every source point in file order, with its residual where it has a partner.
    std::unordered_set<unsigned int> removedNumbers;
    for (RemovedPoint const& m : removed)
        removedNumbers.insert(pairSource[m.index]->GetId());
    std::unordered_set<unsigned int> paired;
    for (KaPoint const* p : pairSource)
        paired.insert(p->GetId());
    double sum = 0.0;
    // A source point is paired only if its number has a target and it was among the used points;
    // only Used rows add to the squared sum, and the first of equal largest residuals stays the
    // worst point.
    for (KaPoint const* p = input.sources.First(); p; p = p->Next()) {
        Row row{label(*p), p->GetId(), p->x, p->y, false, 0.0, 0.0, 0.0, 0.0, Use::Unpaired};
        auto const it = partners.find(p->GetId());
        if (it != partners.end() && paired.count(p->GetId())) {
            double x = p->x, y = p->y;
            r.fit.Transform(&x, &y);
            row.paired = true;
            row.x = it->second->x;
            row.y = it->second->y;
            row.dx = x - it->second->x;
            row.dy = y - it->second->y;
            row.use = removedNumbers.count(p->GetId()) ? Use::Rejected : Use::Used;
            if (row.use == Use::Used) {
                sum += row.dx * row.dx + row.dy * row.dy;
                if (!r.worst || std::hypot(row.dx, row.dy) > std::hypot(r.worst->dx, r.worst->dy))
                    r.worst = row;
            }
        }
        r.rows.push_back(row);
    }
    // Residuals of removed points are taken against the final fit, not the fit at the time they
    // were removed.
    for (RemovedPoint const& m : removed) {
        KaPoint const& p = *pairSource[m.index];
        double x = p.x, y = p.y;
        r.fit.Transform(&x, &y);
        r.removed.push_back(
            {label(p), p.GetId(), x - pairs[m.index].x, y - pairs[m.index].y, m.w, m.critical});
    }
    r.used = fitted.Count();
    r.rms = {r.fit.GetResidualX(), r.fit.GetResidualY()};
    // E.g. a squared sum of 0.08 with redundancy 2 gives sigma0 = sqrt(0.04) = 0.2; with no
    // redundancy sigma0 stays empty.
    r.redundancy = 2 * r.used - KaTrafo2d::CoefficientCount(kind->type);
    if (r.redundancy > 0)
        r.sigma0 = std::sqrt(sum / r.redundancy);
    // An exact fit reports no worst point at all rather than one with a zero residual.
    if (r.worst && std::hypot(r.worst->dx, r.worst->dy) == 0.0)
        r.worst.reset();
    // Taken at the centre of the fitted points, so scale and pixel size describe the area the fit
    // rests on.
    r.jacobian = JacobianAtCentre(r.fit, fitted);

    // What the next richer kind would have given on the same points.
    if (r.choice && (r.choice->richer = Richer(kind))) {
        Kind const* next = r.choice->richer;
        if (r.used < next->minPoints) {
            r.choice->richerProblem = fmt::format("needs {} points", next->minPoints);
        } else {
            KaPointList copy(fitted);
            KaCalcTrafo2D other(&input.targets);
            if (Estimate(other, next->type, &copy) && other.CalcResiduals(&copy))
                r.choice->richerRms = Rms{other.GetResidualX(), other.GetResidualY()};
            else
                r.choice->richerProblem = "is not determined by these points";
        }
    }

    // used lists numbers in fit order and rejected in removal order; the Data is moved into the
    // outcome only now, after every check has passed.
    data->options = options;
    data->sourceCount = input.sources.Count();
    data->targetCount = input.targets.Count();
    for (KaPoint const* p = fitted.First(); p; p = p->Next())
        data->used.push_back(p->GetId());
    for (Removal const& m : r.removed)
        data->rejected.push_back(m.number);
    outcome.m_data = std::move(data);
    return ExitOk;
}

} // namespace tarvis

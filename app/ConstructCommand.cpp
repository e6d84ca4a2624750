// tarvis construct: the CAD constructions of the library on the points of a file.

#include "ConstructCommand.h"

#include "CliChecks.h"
#include "CliFiles.h"
#include "Commands.h"
#include "PointInput.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <fmt/ostream.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tarvis {

namespace {

using json = nlohmann::json;

// Radians per degree; Degrees divides by it, so pi/2 gives 90.
constexpr double kDegree = std::numbers::pi / 180.0;

// Wrong usage or a point the file does not hold; the message is the whole line.
struct ConstructError : std::runtime_error {
    // The code is ExitUsage for a malformed option and ExitFailed for points that do not fit;
    // RunConstruct prints the message and returns the code.
    ConstructError(std::string const& message, int exitCode) : std::runtime_error(message), code(exitCode) {}
    int code;
};

// A point of the file, as the construction names it.
struct Named {
    // The label as given on the command line, used in every message. point refers into the
    // PointFile's list, which must outlive it.
    std::string label;
    KaPoint const* point = nullptr;
    KaPoint3d At() const { return {point->x, point->y, point->z}; }
};

// getline drops a final empty field, so a trailing comma puts one back. "1,2," gives three parts,
// the last one empty, which Find later reports as a missing point. "" gives no parts, and ",1"
// gives "" and "1".
std::vector<std::string> SplitList(std::string const& text) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ','))
        parts.push_back(part);
    if (!text.empty() && text.back() == ',')
        parts.emplace_back();
    return parts;
}

// Looks up the points an option names in the file and hands out numbers for the constructed
// points, collecting them in added_ for the output file. It keeps references to the options and
// the file, so both must outlive it.
class Construction {
public:
    Construction(ConstructOptions const& options, PointFile const& file) : options_(options), file_(file) {
        // New points follow the file's largest number unless --number is given, so a largest of 17
        // gives 18. A file holding 4294967295 wraps next_ to 0, which NewPoint refuses.
        unsigned int largest = 0;
        for (KaPoint const* p = file.points.First(); p; p = p->Next())
            largest = std::max(largest, p->GetId());
        next_ = options.number > 0 ? options.number : largest + 1;
    }

    // The points a construction option names: count of them, each a number or a
    // name of the file.
    std::vector<Named> Points(char const* option, std::vector<std::string> const& labels) const {
        // Labels are resolved in order, so the first bad one throws and the rest are never looked
        // up.
        std::vector<Named> named;
        for (std::string const& label : labels)
            named.push_back(Find(option, label));
        return named;
    }

    // Adds a new point for the report, the JSON and the output file.
    json NewPoint(KaPoint3d const& p, char const* what) {
        // 4294967295 is the reserved number of a temporary measurement.
        if (next_ == 0 || next_ > 4294967294u)
            throw ConstructError("no point number is left for a new point (--number)", ExitFailed);
        unsigned int const number = next_++;
        // The point goes into added_ for the output file and back as JSON for the report. The
        // post-increment numbers the points made in one run consecutively.
        added_.Add(KaPoint(number, p.x(), p.y(), p.z()));
        return {{"number", number}, {"what", what}, {"X", p.x()}, {"Y", p.y()}, {"Z", p.z()}};
    }
    static std::string Text(json const& point) {
        // Each coordinate goes through Unsigned so that tiny negative values print without a minus
        // sign.
        return fmt::format("point {}: {:.6f} {:.6f} {:.6f}", point.at("number").get<unsigned int>(),
                           Unsigned(point.at("X")), Unsigned(point.at("Y")), Unsigned(point.at("Z")));
    }
    // A coordinate that prints as -0.000000 is 0 to the six places shown.
    static double Unsigned(json const& value) {
        double const v = value.get<double>();
        // 5e-7 is half of the last printed digit: -3e-7 would print as -0.000000 and becomes 0,
        // while -6e-7 is kept and prints as -0.000001.
        return std::fabs(v) < 5e-7 ? 0.0 : v;
    }

    KaPointList const& Added() const { return added_; }

private:
    // In a file without names, a label must be a point number. In a named file, it is matched
    // against the names exactly, case included. Every point is scanned, so a second match throws
    // and names both lines.
    Named Find(char const* option, std::string const& label) const {
        if (label.empty())
            throw ConstructError(fmt::format("--{}: a point is missing in the list", option), ExitUsage);
        unsigned int number = 0;
        bool const byNumber = !file_.named && input::ParsePointNumber(label, number);
        if (!file_.named && !byNumber)
            throw ConstructError(fmt::format("--{}: \"{}\" is not a point number", option, label), ExitUsage);
        Named found{label, nullptr};
        int firstLine = 0;
        size_t index = 0;
        for (KaPoint const* p = file_.points.First(); p; p = p->Next(), ++index) {
            bool const match = byNumber ? p->GetId() == number : std::string(p->GetName()) == label;
            if (!match)
                continue;
            int const line = index < file_.lines.size() ? file_.lines[index] : 0;
            if (found.point)
                throw ConstructError(
                    fmt::format("{}:{}: point {} again (first on line {}); which one is meant?", file_.path,
                                line, label, firstLine),
                    ExitFailed);
            found.point = p;
            firstLine = line;
        }
        if (!found.point)
            throw ConstructError(fmt::format("{}: no point {}", file_.path, label), ExitFailed);
        return found;
    }

    ConstructOptions const& options_;
    PointFile const& file_;
    unsigned int next_ = 1;
    KaPointList added_;
};

double Degrees(double radians) {
    return radians / kDegree;
}

// The three points go into the library rectangle in the given order A, B, C, so B is the corner;
// the fourth corner becomes the one new point.
json Rectangle(Construction& c, std::vector<Named> const& n, double toleranceDeg, std::ostream& out) {
    KaPointList corners;
    for (Named const& p : n)
        corners.Add(KaPoint(p.point->GetId(), p.point->x, p.point->y, p.point->z));
    // The rectangle bounds |cos| of the angle at the corner.
    KaCadRectangle const rectangle(&corners, std::sin(toleranceDeg * kDegree));
    // The library's angle lies between the side vectors A -> B and B -> C; the
    // corner's own angle at B is its supplement.
    double const angle = 180.0 - Degrees(rectangle.GetAngle());
    // The angle is worked out before the check so that the refusal can print it. A library angle
    // of 86 degrees gives a corner of 94, which the default tolerance of 3 refuses.
    if (!rectangle.IsOk())
        throw ConstructError(fmt::format("points {}, {} and {} do not form a right angle at {}: it is {:.4f} "
                                         "degrees, more than {:g} off 90 (--tolerance)",
                                         n[0].label, n[1].label, n[2].label, n[1].label, angle, toleranceDeg),
                             ExitFailed);
    // The fourth corner is read as the fourth entry of the rectangle's corner list, three steps
    // after the first.
    KaPoint const* fourth = rectangle.GetCorners().First();
    for (int i = 0; i < 3 && fourth; ++i)
        fourth = fourth->Next();
    json const corner = c.NewPoint({fourth->x, fourth->y, fourth->z}, "fourth corner");
    fmt::print(out,
               "Rectangle: points {}, {}, {}, the corner at {}\n"
               "Sides:     {:.6f} ({} to {}), {:.6f} ({} to {})\n"
               "Angle:     {:.4f} degrees at {}\n"
               "Area:      {:.6f}, perimeter {:.6f}\n"
               "Fourth corner, {}\n",
               n[0].label, n[1].label, n[2].label, n[1].label, rectangle.GetSideALength(), n[1].label,
               n[0].label, rectangle.GetSideBLength(), n[1].label, n[2].label, angle, n[1].label,
               rectangle.GetArea(), rectangle.GetSegmentLength(), Construction::Text(corner));
    // The JSON carries the same values as the printed report, with side A before side B.
    return {{"sides", {rectangle.GetSideALength(), rectangle.GetSideBLength()}},
            {"angle", angle},
            {"area", rectangle.GetArea()},
            {"perimeter", rectangle.GetSegmentLength()},
            {"newPoints", json::array({corner})}};
}

// A library arc is built through the three points in order. When IsOk is false, the points are
// reported as lying on one line and no point is added. Otherwise the centre is the one new point.
json Arc(Construction& c, std::vector<Named> const& n, std::ostream& out) {
    KaPointList through;
    for (Named const& p : n)
        through.Add(KaPoint(p.point->GetId(), p.point->x, p.point->y, p.point->z));
    KaCadArc const arc(&through);
    if (!arc.IsOk())
        throw ConstructError(
            fmt::format("points {}, {} and {} lie on one line (or in one place): no arc runs "
                        "through them",
                        n[0].label, n[1].label, n[2].label),
            ExitFailed);
    KaPoint const& m = arc.GetCenter();
    json const centre = c.NewPoint({m.x, m.y, m.z}, "centre");
    // The normal's elements are indexed from 1. The report clears tiny values to 0 with Unsigned,
    // while the JSON keeps them raw.
    KaVector const& normal = arc.GetNormal();
    fmt::print(out,
               "Arc:       from point {} through {} to {}\n"
               "Centre, {}\n"
               "Radius:    {:.6f}\n"
               "Normal:    ({:.6f}, {:.6f}, {:.6f})\n"
               "Angles:    from {:.4f} to {:.4f} degrees, {:.4f} swept (in the plane of the points)\n"
               "Length:    {:.6f} of the arc, {:.6f} of the circle\n"
               "Area:      {:.6f} of the sector, {:.6f} of the circle\n",
               n[0].label, n[1].label, n[2].label, Construction::Text(centre), arc.GetRadius(),
               Construction::Unsigned(normal.GetElem(1)), Construction::Unsigned(normal.GetElem(2)),
               Construction::Unsigned(normal.GetElem(3)), Degrees(arc.GetStartAngle()),
               Degrees(arc.GetEndAngle()), Degrees(arc.GetSweepAngle()), arc.GetArcLength(),
               arc.GetCircleLength(), arc.GetArcArea(), arc.GetCircleArea());
    return {{"radius", arc.GetRadius()},
            {"normal", {normal.GetElem(1), normal.GetElem(2), normal.GetElem(3)}},
            {"startAngle", Degrees(arc.GetStartAngle())},
            {"endAngle", Degrees(arc.GetEndAngle())},
            {"sweep", Degrees(arc.GetSweepAngle())},
            {"arcLength", arc.GetArcLength()},
            {"circleLength", arc.GetCircleLength()},
            {"sectorArea", arc.GetArcArea()},
            {"circleArea", arc.GetCircleArea()},
            {"newPoints", json::array({centre})}};
}

// parallelDeg is passed to the library match and echoed in the report when the match calls the
// lines parallel. The three points are added as q1, q2, middle, so they get consecutive numbers in
// that order.
json Lines(Construction& c, std::vector<Named> const& n, double parallelDeg, std::ostream& out) {
    KaCad2LinesMatch const match(n[0].At(), n[1].At(), n[2].At(), n[3].At(), 0.0, 0.0, parallelDeg);
    if (!match.IsValid())
        throw ConstructError(fmt::format("lines {}-{} and {}-{}: a line whose two points are one point",
                                         n[0].label, n[1].label, n[2].label, n[3].label),
                             ExitFailed);
    json const q1 = c.NewPoint(match.Q1(), "closest on the first line");
    json const q2 = c.NewPoint(match.Q2(), "closest on the second line");
    json const middle = c.NewPoint(match.MiddlePoint(), "middle");
    fmt::print(out,
               "Lines:     {}-{} and {}-{}{}\n"
               "Closest on {}-{}, {}\n"
               "Closest on {}-{}, {}\n"
               "Distance:  {:.6f}\n"
               "Middle, {}\n",
               n[0].label, n[1].label, n[2].label, n[3].label,
               match.IsParallel() ? fmt::format(", parallel within {:g} degrees", parallelDeg) : "",
               n[0].label, n[1].label, Construction::Text(q1), n[2].label, n[3].label, Construction::Text(q2),
               match.Distance(), Construction::Text(middle));
    return {{"parallel", match.IsParallel()},
            {"distance", match.Distance()},
            {"newPoints", json::array({q1, q2, middle})}};
}

// Intersects a circle of radius r1 around A with one of radius r2 around B, in x and y only.
// spacing is the planar distance between the centres and is also shown in the refusal.
json Distances(Construction& c, std::vector<Named> const& n, double r1, double r2, std::ostream& out) {
    KaPoint3d const p1 = n[0].At(), p2 = n[1].At();
    double const spacing = std::hypot(p2.x() - p1.x(), p2.y() - p1.y());
    // Circles that touch to rounding give one point.
    double const eps = 1e-9 * (spacing + r1 + r2);
    KaCadBogenschlag const cut(p1, r1, p2, r2, eps);
    // The refusal gets the "(one centre)" note when the library reports the circles as concentric
    // or when the centres coincide in x and y.
    if (cut.IsConcentric() || !cut.IsValid())
        throw ConstructError(
            fmt::format("points {} and {} lie {:.6f} apart: no point is {:g} from {} and {:g} from {}{}",
                        n[0].label, n[1].label, spacing, r1, n[0].label, r2, n[1].label,
                        cut.IsConcentric() || spacing == 0.0 ? " (one centre), or every point of a circle is"
                                                             : ""),
            ExitFailed);
    // Only an exact zero between S1 and S2 counts as touching, and then only one point is added;
    // otherwise S1 is numbered before S2.
    bool const one = cut.S1().Distance(cut.S2()) == 0.0;
    json const right = c.NewPoint(cut.S1(), one ? "touching" : "right of the first to the second point");
    json points = json::array({right});
    fmt::print(out, "Distances: {:g} from point {}, {:g} from point {} (in x and y)\n", r1, n[0].label, r2,
               n[1].label);
    if (one) {
        fmt::print(out, "The circles touch, {}\n", Construction::Text(right));
    } else {
        json const left = c.NewPoint(cut.S2(), "left of the first to the second point");
        points.push_back(left);
        fmt::print(out, "Right of {} -> {}, {}\nLeft of {} -> {}, {}\n", n[0].label, n[1].label,
                   Construction::Text(right), n[0].label, n[1].label, Construction::Text(left));
    }
    // base goes from the library into the JSON only; the text report does not show it.
    return {{"base", {cut.Base().x(), cut.Base().y(), cut.Base().z()}}, {"newPoints", points}};
}

json Ortho(Construction& c, std::vector<Named> const& n, std::ostream& out) {
    // The axis letter is the first of X, Y, Z in which the result differs from the start. Start
    // (0,0,0) with result (0,5,0) gives Y, and a result that differs in no coordinate is still
    // labelled Z.
    KaCadOrthoLine const line(n[0].At(), n[1].At());
    if (!line.IsValid())
        throw ConstructError(
            fmt::format("points {} and {} are one point: no line runs between them", n[0].label, n[1].label),
            ExitFailed);
    json const end = c.NewPoint(line.Result(), "end");
    char const axis = line.Result().x() != line.Start().x()   ? 'X'
                      : line.Result().y() != line.Start().y() ? 'Y'
                                                              : 'Z';
    fmt::print(out, "Ortho line: from point {} along {} towards point {}\nEnd, {}\n", n[0].label, axis,
               n[1].label, Construction::Text(end));
    return {{"axis", std::string(1, axis)}, {"newPoints", json::array({end})}};
}

// Zero is a valid distance; a negative or unparsable one is a usage error.
double Distance(std::string const& text) {
    double value = 0.0;
    if (!input::ParseNumber(text, value) || value < 0.0)
        throw ConstructError(fmt::format("--distances: \"{}\" is not a distance", text), ExitUsage);
    return value;
}

} // namespace

// Steps run in this order: exactly one construction option, a list of the right length, an output
// that is not the input, the points read, the construction written into a buffered report, the
// output file written, and only then the report or JSON printed. A failed step therefore leaves
// nothing partly printed on out.
int RunConstruct(ConstructOptions const& options, std::ostream& out, std::ostream& err) {
    // value refers to the option's string, which is empty when the option was not given; count is
    // how many comma parts that string must have.
    struct Choice {
        char const* name;
        std::string const& value;
        size_t count;
    };
    Choice const choices[] = {{"rectangle", options.rectangle, 3},
                              {"arc", options.arc, 3},
                              {"lines", options.lines, 4},
                              {"distances", options.distances, 4},
                              {"ortho", options.ortho, 2}};
    Choice const* chosen = nullptr;
    // Given --arc and --ortho, the message names arc before ortho, following the order of choices
    // rather than the command line.
    for (Choice const& choice : choices)
        if (!choice.value.empty()) {
            if (chosen) {
                fmt::print(err, "--{} and --{}: one construction at a time\n", chosen->name, choice.name);
                return ExitUsage;
            }
            chosen = &choice;
        }
    if (!chosen) {
        fmt::print(err,
                   "construct: say what to construct: --rectangle, --arc, --lines, --distances or --ortho\n");
        return ExitUsage;
    }
    std::vector<std::string> const parts = SplitList(chosen->value);
    // For distances, the four parts are two labels and two distances, so "1,5,2" has 3 parts and
    // is refused.
    if (parts.size() != chosen->count) {
        fmt::print(err, "--{}: {} values are needed, \"{}\" has {}\n", chosen->name, chosen->count,
                   chosen->value, parts.size());
        return ExitUsage;
    }
    // SameFile is false when the output does not exist yet, so a new output file passes this
    // check.
    if (!options.output.empty() && SameFile(options.output, options.points)) {
        fmt::print(err, "{}: will not overwrite an input file\n", options.output);
        return ExitUsage;
    }

    PointFile file;
    try {
        // A bad --columns text throws invalid_argument from the read and counts as wrong usage. A
        // read that fails in any other way has already printed its own messages.
        if (!ReadPoints(options.points, options.columns, file, err))
            return ExitFailed;
    } catch (std::invalid_argument const& e) {
        fmt::print(err, "--columns: {}\n", e.what());
        return ExitUsage;
    }

    std::string const name = chosen->name;
    Construction c(options, file);
    std::ostringstream report;
    json result;
    try {
        if (name == "distances") {
            // Both distances are parsed before the points are looked up, so a bad distance is
            // reported first. Parts 0 and 2 are the point labels.
            double const r1 = Distance(parts[1]), r2 = Distance(parts[3]);
            result = Distances(c, c.Points("distances", {parts[0], parts[2]}), r1, r2, report);
        } else {
            std::vector<Named> const n = c.Points(chosen->name, parts);
            // A negative tolerance, which the non-negative check on --tolerance never lets
            // through, selects the defaults: 3 degrees for a rectangle's corner and 1 for parallel
            // lines.
            if (name == "rectangle")
                result = Rectangle(c, n, options.tolerance < 0.0 ? 3.0 : options.tolerance, report);
            else if (name == "arc")
                result = Arc(c, n, report);
            else if (name == "lines")
                result = Lines(c, n, options.tolerance < 0.0 ? 1.0 : options.tolerance, report);
            else
                result = Ortho(c, n, report);
        }
    } catch (ConstructError const& e) {
        // Messages that already begin with "POINTS:" and all usage errors are printed unchanged.
        // Others get the point file as a prefix, as in "pts.coo: points 1, 2 and 3 lie on one
        // line".
        bool const located = std::string_view(e.what()).starts_with(options.points + ":");
        fmt::print(err, "{}{}\n", located || e.code == ExitUsage ? "" : options.points + ": ", e.what());
        return e.code;
    }

    // The new points are written as number, X, Y, Z only after the construction has succeeded, and
    // before anything goes to out.
    if (!options.output.empty()) {
        PointFile added;
        added.columns = {PRW_NUMBER, PRW_X, PRW_Y, PRW_Z};
        added.points = c.Added();
        if (!WriteOutputFile(options.output, FormatPoints(added), err))
            return ExitFailed;
    }
    if (options.json) {
        // The inputs are added to the construction's own result object, next to its measures and
        // newPoints; output is null when no file was written.
        result["points"] = options.points;
        result["construction"] = name;
        result["of"] = parts;
        result["output"] = options.output.empty() ? json() : json(options.output);
        out << result.dump(2) << '\n';
    } else {
        out << report.str();
        if (!options.output.empty())
            fmt::print(out, "Written:   {} new point(s) to {}\n", c.Added().Count(), options.output);
    }
    return ExitOk;
}

// Registers the construct subcommand with its options bound to o. The range on --number matches
// the numbers NewPoint accepts, and --tolerance must not be negative.
void AddConstructCommand(CLI::App& app, ConstructCommand& c) {
    ConstructOptions& o = c.options;
    c.command = app.add_subcommand(
        "construct",
        "Construct points from the points of a file: a rectangle's fourth corner, the centre of an "
        "arc, the closest approach of two lines, points at two distances, an axis-parallel line.");
    c.command->add_option("POINTS", o.points, "Point file or table of the points (object coordinates)")
        ->required();
    c.command->add_option("--columns", o.columns,
                          "Point columns (default: number,X,Y,Z for .coo, number,X,Y else)");
    c.command->add_option("--rectangle", o.rectangle, "A,B,C: three corners, B between the two sides");
    c.command->add_option("--arc", o.arc, "A,B,C: the arc from A through B to C");
    c.command->add_option("--lines", o.lines, "A,B,C,D: where line A-B and line C-D come closest");
    c.command->add_option("--distances", o.distances,
                          "A,DA,B,DB: the points DA from A and DB from B (in x and y)");
    c.command->add_option("--ortho", o.ortho, "A,B: from A along the axis on which B lies farthest from A");
    c.command
        ->add_option("--tolerance", o.tolerance,
                     "Degrees: how far a rectangle's corner may be off 90 (default 3); lines within it are "
                     "parallel (default 1)")
        ->check(NotNegative());
    c.command
        ->add_option("--number", o.number,
                     "Number of the first new point (default: after the file's largest)")
        ->check(CLI::Range(1u, 4294967294u));
    c.command->add_option("--output,-o", o.output, "Write the new points to this point file (number X Y Z)");
    c.command->add_flag("--json", o.json, "The result as JSON");
}

std::optional<int> RunConstructCommand(ConstructCommand& c, std::ostream& out, std::ostream& err) {
    // nullopt means construct was not registered or was not given on the command line.
    if (!c.command || !*c.command)
        return std::nullopt;
    return RunConstruct(c.options, out, err);
}

} // namespace tarvis

/*
 * Holds the geometry behind definitions. PlaneThroughPoints fits a plane through 3D control points
 * and returns a frame whose ToPlane and Placement convert between object space and plane
 * coordinates. ReadLineDefinition parses a lines file of LINE, PARALLEL, PERPENDICULAR, LENGTH,
 * XAXIS and POINT entries into a LineDefinition, writing each fault as "path:line: message" to
 * err. RectifyByLines takes such a definition, the measured image points and the camera, and
 * builds the image-to-plane homography. It finds vanishing directions from classes of parallel
 * lines, takes the plane's normal and axes from them, and fixes scale, rotation and origin from
 * lengths or POINTs; it throws DefinitionError at the first contradiction.
 */
#include "DefineGeometry.h"

#include "FitStatistics.h"
#include "PointInput.h"

#include "numerics/KaMatrix.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <numbers>
#include <numeric>
#include <sstream>

namespace tarvis {

namespace {

// Directions closer than this (the sine of their angle) count as one; the
// parallelism threshold of the libraries.
constexpr double Parallel = 1e-6;

Vec3 Cross(Vec3 const& a, Vec3 const& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double Dot(Vec3 const& a, Vec3 const& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double Norm(Vec3 const& a) {
    return std::sqrt(Dot(a, a));
}

Vec3 Scaled(Vec3 const& a, double f) {
    return {a[0] * f, a[1] * f, a[2] * f};
}

Vec3 Minus(Vec3 const& a, Vec3 const& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// Divides by the norm, so a zero vector gives non-finite components.
Vec3 Unit(Vec3 const& a) {
    return Scaled(a, 1.0 / Norm(a));
}

using Sym3 = std::array<std::array<double, 3>, 3>;

// The eigenvalues of a symmetric 3 x 3 matrix in ascending order with their unit
// eigenvectors, by Jacobi rotations.
struct Eigen3 {
    // Sorted ascending, so values[0] is the smallest; vectors[k] is the unit eigenvector of
    // values[k].
    std::array<double, 3> values;
    std::array<Vec3, 3> vectors;
};

// Cyclic Jacobi: each rotation zeroes one off-diagonal pair, and v collects the rotations as
// columns. The loop stops once the squared off-diagonal sum is at most 1e-32 of the squared
// diagonal sum, when a sum is NaN, or after 60 sweeps.
Eigen3 SymmetricEigen(Sym3 a) {
    Sym3 v{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (int sweep = 0; sweep < 60; ++sweep) {
        double const off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        double const diag = a[0][0] * a[0][0] + a[1][1] * a[1][1] + a[2][2] * a[2][2];
        if (!(off > 1e-32 * diag))
            break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0.0)
                    continue;
                // t is the smaller root of t² + 2θt − 1 = 0, so the rotation angle stays within 45
                // degrees and the update stays numerically stable.
                double const theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                double const t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                double const c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                // The first loop applies the rotation to columns p and q, the second to rows p and
                // q, so a stays symmetric; the third applies it to v alone.
                for (int k = 0; k < 3; ++k) {
                    double const kp = a[k][p], kq = a[k][q];
                    a[k][p] = c * kp - s * kq;
                    a[k][q] = s * kp + c * kq;
                }
                for (int k = 0; k < 3; ++k) {
                    double const pk = a[p][k], qk = a[q][k];
                    a[p][k] = c * pk - s * qk;
                    a[q][k] = s * pk + c * qk;
                }
                for (int k = 0; k < 3; ++k) {
                    double const kp = v[k][p], kq = v[k][q];
                    v[k][p] = c * kp - s * kq;
                    v[k][q] = s * kp + c * kq;
                }
            }
    }
    // The diagonal now holds the eigenvalues; sorting indices rather than values keeps each value
    // with its column of v.
    std::array<int, 3> order{0, 1, 2};
    std::sort(order.begin(), order.end(), [&a](int i, int j) { return a[i][i] < a[j][j]; });
    Eigen3 e{};
    for (int k = 0; k < 3; ++k) {
        int const i = order[static_cast<size_t>(k)];
        e.values[static_cast<size_t>(k)] = a[i][i];
        e.vectors[static_cast<size_t>(k)] = {v[0][i], v[1][i], v[2][i]};
    }
    return e;
}

// The direction most nearly perpendicular to all the given unit vectors (the
// smallest eigenvector of the sum of their outer products), and the ratio of
// the two smallest eigenvalues' roots to the largest one's: near 0 when the
// vectors fix it well, near 1 when they leave it open.
Vec3 CommonPerpendicular(std::vector<Vec3> const& normals, double* openness) {
    // Worked case: normals (1,0,0) and (0,1,0) give s = diag(1,1,0), direction (0,0,1) and
    // openness 1. The normal (1,0,0) twice gives s = diag(2,0,0) and openness 0, and the direction
    // is then some vector of the y-z plane. So a small openness is what callers treat as
    // undetermined. An empty list gives a zero matrix and openness 1.
    Sym3 s{};
    for (Vec3 const& m : normals)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                s[i][j] += m[static_cast<size_t>(i)] * m[static_cast<size_t>(j)];
    Eigen3 const e = SymmetricEigen(s);
    // Negative rounding residue is clamped to 0 before the roots are taken.
    double const largest = std::max(e.values[2], 0.0);
    *openness = largest > 0.0 ? std::sqrt(std::max(e.values[1], 0.0) / largest) : 1.0;
    return e.vectors[0];
}

// A line of 0 or less gives the path alone; callers pass 0 for faults of the whole file.
std::string Where(std::string const& path, int line) {
    return line > 0 ? fmt::format("{}:{}", path, line) : path;
}

std::string Lower(std::string text) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Joins with commas and a final "and": {1, 2, 4} gives "1, 2 and 4", {3, 4} gives "3 and 4", {5}
// gives "5".
std::string LineList(std::vector<unsigned int> const& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += fmt::format("{}{}", i == 0 ? "" : i + 1 == lines.size() ? " and " : ", ", lines[i]);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// The plane through control points

void PlaneFrame::ToPlane(Vec3 const& point, double& x, double& y, double& distance) const {
    // x and y are the offset's projections on u and v, and distance is its signed height along n;
    // these are plane coordinates only when u, v, n are orthonormal.
    Vec3 const d = Minus(point, origin);
    x = Dot(d, u);
    y = Dot(d, v);
    distance = Dot(d, n);
}

// Columns 1 to 3 are u, v, n and column 4 is origin, so the 4 x 4 matrix takes (x, y, distance, 1)
// in the plane frame back to object space, undoing ToPlane.
KaMatrix PlaneFrame::Placement() const {
    KaMatrix m(4, 4);
    m.SetIdent();
    for (int i = 0; i < 3; ++i) {
        auto const k = static_cast<size_t>(i);
        m.SetElem(i + 1, 1, u[k]);
        m.SetElem(i + 1, 2, v[k]);
        m.SetElem(i + 1, 3, n[k]);
        m.SetElem(i + 1, 4, origin[k]);
    }
    return m;
}

// Flipping n and u together leaves v = n × u unchanged and keeps the frame right-handed. The
// plane, now seen from the other side, is mirrored in x rather than turned into a mirror image.
void PlaneFrame::Turn() {
    n = Scaled(n, -1.0);
    u = Scaled(u, -1.0);
}

std::optional<PlaneFrame> PlaneThroughPoints(std::vector<Vec3> const& points, std::string& why) {
    if (points.empty()) {
        why = "there are no control points";
        return std::nullopt;
    }
    // The centroid; spreads are the largest absolute deviation from it, in x and y together and in
    // z alone.
    Vec3 c{0.0, 0.0, 0.0};
    for (Vec3 const& p : points)
        for (size_t i = 0; i < 3; ++i)
            c[i] += p[i] / static_cast<double>(points.size());
    double spreadXY = 0.0, spreadZ = 0.0;
    for (Vec3 const& p : points) {
        spreadXY = std::max({spreadXY, std::fabs(p[0] - c[0]), std::fabs(p[1] - c[1])});
        spreadZ = std::max(spreadZ, std::fabs(p[2] - c[2]));
    }
    PlaneFrame frame;
    // Heights that vary by no more than 1e-9 of the horizontal spread, or not at all, make a level
    // frame at the first point's height. One point, or coincident points, thus give a level frame
    // and no refusal.
    if (spreadZ <= 1e-9 * spreadXY || spreadZ == 0.0) {
        // Far from the origin (national grid coordinates) the plane gets a round
        // origin near the points, so that its matrices stay well conditioned.
        frame.origin = {0.0, 0.0, points.front()[2]};
        // Worked case: points near x 2 500 123 and y 1 200 456 with a spread of 37 give step
        // 10^ceil(log10 37) = 100 and an origin at 2 500 100, 1 200 500.
        if (spreadXY > 0.0 && std::max(std::fabs(c[0]), std::fabs(c[1])) > 10.0 * spreadXY) {
            double const step = std::pow(10.0, std::ceil(std::log10(spreadXY)));
            frame.origin[0] = std::round(c[0] / step) * step;
            frame.origin[1] = std::round(c[1] / step) * step;
        }
        return frame;
    }
    // Scatter matrix about the centroid; its smallest eigenvector is the least-squares plane
    // normal.
    Sym3 s{};
    for (Vec3 const& p : points)
        for (size_t i = 0; i < 3; ++i)
            for (size_t j = 0; j < 3; ++j)
                s[i][j] += (p[i] - c[i]) * (p[j] - c[j]);
    Eigen3 const e = SymmetricEigen(s);
    // A second eigenvalue at most 1e-18 of the largest means the points vary in one direction
    // only. The negated comparison also refuses NaN.
    if (!(e.values[1] > 1e-18 * e.values[2])) {
        why = fmt::format("the {} control points lie on one line in space: they span no plane", points.size());
        return std::nullopt;
    }
    // The eigenvector's sign is arbitrary, so it is fixed by z first, then y, then x, giving the
    // same normal for the same points.
    Vec3 n = e.vectors[0];
    // Upwards where the plane is not vertical; the caller turns it when the photo
    // sees it from the other side.
    if (n[2] < 0.0 || (n[2] == 0.0 && (n[1] < 0.0 || (n[1] == 0.0 && n[0] < 0.0))))
        n = Scaled(n, -1.0);
    frame.level = false;
    frame.n = n;
    // A steep plane's x axis is horizontal and its y axis points up the slope; a
    // gentle plane's x axis is the object's x axis laid into it.
    if (std::fabs(n[2]) < std::sqrt(0.5))
        frame.u = Unit(Cross({0.0, 0.0, 1.0}, n));
    else
        frame.u = Unit(Minus({1.0, 0.0, 0.0}, Scaled(n, n[0])));
    // v = n × u makes u × v = n, a right-handed frame.
    frame.v = Cross(n, frame.u);
    // With the centroid as origin, the points' ToPlane distances are their residuals from the
    // fitted plane and sum to zero.
    frame.origin = c;
    return frame;
}

// ---------------------------------------------------------------------------
// Lines files

LineDefinition::Line const* LineDefinition::FindLine(unsigned int id) const {
    for (Line const& l : lines)
        if (l.id == id)
            return &l;
    return nullptr;
}

bool ReadLineDefinition(std::istream& in, std::string const& path, LineDefinition& definition,
                        std::ostream& err) {
    // The output is reset first, so on failure it holds only what the readable entries gave.
    definition = LineDefinition{};
    definition.path = path;
    int errors = 0;
    auto fail = [&](int line, std::string const& message) {
        fmt::print(err, "{}: {}\n", Where(path, line), message);
        ++errors;
    };
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        // Everything from the first ';', '!' or '#' is a comment; keywords match regardless of
        // case.
        if (size_t const comment = text.find_first_of(";!#"); comment != std::string::npos)
            text.erase(comment);
        std::istringstream words(text);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        std::string const keyword = Lower(w[0]);
        struct Shape {
            char const* keyword;
            size_t numbers;
            char const* usage;
        };
        // numbers is the exact count of words after the keyword, and usage is appended to a count
        // mismatch.
        static constexpr Shape Shapes[] = {{"line", 3, "LINE n a b: line n from point a to point b"},
                                           {"parallel", 2, "PARALLEL n m: two line numbers"},
                                           {"perpendicular", 2, "PERPENDICULAR n m: two line numbers"},
                                           {"length", 2, "LENGTH n L: a line number and its length"},
                                           {"xaxis", 1, "XAXIS n: a line number"},
                                           {"point", 3, "POINT a X Y: a point number and its coordinates"}};
        Shape const* shape = nullptr;
        for (Shape const& s : Shapes)
            if (keyword == s.keyword)
                shape = &s;
        // A bad entry is reported and skipped and reading goes on, so one pass reports every fault
        // in the file.
        if (!shape) {
            fail(number, fmt::format("\"{}\" is not one of LINE, PARALLEL, PERPENDICULAR, LENGTH, XAXIS, POINT", w[0]));
            continue;
        }
        if (w.size() != shape->numbers + 1) {
            fail(number, fmt::format("{} numbers after {}; {}", w.size() - 1, w[0], shape->usage));
            continue;
        }
        // The numbers: identifiers first, coordinates and lengths last.
        size_t const ids = keyword == "length" ? 1 : keyword == "point" ? 1 : shape->numbers;
        std::vector<unsigned int> id(ids, 0);
        std::vector<double> value;
        bool ok = true;
        for (size_t i = 0; i < shape->numbers && ok; ++i) {
            std::string const& word = w[i + 1];
            if (i < ids) {
                // Identifier 0 is refused along with unparsable words.
                if (!input::ParsePointNumber(word, id[i]) || id[i] == 0) {
                    fail(number, fmt::format("\"{}\" is not a {} number", word, keyword == "point" ? "point" : "line"));
                    ok = false;
                }
            } else {
                double v = 0.0;
                if (!input::ParseNumber(word, v)) {
                    fail(number, fmt::format("\"{}\" is not a number", word));
                    ok = false;
                }
                value.push_back(v);
            }
        }
        if (!ok)
            continue;
        if (keyword == "line") {
            if (LineDefinition::Line const* earlier = definition.FindLine(id[0])) {
                fail(number, fmt::format("line {} again (first on line {})", id[0], earlier->line));
                continue;
            }
            if (id[1] == id[2]) {
                fail(number, fmt::format("line {} runs from point {} to itself", id[0], id[1]));
                continue;
            }
            // Field order: id, from, to, length, lengthLine, xAxis, xAxisLine, line; a real LINE
            // has a positive line number.
            definition.lines.push_back({id[0], id[1], id[2], 0.0, 0, false, 0, number});
        } else if (keyword == "parallel" || keyword == "perpendicular") {
            if (id[0] == id[1]) {
                fail(number, fmt::format("line {} cannot be {} to itself", id[0], keyword));
                continue;
            }
            definition.relations.push_back({id[0], id[1], keyword == "perpendicular", number});
        } else if (keyword == "length") {
            if (!(value[0] > 0.0)) {
                fail(number, fmt::format("the length of line {} must be positive", id[0]));
                continue;
            }
            // The line may come later in the file; LENGTH and XAXIS are matched to it at the end.
            definition.lines.push_back({id[0], 0, 0, value[0], number, false, 0, -number});
        } else if (keyword == "xaxis") {
            definition.lines.push_back({id[0], 0, 0, 0.0, 0, true, number, -number});
        } else {
            // Duplicates are refused because the first POINT of a number is the one kept.
            for (LineDefinition::Point const& p : definition.points)
                if (p.id == id[0]) {
                    fail(number, fmt::format("point {} again (first on line {})", id[0], p.line));
                    ok = false;
                }
            if (ok)
                definition.points.push_back({id[0], value[0], value[1], number});
        }
    }
    // A stream failure is reported against the file, not a line.
    if (in.bad())
        fail(0, "cannot be read");

    // Fold the LENGTH and XAXIS entries (kept with negative line numbers) into their lines.
    std::vector<LineDefinition::Line> lines, notes;
    // Notes and lines are split so that a LENGTH or XAXIS before its LINE still finds it.
    for (LineDefinition::Line const& l : definition.lines)
        (l.line > 0 ? lines : notes).push_back(l);
    for (LineDefinition::Line const& note : notes) {
        auto const it = std::find_if(lines.begin(), lines.end(), [&note](auto const& l) { return l.id == note.id; });
        int const at = -note.line;
        if (it == lines.end()) {
            fail(at, fmt::format("there is no line {}", note.id));
            continue;
        }
        if (note.length > 0.0) {
            // A second length is reported, which makes the read fail, though the later value is
            // stored.
            if (it->length > 0.0)
                fail(at, fmt::format("line {} has a length already (line {})", note.id, it->lengthLine));
            it->length = note.length;
            it->lengthLine = at;
        } else {
            // Only one XAXIS is allowed, including a repeat for the same line.
            auto const other = std::find_if(lines.begin(), lines.end(), [](auto const& l) { return l.xAxis; });
            if (other != lines.end())
                fail(at, fmt::format("the x axis runs along line {} already (line {})", other->id, other->xAxisLine));
            it->xAxis = true;
            it->xAxisLine = at;
        }
    }
    // From here on, lines holds only real LINE entries in file order, each with its notes folded
    // in.
    definition.lines = std::move(lines);
    // Relations are checked only now, since their lines may appear later in the file.
    for (LineDefinition::Relation const& r : definition.relations)
        for (unsigned int id : {r.first, r.second})
            if (!definition.FindLine(id))
                fail(r.line, fmt::format("there is no line {}", id));
    // "holds no LINE" is added only when nothing else failed, so an empty file gives exactly one
    // message.
    if (errors == 0 && definition.lines.empty())
        fail(0, "holds no LINE");
    // True only when no message was written; RectifyByLines relies on that, as its FindLine
    // results are not checked.
    return errors == 0;
}

// ---------------------------------------------------------------------------
// Rectification by lines

LineRectification RectifyByLines(LineDefinition const& def, std::map<unsigned int, std::array<double, 2>> const& image,
                                 LineCamera const& camera) {
    std::string const& path = def.path;
    // The negated test also refuses a NaN focal length.
    if (!(camera.c > 0.0))
        throw DefinitionError(fmt::format("{}: a definition by lines needs the camera's focal length", path));

    // Rays in the camera's frame: x and y as the image's, z the focal length; a
    // line on the photo is the plane through the projection centre spanned by the
    // rays of its points, given by that plane's unit normal.
    auto ray = [&](unsigned int point, int line) {
        // Rays are directions from the projection centre with z = 1, the image offset from the
        // principal point scaled by 1/c. An unmeasured point throws, naming the entry's line.
        auto const it = image.find(point);
        if (it == image.end())
            throw DefinitionError(fmt::format("{}: point {} is not among the measured points", Where(path, line), point));
        return Vec3{(it->second[0] - camera.xh) / camera.c, (it->second[1] - camera.yh) / camera.c, 1.0};
    };
    std::map<unsigned int, Vec3> normals;
    // The cross product of a line's two rays is the normal of the plane through the centre that
    // holds the line, on the photo and on the object.
    for (LineDefinition::Line const& l : def.lines)
        normals[l.id] = Unit(Cross(ray(l.from, l.line), ray(l.to, l.line)));
    // Called only so that a POINT with no measurement throws here, before any geometry.
    for (LineDefinition::Point const& p : def.points)
        ray(p.id, p.line);

    // Lines parallel on the object fall into classes (parallel is transitive).
    std::map<unsigned int, unsigned int> parent;
    // Union-find without path compression, recursing up parent links; a line never named in a
    // PARALLEL entry is its own root.
    std::function<unsigned int(unsigned int)> root = [&](unsigned int id) {
        auto const it = parent.find(id);
        return it == parent.end() || it->second == id ? id : root(it->second);
    };
    for (LineDefinition::Relation const& r : def.relations)
        if (!r.perpendicular && root(r.first) != root(r.second))
            parent[root(r.second)] = root(r.first);
    // Parallelism is transitive, so PARALLEL 1 2, PARALLEL 2 3 and PERPENDICULAR 1 3 is refused
    // here.
    for (LineDefinition::Relation const& r : def.relations)
        if (r.perpendicular && root(r.first) == root(r.second))
            throw DefinitionError(fmt::format("{}: lines {} and {} are parallel (by the PARALLEL entries) and cannot be "
                                              "perpendicular",
                                              Where(path, r.line), r.first, r.second));

    LineRectification result;
    std::map<unsigned int, size_t> directionOf; // class root -> directions index
    std::vector<Vec3> directions;               // unit, in the camera's frame
    // One Direction per class, in the order of each class's first line.
    for (LineDefinition::Line const& l : def.lines) {
        unsigned int const r = root(l.id);
        auto const [it, fresh] = directionOf.try_emplace(r, result.directions.size());
        if (fresh)
            result.directions.push_back({});
        result.directions[it->second].lines.push_back(l.id);
    }
    // Classes of one line give no direction; the others meet in their vanishing point.
    std::vector<LineRectification::Direction> found;
    // A class of two or more lines has a 3D direction lying in all of their planes: the common
    // perpendicular of their normals, which is also the ray to their vanishing point.
    for (LineRectification::Direction& d : result.directions) {
        if (d.lines.size() < 2)
            continue;
        std::vector<Vec3> planes;
        for (unsigned int id : d.lines)
            planes.push_back(normals[id]);
        double openness = 0.0;
        Vec3 const direction = CommonPerpendicular(planes, &openness);
        // Near-zero openness means the normals coincide, so the lines are one line on the photo.
        // The fault is reported at the last PARALLEL entry whose first line is in the class, or
        // against the file when there is none.
        if (openness < Parallel) {
            int line = 0;
            for (LineDefinition::Relation const& r : def.relations)
                if (!r.perpendicular && std::find(d.lines.begin(), d.lines.end(), r.first) != d.lines.end())
                    line = std::max(line, r.line);
            throw DefinitionError(fmt::format("{}: lines {} lie on one line on the photo; they give no vanishing point",
                                              Where(path, line), LineList(d.lines)));
        }
        found.push_back(d);
        directions.push_back(direction);
    }
    // Index of the found class holding the line, or -1 for a line alone in its class.
    auto classOf = [&](unsigned int line) -> int {
        for (size_t i = 0; i < found.size(); ++i)
            if (std::find(found[i].lines.begin(), found[i].lines.end(), line) != found[i].lines.end())
                return static_cast<int>(i);
        return -1;
    };

    // One direction and a line perpendicular to it: the second direction is
    // perpendicular to the first and lies in the plane of that line.
    if (found.size() == 1) {
        // Only the first PERPENDICULAR entry that joins a found class to a lone line is used; if
        // that one is unusable it throws rather than trying the next.
        for (LineDefinition::Relation const& r : def.relations) {
            if (!r.perpendicular)
                continue;
            int const a = classOf(r.first), b = classOf(r.second);
            if ((a < 0) == (b < 0))
                continue;
            unsigned int const other = a < 0 ? r.first : r.second;
            // A line through the vanishing point lies in one plane with the
            // projection centre and the direction: on the object it is parallel.
            if (std::fabs(Dot(directions[0], normals[other])) < Parallel)
                throw DefinitionError(fmt::format("{}: line {} runs through the vanishing point of lines {}: on the "
                                                  "object it is parallel to them, not perpendicular",
                                                  Where(path, r.line), other, LineList(found[0].lines)));
            // The object line lies in its own plane (perpendicular to its normal) and is
            // perpendicular to the first direction, so its direction is their cross product.
            Vec3 const second = Cross(directions[0], normals[other]);
            if (Norm(second) < Parallel)
                throw DefinitionError(fmt::format("{}: line {} gives no direction perpendicular to lines {}",
                                                  Where(path, r.line), other, LineList(found[0].lines)));
            LineRectification::Direction d;
            d.lines = {other};
            d.fromPerpendicular = true;
            found.push_back(d);
            directions.push_back(Unit(second));
            break;
        }
    }
    // Fewer than two directions leave the plane's tilt open.
    if (found.size() < 2)
        throw DefinitionError(fmt::format(
            "{}: the definition fixes too little: it needs two pairs of lines parallel on the object, or one pair "
            "and a line perpendicular to them (it has {} pair{} and no usable perpendicular line)",
            path, found.size(), found.size() == 1 ? "" : "s"));

    // The plane's normal is perpendicular to all its directions.
    double openness = 0.0;
    // With two directions this is their cross product's direction; with more, the least-squares
    // common perpendicular. Near-zero openness means the found directions are the same.
    Vec3 n = CommonPerpendicular(directions, &openness);
    if (openness < Parallel)
        throw DefinitionError(fmt::format("{}: lines {} and lines {} meet in one vanishing point: they run in one "
                                          "direction on the object, and the plane's tilt stays open",
                                          path, LineList(found[0].lines), LineList(found[1].lines)));
    for (size_t i = 0; i < found.size(); ++i) {
        Vec3 const& d = directions[i];
        // The direction mapped through K, the homogeneous image point; d[2] = 0 puts the vanishing
        // point at infinity, for a direction parallel to the photo.
        found[i].vanishingPoint = {camera.c * d[0] + camera.xh * d[2], camera.c * d[1] + camera.yh * d[2], d[2]};
    }
    result.directions = found;

    // The points must lie on the side of the vanishing line where the plane is
    // seen; the normal then points away from the camera.
    std::vector<unsigned int> used;
    for (LineDefinition::Line const& l : def.lines)
        used.insert(used.end(), {l.from, l.to});
    for (LineDefinition::Point const& p : def.points)
        used.push_back(p.id);
    double low = INFINITY, high = -INFINITY;
    // Each measured point's ray must have the same sign against n, beyond the tolerance; a point
    // on or across the vanishing line throws.
    for (unsigned int id : used) {
        double const side = Dot(n, Unit(ray(id, 0)));
        low = std::min(low, side);
        high = std::max(high, side);
    }
    if (!(low > Parallel) && !(high < -Parallel))
        throw DefinitionError(fmt::format("{}: the vanishing line of the plane runs through the measured points; "
                                          "the lines do not belong to one plane seen by the photo",
                                          path));
    // All rays now have a positive dot product with n, so n points away from the camera and every
    // ray meets the plane n·X = 1 in front of the centre.
    if (high < 0.0)
        n = Scaled(n, -1.0);
    // The angle between the plane's normal and the camera's axis: 0 degrees for a plane facing the
    // camera. The clamp keeps acos defined when rounding makes |n_z| exceed 1.
    result.tilt = std::acos(std::min(1.0, std::fabs(n[2]))) * 180.0 / std::numbers::pi;
    // The vanishing line: the image of the plane's line at infinity, K^-T n.
    result.horizon = {n[0] / camera.c, n[1] / camera.c, n[2] - (camera.xh * n[0] + camera.yh * n[1]) / camera.c};

    // Plane axes: e1 horizontal on the photo for a frontal plane; e2 = n x e1 keeps
    // the plane as the photo shows it, not mirrored.
    Vec3 e1 = Cross({0.0, 1.0, 0.0}, n);
    e1 = Norm(e1) > Parallel ? Unit(e1) : Unit(Minus({1.0, 0.0, 0.0}, Scaled(n, n[0])));
    Vec3 const e2 = Cross(n, e1);
    // Image coordinates -> rays -> the plane at distance 1 from the centre.
    Homography toRay;
    // toRay is K^-1. onPlane's rows are e1, e2, n, so as a projective map the product takes a ray
    // r to (e1·r, e2·r) divided by n·r: where r meets the plane n·X = 1, at a still arbitrary
    // scale.
    toRay.m = {1.0 / camera.c, 0.0, -camera.xh / camera.c, 0.0, 1.0 / camera.c, -camera.yh / camera.c, 0.0, 0.0, 1.0};
    Homography onPlane;
    onPlane.m = {e1[0], e1[1], e1[2], e2[0], e2[1], e2[2], n[0], n[1], n[2]};
    Homography const unscaled = onPlane * toRay;
    auto plane = [&](unsigned int id) {
        // at() cannot miss here, since ray has already thrown for every point used.
        auto const& p = image.at(id);
        std::array<double, 2> q{};
        unscaled.Apply(p[0], p[1], &q[0], &q[1]);
        return q;
    };

    // The similarity the directions leave free.
    Homography similarity;
    LineDefinition::Line const* axis = nullptr;
    for (LineDefinition::Line const& l : def.lines)
        if (l.xAxis)
            axis = &l;
    // Two or more POINTs fix scale, rotation and origin together by a Helmert fit from the plane
    // coordinates to the given ones.
    if (def.points.size() >= 2) {
        if (axis)
            throw DefinitionError(fmt::format("{}: the POINT entries fix the orientation already; leave out XAXIS",
                                              Where(path, axis->xAxisLine)));
        KaPointList sources, targets;
        std::vector<FitPair> pairs;
        for (LineDefinition::Point const& p : def.points) {
            auto const q = plane(p.id);
            sources.Add(new KaPoint(p.id, q[0], q[1]));
            targets.Add(new KaPoint(p.id, p.x, p.y));
            pairs.push_back({q[0], q[1], p.x, p.y});
        }
        // Two points cannot show a reflection, so the sign test needs three.
        if (def.points.size() >= 3 && AffineDeterminantSign(pairs) < 0)
            throw DefinitionError(fmt::format("{}: the POINT coordinates are a mirror image of the plane as the photo "
                                              "shows it",
                                              Where(path, def.points[2].line)));
        KaCalcTrafo2D helmert(&targets);
        if (!helmert.CalcTrafoHelmert(&sources))
            throw DefinitionError(fmt::format("{}: the POINT entries lie in one place and fix no scale",
                                              Where(path, def.points[1].line)));
        KaMatrix m(3, 3);
        helmert.BuildMatrix(&m);
        similarity = *Homography::FromKaMatrix(m);
        result.scaleBy = result.orientationBy = result.originBy =
            fmt::format("{} points with coordinates", def.points.size());
    } else {
        // Scale k minimises Σ(L − k·along)², giving k = Σ L·along / Σ along². Worked case: lengths
        // 12 and 8 measured as 3 and 2 give k = (36 + 16) / (9 + 4) = 4.
        double sumLL = 0.0, sumL2 = 0.0;
        std::vector<std::string> lengthLines;
        for (LineDefinition::Line const& l : def.lines) {
            if (l.length <= 0.0)
                continue;
            auto const a = plane(l.from), b = plane(l.to);
            double const along = std::hypot(b[0] - a[0], b[1] - a[1]);
            sumLL += l.length * along;
            sumL2 += along * along;
            lengthLines.push_back(std::to_string(l.id));
            // Without XAXIS, the first line with a length sets the orientation.
            if (!axis)
                axis = &l;
        }
        if (lengthLines.empty())
            throw DefinitionError(fmt::format("{}: the definition fixes too little: nothing gives the scale; give a "
                                              "line's LENGTH or the coordinates of two POINTs",
                                              path));
        double const k = sumLL / sumL2;
        auto const a = plane(axis->from), b = plane(axis->to);
        double const theta = std::atan2(b[1] - a[1], b[0] - a[0]);
        double const c = k * std::cos(theta), s = k * std::sin(theta);
        // Scales by k and rotates by −θ, so the axis line's direction (cos θ, sin θ) maps to (k,
        // 0), along +x.
        similarity.m = {c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0};
        std::array<double, 2> origin{};
        std::array<double, 2> target{0.0, 0.0};
        // One POINT fixes only the origin; the rotation still comes from the axis line.
        if (def.points.size() == 1) {
            origin = plane(def.points[0].id);
            target = {def.points[0].x, def.points[0].y};
            result.originBy = fmt::format("point {}", def.points[0].id);
        } else {
            origin = a;
            result.originBy = fmt::format("point {} (the first of line {}) at 0, 0", axis->from, axis->id);
        }
        // The translation moves the mapped origin onto target.
        similarity.m[2] = target[0] - (c * origin[0] + s * origin[1]);
        similarity.m[5] = target[1] - (-s * origin[0] + c * origin[1]);
        result.scaleBy = fmt::format("the length{} of line{} {}", lengthLines.size() == 1 ? "" : "s",
                                     lengthLines.size() == 1 ? "" : "s", fmt::join(lengthLines, ", "));
        result.orientationBy = fmt::format("line {}{}", axis->id, axis->xAxis ? " (XAXIS)" : "");
    }
    // Applied right to left: image to unscaled plane, then the similarity.
    result.imageToPlane = similarity * unscaled;

    // What the definition says, set against the result.
    auto mapped = [&](unsigned int id) {
        auto const& p = image.at(id);
        std::array<double, 2> q{};
        result.imageToPlane.Apply(p[0], p[1], &q[0], &q[1]);
        return q;
    };
    auto direction = [&](unsigned int line) {
        LineDefinition::Line const* l = def.FindLine(line);
        auto const a = mapped(l->from), b = mapped(l->to);
        return std::array<double, 2>{b[0] - a[0], b[1] - a[1]};
    };
    // Given lengths are set against the lengths the result gives; for a fit by lengths alone they
    // agree exactly only when the lines' ratios match.
    for (LineDefinition::Line const& l : def.lines)
        if (l.length > 0.0) {
            auto const d = direction(l.id);
            result.lengths.push_back({l.id, l.length, std::hypot(d[0], d[1])});
        }
    for (LineDefinition::Relation const& r : def.relations) {
        auto const a = direction(r.first), b = direction(r.second);
        // The absolute cosine folds angles into 0 to 90 degrees: a kept PERPENDICULAR should read
        // 90 and a kept PARALLEL 0.
        double const cosine = std::fabs(a[0] * b[0] + a[1] * b[1]) / (std::hypot(a[0], a[1]) * std::hypot(b[0], b[1]));
        result.angles.push_back({r.first, r.second, r.perpendicular,
                                 std::acos(std::min(1.0, cosine)) * 180.0 / std::numbers::pi});
    }
    for (LineDefinition::Point const& p : def.points) {
        auto const q = mapped(p.id);
        // Residuals are mapped minus given, in plane units.
        result.residuals.push_back({p.id, p.x, p.y, q[0] - p.x, q[1] - p.y});
    }
    return result;
}

} // namespace tarvis

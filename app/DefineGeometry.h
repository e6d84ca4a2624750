#pragma once

// The geometry of defining a rectification transform: the plane through
// control points in object space, and the rectification of a plane from lines
// measured on a photo, through their vanishing points and the camera's focal
// length.

#include "Homography.h"

#include <array>
#include <iosfwd>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class KaMatrix;

namespace tarvis {

using Vec3 = std::array<double, 3>;

// A plane in object space with its own axes: the plane point (x, y) is the
// object point origin + x u + y v, and n = u x v is its normal.
struct PlaneFrame {
    // The control points' heights (Z) are all equal: the plane coordinates are
    // their X and Y less the origin, and the plane lies at that height.
    bool level = true;
    Vec3 origin{0.0, 0.0, 0.0};
    Vec3 u{1.0, 0.0, 0.0};
    Vec3 v{0.0, 1.0, 0.0};
    Vec3 n{0.0, 0.0, 1.0};

    // The plane coordinates of an object point and its distance from the plane
    // (along n).
    void ToPlane(Vec3 const& point, double& x, double& y, double& distance) const;
    // The 4 x 4 matrix from plane coordinates (x, y, and z along n) to object
    // coordinates; the identity for a level plane at height 0.
    KaMatrix Placement() const;
    // The plane seen from its other side: n and u turned round, so that plane
    // coordinates are mirrored. Only for a plane that is not level.
    void Turn();
};

// The plane that fits the points best (least squares), its origin at their
// centre. A level frame when their heights are all equal; its origin is 0, 0
// unless the points lie farther from it than ten times their spread, then a
// round point near them. Empty, with the reason in why, when the points lie on
// one line or in one place.
std::optional<PlaneFrame> PlaneThroughPoints(std::vector<Vec3> const& points, std::string& why);

// A definition of a rectification by lines between measured points, as a lines
// file holds it. line: where each entry stands in the file.
struct LineDefinition {
    struct Line {
        unsigned int id = 0;
        unsigned int from = 0, to = 0; // numbers of measured points
        double length = 0.0;           // in object units; 0: not known
        int lengthLine = 0;
        bool xAxis = false; // the plane's x axis runs along it, from its first point to its second
        int xAxisLine = 0;
        int line = 0;
    };
    struct Relation {
        unsigned int first = 0, second = 0; // line numbers
        bool perpendicular = false;         // else parallel
        int line = 0;
    };
    struct Point {
        unsigned int id = 0; // a measured point
        double x = 0.0, y = 0.0; // its plane coordinates
        int line = 0;
    };
    std::string path;
    std::vector<Line> lines;
    std::vector<Relation> relations;
    std::vector<Point> points;

    Line const* FindLine(unsigned int id) const;
};

// Reads a lines file: one entry a line, a keyword (any letter case) and its numbers; ";", "!"
// and "#" begin a comment.
//   LINE n a b          line n runs from measured point a to measured point b
//   PARALLEL n m        lines n and m are parallel on the object
//   PERPENDICULAR n m   lines n and m are perpendicular on the object
//   LENGTH n L          line n is L object units long
//   XAXIS n             the plane's x axis runs along line n
//   POINT a X Y         measured point a has the plane coordinates X, Y
// Every problem goes to err as "FILE:LINE: message"; false when there was one.
bool ReadLineDefinition(std::istream& in, std::string const& path, LineDefinition& definition, std::ostream& err);

// A definition that fixes too little or whose lines cannot give what it asks;
// the message is the whole line ("FILE:LINE: ..." or "FILE: ...").
struct DefinitionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The camera of the photo: focal length and principal point in image coordinates [mm].
struct LineCamera {
    double c = 0.0;
    double xh = 0.0, yh = 0.0;
};

// A rectification by lines and what it found.
struct LineRectification {
    // Image coordinates [mm] to plane coordinates.
    Homography imageToPlane;

    // One direction of the plane: lines parallel on the object and where they
    // meet on the photo. The point is homogeneous in image coordinates [mm]
    // (w = 0 for lines that are parallel on the photo too).
    struct Direction {
        std::vector<unsigned int> lines;
        Vec3 vanishingPoint{0.0, 0.0, 0.0};
        bool fromPerpendicular = false; // found from a line perpendicular to another direction
    };
    std::vector<Direction> directions;
    Vec3 horizon{0.0, 0.0, 0.0}; // the plane's vanishing line, homogeneous in image coordinates
    double tilt = 0.0;           // degrees between the plane's normal and the camera's axis

    // How the similarity left free by the directions was fixed.
    std::string scaleBy, orientationBy, originBy;

    // What the definition says set against the rectified plane.
    struct Length {
        unsigned int line;
        double given, found;
    };
    struct Angle {
        unsigned int first, second;
        bool perpendicular;
        double degrees; // between the rectified lines, 0 to 90
    };
    struct Residual {
        unsigned int point;
        double x, y;   // given
        double dx, dy; // rectified minus given
    };
    std::vector<Length> lengths;
    std::vector<Angle> angles;
    std::vector<Residual> residuals;
};

// Rectifies the plane of the lines. image holds the measured points in image
// coordinates [mm] by number. Throws DefinitionError for a definition that
// fixes too little (no two directions, no scale), for lines that cannot give
// their direction (a pair on one line on the photo, a perpendicular line
// through the other direction's vanishing point, two pairs with one vanishing
// point), for a vanishing line that runs through the measured points, and for
// entries that name lines or points that do not exist.
LineRectification RectifyByLines(LineDefinition const& definition,
                                 std::map<unsigned int, std::array<double, 2>> const& image, LineCamera const& camera);

} // namespace tarvis

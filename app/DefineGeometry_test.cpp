#include "DefineGeometry.h"

#include "numerics/KaMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

using namespace tarvis;

namespace {

Vec3 Add(Vec3 a, Vec3 b, double f = 1.0) {
    return {a[0] + f * b[0], a[1] + f * b[1], a[2] + f * b[2]};
}

double Dot(Vec3 a, Vec3 b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A rectangle 10 by 6 object units (corners 1..4 counter-clockwise from the
// origin, 5 and 6 on its left and right edge at half height) on a plane in
// object space, seen by a pinhole camera with focal length 50 mm and a
// principal point off the centre. Image coordinates: x to the right, y up.
struct Scene {
    Vec3 origin{2.0, 1.0, 0.5}, a{0.0, 0.0, 0.0}, b{0.0, 0.0, 0.0}; // plane axes in object space
    Vec3 centre{0.0, 0.0, 0.0};                                     // projection centre
    Vec3 right, up, forward;                                        // camera axes in object space
    LineCamera camera{50.0, 0.2, -0.1};

    // tilt: degrees the plane leans back from facing the camera; 0 is frontal.
    explicit Scene(double tiltDeg) {
        double const t = tiltDeg * std::numbers::pi / 180.0;
        a = {1.0, 0.0, 0.0};
        b = {0.0, std::cos(t), std::sin(t)};
        right = {1.0, 0.0, 0.0};
        up = {0.0, 1.0, 0.0};
        forward = {0.0, 0.0, 1.0};
        // A slightly turned camera 20 units before the plane, looking at its middle.
        double const r = 0.05;
        right = {std::cos(r), 0.0, -std::sin(r)};
        forward = {std::sin(r), 0.0, std::cos(r)};
        centre = {5.0, 3.0, -20.0};
    }

    static std::array<double, 2> PlanePoint(unsigned int id) {
        switch (id) {
        case 1: return {0.0, 0.0};
        case 2: return {10.0, 0.0};
        case 3: return {10.0, 6.0};
        case 4: return {0.0, 6.0};
        case 5: return {0.0, 3.0};
        default: return {10.0, 3.0};
        }
    }
    std::array<double, 2> Image(unsigned int id) const {
        auto const q = PlanePoint(id);
        Vec3 const p = Add(Add(origin, a, q[0]), b, q[1]);
        Vec3 const d = Add(p, centre, -1.0);
        double const z = Dot(d, forward);
        return {camera.xh + camera.c * Dot(d, right) / z, camera.yh + camera.c * Dot(d, up) / z};
    }
    std::map<unsigned int, std::array<double, 2>> Points() const {
        std::map<unsigned int, std::array<double, 2>> points;
        for (unsigned int id = 1; id <= 6; ++id)
            points[id] = Image(id);
        return points;
    }
    // The vanishing point of a direction in object space, in image coordinates.
    std::array<double, 2> Vanishing(Vec3 const& d) const {
        double const z = Dot(d, forward);
        return {camera.xh + camera.c * Dot(d, right) / z, camera.yh + camera.c * Dot(d, up) / z};
    }
};

LineDefinition Definition(std::string const& text) {
    std::istringstream in(text);
    std::ostringstream err;
    LineDefinition d;
    EXPECT_TRUE(ReadLineDefinition(in, "def.txt", d, err)) << err.str();
    return d;
}

void ExpectCorners(Scene const& scene, LineRectification const& r, double tolerance = 1e-9) {
    for (unsigned int id = 1; id <= 6; ++id) {
        auto const p = scene.Image(id);
        auto const q = Scene::PlanePoint(id);
        double x = 0.0, y = 0.0;
        ASSERT_TRUE(r.imageToPlane.Apply(p[0], p[1], &x, &y));
        EXPECT_NEAR(x, q[0], tolerance) << "point " << id;
        EXPECT_NEAR(y, q[1], tolerance) << "point " << id;
    }
}

std::string Failure(LineDefinition const& d, Scene const& scene) {
    try {
        RectifyByLines(d, scene.Points(), scene.camera);
    } catch (DefinitionError const& e) {
        return e.what();
    }
    return "no failure";
}

} // namespace

TEST(RectifyByLines, TwoPairsRecoverTheVanishingPointsAndTheRectangle) {
    Scene const scene(35.0);
    LineDefinition const d = Definition("LINE 1 1 2\nLINE 2 4 3\nPARALLEL 1 2\n"
                                        "LINE 3 1 4 ; the left edge\nline 4 2 3\nParallel 3 4\nLENGTH 1 10\n");
    LineRectification const r = RectifyByLines(d, scene.Points(), scene.camera);
    ASSERT_EQ(r.directions.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        auto const expected = scene.Vanishing(i == 0 ? scene.a : scene.b);
        Vec3 const& v = r.directions[i].vanishingPoint;
        EXPECT_NEAR(v[0] / v[2], expected[0], 1e-7 * std::fabs(expected[0]) + 1e-9);
        EXPECT_NEAR(v[1] / v[2], expected[1], 1e-7 * std::fabs(expected[1]) + 1e-9);
        // Both vanishing points lie on the vanishing line.
        EXPECT_NEAR(r.horizon[0] * v[0] + r.horizon[1] * v[1] + r.horizon[2] * v[2], 0.0, 1e-9 * std::hypot(v[0], v[1]));
    }
    ExpectCorners(scene, r);
    // The plane leans 35 degrees back; the camera is turned by 0.05 rad about its y axis.
    double const normalZ = std::cos(35.0 * std::numbers::pi / 180.0) * std::cos(0.05);
    EXPECT_NEAR(r.tilt, std::acos(normalZ) * 180.0 / std::numbers::pi, 1e-6);
    ASSERT_EQ(r.angles.size(), 2u);
    EXPECT_NEAR(r.angles[0].degrees, 0.0, 1e-6);
    ASSERT_EQ(r.lengths.size(), 1u);
    EXPECT_NEAR(r.lengths[0].found, 10.0, 1e-9);
}

TEST(RectifyByLines, OnePairAndAPerpendicularLineOrAFrontalViewOrTwoPoints) {
    Scene const tilted(50.0);
    // The pair fixes one direction; the left edge, perpendicular to it, the other.
    LineRectification r = RectifyByLines(
        Definition("LINE 1 1 2\nLINE 2 4 3\nPARALLEL 1 2\nLINE 3 1 4\nPERPENDICULAR 3 1\nLENGTH 3 6\nXAXIS 1\n"),
        tilted.Points(), tilted.camera);
    EXPECT_TRUE(r.directions[1].fromPerpendicular);
    auto const up = tilted.Vanishing(tilted.b);
    EXPECT_NEAR(r.directions[1].vanishingPoint[1] / r.directions[1].vanishingPoint[2], up[1], 1e-6 * std::fabs(up[1]));
    ExpectCorners(tilted, r);
    EXPECT_NEAR(r.angles[1].degrees, 90.0, 1e-7);

    // Seen square on, the lines of both pairs are parallel on the photo too: their
    // vanishing points lie at infinity and the plane is not tilted.
    Scene frontal(0.0);
    frontal.right = {1.0, 0.0, 0.0};
    frontal.forward = {0.0, 0.0, 1.0};
    r = RectifyByLines(Definition("LINE 1 1 2\nLINE 2 4 3\nPARALLEL 1 2\nLINE 3 1 4\nLINE 4 2 3\nPARALLEL 3 4\n"
                                  "LENGTH 1 10\n"),
                       frontal.Points(), frontal.camera);
    EXPECT_NEAR(r.directions[0].vanishingPoint[2], 0.0, 1e-12);
    EXPECT_NEAR(r.tilt, 0.0, 1e-9);
    ExpectCorners(frontal, r);

    // Two points with coordinates fix scale, orientation and origin: here the
    // plane's coordinates turned by 30 degrees and moved; a third point checks.
    double const t = 30.0 * std::numbers::pi / 180.0;
    auto moved = [t](unsigned int id) {
        auto const q = Scene::PlanePoint(id);
        return std::array<double, 2>{100.0 + std::cos(t) * q[0] - std::sin(t) * q[1],
                                     200.0 + std::sin(t) * q[0] + std::cos(t) * q[1]};
    };
    std::string text = "LINE 1 1 2\nLINE 2 4 3\nPARALLEL 1 2\nLINE 3 1 4\nLINE 4 2 3\nPARALLEL 3 4\n";
    for (unsigned int id : {1u, 3u, 5u})
        text += "POINT " + std::to_string(id) + " " + std::to_string(moved(id)[0]) + " " + std::to_string(moved(id)[1]) + "\n";
    r = RectifyByLines(Definition(text), tilted.Points(), tilted.camera);
    for (unsigned int id = 1; id <= 6; ++id) {
        auto const p = tilted.Image(id);
        double x = 0.0, y = 0.0;
        r.imageToPlane.Apply(p[0], p[1], &x, &y);
        EXPECT_NEAR(x, moved(id)[0], 1e-5);
        EXPECT_NEAR(y, moved(id)[1], 1e-5);
    }
    ASSERT_EQ(r.residuals.size(), 3u);
    EXPECT_NEAR(r.residuals[2].dx, 0.0, 1e-5);
}

TEST(RectifyByLines, RefusesDefinitionsThatFixTooLittleOrLinesThatCannotGiveADirection) {
    Scene const scene(30.0);
    // One pair alone leaves the tilt about it open.
    EXPECT_NE(Failure(Definition("LINE 1 1 2\nLINE 2 4 3\nPARALLEL 1 2\nLENGTH 1 10\n"), scene).find("fixes too little"),
              std::string::npos);
    // Nothing gives the scale.
    EXPECT_NE(Failure(Definition("LINE 1 1 2\nLINE 2 4 3\nPARALLEL 1 2\nLINE 3 1 4\nLINE 4 2 3\nPARALLEL 3 4\n"), scene)
                  .find("nothing gives the scale"),
              std::string::npos);
    // Two lines of a pair along one line on the photo meet nowhere in particular.
    EXPECT_EQ(Failure(Definition("LINE 1 1 2\nLINE 2 2 1\nPARALLEL 1 2\nLINE 3 1 4\nLINE 4 2 3\nPARALLEL 3 4\n"
                                 "LENGTH 1 10\n"),
                      scene),
              "def.txt:3: lines 1 and 2 lie on one line on the photo; they give no vanishing point");
    // A "perpendicular" line through the pair's vanishing point is parallel to it.
    EXPECT_EQ(Failure(Definition("LINE 1 1 2\nLINE 2 4 3\nPARALLEL 1 2\nLINE 3 5 6\nPERPENDICULAR 1 3\nLENGTH 1 10\n"),
                      scene),
              "def.txt:5: line 3 runs through the vanishing point of lines 1 and 2: on the object it is parallel to "
              "them, not perpendicular");
    // Two pairs of one direction.
    EXPECT_NE(Failure(Definition("LINE 1 1 2\nLINE 2 4 3\nPARALLEL 1 2\nLINE 3 5 6\nLINE 4 2 1\nPARALLEL 3 4\n"
                                 "LENGTH 1 10\n"),
                      scene)
                  .find("meet in one vanishing point"),
              std::string::npos);
    // Pairs made up wrongly: the lines that meet in point 1 are no parallels, and
    // the vanishing line found runs through the points.
    EXPECT_NE(Failure(Definition("LINE 1 1 2\nLINE 2 1 4\nPARALLEL 1 2\nLINE 3 2 3\nLINE 4 4 3\nPARALLEL 3 4\n"
                                 "LENGTH 1 10\n"),
                      scene)
                  .find("vanishing line of the plane runs through the measured points"),
              std::string::npos);
    // Entries that name what is not there, and contradictions.
    EXPECT_EQ(Failure(Definition("LINE 1 1 9\nLINE 2 4 3\nPARALLEL 1 2\n"), scene),
              "def.txt:1: point 9 is not among the measured points");
    EXPECT_EQ(Failure(Definition("LINE 1 1 2\nLINE 2 4 3\nPARALLEL 1 2\nPERPENDICULAR 2 1\n"), scene),
              "def.txt:4: lines 2 and 1 are parallel (by the PARALLEL entries) and cannot be perpendicular");
    EXPECT_NE(Failure(Definition("LINE 1 1 2\nLINE 2 4 3\nPARALLEL 1 2\nLINE 3 1 4\nLINE 4 2 3\nPARALLEL 3 4\n"
                                 "POINT 1 0 0\nPOINT 2 10 0\nXAXIS 3\n"),
                      scene)
                  .find("def.txt:9: the POINT entries fix the orientation already"),
              std::string::npos);
    EXPECT_THROW(RectifyByLines(Definition("LINE 1 1 2\n"), scene.Points(), LineCamera{}), DefinitionError);
}

TEST(ReadLineDefinition, ReportsEveryBadEntryWithItsLine) {
    std::istringstream in("LINE 1 1 2\n"
                          "LINE 1 3 4\n"
                          "CIRCLE 1 2\n"
                          "PARALLEL 1\n"
                          "LENGTH 1 -2\n"
                          "LENGTH 7 2\n"
                          "LINE 2 5 5\n"
                          "POINT 1 0 1,5\n"
                          "PERPENDICULAR 1 8\n"
                          "XAXIS 1\n"
                          "XAXIS 1\n");
    std::ostringstream err;
    LineDefinition d;
    EXPECT_FALSE(ReadLineDefinition(in, "bad.txt", d, err));
    EXPECT_EQ(err.str(), "bad.txt:2: line 1 again (first on line 1)\n"
                         "bad.txt:3: \"CIRCLE\" is not one of LINE, PARALLEL, PERPENDICULAR, LENGTH, XAXIS, POINT\n"
                         "bad.txt:4: 1 numbers after PARALLEL; PARALLEL n m: two line numbers\n"
                         "bad.txt:5: the length of line 1 must be positive\n"
                         "bad.txt:7: line 2 runs from point 5 to itself\n"
                         "bad.txt:8: \"1,5\" is not a number\n"
                         "bad.txt:6: there is no line 7\n"
                         "bad.txt:11: the x axis runs along line 1 already (line 10)\n"
                         "bad.txt:9: there is no line 8\n");
    std::istringstream empty("; nothing\n");
    EXPECT_FALSE(ReadLineDefinition(empty, "empty.txt", d, err));
}

TEST(PlaneThroughPoints, LevelTiltedAndDegenerateControl) {
    std::string why;
    // Heights all 0 near the origin: the plane coordinates are X and Y themselves.
    auto level = PlaneThroughPoints({{0, 0, 0}, {16, 0, 0}, {16, 10, 0}, {3, 7, 0}}, why);
    ASSERT_TRUE(level);
    EXPECT_TRUE(level->level);
    EXPECT_TRUE(level->Placement().IsIdent());
    // Far from the origin the plane gets a round origin near the points.
    auto grid = PlaneThroughPoints({{512230, 5403850, 12}, {512365, 5403855, 12}, {512225, 5403750, 12}}, why);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->origin, (Vec3{512300, 5403800, 12}));
    double x = 0.0, y = 0.0, d = 0.0;
    grid->ToPlane({512230, 5403850, 12}, x, y, d);
    EXPECT_DOUBLE_EQ(x, -70.0);
    EXPECT_DOUBLE_EQ(y, 50.0);

    // A steep plane: plane coordinates keep distances, the x axis is level, and
    // the placement takes plane coordinates back to the points.
    Vec3 const o{3, -2, 1}, a{0.6, 0.8, 0.0}, b{-0.8 * 0.5, 0.6 * 0.5, std::sqrt(0.75)};
    std::vector<Vec3> points;
    for (auto [s, t] : {std::pair{0.0, 0.0}, {8.0, 0.0}, {8.0, 5.0}, {1.0, 4.0}, {4.0, 2.0}})
        points.push_back(Add(Add(o, a, s), b, t));
    auto steep = PlaneThroughPoints(points, why);
    ASSERT_TRUE(steep);
    EXPECT_FALSE(steep->level);
    EXPECT_NEAR(steep->u[2], 0.0, 1e-12);
    KaMatrix const placement = steep->Placement();
    double x0 = 0.0, y0 = 0.0;
    steep->ToPlane(points[0], x0, y0, d);
    for (Vec3 const& p : points) {
        steep->ToPlane(p, x, y, d);
        EXPECT_NEAR(d, 0.0, 1e-12);
        EXPECT_NEAR(std::hypot(x - x0, y - y0), std::sqrt(Dot(Add(p, points[0], -1.0), Add(p, points[0], -1.0))), 1e-12);
        double px = x, py = y, pz = 0.0;
        placement.PTrans3D(&px, &py, &pz);
        EXPECT_NEAR(px, p[0], 1e-12);
        EXPECT_NEAR(py, p[1], 1e-12);
        EXPECT_NEAR(pz, p[2], 1e-12);
    }
    // Turned round, the plane coordinates are mirrored.
    double xt = 0.0, yt = 0.0;
    steep->ToPlane(points[1], x, y, d);
    steep->Turn();
    steep->ToPlane(points[1], xt, yt, d);
    EXPECT_NEAR(xt, -x, 1e-12);
    EXPECT_NEAR(yt, y, 1e-12);

    EXPECT_FALSE(PlaneThroughPoints({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 5, 5}}, why));
    EXPECT_NE(why.find("lie on one line"), std::string::npos);
}

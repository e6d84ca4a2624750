#include "ProjectCommands.h"

#include "Commands.h"

#include "project/KaProject.h"
#include "rekt/KaRektTrafo.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace tarvis;
using nlohmann::json;

namespace {

using Pt = std::array<double, 2>;

// The photo: 1600 x 1200 pixels of 10 um, image coordinates in mm from the
// centre with y up; camera 5 with a focal length of 20 mm and a principal
// point off the centre.
Pt PixelOf(Pt image) {
    return {(image[0] + 8.0) / 0.01, (6.0 - image[1]) / 0.01};
}

// A known projective map of image coordinates onto a plane.
Pt Homography(Pt p) {
    double const w = 0.01 * p[0] - 0.02 * p[1] + 1.0;
    return {(2.0 * p[0] + 0.3 * p[1] + 5.0) / w, (-0.2 * p[0] + 1.8 * p[1] + 3.0) / w};
}

std::vector<Pt> const ImagePoints = {{-6.5, 4.8}, {0.2, 5.1},  {6.8, 4.5},  {-6.1, -0.3},
                                     {5.9, 0.4},  {-6.7, -5.2}, {0.4, -4.9}, {7.0, -5.4}};

std::string Read(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(fs::path const& path, std::string const& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string Photo(unsigned int id, bool oriented, bool camera) {
    return fmt::format(R"(PHOTO
{{
    PHOTOID         {{    {} "photo{}.tif"}}
    DIGITAL         1
    STATE           0
    DIGIREGION      {{ 0 0 1600 1200 }}
    CAMERA          {{ {} }}
    PRERESTRAFO
    {{
            0
    }}
    MAINRESTRAFO
    {{
            {}
    }}
}}

)",
                       id, id, camera ? "5 20 0.1 -0.05 0 0 0 \"Twenty\"" : "0 0 0 0 0 0 0 \"\"",
                       oriented ? "2 -8 0.01 0 6 0 -0.01" : "0");
}

class DefineCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              fmt::format("tarvis_define_{}_{}", ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                          ::getpid());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Photo 1 is oriented and has a camera; photo 2 has neither.
        Write(project(), "VERSION 6.715\n\n" + Photo(1, true, true) + Photo(2, false, false) + "; End of File");
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path project() const { return dir / "site.pro"; }

    // Image points as pixels, and where f puts them in object space.
    void points(std::vector<Pt> const& image, std::function<std::array<double, 3>(Pt)> const& f,
                unsigned int bad = 0) {
        std::string imo = "; measured pixels\n", coo = "; object coordinates\n";
        for (size_t i = 0; i < image.size(); ++i) {
            unsigned int const id = static_cast<unsigned int>(i) + 1;
            Pt const px = PixelOf(image[i]);
            imo += fmt::format("{} {:.17g} {:.17g}\n", id, px[0], px[1]);
            auto p = f(image[i]);
            if (id == bad)
                p[0] += 0.5;
            coo += fmt::format("{} {:.17g} {:.17g} {:.17g}\n", id, p[0], p[1], p[2]);
        }
        Write(dir / "points.imo", imo);
        Write(dir / "control.coo", coo);
    }

    DefineOptions options() const {
        DefineOptions o;
        o.project = project().string();
        o.photo = 1;
        o.imagePoints = (dir / "points.imo").string();
        o.control = (dir / "control.coo").string();
        o.json = true;
        return o;
    }

    int define(DefineOptions const& o, json* report = nullptr) {
        std::ostringstream out;
        err.str("");
        int const code = RunDefine(o, out, err);
        if (report && code == ExitOk)
            *report = json::parse(out.str());
        return code;
    }

    // The saved project's transform.
    KaRektTrafo const& saved(unsigned int trafo = 1) {
        std::ostringstream messages;
        loaded = LoadProjectFile(project().string(), messages);
        EXPECT_EQ(loaded.errors, 0) << messages.str();
        KaRektTrafo const* t = loaded.project->FindPhoto(1)->FindRektTrafo(trafo);
        EXPECT_NE(t, nullptr);
        return *t;
    }

    // The object point the saved transform makes of an image point.
    static std::array<double, 3> Object(KaRektTrafo const& t, Pt image) {
        KaPoint p(0, image[0], image[1]);
        t.Transform(&p, &p);
        return {p.x, p.y, p.z};
    }

    fs::path dir;
    std::ostringstream err;
    LoadedProject loaded;
};

} // namespace

TEST_F(DefineCommandTest, RecoversAKnownHomographyFromPixelsAndControlPoints) {
    points(ImagePoints, [](Pt p) {
        Pt const q = Homography(p);
        return std::array<double, 3>{q[0], q[1], 0.0};
    });
    DefineOptions o = options();
    o.name = "Wall";
    o.region = "100,50,1500,1150"; // pixels
    json r;
    ASSERT_EQ(define(o, &r), ExitOk) << err.str();
    EXPECT_LT(r["fit"]["rms"]["total"].get<double>(), 1e-9);
    EXPECT_TRUE(r["saved"].get<bool>());

    KaRektTrafo const& t = saved();
    EXPECT_EQ(t.GetName(), "Wall");
    EXPECT_TRUE(t.IsActive());
    EXPECT_TRUE(t.IsRegionActive());
    EXPECT_TRUE(t.GetTransMat().IsIdent());
    // The matrix is the known one, scaled so that its last element is 1.
    double const expected[9] = {2.0, 0.3, 5.0, -0.2, 1.8, 3.0, 0.01, -0.02, 1.0};
    KaMatrix const& m = t.GetRektMat();
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m.GetElem(i / 3 + 1, i % 3 + 1) / m.GetElem(3, 3), expected[i], 1e-10) << i;
    // Measured points in image coordinates, definition points on the plane.
    ASSERT_EQ(t.GetMeasPoints().Count(), 8);
    ASSERT_EQ(t.GetDefPoints().Count(), 8);
    KaPoint const* m3 = t.GetBikoList().Find(3, 0);
    EXPECT_NEAR(m3->x, 6.8, 1e-12);
    EXPECT_NEAR(m3->y, 4.5, 1e-12);
    EXPECT_NEAR(t.GetDefPoints().GetPointList().Find(3, 0)->x, Homography({6.8, 4.5})[0], 1e-9);
    // The region's pixel corners in image coordinates: (100, 50) is (-7, 5.5) mm.
    ASSERT_EQ(t.GetRegion().Count(), 4);
    EXPECT_NEAR(t.GetRegion().First()->x, -7.0, 1e-12);
    EXPECT_NEAR(t.GetRegion().First()->y, 5.5, 1e-12);

    // A second definition from millimetres gets the next number; a dry run saves nothing.
    std::string mm;
    for (size_t i = 0; i < ImagePoints.size(); ++i)
        mm += fmt::format("{} {} {}\n", i + 1, ImagePoints[i][0], ImagePoints[i][1]);
    Write(dir / "mm.imo", mm);
    o = options();
    o.imagePoints = (dir / "mm.imo").string();
    o.pointsIn = "image";
    o.type = "affine";
    ASSERT_EQ(define(o, &r), ExitOk) << err.str();
    EXPECT_EQ(r["transform"], 2);
    EXPECT_GT(r["fit"]["rms"]["total"].get<double>(), 0.01); // an affine map does not fit a projective one
    std::string const before = Read(project());
    o.dryRun = true;
    ASSERT_EQ(define(o, &r), ExitOk) << err.str();
    EXPECT_EQ(r["transform"], 3);
    EXPECT_EQ(Read(project()), before);
}

TEST_F(DefineCommandTest, PlacesATiltedPlaneThroughControlPointsAndRemovesABlunder) {
    // The plane leans 60 degrees out of the level and runs north-east; the
    // control points lie on it, point 4 half a unit off.
    double const t = 60.0 * std::numbers::pi / 180.0, h = 30.0 * std::numbers::pi / 180.0;
    std::array<double, 3> const a{std::cos(h), std::sin(h), 0.0};
    std::array<double, 3> const b{-std::sin(h) * std::cos(t), std::cos(h) * std::cos(t), std::sin(t)};
    auto onPlane = [&](Pt p) {
        Pt const q = Homography(p);
        return std::array<double, 3>{1000.0 + q[0] * a[0] + q[1] * b[0], 2000.0 + q[0] * a[1] + q[1] * b[1],
                                     50.0 + q[0] * a[2] + q[1] * b[2]};
    };
    std::vector<Pt> image = ImagePoints;
    image.push_back({-2.0, 2.0});
    image.push_back({3.0, -2.5});
    points(image, onPlane, 4);
    DefineOptions o = options();
    o.reject = true;
    json r;
    ASSERT_EQ(define(o, &r), ExitOk) << err.str();
    ASSERT_EQ(r["fit"]["rejected"].size(), 1u);
    EXPECT_EQ(r["fit"]["rejected"][0], 4);
    EXPECT_FALSE(r["plane"]["level"].get<bool>());
    // Through the blunder the plane is a little off; the other points are not on it exactly.
    EXPECT_LT(r["plane"]["largest"].get<double>(), 0.5);

    KaRektTrafo const& trafo = saved();
    EXPECT_FALSE(trafo.GetTransMat().IsIdent());
    EXPECT_EQ(trafo.GetMeasPoints().Count(), 9);
    EXPECT_EQ(trafo.GetBikoList().Find(4, 0), nullptr);
    // The transform takes image points into object space near the true plane,
    // and the photo shows the plane coordinates unmirrored.
    for (Pt const& p : image) {
        auto const expected = onPlane(p);
        auto const found = Object(trafo, p);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(found[static_cast<size_t>(k)], expected[static_cast<size_t>(k)], 0.2);
    }
    KaMatrix const& m = trafo.GetRektMat();
    double const det = m.GetElem(1, 1) * m.GetElem(2, 2) - m.GetElem(1, 2) * m.GetElem(2, 1);
    EXPECT_GT(det * m.GetElem(3, 3), 0.0);

    // Without the blunder the placement is exact.
    points(image, onPlane);
    o.reject = false;
    ASSERT_EQ(define(o, &r), ExitOk) << err.str();
    EXPECT_LT(r["plane"]["largest"].get<double>(), 1e-9);
    KaRektTrafo const& exact = saved(2);
    for (Pt const& p : image) {
        auto const expected = onPlane(p);
        auto const found = Object(exact, p);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(found[static_cast<size_t>(k)], expected[static_cast<size_t>(k)], 1e-8);
    }
}

TEST_F(DefineCommandTest, DefinesByLinesThroughTheVanishingPoints) {
    // A facade rectangle 12 by 8 units seen obliquely by camera 5: points 1..4 its
    // corners, counter-clockwise from the lower left.
    double const tilt = 25.0 * std::numbers::pi / 180.0, turn = 20.0 * std::numbers::pi / 180.0;
    auto image = [&](double x, double y) {
        // Object: the facade in x, y; camera 30 units before it, turned and tilted.
        double const X = x - 6.0, Y = y - 4.0, Z = 30.0;
        double const X1 = std::cos(turn) * X + std::sin(turn) * Z, Z1 = -std::sin(turn) * X + std::cos(turn) * Z;
        double const Y2 = std::cos(tilt) * Y - std::sin(tilt) * Z1, Z2 = std::sin(tilt) * Y + std::cos(tilt) * Z1;
        return Pt{0.1 + 20.0 * X1 / Z2, -0.05 + 20.0 * Y2 / Z2};
    };
    std::vector<Pt> const corners{{0, 0}, {12, 0}, {12, 8}, {0, 8}};
    std::string imo;
    for (size_t i = 0; i < corners.size(); ++i) {
        Pt const px = PixelOf(image(corners[i][0], corners[i][1]));
        imo += fmt::format("{} {:.17g} {:.17g}\n", i + 1, px[0], px[1]);
    }
    Write(dir / "points.imo", imo);
    Write(dir / "lines.txt", "; the facade's edges\n"
                             "LINE 1 1 2   ; bottom\nLINE 2 4 3   ; top\nPARALLEL 1 2\n"
                             "LINE 3 1 4   ; left\nLINE 4 2 3   ; right\nPARALLEL 3 4\n"
                             "PERPENDICULAR 1 3\nLENGTH 1 12\nXAXIS 1\n");
    DefineOptions o = options();
    o.control.clear();
    o.lines = (dir / "lines.txt").string();
    json r;
    ASSERT_EQ(define(o, &r), ExitOk) << err.str();
    EXPECT_EQ(r["by"], "lines");
    EXPECT_NEAR(r["angles"][2]["degrees"].get<double>(), 90.0, 1e-6);

    KaRektTrafo const& t = saved();
    EXPECT_TRUE(t.IsByParallelDef());
    for (size_t i = 0; i < corners.size(); ++i) {
        auto const found = Object(t, image(corners[i][0], corners[i][1]));
        EXPECT_NEAR(found[0], corners[i][0], 1e-9) << i;
        EXPECT_NEAR(found[1], corners[i][1], 1e-9) << i;
    }
    // The definition is kept: lines with the x-axis flag and the length, and the relations.
    KaRektParallelDef const& def = t.GetParallelDef();
    ASSERT_EQ(def.GetDefLineList().Count(), 4);
    KaRektDefLine const* first = def.GetDefLineList().Find(1u);
    EXPECT_EQ(first->GetBiko1(), 1u);
    EXPECT_EQ(first->GetBiko2(), 2u);
    EXPECT_TRUE(first->IsXAxis());
    EXPECT_DOUBLE_EQ(first->GetValue(), 12.0);
    ASSERT_EQ(def.GetConstraintList().Count(), 3);
    EXPECT_EQ(def.GetConstraintList().Last()->GetType(), KaRektDefLineConstraint::ConstraintPerpendicular);

    // A definition that fixes too little changes nothing.
    std::string const before = Read(project());
    Write(dir / "lines.txt", "LINE 1 1 2\nLINE 2 4 3\nPARALLEL 1 2\nLENGTH 1 12\n");
    EXPECT_EQ(define(o), ExitFailed);
    EXPECT_NE(err.str().find("lines.txt: the definition fixes too little"), std::string::npos) << err.str();
    EXPECT_EQ(Read(project()), before);
    // Lines need the camera's focal length.
    o.photo = 2;
    o.pointsIn = "image";
    EXPECT_EQ(define(o), ExitFailed);
    EXPECT_NE(err.str().find("photo 2 has no camera"), std::string::npos) << err.str();
}

TEST_F(DefineCommandTest, RefusesBadInputAndLeavesTheProjectAsItWas) {
    auto level = [](Pt p) {
        Pt const q = Homography(p);
        return std::array<double, 3>{q[0], q[1], 0.0};
    };
    points(ImagePoints, level);
    std::string const before = Read(project());
    auto refused = [&](DefineOptions const& o, std::string const& message, int code = ExitFailed) {
        EXPECT_EQ(define(o), code) << message;
        EXPECT_NE(err.str().find(message), std::string::npos) << err.str();
        EXPECT_EQ(Read(project()), before) << message;
    };

    DefineOptions o = options();
    o.photo = 9;
    refused(o, "site.pro: no photo 9");
    o.photo = 2;
    refused(o, "site.pro: photo 2 has no interior orientation");

    points({ImagePoints.begin(), ImagePoints.begin() + 3}, level);
    refused(options(), "3 paired point(s), a projective transformation needs 4");
    // Image points on one line, or in one place.
    points({{-5, -5}, {-1, -1}, {2, 2}, {6, 6}}, level);
    refused(options(), "source points lie on one line");
    points({{1, 1}, {1, 1}, {1, 1}, {1, 1}}, level);
    refused(options(), "source points all lie in one place");
    // Control points on one line in space.
    points(ImagePoints, [](Pt p) { return std::array<double, 3>{p[0], p[0], p[0]}; });
    refused(options(), "control.coo: the 8 control points lie on one line in space");

    points(ImagePoints, level);
    Write(dir / "points.imo", "1 100 200\n2 300 x\n");
    refused(options(), "points.imo:2:");
    points(ImagePoints, level);

    // Wrong usage.
    o = options();
    o.type = "polynomial";
    refused(o, "--type: \"polynomial\" is not one of projective, affine, helmert", ExitUsage);
    o = options();
    o.region = "5,5,1,1";
    refused(o, "--region:", ExitUsage);

    // A project with read errors is not saved over unless --force.
    Write(project(), before + "\nPHOTO { PHOTOID { 7 \"x\" } SCALE abc }\n");
    std::string const broken = Read(project());
    EXPECT_EQ(define(options()), ExitFailed);
    EXPECT_NE(err.str().find("the project has read errors"), std::string::npos) << err.str();
    EXPECT_EQ(Read(project()), broken);
    o = options();
    o.force = true;
    EXPECT_EQ(define(o), ExitOk) << err.str();
}

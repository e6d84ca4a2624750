/*
 * Tests `RunFit` end to end. Each test writes source and target point files into its own temporary
 * directory, runs the fit with chosen options, and checks the exit code, the messages on err, and
 * the text or JSON report on out. Point sets are built from formulas: collinear, coincident and
 * circular sets for refused fits; a scaled, mirrored, noisy pixel-to-map pairing for reports and
 * mirror detection; and one planted blunder for the two removal rules.
 */
#include "Commands.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace tarvis {
namespace {

namespace fs = std::filesystem;

// The exit code stays -1 unless `RunFit` returned, so a missing run cannot pass as 0, 1 or 2.
struct Outcome {
    int code = -1;
    std::string out, err;
};

class FitJob : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory name joins the process id and the test name, so concurrent test processes
        // and different tests never share files.
        dir = fs::temp_directory_path() / ("tarvis_fitjob_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    // Removes every point file a test wrote, even when an assertion failed.
    void TearDown() override { fs::remove_all(dir); }

    // Writes "number X Y" lines of the points that f gives for 0..count-1.
    std::string Points(std::string const& name, int count,
                       std::function<void(int, double&, double&)> const& f) {
        // The stream closes when `Points` returns, so the file is complete before `RunFit` opens
        // it.
        std::ofstream file(dir / name);
        for (int i = 0; i < count; ++i) {
            double x = 0, y = 0;
            f(i, x, y);
            // Point numbers start at 1, so point 1 is `i == 0`. Six decimals keep the 1 cm noise
            // of `Map` well above the rounding.
            file << fmt::format("{} {:.6f} {:.6f}\n", i + 1, x, y);
        }
        return (dir / name).string();
    }

    Outcome Fit(FitOptions options) {
        // The column layout is fixed here to match the lines `Points` writes, so no test can read
        // them any other way.
        options.columns = "number,X,Y";
        std::ostringstream out, err;
        Outcome o;
        o.code = RunFit(options, out, err);
        o.out = out.str();
        o.err = err.str();
        return o;
    }

    // Reads the current `source` and `target` members, so a test reassigns them before each call
    // to switch point sets.
    FitOptions Options(std::string const& type = "auto") const {
        FitOptions o;
        o.source = source;
        o.target = target;
        o.type = type;
        return o;
    }

    fs::path dir;
    std::string source, target;
};

// Pixels of a scan: rows downwards, scattered over 2000 x 1500.
void Pixel(int i, double& X, double& Y) {
    // The `fmod` terms keep X in 100..2100 and Y in 80..1580. For `i = 3`, `X = 100 + fmod(2201.1,
    // 2000) = 301.1`. The quadratic term in Y keeps the points from lying on a lattice.
    X = 100 + std::fmod(i * 733.7, 2000.0);
    Y = 80 + std::fmod(i * 411.3 + 0.37 * i * i, 1500.0);
}

// Map metres, y upwards: a mirror image of the pixels, 0.02 m x 0.03 m per pixel, 1 cm noise.
void Map(int i, double& x, double& y) {
    double X = 0, Y = 0;
    Pixel(i, X, Y);
    // x grows with X and y shrinks with Y, so the linear part has a negative determinant, which
    // makes the target a mirror image. The sin and cos terms add up to 0.01 of noise on each axis.
    x = 5000000 + 0.02 * X + 0.01 * std::sin(i * 1.7);
    y = 6000000 - 0.03 * Y + 0.01 * std::cos(i * 2.3);
}

TEST_F(FitJob, RefusesPointsThatDoNotDetermineTheFit) {
    // Five collinear points: affine is refused, auto falls back to helmert.
    source = Points("line.coo", 5, [](int i, double& x, double& y) { x = i, y = 2.0 * i; });
    // Every target has y = 5, and the sources lie on y = 2x, so an affine fit is singular. Exit
    // code 1 is a refused fit, unlike 2, which is a usage error.
    target = Points("line2.coo", 5, [](int i, double& x, double& y) { x = 10 + 2.0 * i, y = 5.0; });
    Outcome o = Fit(Options("affine"));
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("source points lie on one line"), std::string::npos) << o.err;
    o = Fit(Options());
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find("Type:   helmert (chosen by --type auto)"), std::string::npos) << o.out;

    // Targets in one place.
    target = Points("same.coo", 5, [](int, double& x, double& y) { x = 3, y = 4; });
    o = Fit(Options("helmert"));
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("target points all lie in one place"), std::string::npos) << o.err;

    // Twelve points on a circle leave the cubic terms undetermined.
    source = Points("circle.coo", 12, [](int i, double& x, double& y) {
        x = 300 + 40 * std::cos(0.5 * i), y = 200 + 40 * std::sin(0.5 * i);
    });
    target = Points("ellipse.coo", 12, [](int i, double& x, double& y) {
        x = 2 * std::cos(0.5 * i), y = 3 * std::sin(0.5 * i) + 0.001 * i;
    });
    // The mixed case checks that `--type` is matched without regard to case.
    o = Fit(Options("Polynomial"));
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("do not determine a polynomial transformation"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("condition number"), std::string::npos);
}

TEST_F(FitJob, MirroredPointsAreNamed) {
    source = Points("px.coo", 30, Pixel);
    target = Points("map.coo", 30, Map);
    // Helmert cannot mirror, so it is refused unless `allowMirror` is set, and then the fit
    // succeeds with a warning on err.
    Outcome o = Fit(Options("helmert"));
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("mirror image"), std::string::npos) << o.err;
    FitOptions allow = Options("HELMERT");
    allow.allowMirror = true;
    o = Fit(allow);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.err.find("warning"), std::string::npos);

    FitOptions json = Options();
    json.json = true;
    o = Fit(json);
    ASSERT_EQ(o.code, 0) << o.err;
    nlohmann::json const j = nlohmann::json::parse(o.out);
    EXPECT_EQ(j["mirrored"], true);
    // With auto and mirrored points, the chosen kind must not be helmert.
    EXPECT_NE(j["type"], "helmert");

    // Two points cannot tell; auto says so.
    source = Points("two.coo", 2, Pixel);
    target = Points("two_map.coo", 2, Map);
    o = Fit(Options());
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find("cannot tell whether the target is mirrored"), std::string::npos) << o.out;
}

TEST_F(FitJob, ReportsSayWhatTheirFiguresAre) {
    source = Points("px.coo", 30, Pixel);
    target = Points("map.coo", 30, Map);
    FitOptions options = Options("Affine");
    options.json = true;
    options.sourceUnits = "px";
    options.targetUnits = "m";
    Outcome o = Fit(options);
    ASSERT_EQ(o.code, 0) << o.err;
    nlohmann::json const j = nlohmann::json::parse(o.out);
    double sum = 0;
    for (auto const& p : j["points"]) {
        EXPECT_NEAR(p["d"].get<double>(), std::hypot(p["dx"].get<double>(), p["dy"].get<double>()), 1e-15);
        sum += p["dx"].get<double>() * p["dx"].get<double>() + p["dy"].get<double>() * p["dy"].get<double>();
    }
    // An affine fit has 6 coefficients, so 30 points give 60 - 6 = 54 redundant observations.
    // Sigma0 divides the squared residual sum by 54, the RMS by 30.
    EXPECT_EQ(j["redundancy"], 2 * 30 - 6);
    EXPECT_NEAR(j["sigma0"].get<double>(), std::sqrt(sum / 54), 1e-12);
    EXPECT_NEAR(j["rms"]["total"].get<double>(), std::sqrt(sum / 30), 1e-12);
    // The pixel size recovered by the fit matches the 0.02 and 0.03 scales built into `Map`.
    EXPECT_NEAR(j["pixelSize"]["x"].get<double>(), 0.02, 1e-5);
    EXPECT_NEAR(j["pixelSize"]["y"].get<double>(), 0.03, 1e-5);
    EXPECT_EQ(j["units"]["target"], "m");

    options.json = false;
    o = Fit(options);
    EXPECT_NE(o.out.find("Residuals in m "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("Pixel size: 0.02"), std::string::npos);
    EXPECT_NE(o.out.find("m per px along x, 0.03"), std::string::npos);
    EXPECT_NE(o.out.find("Sigma0: "), std::string::npos);
    options.targetUnits = "px";
    // With pixel units on both sides, the report gives a scale ratio instead of a pixel size.
    EXPECT_NE(Fit(options).out.find("Scale: 1 : "), std::string::npos);

    // Points that miss the centre: affine, and what projective would have given.
    source = Points("ring.coo", 16, [](int i, double& x, double& y) {
        x = 50 + 40 * std::cos(0.4 * i), y = 50 + 40 * std::sin(0.4 * i) + (i % 3);
    });
    target = Points("ring_map.coo", 16, [](int i, double& x, double& y) {
        double const X = 50 + 40 * std::cos(0.4 * i), Y = 50 + 40 * std::sin(0.4 * i) + (i % 3);
        double const w = 1 + 0.002 * X;
        x = X / w, y = Y / w;
    });
    o = Fit(Options());
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find("Type:   affine (chosen by --type auto)"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("the centre of the box of the points holds no point"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("next: projective would give RMS x 0.000000"), std::string::npos) << o.out;

    FitOptions region = Options();
    region.region = "100,0,0,100";
    // Both the region and the kind "similar" are refused as usage errors, with exit code 2.
    EXPECT_EQ(Fit(region).code, 2);
    EXPECT_EQ(Fit(Options("similar")).code, 2);
}

TEST_F(FitJob, DataSnoopingFindsTheBlunderTheRmsRuleMisses) {
    // Twelve control points, 1 cm noise, a 25 m blunder at point 1.
    source = Points("px.coo", 12, Pixel);
    // The offset 17.7 m on each axis gives a blunder of about 25.03 m, since 17.7 · √2 ≈ 25.03.
    target = Points("map.coo", 12, [](int i, double& x, double& y) {
        Map(i, x, y);
        if (i == 0)
            x += 17.7, y -= 17.7;
    });
    FitOptions options = Options("affine");
    options.reject = true;
    options.json = true;
    Outcome o = Fit(options);
    ASSERT_EQ(o.code, 0) << o.err;
    nlohmann::json const j = nlohmann::json::parse(o.out);
    ASSERT_EQ(j["removed"].size(), 1u) << o.out;
    EXPECT_EQ(j["removed"][0]["number"], 1);
    // The removed point's normalised residual must exceed the critical value it was tested
    // against.
    EXPECT_GT(j["removed"][0]["w"].get<double>(), j["removed"][0]["critical"].get<double>());
    EXPECT_LT(j["rms"]["total"].get<double>(), 0.03);
    EXPECT_EQ(j["reject"], "snooping");

    options.json = false;
    o = Fit(options);
    EXPECT_NE(o.out.find("Removed: point 1, normalised residual "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("> critical value 4.10"), std::string::npos) << o.out;

    // Progress goes to a terminal only; the line is cleared at the end.
    EXPECT_EQ(o.err, "");
    // Progress lines start with `\r` and the last write is a bare `\r`, so the terminal line is
    // reused and left for the next output.
    options.progress = true;
    o = Fit(options);
    EXPECT_NE(o.err.find("\rremoving blunders: 1 removed, 11 points in the fit"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.back(), '\r');
    options.progress = false;

    // Three times the RMS: the blunder drags the fit and the RMS along and stays.
    options.rejectLimits = "RMS";
    o = Fit(options);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.out.find("Removed:"), std::string::npos) << o.out;
    // Fixed limits of 5 target units per axis catch the roughly 17.7 offsets, and an unreadable
    // rule is a usage error.
    options.rejectLimits = "5,5";
    o = Fit(options);
    EXPECT_NE(o.out.find("Removed: point 1 (dx"), std::string::npos) << o.out;
    options.rejectLimits = "sometimes";
    EXPECT_EQ(Fit(options).code, 2);
}

} // namespace
} // namespace tarvis

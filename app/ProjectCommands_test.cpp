/*
 * Tests RunReseau, RunConvert and RunInfo on a project that each test writes into its own
 * temporary folder. SetUp writes a 5 x 5 reseau file grid.res, a project scan.pro with four photos
 * and a crosses file made from Scan's affine map, so the expected transforms are known exactly.
 * The helpers reseau and convert fill in the project path, collect the output and reset err before
 * each run, so every check sees only the messages of the latest command. Read compares the
 * project's bytes before and after, to show that a command which must not save left the file
 * untouched.
 */
#include "ProjectCommands.h"

#include "Commands.h"

#include "model/KaBikoTransform.h"
#include "project/KaProject.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace tarvis;
using nlohmann::json;

namespace {

// A scan of a 5 x 5 reseau (crosses 40 mm apart, numbered 10 * row + column from
// the upper left) as an affine map of about 50 pixels per mm, turned by 0.6
// degrees, with pixel rows running downwards.
struct Scan {
    // 0.6 degrees in radians.
    static constexpr double Angle = 0.6 * 3.14159265358979323846 / 180.0;
    // u and v are the scan's shear and scale in pixels; the result is rotated by Angle, shifted to
    // the centre (5800, 5750), and its y is taken from 5750 so pixel rows grow downwards; Pixel(0,
    // 0) is (5800, 5750), the position of cross 33.
    static KaPoint Pixel(double x, double y) {
        double const u = 50.01 * x + 0.02 * y, v = 49.98 * y;
        return KaPoint(0, 5800.0 + std::cos(Angle) * u - std::sin(Angle) * v,
                       5750.0 - (std::sin(Angle) * u + std::cos(Angle) * v));
    }
    // The last digit is the column and the tens digit the row: cross 11 lies at (-80, 80), cross
    // 55 at (80, -80) and cross 33 at (0, 0).
    static double X(unsigned int id) { return -80.0 + 40.0 * (id % 10 - 1); }
    static double Y(unsigned int id) { return 80.0 - 40.0 * (id / 10 - 1); }
};

// Reads the whole file as bytes, so project files can be compared exactly.
std::string Read(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(fs::path const& path, std::string const& text) {
    // The stream is a temporary, so the file is closed and complete when the statement ends.
    std::ofstream(path, std::ios::binary) << text;
}

// Doubled braces are literal braces for fmt; only the number, camera and reseau file name vary
// between the photos.
std::string Photo(unsigned int id, std::string const& reseau, std::string const& camera) {
    return fmt::format(R"(PHOTO
{{
    PHOTOID         {{    {} ""}}
    DIGITAL         0
    STATE           1
    CAMERA          {{ {} }}
    RESEAUFILE      "{}"
    RESEAUSUBID     0
    PRERESTRAFO
    {{
            0
    }}
    MAINRESTRAFO
    {{
            0
    }}
}}

)",
                       id, camera, reseau);
}

class ProjectCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name and process id give each test its own folder, so tests run in parallel do
        // not share files.
        dir = fs::temp_directory_path() /
              fmt::format("tarvis_project_{}_{}", ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                          ::getpid());
        // Clears anything left by an earlier run that was stopped before TearDown.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The file's name and two bracketed header lines, followed by one line per cross.
        std::string res = "\"5 x 5\"\n{ -115 -115 115 115 }\n{ 20 -115 115 -100 }\n";
        for (unsigned int row = 1; row <= 5; ++row)
            for (unsigned int col = 1; col <= 5; ++col) {
                unsigned int const id = 10 * row + col;
                // Each cross holds its number and its mm position from Scan::X and Scan::Y, with 0
                // as the fourth field.
                res += fmt::format("{{ {} {} {} 0 }}\n", id, Scan::X(id), Scan::Y(id));
            }
        Write(dir / "grid.res", res);
        // Photo 1 is the scan; photo 2 names no reseau file, photo 3 a missing one, photo 4 has no camera.
        std::string const camera = "1 152.1 0.01 -0.02 -3.2e-06 1.5e-10 70 \"Wide\"";
        Write(project(), "VERSION 6.715\n\n" + Photo(1, "grid.res", camera) + Photo(2, "", camera) +
                             Photo(3, "gone.res", camera) + Photo(4, "grid.res", "0 0 0 0 0 0 0 \"\"") +
                             "; End of File");
        // Error-free crosses by default; tests that need a bad or missing cross overwrite this
        // file.
        crosses(dir / "crosses.imo", 0);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path project() const { return dir / "scan.pro"; }

    // The 25 crosses in pixels; cross bad (if not 0) 0.1 mm off in x; skip left out.
    void crosses(fs::path const& path, unsigned int bad, unsigned int skip = 0) const {
        // The leading ';' line is a comment line in the point file.
        std::string text = "; number X Y\n";
        for (unsigned int row = 1; row <= 5; ++row)
            for (unsigned int col = 1; col <= 5; ++col) {
                unsigned int const id = 10 * row + col;
                if (id == skip)
                    continue;
                // The error is added in mm before the mapping: cross 34 with bad = 34 is moved by
                // 0.1 mm, about 5 pixels.
                KaPoint const p = Scan::Pixel(Scan::X(id) + (id == bad ? 0.1 : 0.0), Scan::Y(id));
                // 17 significant digits keep each double exact when it is read back, so the
                // residuals of an exact fit stay below 1e-9.
                text += fmt::format("{} {:.17g} {:.17g}\n", id, p.x, p.y);
            }
        Write(path, text);
    }

    // The options are taken by value, so the defaults filled in here do not reach the caller's
    // copy.
    int reseau(ReseauOptions o, json* report = nullptr) {
        o.project = project().string();
        o.json = true;
        if (o.crosses.empty())
            o.crosses = (dir / "crosses.imo").string();
        std::ostringstream out;
        err.str("");
        int const code = RunReseau(o, out, err);
        // The output is parsed only on success; on failure it may be empty or not JSON.
        if (report && code == ExitOk)
            *report = json::parse(out.str());
        return code;
    }

    // Photo 1 unless given; text always receives the output, even when the command fails.
    int convert(std::string const& from, std::string const& to, fs::path const& points, std::string& text,
                unsigned int photo = 1) {
        ConvertOptions o;
        o.project = project().string();
        o.photo = photo;
        o.from = from;
        o.to = to;
        o.points = points.string();
        std::ostringstream out;
        err.str("");
        int const code = RunConvert(o, out, err);
        text = out.str();
        return code;
    }

    fs::path dir;
    std::ostringstream err;
};

// Reads the project back from disk and flags any read error as a test failure, showing the
// messages.
std::unique_ptr<KaProject> Load(fs::path const& path) {
    std::ostringstream messages;
    LoadedProject loaded = LoadProjectFile(path.string(), messages);
    EXPECT_EQ(loaded.errors, 0) << messages.str();
    return std::move(loaded.project);
}

} // namespace

// 0.01 mm lies far below the 0.1 mm error of cross 34 and far above the residuals of the 24 good
// crosses.
TEST_F(ProjectCommandsTest, RecoversAKnownAffineScanAndRemovesTheBadCross) {
    crosses(dir / "crosses.imo", 34);
    std::string const before = Read(project());

    ReseauOptions o;
    o.photo = 1;
    o.type = "affine";
    o.limit = 0.01;
    o.dryRun = true;
    json r;
    ASSERT_EQ(reseau(o, &r), ExitOk) << err.str();
    // Compared byte by byte.
    EXPECT_EQ(Read(project()), before); // a dry run leaves the project as it was
    EXPECT_FALSE(r["saved"].get<bool>());

    o.dryRun = false;
    ASSERT_EQ(reseau(o, &r), ExitOk) << err.str();
    ASSERT_EQ(r["removed"].size(), 1u);
    EXPECT_EQ(r["removed"][0]["cross"], 34);
    EXPECT_NEAR(r["removed"][0]["dx"].get<double>(), 0.1, 0.01);
    // The 24 crosses kept fit an affine map exactly, so every residual is zero up to rounding.
    EXPECT_EQ(r["residuals"].size(), 24u);
    for (json const& c : r["residuals"]) {
        EXPECT_NEAR(c["dx"].get<double>(), 0.0, 1e-9) << c;
        EXPECT_NEAR(c["dy"].get<double>(), 0.0, 1e-9) << c;
    }
    EXPECT_LT(r["rms"]["x"].get<double>(), 1e-9);
    // About 50 pixels per mm gives 0.02 mm per pixel.
    EXPECT_NEAR(r["pixelSize"].get<double>(), 0.02, 2e-5);
    EXPECT_TRUE(r["saved"].get<bool>());

    // The saved photo takes every pixel position of the scan onto its image position.
    std::unique_ptr<KaProject> saved = Load(project());
    KaPhoto const* photo = saved->FindPhoto(1);
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->GetReseauTrafoType(), KaTrafo2DAffin);
    EXPECT_TRUE(photo->IsActive());
    EXPECT_EQ(photo->CountMeasure(), 0);
    // These points are not crosses, so they check the saved transform across the whole image, not
    // just at the measured positions.
    for (double x : {-100.0, -3.5, 72.25})
        for (double y : {-90.0, 11.0, 101.0}) {
            KaPoint p = Scan::Pixel(x, y);
            photo->ConvertBiko(&p, CB_PIXEL_TO_BIKO);
            EXPECT_NEAR(p.x, x, 1e-9);
            EXPECT_NEAR(p.y, y, 1e-9);
        }

    // Without a limit every cross stays, the bad one with its residual.
    o.limit.reset();
    // The last run saved, so this run starts from a project that already has an interior
    // orientation.
    ASSERT_EQ(reseau(o, &r), ExitOk) << err.str();
    EXPECT_TRUE(r["removed"].empty());
    EXPECT_EQ(r["residuals"].size(), 25u);
    EXPECT_GT(r["rms"]["x"].get<double>(), 0.01);
}

// The type is left as "auto", so the choice of transform is under test.
TEST_F(ProjectCommandsTest, ChoosesThePolynomialByItsSpreadAndConvertsBetweenTheSystems) {
    // Without cross 11 the pre transformation comes from the farthest measured pair.
    crosses(dir / "crosses.imo", 0, 11);
    json r;
    ReseauOptions o;
    o.photo = 1;
    ASSERT_EQ(reseau(o, &r), ExitOk) << err.str();
    EXPECT_EQ(r["mainTransformation"]["type"], "polynomial");
    EXPECT_EQ(r["inversePolynomial"]["type"], "polynomial");
    // Cross 11 was left out of the measurements, so it cannot be used for the pre transformation.
    EXPECT_NE(r["preCrosses"][0], 11);
    EXPECT_LT(r["roundTrip"].get<double>(), 1e-6);

    // Image positions back to pixels go through the inverse polynomial, which
    // is exact for an affine scan.
    Write(dir / "image.imo", "1 0 0\n2 -61.5 44.25\n3 99 -99\n");
    std::string text;
    // The points file holds mm image positions; the output is checked against Scan::Pixel of the
    // same positions.
    ASSERT_EQ(convert("image", "pixel", dir / "image.imo", text), ExitOk) << err.str();
    std::istringstream lines(text);
    unsigned int id = 0;
    double x = 0.0, y = 0.0;
    std::vector<std::array<double, 2>> const image{{0.0, 0.0}, {-61.5, 44.25}, {99.0, -99.0}};
    for (auto const& [ix, iy] : image) {
        ASSERT_TRUE(lines >> id >> x >> y) << text;
        KaPoint const expected = Scan::Pixel(ix, iy);
        EXPECT_NEAR(x, expected.x, 1e-6) << id;
        EXPECT_NEAR(y, expected.y, 1e-6) << id;
    }

    // Pixels to corrected coordinates equal the image positions with the
    // camera's distortion removed; corrected back to pixels returns the start.
    Write(dir / "pixel.imo", text);
    // The pixel output of the last conversion is read back as input, so that layout must be a
    // valid point file.
    ASSERT_EQ(convert("pixel", "corrected", dir / "pixel.imo", text), ExitOk) << err.str();
    std::unique_ptr<KaProject> saved = Load(project());
    KaCamera const& camera = saved->FindPhoto(1)->GetCamera();
    std::istringstream corrected(text);
    for (auto const& [ix, iy] : image) {
        ASSERT_TRUE(corrected >> id >> x >> y) << text;
        double ex = ix, ey = iy;
        // Removes the camera's distortion from the expected image position in place.
        camera.Adjust(&ex, &ey);
        EXPECT_NEAR(x, ex, 1e-6);
        EXPECT_NEAR(y, ey, 1e-6);
    }
    Write(dir / "corrected.imo", text);
    // Completes pixel to corrected to pixel; the expected values come from the original image
    // positions.
    ASSERT_EQ(convert("corrected", "pixel", dir / "corrected.imo", text), ExitOk) << err.str();
    std::istringstream back(text);
    for (auto const& [ix, iy] : image) {
        ASSERT_TRUE(back >> id >> x >> y);
        KaPoint const expected = Scan::Pixel(ix, iy);
        EXPECT_NEAR(x, expected.x, 1e-4);
        EXPECT_NEAR(y, expected.y, 1e-4);
    }
}

// Every failing run must leave scan.pro unchanged, byte for byte.
TEST_F(ProjectCommandsTest, RefusesBadInputAndLeavesTheProjectAsItWas) {
    std::string const before = Read(project());
    // Checks the exit code, that err holds the message and that the project is unchanged.
    auto fails = [&](ReseauOptions o, std::string const& message) {
        EXPECT_EQ(reseau(o), ExitFailed) << message;
        EXPECT_NE(err.str().find(message), std::string::npos) << err.str();
        EXPECT_EQ(Read(project()), before) << message;
    };
    ReseauOptions o;
    o.photo = 9;
    fails(o, "scan.pro: no photo 9");
    o.photo = 2;
    fails(o, "photo 2 names no reseau file");
    o.photo = 3;
    fails(o, "reseau file \"gone.res\" not found");

    o.photo = 1;
    Write(dir / "two.imo", "11 1758.7 1793.9\n55 9841.4 9706.5\n");
    o.crosses = (dir / "two.imo").string();
    fails(o, "too few crosses: 2");
    // Crosses 11, 22, 33 and 44 all lie on the diagonal x = -y of the reseau.
    Write(dir / "line.imo", "11 1758.7 1793.9\n22 3779.4 3771.9\n33 5800 5750\n44 7820.7 7728\n");
    o.crosses = (dir / "line.imo").string();
    fails(o, "lie on one line");
    o.type = "polynomial";
    o.crosses = (dir / "crosses.imo").string();
    // Keeps only the first 200 bytes of the crosses file, a few crosses, too few for a polynomial.
    Write(dir / "crosses.imo", Read(dir / "crosses.imo").substr(0, 200));
    fails(o, "too few crosses");
    o.type = "auto";
    Write(dir / "broken.imo", "11 1758.7 1793.9\n12 x 1773.0\n13 5759.6 1751.8\n");
    o.crosses = (dir / "broken.imo").string();
    fails(o, "broken.imo:2:");
    Write(dir / "twice.imo", "11 1 2\n12 3 4\n11 5 6\n");
    o.crosses = (dir / "twice.imo").string();
    fails(o, "twice.imo:3: cross 11 is measured twice (first on line 1)");
    // A column list that is none is wrong usage.
    o.columns = "number,Q";
    EXPECT_EQ(reseau(o), ExitUsage);
    EXPECT_NE(err.str().find("--columns: unknown column"), std::string::npos) << err.str();
    EXPECT_EQ(Read(project()), before);
    o.columns.clear();

    // Conversions need what the photo lacks.
    std::string text;
    // Restores all 25 crosses, since the file was cut short above.
    crosses(dir / "crosses.imo", 0);
    // All the reseau runs above failed, so photo 1 still has no interior orientation.
    EXPECT_EQ(convert("pixel", "image", dir / "crosses.imo", text), ExitFailed);
    EXPECT_NE(err.str().find("photo 1 has no interior orientation"), std::string::npos) << err.str();
    EXPECT_EQ(convert("image", "corrected", dir / "crosses.imo", text, 4), ExitFailed);
    EXPECT_NE(err.str().find("photo 4 has no camera"), std::string::npos) << err.str();
    EXPECT_EQ(convert("image", "corrected", dir / "broken.imo", text), ExitFailed);
    EXPECT_NE(err.str().find("broken.imo:2:"), std::string::npos) << err.str();
    EXPECT_TRUE(text.empty());

    // A project that did not read cleanly is not saved over unless forced, and
    // a dry run still shows the result.
    std::string const broken = before.substr(0, before.find("PHOTO", 30)) + "PHOTO\n{\n  SCALE {\n}\n" +
                               before.substr(before.find("PHOTO", 30));
    // The block of "VERSION 6.715\n\n" is 15 bytes, so searching from offset 30 skips photo 1, and
    // the broken PHOTO block goes in before photo 2.
    Write(project(), broken);
    o.crosses = (dir / "crosses.imo").string();
    EXPECT_EQ(reseau(o), ExitFailed);
    EXPECT_NE(err.str().find("scan.pro:"), std::string::npos);
    EXPECT_NE(err.str().find("read errors"), std::string::npos) << err.str();
    EXPECT_EQ(Read(project()), broken);
    o.dryRun = true;
    // A dry run reports despite the read errors but still leaves the file as it was.
    EXPECT_EQ(reseau(o), ExitOk) << err.str();
    EXPECT_EQ(Read(project()), broken);
    o.dryRun = false;
    o.force = true;
    // force saves over the project despite its read errors, so the file changes.
    EXPECT_EQ(reseau(o), ExitOk) << err.str();
    EXPECT_NE(Read(project()), broken);
}

TEST_F(ProjectCommandsTest, InfoShowsWhatTheProjectHoldsAndItsReadErrors) {
    ReseauOptions o;
    o.photo = 1;
    ASSERT_EQ(reseau(o), ExitOk) << err.str();

    InfoOptions info{project().string(), true};
    std::ostringstream out, messages;
    ASSERT_EQ(RunInfo(info, out, messages), ExitOk) << messages.str();
    json const r = json::parse(out.str());
    // The photos appear in the order the project holds them, so index 2 is photo 3 and index 3 is
    // photo 4.
    ASSERT_EQ(r["photos"].size(), 4u);
    json const& scan = r["photos"][0];
    EXPECT_EQ(scan["kind"], "analog");
    EXPECT_EQ(scan["state"], "active");
    EXPECT_EQ(scan["camera"], 1);
    EXPECT_TRUE(scan["reseauFound"].get<bool>());
    EXPECT_EQ(scan["mainTransformation"]["type"], "polynomial");
    // Photo 3 names gone.res, which does not exist.
    EXPECT_FALSE(r["photos"][2]["reseauFound"].get<bool>());
    EXPECT_TRUE(r["photos"][3]["camera"].is_null());
    // Photos 1 and 4 both name grid.res, and the file is listed once.
    ASSERT_EQ(r["reseauFiles"].size(), 1u);
    EXPECT_EQ(r["reseauFiles"][0]["crosses"], 25);

    // Rectification transforms with their flags and how well they meet their definition points.
    info.project = std::string(TARVIS_EXAMPLES_DIR) + "/facade.pro";
    out.str("");
    ASSERT_EQ(RunInfo(info, out, messages), ExitOk) << messages.str();
    json const facade = json::parse(out.str());
    json const& forecourt = facade["photos"][1]["rectifications"][1];
    EXPECT_EQ(forecourt["name"], "Forecourt");
    EXPECT_TRUE(forecourt["active"].get<bool>());
    EXPECT_TRUE(forecourt["regionActive"].get<bool>());
    EXPECT_FALSE(forecourt["distortion"].get<bool>());
    EXPECT_EQ(forecourt["residuals"]["pairs"], 4);
    EXPECT_LT(forecourt["residuals"]["rms"].get<double>(), 1e-6);

    // Read errors: each with its line, and the exit code says so.
    Write(dir / "bad.pro", "VERSION 6.715\nPHOTO\n{\n  PHOTOID { 1 \"a\" }\n  SCALE { }\n}\n");
    // Plain text report, not JSON.
    info = InfoOptions{(dir / "bad.pro").string(), false};
    out.str("");
    messages.str("");
    // A project with read errors still gets a report, and the exit code still shows the failure.
    EXPECT_EQ(RunInfo(info, out, messages), ExitFailed);
    EXPECT_NE(messages.str().find("bad.pro:5:"), std::string::npos) << messages.str();
    EXPECT_NE(out.str().find("photo 1"), std::string::npos) << out.str();
    // A reseau file is readable but is no project file.
    info.project = (dir / "grid.res").string();
    EXPECT_EQ(RunInfo(info, out, messages), ExitFailed);
    EXPECT_NE(messages.str().find("is no project file"), std::string::npos) << messages.str();
}

// The rectify, mosaic and targets commands end to end: on a copy of the sample
// facade project and on small hand-made projects in a temporary folder.

#include "RectifyCommand.h"

#include "Commands.h"
#include "project/KaProject.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <tuple>

namespace {

namespace fs = std::filesystem;

// A missing file reads as an empty string because the stream fails; used to compare a project's
// text before and after a run.
std::string Slurp(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// code stays -1 unless the command returned.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Captures both streams separately, so a test can check that a failure printed nothing to out.
template <class Options, class Run>
Outcome Call(Run run, Options const& options) {
    std::ostringstream out, err;
    Outcome o;
    o.code = run(options, out, err);
    o.out = out.str();
    o.err = err.str();
    return o;
}

class RectifyCommand : public ::testing::Test {
public:
    void SetUp() override {
        // One folder per process and test name, so parallel runs and death-test children never
        // share files.
        dir = fs::temp_directory_path() / ("tarvis_rectify_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier crashed run left behind under the same name.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Works on copies, so runs can rewrite the project and add rasters freely.
        for (char const* name : {"facade.pro", "facade_left.jpg", "facade_right.jpg", "facade_targets.coo"})
            fs::copy_file(fs::path(TARVIS_EXAMPLES_DIR) / name, dir / name);
        // Registers the drivers that SmallProject and ReadGeoref open by name or by file.
        GDALAllRegister();
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string At(std::string const& name) const { return (dir / name).string(); }

    template <class Options>
    Options Raster(std::string const& output, std::string const& project = "facade.pro") {
        Options o;
        o.project = At(project);
        o.output = At(output);
        o.threads = 2;
        return o;
    }

    // A one-photo project on a 64 x 48 grey ramp image whose pixels are its
    // image coordinates; the plane is the image scaled by rekt and cut to region
    // (image coordinates; empty: the whole image).
    std::string SmallProject(std::string const& name, std::string const& rekt, std::string const& region = "",
                             std::string const& image = "small.png") const {
        // The ramp image is made once per folder; later calls reuse it.
        if (!fs::exists(dir / "small.png")) {
            GDALDriver* png = GetGDALDriverManager()->GetDriverByName("PNG");
            GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
            GDALDatasetUniquePtr ramp(mem->Create("", 64, 48, 1, GDT_Byte, nullptr));
            std::vector<std::uint8_t> pixels(64 * 48);
            // Each pixel holds its column times 4, so column 63 is 252, and every row is the same.
            for (int i = 0; i < 64 * 48; ++i)
                pixels[i] = static_cast<std::uint8_t>(i % 64 * 4);
            EXPECT_EQ(ramp->RasterIO(GF_Write, 0, 0, 64, 48, pixels.data(), 64, 48, GDT_Byte, 1, nullptr, 0,
                                     0, 0, nullptr),
                      CE_None);
            // The temporary pointer closes the PNG dataset at once, so the file is complete before
            // a run reads it.
            GDALDatasetUniquePtr(
                png->CreateCopy((dir / "small.png").c_str(), ramp.get(), FALSE, nullptr, nullptr, nullptr));
        }
        // The rekt text is the nine entries of the 3 x 3 rectification matrix; an empty region
        // writes an empty VALIDREGION.
        std::ofstream(dir / name) << "VERSION 6.715\nPHOTO\n{\n    PHOTOID { 1 \"" << image
                                  << "\"}\n    DIGITAL 1\n    CHECKACTIVE 1\n    DIGIREGION { 0 0 64 48 }\n"
                                     "    REKTPLANE\n    {\n        REKTID { 1 \"Plane\"}\n        ACTIV 1\n"
                                     "        REGIONACTIV 1\n        REKTTRAFO { 3 3 "
                                  << rekt
                                  << " }\n        TRAFO3D { 4 4 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 }\n"
                                     "        VALIDREGION { "
                                  << region << " }\n    }\n}\n";
        // Returns the bare name; Raster prefixes the folder.
        return name;
    }

    fs::path dir;
};

// ok is false when the file does not open or has no geotransform; g is GDAL's geotransform, with
// g[0] and g[3] the top-left corner, g[1] the pixel width and g[5] the pixel height, negative when
// north is up.
struct Georef {
    int width = 0, height = 0, bands = 0;
    double g[6] = {};
    bool ok = false;
};

Georef ReadGeoref(std::string const& path) {
    Georef r;
    GDALDatasetUniquePtr data(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    if (!data)
        return r;
    r.width = data->GetRasterXSize();
    r.height = data->GetRasterYSize();
    r.bands = data->GetRasterCount();
    r.ok = data->GetGeoTransform(r.g) == CE_None;
    return r;
}

} // namespace

using namespace tarvis;

TEST_F(RectifyCommand, RectifiesOnePlaneOntoTheFacadeAndSavesTheOrthophoto) {
    auto options = Raster<RectifyOptions>("left.tif");
    options.photo = 1;
    options.trafo = 1;
    options.pixelSize = 0.02;
    Outcome const run = Call(RunRectify, options);
    ASSERT_EQ(run.code, ExitOk) << run.err;
    // Substrings of the text report, matched anywhere in it.
    for (char const* line : {"Planes:      photo 1 plane 1 \"Facade\"", "Raster:      ", "Pixel size:  0.02",
                             "Speed:       ", "Orthophoto:  1 added to"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;

    // The valid region spans 10 m of facade: 500 columns of 2 cm, north up.
    Georef const geo = ReadGeoref(At("left.tif"));
    ASSERT_TRUE(geo.ok);
    // A tolerance of 30 columns around the 500 expected.
    EXPECT_NEAR(geo.width, 500, 30);
    EXPECT_NEAR(geo.g[1], 0.02, 0.0005);
    EXPECT_NEAR(geo.g[5], -0.02, 0.0005);
    EXPECT_EQ(geo.g[2], 0.0);
    EXPECT_EQ(geo.bands, 4); // RGB and alpha
    EXPECT_TRUE(fs::exists(dir / "left.tfw"));

    // The targets of the left part lie where they belong, to a few centimetres.
    TargetsOptions check;
    check.raster = At("left.tif");
    check.points = At("facade_targets.coo");
    check.limit = 0.05;
    check.json = true;
    Outcome const targets = Call(RunTargets, check);
    ASSERT_EQ(targets.code, ExitOk) << targets.err << targets.out;
    nlohmann::json const found = nlohmann::json::parse(targets.out);
    // At least 7 targets found within the 5 cm limit, with an RMS under 3 cm.
    EXPECT_GE(found["found"].get<int>(), 7);
    EXPECT_LT(found["rms"].get<double>(), 0.03);

    // The project gained the orthophoto, named relative to its folder; the
    // selection of photos and transforms is as before.
    KaProject project;
    // Read back from disk, to see what was actually saved.
    ASSERT_EQ(project.Read(At("facade.pro").c_str()), 1);
    ASSERT_EQ(project.GetOrthoPhotoList().Count(), 1);
    KaOrthoPhoto const* ortho = project.FirstOrthoPhoto();
    EXPECT_STREQ(ortho->GetName().chars(), "left.tif");
    EXPECT_EQ(ortho->RektPlaneList().Count(), 1);
    // Photo 2 and its second transform keep their check and active state after the run.
    EXPECT_TRUE(project.FindPhoto(2)->IsFlagSet(PointFlagGuiCheckActive));
    EXPECT_TRUE(project.FindPhoto(2)->FindRektTrafo(2)->IsActive());
}

TEST_F(RectifyCommand, MosaicKeepsTheParallelPlanesAndNamesTheDroppedOne) {
    std::string const before = Slurp(dir / "facade.pro");
    auto options = Raster<MosaicOptions>("both.tif");
    options.pixelSize = 0.025;
    // "2,1" puts photo 2's planes in front of photo 1's.
    options.order = "2,1";
    options.json = true;
    options.noSave = true;
    Outcome const run = Call(RunMosaic, options);
    ASSERT_EQ(run.code, ExitOk) << run.err;
    nlohmann::json const report = nlohmann::json::parse(run.out);
    ASSERT_EQ(report["planes"].size(), 2u);
    EXPECT_EQ(report["planes"][0]["photo"], 2); // --order puts photo 2 in front
    EXPECT_EQ(report["planes"][1]["photo"], 1);
    // One plane of photo 2 is left out as not parallel; under --no-save the orthophoto is null.
    ASSERT_EQ(report["dropped"].size(), 1u);
    EXPECT_EQ(report["dropped"][0]["photo"], 2);
    EXPECT_EQ(report["dropped"][0]["trafo"], 2);
    EXPECT_EQ(report["dropped"][0]["name"], "Forecourt");
    EXPECT_EQ(report["saved"], false);
    EXPECT_TRUE(report["orthophoto"].is_null());
    EXPECT_GT(report["pixelsPerSecond"].get<double>(), 0.0);
    EXPECT_NEAR(report["pixelSize"].get<double>(), 0.025, 0.001);

    Georef const geo = ReadGeoref(At("both.tif"));
    ASSERT_TRUE(geo.ok);
    EXPECT_EQ(geo.width, report["width"]);
    EXPECT_EQ(geo.height, report["height"]);
    // The raster spans the whole facade: width times pixel width is about 16 m.
    EXPECT_NEAR(geo.width * geo.g[1], 16.0, 0.5); // the whole facade
    // The report's geotransform matches the file's exactly.
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(geo.g[i], report["geoTransform"][i].get<double>());

    // Every facade target, whichever photo painted it.
    TargetsOptions check;
    check.raster = At("both.tif");
    check.points = At("facade_targets.coo");
    check.limit = 0.06;
    check.json = true;
    Outcome const targets = Call(RunTargets, check);
    ASSERT_EQ(targets.code, ExitOk) << targets.err << targets.out;
    // All 13 facade targets are found within 6 cm.
    EXPECT_EQ(nlohmann::json::parse(targets.out)["found"], 13);

    EXPECT_EQ(Slurp(dir / "facade.pro"), before); // --no-save
}

// The first run saves orthophoto 1 at 400 x 300; the remake gives no size option, so it takes the
// orthophoto's size.
TEST_F(RectifyCommand, RemakesAnOrthophotoAtItsSize) {
    auto first = Raster<MosaicOptions>("first.tif");
    first.photos = "1,2";
    first.size = "400x300";
    ASSERT_EQ(Call(RunMosaic, first).code, ExitOk);
    auto again = Raster<MosaicOptions>("again.png");
    again.orthophoto = 1;
    again.resampling = "nearest";
    Outcome const run = Call(RunMosaic, again);
    ASSERT_EQ(run.code, ExitOk) << run.err;
    Georef const a = ReadGeoref(At("first.tif")), b = ReadGeoref(At("again.png"));
    EXPECT_EQ(a.width, 400);
    EXPECT_EQ(b.width, a.width);
    EXPECT_EQ(b.height, a.height);
    // A PNG raster gets a .pgw world file next to it.
    EXPECT_TRUE(fs::exists(dir / "again.pgw"));
    KaProject project;
    project.Read(At("facade.pro").c_str());
    // The remake is saved as a second orthophoto.
    EXPECT_EQ(project.GetOrthoPhotoList().Count(), 2);
}

TEST_F(RectifyCommand, BadInputWritesNothingAndLeavesTheProject) {
    // Each case names the file the message starts with and a part of it.
    struct Case {
        char const* what;
        std::function<RectifyOptions(RectifyCommand&)> make;
        std::string file;
        char const* message;
        // When false, more lines may come first, such as the listed read errors.
        bool oneLine = true; // the message alone, "FILE: message"
    };
    auto sample = [](RectifyCommand& t) {
        auto o = t.Raster<RectifyOptions>("out.tif");
        o.photo = 1;
        return o;
    };
    auto small = [](RectifyCommand& t, std::string const& project) {
        auto o = t.Raster<RectifyOptions>("out.tif", project);
        o.photo = 1;
        return o;
    };
    std::vector<Case> const cases{
        {"missing image",
         [&](RectifyCommand& t) {
             // The project names an image that does not exist in the folder.
             return small(t, t.SmallProject("a.pro", "1 0 0 0 1 0 0 0 1", "", "gone.png"));
         },
         "gone.png", "photo 1 not found"},
        {"unreadable image",
         [&](RectifyCommand& t) {
             std::ofstream(t.dir / "text.png") << "not an image\n";
             return small(t, t.SmallProject("u.pro", "1 0 0 0 1 0 0 0 1", "", "text.png"));
         },
         "text.png", "cannot be read as an image"},
        {"image smaller than the measured region",
         [&](RectifyCommand& t) {
             std::string const name = t.SmallProject("s.pro", "1 0 0 0 1 0 0 0 1");
             std::string text = Slurp(t.dir / name);
             // Grows the measured region from 64 x 48 to 128 x 96, beyond the 64 x 48 image; "0 0
             // 64 48" is 9 characters.
             text.replace(text.find("0 0 64 48"), 9, "0 0 128 96");
             std::ofstream(t.dir / name) << text;
             return small(t, name);
         },
         "small.png", "smaller than the measured region of photo 1"},
        {"singular transform",
         [&](RectifyCommand& t) { return small(t, t.SmallProject("b.pro", "1 2 0 2 4 0 0 0 1")); }, "b.pro",
         "singular"},
        {"zero-size mosaic",
         [&](RectifyCommand& t) {
             // All three corners lie on y = 10, so the region has no area.
             return small(t, t.SmallProject("c.pro", "1 0 0 0 1 0 0 0 1", "5 10  30 10  50 10"));
         },
         "c.pro", "zero"},
        {"too many pixels",
         [&](RectifyCommand& t) {
             auto o = sample(t);
             // A limit of 1000 pixels, which the message must quote.
             o.maxPixels = 1000;
             return o;
         },
         "out.tif", "1000"},
        {"raster larger than the memory",
         [&](RectifyCommand& t) {
             auto o = sample(t);
             // A size within ParseSize's range but far beyond the memory available.
             o.size = "2000000000x1500000000";
             return o;
         },
         "out.tif", "of memory available"},
        {"missing output folder",
         [&](RectifyCommand& t) {
             auto o = sample(t);
             o.output = t.At("nowhere/out.tif");
             return o;
         },
         "nowhere", "folder"},
        {"output is the photo",
         [&](RectifyCommand& t) {
             auto o = sample(t);
             o.output = t.At("facade_left.jpg");
             return o;
         },
         "facade_left.jpg", "input"},
        {"output is the project",
         [&](RectifyCommand& t) {
             auto o = sample(t);
             o.output = t.At("facade.pro");
             return o;
         },
         "facade.pro", "project"},
        {"project with read errors",
         [&](RectifyCommand& t) {
             // The first 900 characters of the project followed by unbalanced text, so reading it
             // reports errors.
             std::ofstream(t.dir / "broken.pro") << Slurp(t.dir / "facade.pro").substr(0, 900) << " } } 12 {";
             return small(t, "broken.pro");
         },
         "broken.pro", "read errors", false},
        {"no such photo",
         [&](RectifyCommand& t) {
             auto o = sample(t);
             o.photo = 9;
             return o;
         },
         "facade.pro", "no photo 9"},
        {"no such transform",
         [&](RectifyCommand& t) {
             auto o = sample(t);
             o.trafo = 7;
             return o;
         },
         "facade.pro", "no transform 7"},
        {"two raster sizes",
         [&](RectifyCommand& t) {
             auto o = sample(t);
             o.scale = 50;
             // Two size options; the message starts with "--pixel-size" because it names all
             // three.
             o.size = "10x10";
             return o;
         },
         "--pixel-size", "only one"},
    };
    for (Case const& c : cases) {
        RectifyOptions const options = c.make(*this);
        // The project text before the run, which must be unchanged after it.
        std::string const project = Slurp(options.project);
        Outcome const run = Call(RunRectify, options);
        EXPECT_EQ(run.code, ExitFailed) << c.what;
        // Searching from size - 2 skips the final newline; when there is only one line, npos + 1
        // wraps to 0 and the whole text is taken.
        std::string const lastLine = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
        EXPECT_NE(run.err.find(c.file), std::string::npos) << c.what << ": " << run.err;
        EXPECT_NE(lastLine.find(c.message), std::string::npos) << c.what << ": " << run.err;
        if (c.oneLine) {
            // The file must appear before the first ": ", that is, as the file the message is
            // about.
            EXPECT_NE(run.err.substr(0, run.err.find(": ")).find(c.file), std::string::npos)
                << c.what << ": " << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
        }
        EXPECT_EQ(run.out, "") << c.what;
        // Neither the raster nor its world file may exist after a failed run.
        EXPECT_FALSE(fs::exists(dir / "out.tif")) << c.what;
        EXPECT_FALSE(fs::exists(dir / "out.tfw")) << c.what;
        EXPECT_EQ(Slurp(options.project), project) << c.what;
    }
    // Nothing but the inputs is left in the folder: no temporary files either.
    for (auto const& entry : fs::directory_iterator(dir))
        EXPECT_TRUE(entry.path().extension() != ".tif" &&
                    entry.path().filename().string().find("tmp") == std::string::npos)
            << entry.path();
}

TEST_F(RectifyCommand, APlaneInNationalGridCoordinatesIsRegular) {
    // Half a unit per pixel, shifted by some five million: well conditioned, though
    // its determinant is small beside its largest element cubed.
    std::string const project = SmallProject("grid.pro", "0.5 0 512300 0 0.5 5400000 0 0 1", "0 0 64 0 64 48 0 48");
    auto o = Raster<RectifyOptions>("grid.tif", project);
    o.photo = 1;
    o.noSave = true;
    Outcome const run = Call(RunRectify, o);
    ASSERT_EQ(run.code, ExitOk) << run.err;
    Georef const g = ReadGeoref(At("grid.tif"));
    ASSERT_TRUE(g.ok);
    EXPECT_NEAR(g.g[0], 512300.0, 1.0);
    // The top edge is at 5400000 + 48 * 0.5 = 5400024, since a north-up raster starts at its
    // top-left corner.
    EXPECT_NEAR(g.g[3], 5400024.0, 1.0);
}

TEST_F(RectifyCommand, ClippingModeAndCompressionReachTheRaster) {
    // A U-shaped valid region: the extent mode fills the notch row by row.
    std::string const project =
        SmallProject("u.pro", "1 0 0 0 1 0 0 0 1", "4 4  60 4  60 44  44 44  44 16  20 16  20 44  4 44");
    // Returns the painted pixel count from the JSON report, or -1 when the run fails.
    auto painted = [&](std::string const& clipping, std::string const& compression,
                       std::string const& output) {
        auto o = Raster<RectifyOptions>(output, project);
        o.photo = 1;
        o.clipping = clipping;
        o.compression = compression;
        o.json = true;
        o.noSave = true;
        Outcome const run = Call(RunRectify, o);
        EXPECT_EQ(run.code, ExitOk) << run.err;
        return run.code == ExitOk ? nlohmann::json::parse(run.out)["pixels"].get<long long>() : -1;
    };
    long long const normal = painted("normal", "deflate", "normal.tif");
    long long const extent = painted("extent", "lzw", "extent.tif");
    // The notch is 24 * 28 = 672 of 56 * 40 = 2240 pixels, a fraction of 0.3, to within 0.05.
    EXPECT_GT(normal, 0);
    // The notch is 24 of 56 columns wide over 28 of 40 rows.
    EXPECT_NEAR(static_cast<double>(extent - normal) / static_cast<double>(extent), 24.0 * 28 / (56.0 * 40),
                0.05);
    GDALDatasetUniquePtr lzw(GDALDataset::Open(At("extent.tif").c_str(), GDAL_OF_RASTER));
    ASSERT_TRUE(lzw);
    // GDAL reports a GeoTIFF's compression in the IMAGE_STRUCTURE metadata domain.
    EXPECT_STREQ(lzw->GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE"), "LZW");

    // err must hold exactly the message and its newline, and no raster may be written.
    for (auto [clipping, compression, message] :
         {std::tuple{"inside", "none", "--clipping: \"inside\" is not one of normal, extent\n"},
          std::tuple{"normal", "zip", "--compression: \"zip\" is not one of deflate, lzw, none\n"}}) {
        auto o = Raster<RectifyOptions>("bad.tif", project);
        o.photo = 1;
        o.clipping = clipping;
        o.compression = compression;
        Outcome const run = Call(RunRectify, o);
        EXPECT_EQ(run.code, ExitFailed);
        EXPECT_EQ(run.err, message);
        EXPECT_FALSE(fs::exists(dir / "bad.tif"));
    }
}

TEST_F(RectifyCommand, AFullDiskChangesNothing) {
    // An earlier orthophoto of the same name stays as it was, whether the raster
    // or then the project cannot be written; a file size limit stands in for a
    // full disk.
    // GDAL's compression workers do not survive a fork: the child starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::ofstream(dir / "out.tif") << "old raster";
    std::ofstream(dir / "out.tfw") << "old world file";
    std::string const project = Slurp(dir / "facade.pro");
    auto options = Raster<RectifyOptions>("out.tif");
    options.photo = 1;
    // A 40 x 30 raster stays under 8000 bytes, so the second limit stops only the project, which
    // is larger.
    options.size = "40x30";
    // Runs in the death-test child: SIGXFSZ is ignored so that a write past the limit fails
    // instead of killing the process, and the limit applies to the child alone.
    auto runWithLimit = [&](rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit const limit{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        Outcome const run = Call(RunRectify, options);
        // err is copied to stderr so EXPECT_EXIT can match the message.
        std::fputs(run.err.c_str(), stderr);
        bool const unchanged = Slurp(dir / "out.tif") == "old raster" &&
                               Slurp(dir / "out.tfw") == "old world file" &&
                               Slurp(dir / "facade.pro") == project;
        // Six entries: the four copied inputs plus the old out.tif and out.tfw, so no temporary
        // file is left behind.
        auto const files = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
        bool const oneLine = std::count(run.err.begin(), run.err.end(), '\n') == 1;
        fs::remove_all(dir); // the child's own folder; TearDown does not run in it
        // Each failed check has its own exit code, so a failure shows which check it was; 0 means
        // all passed.
        std::exit(run.code != ExitFailed ? 3 : !oneLine ? 4 : !unchanged ? 5 : files != 6 ? 6 : 0);
    };
    // At 1000 bytes the raster cannot be written; at 8000 the raster fits but the project does
    // not.
    EXPECT_EXIT(runWithLimit(1000), ::testing::ExitedWithCode(0), "out.tif: cannot be written");
    EXPECT_EXIT(runWithLimit(8000), ::testing::ExitedWithCode(0), "facade.pro: cannot be written");
    // Makes sure the project really is larger than the second limit, so that case tests what it
    // claims.
    ASSERT_GT(project.size(), 8000u);

    // Without a limit the same run succeeds and replaces all three files.
    Outcome const run = Call(RunRectify, options);
    ASSERT_EQ(run.code, ExitOk) << run.err;
    EXPECT_LT(fs::file_size(dir / "out.tif"), 8000u);
    EXPECT_NE(Slurp(dir / "out.tfw"), "old world file");
    EXPECT_NE(Slurp(dir / "facade.pro"), project);
}

TEST_F(RectifyCommand, AerialPhotoGetsItsCoordinateSystem) {
    for (char const* name : {"aerial.pro", "aerial.jpg", "aerial_targets.coo"})
        fs::copy_file(fs::path(TARVIS_EXAMPLES_DIR) / name, dir / name);
    auto options = Raster<RectifyOptions>("aerial.tif", "aerial.pro");
    options.photo = 1;
    options.pixelSize = 0.5;
    // An EPSG code, which is written into the GeoTIFF as its coordinate system.
    options.crs = "EPSG:25832";
    options.resampling = "cubic";
    ASSERT_EQ(Call(RunRectify, options).code, ExitOk);
    GDALDatasetUniquePtr data(GDALDataset::Open(At("aerial.tif").c_str(), GDAL_OF_RASTER));
    ASSERT_TRUE(data);
    OGRSpatialReference const* srs = data->GetSpatialRef();
    ASSERT_NE(srs, nullptr);
    // The authority code of the raster's spatial reference must be the code given.
    EXPECT_STREQ(srs->GetAuthorityCode(nullptr), "25832");

    TargetsOptions check;
    check.raster = At("aerial.tif");
    check.points = At("aerial_targets.coo");
    // A search square 2 units to each side of a target, with a limit of half a unit.
    check.window = 2.0;
    check.limit = 0.5;
    Outcome const targets = Call(RunTargets, check);
    EXPECT_EQ(targets.code, ExitOk) << targets.err << targets.out;
    EXPECT_NE(targets.out.find("6 of 6 targets found"), std::string::npos) << targets.out;

    // An EPSG code that is refused, so the run fails with a message starting "--crs: " and writes
    // no raster.
    options.crs = "EPSG:999999";
    options.output = At("other.tif");
    Outcome const bad = Call(RunRectify, options);
    EXPECT_EQ(bad.code, ExitFailed);
    EXPECT_EQ(bad.err.rfind("--crs: ", 0), 0u) << bad.err;
    EXPECT_FALSE(fs::exists(dir / "other.tif"));
}

// tarvis add on copies of the sample files: a project made with a digital photo
// oriented from its camera entry and a scanned photo with its reseau file, read
// back as the other commands read it; and what is refused, the project left as
// it was.

#include "AddCommand.h"

#include "Commands.h"
#include "ImagingTestUtil.h"
#include "ProjectCommands.h"

#include "project/KaProject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace tarvis;
namespace fs = std::filesystem;

namespace {

struct Outcome {
    int code = -1;
    std::string out, err;
};

Outcome Add(AddOptions const& options) {
    std::ostringstream out, err;
    Outcome run;
    run.code = RunAdd(options, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

std::string Slurp(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The sample images and system files in a fresh folder, the images below "images".
struct Samples {
    test::TempDir dir;
    Samples() {
        fs::path const examples = TARVIS_EXAMPLES_DIR;
        fs::create_directories(dir.Path("images"));
        for (char const* name : {"Tarvis.cam", "Tarvis.dres", "reseau_5x5.res"})
            fs::copy_file(examples / name, dir.Path(name));
        for (char const* name : {"facade_left.jpg", "film.jpg"})
            fs::copy_file(examples / name, fs::path(dir.Path("images")) / name);
    }
    AddOptions Options(char const* image) const {
        AddOptions o;
        o.project = dir.Path("site.pro");
        o.image = (fs::path(dir.Path("images")) / image).string();
        return o;
    }
};

} // namespace

TEST(Add, MakesAProjectOfADigitalAndAScannedPhoto) {
    Samples s;
    AddOptions digital = s.Options("facade_left.jpg");
    digital.digital = true; // the entry of the image's size: "Facade 2MP", 1600 x 1200
    digital.comment = "Facade from the left";
    Outcome run = Add(digital);
    ASSERT_EQ(run.code, ExitOk) << run.err;
    EXPECT_NE(run.out.find("made"), std::string::npos) << run.out;

    AddOptions scanned = s.Options("film.jpg");
    scanned.reseau = "reseau_5x5.res";
    scanned.camera = 1;
    run = Add(scanned);
    ASSERT_EQ(run.code, ExitOk) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;

    std::ostringstream readErrors;
    LoadedProject const loaded = LoadProjectFile(digital.project, readErrors);
    EXPECT_EQ(loaded.errors, 0) << readErrors.str();
    KaProject const& project = *loaded.project;
    ASSERT_EQ(project.GetPhotoList().Count(), 2);

    KaPhoto const* left = project.FindPhoto(1);
    EXPECT_STREQ(left->GetName().chars(), "images/facade_left.jpg") << "kept relative to the project";
    EXPECT_STREQ(left->GetComment().chars(), "Facade from the left");
    EXPECT_TRUE(left->IsDigital());
    EXPECT_TRUE(left->IsActive());
    EXPECT_EQ(left->GetDigiRegion().Width(), 1600.0);
    // The sensor of 8 x 6 mm over 1600 x 1200 pixels, centred, y upwards.
    KaPoint corner(1, 0.0, 0.0);
    left->ConvertBiko(&corner, CB_PIXEL_TO_BIKO);
    EXPECT_NEAR(corner.x, -4.0, 1e-9);
    EXPECT_NEAR(corner.y, 3.0, 1e-9);
    EXPECT_NEAR(left->GetPixelSize(), 0.005, 1e-12);

    KaPhoto const* film = project.FindPhoto(2);
    EXPECT_TRUE(film->IsAnalog());
    EXPECT_FALSE(film->IsActive()) << "not oriented before tarvis reseau";
    EXPECT_EQ(film->GetCamera().GetId(), 1u);
    EXPECT_NE(project.FindReseauFile(film), nullptr);
}

TEST(Add, RefusesAndLeavesTheProjectAsItWas) {
    Samples s;
    AddOptions first = s.Options("film.jpg");
    ASSERT_EQ(Add(first).code, ExitOk);
    std::string const before = Slurp(first.project);

    auto refused = [&](auto set, int code, std::string const& message) {
        AddOptions o = s.Options("film.jpg");
        set(o);
        Outcome const run = Add(o);
        EXPECT_EQ(run.code, code) << message;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_EQ(Slurp(first.project), before) << message;
    };
    refused([](AddOptions& o) { o.image += ".missing"; }, ExitFailed, "no such file");
    refused([](AddOptions& o) { o.number = 1; }, ExitFailed, "photo 1 exists already");
    refused([](AddOptions& o) { o.camera = 77; }, ExitFailed, "no camera 77");
    refused([](AddOptions& o) { o.digital = true; }, ExitFailed,
            "no entry of Tarvis.dres is a camera of 1334 x 1332");
    refused(
        [](AddOptions& o) {
            o.digital = true;
            o.entry = "Facade 2MP";
        },
        ExitFailed, "the image has 1334 x 1332 pixels");
    refused(
        [](AddOptions& o) {
            o.digital = true;
            o.reseau = "reseau_5x5.res";
        },
        ExitUsage, "either scanned with a reseau or digital");
    refused([](AddOptions& o) { o.dryRun = true; }, ExitOk, "");

    // A reseau file that is not found is a warning; the photo is added.
    AddOptions unknown = s.Options("film.jpg");
    unknown.reseau = "elsewhere.res";
    Outcome const run = Add(unknown);
    EXPECT_EQ(run.code, ExitOk) << run.err;
    EXPECT_NE(run.err.find("warning: photo 2: reseau file \"elsewhere.res\" not found"), std::string::npos)
        << run.err;
}

// Runs the tarvis program end to end on the sample data and on broken files.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// Folder of the sample files, from a macro set at build time. Most tests pass these files by
// absolute path so the program reads them where they are; the last test copies them, because its
// commands write into film.pro.
std::string const Examples = TARVIS_EXAMPLES_DIR;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string rather than an
// error, because the stream yields no characters.
std::string Slurp(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A run whose shell did not exit normally keeps code -1.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Each test gets its own temporary folder. For example, with process id 4242 the test
// ChecksTheSampleFiles works in tarvis_cli_4242_ChecksTheSampleFiles under the system temp folder.
// TearDown removes the folder with everything the program wrote there.
class TarvisCommand : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tarvis_cli_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program with the arguments (a shell word list) in the test folder.
    Outcome Invoke(std::string const& args) const {
        // The arguments are spliced into the shell line unquoted, so callers quote paths
        // themselves, as Sample does. Running from dir makes relative file names in the arguments,
        // and out.txt and err.txt, resolve inside the test folder. Standard error goes to a file,
        // so the program never sees a terminal there.
        std::string const command =
            "cd '" + dir.string() + "' && '" + TARVIS_EXE + "' " + args + " > out.txt 2> err.txt";
        int const status = std::system(command.c_str());
        Outcome run;
        // The tests read 0 as success, 1 as a failed file or command, and 2 as a refused command
        // line. A program ended by a signal gives -1, which no test expects.
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = Slurp(dir / "out.txt");
        run.err = Slurp(dir / "err.txt");
        return run;
    }

    // Returns the bare name, which works as an argument only because Invoke runs inside dir.
    std::string Put(std::string const& name, std::string const& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
        return name;
    }

    // Single quotes keep a samples path with spaces as one shell word.
    static std::string Sample(std::string const& name) { return "'" + Examples + "/" + name + "'"; }

    fs::path dir;
};

} // namespace

// Four files of four kinds in one call; each gets a line with its name, kind and count on standard
// output.
TEST_F(TarvisCommand, ChecksTheSampleFiles) {
    Outcome const run = Invoke("check " + Sample("Tarvis.cam") + " " + Sample("reseau_5x5.res") + " " +
                               Sample("Tarvis.dres") + " " + Sample("scan_crosses.imo"));
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Tarvis.cam: camera file, 3 cameras\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("reseau_5x5.res: reseau file, 25 crosses\n"), std::string::npos);
    EXPECT_NE(run.out.find("Tarvis.dres: digital-camera reseau file, 5 entries\n"), std::string::npos);
    EXPECT_NE(run.out.find("scan_crosses.imo: image point file, 25 points\n"), std::string::npos);
}

TEST_F(TarvisCommand, ReportsBrokenFilesWithTheirLines) {
    // A word where a number belongs, in the second camera.
    Put("wrong.cam", "; cameras\n{ 1 152.1 0 0 0 0 0 \"ok\" }\n{ 2 abc 0 0 0 0 0 \"bad\" }\n");
    Outcome run = Invoke("check wrong.cam");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("wrong.cam: camera file, 1 cameras (with errors)"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("wrong.cam:3: "), std::string::npos) << run.err;

    // An unterminated string as the first token is caught while telling the kind.
    Put("open.res", "\n\"no end\n");
    run = Invoke("check open.res");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("open.res:2: "), std::string::npos) << run.err;

    // Unknown, missing, empty and mismatched files; the good file is still checked.
    Put("notes.txt", "hello\n");
    Put("empty.coo", "");
    Put("words.imo", "first second\n");
    Put("good.coo", "1 10 20 30\n2 11 21 31\n");
    // One call with several files: every bad file gets its own message on standard error, and the
    // exit code is 1. Checking still goes on to good.coo, which is reported on standard output.
    run = Invoke("check notes.txt missing.res empty.coo words.imo good.coo");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("notes.txt: unknown file kind"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("missing.res: no such file"), std::string::npos);
    EXPECT_NE(run.err.find("empty.coo: is empty"), std::string::npos);
    EXPECT_NE(run.err.find("words.imo: does not begin like a .imo file"), std::string::npos);
    EXPECT_NE(run.out.find("good.coo: point file, 2 points\n"), std::string::npos) << run.out;

    // A broken cross keeps the crosses before it; the error names its line.
    Put("cut.res", "\"cut\" { -30 -30 30 30 } { 5 -30 30 -26.5 }\n{ 1 -20 20 1 }\n{ 2 -20 20 1.5.5 }\n");
    run = Invoke("check cut.res");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("cut.res: reseau file, 1 crosses (with errors)"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("cut.res:3: "), std::string::npos) << run.err;

    // Giving no files, or an unknown column name, is a command-line error with code 2, not a file
    // error.
    EXPECT_EQ(Invoke("check").code, 2);
    EXPECT_EQ(Invoke("check --columns number,Q good.coo").code, 2);
}

TEST_F(TarvisCommand, FitFindsTheBlunderOfTheScan) {
    Outcome run = Invoke("fit " + Sample("scan_crosses.imo") + " " + Sample("reseau_5x5.res") + " --reject");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, ""); // no progress where standard error is no terminal
    // The auto choice and its reason are printed together, so a change in how the type is chosen
    // shows up here.
    EXPECT_NE(
        run.out.find("Type:   polynomial (chosen by --type auto)\n  why:  25 points cover the centre and all "
                     "four quadrants"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Removed: point 24, normalised residual "), std::string::npos) << run.out;
    // Searching again after the first hit proves that exactly one point was removed.
    EXPECT_EQ(run.out.find("Removed: point", run.out.find("Removed: point 24") + 1), std::string::npos);
    EXPECT_NE(run.out.find("mm over 24 points"), std::string::npos);
    // Worked numbers: 24 kept points give 2n = 48 coordinate observations; the polynomial has u =
    // 20 unknowns, which leaves 28.
    EXPECT_NE(run.out.find("(redundancy r = 2n - u = 48 - 20 = 28)"), std::string::npos);
    // The scan is in pixels, the reseau in mm: no "1 : n" but the size of a pixel.
    EXPECT_NE(run.out.find("Pixel size: 0.0199"), std::string::npos);
    EXPECT_EQ(run.out.find("Scale: 1 :"), std::string::npos);

    // The same data with an affine fit: 6 coefficients, and a redundancy of 2 * 24 - 6 = 42.
    run = Invoke("fit " + Sample("scan_crosses.imo") + " " + Sample("reseau_5x5.res") +
                 " --type affine --reject --json --write trafo.txt");
    ASSERT_EQ(run.code, 0) << run.err;
    nlohmann::json const j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["type"], "affine");
    EXPECT_EQ(j["coefficients"].size(), 6u);
    EXPECT_EQ(j["rejected"], nlohmann::json::array({24}));
    EXPECT_EQ(j["reject"], "snooping");
    // The points array still lists all 25 points, the rejected one included.
    EXPECT_EQ(j["points"].size(), 25u);
    EXPECT_LT(j["rms"]["x"].get<double>(), 0.005);
    EXPECT_EQ(j["redundancy"], 2 * 24 - 6);
    EXPECT_EQ(j["units"]["target"], "mm");
    // About 0.02 mm per pixel.
    EXPECT_NEAR(j["scale"].get<double>(), 0.02, 0.0001);
    std::string const record = Slurp(dir / "trafo.txt");
    EXPECT_EQ(record.substr(0, 5), "    2") << record;

    // Limits of our own: nothing exceeds 1 mm.
    run = Invoke("fit " + Sample("scan_crosses.imo") + " " + Sample("reseau_5x5.res") + " --reject=1,1");
    // With these limits nothing is removed, and the fit still succeeds.
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out.find("Removed:"), std::string::npos);
}

TEST_F(TarvisCommand, FitRefusesWhatItCannotDo) {
    // Point files (.coo) have a Z column by default.
    Put("src.coo", "1 0 0 1\n2 10 0 1\n3 0 10 1\n99 5 5 1\n");
    Put("dst.coo", "1 100 100 7\n2 120 100 7\n3 100 120 7\n");
    // Three paired points make an affine transformation; 99 has no partner.
    Outcome run = Invoke("fit src.coo dst.coo --type affine --json");
    ASSERT_EQ(run.code, 0) << run.err;
    nlohmann::json const j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["points"][3]["status"], "unpaired");
    // The exact fit through three pairs makes the coefficient at index 1 equal to 2, up to
    // rounding.
    EXPECT_NEAR(j["coefficients"][1].get<double>(), 2.0, 1e-12);

    // Point 99 is unpaired, so only 3 pairs count, one short of the 4 a projective transformation
    // needs.
    run = Invoke("fit src.coo dst.coo --type projective");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("3 paired point(s), a projective transformation needs 4"), std::string::npos)
        << run.err;

    Put("other.coo", "7 0 0 0\n8 1 1 0\n");
    // The numbers 7 and 8 match none of 1, 2, 3 or 99.
    run = Invoke("fit src.coo other.coo");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("no point numbers in common"), std::string::npos);

    Put("bad.coo", "1 0 0 0\n2 ten 0 0\n");
    run = Invoke("fit bad.coo dst.coo");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("bad.coo:2: "), std::string::npos) << run.err;

    // An unknown type, a region with three values and a rejection limit of 0 are all refused as
    // command-line errors.
    EXPECT_EQ(Invoke("fit src.coo dst.coo --type conformal").code, 2);
    EXPECT_EQ(Invoke("fit src.coo dst.coo --region 1,2,3").code, 2);
    EXPECT_EQ(Invoke("fit src.coo dst.coo --reject=0,1").code, 2);
    std::string const before = Slurp(dir / "dst.coo");
    // Writing the result over an input file is refused before anything is written, which the byte
    // comparison confirms.
    EXPECT_EQ(Invoke("fit src.coo dst.coo --write dst.coo").code, 2);
    EXPECT_EQ(Slurp(dir / "dst.coo"), before);
}

TEST_F(TarvisCommand, UndistortRoundTrip) {
    std::string const cameras = Sample("Tarvis.cam");
    Outcome run = Invoke("undistort --camera-file " + cameras + " --camera 1 " + Sample("image_points.imo") +
                         " --output corrected.imo");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    run = Invoke("undistort --camera-file " + cameras + " --camera 1 --inverse corrected.imo");
    ASSERT_EQ(run.code, 0) << run.err;

    // Back where they started, to the digits the files hold.
    std::istringstream back(run.out), original(Slurp(Examples + "/image_points.imo"));
    std::string line;
    std::getline(original, line); // the comment
    int count = 0;
    unsigned int n1 = 0, n2 = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The loop stops at the first failed read of either stream, so a count of 4 means at least
    // four triples matched in both.
    while (original >> n1 >> x1 >> y1 && back >> n2 >> x2 >> y2) {
        EXPECT_EQ(n1, n2);
        // The tolerance allows for the digits the files keep.
        EXPECT_NEAR(x1, x2, 5e-4);
        EXPECT_NEAR(y1, y2, 5e-4);
        ++count;
    }
    EXPECT_EQ(count, 4);

    // Corrected points differ from the measured ones.
    EXPECT_NE(Slurp(dir / "corrected.imo").find("101"), std::string::npos);

    // An unknown camera number is a failed run, code 1, not a command-line error.
    run = Invoke("undistort --camera-file " + cameras + " --camera 9 " + Sample("image_points.imo"));
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("no camera 9"), std::string::npos) << run.err;
    Put("mine.imo", "1 2 3\n");
    // Output onto its own input is refused with code 2, and the file is left as it was.
    EXPECT_EQ(Invoke("undistort --camera-file " + cameras + " --camera 1 mine.imo -o mine.imo").code, 2);
    EXPECT_EQ(Slurp(dir / "mine.imo"), "1 2 3\n");
    // Without --camera-file the command line is incomplete.
    EXPECT_EQ(Invoke("undistort --camera 1 mine.imo").code, 2);
}

TEST_F(TarvisCommand, HelpAndVersion) {
    Outcome run = Invoke("--version");
    EXPECT_EQ(run.code, 0);
    // A prefix test: rfind with position 0 returns 0 only if the output starts with "tarvis ".
    EXPECT_EQ(run.out.rfind("tarvis ", 0), 0u) << run.out;
    run = Invoke("fit --help");
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("--reject"), std::string::npos);
    EXPECT_EQ(Invoke("").code, 2);
    EXPECT_EQ(Invoke("measure").code, 2);
    // Option values out of range say what is wanted.
    run = Invoke("rectify x.pro --photo 1 --pixel-size 0 -o x.tif");
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("--pixel-size: \"0\" is not a number greater than 0\n"), std::string::npos) << run.err;
    run = Invoke("mosaic x.pro --threads -1 -o x.tif");
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("--threads: \"-1\" is not a number of 0 or more\n"), std::string::npos) << run.err;
}

TEST_F(TarvisCommand, DefinesARectificationOnTheScannedFilmAndGeoreferencesTheAerialPhoto) {
    // The files are copied because reseau and define write into film.pro, and the samples must
    // stay unchanged.
    for (char const* name : {"film.pro", "film.jpg", "film_crosses.imo", "film_targets.imo", "reseau_5x5.res",
                             "aerial_targets.coo", "aerial.jpg", "aerial.points"})
        fs::copy_file(fs::path(Examples) / name, dir / name);
    // The reseau step runs first on the same photo of the same project; define then works on the
    // file it left.
    Outcome run = Invoke("reseau film.pro --photo 1 --crosses film_crosses.imo --type affine --limit 0");
    ASSERT_EQ(run.code, 0) << run.err;
    run = Invoke("define film.pro --photo 1 --image-points film_targets.imo --control aerial_targets.coo --reject "
                 "--region 265,367,1068,964 --name Ground --json");
    ASSERT_EQ(run.code, 0) << run.err;
    nlohmann::json const defined = nlohmann::json::parse(run.out);
    // The new transform gets id 1 in a project that had none for this photo.
    EXPECT_EQ(defined["transform"], 1);
    EXPECT_EQ(defined["fit"]["reject"], "snooping");
    EXPECT_LT(defined["fit"]["rms"]["total"].get<double>(), 0.2);
    EXPECT_EQ(defined["regionPoints"], 4);
    EXPECT_NE(Slurp(dir / "film.pro").find("\"Ground\""), std::string::npos);

    // Besides the image, georef writes a world file next to it, georef.tfw, and a point file whose
    // first line names the CRS.
    run = Invoke("georef aerial.jpg --gcp aerial.points -o georef.tif --write-gcp out.points --json");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(nlohmann::json::parse(run.out)["crs"].get<bool>());
    EXPECT_TRUE(fs::exists(dir / "georef.tif"));
    EXPECT_TRUE(fs::exists(dir / "georef.tfw"));
    EXPECT_EQ(Slurp(dir / "out.points").rfind("#CRS: ", 0), 0u);

    // Lines fix the transform by themselves; the options of a fit go with control points.
    EXPECT_EQ(Invoke("define film.pro --photo 1 --image-points film_targets.imo --lines l.txt --type affine").code, 2);
    // Giving both --gcp and --points is refused with code 2.
    EXPECT_EQ(Invoke("georef aerial.jpg --gcp aerial.points --points film_targets.imo -o x.tif").code, 2);
}

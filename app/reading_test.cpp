// Runs the tarvis program on files a new user would hand it: numbers that are
// none, catalogues without records, open blocks, project files, and the
// distortion of an off-centre camera forth and back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string Slurp(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// code stays -1 when the program does not exit normally.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

class TarvisReading : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the process id and the test name, so parallel runs and tests never
        // share files.
        dir = fs::temp_directory_path() / ("tarvis_reading_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    Outcome Invoke(std::string const& args) const {
        // The arguments are pasted into the shell command unquoted, so names passed in args must
        // need no quoting. Standard output and standard error go to files in dir and are read
        // back.
        std::string const command =
            "cd '" + dir.string() + "' && '" + TARVIS_EXE + "' " + args + " > out.txt 2> err.txt";
        int const status = std::system(command.c_str());
        Outcome run;
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = Slurp(dir / "out.txt");
        run.err = Slurp(dir / "err.txt");
        return run;
    }

    void Put(std::string const& name, std::string const& text) const {
        // Binary mode writes each "\n" exactly as given, so the line numbers in the messages
        // match.
        std::ofstream(dir / name, std::ios::binary) << text;
    }

    fs::path dir;
};

bool Has(std::string const& text, std::string const& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(TarvisReading, NumbersThatAreNoneAreRefusedWithTheirLine) {
    Put("comma.coo", "1 1758.69 1793.95 0\n2 1758,69 1793.95 0\n");
    Outcome run = Invoke("check comma.coo");
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Has(run.err, "comma.coo:2: \"1758,69\" is not a number (ParserErrorInvalidNumber)"))
        << run.err;
    EXPECT_TRUE(Has(run.out, "comma.coo: point file, 1 points (with errors)")) << run.out;

    Put("wrap.imo", "1 10 20\n-5 11 21\n");
    run = Invoke("check wrap.imo");
    EXPECT_EQ(run.code, 1);
    // Point numbers run from 0 to 4294967294. Neither -5 nor 4294967297 may wrap into that range.
    EXPECT_TRUE(Has(run.err, "wrap.imo:2: \"-5\" is not a number from 0 to 4294967294")) << run.err;
    Put("big.imo", "1 10 20\n4294967297 11 21\n");
    run = Invoke("check big.imo");
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Has(run.err, "big.imo:2: \"4294967297\" is not")) << run.err;

    Put("inf.cam", "{ 1 152.1 0 0 1e400 0 0 \"x\" }\n");
    run = Invoke("check inf.cam");
    EXPECT_EQ(run.code, 1);
    // 1e400 is beyond the range of a double and is refused as a number.
    EXPECT_TRUE(Has(run.err, "inf.cam:1: \"1e400\" is not a number")) << run.err;

    // A wrong kind of token is said in words too.
    Put("word.cam", "{ 1 152.1 0 0 zero 0 0 \"x\" }\n");
    run = Invoke("check word.cam");
    EXPECT_TRUE(Has(run.err, "word.cam:1: expected a number, found \"zero\" (ParserErrorNotSpecifiedToken)"))
        << run.err;
}

TEST_F(TarvisReading, CheckVerdicts) {
    // Nothing of a camera in it: the skipped entry is a warning, the file a failure.
    Put("hello.cam", "hello world\n");
    Outcome run = Invoke("check hello.cam");
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Has(run.out, "hello.cam: camera file, 0 cameras (with errors)")) << run.out;
    EXPECT_TRUE(Has(run.err, "hello.cam:1: warning: unknown entry \"hello\" skipped")) << run.err;
    EXPECT_TRUE(Has(run.err, "hello.cam: holds no camera record")) << run.err;

    // Skipped entries beside good records only warn.
    Put("note.cam", "{ 1 152.1 0 0 0 0 0 \"x\" }\nNOTE 5\nEXTRA { 1 2 }\n");
    run = Invoke("check note.cam");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "note.cam: camera file, 1 cameras (2 warnings)")) << run.out;
    EXPECT_TRUE(Has(run.err, "note.cam:2: warning: unknown entry \"NOTE\" skipped")) << run.err;
    EXPECT_TRUE(Has(run.err, "note.cam:3: warning: unknown entry \"EXTRA\" skipped")) << run.err;

    // A reseau file that ends inside a cross, and one without crosses.
    Put("open.res", "\"open\" { -30 -30 30 30 } { 5 -30 30 -26.5 }\n{ 1 -20 20 1 }\n{ 2 -20 20 1\n");
    Put("bare.res", "\"bare\" { -30 -30 30 30 } { 5 -30 30 -26.5 }\n");
    run = Invoke("check open.res bare.res");
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Has(run.err, "open.res:3: file ends inside a block opened at line 3 (ParserStatusEOF)"))
        << run.err;
    EXPECT_TRUE(Has(run.out, "bare.res: reseau file, 0 crosses (with errors)")) << run.out;
    EXPECT_TRUE(Has(run.err, "bare.res: holds no cross record")) << run.err;

    // A camera record without its closing brace.
    Put("cut.cam", "; cameras\n{ 1 152.1 0 0 0 0 0 \"x\"\n");
    run = Invoke("check cut.cam");
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Has(run.err, "cut.cam:2: file ends inside a block opened at line 2")) << run.err;
}

TEST_F(TarvisReading, CheckReadsProjectFiles) {
    Put("site.pro", "VERSION 6.715\nRESEAUPATH \"reseau\"\n"
                    "PHOTO { PHOTOID { 7 \"p7.tif\" } RESEAUFILE \"four.res\" }\n"
                    "PHOTO { PHOTOID { 8 \"p8.jpg\" } }\n"
                    "NEWER { 1 2 }\n");
    Outcome run = Invoke("check site.pro");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "site.pro: project file, 2 photos, 0 orthophotos, 1 reseau path (2 warnings)"))
        << run.out;
    EXPECT_TRUE(Has(run.err, "site.pro:5: warning: unknown block skipped")) << run.err;
    EXPECT_TRUE(Has(run.err, "site.pro: warning: photo 7: reseau file \"four.res\" not found")) << run.err;

    Put("bad.pro", "VERSION 6.715\nPHOTO\n{\n    PHOTOID { 2 \"second.tif\" }\n    SCALE \"big\"\n}\n");
    run = Invoke("check bad.pro");
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Has(run.out, "bad.pro: project file, 1 photo, 0 orthophotos, 0 reseau paths (with errors)"))
        << run.out;
    EXPECT_TRUE(Has(run.err, "bad.pro:5: expected a number, found \"big\"")) << run.err;
}

TEST_F(TarvisReading, UndistortForthAndBackWithAnOffCentrePrincipalPoint) {
    // The principal point (1.5, -1.2) is off centre, and point 3 lies right on it.
    Put("strong.cam", "{ 1 152.1 1.5 -1.2 1e-6 1e-11 50 \"strong\" }\n");
    Put("measured.imo", "1 12.345 -45.678\n2 -88 61.25\n3 1.5 -1.2\n4 101.5 99.75\n5 -110 -110\n");
    Outcome run = Invoke("undistort --camera-file strong.cam --camera 1 measured.imo -o corrected.imo");
    ASSERT_EQ(run.code, 0) << run.err;
    run = Invoke("undistort --camera-file strong.cam --camera 1 --inverse corrected.imo");
    ASSERT_EQ(run.code, 0) << run.err;

    std::istringstream back(run.out), original(Slurp(dir / "measured.imo"));
    int count = 0;
    unsigned int n1 = 0, n2 = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The loop stops at the shorter stream. count == 5 then proves that every point came back.
    while (original >> n1 >> x1 >> y1 && back >> n2 >> x2 >> y2) {
        EXPECT_EQ(n1, n2);
        // Removing the distortion and adding it back must restore each coordinate to within 1e-9.
        EXPECT_NEAR(x1, x2, 1e-9) << n1;
        EXPECT_NEAR(y1, y2, 1e-9) << n1;
        ++count;
    }
    EXPECT_EQ(count, 5);
}

// Point input, pairing, the transformation record and the transform command.

#include "Commands.h"
#include "PointInput.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace tarvis;

// Each test gets a folder of its own under the system's temporary folder, created in SetUp and
// removed with all its files in TearDown, so no test sees another's files.
class PointInputFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the process id and the running test's name, so two processes
        // running the same test at once write to different folders.
        dir = fs::temp_directory_path() / ("tarvis_input_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes in binary mode, so "\r\n" and any other bytes reach the file as given. The temporary
    // stream is closed at the end of the statement, before the path is returned and read.
    std::string Put(std::string const& name, std::string const& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    // Only names a file in the test folder without creating it, for files that a command is to
    // write.
    std::string Path(std::string const& name) const { return (dir / name).string(); }

    // The classic locale keeps '.' as the decimal point whatever the global locale is. The newline
    // ends the record's last line as a written file would.
    static std::string Record(KaTrafo2d const& trafo) {
        std::ostringstream text;
        text.imbue(std::locale::classic());
        trafo.Write(text);
        text << '\n';
        return text.str();
    }

    fs::path dir;
};

// The exit code and both captured streams of one command run; code stays -1 until a run sets it.
struct Outcome {
    int code = -1;
    std::string out, err;
};

// Runs the fit command on string streams, so the tests can compare its output and messages as
// text.
Outcome Fit(FitOptions const& options) {
    std::ostringstream out, err;
    Outcome run;
    run.code = RunFit(options, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// The same for the transform command.
Outcome Transform(TransformOptions const& options) {
    std::ostringstream out, err;
    Outcome run;
    run.code = RunTransform(options, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

bool Contains(std::string const& text, std::string const& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

// A cell must be a number as a whole: a comma decimal, a second point, trailing letters, a sign
// pair or a leading space are refused. "1e400" overflows to infinity and is refused as not finite.
TEST(PointInputCells, NumbersAreWholeCells) {
    double v = 0.0;
    for (char const* good : {"1758.69", "+3", "-2e-3", ".5", "12"})
        EXPECT_TRUE(input::ParseNumber(good, v)) << good;
    EXPECT_TRUE(input::ParseNumber("-2e-3", v));
    EXPECT_EQ(v, -2e-3);
    for (char const* bad :
         {"1758,69", "12.5.3", "1e400", "nan", "inf", "-inf", "", "1.5x", "x1", "+-1", " 1"})
        EXPECT_FALSE(input::ParseNumber(bad, v)) << bad;

    unsigned int n = 0;
    // 4294967294 is the largest number taken, one below the reserved 4294967295; "+1" is refused
    // because only digits are allowed.
    EXPECT_TRUE(input::ParsePointNumber("4294967294", n));
    EXPECT_EQ(n, 4294967294u);
    // Negative, fractional, wrapping and the reserved number of the temporary measurement.
    for (char const* bad : {"-5", "4294967297", "4294967295", "1.0", "", "+1", "11a"})
        EXPECT_FALSE(input::ParsePointNumber(bad, n)) << bad;
}

TEST(PointInputTable, DelimitersQuotesAndFaults) {
    input::Table table;
    // The leading bytes and the "\r" line ends must not reach the cells: the first header cell
    // still reads "name", and " 10.5 " is trimmed to "10.5".
    std::istringstream semicolon("\xEF\xBB\xBFname;X;Y\r\n\r\nGCP_17; 10.5 ;20\r\n");
    ASSERT_TRUE(input::ReadTable(semicolon, table));
    EXPECT_EQ(table.delimiter, ';');
    EXPECT_EQ(table.header, (std::vector<std::string>{"name", "X", "Y"}));
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].line, 3);
    EXPECT_EQ(table.rows[0].cells, (std::vector<std::string>{"GCP_17", "10.5", "20"}));

    // A tab wins over the commas inside cells.
    std::istringstream tab("name;X,Y\tZ\nNorth, gate; 1\t2\n");
    ASSERT_TRUE(input::ReadTable(tab, table));
    EXPECT_EQ(table.delimiter, '\t');
    EXPECT_EQ(table.rows[0].cells, (std::vector<std::string>{"North, gate; 1", "2"}));

    std::istringstream quoted("name,X,Y\n\"North, gate \"\"A\"\"\",1,2\n7,1\n\"open,1,2\nq\"x,1,2\n8,3,4\n");
    // False because there are errors, yet the good rows are kept in table.rows.
    EXPECT_FALSE(input::ReadTable(quoted, table));
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0].cells[0], "North, gate \"A\"");
    EXPECT_EQ(table.rows[1].line, 6);
    ASSERT_EQ(table.errors.size(), 3u);
    EXPECT_EQ(table.errors[0].line, 3);
    EXPECT_EQ(table.errors[0].problem, "2 cells where the header has 3");
    EXPECT_EQ(table.errors[1].line, 4);
    EXPECT_EQ(table.errors[2].line, 5);

    // Only blank lines: there is no header, and a single error with the problem "is empty" is
    // recorded.
    std::istringstream empty("\n  \n");
    EXPECT_FALSE(input::ReadTable(empty, table));
    ASSERT_EQ(table.errors.size(), 1u);
    EXPECT_EQ(table.errors[0].problem, "is empty");
}

TEST_F(PointInputFiles, TablesAndNamesKeepTheirCellsAndLines) {
    // Names that are not numbers, a column of its own, and a comma decimal on line 4.
    std::string const csv = Put("gcp.csv", "Name,X,Y,Remark\n1001a,10,20,\"kerb, north\"\n"
                                           "GCP_17,11.25,21,\n1002,1758,69,5,kerb\n");
    PointFile file;
    std::ostringstream err;
    EXPECT_FALSE(ReadPoints(csv, "", file, err));
    EXPECT_EQ(err.str(), csv + ":4: 5 cells where the header has 4\n");
    ASSERT_EQ(file.points.Count(), 2);
    EXPECT_TRUE(file.named);
    EXPECT_FALSE(file.numbered);
    EXPECT_EQ(std::string(file.points.First()->GetName()), "1001a");
    EXPECT_EQ(file.lines, (std::vector<int>{2, 3}));

    // Written back: the same header, delimiter and other cells, the new coordinates.
    file.points.First()->x = 0.1;
    EXPECT_EQ(FormatPoints(file), "Name,X,Y,Remark\n1001a,0.1,20,\"kerb, north\"\nGCP_17,11.25,21,\n");

    // A ".txt" file, yet the header begins like a column title and holds semicolons, so it is read
    // as a table. With ';' as the delimiter "1758,69" stays one cell and is refused as a number.
    std::string const semi = Put("pts.txt", "#;X;Y\n1;1758,69;5\n2;12.5.3;6\n3;1;2\n");
    EXPECT_TRUE(IsDelimitedText(semi));
    err.str("");
    EXPECT_FALSE(ReadPoints(semi, "", file, err));
    EXPECT_EQ(err.str(),
              semi + ":2: X: \"1758,69\" is not a number\n" + semi + ":3: X: \"12.5.3\" is not a number\n");
    EXPECT_EQ(file.points.Count(), 1);
    EXPECT_TRUE(file.numbered);

    err.str("");
    EXPECT_FALSE(ReadPoints(Put("nox.csv", "number,Y,Y\n1,2,3\n"), "", file, err));
    EXPECT_TRUE(Contains(err.str(), ":1: the column Y is named twice")) << err.str();
    EXPECT_TRUE(Contains(err.str(), ":1: the header names no X column"));

    // Whitespace columns with a name column: one point per line, comments dropped.
    std::string const words = Put("named.imo", "; measured\n1001a 5 6 ! first\n\nGCP_17 7 8\nP9 x 1\n");
    err.str("");
    EXPECT_FALSE(ReadPoints(words, "name,X,Y", file, err));
    EXPECT_EQ(err.str(), words + ":5: \"x\" is not a number\n");
    EXPECT_EQ(file.layout, PointLayout::Words);
    EXPECT_EQ(file.lines, (std::vector<int>{2, 4}));
    file.points.Last()->y = -1.5;
    EXPECT_EQ(FormatPoints(file), "1001a 5 6\nGCP_17 7 -1.5\n");

    // The point format's own columns, read by the tokenizer, note the line of each point.
    std::string const coo = Put("p.coo", "; header\n\n11 1 2 3\n12 4 5 6\n\n13 7 8 9\n");
    err.str("");
    EXPECT_TRUE(ReadPoints(coo, "", file, err)) << err.str();
    EXPECT_EQ(file.layout, PointLayout::Columns);
    EXPECT_EQ(file.lines, (std::vector<int>{3, 4, 6}));
    EXPECT_EQ(file.points.Last()->z, 9.0);
}

TEST_F(PointInputFiles, FitRefusesRepeatedPointsOrTakesTheFirst) {
    FitOptions fit;
    fit.source = Put("src.imo", "10 0 0\n11 10 0\n12 0 10\n13 10 10\n11 55 55\n");
    fit.target = Put("dst.imo", "10 100 100\n11 120 100\n12 100 120\n13 120 120\n");
    fit.type = "affine";
    fit.json = true;
    Outcome run = Fit(fit);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Contains(run.err, fit.source + ":5: point 11 again (first on line 2)\n")) << run.err;
    EXPECT_TRUE(Contains(run.err, "1 repeated point(s)"));

    // Before, the second 11 was listed as used with a large residual.
    fit.first = true;
    run = Fit(fit);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(
        Contains(run.err, fit.source + ":5: note: point 11 again (first on line 2); the first is used"));
    nlohmann::json const j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["points"].size(), 4u);
    for (auto const& p : j["points"])
        EXPECT_NEAR(p["dx"].get<double>(), 0.0, 1e-9) << p;

    // A repeat in the target counts the same.
    fit.first = false;
    fit.source = Put("src2.imo", "10 0 0\n11 10 0\n12 0 10\n");
    fit.target = Put("dst2.imo", "10 100 100\n11 120 100\n12 100 120\n12 0 0\n");
    run = Fit(fit);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Contains(run.err, fit.target + ":4: point 12 again (first on line 3)")) << run.err;
}

TEST_F(PointInputFiles, FitTakesColumnsPerFileAndPairsByName) {
    // The target's Z column is read as such by default for .coo; before, it became
    // the number of the next point.
    FitOptions fit;
    // The expected 100 and 2 follow from target X = 100 + 2·x. Reading the ".coo" target as
    // number, X, Y, Z keeps the 5 in Z.
    fit.source = Put("scan.imo", "1 0 0\n2 10 0\n3 0 10\n4 10 10\n");
    fit.target = Put("ground.coo", "1 100 200 5\n2 120 200 5\n3 100 220 5\n4 120 220 5\n");
    fit.type = "affine";
    fit.json = true;
    Outcome run = Fit(fit);
    ASSERT_EQ(run.code, 0) << run.err;
    nlohmann::json j = nlohmann::json::parse(run.out);
    EXPECT_NEAR(j["coefficients"][0].get<double>(), 100.0, 1e-9);
    EXPECT_NEAR(j["coefficients"][1].get<double>(), 2.0, 1e-12);

    // Names in both files: a table and whitespace columns with their own option.
    fit.target =
        Put("ground.csv", "name,X,Y\nGCP_4,120,220\nGCP_1,100,200\nGCP_2,120,200\nGCP_3,100,220\nX9,0,0\n");
    fit.source = Put("scan.txt", "GCP_1 0 0\nGCP_2 10 0\nGCP_3 0 10\nGCP_4 10 10\n");
    fit.sourceColumns = "name,X,Y";
    run = Fit(fit);
    ASSERT_EQ(run.code, 0) << run.err;
    j = nlohmann::json::parse(run.out);
    // The expected 200 follows from target Y = 200 + 2·y.
    EXPECT_NEAR(j["coefficients"][3].get<double>(), 200.0, 1e-9);
    EXPECT_EQ(j["rms"]["points"], 4);

    // Names against numbers: the names are compared with the numbers' text.
    fit.sourceColumns.clear();
    fit.source = Put("scan.imo", "1 0 0\n2 10 0\n3 0 10\n4 10 10\n");
    // The source has numbers and no names, so the target's names "4", "1", "2" and "3" are
    // compared with the text of the source numbers.
    fit.target = Put("num.csv", "name,X,Y\n4,120,220\n1,100,200\n2,120,200\n3,100,220\n");
    run = Fit(fit);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NEAR(nlohmann::json::parse(run.out)["coefficients"][0].get<double>(), 100.0, 1e-9);

    // "A" matches none of the source numbers 1 to 4, so the fit fails with exit code 1.
    fit.target = Put("other.csv", "name,X,Y\nA,1,2\n");
    run = Fit(fit);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Contains(run.err, "no point names in common")) << run.err;
    // Bad column text is a usage error with exit code 2, unlike the data failure above.
    fit.targetColumns = "number,Q";
    EXPECT_EQ(Fit(fit).code, 2);
}

TEST_F(PointInputFiles, RecordsAreReadStrictlyAndKnownToCheck) {
    KaTrafo2d affine;
    affine.type = KaTrafo2DAffin;
    double const p[6] = {1000.5, 0.02, -0.0001, 2000.25, 0.0001, 0.02};
    std::copy(p, p + 6, affine.p);
    // The record is written and read back, and the values are compared exactly, so the text must
    // hold each coefficient to the last bit.
    std::string const path = Put("trafo.txt", Record(affine));
    KaTrafo2d read;
    std::ostringstream err;
    ASSERT_TRUE(ReadTransformationRecord(path, read, err)) << err.str();
    EXPECT_EQ(read.GetType(), KaTrafo2DAffin);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(read.p[i], p[i]);

    // Each bad record is paired with the message part it must produce. Kind 7 is unknown; an
    // affine with 4 values is cut short; a value after a Helmert's 4 coefficients is extra; "two"
    // is the second value and so coefficient p1; an empty file has no line number.
    struct Bad {
        char const* text;
        char const* message;
    } const bads[] = {
        {"    7\n 1 2 3 4\n", ":1: \"7\" is not a kind of transformation"},
        {"    2\n 1 2 3 4\n", ":2: the record ends after 4 of the 6 coefficients of an affine"},
        {"    1\n 1 2 3 4\n 5\n", ":3: \"5\" follows the 4 coefficients of the helmert transformation"},
        {"    1\n 1 two 3 4\n", ":2: coefficient p1: \"two\" is not a number"},
        {"", ": holds no transformation record"},
    };
    for (Bad const& bad : bads) {
        err.str("");
        EXPECT_FALSE(ReadTransformationRecord(Put("bad.txt", bad.text), read, err));
        EXPECT_TRUE(Contains(err.str(), bad.message)) << err.str();
    }

    // check knows the record and the table beside the kinds by extension.
    CheckOptions check;
    // The third file starts like an affine record but holds 2 coefficients, so it is neither
    // record nor table. check reports an unknown kind and exits with 1.
    check.files = {path, Put("gcp.csv", "name,X,Y\nA,1,2\nB,3,4\n"), Put("bad.txt", "    2\n 1 2\n")};
    std::ostringstream out;
    err.str("");
    EXPECT_EQ(RunCheck(check, out, err), 1);
    EXPECT_TRUE(Contains(out.str(), path + ": transformation record, affine (6 coefficients)\n"))
        << out.str();
    EXPECT_TRUE(Contains(out.str(), "gcp.csv: point table (comma-separated), 2 points\n"));
    EXPECT_TRUE(Contains(err.str(), "bad.txt: unknown file kind")) << err.str();
}

TEST_F(PointInputFiles, TransformAppliesRecordsAndTheirInverses) {
    KaTrafo2d helmert, affine, projective;
    helmert.type = KaTrafo2DHelmert;
    double const h[4] = {5000.0, 0.8, -300.0, 0.6};
    std::copy(h, h + 4, helmert.p);
    affine.type = KaTrafo2DAffin;
    double const a[6] = {1000.5, 0.02, -0.0003, 2000.25, 0.0002, -0.019}; // mirrored
    std::copy(a, a + 6, affine.p);
    projective.type = KaTrafo2DProjektiv;
    double const q[8] = {1.1, 0.1, 30.0, -0.05, 0.9, 40.0, 1e-4, -2e-4};
    std::copy(q, q + 8, projective.p);

    // The Z values 7, 8 and 9 must come through the transform unchanged.
    std::string const points = Put("pts.coo", "; survey\n1 100.5 200.25 7\n2 -50 80 8\n3 3000 -1500 9\n");
    // Each kind is applied forward into a file, then inverted back from that file to standard
    // output.
    for (KaTrafo2d const* trafo : {&helmert, &affine, &projective}) {
        TransformOptions forth;
        forth.record = Put("record.txt", Record(*trafo));
        forth.points = points;
        forth.output = Path("forth.coo");
        Outcome run = Transform(forth);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, "");

        PointFile moved;
        std::ostringstream err;
        ASSERT_TRUE(ReadPoints(forth.output, "", moved, err)) << err.str();
        ASSERT_EQ(moved.points.Count(), 3);
        // The expected position comes from the same transformation applied to the first point.
        double x = 100.5, y = 200.25;
        trafo->Transform(&x, &y);
        EXPECT_DOUBLE_EQ(moved.points.First()->x, x);
        EXPECT_DOUBLE_EQ(moved.points.First()->y, y);
        EXPECT_EQ(moved.points.First()->z, 7.0); // the columns are kept

        // The copy keeps the record. It reads the forward output, and with output cleared the
        // points go to standard output, which is saved as back.coo to be read again.
        TransformOptions back = forth;
        back.points = forth.output;
        back.output.clear();
        back.inverse = true;
        run = Transform(back);
        ASSERT_EQ(run.code, 0) << run.err;
        std::string const returned = Put("back.coo", run.out);
        ASSERT_TRUE(ReadPoints(returned, "", moved, err));
        KaPoint const* p = moved.points.First();
        for (auto [x0, y0] : {std::pair{100.5, 200.25}, std::pair{-50.0, 80.0}, std::pair{3000.0, -1500.0}}) {
            // The tolerance grows with the coordinate: for x0 = 3000 it is about 3e-6.
            EXPECT_NEAR(p->x, x0, 1e-9 * (1.0 + std::fabs(x0))) << trafo->GetTrafoName();
            EXPECT_NEAR(p->y, y0, 1e-9 * (1.0 + std::fabs(y0))) << trafo->GetTrafoName();
            p = p->Next();
        }
    }

    // A table keeps its header and its other cells.
    TransformOptions options;
    options.record = Put("record.txt", Record(helmert));
    options.points = Put("gcp.csv", "Name,X,Y,Note\nA,1,0,x\n");
    Outcome run = Transform(options);
    ASSERT_EQ(run.code, 0) << run.err;
    // The point (1, 0) lands on 5000 + 0.8 and -300 + 0.6. The Name and Note cells and the header
    // come back as they were.
    EXPECT_EQ(run.out, "Name,X,Y,Note\nA,5000.8,-299.4,x\n");

    // No inverse for the polynomial; nothing over an input file; a projective point
    // on the vanishing line is named and nothing is written.
    KaTrafo2d polynomial;
    polynomial.type = KaTrafo2DPolynomial;
    polynomial.p[1] = polynomial.p[12] = 1.0;
    options.record = Put("poly.txt", Record(polynomial));
    options.inverse = true;
    run = Transform(options);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Contains(run.err, "no closed inverse")) << run.err;
    options.inverse = false;
    // An output path equal to the input is refused as a usage error with code 2.
    options.output = options.points;
    EXPECT_EQ(Transform(options).code, 2);

    KaTrafo2d vanishing = projective;
    vanishing.p[6] = 0.01;
    vanishing.p[7] = 0.0; // w = 0 at X = -100
    options.record = Put("proj.txt", Record(vanishing));
    // Only point 2 lies on the vanishing line. One failing point stops the whole run, so not even
    // point 1 is written.
    options.points = Put("v.imo", "1 5 5\n2 -100 3\n");
    options.output = Path("v_out.imo");
    run = Transform(options);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Contains(run.err, "v.imo:2: point 2 cannot be transformed")) << run.err;
    EXPECT_FALSE(fs::exists(options.output));
}

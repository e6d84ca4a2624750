// tarvis construct on points of known geometry: each construction against its
// exact answer, the new points written and read back, and what is refused.

#include "ConstructCommand.h"

#include "Commands.h"
#include "ImagingTestUtil.h"
#include "PointInput.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <fstream>
#include <sstream>

using namespace tarvis;

namespace {

struct Outcome {
    int code = -1;
    std::string out, err;
};

Outcome Construct(ConstructOptions const& options) {
    std::ostringstream out, err;
    Outcome run;
    run.code = RunConstruct(options, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// The new points of a JSON result as (X, Y, Z).
std::vector<std::array<double, 3>> NewPoints(std::string const& text) {
    std::vector<std::array<double, 3>> points;
    nlohmann::json const result = nlohmann::json::parse(text);
    for (auto const& p : result.at("newPoints"))
        points.push_back({p.at("X").get<double>(), p.at("Y").get<double>(), p.at("Z").get<double>()});
    return points;
}

void ExpectPoint(std::array<double, 3> const& p, double x, double y, double z) {
    EXPECT_NEAR(p[0], x, 1e-9);
    EXPECT_NEAR(p[1], y, 1e-9);
    EXPECT_NEAR(p[2], z, 1e-9);
}

} // namespace

TEST(Construct, EachConstructionGivesItsExactPoints) {
    test::TempDir dir;
    std::string const points = dir.Path("wall.coo");
    {
        std::ofstream file(points);
        // 1-2-3 a rectangle's corners (slightly off at 3); 4, 5, 6 on a circle of
        // radius 5 about (100, 200, 10); 7-8 and 9-10 skew lines 2 apart in Z.
        file << "1 100 200 10\n2 112 200 10\n3 112.01 207 10\n"
                "4 105 200 10\n5 103 204 10\n6 96 203 10\n"
                "7 0 0 0\n8 10 0 0\n9 5 -5 2\n10 5 5 2\n";
    }
    ConstructOptions base;
    base.points = points;
    base.json = true;

    ConstructOptions rectangle = base;
    rectangle.rectangle = "1,2,3";
    Outcome run = Construct(rectangle);
    ASSERT_EQ(run.code, ExitOk) << run.err;
    // The second side made perpendicular to the first: the fourth corner lies
    // 7 above corner 1, and is numbered after the file's largest number.
    ExpectPoint(NewPoints(run.out).at(0), 100.0, 207.0, 10.0);
    EXPECT_EQ(nlohmann::json::parse(run.out).at("newPoints")[0].at("number"), 11);
    EXPECT_NEAR(nlohmann::json::parse(run.out).at("area").get<double>(), 12.0 * 7.0, 1e-9);

    ConstructOptions arc = base;
    arc.arc = "4,5,6";
    run = Construct(arc);
    ASSERT_EQ(run.code, ExitOk) << run.err;
    ExpectPoint(NewPoints(run.out).at(0), 100.0, 200.0, 10.0);
    EXPECT_NEAR(nlohmann::json::parse(run.out).at("radius").get<double>(), 5.0, 1e-9);

    ConstructOptions lines = base;
    lines.lines = "7,8,9,10";
    run = Construct(lines);
    ASSERT_EQ(run.code, ExitOk) << run.err;
    auto const closest = NewPoints(run.out);
    ASSERT_EQ(closest.size(), 3u);
    ExpectPoint(closest[0], 5.0, 0.0, 0.0);
    ExpectPoint(closest[1], 5.0, 0.0, 2.0);
    ExpectPoint(closest[2], 5.0, 0.0, 1.0);
    EXPECT_NEAR(nlohmann::json::parse(run.out).at("distance").get<double>(), 2.0, 1e-12);

    // The points 6 from point 7 and 8 from point 8, which lie 10 apart.
    ConstructOptions distances = base;
    distances.distances = "7,6,8,8";
    distances.number = 50;
    distances.output = dir.Path("new.coo");
    run = Construct(distances);
    ASSERT_EQ(run.code, ExitOk) << run.err;
    auto const cut = NewPoints(run.out);
    ASSERT_EQ(cut.size(), 2u);
    // A 6-8-10 triangle: x = 3.6, y = 4.8; right of 7 -> 8 is below the x axis.
    double const y = 4.8;
    ExpectPoint(cut[0], 3.6, -y, 0.0);
    ExpectPoint(cut[1], 3.6, y, 0.0);
    // The output file reads back as a point file with those numbers.
    PointFile written;
    std::ostringstream readErrors;
    ASSERT_TRUE(ReadPoints(distances.output, "", written, readErrors)) << readErrors.str();
    ASSERT_EQ(written.points.Count(), 2);
    EXPECT_EQ(written.points.First()->GetId(), 50u);
    EXPECT_NEAR(written.points.First()->y, -y, 1e-12);

    ConstructOptions ortho = base;
    ortho.ortho = "1,5";
    run = Construct(ortho);
    ASSERT_EQ(run.code, ExitOk) << run.err;
    ExpectPoint(NewPoints(run.out).at(0), 100.0, 204.0, 10.0);
}

TEST(Construct, RefusesWhatCannotBeConstructed) {
    test::TempDir dir;
    std::string const points = dir.Path("p.coo");
    {
        std::ofstream file(points);
        file << "1 0 0 0\n2 10 0 0\n3 3 4 0\n4 20 0 0\n3 3 5 0\n";
    }
    auto refused = [&](auto set, int code, std::string const& message) {
        ConstructOptions options;
        options.points = points;
        set(options);
        Outcome const run = Construct(options);
        EXPECT_EQ(run.code, code) << message;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    };
    refused([](ConstructOptions& o) { o.rectangle = "1,2,4"; }, ExitFailed,
            "do not form a right angle at 2: it is 180.0000 degrees");
    refused([](ConstructOptions& o) { o.arc = "1,2,4"; }, ExitFailed, "lie on one line");
    refused([](ConstructOptions& o) { o.distances = "1,2,2,3"; }, ExitFailed,
            "no point is 2 from 1 and 3 from 2");
    refused([](ConstructOptions& o) { o.ortho = "1,9"; }, ExitFailed, "p.coo: no point 9");
    refused([](ConstructOptions& o) { o.ortho = "1,3"; }, ExitFailed,
            "p.coo:5: point 3 again (first on line 3)");
    refused([](ConstructOptions& o) { o.lines = "1,2,4"; }, ExitUsage, "--lines: 4 values are needed");
    refused([](ConstructOptions& o) { o.distances = "1,-2,2,3"; }, ExitUsage, "\"-2\" is not a distance");
    refused(
        [](ConstructOptions& o) {
            o.ortho = "1,2";
            o.arc = "1,2,4";
        },
        ExitUsage, "one construction at a time");
    refused([](ConstructOptions&) {}, ExitUsage, "say what to construct");
    refused(
        [&](ConstructOptions& o) {
            o.ortho = "1,2";
            o.output = points;
        },
        ExitUsage, "will not overwrite an input file");
}

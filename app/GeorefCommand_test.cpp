#include "GeorefCommand.h"

#include "Commands.h"
#include "GcpFile.h"
#include "ImagingTestUtil.h"
#include "RasterWriter.h"

#include <fmt/format.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace tarvis;
using nlohmann::json;

namespace {

void Write(std::string const& path, std::string const& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A map from pixel positions (column, row; rows downwards) to map coordinates
// in a national grid: y runs north, so rows run against it.
struct Map {
    Homography local; // (column, -row) -> map less the offset
    double east = 0.0, north = 0.0;
    std::array<double, 2> operator()(double column, double row) const {
        std::array<double, 2> m{};
        local.Apply(column, -row, &m[0], &m[1]);
        return {m[0] + east, m[1] + north};
    }
    // The pixel position of a map point.
    std::array<double, 2> Pixel(double x, double y) const {
        std::array<double, 2> p{};
        local.Inverse()->Apply(x - east, y - north, &p[0], &p[1]);
        return {p[0], -p[1]};
    }
};

// An image whose every pixel differs from its neighbours; 0 stays free for the
// output's empty pixels.
int Sample(int c, int r) {
    return 1 + (c * 7 + r * 13) % 251;
}

class GeorefCommandTest : public ::testing::Test {
protected:
    void SetUp() override { GDALAllRegister(); }

    std::string image(int width, int height) {
        Raster const r = test::MakeRaster(width, height, 1, SampleType::UInt8, [](int c, int row, int) { return Sample(c, row); });
        std::string const path = dir.Path("photo.tif");
        std::string error;
        EXPECT_TRUE(WriteRasterFile(r, path, {}, &error)) << error;
        return path;
    }

    // Point files of the given pixel positions and where map puts them.
    void points(Map const& map, std::vector<std::array<double, 2>> const& pixels) {
        std::string imo, coo;
        for (size_t i = 0; i < pixels.size(); ++i) {
            auto const m = map(pixels[i][0], pixels[i][1]);
            imo += fmt::format("{} {:.17g} {:.17g}\n", i + 1, pixels[i][0], pixels[i][1]);
            coo += fmt::format("{} {:.17g} {:.17g} 0\n", i + 1, m[0], m[1]);
        }
        Write(dir.Path("points.imo"), imo);
        Write(dir.Path("control.coo"), coo);
    }

    GeorefOptions options() const {
        GeorefOptions o;
        o.image = dir.Path("photo.tif");
        o.points = dir.Path("points.imo");
        o.control = dir.Path("control.coo");
        o.output = dir.Path("out.tif");
        o.json = true;
        return o;
    }

    int georef(GeorefOptions const& o, json* report = nullptr) {
        std::ostringstream out;
        err.str("");
        int const code = RunGeoref(o, out, err);
        if (report && code == ExitOk)
            *report = json::parse(out.str());
        return code;
    }

    // Every output pixel whose centre maps clearly inside an input pixel holds
    // that pixel's value (nearest neighbour); returns how many were checked.
    int expectResampled(Map const& map, int width, int height) {
        Raster out;
        std::string error;
        EXPECT_TRUE(ReadRasterFile(dir.Path("out.tif"), &out, &error)) << error;
        GDALDatasetUniquePtr data(GDALDataset::Open(dir.Path("out.tif").c_str(), GDAL_OF_RASTER));
        double g[6] = {};
        EXPECT_EQ(data->GetGeoTransform(g), CE_None);
        int checked = 0;
        for (int r = 0; r < out.Height(); r += 3)
            for (int c = 0; c < out.Width(); c += 3) {
                double const x = g[0] + (c + 0.5) * g[1], y = g[3] + (r + 0.5) * g[5];
                auto const [column, row] = map.Pixel(x, y);
                bool const inside = column > 0.0 && row > 0.0 && column < width && row < height;
                double const fc = column - std::floor(column), fr = row - std::floor(row);
                if (!inside || fc < 0.01 || fc > 0.99 || fr < 0.01 || fr > 0.99)
                    continue;
                EXPECT_EQ(out.At(c, r, 0), Sample(static_cast<int>(column), static_cast<int>(row)))
                    << c << ", " << r;
                ++checked;
            }
        return checked;
    }

    test::TempDir dir;
    std::ostringstream err;
};

// A projective map of about half a map unit a pixel, moved into a national grid.
Map Perspective() {
    Map m;
    m.local.m = {0.52, 0.08, 3.0, -0.05, 0.47, 7.0, 2e-3, -1e-3, 1.0};
    m.east = 512000.0;
    m.north = 5403000.0;
    return m;
}

std::vector<std::array<double, 2>> const Spread{{10, 8}, {150, 12}, {148, 110}, {12, 105}, {80, 60},
                                                {40, 90}, {120, 35}, {70, 15}};

} // namespace

TEST_F(GeorefCommandTest, WritesTheImageThroughAKnownProjectiveMap) {
    image(160, 120);
    Map const map = Perspective();
    points(map, Spread);
    GeorefOptions o = options();
    o.resampling = "nearest";
    o.crs = "EPSG:25832";
    o.writeGcp = dir.Path("out.points");
    json r;
    ASSERT_EQ(georef(o, &r), ExitOk) << err.str();
    EXPECT_LT(r["fit"]["rms"]["total"].get<double>(), 1e-6);
    EXPECT_TRUE(r["crs"].get<bool>());
    EXPECT_GT(expectResampled(map, 160, 120), 500);
    // The extent holds the image's corners.
    double const left = r["extent"][0], bottom = r["extent"][1], right = r["extent"][2], top = r["extent"][3];
    for (auto [c, row] : {std::pair{0.0, 0.0}, {160.0, 0.0}, {160.0, 120.0}, {0.0, 120.0}}) {
        auto const m = map(c, row);
        EXPECT_GE(m[0], left - 1e-6);
        EXPECT_LE(m[0], right + 1e-6);
        EXPECT_GE(m[1], bottom - 1e-6);
        EXPECT_LE(m[1], top + 1e-6);
    }

    // The points written as a .points file: map coordinates, then the column and
    // the row negated; they read back as they were.
    std::string const text = Read(dir.Path("out.points"));
    EXPECT_EQ(text.rfind("#CRS: ", 0), 0u);
    EXPECT_NE(text.find("\nmapX,mapY,sourceX,sourceY,enable\n"), std::string::npos);
    EXPECT_NE(text.find(",10,-8,1\n"), std::string::npos) << text;
    GcpFile gcp;
    ASSERT_TRUE(ReadGcpFile(dir.Path("out.points"), gcp, err)) << err.str();
    ASSERT_EQ(gcp.points.size(), Spread.size());
    EXPECT_NE(gcp.crs.find("25832"), std::string::npos);
    EXPECT_EQ(gcp.points[2].column, 148.0);
    EXPECT_EQ(gcp.points[2].row, 110.0);
    EXPECT_EQ(gcp.points[2].mapX, map(148, 110)[0]);

    // The same from the .points file, at a chosen pixel size.
    o = options();
    o.points.clear();
    o.control.clear();
    o.gcp = dir.Path("out.points");
    o.resampling = "nearest";
    o.pixelSize = 0.75;
    std::remove(dir.Path("out.tif").c_str());
    ASSERT_EQ(georef(o, &r), ExitOk) << err.str();
    EXPECT_EQ(r["pixelSize"], 0.75);
    EXPECT_GT(expectResampled(map, 160, 120), 200);
}

TEST_F(GeorefCommandTest, ReadsPointsFilesWithTheirRowSignDisabledRowsAndExtraColumns) {
    image(160, 120);
    Map const map = Perspective();
    // Columns in another order, residual columns as georeferencers write them,
    // a blunder switched off and a first line with the coordinate system.
    std::string text = "#CRS: EPSG:25832\nsourceX,sourceY,mapX,mapY,enable,dX,dY,residual\n";
    for (auto const& [c, row] : Spread) {
        auto const m = map(c, row);
        text += fmt::format("{},{},{:.17g},{:.17g},1,0,0,0\n", c, -row, m[0], m[1]);
    }
    text += "77,-77,512100,5403100,0,9,9,9\n";
    Write(dir.Path("in.points"), text);
    GeorefOptions o = options();
    o.points.clear();
    o.control.clear();
    o.gcp = dir.Path("in.points");
    o.resampling = "nearest";
    json r;
    ASSERT_EQ(georef(o, &r), ExitOk) << err.str();
    EXPECT_EQ(r["disabledLines"], json::array({11}));
    EXPECT_LT(r["fit"]["rms"]["total"].get<double>(), 1e-6);
    EXPECT_TRUE(r["crs"].get<bool>());
    EXPECT_GT(expectResampled(map, 160, 120), 500);

    // Bad files: every problem with its line.
    Write(dir.Path("bad.points"), "mapX,mapY,sourceX,sourceY,enable\n1,2,3,-4,1\n1,2,x,-4,1\n1,2,3,-4,yes\n1,2\n");
    GcpFile gcp;
    std::ostringstream messages;
    EXPECT_FALSE(ReadGcpFile(dir.Path("bad.points"), gcp, messages));
    std::string const bad = dir.Path("bad.points");
    EXPECT_EQ(messages.str(), bad + ":3: sourceX: \"x\" is not a number\n" + bad +
                                  ":4: enable: \"yes\" is neither 1 nor 0\n" + bad +
                                  ":5: 2 cells where the header has 5\n")
        << messages.str();
    Write(dir.Path("bad.points"), "mapX,mapY,sourceX\n1,2,3\n");
    messages.str("");
    EXPECT_FALSE(ReadGcpFile(dir.Path("bad.points"), gcp, messages));
    EXPECT_EQ(messages.str(), bad + ":1: the header names no sourceY column\n");
    o.gcp = bad;
    EXPECT_EQ(georef(o), ExitFailed);
}

TEST_F(GeorefCommandTest, TurnsALongImageByAQuarter) {
    // A strip 3000 pixels long whose rows run east: the output raster stands
    // upright, so its pixels map far along the image.
    image(3000, 12);
    Map map;
    map.local.m = {0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};
    map.east = 1000.0;
    map.north = 2000.0;
    points(map, {{5, 2}, {2990, 3}, {2995, 10}, {8, 11}, {1500, 6}});
    GeorefOptions o = options();
    o.type = "helmert";
    o.resampling = "nearest";
    json r;
    ASSERT_EQ(georef(o, &r), ExitOk) << err.str();
    EXPECT_EQ(r["width"], 12);
    EXPECT_EQ(r["height"], 3000);
    EXPECT_GT(expectResampled(map, 3000, 12), 1000);
}

TEST_F(GeorefCommandTest, RefusesBadInput) {
    image(160, 120);
    Map const map = Perspective();
    auto refused = [&](GeorefOptions const& o, std::string const& message, int code = ExitFailed) {
        EXPECT_EQ(georef(o), code) << message;
        EXPECT_NE(err.str().find(message), std::string::npos) << err.str();
        EXPECT_FALSE(std::filesystem::exists(dir.Path("out.tif"))) << message;
    };
    points(map, {Spread.begin(), Spread.begin() + 3});
    refused(options(), "3 paired point(s), a projective transformation needs 4");
    points(map, {{10, 10}, {50, 50}, {90, 90}, {110, 110}});
    refused(options(), "source points lie on one line");

    // The vanishing line of the map runs through the image.
    Map horizon;
    horizon.local.m = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, -0.008, 0.0, 1.0};
    points(horizon, {{5, 5}, {60, 8}, {55, 100}, {8, 110}, {30, 50}});
    refused(options(), "the vanishing line of the fitted projective transformation crosses the image");
    GeorefOptions o = options();
    o.type = "affine";
    EXPECT_EQ(georef(o), ExitOk) << err.str(); // an affine fit has no vanishing line
    std::remove(dir.Path("out.tif").c_str());

    points(map, Spread);
    o = options();
    o.output = o.image;
    EXPECT_EQ(georef(o), ExitUsage);
    o = options();
    o.control.clear();
    refused(o, "--points and --control: give both", ExitUsage);
    o = options();
    o.type = "polynomial";
    refused(o, "--type: \"polynomial\" is not one of projective, affine, helmert", ExitUsage);
    o = options();
    o.image = dir.Path("missing.tif");
    refused(o, "missing.tif");
    Write(dir.Path("points.imo"), "1 10 8\n2 150 1,2\n");
    refused(options(), "points.imo:2:");
}

/*
 * Tests the raster writer through GDAL. Written GeoTIFF, PNG and JPEG 2000 files and their world
 * files must read back with the same samples and georeferencing, and GeoTIFF bytes must not depend
 * on the thread count. Bad targets, cancels and a full disk must leave no file behind, and commit
 * false must defer the rename until CommitRasterFile. Each test writes into a TempDir whose
 * Files() lists what every step left.
 */
#include "RasterWriter.h"

#include "ImagingTestUtil.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

using namespace tarvis;
using tarvis::test::MakeRaster;
using tarvis::test::TempDir;

namespace {

GDALDatasetUniquePtr Open(std::string const& path) {
    // The drivers are registered first, because a test may open a file before any writer call has
    // set GDAL up.
    GDALAllRegister();
    return GDALDatasetUniquePtr(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
}

// The column step (0.048, 0.012) and the row step (0.012, -0.048) are perpendicular and equally
// long, so the pixels stay square.
GeoTransform Rotated() {
    // 0.05 units per pixel, turned, rows running south.
    return GeoTransform{{500000.0, 0.048, 0.012, 5400000.0, 0.012, -0.048}};
}

} // namespace

TEST(RasterWriter, GeoTiffAndWorldFilePlacePixelsAtTheirObjectCoordinates) {
    TempDir dir;
    // Columns 0 to 9 are fully transparent and the rest opaque, so the alpha band holds both
    // values; colour samples vary with column, row and band.
    Raster rgba = MakeRaster(300, 200, 4, SampleType::UInt8, [](int c, int r, int b) {
        return b == 3 ? (c < 10 ? 0 : 255) : (c * 7 + r * 3 + b * 50) % 256;
    });
    rgba.SetAlphaBand(3);
    WriteOptions o;
    o.geoTransform = Rotated();
    o.crs = "EPSG:25832";
    std::string error;
    WriteResult wr;
    ASSERT_TRUE(WriteRasterFile(rgba, dir.Path("ortho.tif"), o, &error, &wr)) << error;
    EXPECT_EQ(wr.worldFile, dir.Path("ortho.tfw"));
    // The list is sorted and holds no temporary names, which shows that both renames happened.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"ortho.tfw", "ortho.tif"}));

    auto ds = Open(dir.Path("ortho.tif"));
    ASSERT_TRUE(ds);
    double g[6];
    ASSERT_EQ(ds->GetGeoTransform(g), CE_None);
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(g[i], Rotated().g[static_cast<std::size_t>(i)]);
    ASSERT_TRUE(ds->GetSpatialRef());
    EXPECT_STREQ(ds->GetSpatialRef()->GetAuthorityCode(nullptr), "25832");
    EXPECT_EQ(ds->GetRasterCount(), 4);
    EXPECT_EQ(ds->GetRasterBand(4)->GetColorInterpretation(), GCI_AlphaBand);
    int bx = 0;
    int by = 0;
    ds->GetRasterBand(1)->GetBlockSize(&bx, &by);
    // 256 is the default tile size in WriteOptions, and the clamp to multiples of 16 keeps it.
    EXPECT_EQ(bx, 256);
    EXPECT_STREQ(ds->GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE"), "DEFLATE");
    Raster back;
    ASSERT_TRUE(ReadRasterFile(dir.Path("ortho.tif"), &back, &error)) << error;
    // DEFLATE with predictor 2 is lossless, so the samples read back equal.
    EXPECT_TRUE(back.SameSamples(rgba));
    EXPECT_EQ(back.AlphaBand(), 3);

    // The world file (read by GDAL beside a PNG) gives the same mapping: the
    // centre of pixel (c, r) at g(c + 0.5, r + 0.5).
    Raster gray16 = MakeRaster(40, 30, 1, SampleType::UInt16, [](int c, int r, int) { return 1000 * c + r; });
    WriteOptions noCrs = o;
    noCrs.crs.clear();
    ASSERT_TRUE(WriteRasterFile(gray16, dir.Path("small.png"), noCrs, &error, &wr)) << error;
    EXPECT_EQ(wr.worldFile, dir.Path("small.pgw"));
    auto png = Open(dir.Path("small.png"));
    ASSERT_TRUE(png);
    ASSERT_EQ(png->GetGeoTransform(g), CE_None);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(g[i], Rotated().g[static_cast<std::size_t>(i)], 1e-6);
    ASSERT_TRUE(ReadRasterFile(dir.Path("small.png"), &back, &error)) << error;
    EXPECT_EQ(back.Type(), SampleType::UInt16);
    EXPECT_TRUE(back.SameSamples(gray16));
    // The upper-case extension is matched as ".jpg", and the directory part is kept.
    EXPECT_EQ(WorldFileName("a/b.JPG"), "a/b.jgw");

    // JPEG 2000 keeps the coordinate system as GeoTIFF does.
    if (GetGDALDriverManager()->GetDriverByName("JP2OpenJPEG")) {
        Raster rgb = MakeRaster(64, 48, 3, SampleType::UInt8, [](int c, int r, int b) { return c + r + b; });
        // o still carries EPSG:25832, which a JPEG 2000 file can hold.
        ASSERT_TRUE(WriteRasterFile(rgb, dir.Path("ortho.jp2"), o, &error)) << error;
        auto jp2 = Open(dir.Path("ortho.jp2"));
        ASSERT_TRUE(jp2 && jp2->GetSpatialRef());
        EXPECT_STREQ(jp2->GetSpatialRef()->GetAuthorityCode(nullptr), "25832");
        ASSERT_EQ(jp2->GetGeoTransform(g), CE_None);
        EXPECT_NEAR(g[0], Rotated().g[0], 1e-6);
    }
}

TEST(RasterWriter, TheFileIsTheSameForEveryNumberOfThreadsAndShrinksWithTheLevel) {
    TempDir dir;
    Raster const noise = MakeRaster(1100, 700, 3, SampleType::UInt8, [](int c, int r, int b) {
        // The hash-like values keep the image hard to compress, so the file passes 100000 bytes
        // and the deflate level makes a visible difference.
        return static_cast<int>((c * 2654435761u + r * 40503u + b * 977u) >> 9 & 255) / 4 + c % 64;
    });
    // Each call writes a new file named by its threads and level, then reads back its bytes.
    auto bytes = [&](int threads, int level = 3) {
        WriteOptions o;
        o.threads = threads;
        o.deflateLevel = level;
        std::string error;
        std::string const path =
            dir.Path("t" + std::to_string(threads) + "-" + std::to_string(level) + ".tif");
        EXPECT_TRUE(WriteRasterFile(noise, path, o, &error)) << error;
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::string const one = bytes(1);
    EXPECT_GT(one.size(), 100000u);
    // The bytes are compared exactly across 1, 2 and 4 threads, so the compressed tiles must not
    // depend on which worker made them.
    EXPECT_EQ(bytes(2), one);
    EXPECT_EQ(bytes(4), one);
    // The level reaches the file.
    EXPECT_LT(bytes(2, 9).size(), bytes(2, 1).size());
}

TEST(RasterWriter, FailuresLeaveNothingAndKeepAnExistingFile) {
    TempDir dir;
    Raster img = MakeRaster(64, 64, 3, SampleType::UInt8, [](int c, int r, int b) { return c ^ r ^ b; });
    WriteOptions o;
    o.geoTransform = Rotated();
    std::string error;
    // The first four writes each fail before anything is created: a missing folder, the unknown
    // extension ".bmpx", a CRS GDAL does not know, and a CRS given for a PNG.
    EXPECT_FALSE(WriteRasterFile(img, dir.Path("missing/out.tif"), o, &error));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    EXPECT_FALSE(WriteRasterFile(img, dir.Path("out.bmpx"), o, &error));
    o.crs = "EPSG:999999";
    EXPECT_FALSE(WriteRasterFile(img, dir.Path("out.tif"), o, &error));
    EXPECT_NE(error.find("coordinate system"), std::string::npos) << error;
    o.crs = "EPSG:25832";
    EXPECT_FALSE(WriteRasterFile(img, dir.Path("out.png"), o, &error));
    EXPECT_NE(error.find("out.png: a PNG or JPEG file holds no coordinate system"), std::string::npos)
        << error;
    o.crs.clear();
    EXPECT_TRUE(dir.Files().empty());

    { std::ofstream(dir.Path("keep.tif")) << "old"; }
    // With 64 rows and tile 256, the single band of rows reports 1.0, which this callback refuses,
    // so the write is cancelled after its data is written but before the rename.
    o.progress = [](double f, std::string const&) { return f < 0.5; };
    EXPECT_FALSE(WriteRasterFile(img, dir.Path("keep.tif"), o, &error));
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"keep.tif"}));
    std::ifstream in(dir.Path("keep.tif"));
    std::string old;
    in >> old;
    EXPECT_EQ(old, "old");

    // Without commit the old file stays until the new one is committed; a
    // discarded write leaves nothing.
    o.progress = {};
    o.commit = false;
    WriteResult pending;
    ASSERT_TRUE(WriteRasterFile(img, dir.Path("keep.tif"), o, &error, &pending)) << error;
    // Still three bytes: the new file waits under its temporary name.
    EXPECT_EQ(std::filesystem::file_size(dir.Path("keep.tif")), 3u);
    EXPECT_EQ(dir.Files().size(), 3u); // keep.tif and the pending raster and world file
    ASSERT_TRUE(CommitRasterFile(&pending, &error)) << error;
    // Commit renamed both the raster and its world file, since o still carries the geotransform.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"keep.tfw", "keep.tif"}));
    EXPECT_GT(std::filesystem::file_size(dir.Path("keep.tif")), 3u);
    ASSERT_TRUE(WriteRasterFile(img, dir.Path("other.tif"), o, &error, &pending)) << error;
    // Discard removes the pending "other" files, so other.tif never appears.
    DiscardRasterFile(&pending);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"keep.tfw", "keep.tif"}));
}

TEST(RasterWriter, AFullDiskIsAnErrorAndLeavesNoFile) {
    // GDAL's compression workers do not survive a fork: the child starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    Raster noise = MakeRaster(512, 512, 3, SampleType::UInt8, [](int c, int r, int b) {
        return (c * 2654435761u + r * 40503u + b * 977u) >> 7 & 255;
    });
    std::string const path = dir.Path("full.tif");
    // A file size limit stands in for a full disk.
    auto writeWithLimit = [&] {
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        // 200000 bytes is below the uncompressed 512 x 512 x 3 = 786432 bytes, so the write must
        // hit the limit.
        rlimit const limit{200000, 200000};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        WriteOptions o;
        o.compression = Compression::None;
        bool const ok = WriteRasterFile(noise, path, o, &error);
        bool const left = !std::filesystem::is_empty(std::filesystem::path(path).parent_path());
        std::filesystem::remove_all(dir.Dir()); // the child's own folder; its destructor does not run
        // The exit code is 0 only when the write failed and the folder is empty; 1 means the write
        // wrongly succeeded, and 2 that a file was left.
        std::exit(ok ? 1 : left ? 2 : 0);
    };
    EXPECT_EXIT(writeWithLimit(), ::testing::ExitedWithCode(0), "");
}

/*
 * Tests for ImagingRekt and RectifyImage. Each fixture builds a project in a temporary folder
 * whose digital photos carry one transform mapping image coordinates to a plane, shifted by a
 * fixed object offset. It writes synthetic photo images, runs a rectification and reads the
 * written raster back with GDAL. The checks cover where targets land, which plane wins an overlap,
 * 16-bit output, and that each kind of bad input fails with its message while the folder and
 * project stay unchanged. A last test drives RectifyImage directly with a shift and a clipping
 * border.
 */
#include "ImagingRekt.h"

#include "ImagingTestUtil.h"
#include "measure/KaMeasure.h"
#include "model/KaOrthoPhoto.h"
#include "model/KaPhoto.h"
#include "project/KaProject.h"
#include "rekt/KaRektPlane.h"
#include "rekt/KaRektTrafo.h"
#include "runtime/KaRuntime.h"

#include <gdal_priv.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace tarvis;
using tarvis::test::DarkCentroid;
using tarvis::test::MakeRaster;
using tarvis::test::RenderTargets;
using tarvis::test::Target;
using tarvis::test::TempDir;

namespace {

class TestMeasure : public KaMeasure {
public:
    // KaVirtualProject is named in the initializer because a virtual base is initialized by the
    // most-derived class.
    explicit TestMeasure(KaProject* project) : KaVirtualProject(project), KaMeasure(project) {}
    using KaMeasure::operator=;
};

// Counts what reaches the progress router.
struct RouterSpy {
    long Show(void*) { return ++shows; }
    long Pos(void*) {
        // monotone stays true only while every router position read is at least the one before it.
        monotone = monotone && KaProgressBarRouter::GetProgressBarPos() >= last;
        last = KaProgressBarRouter::GetProgressBarPos();
        return ++positions;
    }
    long Hide(void*) { return ++hides; }
    int shows = 0;
    int positions = 0;
    int hides = 0;
    int last = 0;
    bool monotone = true;
};

// A 4x4 identity with x and y in column 4 (one-based SetElem), used as the transform matrix that
// shifts plane coordinates by the object offset.
KaMatrix Shift3d(double x, double y) {
    KaMatrix m(4, 4);
    m.SetIdent();
    m.SetElem(1, 4, x);
    m.SetElem(2, 4, y);
    return m;
}

// Image coordinates to plane coordinates: a perspective view of the plane.
Homography ImageToPlane() {
    Homography h;
    // The non-zero terms in the last row make this a true perspective rather than an affine map,
    // so rectification has to do the projective division.
    h.m = {0.95, -0.1, 6.0, 0.07, 1.02, -4.0, -2.0e-4, 1.0e-4, 1.0};
    return h;
}

// The transform adds this offset to plane coordinates, so a target at plane (x, y) is expected at
// object (x + ObjectX, y + ObjectY).
constexpr double ObjectX = 1000.0;
constexpr double ObjectY = 2000.0;
constexpr int PhotoW = 360;
constexpr int PhotoH = 280;

class ImagingRektTest : public ::testing::Test {
protected:
    void SetUp() override { project.SetProjectFilename(dir.Path("site.pro").c_str()); }

    // A digital photo named after its image file, with one active transform
    // numbered 1 whose valid region is the given pixel rectangle.
    KaPhoto* AddPhoto(unsigned int id, std::string const& image, Homography const& imageToPlane,
                      std::array<double, 4> region = {0, 0, PhotoW, PhotoH}) {
        auto* photo = new KaPhoto(id, String(image.c_str()));
        photo->SetType(KaPhotoDigital);
        photo->SetDigiRegion(KaRegion(0.0, 0.0, PhotoW, PhotoH));
        photo->SetFlag(PointFlagGuiCheckActive);
        auto* trafo = new KaRektTrafo;
        trafo->SetId(1);
        trafo->SetRektMat(imageToPlane.ToKaMatrix());
        trafo->SetTransMat(Shift3d(ObjectX, ObjectY));
        trafo->SetActive(true);
        photo->AddRektTrafo(trafo);
        KaPhoto* added = project.GetPhotoList().Add(photo);
        // A temporary plane supplies the photo's pixel-to-image matrix, kept in pixelToImage so
        // tests can go from photo pixels to image coordinates.
        KaRectPlane const probe(added, added->FirstRektTrafo());
        pixelToImage = *Homography::FromKaMatrix(probe.GetPixelToBikoMatrix());
        // The region rectangle's corners go in the order (x0,y0), (x1,y0), (x1,y1), (x0,y1); each
        // is mapped to image coordinates and stored as a border point numbered 1 to 4.
        double const xs[4] = {region[0], region[2], region[2], region[0]};
        double const ys[4] = {region[1], region[1], region[3], region[3]};
        for (int i = 0; i < 4; ++i) {
            double x = 0;
            double y = 0;
            pixelToImage.Apply(xs[i], ys[i], &x, &y);
            added->FirstRektTrafo()->GetRegion().GetPointList().Add(
                new KaPoint(static_cast<unsigned>(i + 1), x, y));
        }
        // Refreshes the region's bounds after its points were added.
        added->FirstRektTrafo()->GetRegion().UpdateMinMax();
        added->FirstRektTrafo()->SetRegionActive(true);
        return added;
    }
    void WritePhoto(std::string const& name, Raster const& raster) {
        std::string error;
        ASSERT_TRUE(WriteRasterFile(raster, dir.Path(name), {}, &error)) << error;
    }
    RectifyResult Run(std::string const& out, RectifySettings s = {}) {
        // An empty name leaves outputPath empty, so the raster stays in memory only. Each call
        // uses a fresh ImagingRekt over the whole project.
        s.outputPath = out.empty() ? "" : dir.Path(out);
        ImagingRekt rekt(&measure, s);
        rekt.BuildPlaneMosaik();
        return rekt.Rectify();
    }

    TempDir dir;
    KaProject project;
    TestMeasure measure{&project};
    Homography pixelToImage;
};

} // namespace

TEST_F(ImagingRektTest, RectifiedTargetsLieAtTheirObjectCoordinatesInTheGeoTiff) {
    std::vector<Target> targets;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            targets.push_back({40.3 + 70.0 * i, 35.7 + 75.0 * j});
    AddPhoto(1, "photos/one.tif", ImageToPlane());
    std::filesystem::create_directories(dir.Path("photos"));
    // The image is drawn through the same combined mapping that rectification inverts, so each
    // target should come back at its plane position.
    WritePhoto("photos/one.tif", RenderTargets(PhotoW, PhotoH, targets, 5.0, ImageToPlane() * pixelToImage));

    RouterSpy spy;
    // The previous links are kept and restored before any assertion, since a failing ASSERT
    // returns early and would leave the local spy registered.
    Link const oldShow = KaProgressBarRouter::RegisterShowProgressBarLnk(Link(&spy, &RouterSpy::Show));
    Link const oldPos = KaProgressBarRouter::RegisterSetProgressBarPosLnk(Link(&spy, &RouterSpy::Pos));
    Link const oldHide = KaProgressBarRouter::RegisterHideProgressBarLnk(Link(&spy, &RouterSpy::Hide));
    RectifySettings s;
    s.resampling = Resampling::Cubic;
    s.crs = "EPSG:31467";
    double lastFraction = 0.0;
    s.progress = [&](double f, std::string const&) {
        EXPECT_GE(f, lastFraction);
        lastFraction = f;
        return true;
    };
    RectifyResult const r = Run("ortho.tif", s);
    KaProgressBarRouter::RegisterShowProgressBarLnk(oldShow);
    KaProgressBarRouter::RegisterSetProgressBarPosLnk(oldPos);
    KaProgressBarRouter::RegisterHideProgressBarLnk(oldHide);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(spy.shows, 1);
    EXPECT_EQ(spy.hides, 1);
    EXPECT_GT(spy.positions, 3);
    EXPECT_TRUE(spy.monotone);
    EXPECT_DOUBLE_EQ(lastFraction, 1.0);
    EXPECT_TRUE(r.georefIsObject);
    EXPECT_EQ(r.bands, 1); // gray, nodata 0 outside
    EXPECT_EQ(r.worldFilePath, dir.Path("ortho.tfw"));

    // The file's georeferencing, read back by GDAL, finds every target.
    GDALAllRegister();
    GDALDatasetUniquePtr ds(GDALDataset::Open(dir.Path("ortho.tif").c_str(), GDAL_OF_RASTER));
    ASSERT_TRUE(ds);
    double g[6];
    ASSERT_EQ(ds->GetGeoTransform(g), CE_None);
    double inv[6];
    ASSERT_TRUE(GDALInvGeoTransform(g, inv));
    Raster ortho;
    std::string error;
    ASSERT_TRUE(ReadRasterFile(dir.Path("ortho.tif"), &ortho, &error)) << error;
    EXPECT_EQ(ortho.Width(), r.width);
    EXPECT_EQ(ortho.NoData(), 0);
    // Pixel size is the square root of the absolute determinant of the affine part; for example
    // g[1] = 0.5, g[5] = -0.5, g[2] = g[4] = 0 gives 0.5.
    double const pixelSize = std::sqrt(std::fabs(g[1] * g[5] - g[2] * g[4]));
    EXPECT_NEAR(pixelSize, r.pixelSize, 1e-9);
    for (Target const& t : targets) {
        double const X = t.x + ObjectX;
        double const Y = t.y + ObjectY;
        // The inverse geotransform turns object X, Y into a raster column and row.
        double const c = inv[0] + inv[1] * X + inv[2] * Y;
        double const row = inv[3] + inv[4] * X + inv[5] * Y;
        double cx = 0;
        double cy = 0;
        // A search window of 16 object units, converted to pixels; the dark centroid must lie
        // within 0.1 pixel of the predicted spot.
        ASSERT_TRUE(DarkCentroid(ortho, c, row, 16.0 / pixelSize, &cx, &cy));
        EXPECT_NEAR(cx, c, 0.1) << t.x << "," << t.y;
        EXPECT_NEAR(cy, row, 0.1) << t.x << "," << t.y;
    }

    // The world file says the same, for pixel centres.
    std::ifstream wf(dir.Path("ortho.tfw"));
    double w[6];
    for (double& v : w)
        wf >> v;
    // World file order is A, D, B, E, C, F. C and F are the centre of pixel (0, 0), the corner
    // origin plus half a pixel along both axes.
    EXPECT_NEAR(w[4], g[0] + 0.5 * g[1] + 0.5 * g[2], 1e-6);
    EXPECT_NEAR(w[5], g[3] + 0.5 * g[4] + 0.5 * g[5], 1e-6);
    EXPECT_DOUBLE_EQ(w[0], g[1]);
    EXPECT_DOUBLE_EQ(w[3], g[5]);

    // The orthophoto record maps its frame (y up) like the raster file.
    ASSERT_EQ(project.GetOrthoPhotoList().Count(), 1);
    KaOrthoPhoto const* rec = r.orthoPhoto;
    ASSERT_EQ(rec, project.GetOrthoPhotoList().First());
    EXPECT_EQ(rec->RektPlaneList().Count(), 1);
    EXPECT_DOUBLE_EQ(rec->GetDigiRegion().Width(), r.width);
    EXPECT_GT(rec->GetStatPixel(), 0);
    // Two corners and one inner point. Raster row r is frame y = height - r, and the record's
    // Transform must agree with the file's geotransform.
    for (auto [c, row] : {std::pair{0.0, 0.0},
                          {12.5, 40.25},
                          {static_cast<double>(r.width), static_cast<double>(r.height)}}) {
        KaPoint p(0, c, r.height - row, 0.0);
        ASSERT_TRUE(rec->Transform(&p));
        EXPECT_NEAR(p.x, g[0] + c * g[1] + row * g[2], 1e-6);
        EXPECT_NEAR(p.y, g[3] + c * g[4] + row * g[5], 1e-6);
    }
    // The x extent of a possibly rotated raster is |width·g[1]| + |height·g[2]|.
    EXPECT_NEAR(rec->GetObjectRegion().Width(), std::fabs(r.width * g[1]) + std::fabs(r.height * g[2]), 1e-6);
}

TEST_F(ImagingRektTest, FrontPlaneWinsTheOverlapAndUncoveredPixelsAreTransparent) {
    // Photo a covers pixels 20..220 x 20..200 and b covers 150..340 x 60..260, so they overlap in
    // 150..220 x 60..200. The images are constant, 60 + band and 180 + band.
    AddPhoto(1, "a.png", ImageToPlane(), {20, 20, 220, 200});
    AddPhoto(2, "b.png", ImageToPlane(), {150, 60, 340, 260});
    WritePhoto("a.png",
               MakeRaster(PhotoW, PhotoH, 3, SampleType::UInt8, [](int, int, int b) { return 60 + b; }));
    WritePhoto("b.png",
               MakeRaster(PhotoW, PhotoH, 3, SampleType::UInt8, [](int, int, int b) { return 180 + b; }));
    // Object points: inside a only, in both, inside b only, in neither.
    auto objectOf = [&](double u, double v) {
        double ix = 0, iy = 0, px = 0, py = 0;
        pixelToImage.Apply(u, v, &ix, &iy);
        ImageToPlane().Apply(ix, iy, &px, &py);
        return std::pair{px + ObjectX, py + ObjectY};
    };
    auto valueAt = [&](RectifyResult const& r, Raster const& out, std::pair<double, double> xy, int band) {
        double inv[6];
        double g[6];
        std::copy(r.geoTransform.g.begin(), r.geoTransform.g.end(), g);
        EXPECT_TRUE(GDALInvGeoTransform(g, inv));
        // Flooring the inverse geotransform gives the raster pixel that contains the object point.
        int const c = static_cast<int>(std::floor(inv[0] + inv[1] * xy.first + inv[2] * xy.second));
        int const row = static_cast<int>(std::floor(inv[3] + inv[4] * xy.first + inv[5] * xy.second));
        return out.At(c, row, band);
    };
    for (bool bFirst : {false, true}) {
        SCOPED_TRACE(bFirst);
        RectifySettings s;
        s.threads = 2;
        ImagingRekt rekt(&measure, s);
        ASSERT_TRUE(rekt.BuildPlaneMosaik());
        // Bringing the last plane to the front lets b win the overlap; in the default order a wins
        // (60).
        if (bFirst)
            rekt.TopPlane(rekt.GetMosaik().Last());
        RectifyResult const r = rekt.Rectify();
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.planes.size(), 2u);
        Raster const& out = *rekt.Output();
        EXPECT_EQ(valueAt(r, out, objectOf(60, 100), 0), 60);
        EXPECT_EQ(valueAt(r, out, objectOf(300, 220), 0), 180);
        EXPECT_EQ(valueAt(r, out, objectOf(190, 150), 0), bFirst ? 180 : 60);
        // Band 3 is alpha: 255 where a plane painted, and 0 at (40, 240), which lies outside both
        // regions. Band 0 there is nodata 0.
        EXPECT_EQ(valueAt(r, out, objectOf(190, 150), 3), 255);
        EXPECT_EQ(valueAt(r, out, objectOf(40, 240), 3), 0);
        EXPECT_EQ(valueAt(r, out, objectOf(40, 240), 0), 0);
        // Covered sum minus painted pixels is the overlap. The test expects the plane reported
        // second to lose exactly that overlap in both orders.
        EXPECT_EQ(r.planes[0].coveredPixels + r.planes[1].coveredPixels - r.pixels,
                  r.planes[1].coveredPixels - r.planes[1].paintedPixels);
        // The record's object extent is the raster's, whichever plane is first.
        KaRegion const& extent = r.orthoPhoto->GetObjectRegion();
        auto const& g = r.geoTransform.g;
        EXPECT_NEAR(extent.Left(), std::min(g[0], g[0] + r.width * g[1]), 1e-6);
        EXPECT_NEAR(extent.Top(), std::max(g[3], g[3] + r.height * g[5]), 1e-6);
        EXPECT_NEAR(extent.Width(), std::fabs(r.width * g[1]), 1e-6);
        EXPECT_NEAR(extent.Height(), std::fabs(r.height * g[5]), 1e-6);
    }
}

TEST_F(ImagingRektTest, SixteenBitPhotosGiveSixteenBitOrthophotos) {
    AddPhoto(1, "deep.tif", ImageToPlane());
    // Values run from 40000 up to 40000 + 50·359 + 279 = 58229. A maximum above 50000 shows the
    // samples were not reduced to 8 bits, and Nearest keeps source values unchanged.
    WritePhoto("deep.tif", MakeRaster(PhotoW, PhotoH, 1, SampleType::UInt16,
                                      [](int c, int r, int) { return 40000 + 50 * c + r; }));
    RectifySettings s;
    s.resampling = Resampling::Nearest;
    // The output name differs from the input deep.tif, so the overwrite check does not trip.
    RectifyResult const r = Run("deep.tif.out.tif", s);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.type, SampleType::UInt16);
    EXPECT_EQ(r.bitsPerPixel, 16);
    Raster back;
    std::string error;
    ASSERT_TRUE(ReadRasterFile(dir.Path("deep.tif.out.tif"), &back, &error)) << error;
    int big = 0;
    for (int row = 0; row < back.Height(); ++row)
        for (int c = 0; c < back.Width(); ++c)
            big = std::max(big, back.At(c, row, 0));
    EXPECT_GT(big, 50000);
}

TEST_F(ImagingRektTest, BadInputIsReportedAndWritesNothing) {
    WritePhoto("small.png",
               MakeRaster(PhotoW / 2, PhotoH / 2, 3, SampleType::UInt8, [](int, int, int) { return 9; }));
    WritePhoto("good.png", MakeRaster(PhotoW, PhotoH, 3, SampleType::UInt8, [](int, int, int) { return 9; }));
    // A snapshot of the folder. Every failure below must leave it and the project's orthophoto
    // list unchanged.
    auto const before = dir.Files();
    auto expectFailure = [&](std::string const& out, RectifySettings s, std::string const& part) {
        RectifyResult const r = Run(out, s);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(part), std::string::npos) << r.error;
        EXPECT_EQ(dir.Files(), before);
        EXPECT_EQ(project.GetOrthoPhotoList().Count(), 0);
    };

    KaPhoto* photo = AddPhoto(1, "absent.png", ImageToPlane());
    expectFailure("o.tif", {}, "absent.png: image of photo 1 not found (tried " + dir.Path("absent.png"));
    // Renaming the photo changes which file is read; small.png is half the 360 x 280 digitizing
    // region.
    photo->SetName("small.png");
    expectFailure("o.tif", {}, "smaller than the measured region of photo 1");
    photo->SetName("good.png");
    expectFailure("good.png", {}, "would overwrite an input");
    expectFailure("nowhere/o.tif", {}, "does not exist");
    RectifySettings limited;
    limited.maxPixels = 1000;
    expectFailure("o.tif", limited, "exceeds the limit of 1000 pixels");
    RectifySettings huge;
    // 1.2e13 pixels, beyond any memory.
    huge.size = {4000000, 3000000};
    expectFailure("o.tif", huge, "of memory available");
    RectifySettings cancel;
    // Cancels once progress reaches one half.
    cancel.progress = [](double f, std::string const&) { return f < 0.5; };
    expectFailure("o.tif", cancel, "cancelled");

    Homography flat;
    // Its second row is zero, so the mosaic has zero height.
    flat.m = {1, 0, 0, 0, 0, 0, 0, 0, 1}; // every point onto a line
    photo->FirstRektTrafo()->SetRektMat(flat.ToKaMatrix());
    expectFailure("o.tif", {}, "zero width or height");
    Homography singular;
    // The third column is zero, so the determinant is zero.
    singular.m = {1, 0, 0, 0, 1, 0, 1e-3, 1e-3, 0};
    photo->FirstRektTrafo()->SetRektMat(singular.ToKaMatrix());
    expectFailure("o.tif", {}, "photo 1 transform 1: the rectification matrix is singular");
    // Deactivating the only transform leaves no plane. It comes last so that the earlier matrix
    // cases still had a plane.
    photo->FirstRektTrafo()->SetActive(false);
    expectFailure("o.tif", {}, "no plane selected");
}

TEST(RectifyImage, OneImageThroughOneHomographyWithClipping) {
    TempDir dir;
    Raster const img =
        MakeRaster(100, 80, 3, SampleType::UInt8, [](int c, int r, int b) { return (c + r + b) % 256; });
    std::string error;
    ASSERT_TRUE(WriteRasterFile(img, dir.Path("in.jpg"), {}, &error)) << error;
    Homography shift;
    // Output pixel (c, r) reads image pixel (c + 10, r + 5).
    shift.m = {1, 0, 10, 0, 1, 5, 0, 0, 1};
    // A 40 x 30 border, so exactly 1200 output pixels are painted.
    std::vector<Vertex> const clip = {{0, 0}, {40, 0}, {40, 30}, {0, 30}};
    RectifySettings s;
    s.outputPath = dir.Path("out.tif");
    s.resampling = Resampling::Nearest;
    RectifyResult const r =
        RectifyImage(dir.Path("in.jpg"), shift, 60, 50, GeoTransform{{100, 2, 0, 300, 0, -2}}, s, &clip);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.pixels, 40 * 30);
    EXPECT_DOUBLE_EQ(r.pixelSize, 2.0);
    Raster back;
    ASSERT_TRUE(ReadRasterFile(dir.Path("out.tif"), &back, &error)) << error;
    Raster jpeg;
    ASSERT_TRUE(ReadRasterFile(dir.Path("in.jpg"), &jpeg, &error)) << error;
    // Compared against the decoded JPEG rather than img, since JPEG is lossy.
    EXPECT_EQ(back.At(3, 4, 1), jpeg.At(13, 9, 1));
    // Column 45 is outside the clip border, so alpha is 0.
    EXPECT_EQ(back.At(45, 4, 3), 0);

    Homography zero;
    zero.m = {0, 0, 0, 0, 0, 0, 0, 0, 1};
    // An all-zero linear part sends every output pixel to the image origin; the run must fail.
    EXPECT_FALSE(RectifyImage(dir.Path("in.jpg"), zero, 60, 50, std::nullopt, s).ok);
    s.outputPath = dir.Path("in.jpg");
    // Output and input are the same file.
    RectifyResult const same = RectifyImage(dir.Path("in.jpg"), shift, 60, 50, std::nullopt, s);
    EXPECT_NE(same.error.find("would overwrite an input"), std::string::npos) << same.error;
}

/*
 * Checks Resample and Paint against results worked out by hand or recomputed independently:
 * pixel-centre alignment, the exact input pixel nearest neighbour takes under a perspective,
 * target positions after rectification, area averaging on fine stripes, mosaic precedence with
 * coverages and nodata, 16-bit range and cancellation, and agreement of the vector paths with one
 * band at a time. The helpers build a fixed perspective, an allocated output with an optional
 * alpha band, and options with one worker by default, so most expected values come from a
 * single-threaded run.
 */
#include "Resampler.h"

#include "ImagingTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace tarvis;
using tarvis::test::DarkCentroid;
using tarvis::test::MakeRaster;
using tarvis::test::RenderTargets;
using tarvis::test::Target;

namespace {

// A perspective view: output (field) coordinates to input pixels.
Homography Perspective() {
    Homography h;
    // Row-major 3 x 3, as the nearest-neighbour test applies it: the small bottom-row terms make
    // the divisor w = 2e-4 x + 1.5e-4 y + 1 vary over the output, so the map is a true
    // perspective, not an affine one.
    h.m = {1.05, 0.12, 14.0, -0.08, 0.97, 9.0, 2.0e-4, 1.5e-4, 1.0};
    return h;
}

Raster Output(int w, int h, int bands, SampleType type, int alpha = -1) {
    Raster r;
    std::string error;
    EXPECT_TRUE(r.Allocate(w, h, bands, type, true, &error)) << error;
    // The default alpha of -1 is what the single-band and nodata cases pass for a raster without
    // an alpha band.
    r.SetAlphaBand(alpha);
    return r;
}

ResampleOptions With(Resampling k, int threads = 1) {
    ResampleOptions o;
    o.kernel = k;
    o.threads = threads;
    return o;
}

} // namespace

TEST(Resampler, PixelCentresMapToPixelCentres) {
    // Pixel (c, r) has its centre at (c + 0.5, r + 0.5). A ramp whose value
    // is 10 x at the centres, enlarged twice: output centre (c + 0.5) lies at
    // input x = (c + 0.5) / 2, so bilinear gives 5 (c + 0.5), exactly.
    Raster const ramp = MakeRaster(20, 4, 1, SampleType::UInt16, [](int c, int, int) { return 10 * c + 5; });
    Homography half;
    half.m = {0.5, 0, 0, 0, 0.5, 0, 0, 0, 1};
    Raster out = Output(40, 8, 1, SampleType::UInt16);
    std::string error;
    ASSERT_TRUE(Resample(ramp, half, &out, With(Resampling::Bilinear), &error)) << error;
    // Keeps clear of the ends, where samples fall outside the input centres and the repeated edge
    // pixel breaks the ramp: c = 0 maps to x = 0.25, before the first centre at 0.5, so it gets 5
    // rather than 2.5.
    for (int c = 2; c < 37; ++c)
        EXPECT_EQ(out.At(c, 3, 0), std::lround(5.0 * (c + 0.5))) << c;
    // The identity reproduces the input with every kernel.
    Raster const img = MakeRaster(9, 7, 3, SampleType::UInt8,
                                  [](int c, int r, int b) { return (c * 31 + r * 17 + b * 71) % 256; });
    for (Resampling k : {Resampling::Nearest, Resampling::Bilinear, Resampling::Cubic}) {
        Raster same = Output(9, 7, 3, SampleType::UInt8);
        // Identity puts every output centre on an input centre, where each kernel weights that
        // pixel 1 and its neighbours 0.
        ASSERT_TRUE(Resample(img, Homography::Identity(), &same, With(k), &error));
        EXPECT_TRUE(same.SameSamples(img)) << ResamplingName(k);
    }
}

TEST(Resampler, NearestTakesThePixelHoldingTheExactPosition) {
    // Every input pixel carries its own coordinates; the output shows which
    // one was taken, checked against the mapping in long double.
    Raster const coords = MakeRaster(300, 260, 3, SampleType::UInt16, [](int c, int r, int b) {
        return b == 0 ? c : b == 1 ? r : 7;
    });
    Homography const h = Perspective();
    Raster out = Output(240, 220, 4, SampleType::UInt16, 3);
    std::string error;
    ASSERT_TRUE(Resample(coords, h, &out, With(Resampling::Nearest, 2), &error)) << error;
    int checked = 0;
    for (int r = 0; r < out.Height(); ++r)
        for (int c = 0; c < out.Width(); ++c) {
            long double const x = c + 0.5L;
            long double const y = r + 0.5L;
            // The map recomputed in long double, so the test does not share the resampler's
            // rounding.
            long double const w = h.m[6] * x + h.m[7] * y + h.m[8];
            long double const u = (h.m[0] * x + h.m[1] * y + h.m[2]) / w;
            long double const v = (h.m[3] * x + h.m[4] * y + h.m[5]) / w;
            bool const inside = u >= 0 && u < 300 && v >= 0 && v < 260;
            // Within 1e-9 of a pixel edge the floor can go either way under float rounding, so
            // such pixels are skipped rather than judged.
            if (std::fabs(u - std::round(u)) < 1e-9 || std::fabs(v - std::round(v)) < 1e-9)
                continue; // on a pixel edge
            // Alpha must be nonzero exactly where the mapped centre falls inside [0, 300) x [0,
            // 260).
            ASSERT_EQ(out.At(c, r, 3) != 0, inside) << c << "," << r;
            if (!inside)
                continue;
            ASSERT_EQ(out.At(c, r, 0), static_cast<int>(std::floor(u))) << c << "," << r;
            ASSERT_EQ(out.At(c, r, 1), static_cast<int>(std::floor(v))) << c << "," << r;
            ++checked;
        }
    // Of 240 x 220 = 52800 pixels, over 40000 must have been checked, so skipping edges or outside
    // pixels cannot hide a failure.
    EXPECT_GT(checked, 40000);
}

TEST(Resampler, RectifiedTargetsLieWhereTheHomographyPutsThem) {
    // Targets on a plane, photographed in perspective, rectified back.
    std::vector<Target> targets;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 5; ++i)
            targets.push_back({30.3 + 45.0 * i + 0.37 * j, 28.6 + 47.0 * j + 0.21 * i});
    Homography const fieldToPhoto = Perspective();
    Homography const photoToField = *fieldToPhoto.Inverse();
    Raster const photo = RenderTargets(320, 280, targets, 4.0, photoToField);
    std::string error;
    for (Resampling k : {Resampling::Nearest, Resampling::Bilinear, Resampling::Cubic}) {
        SCOPED_TRACE(ResamplingName(k));
        Raster out = Output(250, 200, 2, SampleType::UInt8, 1);
        ASSERT_TRUE(Resample(photo, fieldToPhoto, &out, With(k), &error)) << error;
        double worst = 0.0;
        double diff = 0.0;
        int n = 0;
        for (Target const& t : targets) {
            double cx = 0;
            double cy = 0;
            // The measured centroid of each dark target in the output must sit at its field
            // position.
            ASSERT_TRUE(DarkCentroid(out, t.x, t.y, 14.0, &cx, &cy));
            worst = std::max(worst, std::hypot(cx - t.x, cy - t.y));
        }
        for (int r = 0; r < out.Height(); ++r)
            for (int c = 0; c < out.Width(); ++c)
                if (out.At(c, r, 1) != 0) {
                    // Mean absolute error against the ideal field at each painted pixel centre,
                    // alpha nonzero.
                    diff += std::fabs(out.At(c, r, 0) -
                                      tarvis::test::TargetField(targets, 4.0, c + 0.5, r + 0.5));
                    ++n;
                }
        // Nearest gets looser bounds since it snaps to whole input pixels.
        EXPECT_LT(worst, k == Resampling::Nearest ? 0.25 : 0.1);
        EXPECT_LT(diff / n, k == Resampling::Nearest ? 6.0 : 2.0);
    }
}

TEST(Resampler, AreaAveragingStopsAliasingWhenDownsampling) {
    // Stripes two pixels wide, reduced by 4 (and turned a little): without
    // averaging the output shows moiré, with it an even middle gray.
    Raster const stripes =
        MakeRaster(800, 800, 1, SampleType::UInt8, [](int c, int, int) { return (c / 2) % 2 ? 255 : 0; });
    Homography h;
    double const a = 0.05;
    // A scale of 4 makes each output pixel one full stripe period wide; bilinear then samples one
    // phase that drifts with the slight rotation, while averaging takes n = ceil(4) = 4 positions
    // per axis over the whole period, giving a gray near 127.
    h.m = {4 * std::cos(a), -4 * std::sin(a), 20, 4 * std::sin(a), 4 * std::cos(a), 10, 0, 0, 1};
    auto spread = [&](bool antialias) {
        Raster out = Output(180, 180, 1, SampleType::UInt8);
        ResampleOptions o = With(Resampling::Bilinear);
        o.antialias = antialias;
        std::string error;
        EXPECT_TRUE(Resample(stripes, h, &out, o, &error)) << error;
        int lo = 255;
        int hi = 0;
        // A 10-pixel margin keeps the measurement away from the output edges.
        for (int r = 10; r < 170; ++r)
            for (int c = 10; c < 170; ++c) {
                lo = std::min(lo, out.At(c, r, 0));
                hi = std::max(hi, out.At(c, r, 0));
            }
        return hi - lo;
    };
    EXPECT_GT(spread(false), 150);
    EXPECT_LT(spread(true), 40);
}

TEST(Resampler, MosaicPrecedenceTransparencyAndThreadIndependence) {
    Raster const front =
        MakeRaster(60, 60, 3, SampleType::UInt8, [](int c, int r, int b) { return 100 + b + (c + r) % 3; });
    Raster const back = MakeRaster(60, 60, 3, SampleType::UInt8, [](int, int, int b) { return 200 + b; });
    // By pixel centres, left covers columns 2 to 29 and rows 2 to 39; right covers columns 20 to
    // 59 and rows 5 to 44.
    Coverage const left = Coverage::FromBorder({{2, 2}, {30, 2}, {30, 40}, {2, 40}}, 64, 48);
    Coverage const right = Coverage::FromBorder({{20, 45}, {60, 45}, {60, 5}, {20, 5}}, 64, 48);
    Homography shift;
    shift.m = {0.93, 0.02, 1.3, -0.01, 0.97, 0.7, 1e-4, 0, 1};
    std::vector<PaintSource> sources = {{&front, shift, &left}, {&back, shift, &right}};

    Raster one = Output(64, 48, 4, SampleType::UInt8, 3);
    std::string error;
    ResampleOptions o = With(Resampling::Cubic, 1);
    o.antialias = true;
    PaintStats stats;
    ASSERT_TRUE(Paint(sources, &one, o, &error, &stats)) << error;
    // Both coverages hold this pixel, so the front plane wins; its value is 100 + (c + r) % 3, and
    // cubic mixes neighbours, hence the tolerance.
    EXPECT_NEAR(one.At(25, 20, 0), 101, 3); // overlap: the front plane
    // The back plane is constant per band, so every kernel gives exactly 200.
    EXPECT_EQ(one.At(40, 20, 0), 200);      // only the back plane
    EXPECT_EQ(one.At(40, 20, 3), 255);
    // Row 44 is below left and column 10 is left of right: unpainted, alpha 0 and colour 0.
    EXPECT_EQ(one.At(10, 44, 3), 0); // neither
    EXPECT_EQ(one.At(10, 44, 0), 0);
    // The overlap, columns 20 to 29 by rows 5 to 39, is 10 x 35 pixels and counts once.
    EXPECT_EQ(stats.paintedPixels, left.Count() + right.Count() - 10 * 35);

    for (int threads : {2, 3, 7}) {
        Raster many = Output(64, 48, 4, SampleType::UInt8, 3);
        o.threads = threads;
        // Other worker counts and a different band height must give the same bytes as the
        // single-threaded run with 16 rows per band.
        o.rowsPerBand = 5;
        ASSERT_TRUE(Paint(sources, &many, o, &error)) << error;
        EXPECT_TRUE(many.SameSamples(one)) << threads << " threads";
    }

    // One band without alpha: nodata 0 outside, painted zeros raised to 1.
    Raster const dark =
        MakeRaster(60, 60, 1, SampleType::UInt8, [](int c, int, int) { return c < 30 ? 0 : 90; });
    Raster gray = Output(64, 48, 1, SampleType::UInt8);
    gray.SetNoData(0);
    ASSERT_TRUE(Paint({{&dark, Homography::Identity(), &left}}, &gray, With(Resampling::Nearest), &error));
    // (5, 5) is painted with 0, which equals nodata, so it moves one step up to 1.
    EXPECT_EQ(gray.At(5, 5, 0), 1);
    // (1, 1) lies left of column 2, outside left, and keeps nodata.
    EXPECT_EQ(gray.At(1, 1, 0), 0);
}

TEST(Resampler, SixteenBitSamplesKeepTheirRangeAndCancelStops) {
    Raster const ramp =
        MakeRaster(256, 16, 1, SampleType::UInt16, [](int c, int, int) { return 256 * c + 128; });
    Homography shift;
    // A shift of half a pixel: output centre c + 0.5 maps to c + 1.0, midway between input
    // centres, so bilinear gives (256c + 128 + 256(c + 1) + 128) / 2 = 256c + 256.
    shift.m = {1, 0, 0.5, 0, 1, 0, 0, 0, 1};
    Raster out = Output(250, 16, 1, SampleType::UInt16);
    std::string error;
    ASSERT_TRUE(Resample(ramp, shift, &out, With(Resampling::Bilinear), &error));
    EXPECT_EQ(out.At(100, 8, 0), 256 * 100 + 256);
    EXPECT_EQ(out.At(254 - 5, 3, 0), 256 * 249 + 256);

    Raster eight = Output(250, 16, 1, SampleType::UInt8);
    // 16-bit input into an 8-bit output is refused, and the error names the 16-bit type.
    EXPECT_FALSE(Resample(ramp, shift, &eight, With(Resampling::Bilinear), &error));
    EXPECT_NE(error.find("16-bit"), std::string::npos) << error;

    for (int threads : {1, 2}) {
        ResampleOptions o = With(Resampling::Cubic, threads);
        o.rowsPerBand = 1;
        o.progress = [](double, std::string const&) { return false; };
        EXPECT_FALSE(Resample(ramp, shift, &out, o, &error));
        // Progress returns false on every call; the message is progressMessage, by default
        // resampling, followed by cancelled.
        EXPECT_EQ(error, "resampling cancelled");
    }
}

TEST(Resampler, VectorPathsAgreeWithTheBandByBandPath) {
    // Three and four bands of 8 and 16 bits take vector paths; one band at a
    // time takes the plain path. A perspective that runs over the image edges
    // reaches the clamped borders as well as the inside.
    Homography h;
    // Negative offsets and the perspective push parts of the output past the image edges,
    // exercising the repeated edge pixels.
    h.m = {1.07, 0.09, -3.0, -0.06, 1.02, -2.0, 3.0e-4, -2.0e-4, 1.0};
    auto value = [](SampleType type) {
        return [type](int c, int r, int b) {
            int const v = (c * 37 + r * 91 + b * 53 + (c * r) % 17) % 256;
            return type == SampleType::UInt8 ? v : v * 257 - 128 * b;
        };
    };
    std::string error;
    for (SampleType type : {SampleType::UInt8, SampleType::UInt16})
        for (int bands : {3, 4})
            for (Resampling k : {Resampling::Nearest, Resampling::Bilinear, Resampling::Cubic}) {
                Raster img = MakeRaster(41, 33, bands, type, value(type));
                img.SetAlphaBand(bands == 4 ? 3 : -1);
                // The output always has an alpha band 3, so a 3-band input gets full opacity there
                // and a 4-band input's own alpha.
                Raster all = Output(45, 36, 4, type, 3);
                ASSERT_TRUE(Resample(img, h, &all, With(k), &error)) << error;
                // The SSE2 paths alone give the same bytes as with AVX2.
                Raster sse2 = Output(45, 36, 4, type, 3);
                ::setenv("TARVIS_IMAGING_SIMD", "sse2", 1);
                // The variable is set only around this call and removed before comparing.
                ASSERT_TRUE(Resample(img, h, &sse2, With(k), &error)) << error;
                ::unsetenv("TARVIS_IMAGING_SIMD");
                EXPECT_TRUE(sse2.SameSamples(all)) << ResamplingName(k) << ", " << bands << " bands";
                for (int b = 0; b < bands; ++b) {
                    Raster const one =
                        MakeRaster(41, 33, 1, type, [&](int c, int r, int) { return value(type)(c, r, b); });
                    Raster single = Output(45, 36, 1, type);
                    ASSERT_TRUE(Resample(one, h, &single, With(k), &error)) << error;
                    // Compares only painted pixels, where the 4-band result's alpha is nonzero.
                    int worst = 0;
                    for (int r = 0; r < 36; ++r)
                        for (int c = 0; c < 45; ++c)
                            if (all.At(c, r, 3) != 0)
                                worst = std::max(worst, std::abs(all.At(c, r, b) - single.At(c, r, 0)));
                    // The same samples and weights; only the order of the float
                    // operations may differ.
                    EXPECT_LE(worst, 1) << ResamplingName(k) << ", " << bands << " bands, band " << b << ", "
                                        << SampleTypeName(type);
                }
            }
}

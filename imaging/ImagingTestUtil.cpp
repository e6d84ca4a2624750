/*
 * Test helpers for the imaging tests. TempDir gives each instance its own folder and deletes it
 * with its contents on destruction. MakeRaster fills a zeroed raster from a per-sample function.
 * RenderTargets uses that to draw Gaussian dark spots, supersampling TargetField through a
 * homography. DarkCentroid measures where the darkness of a rendered image lies, so tests can
 * compare it with the target positions.
 */
#include "ImagingTestUtil.h"

#include <algorithm>
#include <atomic>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tarvis::test {

TempDir::TempDir() {
    // The process id and this counter keep names distinct between instances in one process and
    // between test processes running at once.
    static std::atomic<int> counter{0};
    m_dir = fs::temp_directory_path() /
            ("tarvis-imaging-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Removes any leftover folder of the same name so that each instance starts empty.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
}

TempDir::~TempDir() {
    // The error_code overload stops a failing removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(m_dir, ec);
}

std::vector<std::string> TempDir::Files() const {
    std::vector<std::string> out;
    for (auto const& e : fs::directory_iterator(m_dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

Raster MakeRaster(int width, int height, int bands, SampleType type,
                  std::function<int(int, int, int)> const& f) {
    Raster r;
    std::string error;
    // If allocation fails, the empty raster is returned as it stands, and callers can detect it
    // with IsEmpty().
    if (!r.Allocate(width, height, bands, type, true, &error))
        return r;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int b = 0; b < bands; ++b)
                r.Set(x, y, b, f(x, y, b));
    return r;
}

double TargetField(std::vector<Target> const& targets, double sigma, double x, double y) {
    double dark = 0.0;
    for (Target const& t : targets) {
        double const d2 = (x - t.x) * (x - t.x) + (y - t.y) * (y - t.y);
        // Each target adds a Gaussian of darkness, 1 at its centre; at distance sigma it adds
        // exp(-0.5), about 0.61.
        dark += std::exp(-d2 / (2.0 * sigma * sigma));
    }
    // Darkness is capped at 1, so overlapping targets give 0 rather than a negative value; far
    // from all targets the result is 255.
    return 255.0 * (1.0 - std::min(1.0, dark));
}

Raster RenderTargets(int width, int height, std::vector<Target> const& targets, double sigma,
                     Homography const& pixelToField) {
    return MakeRaster(width, height, 1, SampleType::UInt8, [&](int c, int r, int) {
        double sum = 0.0;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                double fx = 0;
                double fy = 0;
                // Offsets 0.125, 0.375, 0.625 and 0.875 spread the 16 samples evenly over the
                // pixel square [c, c+1) x [r, r+1).
                pixelToField.Apply(c + (i + 0.5) / 4.0, r + (j + 0.5) / 4.0, &fx, &fy);
                sum += TargetField(targets, sigma, fx, fy);
            }
        // The mean of the 16 samples, rounded; Set clamps it to 0..255.
        return static_cast<int>(std::lround(sum / 16.0));
    });
}

bool DarkCentroid(Raster const& r, double x, double y, double radius, double* cx, double* cy) {
    double sw = 0.0;
    double sx = 0.0;
    double sy = 0.0;
    int const c0 = std::max(0, static_cast<int>(std::floor(x - radius)));
    int const c1 = std::min(r.Width() - 1, static_cast<int>(std::ceil(x + radius)));
    int const r0 = std::max(0, static_cast<int>(std::floor(y - radius)));
    int const r1 = std::min(r.Height() - 1, static_cast<int>(std::ceil(y + radius)));
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col) {
            // Transparent pixels and no-data pixels are skipped, which gives them weight 0, the
            // same as white.
            if (r.AlphaBand() >= 0 && r.At(col, row, r.AlphaBand()) == 0)
                continue;
            if (r.AlphaBand() < 0 && r.NoData() && r.At(col, row, 0) == *r.NoData())
                continue;
            // The weight is the darkness; for an 8-bit image, a value of 200 weighs 55.
            double const w = r.MaxValue() - r.At(col, row, 0);
            sw += w;
            // Using pixel centres (+0.5) puts the result in the same corner convention that
            // RenderTargets samples in.
            sx += w * (col + 0.5);
            sy += w * (row + 0.5);
        }
    // A window that is all white or fully masked has no weight; cx and cy are then left unchanged.
    if (sw <= 0.0)
        return false;
    *cx = sx / sw;
    *cy = sy / sw;
    return true;
}

} // namespace tarvis::test

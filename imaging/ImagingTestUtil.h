#pragma once

// Helpers shared by the imaging tests: temporary folders, synthetic images and
// their analysis.

#include "Homography.h"
#include "Raster.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tarvis::test {

// A fresh folder under the system's temporary folder, removed with its
// contents at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;
    std::string Path(std::string const& name) const { return (m_dir / name).string(); }
    std::string const Dir() const { return m_dir.string(); }
    // The names of the files in it, sorted.
    std::vector<std::string> Files() const;

private:
    std::filesystem::path m_dir;
};

// A raster with every sample from f(column, row, band).
Raster MakeRaster(int width, int height, int bands, SampleType type,
                  std::function<int(int, int, int)> const& f);

// Round dark-on-bright targets: the brightness at a point of the plane.
struct Target {
    double x;
    double y;
};
double TargetField(std::vector<Target> const& targets, double sigma, double x, double y);

// An 8-bit gray image of the target field as seen through pixelToField (a
// pixel position, corner convention, to field coordinates), each pixel the
// mean over 4 x 4 positions inside it.
Raster RenderTargets(int width, int height, std::vector<Target> const& targets, double sigma,
                     Homography const& pixelToField);

// The centroid of darkness (255 - value, band 0) in a window of radius around
// (x, y) of the raster; pixels with alpha 0 count as bright.
bool DarkCentroid(Raster const& r, double x, double y, double radius, double* cx, double* cy);

} // namespace tarvis::test

#pragma once

// A photo's image for the screen: the full-resolution image and reduced
// overviews, each half the size of the one before, down to about 512 pixels.
// The view draws the visible part from the coarsest level that still has at
// least one image pixel per screen pixel, so zooming and panning stay fluid on
// large scans.

#include <QImage>

#include <string>
#include <vector>

namespace tarvis {
class Raster;
}

class TarvoImagePyramid {
public:
    // Levels are built down to this size (the longer side).
    static constexpr int kSmallestSide = 512;

    TarvoImagePyramid() = default;
    // Builds the levels from a full-resolution image (8-bit grey or 32-bit).
    explicit TarvoImagePyramid(QImage base);

    // An 8-bit image for the screen from a raster of 1 to 4 bands: grey, grey
    // and alpha, RGB, RGBA; 16-bit samples stretched from their smallest to
    // their largest value. A null image for an empty raster.
    static QImage ToDisplayImage(tarvis::Raster const& raster);
    // Half the size (rounded up), each pixel the mean of the 2 x 2 it covers
    // (the last row or column alone at an odd size).
    static QImage Halve(QImage const& image);

    bool IsEmpty() const { return m_levels.empty(); }
    QSize BaseSize() const { return m_levels.empty() ? QSize() : m_levels.front().size(); }
    int LevelCount() const { return static_cast<int>(m_levels.size()); }
    QImage const& Level(int level) const { return m_levels.at(static_cast<std::size_t>(level)); }
    // The level to draw at zoom (screen pixels per full-resolution pixel).
    int LevelFor(double zoom) const;
    // Full-resolution pixels per pixel of a level (2 to the level).
    static double LevelScale(int level) { return static_cast<double>(1 << level); }

private:
    std::vector<QImage> m_levels;
};

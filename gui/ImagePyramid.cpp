/*
 * Turns rasters into 8-bit Qt images and keeps the halving overviews of one. ToDisplayImage finds
 * one linear stretch for 16-bit samples over the colour bands. It then reads every row through
 * RowReader, which hides whether samples are 8 or 16 bits; one band gives a Grayscale8 image, more
 * give 32-bit RGB, or ARGB with an alpha band. The constructor halves the last level until its
 * longer side fits kSmallestSide, and LevelFor picks a level by zoom.
 */
#include "ImagePyramid.h"

#include "Raster.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// 16-bit samples to 8 bits: linear from the smallest to the largest value of
// the colour bands.
struct Stretch {
    int low = 0;
    double scale = 1.0;

    // Example: low 1000 and high 3000 give scale 255 / 2000 = 0.1275, so 2000 maps to 127.5 + 0.5
    // = 128; values outside the range clamp to 0 or 255.
    std::uint8_t operator()(int v) const {
        return static_cast<std::uint8_t>(std::clamp((v - low) * scale + 0.5, 0.0, 255.0));
    }
};

Stretch StretchOf(tarvis::Raster const& raster) {
    Stretch map;
    // 8-bit rasters keep the identity map (low 0, scale 1), and RowReader never applies it to
    // them.
    if (raster.Type() != tarvis::SampleType::UInt16)
        return map;
    int low = std::numeric_limits<int>::max();
    int high = std::numeric_limits<int>::min();
    // With an alpha band one band fewer is scanned, the last, so opacity does not widen the colour
    // range.
    int const colourBands = raster.AlphaBand() >= 0 ? raster.Bands() - 1 : raster.Bands();
    for (int r = 0; r < raster.Height(); ++r) {
        std::uint16_t const* row = raster.Row<std::uint16_t>(r);
        for (int c = 0; c < raster.Width(); ++c)
            for (int b = 0; b < colourBands; ++b) {
                int const v = row[static_cast<std::size_t>(c) * raster.Bands() + b];
                low = std::min(low, v);
                high = std::max(high, v);
            }
    }
    map.low = low;
    map.scale = high > low ? 255.0 / (high - low) : 1.0;
    return map;
}

// One row of a raster, its samples as 8 bits.
class RowReader {
public:
    RowReader(tarvis::Raster const& raster, Stretch const& stretch, int r) : m_bands(raster.Bands()), m_stretch(stretch) {
        if (raster.Type() == tarvis::SampleType::UInt8)
            m_row8 = raster.Row<std::uint8_t>(r);
        else
            m_row16 = raster.Row<std::uint16_t>(r);
    }
    std::uint8_t operator()(int c, int band) const {
        std::size_t const i = static_cast<std::size_t>(c) * m_bands + band;
        return m_row8 ? m_row8[i] : m_stretch(m_row16[i]);
    }
    // Opacity 0 to 255 from an alpha sample (not stretched).
    int Alpha(int c, int band) const {
        std::size_t const i = static_cast<std::size_t>(c) * m_bands + band;
        // 16-bit alpha is rescaled, not stretched: 32768 gives 32768 * 255 / 65535 = 127 in
        // integer arithmetic.
        return m_row8 ? m_row8[i] : m_row16[i] * 255 / 65535;
    }

private:
    int m_bands;
    Stretch const& m_stretch;
    std::uint8_t const* m_row8 = nullptr;
    std::uint16_t const* m_row16 = nullptr;
};

} // namespace

TarvoImagePyramid::TarvoImagePyramid(QImage base) {
    if (base.isNull())
        return;
    m_levels.push_back(std::move(base));
    // Example: 2000 x 1500 gives 1000 x 750, then 500 x 375, where the loop stops: three levels.
    while (std::max(m_levels.back().width(), m_levels.back().height()) > kSmallestSide)
        m_levels.push_back(Halve(m_levels.back()));
}

QImage TarvoImagePyramid::ToDisplayImage(tarvis::Raster const& raster) {
    if (raster.IsEmpty())
        return {};
    int const w = raster.Width();
    int const h = raster.Height();
    int const alpha = raster.AlphaBand();
    bool const hasAlpha = alpha >= 0;
    Stretch const stretch = StretchOf(raster);
    if (raster.Bands() == 1) {
        QImage image(w, h, QImage::Format_Grayscale8);
        for (int r = 0; r < h; ++r) {
            RowReader const row(raster, stretch, r);
            std::uint8_t* out = image.scanLine(r);
            for (int c = 0; c < w; ++c)
                out[c] = row(c, 0);
        }
        return image;
    }
    QImage image(w, h, hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // One or two colour bands are spread to all three channels as grey.
    bool const grey = (hasAlpha ? raster.Bands() - 1 : raster.Bands()) < 3;
    for (int r = 0; r < h; ++r) {
        RowReader const row(raster, stretch, r);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(r));
        for (int c = 0; c < w; ++c) {
            int const red = row(c, 0);
            int const green = grey ? red : row(c, 1);
            int const blue = grey ? red : row(c, 2);
            out[c] = qRgba(red, green, blue, hasAlpha ? row.Alpha(c, alpha) : 255);
        }
    }
    return hasAlpha ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied) : image;
}

QImage TarvoImagePyramid::Halve(QImage const& image) {
    int const w = (image.width() + 1) / 2;
    int const h = (image.height() + 1) / 2;
    QImage half(w, h, image.format());
    int const bytes = image.depth() / 8; // 1 for grey, 4 for the 32-bit formats
    // Rows and columns past the edge are clamped to the last one, so at an odd side the last pixel
    // is averaged with itself: 5 x 3 becomes 3 x 2.
    int const lastCol = image.width() - 1;
    int const lastRow = image.height() - 1;
    for (int r = 0; r < h; ++r) {
        std::uint8_t const* a = image.constScanLine(std::min(2 * r, lastRow));
        std::uint8_t const* b = image.constScanLine(std::min(2 * r + 1, lastRow));
        std::uint8_t* out = half.scanLine(r);
        for (int c = 0; c < w; ++c) {
            int const c0 = std::min(2 * c, lastCol) * bytes;
            int const c1 = std::min(2 * c + 1, lastCol) * bytes;
            // Each byte channel is averaged on its own; adding 2 rounds to nearest, so 10, 10, 11,
            // 11 give 44 / 4 = 11.
            for (int k = 0; k < bytes; ++k)
                out[c * bytes + k] = static_cast<std::uint8_t>((a[c0 + k] + a[c1 + k] + b[c0 + k] + b[c1 + k] + 2) / 4);
        }
    }
    return half;
}

int TarvoImagePyramid::LevelFor(double zoom) const {
    int level = 0;
    // Steps coarser while the next level still gives one level pixel or more per screen pixel: at
    // zoom 0.3, level 1 gives 0.6 and is taken, level 2 gives 1.2 and is not.
    while (level + 1 < LevelCount() && LevelScale(level + 1) * zoom <= 1.0)
        ++level;
    return level;
}

#pragma once

#include "TarvisImagingExport.h"

#include <cstddef>
#include <vector>

namespace tarvis {

// A vertex of a clipping border in raster pixel coordinates (x to the right, y
// downwards, the raster's top-left corner at (0, 0)).
struct Vertex {
    double x = 0.0;
    double y = 0.0;
};

// Columns [begin, end) of one row.
struct Span {
    int begin = 0;
    int end = 0;
    bool operator==(Span const&) const = default;
};

// How a border clips a raster.
enum class ClipMode {
    // The pixels whose centres lie inside the border (even-odd rule), whatever
    // the border's orientation: on each row the border's crossings of the
    // line through the pixel centres are paired from the left.
    Normal,
    // Per row, every pixel from the leftmost to the rightmost crossing: the
    // border's horizontal extent on that row, concavities and holes filled.
    RowExtent,
};

// The pixels of a width x height raster a plane covers, as sorted, disjoint
// spans per row.
class TARVISIMAGING_API Coverage {
public:
    Coverage() = default;
    // Nothing covered.
    Coverage(int width, int height);
    // Every pixel covered.
    static Coverage Full(int width, int height);

    // Scan-line conversion of a closed border (the last vertex joins the
    // first): an edge table sorted by the first row an edge crosses and an
    // active edge list walked row by row. A row's line runs through the pixel
    // centres (y = r + 0.5); an edge takes part when its ends lie on different
    // sides of it, the lower end inclusive (y0 <= y < y1), so horizontal edges
    // never pair and a vertex on the line is counted once. A pixel is covered
    // when its centre x lies in [left, right) of a pair. Borders reaching
    // outside the raster are cut to it. Fewer than 3 vertices cover nothing.
    static Coverage FromBorder(std::vector<Vertex> const& border, int width, int height,
                               ClipMode mode = ClipMode::Normal);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::vector<Span> const& Row(int r) const { return m_rows[static_cast<std::size_t>(r)]; }
    // Number of covered pixels.
    long long Count() const;
    bool Contains(int c, int r) const;
    // Leaves out what other covers (for painting front to back).
    void Subtract(Coverage const& other);

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::vector<Span>> m_rows;
};

} // namespace tarvis

#include "ScanSpans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using tarvis::ClipMode;
using tarvis::Coverage;
using tarvis::Span;
using tarvis::Vertex;

namespace {

// The reference: pixel centres inside the polygon by the crossing count of a
// ray to the right (centres are never on an edge in the shapes used with it).
bool CentreInside(std::vector<Vertex> const& poly, double x, double y) {
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        Vertex const a = poly[i];
        Vertex const b = poly[j];
        if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    return inside;
}

void ExpectMatchesCentres(std::vector<Vertex> const& poly, int w, int h) {
    Coverage const c = Coverage::FromBorder(poly, w, h);
    long long expected = 0;
    for (int r = 0; r < h; ++r)
        for (int col = 0; col < w; ++col) {
            bool const in = CentreInside(poly, col + 0.5, r + 0.5);
            expected += in;
            ASSERT_EQ(c.Contains(col, r), in) << "pixel " << col << "," << r;
        }
    EXPECT_EQ(c.Count(), expected);
}

std::vector<Vertex> Reversed(std::vector<Vertex> v) {
    std::reverse(v.begin(), v.end());
    return v;
}

} // namespace

TEST(Coverage, CoversExactlyThePixelCentresInsideWhateverTheOrientation) {
    std::vector<std::vector<Vertex>> shapes = {
        // Rectangle with horizontal and vertical edges between centres.
        {{1.2, 1.3}, {7.7, 1.3}, {7.7, 5.9}, {1.2, 5.9}},
        // Concave U: two spans on the rows through both arms.
        {{1.1, 1.1}, {3.1, 1.1}, {3.1, 6.1}, {6.1, 6.1}, {6.1, 1.1}, {8.1, 1.1}, {8.1, 8.1}, {1.1, 8.1}},
        // Triangle with a horizontal bottom and a slanted top.
        {{0.3, 9.2}, {9.6, 9.2}, {4.1, 0.7}},
        // Reaching beyond every edge of the raster.
        {{-3.2, -2.1}, {14.3, 4.2}, {12.2, 13.7}, {-1.8, 11.3}},
    };
    for (auto const& shape : shapes) {
        SCOPED_TRACE(shape.size());
        ExpectMatchesCentres(shape, 10, 10);
        ExpectMatchesCentres(Reversed(shape), 10, 10);
        // Any start vertex.
        auto rotated = shape;
        std::rotate(rotated.begin(), rotated.begin() + 1, rotated.end());
        ExpectMatchesCentres(rotated, 10, 10);
    }
}

TEST(Coverage, EdgesThroughPixelCentresAndRasterBordersTileWithoutGapOrOverlap) {
    // Integer corners: exactly the pixels of the rectangle, the top row and
    // left column included, whatever the vertex order.
    std::vector<Vertex> const box = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    for (auto const& b : {box, Reversed(box)}) {
        Coverage const c = Coverage::FromBorder(b, 4, 3);
        EXPECT_EQ(c.Count(), 12);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(c.Row(r), (std::vector<Span>{{0, 4}}));
    }
    // Edges on the centre lines: two planes sharing an edge split the raster
    // without double or missing pixels (left edge and lower line included).
    std::vector<Vertex> const left = {{-1, -1}, {3.5, -1}, {3.5, 4.5}, {-1, 4.5}};
    std::vector<Vertex> const right = {{3.5, -1}, {9, -1}, {9, 4.5}, {3.5, 4.5}};
    std::vector<Vertex> const below = {{-1, 4.5}, {9, 4.5}, {9, 9}, {-1, 9}};
    Coverage const a = Coverage::FromBorder(left, 8, 8);
    Coverage const b = Coverage::FromBorder(Reversed(right), 8, 8);
    Coverage const d = Coverage::FromBorder(below, 8, 8);
    for (int r = 0; r < 8; ++r)
        for (int col = 0; col < 8; ++col)
            EXPECT_EQ(a.Contains(col, r) + b.Contains(col, r) + d.Contains(col, r), 1) << col << "," << r;
    EXPECT_EQ(a.Row(0), (std::vector<Span>{{0, 3}}));
    EXPECT_TRUE(a.Row(4).empty());
    EXPECT_EQ(d.Row(4), (std::vector<Span>{{0, 8}}));
}

TEST(Coverage, RowExtentModeFillsConcavitiesAndSubtractKeepsTheRest) {
    std::vector<Vertex> const u = {{1, 1}, {3, 1}, {3, 6}, {6, 6}, {6, 1}, {8, 1}, {8, 8}, {1, 8}};
    Coverage const normal = Coverage::FromBorder(u, 10, 10, ClipMode::Normal);
    Coverage const extent = Coverage::FromBorder(u, 10, 10, ClipMode::RowExtent);
    EXPECT_EQ(normal.Row(2), (std::vector<Span>{{1, 3}, {6, 8}}));
    EXPECT_EQ(extent.Row(2), (std::vector<Span>{{1, 8}}));
    EXPECT_EQ(extent.Row(7), normal.Row(7));

    Coverage rest = extent;
    rest.Subtract(normal);
    EXPECT_EQ(rest.Row(2), (std::vector<Span>{{3, 6}}));
    EXPECT_EQ(rest.Count(), 3 * 5);
    // Degenerate borders cover nothing.
    EXPECT_EQ(Coverage::FromBorder({{0, 0}, {5, 5}}, 10, 10).Count(), 0);
    EXPECT_EQ(Coverage::FromBorder({{0, 2}, {9, 2}, {4, 2}}, 10, 10).Count(), 0);
}

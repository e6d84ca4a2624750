/*
 * Turns a closed polygon border into covered column spans per row, and removes one coverage from
 * another. FromBorder builds an edge table of non-horizontal edges with the rows whose centre
 * lines each crosses, sorts it by first row, then walks the rows, adding edges as their first row
 * arrives and dropping them after their last. Crossings of each active edge with y = r + 0.5 are
 * sorted and paired into spans by AddSpan. Normalise keeps each row sorted and disjoint, which
 * Subtract relies on to walk two rows in step.
 */
#include "ScanSpans.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvis {

namespace {

// One non-horizontal border edge, lower end first (smaller y).
struct Edge {
    double xLow;
    double yLow;
    double xHigh;
    double yHigh;
    int firstRow; // first row whose centre line it crosses
    int lastRow;  // last such row, inclusive
    // yHigh > yLow always holds here, since horizontal edges are skipped and ends swapped; from
    // (2, 2) to (30, 40), y = 21.5 gives x = 2 + 19.5 x 28 / 38 ≈ 16.4.
    double XAt(double y) const { return xLow + (y - yLow) * (xHigh - xLow) / (yHigh - yLow); }
};

// The first index whose centre t + 0.5 is at least v, as a clamped int.
long long FirstCentreAtOrAfter(double v) {
    // A centre c + 0.5 >= v means c >= v - 0.5: v = 2.0 gives 2 (centre 2.5), v = 2.5 still gives
    // 2 (inclusive), v = 2.6 gives 3.
    double const r = std::ceil(v - 0.5);
    // Clamping to plus or minus 1e15 keeps the cast to long long in range for huge finite
    // coordinates.
    if (r < -1e15)
        return -1000000000000000LL;
    if (r > 1e15)
        return 1000000000000000LL;
    return static_cast<long long>(r);
}

void AddSpan(std::vector<Span>& row, double left, double right, int width) {
    long long const b = std::max<long long>(0, FirstCentreAtOrAfter(left));
    // The end is the first centre at or after right, which makes it exclusive: a centre exactly on
    // right is not covered; spans outside [0, width) shrink to nothing and are dropped.
    long long const e = std::min<long long>(width, FirstCentreAtOrAfter(right));
    if (b < e)
        row.push_back({static_cast<int>(b), static_cast<int>(e)});
}

// Sorted, touching spans merged.
void Normalise(std::vector<Span>& row) {
    std::sort(row.begin(), row.end(), [](Span a, Span b) { return a.begin < b.begin; });
    std::size_t out = 0;
    for (Span const& s : row) {
        // Overlapping or touching spans merge, such as {3, 5} and {5, 8} into {3, 8}.
        if (out > 0 && s.begin <= row[out - 1].end)
            row[out - 1].end = std::max(row[out - 1].end, s.end);
        else
            row[out++] = s;
    }
    row.resize(out);
}

} // namespace

Coverage::Coverage(int width, int height)
    : m_width(std::max(0, width)), m_height(std::max(0, height)), m_rows(static_cast<std::size_t>(m_height)) {
}

Coverage Coverage::Full(int width, int height) {
    Coverage c(width, height);
    if (c.m_width > 0)
        for (auto& row : c.m_rows)
            row.push_back({0, c.m_width});
    return c;
}

Coverage Coverage::FromBorder(std::vector<Vertex> const& border, int width, int height, ClipMode mode) {
    Coverage c(width, height);
    std::size_t const n = border.size();
    if (n < 3 || c.m_width == 0 || c.m_height == 0)
        return c;

    // The edge table: every edge that crosses a row's centre line, sorted by
    // the first row it crosses.
    std::vector<Edge> edges;
    edges.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        Vertex a = border[i];
        Vertex b = border[(i + 1) % n];
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
            return Coverage(width, height);
        if (a.y == b.y)
            continue; // a horizontal edge crosses no centre line
        if (a.y > b.y)
            std::swap(a, b);
        long long const first = std::max<long long>(0, FirstCentreAtOrAfter(a.y));
        // Rows whose centres lie in [a.y, b.y): for a.y = 2, b.y = 40 that is rows 2 to 39, so a
        // vertex on a centre line is counted by only one of its two edges.
        long long const last = std::min<long long>(c.m_height, FirstCentreAtOrAfter(b.y)) - 1;
        if (first > last)
            continue;
        edges.push_back({a.x, a.y, b.x, b.y, static_cast<int>(first), static_cast<int>(last)});
    }
    std::sort(edges.begin(), edges.end(),
              [](Edge const& p, Edge const& q) { return p.firstRow < q.firstRow; });

    // Walk the rows with the active edges; each edge's x is computed from its
    // ends on every row, so long edges do not drift.
    std::vector<Edge const*> active;
    std::vector<double> xs;
    std::size_t next = 0;
    // Rows before the first edge stay empty; no edges means the loop never runs.
    int const startRow = edges.empty() ? c.m_height : edges.front().firstRow;
    for (int r = startRow; r < c.m_height; ++r) {
        while (next < edges.size() && edges[next].firstRow == r)
            active.push_back(&edges[next++]);
        std::erase_if(active, [r](Edge const* e) { return e->lastRow < r; });
        if (active.empty()) {
            // A gap between parts of the border continues; with no edges left the remaining rows
            // stay empty.
            if (next == edges.size())
                break;
            continue;
        }
        double const y = r + 0.5;
        xs.clear();
        for (Edge const* e : active)
            xs.push_back(e->XAt(y));
        // Sorted crossings pair left to right, the even-odd rule, whatever the border's
        // orientation.
        std::sort(xs.begin(), xs.end());
        auto& row = c.m_rows[static_cast<std::size_t>(r)];
        if (mode == ClipMode::Normal) {
            for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
                AddSpan(row, xs[i], xs[i + 1], c.m_width);
        } else {
            AddSpan(row, xs.front(), xs.back(), c.m_width);
        }
        Normalise(row);
    }
    return c;
}

long long Coverage::Count() const {
    long long total = 0;
    for (auto const& row : m_rows)
        for (Span const& s : row)
            total += s.end - s.begin;
    return total;
}

bool Coverage::Contains(int c, int r) const {
    if (r < 0 || r >= m_height)
        return false;
    for (Span const& s : m_rows[static_cast<std::size_t>(r)])
        if (c >= s.begin && c < s.end)
            return true;
    return false;
}

void Coverage::Subtract(Coverage const& other) {
    int const rows = std::min(m_height, other.m_height);
    std::vector<Span> out;
    for (int r = 0; r < rows; ++r) {
        auto& mine = m_rows[static_cast<std::size_t>(r)];
        auto const& cut = other.m_rows[static_cast<std::size_t>(r)];
        if (mine.empty() || cut.empty())
            continue;
        out.clear();
        std::size_t j = 0;
        for (Span s : mine) {
            // Mine is sorted and disjoint, so cut spans passed for one span stay passed for the
            // next and j never resets.
            while (j < cut.size() && cut[j].end <= s.begin)
                ++j;
            int begin = s.begin;
            // Each cut span inside s emits the gap before it and moves begin past it: s = {2, 30}
            // with cut {20, 60} leaves {2, 20}.
            for (std::size_t k = j; k < cut.size() && cut[k].begin < s.end; ++k) {
                if (cut[k].begin > begin)
                    out.push_back({begin, cut[k].begin});
                begin = std::max(begin, cut[k].end);
            }
            if (begin < s.end)
                out.push_back({begin, s.end});
        }
        mine.swap(out);
    }
}

} // namespace tarvis

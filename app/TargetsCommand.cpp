// tarvis targets: finds round dark targets (a black disk on a light square) in
// a georeferenced raster near their known coordinates and reports how far each
// lies from where it belongs.

#include "CliFiles.h"
#include "Commands.h"
#include "RectifyCommand.h"

#include <fmt/format.h>
#include <fmt/ostream.h>
#include <gdal_priv.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace tarvis {

namespace {

// A square of raster pixels whose top-left pixel is (x0, y0); value and valid each hold w*h
// entries row by row, so pixel (i, j) of the window is at index j*w+i.
struct Window {
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<float> value; // luminance
    std::vector<std::uint8_t> valid;
};

// Wraps a GDAL dataset with its geotransform and the inverse of that transform's 2x2 linear part;
// every other member reads m_data, so Open must have returned true before any of them is called.
class GeoRaster {
public:
    // False with a message when the file cannot be opened or has no
    // georeferencing.
    bool Open(std::string const& path, std::string* error) {
        GDALAllRegister();
        m_data.reset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
        if (!m_data) {
            *error = fmt::format("{}: cannot be opened as a raster", path);
            return false;
        }
        if (m_data->GetGeoTransform(m_geo.data()) != CE_None) {
            *error = fmt::format("{}: has no georeferencing", path);
            return false;
        }
        // The determinant of the linear part of the geotransform; a value this close to zero means
        // pixel positions cannot be computed from object coordinates.
        double const det = m_geo[1] * m_geo[5] - m_geo[2] * m_geo[4];
        if (std::fabs(det) < 1e-300) {
            *error = fmt::format("{}: its georeferencing cannot be inverted", path);
            return false;
        }
        // The inverse of [[g1, g2], [g4, g5]], which is [[g5, -g2], [-g4, g1]] divided by the
        // determinant; ToPixel uses it.
        m_inv = {m_geo[5] / det, -m_geo[2] / det, -m_geo[4] / det, m_geo[1] / det};
        // GDAL numbers bands from 1; alpha bands are skipped and at most the first three remaining
        // bands are kept, so an RGBA file contributes R, G and B.
        for (int b = 1; b <= m_data->GetRasterCount(); ++b)
            if (m_data->GetRasterBand(b)->GetColorInterpretation() != GCI_AlphaBand)
                m_colour.push_back(b);
        if (m_colour.empty()) {
            *error = fmt::format("{}: has no colour band", path);
            return false;
        }
        if (m_colour.size() > 3)
            m_colour.resize(3);
        return true;
    }
    int Width() const { return m_data->GetRasterXSize(); }
    int Height() const { return m_data->GetRasterYSize(); }
    // The square root of the absolute determinant is the side of a square with one pixel's area:
    // 0.05 by -0.05 gives 0.05.
    double PixelSize() const { return std::sqrt(std::fabs(m_geo[1] * m_geo[5] - m_geo[2] * m_geo[4])); }

    // Subtracts the raster origin and applies the inverse matrix; the result is continuous, with
    // whole numbers at pixel corners, so pixel 10 spans columns 10 to 11.
    void ToPixel(double x, double y, double* c, double* r) const {
        double const dx = x - m_geo[0], dy = y - m_geo[3];
        *c = m_inv[0] * dx + m_inv[1] * dy;
        *r = m_inv[2] * dx + m_inv[3] * dy;
    }
    void ToObject(double c, double r, double* x, double* y) const {
        *x = m_geo[0] + c * m_geo[1] + r * m_geo[2];
        *y = m_geo[3] + c * m_geo[4] + r * m_geo[5];
    }

    // The square of pixels around (c, r), half a side of half pixels; nullopt
    // when it leaves the raster.
    std::optional<Window> Read(double c, double r, double half) const {
        Window win;
        // For c = 100.3 and half = 4: x0 = floor(96.3) = 96 and w = ceil(8) + 1 = 9, covering
        // columns 96 to 104, which contain 100.3 ± 4.
        win.x0 = static_cast<int>(std::floor(c - half));
        win.y0 = static_cast<int>(std::floor(r - half));
        win.w = win.h = static_cast<int>(std::ceil(2.0 * half)) + 1;
        // A window that crosses the raster edge is rejected, not clipped, so Locate always sees a
        // full square.
        if (win.x0 < 0 || win.y0 < 0 || win.x0 + win.w > Width() || win.y0 + win.h > Height())
            return std::nullopt;
        size_t const n = static_cast<size_t>(win.w) * win.h;
        win.value.assign(n, 0.0f);
        std::vector<float> band(n);
        for (int b : m_colour) {
            if (m_data->GetRasterBand(b)->RasterIO(GF_Read, win.x0, win.y0, win.w, win.h, band.data(), win.w,
                                                   win.h, GDT_Float32, 0, 0) != CE_None)
                return std::nullopt;
            // Each band is divided by the band count before it is added, so value ends up as the
            // mean of the colour bands.
            for (size_t i = 0; i < n; ++i)
                win.value[i] += band[i] / static_cast<float>(m_colour.size());
        }
        win.valid.assign(n, 0);
        // Only band 1's mask is read, and it is taken to stand for all bands; a zero byte marks a
        // pixel without data.
        if (m_data->GetRasterBand(1)->GetMaskBand()->RasterIO(GF_Read, win.x0, win.y0, win.w, win.h,
                                                              win.valid.data(), win.w, win.h, GDT_Byte, 0,
                                                              0) != CE_None)
            return std::nullopt;
        return win;
    }

private:
    GDALDatasetUniquePtr m_data;
    std::array<double, 6> m_geo{};
    std::array<double, 4> m_inv{};
    std::vector<int> m_colour;
};

// Yes means Locate moved c and r onto a disk centre; each other value names why no centre was
// taken.
enum class Found { Yes, Outside, Uncovered, NoContrast };

// The centre of the dark disk near (c, r): the centroid of the pixels darker
// than the middle of the window's range, weighted by how much darker, taken
// twice, the second time around the first result.
Found Locate(GeoRaster const& raster, double half, double& c, double& r) {
    // Each pass reads a new window centred on the previous centroid, so c and r are refined in
    // place; a failure in a later pass discards the earlier passes' results.
    for (int pass = 0; pass < 3; ++pass) {
        std::optional<Window> const win = raster.Read(c, r, half);
        if (!win)
            return Found::Outside;
        // A single pixel without data rejects the target, because a gap could pull the centroid
        // off the disk.
        if (std::find(win->valid.begin(), win->valid.end(), 0) != win->valid.end())
            return Found::Uncovered;
        auto const [lo, hi] = std::minmax_element(win->value.begin(), win->value.end());
        // The range is in the raster's own value units; a window whose values vary by less than 40
        // is taken to hold no target.
        if (*hi - *lo < 40.0f)
            return Found::NoContrast;
        // With lo = 20 and hi = 220 the threshold is 120; a pixel of 50 then weighs 70, and every
        // pixel at 120 or brighter weighs nothing.
        double const threshold = 0.5 * (*lo + *hi);
        double sw = 0, sx = 0, sy = 0;
        for (int j = 0; j < win->h; ++j)
            for (int i = 0; i < win->w; ++i) {
                double const w = threshold - win->value[static_cast<size_t>(j) * win->w + i];
                if (w > 0) {
                    sw += w;
                    // Adding 0.5 places each weight at its pixel's centre, so the centroid uses
                    // the same continuous coordinates as ToPixel and ToObject.
                    sx += w * (win->x0 + i + 0.5);
                    sy += w * (win->y0 + j + 0.5);
                }
            }
        // sw is positive here: a range of at least 40 means the darkest pixel lies below the
        // threshold.
        c = sx / sw;
        r = sy / sw;
    }
    return Found::Yes;
}

char const* FoundText(Found f) {
    switch (f) {
    case Found::Outside:
        return "outside the raster";
    case Found::Uncovered:
        return "not covered";
    case Found::NoContrast:
        return "not found";
    default:
        return "found";
    }
}

// X and Y are the known coordinates from the point file; x, y and distance are filled in only when
// found is Yes.
struct Row {
    unsigned int id;
    double X, Y;
    Found found;
    double x = 0, y = 0, distance = 0;
};

} // namespace

int RunTargets(TargetsOptions const& options, std::ostream& out, std::ostream& err) {
    // Zero is accepted for both options: a zero window falls back to the default below, and a zero
    // limit turns the distance check off.
    if (options.window < 0.0 || options.limit < 0.0) {
        fmt::print(err, "--window and --limit: must be positive\n");
        return ExitFailed;
    }
    KaPointList points;
    try {
        std::string columns = options.columns;
        // Without --columns, a .coo file is read with a Z column and every other extension without
        // one.
        if (columns.empty())
            columns =
                std::filesystem::path(options.points).extension() == ".coo" ? "number,X,Y,Z" : "number,X,Y";
        if (!ReadPointFile(options.points, MakeFormat(ParseColumns(columns)), points, err))
            return ExitFailed;
    } catch (std::invalid_argument const& e) {
        fmt::print(err, "--columns: {}\n", e.what());
        return ExitFailed;
    }
    GeoRaster raster;
    std::string error;
    if (!raster.Open(options.raster, &error)) {
        fmt::print(err, "{}\n", error);
        return ExitFailed;
    }
    // The window is in object units and half is in pixels: the default 0.2 over pixels of 0.05
    // gives half = 4.
    double const window = options.window > 0.0 ? options.window : 0.2;
    double const half = window / raster.PixelSize();

    std::vector<Row> rows;
    for (KaPoint const* p = points.First(); p; p = p->Next()) {
        // Outside is only a placeholder here; Locate always overwrites it.
        Row row{p->GetId(), p->x, p->y, Found::Outside};
        double c, r;
        raster.ToPixel(p->x, p->y, &c, &r);
        row.found = Locate(raster, half, c, r);
        if (row.found == Found::Yes) {
            raster.ToObject(c, r, &row.x, &row.y);
            row.distance = std::hypot(row.x - row.X, row.y - row.Y);
        }
        rows.push_back(row);
    }

    int found = 0;
    double sum2 = 0.0;
    Row const* worst = nullptr;
    for (Row const& row : rows)
        if (row.found == Found::Yes) {
            ++found;
            sum2 += row.distance * row.distance;
            // The strict comparison keeps the first of several equally distant targets as worst.
            if (!worst || row.distance > worst->distance)
                worst = &row;
        }
    // With no target found the RMS is reported as 0 instead of dividing by zero.
    double const rms = found ? std::sqrt(sum2 / found) : 0.0;

    if (options.json) {
        nlohmann::json list = nlohmann::json::array();
        for (Row const& row : rows) {
            nlohmann::json item{
                {"number", row.id}, {"X", row.X}, {"Y", row.Y}, {"status", FoundText(row.found)}};
            if (row.found == Found::Yes) {
                item["x"] = row.x;
                item["y"] = row.y;
                item["distance"] = row.distance;
            }
            list.push_back(item);
        }
        nlohmann::json const report{{"raster", options.raster},
                                    {"points", options.points},
                                    {"pixelSize", raster.PixelSize()},
                                    {"targets", list},
                                    {"found", found},
                                    {"rms", rms},
                                    {"largest", worst ? worst->distance : 0.0}};
        out << report.dump(2) << "\n";
    } else {
        fmt::print(out, "Raster: {} ({} x {} pixels of {:.6g})\n", options.raster, raster.Width(),
                   raster.Height(), raster.PixelSize());
        fmt::print(out, "{:>8} {:>14} {:>14} {:>14} {:>14} {:>10}  {}\n", "#", "X", "Y", "found x", "found y",
                   "distance", "status");
        for (Row const& row : rows) {
            if (row.found == Found::Yes)
                fmt::print(out, "{:>8} {:>14.4f} {:>14.4f} {:>14.4f} {:>14.4f} {:>10.4f}  {}\n", row.id,
                           row.X, row.Y, row.x, row.y, row.distance, FoundText(row.found));
            else
                fmt::print(out, "{:>8} {:>14.4f} {:>14.4f} {:>14} {:>14} {:>10}  {}\n", row.id, row.X, row.Y,
                           "", "", "", FoundText(row.found));
        }
        // worst is set exactly when at least one target was found, so the summary line is printed
        // only then.
        if (worst)
            fmt::print(out,
                       "\n{} of {} targets found: RMS distance {:.4f}, largest {:.4f} (target {}), "
                       "{:.2f} pixels\n",
                       found, rows.size(), rms, worst->distance, worst->id,
                       worst->distance / raster.PixelSize());
    }

    // The report has already been written; the failure exit only follows it.
    if (found == 0) {
        fmt::print(err, "{}: none of the targets of {} was found\n", options.raster, options.points);
        return ExitFailed;
    }
    // worst is non-null here, because found is above zero at this point.
    if (options.limit > 0.0 && worst->distance > options.limit) {
        fmt::print(err, "{}: target {} lies {:.4f} from its position, more than {:g}\n", options.raster,
                   worst->id, worst->distance, options.limit);
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace tarvis

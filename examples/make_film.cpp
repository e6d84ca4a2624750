// make_film: writes the scanned-film sample of the examples folder.
//
// The aerial photo of aerial.jpg, taken as a frame of film: enlarged 15.21
// times (a 152.1 mm lens instead of 10 mm) onto a 230 mm film with the 5 x 5
// reseau of reseau_5x5.res exposed onto it, then scanned at about 0.15 mm per
// pixel, slightly turned and not quite square. The program writes the scan
// (film.jpg), the project that holds it as a photo not yet oriented (film.pro),
// the pixel positions of its crosses as measured on the scan (film_crosses.imo,
// a little noise and one bad cross) and of the six ground targets whose
// coordinates aerial_targets.coo holds (film_targets.imo, from the measured
// points of aerial.pro). The same targets on aerial.jpg itself go into a
// ground control point file for georeferencing that photo (aerial.points).
//
// The output is the same on every run: the noise comes from a fixed seed and
// the project's date line is fixed.
//
//   make_film [FOLDER]      (default: the current folder; it must hold
//                            aerial.jpg and aerial.pro)

#include "ImagingRekt.h"
#include "Tarvis.h"
#include "project/KaProject.h"

#include <cpl_conv.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using tarvis::Raster;

constexpr double Enlargement = 15.21; // film mm per aerial image mm
constexpr double Half = 100.0;        // the scan covers the film from -100 to 100 mm
constexpr double BadCrossShift = 2.5; // pixels, cross 33

// Film millimetres (y up, from the film's centre) to scan pixels (corner
// convention, rows down): 0.15 mm per pixel across, 0.1502 mm down, turned by
// 0.4 degrees.
struct Scanner {
    double a = 0.4 * std::numbers::pi / 180.0;
    double sx = 1.0 / 0.15, sy = 1.0 / 0.1502;
    void ToPixel(double x, double y, double& c, double& r) const {
        double const u = std::cos(a) * x - std::sin(a) * y, v = std::sin(a) * x + std::cos(a) * y;
        c = (u + Half) * sx;
        r = (Half - v) * sy;
    }
    void ToFilm(double c, double r, double& x, double& y) const {
        double const u = c / sx - Half, v = Half - r / sy;
        x = std::cos(a) * u + std::sin(a) * v;
        y = -std::sin(a) * u + std::cos(a) * v;
    }
    int Width() const { return static_cast<int>(std::ceil(2 * Half * sx)); }
    int Height() const { return static_cast<int>(std::ceil(2 * Half * sy)); }
};

// Bilinear sample of band b at a pixel position (corner convention).
double Bilinear(Raster const& r, double c, double row, int b) {
    double const x = std::clamp(c - 0.5, 0.0, r.Width() - 1.0), y = std::clamp(row - 0.5, 0.0, r.Height() - 1.0);
    int const x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    int const x1 = std::min(x0 + 1, r.Width() - 1), y1 = std::min(y0 + 1, r.Height() - 1);
    double const fx = x - x0, fy = y - y0;
    return (1 - fy) * ((1 - fx) * r.At(x0, y0, b) + fx * r.At(x1, y0, b)) +
           fy * ((1 - fx) * r.At(x0, y1, b) + fx * r.At(x1, y1, b));
}

// On one of the reseau's crosses: arms 2.5 mm long, 0.3 mm wide.
bool OnCross(double x, double y) {
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 5; ++col) {
            double const dx = std::fabs(x - (-80.0 + 40.0 * col)), dy = std::fabs(y - (80.0 - 40.0 * row));
            if ((dx <= 2.5 && dy <= 0.15) || (dy <= 2.5 && dx <= 0.15))
                return true;
        }
    return false;
}

// The part of a scan pixel that the crosses cover, from 4 x 4 positions in it.
double CrossCover(Scanner const& scan, int c, int r) {
    int hits = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            double x = 0.0, y = 0.0;
            scan.ToFilm(c + (i + 0.5) / 4.0, r + (j + 0.5) / 4.0, x, y);
            hits += OnCross(x, y) ? 1 : 0;
        }
    return hits / 16.0;
}

int Run(fs::path const& folder) {
    Raster aerial;
    std::string error;
    if (!tarvis::ReadRasterFile((folder / "aerial.jpg").string(), &aerial, &error)) {
        std::cerr << error << "\n";
        return 1;
    }
    KaProject source((folder / "aerial.pro").string().c_str());
    KaPhoto const* photo = source.FindPhoto(1);
    KaRektTrafo const* ground = photo ? photo->FindRektTrafo(1) : nullptr;
    if (!ground)
        return 1;
    // Aerial image millimetres to its pixels (corner convention).
    KaBikoTransform toPixel(photo, CB_BIKO_TO_PIXEL);

    Scanner const scan;
    int const w = scan.Width(), h = scan.Height();
    std::mt19937 engine(20261213);
    std::normal_distribution<double> grain(0.0, 1.5);
    Raster film;
    if (!film.Allocate(w, h, 3, tarvis::SampleType::UInt8, true, &error))
        return 1;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            double x = 0.0, y = 0.0;
            scan.ToFilm(c + 0.5, r + 0.5, x, y);
            double u = x / Enlargement, v = y / Enlargement, z = 0.0;
            toPixel.Transform(&u, &v, &z);
            bool const exposed = u >= 0 && v >= 0 && u <= aerial.Width() && v <= aerial.Height();
            double const g = exposed ? grain(engine) : 0.0;
            double rgb[3];
            for (int b = 0; b < 3; ++b)
                rgb[b] = exposed ? Bilinear(aerial, u, v, b) : 28.0;
            if (double const cover = CrossCover(scan, c, r); cover > 0.0) {
                double const light = (rgb[0] + rgb[1] + rgb[2]) / 3.0;
                double const ink = light > 110.0 ? 15.0 : 235.0;
                for (double& value : rgb)
                    value += cover * (ink - value);
            }
            for (int b = 0; b < 3; ++b)
                film.Set(c, r, b, static_cast<int>(std::clamp(std::lround(rgb[b] + g), 0L, 255L)));
        }
    tarvis::WriteOptions jpeg;
    jpeg.worldFile = false;
    if (!tarvis::WriteRasterFile(film, (folder / "film.jpg").string(), jpeg, &error)) {
        std::cerr << error << "\n";
        return 1;
    }

    // The crosses as measured on the scan.
    std::normal_distribution<double> measuring(0.0, 0.1);
    std::ofstream crosses(folder / "film_crosses.imo", std::ios::binary);
    crosses << "; Reseau crosses measured on film.jpg, pixel coordinates (column, row); cross 33 is off\n"
               "; number           X              Y\n";
    for (int row = 1; row <= 5; ++row)
        for (int col = 1; col <= 5; ++col) {
            double c = 0.0, r = 0.0;
            scan.ToPixel(-80.0 + 40.0 * (col - 1), 80.0 - 40.0 * (row - 1), c, r);
            c += measuring(engine) + (row == 3 && col == 3 ? BadCrossShift : 0.0);
            r += measuring(engine);
            char line[64];
            std::snprintf(line, sizeof line, "%6d %14.2f %14.2f\n", 10 * row + col, c, r);
            crosses << line;
        }

    // The targets where aerial.pro measured them, carried onto the scan.
    std::ofstream targets(folder / "film_targets.imo", std::ios::binary);
    targets << "; Ground targets measured on film.jpg, pixel coordinates (column, row)\n"
               "; number           X              Y\n";
    for (KaPoint const* p = ground->GetBikoList().First(); p; p = p->Next()) {
        double c = 0.0, r = 0.0;
        scan.ToPixel(p->x * Enlargement, p->y * Enlargement, c, r);
        char line[64];
        std::snprintf(line, sizeof line, "%6u %14.2f %14.2f\n", p->GetId(), c, r);
        targets << line;
    }
    if (!crosses || !targets)
        return 1;

    // The targets on aerial.jpg with their map coordinates, as a georeferencer's
    // .points file keeps them: pixel rows negated.
    std::ofstream gcp(folder / "aerial.points", std::ios::binary);
    gcp << "#CRS: EPSG:25832\nmapX,mapY,sourceX,sourceY,enable\n";
    for (KaPoint const* p = ground->GetBikoList().First(); p; p = p->Next()) {
        KaPoint const* d = ground->GetDefPoints().GetPointList().Find(p->GetId(), 0);
        if (!d)
            continue;
        KaPoint map(*d), pixel(*p);
        ground->GetTransMat().PTrans3D(&map);
        toPixel.Transform(&pixel);
        char line[128];
        std::snprintf(line, sizeof line, "%.3f,%.3f,%.2f,%.2f,1\n", map.x, map.y, pixel.x, -pixel.y);
        gcp << line;
    }
    if (!gcp)
        return 1;

    // The project: the scan as a photo of the film camera, its reseau file
    // named, not yet oriented.
    KaProject project;
    project.GetPhotoList().Destroy();
    KaPhoto scanned(1, "film.jpg");
    scanned.SetComment("Aerial film scanned at 0.15 mm, UTM zone 32 north");
    scanned.SetType(KaPhotoDigital);
    scanned.SetDigitizer(20);
    scanned.SetDigiRegion(KaRegion(0.0, 0.0, w, h));
    KaCamera const& lens = photo->GetCamera();
    scanned.SetCamera(KaCamera(4, lens.GetC() * Enlargement, 0.0, 0.0, lens.GetA1() / (Enlargement * Enlargement), 0.0,
                               0.0, "Survey film 152"));
    scanned.SetReseauData(KaReseauDataDesc("reseau_5x5.res", 0));
    project.AddPhoto(scanned);
    std::ostringstream text;
    project.Write(text);
    std::string s = text.str();
    std::string const mark = "Date & Time:  ";
    if (size_t const at = s.find(mark); at != std::string::npos)
        s.replace(at + mark.size(), s.find('\n', at) - at - mark.size(), "made by make_film");
    std::ofstream out(folder / "film.pro", std::ios::binary);
    out << s;
    return out.flush() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO"); // no .aux.xml beside the image
    fs::path const folder = argc > 1 ? argv[1] : ".";
    try {
        int const code = Run(folder);
        if (code != 0)
            std::cerr << "make_film: cannot write the sample data into " << folder << "\n";
        return code;
    } catch (std::exception const& e) {
        std::cerr << "make_film: " << e.what() << "\n";
        return 1;
    }
}

// make_facade: writes the rectification sample data of the examples folder.
//
// A synthetic facade (16 m by 10 m, windows, a painted 1 m grid, numbered
// targets) with a paved forecourt is seen by a small digital camera with barrel
// distortion from its left and from its right side. For each photo the program
// renders the image, "measures" the targets (their true image positions with a
// little noise), fits the projective rectification of image millimetres onto
// the facade plane from them and writes the project with its valid regions.
// A second, aerial-style project shows a near-vertical photo of open land
// whose plane lies in a projected coordinate system (UTM zone 32 north).
//
// The output is the same on every run: the noise comes from a fixed seed and
// the project's date line is fixed.
//
//   make_facade [FOLDER]      (default: the current folder)

#include "Tarvis.h"
#include "project/KaProject.h"

#include <gdal_priv.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 Unit(Vec3 a) { return (1.0 / std::sqrt(Dot(a, a))) * a; }

struct Rgb {
    double r, g, b;
};

// A pinhole camera with radial distortion. Image coordinates are millimetres
// with x to the right and y upwards from the image centre; pixel coordinates run
// from the image's upper-left corner, columns to the right and rows downwards,
// so the centre of pixel (i, j) is at (i + 0.5, j + 0.5).
struct Camera {
    Vec3 centre;
    Vec3 right, up, back; // camera axes in object space
    double focal = 0;     // mm
    double pixel = 0;     // mm per pixel
    int width = 0, height = 0;
    KaCamera distortion;

    Camera(Vec3 c, Vec3 target, double rollDeg, double f, double p, int w, int h, KaCamera const& cam)
        : centre(c), focal(f), pixel(p), width(w), height(h), distortion(cam) {
        back = Unit(c - target);
        Vec3 const r0 = Unit(Cross({0, 1, 0}, back));
        Vec3 const u0 = Cross(back, r0);
        double const a = rollDeg * std::numbers::pi / 180.0;
        right = std::cos(a) * r0 + std::sin(a) * u0;
        up = std::cos(a) * u0 - std::sin(a) * r0;
    }
    // For a camera looking straight down: up is the given horizontal direction.
    Camera(Vec3 c, Vec3 lookDown, Vec3 upHint, double f, double p, int w, int h, KaCamera const& cam, int)
        : centre(c), focal(f), pixel(p), width(w), height(h), distortion(cam) {
        back = Unit(-1.0 * lookDown);
        right = Unit(Cross(upHint, back));
        up = Cross(back, right);
    }

    double MmX(double u) const { return (u - width / 2.0) * pixel; }
    double MmY(double v) const { return (height / 2.0 - v) * pixel; }

    // The ray through a pixel position.
    Vec3 Ray(double u, double v) const {
        double x = MmX(u), y = MmY(v);
        distortion.Adjust(&x, &y); // as observed -> free of distortion
        return Unit(x * 1.0 * right + y * up + (-focal) * back);
    }
    // The image position (mm, as observed) of an object point.
    bool Project(Vec3 p, double& x, double& y) const {
        Vec3 const d = p - centre;
        double const z = Dot(d, back);
        if (z >= 0)
            return false;
        x = -focal * Dot(d, right) / z;
        y = -focal * Dot(d, up) / z;
        return distortion.InvAdjust(&x, &y);
    }
    bool ProjectPixel(Vec3 p, double& u, double& v) const {
        double x, y;
        if (!Project(p, x, y))
            return false;
        u = x / pixel + width / 2.0;
        v = height / 2.0 - y / pixel;
        return true;
    }
};

// ---------------------------------------------------------------------------
// Painting helpers: everything is drawn in plane coordinates (metres).

constexpr std::array<std::array<char const*, 7>, 10> Font{{
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
    {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
    {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."},
}};

// Whether (x, y) falls on the ink of the number drawn with its lower-left corner
// at (x0, y0) and digits of the given height.
bool OnNumber(double x, double y, unsigned int number, double x0, double y0, double height) {
    std::string const text = std::to_string(number);
    double const cell = height / 7.0;
    double const cx = (x - x0) / cell, cy = (y0 + height - y) / cell;
    if (cx < 0 || cy < 0 || cy >= 7)
        return false;
    int const index = static_cast<int>(cx / 6.0);
    if (index >= static_cast<int>(text.size()))
        return false;
    int const col = static_cast<int>(cx - index * 6.0);
    return col < 5 && Font[text[index] - '0'][static_cast<int>(cy)][col] == '#';
}

double Width(unsigned int number, double height) {
    return (std::to_string(number).size() * 6.0 - 1.0) * height / 7.0;
}

// A target: a black disk on a white square, its number beside it.
struct Target {
    unsigned int id;
    double x, y;         // plane coordinates
    bool numberLeft;     // the number left of the square instead of right
};

bool PaintTarget(Target const& t, double x, double y, double square, double disk, double digits, Rgb& out) {
    double const dx = x - t.x, dy = y - t.y;
    if (std::fabs(dx) <= square && std::fabs(dy) <= square) {
        out = dx * dx + dy * dy <= disk * disk ? Rgb{15, 15, 15} : Rgb{248, 248, 246};
        return true;
    }
    double const gap = square * 0.25;
    double const x0 = t.numberLeft ? t.x - square - gap - Width(t.id, digits) : t.x + square + gap;
    if (OnNumber(x, y, t.id, x0, t.y - digits / 2.0, digits)) {
        out = {20, 20, 20};
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The facade scene: facade in the plane Z = 0 (X to the right, Y up, 0..16 by
// 0..10 m), the forecourt in the plane Y = 0 in front of it (Z towards the
// cameras).

constexpr double FacadeWidth = 16.0, FacadeHeight = 10.0;

std::vector<Target> const FacadeTargets = {
    {1, 0.6, 0.5, false},   {2, 4.0, 0.5, false},  {3, 8.0, 0.5, false},   {4, 12.0, 0.5, false},
    {5, 15.4, 0.5, true},   {6, 0.6, 3.6, false},  {7, 8.0, 3.6, false},   {8, 15.4, 3.6, true},
    {9, 4.0, 6.8, false},   {10, 12.0, 6.8, false}, {11, 0.6, 9.6, false}, {12, 8.0, 9.6, false},
    {13, 15.4, 9.6, true},
};
// On the forecourt: x = X, y = Z.
std::vector<Target> const GroundTargets = {
    {101, 4.0, 1.5, false}, {102, 12.0, 1.5, false}, {103, 4.0, 4.5, false}, {104, 12.0, 4.5, false}};

Rgb Facade(double x, double y) {
    Rgb c;
    if (y > FacadeHeight + 0.3)
        return {140, 178, 220}; // sky
    if (x < 0 || x > FacadeWidth)
        return y > FacadeHeight - 1.5 ? Rgb{140, 178, 220} : Rgb{150, 152, 148}; // the neighbours
    if (y > FacadeHeight)
        return {95, 70, 60}; // cornice
    for (Target const& t : FacadeTargets)
        if (PaintTarget(t, x, y, 0.25, 0.1, 0.25, c))
            return c;
    // Windows: four columns, three storeys.
    for (double wx : {2.0, 6.0, 10.0, 14.0})
        for (double sill : {1.0, 4.3, 7.4}) {
            double const dx = x - wx, dy = y - sill;
            if (std::fabs(dx) <= 0.8 && dy >= 0 && dy <= 1.9) {
                bool const frame = std::fabs(dx) > 0.72 || dy < 0.08 || dy > 1.82 || std::fabs(dx) < 0.03 ||
                                   std::fabs(dy - 1.3) < 0.03;
                if (frame)
                    return {238, 238, 232};
                double const shade = 10.0 * (dy / 1.9);
                return {45 + shade, 62 + shade, 88 + shade};
            }
        }
    // The painted grid every metre.
    double const gx = x - std::round(x), gy = y - std::round(y);
    if (std::fabs(gx) < 0.012 || std::fabs(gy) < 0.012)
        return {125, 108, 88};
    double const v = 5.0 * std::sin(x * 7.3) * std::sin(y * 5.1) + 3.0 * std::sin(x * 31.0 + y * 17.0);
    return {212 + v, 188 + v, 150 + v};
}

Rgb Ground(double x, double z) {
    Rgb c;
    if (z > 12.0 || x < -4 || x > 20)
        return {96, 128, 70}; // lawn
    for (Target const& t : GroundTargets)
        if (PaintTarget(t, x, z, 0.35, 0.15, 0.3, c))
            return c;
    double const gx = x * 2.0 - std::round(x * 2.0), gz = z * 2.0 - std::round(z * 2.0);
    if (std::fabs(gx) < 0.02 || std::fabs(gz) < 0.02)
        return {105, 105, 102};
    double const v = 4.0 * std::sin(std::floor(x * 2.0) * 12.9898 + std::floor(z * 2.0) * 78.233);
    return {172 + v, 170 + v, 164 + v};
}

Rgb FacadeScene(Vec3 origin, Vec3 dir) {
    double best = 1e30;
    Rgb colour{140, 178, 220};
    if (dir.z < 0) {
        double const t = -origin.z / dir.z;
        Vec3 const p = origin + t * dir;
        if (p.y >= 0 && t < best) {
            best = t;
            colour = Facade(p.x, p.y);
        }
    }
    if (dir.y < 0) {
        double const t = -origin.y / dir.y;
        Vec3 const p = origin + t * dir;
        if (p.z >= 0 && t < best) {
            best = t;
            colour = Ground(p.x, p.z);
        }
    }
    return colour;
}

// ---------------------------------------------------------------------------
// The aerial scene: open land in local coordinates (x east, y north, metres)
// around a point of UTM zone 32 north.

constexpr double EastOrigin = 512300.0, NorthOrigin = 5403800.0;

std::vector<Target> const AerialTargets = {{1, -70, 50, false}, {2, 65, 55, false}, {3, -75, -50, false},
                                           {4, 60, -55, false}, {5, 5, 8, false},   {6, -25, -15, false}};

Rgb Land(double x, double y) {
    Rgb c;
    for (Target const& t : AerialTargets)
        if (PaintTarget(t, x, y, 2.5, 1.1, 3.0, c))
            return c;
    // A road running north-east and a track going north.
    double const road = std::fabs(0.6 * x - 0.8 * y + 12.0);
    if (road < 4.0)
        return road < 0.25 ? Rgb{230, 230, 225} : Rgb{92, 92, 96};
    if (std::fabs(x - 30.0 - 0.1 * y) < 1.8)
        return {160, 140, 110};
    // Houses along the road.
    for (int k = -3; k <= 3; ++k) {
        double const hx = 40.0 * k - 20.0, hy = (0.6 * hx + 12.0) / 0.8 + 18.0;
        if (std::fabs(x - hx) < 7.0 && std::fabs(y - hy) < 5.0)
            return std::fabs(y - hy) < 0.4 ? Rgb{120, 50, 40} : Rgb{170, 70 + 4.0 * k, 55};
    }
    // Fields of 40 m, coloured by a hash of their cell.
    int const cx = static_cast<int>(std::floor(x / 40.0)), cy = static_cast<int>(std::floor(y / 40.0));
    unsigned int const h = static_cast<unsigned int>(cx * 73856093) ^ static_cast<unsigned int>(cy * 19349663);
    static constexpr Rgb Fields[] = {{110, 140, 70}, {150, 160, 90}, {170, 150, 100}, {90, 120, 60}, {140, 120, 80}};
    Rgb f = Fields[h % 5];
    double const rows = 6.0 * std::sin((h % 2 ? x : y) * 2.1);
    return {f.r + rows, f.g + rows, f.b + rows};
}

Rgb AerialScene(Vec3 origin, Vec3 dir) {
    if (dir.z >= 0)
        return {140, 178, 220};
    Vec3 const p = origin + (-origin.z / dir.z) * dir;
    return Land(p.x, p.y);
}

// ---------------------------------------------------------------------------

// Normal deviates from a fixed generator, the same on every platform.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : m_engine(seed) {}
    double operator()(double sigma) {
        double const u1 = (m_engine() + 1.0) / 4294967297.0, u2 = m_engine() / 4294967296.0;
        return sigma * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
    }

private:
    std::mt19937 m_engine;
};

template <class Scene>
bool Render(Camera const& cam, Scene scene, Noise& noise, fs::path const& path) {
    int const w = cam.width, h = cam.height, n = 3;
    std::vector<std::uint8_t> bands(static_cast<size_t>(w) * h * 3);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            Rgb sum{0, 0, 0};
            for (int sj = 0; sj < n; ++sj)
                for (int si = 0; si < n; ++si) {
                    Rgb const c = scene(cam.centre, cam.Ray(i + (si + 0.5) / n, j + (sj + 0.5) / n));
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                }
            double const grain = noise(1.5);
            double const v[3] = {sum.r / (n * n), sum.g / (n * n), sum.b / (n * n)};
            for (int b = 0; b < 3; ++b)
                bands[(static_cast<size_t>(b) * h + j) * w + i] =
                    static_cast<std::uint8_t>(std::clamp(std::lround(v[b] + grain), 0L, 255L));
        }

    GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
    GDALDriver* jpeg = GetGDALDriverManager()->GetDriverByName("JPEG");
    if (!mem || !jpeg)
        return false;
    GDALDatasetUniquePtr image(mem->Create("", w, h, 3, GDT_Byte, nullptr));
    if (!image || image->RasterIO(GF_Write, 0, 0, w, h, bands.data(), w, h, GDT_Byte, 3, nullptr, 0, 0, 0,
                                  nullptr) != CE_None)
        return false;
    CPLStringList options;
    options.SetNameValue("QUALITY", "75");
    GDALDatasetUniquePtr out(jpeg->CreateCopy(path.c_str(), image.get(), FALSE, options.List(), nullptr, nullptr));
    return out != nullptr;
}

KaMatrix Ident4() {
    KaMatrix m(4, 4);
    m.SetIdent();
    return m;
}

// Plane (x, y) -> object (x, 0, y): the forecourt.
KaMatrix GroundPlane() {
    KaMatrix m(4, 4);
    m.SetIdent();
    m.SetElem(2, 2, 0.0);
    m.SetElem(2, 3, -1.0);
    m.SetElem(3, 2, 1.0);
    m.SetElem(3, 3, 0.0);
    return m;
}

KaMatrix Shift4(double x, double y) {
    KaMatrix m(4, 4);
    m.SetIdent();
    m.SetElem(1, 4, x);
    m.SetElem(2, 4, y);
    return m;
}

// The main reseau transformation of a digital photo: the affine fit of the
// image corners (pixels) to the four corner crosses of its camera entry (mm).
KaReseauTrafo PixelToImage(KaReseauFile const& entry, int w, int h) {
    KaPointList pixels, crosses;
    KaPointList const& corner = entry.GetCrossList();
    // Crosses 11 upper left, 12 upper right, 21 lower left, 22 lower right.
    pixels.Add(new KaPoint(11, 0, 0));
    pixels.Add(new KaPoint(12, w, 0));
    pixels.Add(new KaPoint(21, 0, h));
    pixels.Add(new KaPoint(22, w, h));
    for (KaPoint const* p = corner.First(); p; p = p->Next())
        crosses.Add(new KaPoint(*p));
    KaCalcTrafo2D fit(&crosses);
    fit.CalcTrafoAffin(&pixels);
    return KaReseauTrafo(fit);
}

struct PlaneSetup {
    unsigned int id;
    char const* name;
    KaMatrix trans3d;
    std::vector<Target> const* targets;
    std::function<Vec3(double, double)> toObject; // plane -> object
    std::vector<std::array<double, 2>> region;     // plane coordinates, in order
};

// A rectification transform of the photo: the targets it sees, measured with
// noise, fitted projectively from image mm onto the plane; the valid region is
// the plane region seen in the photo, its edges followed in steps.
KaRektTrafo MakeTrafo(KaPhoto const& photo, Camera const& cam, PlaneSetup const& setup, Noise& noise) {
    KaRektTrafo trafo;
    trafo.SetId(setup.id);
    trafo.SetName(setup.name);
    trafo.SetActive(true);
    trafo.SetRegionActive(true);
    trafo.SetTransMat(setup.trans3d);

    for (Target const& t : *setup.targets) {
        double u, v;
        if (!cam.ProjectPixel(setup.toObject(t.x, t.y), u, v) || u < 10 || v < 10 || u > cam.width - 10 ||
            v > cam.height - 10)
            continue;
        KaPoint image(t.id, u + noise(0.3), v + noise(0.3));
        photo.ConvertBiko(&image, CB_PIXEL_TO_BIKO);
        trafo.GetMeasPoints().AddPoint(image);
        trafo.GetDefPoints().AddPoint(KaPoint(t.id, t.x, t.y));
    }
    KaCalcTrafo2D fit(&trafo.GetDefPoints().GetPointList());
    if (!fit.CalcTrafoProjectiv(&trafo.GetMeasPoints().GetPointList()))
        throw std::runtime_error(std::string("too few targets for ") + setup.name);
    KaMatrix rekt(3, 3);
    fit.BuildMatrix(&rekt);
    trafo.SetRektMat(rekt);

    KaPolygon& region = trafo.GetRegion();
    unsigned int number = 1;
    for (size_t k = 0; k < setup.region.size(); ++k) {
        auto const [x0, y0] = setup.region[k];
        auto const [x1, y1] = setup.region[(k + 1) % setup.region.size()];
        for (int s = 0; s < 4; ++s) {
            double const f = s / 4.0, x = x0 + f * (x1 - x0), y = y0 + f * (y1 - y0);
            double mx, my;
            if (!cam.Project(setup.toObject(x, y), mx, my))
                throw std::runtime_error(std::string("region not in view for ") + setup.name);
            region.AddPoint(KaPoint(number++, mx, my));
        }
    }
    return trafo;
}

KaPhoto MakePhoto(unsigned int id, char const* file, char const* comment, Camera const& cam,
                  KaReseauFile const& entry) {
    KaPhoto photo(id, file);
    photo.SetComment(comment);
    photo.SetType(KaPhotoDigital);
    photo.SetDigitizer(20);
    photo.SetDigiRegion(KaRegion(0.0, 0.0, cam.width, cam.height));
    photo.SetCamera(cam.distortion);
    photo.SetReseauData(KaReseauDataDesc(entry.GetName(), entry.GetSubId()));
    photo.SetReseauMainTrafo(PixelToImage(entry, cam.width, cam.height));
    photo.SetFlag(PointFlagGuiCheckActive);
    photo.SetActiveFlag(0);
    return photo;
}

// The project file with a fixed date line, so that the file is the same on
// every run.
bool WriteProject(KaProject& project, fs::path const& path) {
    std::ostringstream text;
    if (!project.Write(text))
        return false;
    std::string s = text.str();
    std::string const mark = "Date & Time:  ";
    if (size_t const at = s.find(mark); at != std::string::npos) {
        size_t const end = s.find('\n', at);
        s.replace(at + mark.size(), end - at - mark.size(), "made by make_facade");
    }
    std::ofstream out(path, std::ios::binary);
    out << s;
    return static_cast<bool>(out.flush());
}

bool WriteTruth(fs::path const& path, char const* title, std::vector<std::array<double, 4>> const& points) {
    std::ofstream out(path, std::ios::binary);
    out << "; " << title << "\n; number           X              Y              Z\n";
    for (auto const& p : points) {
        char line[128];
        std::snprintf(line, sizeof line, "%6.0f %14.3f %14.3f %14.3f\n", p[0], p[1], p[2], p[3]);
        out << line;
    }
    return static_cast<bool>(out.flush());
}

int Run(fs::path const& folder) {
    Noise noise(20261210);

    // The facade camera: 1600 x 1200 pixels of 5 um, 5.5 mm lens, barrel distortion.
    KaReseauFile facadeEntry;
    facadeEntry.Set("Facade 2MP", "1600 x 1200, 5 um pixels", 1600, 1200, 8.0, 6.0);
    KaCamera const facadeLens(11, 5.5, 0.0, 0.0, -2.0e-4, 0.0, 0.0, "Facade 2MP 5.5 mm");
    Camera const left({1.0, 1.7, 13.0}, {8.0, 5.0, 0.0}, 1.2, 5.5, 0.005, 1600, 1200, facadeLens);
    Camera const right({15.0, 1.6, 12.5}, {8.0, 5.2, 0.0}, -0.8, 5.5, 0.005, 1600, 1200, facadeLens);

    auto const onFacade = [](double x, double y) { return Vec3{x, y, 0.0}; };
    auto const onGround = [](double x, double y) { return Vec3{x, 0.0, y}; };

    KaProject facade;
    facade.GetPhotoList().Destroy();
    struct Shot {
        unsigned int id;
        char const* file;
        char const* comment;
        Camera const* cam;
        double from, to; // the facade part in the valid region
        bool ground;
    };
    for (Shot const& s : {Shot{1, "facade_left.jpg", "Facade from the left", &left, 0.0, 10.0, false},
                          Shot{2, "facade_right.jpg", "Facade from the right", &right, 6.0, 16.0, true}}) {
        if (!Render(*s.cam, FacadeScene, noise, folder / s.file))
            return 1;
        KaPhoto photo = MakePhoto(s.id, s.file, s.comment, *s.cam, facadeEntry);
        photo.AddRektTrafo(MakeTrafo(photo, *s.cam,
                                     {1, "Facade", Ident4(), &FacadeTargets, onFacade,
                                      {{s.from, 0.0}, {s.to, 0.0}, {s.to, 10.0}, {s.from, 10.0}}},
                                     noise));
        if (s.ground)
            photo.AddRektTrafo(MakeTrafo(photo, *s.cam,
                                         {2, "Forecourt", GroundPlane(), &GroundTargets, onGround,
                                          {{2.0, 0.3}, {14.0, 0.3}, {14.0, 5.5}, {2.0, 5.5}}},
                                         noise));
        facade.AddPhoto(photo);
    }
    if (!WriteProject(facade, folder / "facade.pro"))
        return 1;

    std::vector<std::array<double, 4>> truth;
    for (Target const& t : FacadeTargets)
        truth.push_back({double(t.id), t.x, t.y, 0.0});
    for (Target const& t : GroundTargets)
        truth.push_back({double(t.id), t.x, 0.0, t.y});
    if (!WriteTruth(folder / "facade_targets.coo", "True object coordinates of the facade targets [m]", truth))
        return 1;

    // The aerial photo: 800 x 600 pixels of 10 um, 10 mm lens, 320 m above ground,
    // a few degrees off the vertical and heading 12 degrees east of north.
    KaReseauFile aerialEntry;
    aerialEntry.Set("Survey 0.5MP", "800 x 600, 10 um pixels", 800, 600, 8.0, 6.0);
    KaCamera const aerialLens(12, 10.0, 0.0, 0.0, -1.0e-4, 0.0, 0.0, "Survey 0.5MP 10 mm");
    double const heading = 12.0 * std::numbers::pi / 180.0;
    Camera const aerial({4.0, -6.0, 320.0}, {0.04, -0.03, -1.0}, {std::sin(heading), std::cos(heading), 0.0},
                        10.0, 0.01, 800, 600, aerialLens, 0);
    if (!Render(aerial, AerialScene, noise, folder / "aerial.jpg"))
        return 1;
    KaProject land;
    land.GetPhotoList().Destroy();
    KaPhoto photo = MakePhoto(1, "aerial.jpg", "Survey flight, UTM zone 32 north", aerial, aerialEntry);
    photo.AddRektTrafo(MakeTrafo(photo, aerial,
                                 {1, "Ground", Shift4(EastOrigin, NorthOrigin), &AerialTargets,
                                  [](double x, double y) { return Vec3{x, y, 0.0}; },
                                  {{-90, -70}, {85, -70}, {85, 70}, {-90, 70}}},
                                 noise));
    land.AddPhoto(photo);
    if (!WriteProject(land, folder / "aerial.pro"))
        return 1;
    truth.clear();
    for (Target const& t : AerialTargets)
        truth.push_back({double(t.id), EastOrigin + t.x, NorthOrigin + t.y, 0.0});
    if (!WriteTruth(folder / "aerial_targets.coo", "True coordinates of the ground targets, EPSG:25832 [m]",
                    truth))
        return 1;
    // Both cameras are entries of the system file Tarvis.dres (make_examples.py).
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    GDALAllRegister();
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO"); // no .aux.xml beside the images
    fs::path const folder = argc > 1 ? argv[1] : ".";
    try {
        int const code = Run(folder);
        if (code != 0)
            std::cerr << "make_facade: cannot write the sample data into " << folder << "\n";
        return code;
    } catch (std::exception const& e) {
        std::cerr << "make_facade: " << e.what() << "\n";
        return 1;
    }
}

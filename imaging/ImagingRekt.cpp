/*
 * Rectifies photos into an orthophoto raster. ImagingRekt plugs image loading, status reporting
 * and pixel painting into the KaDigitalRekt base, whose CalcRektMatrixes and mosaic supply the
 * per-plane mappings. Rectify runs a fixed order of steps: size checks, matrices, loading every
 * image, output checks, allocation, painting through CalcRektBitmap, georeferencing, writing, and
 * the KaOrthoPhoto record. Every failure leaves through one path that hides the status bar and
 * drops the output. Images are cached per photo id, and a written file stays in m_pending until
 * CommitOutput, the next run, or destruction. RectifyImage resamples a single image through a
 * given homography without a project.
 */
#include "ImagingRekt.h"

#include "GdalUtil.h"
#include "model/KaOrthoPhoto.h"
#include "model/KaPhoto.h"
#include "numerics/KaMatrix.h"
#include "project/KaProject.h"
#include "rekt/KaRektPlane.h"
#include "rekt/KaRektTrafo.h"
#include "runtime/KaRuntime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace tarvis {

namespace {

using Clock = std::chrono::steady_clock;

// Wall time since t0 in seconds, as a double.
double Since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Raster pixel (c, r), rows top-down, to the orthophoto frame (y upwards).
Homography RasterToOrtho(int height) {
    // Flips rows: (c, r) goes to (c, height − r). With height 100, the top row 0 maps to y 100 and
    // row 100 maps to y 0.
    Homography f;
    f.m = {1, 0, 0, 0, -1, static_cast<double>(height), 0, 0, 1};
    return f;
}

std::string PlaneName(KaRectPlane const* plane) {
    return "photo " + std::to_string(plane->GetPhotoId()) + " transform " +
           std::to_string(plane->GetRektId());
}

// Text used to name a plane in error messages.
bool SameFile(std::string const& a, std::string const& b) {
    std::error_code ec;
    // When both paths exist, equivalent matches links and differently spelled paths to the same
    // file. Otherwise the normalised paths are compared, because equivalent fails on a missing
    // file.
    if (fs::exists(a, ec) && fs::exists(b, ec))
        return fs::equivalent(a, b, ec);
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// Checks shared by both entries before any pixel is computed, so that a
// failure writes nothing.
bool CheckOutput(RectifySettings const& s, std::vector<std::string> const& inputs, std::string* error) {
    // The target carries only the CRS, which is all CheckRasterTarget needs here.
    WriteOptions target;
    target.crs = s.crs;
    if (s.outputPath.empty()) {
        std::string wkt;
        std::string why;
        // Without an output path nothing is written, but a non-empty CRS that cannot be converted
        // still fails before any work is done.
        if (!s.crs.empty() && !CrsToWkt(s.crs, &wkt, &why)) {
            *error = "rectify: " + why;
            return false;
        }
        return true;
    }
    // Refuses an output that is the same file as any input, compared through SameFile.
    for (auto const& in : inputs)
        if (SameFile(in, s.outputPath)) {
            *error = s.outputPath + ": the output would overwrite an input image";
            return false;
        }
    return CheckRasterTarget(s.outputPath, target, error);
}

bool CheckSize(long long w, long long h, int bands, SampleType type, long long maxPixels,
               std::string* error) {
    if (w < 1 || h < 1) {
        *error = "rectify: a raster of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is empty";
        return false;
    }
    // The product is computed in double so that sizes near the int limit cannot overflow the
    // multiplication.
    double const pixels = static_cast<double>(w) * static_cast<double>(h);
    // A maxPixels of 0 or less means no limit, which Rectify's first check relies on.
    if (maxPixels > 0 && pixels > static_cast<double>(maxPixels)) {
        *error = "rectify: a raster of " + std::to_string(w) + " x " + std::to_string(h) +
                 " pixels exceeds the limit of " + std::to_string(maxPixels) + " pixels";
        return false;
    }
    // Allocate takes int sizes, so anything above INT32_MAX is refused here.
    if (w > INT32_MAX || h > INT32_MAX) {
        *error =
            "rectify: a raster of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is too large";
        return false;
    }
    // For example, 10000×10000 pixels × 4 bands × 1 byte is 400 MB, compared with MemAvailable.
    // When that value is unknown, the check is skipped.
    double const bytes = pixels * bands * BytesPerSample(type);
    if (auto avail = detail::AvailableMemory(); avail && bytes > static_cast<double>(*avail)) {
        *error = "rectify: a raster of " + std::to_string(w) + " x " + std::to_string(h) + " pixels needs " +
                 detail::MiB(bytes) + ", more than the " + detail::MiB(static_cast<double>(*avail)) +
                 " of memory available";
        return false;
    }
    return true;
}

// The output layout for a set of input images: RGB(A) when any is in colour,
// an alpha band unless every input is a single band without alpha (then
// nodata 0).
void OutputLayout(std::vector<Raster const*> const& images, int* bands, int* alpha, bool* noData) {
    int colour = 1;
    bool anyAlpha = false;
    for (Raster const* r : images) {
        // Counts the bands without alpha. Three or more count as colour. For example, grey plus
        // alpha gives 2 bands with alpha at 1, RGB gives 4 bands with alpha at 3, and grey only
        // gives 1 band with nodata 0.
        int const c = r->Bands() - (r->AlphaBand() >= 0 ? 1 : 0);
        colour = std::max(colour, c >= 3 ? 3 : 1);
        anyAlpha = anyAlpha || r->AlphaBand() >= 0;
    }
    if (colour == 1 && !anyAlpha) {
        *bands = 1;
        *alpha = -1;
        *noData = true;
    } else {
        *bands = colour + 1;
        *alpha = colour;
        *noData = false;
    }
}

void FillFigures(RectifyResult& r, Raster const& out) {
    r.width = out.Width();
    r.height = out.Height();
    r.bands = out.Bands();
    r.type = out.Type();
    // For example, 4 bands of UInt8 give 32 bits per pixel.
    r.bitsPerPixel = out.Bands() * BytesPerSample(out.Type()) * 8;
}

} // namespace

// ---------------------------------------------------------------------------

ImagingRekt::ImagingRekt(KaMeasure* measure, RectifySettings settings)
    : KaDigitalRekt(measure), m_settings(std::move(settings)) {}

// Starts from a copy of an already prepared rectification, so a one-shot run leaves the caller's
// object untouched.
ImagingRekt::ImagingRekt(KaDigitalRekt const& prepared, RectifySettings settings)
    : KaDigitalRekt(prepared), m_settings(std::move(settings)) {}

ImagingRekt::~ImagingRekt() {
    // A pending output that was not committed is handed to DiscardRasterFile when the object goes
    // away.
    DiscardOutput();
}

bool ImagingRekt::CommitOutput(std::string* error) {
    return CommitRasterFile(&m_pending, error);
}

void ImagingRekt::DiscardOutput() {
    DiscardRasterFile(&m_pending);
}

void ImagingRekt::ReleaseImages() {
    // Emptying the cache makes the next GetBitmap read each image from disk again.
    m_images.clear();
    m_output.reset();
}

IGear* ImagingRekt::GetBitmap(KaRectPlane* plane) {
    // Cleared on every call, so m_imageError describes only the latest failure.
    m_imageError.clear();
    if (!plane || !plane->GetPhoto()) {
        m_imageError = "rectify: a plane without photo";
        return nullptr;
    }
    KaPhoto const* photo = plane->GetPhoto();
    unsigned int const id = photo->GetId();
    // A cached image is returned without checking the region again.
    if (auto it = m_images.find(id); it != m_images.end())
        return it->second.get();

    std::string const name = static_cast<char const*>(photo->GetName());
    // The image folder comes from the settings, else from the project file's folder, else it stays
    // empty.
    std::string folder = m_settings.projectFolder;
    if (folder.empty())
        if (KaProject const* project = GetProject())
            folder = ImageResolver::FolderOf(static_cast<char const*>(project->GetProjectFilename()));
    ImageResolver const resolver(folder, m_settings.imageFolders);
    std::vector<std::string> tried;
    // tried collects the candidate paths so the error can list them.
    auto const path = resolver.Resolve(name, &tried);
    if (!path) {
        std::string list;
        for (auto const& t : tried)
            list += (list.empty() ? "" : ", ") + t;
        m_imageError = (name.empty() ? std::string("photo ") + std::to_string(id) : name) +
                       ": image of photo " + std::to_string(id) + " not found" +
                       (list.empty() ? "" : " (tried " + list + ")");
        return nullptr;
    }
    auto raster = std::make_shared<Raster>();
    std::string error;
    if (!ReadRasterFile(*path, raster.get(), &error)) {
        m_imageError = error + "; it is the image of photo " + std::to_string(id);
        return nullptr;
    }
    // The measured region must lie on the image, or the pixel mapping would
    // read outside it.
    KaRegion const& region = photo->GetDigiRegion();
    // Taking the larger bound on each axis treats reversed regions the same way. The 1e-6
    // tolerance lets a region that ends exactly on the image edge pass.
    double const needX = std::max(region.Left(), region.Right());
    double const needY = std::max(region.Bottom(), region.Top());
    if (needX > raster->Width() + 1e-6 || needY > raster->Height() + 1e-6) {
        m_imageError = *path + ": the image of " + std::to_string(raster->Width()) + " x " +
                       std::to_string(raster->Height()) +
                       " pixels is smaller than the measured region of photo " + std::to_string(id) + " (" +
                       std::to_string(static_cast<long long>(std::ceil(needX))) + " x " +
                       std::to_string(static_cast<long long>(std::ceil(needY))) + ")";
        return nullptr;
    }
    auto gear = std::make_unique<RasterGear>(std::move(raster), *path);
    IGear* handle = gear.get();
    // The handle stays valid while m_images holds the gear, that is until ReleaseImages.
    m_images[id] = std::move(gear);
    return handle;
}

void ImagingRekt::CreateStatusBar(int range) {
    // The range is at least 1 so that UpdateStatusBar never divides by zero.
    m_statusRange = range > 0 ? range : 1;
    m_statusShown = true;
    if (m_settings.useProgressRouter)
        KaProgressBarRouter::ShowProgressBar(String(m_statusText.c_str()), 0, m_statusRange);
    // A false from the progress callback only sets m_cancelled. The loops in Rectify and the
    // painting callback check it.
    if (!Report(m_settings.progress, 0.0, m_statusText))
        m_cancelled = true;
}

void ImagingRekt::UpdateStatusBar(int pos) {
    if (m_settings.useProgressRouter)
        KaProgressBarRouter::SetProgressBarPos(pos);
    // Reports pos / range clamped to [0, 1]. For example, 250 of 1000 is 0.25.
    if (!Report(m_settings.progress, std::clamp(static_cast<double>(pos) / m_statusRange, 0.0, 1.0),
                m_statusText))
        m_cancelled = true;
}

void ImagingRekt::StopStatusBar() {
    m_statusShown = false;
    if (m_settings.useProgressRouter)
        KaProgressBarRouter::HideProgressBar();
}

namespace {
// Status positions run from 0 to 1000. Reading fills up to 250, resampling to 750, and writing to
// 1000.
constexpr int StatusRange = 1000;
// The shares of the status bar: reading, resampling, writing.
constexpr double ReadEnd = 0.25;
constexpr double PaintEnd = 0.75;
} // namespace

bool ImagingRekt::CalcRektBitmap(IGear* image, bool first, bool last) {
    Raster* out = RasterOf(image);
    if (!out || out->IsEmpty()) {
        m_last.error = "rectify: no output raster";
        return false;
    }
    int const H = out->Height();
    int const W = out->Width();
    Homography const toOrtho = RasterToOrtho(H);
    // The clipping mode decides how each plane's border is turned into a pixel coverage.
    ClipMode const mode = IsRektClippingModeNormal() ? ClipMode::Normal : ClipMode::RowExtent;

    std::vector<Coverage> coverages;
    std::vector<PaintSource> sources;
    std::vector<KaRectPlane*> planes;
    // Planes are visited in mosaic order. The per-plane report below gives earlier planes the
    // overlapping pixels.
    for (KaRectPlane* plane = GetMosaik().First(); plane; plane = plane->Next()) {
        Raster* img = RasterOf(GetBitmap(plane));
        if (!img) {
            m_last.error = m_imageError;
            return false;
        }
        auto mapping = Homography::FromKaMatrix(plane->GetMappingMatrix());
        // Only an exactly zero determinant is refused here. Nearly singular maps pass.
        if (!mapping || std::fabs(mapping->Determinant()) == 0.0) {
            m_last.error = "rectify: " + PlaneName(plane) + ": the rectification matrix is singular";
            return false;
        }
        std::vector<Vertex> border;
        for (KaPoint const* p = plane->GetPointList().First(); p; p = p->Next())
            border.push_back({p->x, H - p->y});
        coverages.push_back(Coverage::FromBorder(border, W, H, mode));
        PaintSource s;
        s.image = img;
        // The composition applies toOrtho first and then the plane mapping: output pixel to
        // orthophoto point to source image pixel.
        s.outputToImage = *mapping * toOrtho;
        sources.push_back(s);
        planes.push_back(plane);
    }
    // The pointers are taken only after every push_back, because growing coverages may move its
    // elements.
    for (std::size_t i = 0; i < sources.size(); ++i)
        sources[i].coverage = &coverages[i];

    ResampleOptions opt;
    opt.kernel = m_settings.resampling;
    // Either the setting or the base class's flag turns antialiasing on.
    opt.antialias = m_settings.antialias || Antialaising() != 0;
    opt.threads = m_settings.threads;
    opt.progressMessage = "resampling";
    opt.progress = [this](double f, std::string const&) {
        // Maps the painting fraction onto 250 to 750. Returning false after a cancel lets Paint
        // stop.
        UpdateStatusBar(static_cast<int>(StatusRange * (ReadEnd + (PaintEnd - ReadEnd) * f)));
        return !m_cancelled;
    };
    (void)first; // Paint writes every pixel, transparent where nothing covers it
    std::string error;
    PaintStats stats;
    m_statusText = "resampling";
    bool const ok = Paint(sources, out, opt, &error, &stats);
    if (last)
        UpdateStatusBar(static_cast<int>(StatusRange * PaintEnd));
    if (!ok) {
        m_last.error = "rectify: " + error;
        return false;
    }
    m_last.pixels = stats.paintedPixels;
    m_last.secondsResample = stats.seconds;
    m_last.planes.clear();
    // Who won which pixel: the coverages front to back (the union of the
    // planes before is the complement of what none of them covers).
    Coverage free = Coverage::Full(W, H);
    for (std::size_t i = 0; i < planes.size(); ++i) {
        PlaneReport rep;
        rep.photoId = planes[i]->GetPhotoId();
        rep.rektId = planes[i]->GetRektId();
        // The path is empty when no image is cached under the photo id.
        rep.image = m_images[rep.photoId] ? m_images[rep.photoId]->path : std::string();
        rep.coveredPixels = coverages[i].Count();
        // own = free ∩ coverage i, formed by removing the coverage's complement from free. For
        // example, on a 10×10 raster, plane 0 covers 60 pixels and paints 60, leaving 40 free;
        // plane 1 covers 50, 20 of them shared, and paints 30.
        Coverage own = free;
        Coverage outside = Coverage::Full(W, H);
        outside.Subtract(coverages[i]);
        own.Subtract(outside);
        rep.paintedPixels = own.Count();
        free.Subtract(coverages[i]);
        m_last.planes.push_back(rep);
    }
    return true;
}

RectifyResult ImagingRekt::Rectify() {
    auto const t0 = Clock::now();
    // Resets the result, the pending file, the cancellation flag, the output and the owned record,
    // so nothing from a previous run leaks into this one.
    m_last = RectifyResult{};
    DiscardOutput();
    m_cancelled = false;
    m_output.reset();
    m_ownedOrtho.reset();
    RectifyResult& res = m_last;
    // Records the message, hides the bar if it is shown, drops the output, and returns a copy of
    // m_last.
    auto fail = [&](std::string const& message) {
        res.ok = false;
        res.error = message;
        if (m_statusShown)
            StopStatusBar();
        m_output.reset();
        return res;
    };

    if (GetMosaik().IsEmpty())
        return fail("rectify: no plane selected (no active transform of a selected photo)");
    // A size of zero or less on either axis falls back to the base class's bitmap size.
    KaSize size = m_settings.size;
    if (size.cx <= 0 || size.cy <= 0)
        size = KaSize{GetBitmapX(), GetBitmapY()};
    // The pixel limit applies to the raster made, checked below.
    if (!CheckSize(size.cx, size.cy, 1, SampleType::UInt8, 0, &res.error))
        return fail(res.error);

    // The matrices are computed before the mosaic check because the mosaic extent comes from them.
    bool const matrices = CalcRektMatrixes(size, m_settings.extend);
    KaRektMosaik const& mosaik = GetMosaik();
    if (mosaik.Width() == 0.0 || mosaik.Height() == 0.0 || !std::isfinite(mosaik.Width()) ||
        !std::isfinite(mosaik.Height()))
        return fail("rectify: the mosaic has zero width or height");
    if (!matrices) {
        // Looks for the plane whose matrix is singular so it can be named. The generic message is
        // used when none is found.
        for (KaRectPlane* plane = GetMosaik().First(); plane; plane = plane->Next()) {
            auto h = Homography::FromKaMatrix(plane->GetMappingMatrix());
            if (!h || std::fabs(h->Determinant()) == 0.0)
                return fail("rectify: " + PlaneName(plane) + ": the rectification matrix is singular");
        }
        return fail("rectify: a rectification matrix is singular");
    }
    // The raster covers the box: at most the size asked for.
    auto pixels = [](double lo, double hi, long limit) {
        // Rounds the extent up with a 1e-6 tolerance and clamps to [1, limit]. For example, an
        // extent of 1000.0000001 gives 1000, not 1001, and 1200.3 with a limit of 1000 gives 1000.
        double const extent = std::fabs(hi - lo);
        long long const n = static_cast<long long>(std::ceil(extent - 1e-6));
        return std::clamp<long long>(n, 1, std::max<long>(1, limit));
    };
    long long const W = pixels(mosaik.GetMin().x, mosaik.GetMax().x, size.cx);
    long long const H = pixels(mosaik.GetMin().y, mosaik.GetMax().y, size.cy);

    m_statusText = "reading images";
    CreateStatusBar(StatusRange);

    // Images first: a missing one stops the run before anything is computed.
    auto const tRead = Clock::now();
    std::vector<Raster const*> images;
    std::vector<std::string> inputPaths;
    int plane = 0;
    // At least 1, so the progress division below is defined.
    int const planes = GetSelPlanes() > 0 ? GetSelPlanes() : 1;
    for (KaRectPlane* p = GetMosaik().First(); p; p = p->Next(), ++plane) {
        Raster* img = RasterOf(GetBitmap(p));
        if (!img)
            return fail(m_imageError);
        images.push_back(img);
        // The cache entry exists because GetBitmap has just succeeded for this photo.
        inputPaths.push_back(m_images[p->GetPhotoId()]->path);
        // With two planes, the bar reaches 125 and then 250.
        UpdateStatusBar(static_cast<int>(StatusRange * ReadEnd * (plane + 1) / planes));
        if (m_cancelled)
            return fail("rectify: cancelled");
    }
    res.secondsRead = Since(tRead);
    // Every image must share the first image's sample type.
    for (Raster const* img : images)
        if (img->Type() != images.front()->Type())
            return fail(
                "rectify: the photos have different sample types (8-bit and 16-bit); convert one first");

    // The output checks come after reading because the overwrite test needs the input paths.
    if (!CheckOutput(m_settings, inputPaths, &res.error))
        return fail(res.error);
    int bands = 0;
    int alpha = -1;
    bool noData = false;
    OutputLayout(images, &bands, &alpha, &noData);
    SampleType const type = images.front()->Type();
    // Checked again with the real band count and sample type, now applying maxPixels and the
    // memory check.
    if (!CheckSize(W, H, bands, type, m_settings.maxPixels, &res.error))
        return fail(res.error);

    auto output = std::make_unique<Raster>();
    std::string error;
    // The casts are in range because CheckSize refused anything above INT32_MAX.
    if (!output->Allocate(static_cast<int>(W), static_cast<int>(H), bands, type, false, &error))
        return fail("rectify: " + error);
    output->SetAlphaBand(alpha);
    if (noData)
        output->SetNoData(0);
    SetBitPerPixel(bands * BytesPerSample(type) * 8);

    // The shared_ptr has a no-op deleter, so output stays owned by the unique_ptr. The gear must
    // not outlive it.
    RasterGear gear(std::shared_ptr<Raster>(output.get(), [](Raster*) {}));
    if (!CalcRektBitmap(&gear, true, true))
        return fail(m_cancelled ? "rectify: cancelled" : m_last.error);
    FillFigures(res, *output);
    res.scale = GetScale();
    // The pixel size is the reciprocal of the scale, and 0 when the scale is not positive.
    res.pixelSize = GetScale() > 0.0 ? 1.0 / GetScale() : 0.0;
    res.pixelsPerSecond =
        res.secondsResample > 0.0 ? static_cast<double>(res.pixels) / res.secondsResample : 0.0;

    // The orthophoto record.
    auto ortho = std::make_unique<KaOrthoPhoto>(1u);
    KaProject* project = GetProject();
    if (project)
        ortho->SetId(project->GetOrthoPhotoList().GetFreeId(0));
    ortho->SetName(String(m_settings.outputPath.c_str()));
    // The region is in raster pixels, from (0, 0) to (W, H).
    ortho->SetDigiRegion(KaRegion(0.0, 0.0, static_cast<double>(W), static_cast<double>(H)));
    ortho->SetScale(GetScale());
    ortho->SetMaxAngle(GetMaxAngleDeg());
    for (KaRectPlane* p = GetMosaik().First(); p; p = p->Next())
        ortho->RektPlaneList().Add(new KaRektPlaneInfo(GetOutputMatrix(), p));

    // Georeferencing: raster pixel -> orthophoto point -> object x, y with the
    // first plane's transformation when that is affine and not degenerate in
    // x, y; else the mosaic plane's coordinates.
    Homography const toOrtho = RasterToOrtho(static_cast<int>(H));
    KaMatrix const& t = ortho->RektPlaneList().First()->GetTransformation();
    auto objectXY = [&](double c, double r, double* X, double* Y) {
        double ox = 0;
        double oy = 0;
        toOrtho.Apply(c, r, &ox, &oy);
        KaPoint p(0, ox, oy, 0.0);
        ortho->RektPlaneList().First()->Transform(&p);
        *X = p.x;
        *Y = p.y;
    };
    // A zero bottom row in x and y and a non-zero (4,4) mean the first plane's transformation is
    // affine in x and y.
    bool affine = std::fabs(t.GetElem(4, 1)) < 1e-12 && std::fabs(t.GetElem(4, 2)) < 1e-12 &&
                  std::fabs(t.GetElem(4, 4)) > 1e-12;
    GeoTransform geo;
    if (affine) {
        double x0, y0, x1, y1, x2, y2;
        objectXY(0, 0, &x0, &y0);
        objectXY(1, 0, &x1, &y1);
        objectXY(0, 1, &x2, &y2);
        // Three sample pixels give the affine geotransform: the origin, the step per column and
        // the step per row, in the order {x0, dx/dc, dx/dr, y0, dy/dc, dy/dr}.
        geo.g = {x0, x1 - x0, x2 - x0, y0, y1 - y0, y2 - y0};
        double const det = geo.g[1] * geo.g[5] - geo.g[2] * geo.g[4];
        double const len = std::hypot(geo.g[1], geo.g[4]) * std::hypot(geo.g[2], geo.g[5]);
        // A determinant that is small relative to the step lengths counts as degenerate and falls
        // back to mosaic coordinates.
        affine = std::isfinite(det) && len > 0.0 && std::fabs(det) > 1e-9 * len;
    }
    if (!affine) {
        // GetOutputMatrix: output pixels -> mosaic coordinates (affine).
        auto m = Homography::FromKaMatrix(GetOutputMatrix());
        // Composes the output matrix with the row flip and normalises by m[8]. The identity is
        // used when the matrix has the wrong shape.
        Homography const g = (m ? *m : Homography{}) * toOrtho;
        geo.g = {g.m[2] / g.m[8], g.m[0] / g.m[8], g.m[1] / g.m[8],
                 g.m[5] / g.m[8], g.m[3] / g.m[8], g.m[4] / g.m[8]};
    }
    res.geoTransform = geo;
    res.georefIsObject = affine;

    // Object extent of the raster's corners, through the first plane as the
    // georeferencing (the record's own Transform leaves a corner that no
    // plane's range holds where it is).
    {
        double xs[4];
        double ys[4];
        // The four raster corners, including the far edge at (W, H).
        double const cs[4][2] = {{0, 0},
                                 {static_cast<double>(W), 0},
                                 {static_cast<double>(W), static_cast<double>(H)},
                                 {0, static_cast<double>(H)}};
        for (int i = 0; i < 4; ++i)
            objectXY(cs[i][0], cs[i][1], &xs[i], &ys[i]);
        // The object region is the bounding box of the four mapped corners.
        ortho->SetObjectRegion(KaRegion(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
                                        *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4)));
    }

    // Writing.
    if (!m_settings.outputPath.empty()) {
        auto const tWrite = Clock::now();
        m_statusText = "writing " + m_settings.outputPath;
        WriteOptions wo;
        wo.geoTransform = geo;
        wo.crs = m_settings.crs;
        wo.compression = m_settings.compression;
        wo.deflateLevel = m_settings.deflateLevel;
        wo.threads = m_settings.threads;
        wo.commit = m_settings.commitOutput;
        wo.progress = [this](double f, std::string const&) {
            UpdateStatusBar(static_cast<int>(StatusRange * (PaintEnd + (1.0 - PaintEnd) * f)));
            return !m_cancelled;
        };
        // m_pending receives the written file's paths, which CommitOutput and DiscardOutput act on
        // later.
        if (!WriteRasterFile(*output, m_settings.outputPath, wo, &error, &m_pending))
            return fail(m_cancelled ? m_settings.outputPath + ": writing cancelled" : error);
        res.secondsWrite = Since(tWrite);
        res.outputPath = m_pending.path;
        res.worldFilePath = m_pending.worldFile;
    }

    double const total = Since(t0);
    // Clamped to the int range of the record's field.
    ortho->SetStatPixel(static_cast<int>(std::min<long long>(res.pixels, INT32_MAX)));
    ortho->SetStatTime(res.secondsResample);
    // Falls back to the total time when resampling took no measurable time.
    SetCalcStatistics(static_cast<long>(res.pixels), res.secondsResample > 0.0 ? res.secondsResample : total);
    // The project receives *ortho. Otherwise the record stays owned here, and CalcRektPhoto
    // returns it.
    if (m_settings.addToProject && project) {
        res.orthoPhoto = project->AddOrthoPhoto(*ortho);
    } else {
        m_ownedOrtho = std::move(ortho);
        res.orthoPhoto = nullptr;
    }
    UpdateStatusBar(StatusRange);
    StopStatusBar();
    // The output raster is kept only on success.
    m_output = std::move(output);
    res.ok = true;
    return res;
}

KaOrthoPhoto* ImagingRekt::CalcRektPhoto() {
    RectifyResult const r = Rectify();
    if (!r.ok)
        return nullptr;
    // The project's record when it was added, else the one owned here.
    return r.orthoPhoto ? r.orthoPhoto : m_ownedOrtho.get();
}

RectifyResult RectifyMosaic(KaDigitalRekt const& prepared, RectifySettings const& settings) {
    RectifySettings committed = settings;
    // Commits the output at once, because the temporary ImagingRekt is destroyed on return.
    committed.commitOutput = true; // nobody is left to commit
    ImagingRekt rekt(prepared, committed);
    RectifyResult r = rekt.Rectify();
    if (!r.orthoPhoto || !settings.addToProject)
        r.orthoPhoto = nullptr; // the record died with rekt
    return r;
}

RectifyResult RectifyImage(std::string const& imagePath, Homography const& outputToImage, int width,
                           int height, std::optional<GeoTransform> const& georef,
                           RectifySettings const& settings, std::vector<Vertex> const* clip) {
    RectifyResult res;
    auto const tRead = Clock::now();
    // A singular mapping is refused before any reading.
    if (!outputToImage.Inverse()) {
        res.error = imagePath + ": the pixel mapping is singular";
        return res;
    }
    if (!CheckSize(width, height, 1, SampleType::UInt8, settings.maxPixels, &res.error))
        return res;
    if (!CheckOutput(settings, {imagePath}, &res.error))
        return res;
    ProgressFn const& progress = settings.progress;
    Raster input;
    // Reading reports into 0 to 0.25 of the caller's progress, resampling into 0.25 to 0.75, and
    // writing into the rest.
    if (!ReadRasterFile(imagePath, &input, &res.error, SubProgress(progress, 0.0, ReadEnd)))
        return res;
    res.secondsRead = Since(tRead);
    int bands = 0;
    int alpha = -1;
    bool noData = false;
    OutputLayout({&input}, &bands, &alpha, &noData);
    if (!CheckSize(width, height, bands, input.Type(), settings.maxPixels, &res.error))
        return res;
    Raster output;
    std::string error;
    if (!output.Allocate(width, height, bands, input.Type(), false, &error)) {
        res.error = "rectify: " + error;
        return res;
    }
    output.SetAlphaBand(alpha);
    if (noData)
        output.SetNoData(0);
    std::optional<Coverage> coverage;
    // Without clip, the whole output raster is painted.
    if (clip)
        coverage = Coverage::FromBorder(*clip, width, height);
    ResampleOptions opt;
    opt.kernel = settings.resampling;
    opt.antialias = settings.antialias;
    opt.threads = settings.threads;
    opt.progress = SubProgress(progress, ReadEnd, PaintEnd);
    PaintStats stats;
    if (!Resample(input, outputToImage, &output, opt, &error, coverage ? &*coverage : nullptr, &stats)) {
        res.error = "rectify: " + error;
        return res;
    }
    res.secondsResample = stats.seconds;
    res.pixels = stats.paintedPixels;
    res.pixelsPerSecond =
        stats.seconds > 0.0 ? static_cast<double>(stats.paintedPixels) / stats.seconds : 0.0;
    FillFigures(res, output);
    if (georef) {
        res.geoTransform = *georef;
        // The pixel size is the length of the column step vector in georeferenced units.
        res.pixelSize = std::hypot(georef->g[1], georef->g[4]);
        res.scale = res.pixelSize > 0.0 ? 1.0 / res.pixelSize : 0.0;
    }
    if (!settings.outputPath.empty()) {
        auto const tWrite = Clock::now();
        WriteOptions wo;
        wo.geoTransform = georef;
        wo.crs = settings.crs;
        wo.compression = settings.compression;
        wo.deflateLevel = settings.deflateLevel;
        wo.threads = settings.threads;
        wo.progress = SubProgress(progress, PaintEnd, 1.0);
        WriteResult wr;
        if (!WriteRasterFile(output, settings.outputPath, wo, &error, &wr)) {
            res.error = error;
            return res;
        }
        res.secondsWrite = Since(tWrite);
        res.outputPath = wr.path;
        res.worldFilePath = wr.worldFile;
    }
    // Reports completion only after a successful write, or when there was nothing to write.
    Report(progress, 1.0, "done");
    res.ok = true;
    return res;
}

} // namespace tarvis

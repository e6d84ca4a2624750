/*
 * Implements Raster storage and reading of image files through GDAL. Allocate checks the requested
 * size against addressable and available memory, then reserves the samples plus zeroed slack; At
 * and Set index the pixel-interleaved rows. Reading goes through OpenRaster, then CheckBands, then
 * ReadRasterFile's strip loop, with a GdalErrorTrap alive throughout so that GDAL failures end up
 * as text in error. EnsureGdal registers the drivers before any file is opened. ImageResolver
 * turns a photo's image name into an existing file by trying candidate folders in a fixed order.
 */
#include "Raster.h"

#include "GdalUtil.h"

#include <gdal_priv.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>

namespace fs = std::filesystem;

namespace tarvis {

// ---------------------------------------------------------------------------
// GDAL helpers

namespace detail {

void EnsureGdal() {
    static std::once_flag once;
    // call_once registers the drivers exactly once, even when several threads open files at the
    // same time.
    std::call_once(once, [] { GDALAllRegister(); });
}

namespace {
void CPL_STDCALL TrapHandler(CPLErr level, CPLErrorNum, char const* message) {
    if (level < CE_Failure)
        return; // warnings and debug output are dropped
    // The user data is the trap pushed together with this handler, so each message reaches the
    // most recently created GdalErrorTrap.
    if (auto* trap = static_cast<GdalErrorTrap*>(CPLGetErrorHandlerUserData()))
        trap->Take(message ? message : "unknown error");
}
} // namespace

GdalErrorTrap::GdalErrorTrap() {
    // Handlers form a stack, so traps nest; each destructor pops one handler, so traps must be
    // destroyed in reverse order of creation, which automatic scope guarantees.
    CPLPushErrorHandlerEx(TrapHandler, this);
}

GdalErrorTrap::~GdalErrorTrap() {
    CPLPopErrorHandler();
}

// Returns nullopt when the file is missing or has no MemAvailable line; Allocate then applies no
// memory limit.
std::optional<std::size_t> AvailableMemory() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::size_t kib = 0;
    std::string unit;
    while (in >> key >> kib >> unit)
        if (key == "MemAvailable:")
            return kib * 1024;
    return std::nullopt;
}

std::string MiB(double bytes) {
    char buf[64];
    // For example, 1572864 bytes prints as "1.5 MiB".
    std::snprintf(buf, sizeof buf, "%.1f MiB", bytes / (1024.0 * 1024.0));
    return buf;
}

} // namespace detail

// ---------------------------------------------------------------------------
// Raster

bool Raster::Allocate(int width, int height, int bands, SampleType type, bool zero, std::string* error) {
    // Releasing first means that any failure below leaves the raster empty rather than holding its
    // old samples.
    Release();
    auto fail = [&](std::string const& message) {
        if (error)
            *error = message;
        return false;
    };
    if (width < 1 || height < 1)
        return fail("raster of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels is empty");
    if (bands < 1 || bands > 4)
        return fail(std::to_string(bands) + " bands are not supported (1 to 4)");
    // Computed in double so the product cannot overflow before the checks; for example, 10000 x
    // 10000 x 3 bands x 2 bytes gives 600000000.
    double const bytes = static_cast<double>(width) * height * bands * BytesPerSample(type);
    std::string const what = std::to_string(width) + " x " + std::to_string(height) + " pixels of " +
                             std::to_string(bands) + " bands (" + detail::MiB(bytes) + ")";
    // Passing this bound also guarantees that the size_t product for n below cannot overflow.
    if (bytes > static_cast<double>(PTRDIFF_MAX) / 2)
        return fail("not enough memory for " + what);
    // This check runs only where /proc/meminfo gave a value; elsewhere only a bad_alloc reports a
    // shortage.
    if (auto avail = detail::AvailableMemory(); avail && bytes > static_cast<double>(*avail))
        return fail("not enough memory for " + what + ": " + detail::MiB(static_cast<double>(*avail)) +
                    " available");
    std::size_t const n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bands;
    // A few samples of slack after the last pixel, always zero, so that the
    // resampler may load a whole vector at any pixel.
    std::size_t const total = n + Slack;
    // make_unique zero-fills the buffer, while make_unique_for_overwrite leaves the samples
    // indeterminate; ReadRasterFile asks for the latter and then writes every pixel sample.
    try {
        if (type == SampleType::UInt8) {
            m_data8 = zero ? std::make_unique<std::uint8_t[]>(total)
                           : std::make_unique_for_overwrite<std::uint8_t[]>(total);
            // The slack is zeroed even in an uninitialised buffer, so it stays zero in every case.
            std::fill(m_data8.get() + n, m_data8.get() + total, std::uint8_t{0});
        } else {
            m_data16 = zero ? std::make_unique<std::uint16_t[]>(total)
                            : std::make_unique_for_overwrite<std::uint16_t[]>(total);
            std::fill(m_data16.get() + n, m_data16.get() + total, std::uint16_t{0});
        }
    } catch (std::bad_alloc const&) {
        return fail("not enough memory for " + what);
    }
    // The dimensions are stored only after the allocation succeeds, so a failed Allocate keeps the
    // zeros that Release set.
    m_width = width;
    m_height = height;
    m_bands = bands;
    m_type = type;
    // A fresh allocation starts with no alpha band and no no-data value; callers set them again if
    // needed.
    m_alphaBand = -1;
    m_noData.reset();
    return true;
}

void Raster::Release() {
    m_data8.reset();
    m_data16.reset();
    m_width = m_height = m_bands = 0;
    m_alphaBand = -1;
    m_noData.reset();
}

int Raster::At(int c, int r, int band) const {
    assert(c >= 0 && c < m_width && r >= 0 && r < m_height && band >= 0 && band < m_bands);
    // The index is r * width * bands + c * bands + band; with width 10 and 3 bands, pixel (2, 1)
    // band 1 is 30 + 6 + 1 = 37.
    std::size_t const i =
        RowSamples() * static_cast<std::size_t>(r) + static_cast<std::size_t>(c) * m_bands + band;
    // m_type selects which buffer holds the samples; the other buffer is null.
    return m_type == SampleType::UInt8 ? m_data8[i] : m_data16[i];
}

void Raster::Set(int c, int r, int band, int value) {
    assert(c >= 0 && c < m_width && r >= 0 && r < m_height && band >= 0 && band < m_bands);
    std::size_t const i =
        RowSamples() * static_cast<std::size_t>(r) + static_cast<std::size_t>(c) * m_bands + band;
    // Out-of-range values saturate: in an 8-bit raster, 300 is stored as 255 and -5 as 0.
    if (m_type == SampleType::UInt8)
        m_data8[i] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    else
        m_data16[i] = static_cast<std::uint16_t>(std::clamp(value, 0, 65535));
}

bool Raster::SameSamples(Raster const& other) const {
    if (m_width != other.m_width || m_height != other.m_height || m_bands != other.m_bands ||
        m_type != other.m_type)
        return false;
    // Two empty rasters of the same shape compare equal without touching their null buffers.
    if (IsEmpty())
        return true;
    // SizeBytes excludes the slack, so only pixel samples are compared; the alpha band index and
    // no-data value are not compared.
    return std::memcmp(RawData(), other.RawData(), SizeBytes()) == 0;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// Always returns false, so callers can write return Fail(...).
bool Fail(std::string* error, std::string const& path, std::string const& message) {
    if (error)
        *error = path + ": " + message;
    return false;
}

GDALDatasetUniquePtr OpenRaster(std::string const& path, detail::GdalErrorTrap& trap, std::string* error) {
    detail::EnsureGdal();
    std::error_code ec;
    // Missing paths and folders are checked before GDAL is called, so they get their own message
    // instead of a driver error.
    if (!fs::exists(path, ec)) {
        Fail(error, path, "no such file");
        return nullptr;
    }
    if (fs::is_directory(path, ec)) {
        Fail(error, path, "is a folder, not an image");
        return nullptr;
    }
    GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    // The message includes the GDAL text caught by the trap, or the given fallback text.
    if (!ds)
        Fail(error, path,
             "cannot be read as an image (" + trap.Message("no raster driver recognises it") + ")");
    else if (ds->GetRasterCount() < 1 || ds->GetRasterXSize() < 1 || ds->GetRasterYSize() < 1) {
        // A dataset that opens but has no bands or zero size is released, so the caller gets null.
        Fail(error, path, "holds no raster");
        ds.reset();
    }
    return ds;
}

bool CheckBands(GDALDataset& ds, std::string const& path, RasterFileInfo* info, std::string* error) {
    int const bands = ds.GetRasterCount();
    // The type of band 1 is the reference; every other band must have the same type.
    GDALDataType const type = ds.GetRasterBand(1)->GetRasterDataType();
    if (bands > 4)
        return Fail(error, path, std::to_string(bands) + " bands are not supported (1 to 4)");
    for (int b = 2; b <= bands; ++b)
        if (ds.GetRasterBand(b)->GetRasterDataType() != type)
            return Fail(error, path, "bands of different sample types are not supported");
    if (type != GDT_Byte && type != GDT_UInt16)
        return Fail(error, path,
                    std::string("samples of type ") + GDALGetDataTypeName(type) +
                        " are not supported (8 or 16 bits unsigned)");
    // ReadRasterFile can expand a palette only for a single 8-bit index band, so any other palette
    // layout is refused here.
    if (ds.GetRasterBand(1)->GetColorTable() && (bands != 1 || type != GDT_Byte))
        return Fail(error, path, "a palette is supported for one 8-bit band only");
    info->width = ds.GetRasterXSize();
    info->height = ds.GetRasterYSize();
    info->bands = bands;
    info->type = type == GDT_Byte ? SampleType::UInt8 : SampleType::UInt16;
    // When the dataset has no driver, the driver name is left empty.
    info->driver = ds.GetDriver() ? ds.GetDriver()->GetDescription() : "";
    return true;
}

} // namespace

bool ReadRasterInfo(std::string const& path, RasterFileInfo* info, std::string* error) {
    detail::GdalErrorTrap trap;
    GDALDatasetUniquePtr ds = OpenRaster(path, trap, error);
    RasterFileInfo local;
    // info may be null; the checks then fill a local struct, so the call only validates the file.
    return ds && CheckBands(*ds, path, info ? info : &local, error);
}

bool ReadRasterFile(std::string const& path, Raster* out, std::string* error, ProgressFn const& progress) {
    // Releasing first leaves out empty on every failure path, including a failed open.
    out->Release();
    detail::GdalErrorTrap trap;
    GDALDatasetUniquePtr ds = OpenRaster(path, trap, error);
    RasterFileInfo info;
    if (!ds || !CheckBands(*ds, path, &info, error))
        return false;

    GDALColorTable const* palette = ds->GetRasterBand(1)->GetColorTable();
    int outBands = info.bands;
    bool paletteAlpha = false;
    if (palette) {
        // Any entry whose c4 is not 255 makes the output RGBA; a palette with a single transparent
        // entry already gives 4 bands.
        for (int i = 0; i < palette->GetColorEntryCount(); ++i)
            paletteAlpha = paletteAlpha || palette->GetColorEntry(i)->c4 != 255;
        outBands = paletteAlpha ? 4 : 3;
    }
    std::string allocError;
    if (!out->Allocate(info.width, info.height, outBands, info.type, false, &allocError))
        return Fail(error, path, allocError);
    // With 2 or 4 output bands, the last band is marked as alpha.
    if (outBands == 4 || outBands == 2)
        out->SetAlphaBand(outBands - 1);
    if (outBands == 1 || outBands == 3) {
        int hasNoData = FALSE;
        double const nd = ds->GetRasterBand(1)->GetNoDataValue(&hasNoData);
        // A no-data value is kept only for 1 or 3 bands, and only if it is a whole number the
        // sample type can hold; for 8-bit, -9999 and 0.5 are ignored.
        if (hasNoData && nd >= 0 && nd <= out->MaxValue() && nd == std::floor(nd))
            out->SetNoData(static_cast<int>(nd));
    }

    int const bps = BytesPerSample(info.type);
    int const w = info.width;
    int const h = info.height;
    int blockX = 0;
    int blockY = 0;
    ds->GetRasterBand(1)->GetBlockSize(&blockX, &blockY);
    // Bands of whole block rows, at least 64 rows, so each block is decoded once
    // and GDAL's cache holds one band at a time.
    int strip = std::max(1, blockY);
    while (strip < 64)
        strip += std::max(1, blockY);
    // Worked strip heights: 256-row blocks give 256, 16-row blocks give 64, and 1-row strips give
    // 64; the result is then capped at the image height.
    strip = std::min(strip, h);

    std::vector<std::uint8_t> indices;
    for (int y = 0; y < h; y += strip) {
        // The last strip may be shorter than the others: with height 100 and strip 64, the reads
        // cover 64 rows and then 36.
        int const rows = std::min(strip, h - y);
        CPLErr err;
        if (palette) {
            indices.resize(static_cast<std::size_t>(w) * rows);
            err = ds->GetRasterBand(1)->RasterIO(GF_Read, 0, y, w, rows, indices.data(), w, rows, GDT_Byte, 0,
                                                 0, nullptr);
            if (err == CE_None) {
                std::uint8_t* dst = out->Row<std::uint8_t>(y);
                int const count = palette->GetColorEntryCount();
                // An index beyond the palette's entries becomes black, and also transparent when
                // there are 4 bands.
                for (std::size_t i = 0; i < indices.size(); ++i) {
                    GDALColorEntry const* e =
                        indices[i] < count ? palette->GetColorEntry(indices[i]) : nullptr;
                    // Rows have no padding, so index i can run straight across row boundaries
                    // within the strip.
                    std::uint8_t* p = dst + i * static_cast<std::size_t>(outBands);
                    p[0] = e ? static_cast<std::uint8_t>(e->c1) : 0;
                    p[1] = e ? static_cast<std::uint8_t>(e->c2) : 0;
                    p[2] = e ? static_cast<std::uint8_t>(e->c3) : 0;
                    if (outBands == 4)
                        p[3] = e ? static_cast<std::uint8_t>(e->c4) : 0;
                }
            }
        } else {
            void* dst = info.type == SampleType::UInt8 ? static_cast<void*>(out->Row<std::uint8_t>(y))
                                                       : static_cast<void*>(out->Row<std::uint16_t>(y));
            // One call reads all bands interleaved into the raster. For 16-bit RGB, the pixel,
            // line and band spacings are 6, 6 * w and 2 bytes.
            err = ds->RasterIO(GF_Read, 0, y, w, rows, dst, w, rows,
                               info.type == SampleType::UInt8 ? GDT_Byte : GDT_UInt16, info.bands, nullptr,
                               static_cast<GSpacing>(bps) * info.bands,
                               static_cast<GSpacing>(bps) * info.bands * w, bps, nullptr);
        }
        if (err != CE_None) {
            out->Release();
            return Fail(error, path, "cannot be read: " + trap.Message("read error"));
        }
        // Flushing after each strip keeps GDAL's block cache from growing with the image.
        ds->FlushCache(false);
        // The reported fraction is rows done divided by height, and it reaches exactly 1 after the
        // last strip.
        if (!Report(progress, static_cast<double>(y + rows) / h, "reading " + path)) {
            out->Release();
            return Fail(error, path, "reading cancelled");
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Finding photo images

ImageResolver::ImageResolver(std::string projectFolder, std::vector<std::string> extraFolders)
    : m_projectFolder(std::move(projectFolder)), m_extra(std::move(extraFolders)) {}

std::string ImageResolver::FolderOf(std::string const& projectFile) {
    fs::path const parent = fs::path(projectFile).parent_path();
    // For example, "x.prj" has no parent and gives ".", while "/a/b/x.prj" gives "/a/b".
    return parent.empty() ? std::string(".") : parent.string();
}

std::optional<std::string> ImageResolver::Resolve(std::string const& imageName,
                                                  std::vector<std::string>* tried) const {
    if (imageName.empty())
        return std::nullopt;
    // Names written on Windows keep their backslashes.
    std::string name = imageName;
    // After this step, "photos\img1.tif" is looked up as photos/img1.tif.
    std::replace(name.begin(), name.end(), '\\', '/');
    fs::path const p(name);
    std::vector<fs::path> candidates;
    if (p.is_absolute()) {
        candidates.push_back(p);
    } else {
        candidates.push_back(fs::path(m_projectFolder.empty() ? "." : m_projectFolder) / p);
        for (auto const& folder : m_extra)
            candidates.push_back(fs::path(folder) / p);
    }
    // This also runs for absolute names: /old/photos/a.tif is retried as a.tif in each extra
    // folder.
    if (p.has_parent_path())
        for (auto const& folder : m_extra)
            candidates.push_back(fs::path(folder) / p.filename());
    // The candidates are tried in the order built above; the first regular file wins, and later
    // candidates are neither tested nor added to tried.
    for (auto const& c : candidates) {
        std::error_code ec;
        if (fs::is_regular_file(c, ec))
            return c.lexically_normal().string();
        if (tried)
            tried->push_back(c.lexically_normal().string());
    }
    return std::nullopt;
}

} // namespace tarvis

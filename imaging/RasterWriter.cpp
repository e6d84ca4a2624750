/*
 * Writes a Raster to GeoTIFF, PNG, JPEG or JPEG 2000 through GDAL, choosing the format by the file
 * extension, with an optional georeferencing, coordinate system and world file. WriteRasterFile
 * first runs CheckRasterTarget, which also turns the coordinate system into WKT. It then writes
 * GeoTIFF band by band with RasterIO, and the other formats by CreateCopy from a MEM dataset laid
 * over the raster's own samples. Every file goes under a temporary name held by TempFiles, which
 * removes it on any early return; the temporaries are released only after all checks pass, then
 * renamed into place by CommitRasterFile or removed by DiscardRasterFile.
 */
#include "RasterWriter.h"

#include "GdalUtil.h"
#include "Resampler.h"

#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tarvis {

namespace {

// The cast to unsigned char keeps std::tolower's argument valid for bytes above 127.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

enum class Format { GTiff, Png, Jpeg, Jp2, Unknown };

// The extension is matched without regard to case, so "IMG.TIF" is GeoTIFF; no extension or any
// other one gives Unknown.
Format FormatOf(std::string const& path) {
    std::string const ext = Lower(fs::path(path).extension().string());
    if (ext == ".tif" || ext == ".tiff")
        return Format::GTiff;
    if (ext == ".png")
        return Format::Png;
    if (ext == ".jpg" || ext == ".jpeg")
        return Format::Jpeg;
    if (ext == ".jp2")
        return Format::Jp2;
    return Format::Unknown;
}

// Unknown also maps to "GTiff", so callers reject Unknown before they ask for a driver.
char const* DriverName(Format format) {
    switch (format) {
    case Format::Png:
        return "PNG";
    case Format::Jpeg:
        return "JPEG";
    case Format::Jp2:
        return "JP2OpenJPEG";
    default:
        return "GTiff";
    }
}

// A temporary name beside target, unique within the process and machine.
// It keeps the extension, by which some drivers choose what they write (JPEG
// 2000 writes a bare codestream without georeferencing under another name).
std::string TempName(std::string const& target) {
    // The counter keeps the names of several writes in one process apart, and the process id keeps
    // concurrent processes apart. Example: "out.tif" gives ".out.tmp<pid>-0.tif" in the same
    // folder, so the final rename stays within one folder.
    static std::atomic<int> counter{0};
    fs::path const p(target);
    std::string name(1, '.');
    name.append(p.stem().string()).append(".tmp").append(std::to_string(::getpid()));
    name.append("-").append(std::to_string(counter++)).append(p.extension().string());
    return (p.parent_path() / name).string();
}

// Removes the files it holds unless released.
class TempFiles {
public:
    // Errors are ignored, so a file that was never created counts as removed. Each file's
    // ".aux.xml" companion is removed as well.
    ~TempFiles() {
        for (auto const& f : m_files) {
            std::error_code ec;
            fs::remove(f, ec);
            fs::remove(f + ".aux.xml", ec);
        }
    }
    void Add(std::string const& f) { m_files.push_back(f); }
    // Called once the files must outlive this object; after this call the destructor removes
    // nothing.
    void Release() { m_files.clear(); }

private:
    std::vector<std::string> m_files;
};

// Switches GDAL's side-car files (.aux.xml) off for this thread while alive:
// everything the writer means to store goes into the raster or the world file.
class NoSideCars {
public:
    NoSideCars() {
        // The earlier thread-local value, or its absence, is kept so that the destructor restores
        // exactly that state rather than a default.
        char const* old = CPLGetThreadLocalConfigOption("GDAL_PAM_ENABLED", nullptr);
        if (old)
            m_old = old;
        CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", "NO");
    }
    // Passing nullptr clears the thread-local setting when none was set before.
    ~NoSideCars() { CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", m_old ? m_old->c_str() : nullptr); }
    NoSideCars(NoSideCars const&) = delete;
    NoSideCars& operator=(NoSideCars const&) = delete;

private:
    std::optional<std::string> m_old;
};

// Always returns false, so callers can write "return Fail(...)"; the message becomes "PATH:
// message".
bool Fail(std::string* error, std::string const& path, std::string const& message) {
    if (error)
        *error = path + ": " + message;
    return false;
}

GDALDataType GdalType(SampleType t) {
    // Only two sample types are handled; anything but UInt8 is written as 16-bit unsigned.
    return t == SampleType::UInt8 ? GDT_Byte : GDT_UInt16;
}

struct ProgressBridge {
    ProgressFn const* fn;
    double from;
    double to;
};

// Maps GDAL's fraction 0..1 into [from, to] of the caller's progress; returning FALSE when Report
// refuses makes GDAL abort the copy. Example: from 0 and to 1 with fraction 0.4 reports 0.4.
int CPL_STDCALL GdalProgress(double fraction, char const*, void* data) {
    auto* b = static_cast<ProgressBridge*>(data);
    return Report(*b->fn, b->from + (b->to - b->from) * fraction, "writing") ? TRUE : FALSE;
}

// A MEM dataset on the raster's samples (no copy), bands bands 0..count-1.
GDALDatasetUniquePtr WrapInMemory(Raster const& raster, int count) {
    // The returned dataset points into the raster's samples, so the raster must outlive it.
    GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
    if (!mem)
        return nullptr;
    // Created with zero bands so that each band can be added with DATAPOINTER instead of owning a
    // buffer of its own.
    GDALDatasetUniquePtr ds(
        mem->Create("", raster.Width(), raster.Height(), 0, GdalType(raster.Type()), nullptr));
    if (!ds)
        return nullptr;
    int const bps = BytesPerSample(raster.Type());
    auto const* base = static_cast<unsigned char const*>(raster.RawData());
    // Samples are interleaved: band b starts b samples into the buffer, and steps of PIXELOFFSET
    // and LINEOFFSET bytes reach the next pixel and row. Example: a 3-band UInt16 raster 100 wide
    // gives pixel offset 6 and line offset 600. With count below Bands, the last bands are simply
    // not wrapped.
    for (int b = 0; b < count; ++b) {
        // CPLPrintPointer writes no terminating zero.
        char pointer[64] = {};
        int const length =
            CPLPrintPointer(pointer, const_cast<unsigned char*>(base + static_cast<std::size_t>(b) * bps),
                            sizeof pointer - 1);
        // The returned length is clamped into the buffer, so a negative or oversized length cannot
        // index outside it.
        pointer[std::clamp(length, 0, static_cast<int>(sizeof pointer) - 1)] = 0;
        CPLStringList opts;
        opts.SetNameValue("DATAPOINTER", pointer);
        opts.SetNameValue("PIXELOFFSET", std::to_string(bps * raster.Bands()).c_str());
        opts.SetNameValue(
            "LINEOFFSET",
            std::to_string(static_cast<long long>(bps) * raster.Bands() * raster.Width()).c_str());
        if (ds->AddBand(GdalType(raster.Type()), opts.List()) != CE_None)
            return nullptr;
    }
    return ds;
}

void SetBandMeaning(GDALDataset& ds, Raster const& raster, int count) {
    // Colour bands are all bands except alpha. Three or more are marked red, green and blue, with
    // any further ones undefined; fewer are marked grey. Example: 4 bands with alpha 3 gives RGB
    // plus alpha, and 2 bands with alpha 1 gives grey plus alpha.
    int const colour = raster.AlphaBand() >= 0 ? raster.Bands() - 1 : raster.Bands();
    for (int b = 0; b < count; ++b) {
        GDALRasterBand* band = ds.GetRasterBand(b + 1);
        GDALColorInterp ci = GCI_Undefined;
        if (b == raster.AlphaBand())
            ci = GCI_AlphaBand;
        else if (colour >= 3)
            ci = b == 0 ? GCI_RedBand : b == 1 ? GCI_GreenBand : b == 2 ? GCI_BlueBand : GCI_Undefined;
        else
            ci = GCI_GrayIndex;
        band->SetColorInterpretation(ci);
        // Nodata is set on every written band, but only when the raster has no alpha band.
        if (raster.AlphaBand() < 0 && raster.NoData())
            band->SetNoDataValue(*raster.NoData());
    }
}

} // namespace

// Known extensions are matched through Lower, but the generic rule keeps the case of the letters:
// ".jp2" gives ".j2w" and ".JP2" gives ".J2w". An extension of one character such as ".x", or none
// at all, gives ".wld".
std::string WorldFileName(std::string const& rasterPath) {
    fs::path p(rasterPath);
    std::string const ext = p.extension().string();
    std::string const low = Lower(ext);
    std::string w;
    if (low == ".tif" || low == ".tiff")
        w = ".tfw";
    else if (low == ".png")
        w = ".pgw";
    else if (low == ".jpg" || low == ".jpeg")
        w = ".jgw";
    else if (ext.size() >= 3)
        w = std::string(".") + ext[1] + ext.back() + "w";
    else
        w = ".wld";
    p.replace_extension(w);
    return p.string();
}

// Writes A, D, B, E, C, F in world-file order: the pixel size and rotation terms, then the map
// position of the top-left pixel's centre, which is g applied at (0.5, 0.5). Example: g = {500000,
// 0.048, 0.012, ...} gives C = 500000 + 0.024 + 0.006 = 500000.03. %.17g is enough digits for a
// double to read back unchanged.
std::string WorldFileText(GeoTransform const& geo) {
    auto const& g = geo.g;
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.17g\n%.17g\n%.17g\n%.17g\n%.17g\n%.17g\n", g[1], g[4], g[2], g[5],
                  g[0] + 0.5 * g[1] + 0.5 * g[2], g[3] + 0.5 * g[4] + 0.5 * g[5]);
    return buf;
}

// The trap collects GDAL's own message so that it can be appended to the error. The input is cut
// to 80 characters in the message, so a long WKT cannot flood it. An empty string fails at once,
// without asking GDAL.
bool CrsToWkt(std::string const& crs, std::string* wkt, std::string* error) {
    detail::EnsureGdal();
    detail::GdalErrorTrap trap;
    OGRSpatialReference srs;
    if (crs.empty() || srs.SetFromUserInput(crs.c_str()) != OGRERR_NONE) {
        if (error)
            *error = "unknown coordinate system '" + crs.substr(0, 80) + "'" +
                     (trap.HasError() ? " (" + trap.Message("") + ")" : std::string());
        return false;
    }
    char* text = nullptr;
    char const* const options[] = {"FORMAT=WKT2_2018", nullptr};
    // The text is allocated by CPL, so it is freed with CPLFree on both paths, including when
    // export fails after allocating.
    if (srs.exportToWkt(&text, options) != OGRERR_NONE || !text) {
        CPLFree(text);
        if (error)
            *error = "coordinate system '" + crs.substr(0, 80) + "' cannot be written as WKT";
        return false;
    }
    *wkt = text;
    CPLFree(text);
    return true;
}

bool CheckRasterTarget(std::string const& path, WriteOptions const& options, std::string* error,
                       std::string* wkt) {
    detail::EnsureGdal();
    Format const format = FormatOf(path);
    if (format == Format::Unknown)
        return Fail(error, path, "unknown raster format (use .tif, .png, .jpg or .jp2)");
    fs::path const target(path);
    // A bare name such as "out.tif" has an empty parent, which stands for the current folder.
    fs::path const folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return Fail(error, path, "the folder " + folder.string() + " does not exist");
    // With an error_code, is_directory returns false for a path that does not exist, so a new file
    // name passes.
    if (fs::is_directory(target, ec))
        return Fail(error, path, "is a folder");
    if (!GetGDALDriverManager()->GetDriverByName(DriverName(format)))
        return Fail(error, path, std::string("GDAL has no ") + DriverName(format) + " driver");
    // The coordinate system is checked only when one is given; the WKT is handed back so that
    // WriteRasterFile does not parse it a second time.
    if (!options.crs.empty()) {
        if (format == Format::Png || format == Format::Jpeg)
            return Fail(
                error, path,
                "a PNG or JPEG file holds no coordinate system; write a .tif (or .jp2) or leave it out");
        std::string text;
        std::string why;
        if (!CrsToWkt(options.crs, &text, &why))
            return Fail(error, path, why);
        if (wkt)
            *wkt = text;
    }
    return true;
}

bool WriteRasterFile(Raster const& raster, std::string const& path, WriteOptions const& options,
                     std::string* error, WriteResult* result) {
    auto const t0 = std::chrono::steady_clock::now();
    detail::EnsureGdal();
    // The empty-raster check comes before CheckRasterTarget, so an empty raster reports this error
    // even when the path is also bad.
    if (raster.IsEmpty())
        return Fail(error, path, "nothing to write (empty raster)");
    Format const format = FormatOf(path);
    std::string wkt;
    // CheckRasterTarget also calls EnsureGdal and rejects Unknown, so from here the format is a
    // known one whose driver exists.
    if (!CheckRasterTarget(path, options, error, &wkt))
        return false;

    int writeBands = raster.Bands();
    // JPEG takes 8-bit samples only. An alpha band in the last position is dropped by wrapping one
    // band fewer; an alpha band anywhere else is written as an ordinary band.
    if (format == Format::Jpeg) {
        if (raster.Type() != SampleType::UInt8)
            return Fail(error, path, "JPEG holds 8-bit samples only; write a .tif");
        if (raster.AlphaBand() == raster.Bands() - 1)
            writeBands = raster.Bands() - 1; // JPEG has no transparency
    }
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(DriverName(format));

    // temps is declared after the trap and NoSideCars and is destroyed before them. The datasets
    // made below are declared later still, so on an early return they close before TempFiles
    // removes their file.
    detail::GdalErrorTrap trap;
    NoSideCars noSideCars;
    TempFiles temps;
    std::string const temp = TempName(path);
    temps.Add(temp);
    // Only the CreateCopy path reports through the bridge; the GTiff path calls Report itself
    // after each band of rows.
    ProgressBridge bridge{&options.progress, 0.0, 1.0};
    int const w = raster.Width();
    int const h = raster.Height();
    int const bps = BytesPerSample(raster.Type());

    if (format == Format::GTiff) {
        CPLStringList co;
        co.SetNameValue("TILED", "YES");
        // Tiles are a multiple of 16 between 16 and 4096, rounding down: 256 stays 256, 100
        // becomes 96, and 10 becomes 16.
        int const tile = std::clamp(options.tileSize / 16 * 16, 16, 4096);
        co.SetNameValue("BLOCKXSIZE", std::to_string(tile).c_str());
        co.SetNameValue("BLOCKYSIZE", std::to_string(tile).c_str());
        if (options.compression == Compression::Deflate) {
            co.SetNameValue("COMPRESS", "DEFLATE");
            // Predictor 2 stores horizontal differences between neighbouring samples, which both
            // DEFLATE and LZW compress better on images.
            co.SetNameValue("PREDICTOR", "2");
            co.SetNameValue("ZLEVEL", std::to_string(std::clamp(options.deflateLevel, 1, 9)).c_str());
        } else if (options.compression == Compression::Lzw) {
            co.SetNameValue("COMPRESS", "LZW");
            co.SetNameValue("PREDICTOR", "2");
        }
        // Threads matter only for compression, so an uncompressed file gets no NUM_THREADS.
        if (options.compression != Compression::None)
            co.SetNameValue("NUM_THREADS", std::to_string(EffectiveThreads(options.threads)).c_str());
        co.SetNameValue("BIGTIFF", "IF_SAFER");
        int const colour = raster.AlphaBand() >= 0 ? raster.Bands() - 1 : raster.Bands();
        if (colour >= 3)
            co.SetNameValue("PHOTOMETRIC", "RGB");
        // UNASSOCIATED marks the extra band as straight (not premultiplied) alpha.
        if (raster.AlphaBand() >= 0)
            co.SetNameValue("ALPHA", "UNASSOCIATED");
        GDALDatasetUniquePtr ds(
            driver->Create(temp.c_str(), w, h, raster.Bands(), GdalType(raster.Type()), co.List()));
        if (!ds)
            return Fail(error, path, "cannot be created: " + trap.Message("unknown error"));
        if (options.geoTransform) {
            double g[6];
            std::copy(options.geoTransform->g.begin(), options.geoTransform->g.end(), g);
            ds->SetGeoTransform(g);
        }
        if (!wkt.empty()) {
            OGRSpatialReference srs;
            // The WKT came from CrsToWkt, so the result of importing it is not checked again.
            srs.importFromWkt(wkt.c_str());
            ds->SetSpatialRef(&srs);
        }
        SetBandMeaning(*ds, raster, raster.Bands());
        // Bands of whole tile rows, each flushed before the next, so GDAL's
        // cache never holds more than one of them.
        for (int y = 0; y < h; y += tile) {
            // The last band of rows may be shorter: h = 700 with tile 256 writes 256, 256 and 188
            // rows.
            int const rows = std::min(tile, h - y);
            void* src = raster.Type() == SampleType::UInt8
                            ? static_cast<void*>(const_cast<std::uint8_t*>(raster.Row<std::uint8_t>(y)))
                            : static_cast<void*>(const_cast<std::uint16_t*>(raster.Row<std::uint16_t>(y)));
            // Writes every band at once from the interleaved samples, with pixel spacing
            // bps*Bands, line spacing that times w, and band spacing bps. Example: 8-bit RGBA
            // gives 4, 4w and 1.
            CPLErr err = ds->RasterIO(GF_Write, 0, y, w, rows, src, w, rows, GdalType(raster.Type()),
                                      raster.Bands(), nullptr, static_cast<GSpacing>(bps) * raster.Bands(),
                                      static_cast<GSpacing>(bps) * raster.Bands() * w, bps, nullptr);
            // The cache is flushed only after a good write; errors from the flush land in the
            // trap, which is checked just below.
            if (err == CE_None)
                ds->FlushCache(false);
            if (err != CE_None || trap.HasError())
                return Fail(error, path, "cannot be written: " + trap.Message("write error"));
            // Progress is the fraction of rows written: after the first 256 of 700 rows it reports
            // about 0.366.
            if (!Report(options.progress, static_cast<double>(y + rows) / h, "writing"))
                return Fail(error, path, "writing cancelled");
        }
        ds.reset(); // closes: the last directory is written here
        if (trap.HasError())
            return Fail(error, path, "cannot be written: " + trap.Message("write error"));
    } else {
        GDALDatasetUniquePtr mem = WrapInMemory(raster, writeBands);
        if (!mem)
            return Fail(error, path, "cannot be prepared for writing: " + trap.Message("unknown error"));
        if (options.geoTransform) {
            double g[6];
            std::copy(options.geoTransform->g.begin(), options.geoTransform->g.end(), g);
            mem->SetGeoTransform(g);
        }
        if (!wkt.empty()) {
            OGRSpatialReference srs;
            srs.importFromWkt(wkt.c_str());
            mem->SetSpatialRef(&srs);
        }
        SetBandMeaning(*mem, raster, writeBands);
        CPLStringList co;
        // PNG gets no creation options. JPEG quality 95 is lossy, while JPEG 2000 with REVERSIBLE
        // uses the lossless wavelet.
        if (format == Format::Jpeg) {
            co.SetNameValue("QUALITY", "95");
        } else if (format == Format::Jp2) {
            co.SetNameValue("CODEC", "JP2");
            co.SetNameValue("REVERSIBLE", "YES"); // lossless
            co.SetNameValue("QUALITY", "100");
        }
        GDALDatasetUniquePtr ds(
            driver->CreateCopy(temp.c_str(), mem.get(), FALSE, co.List(), GdalProgress, &bridge));
        if (!ds || trap.HasError())
            return Fail(error, path, "cannot be written: " + trap.Message("write error"));
        // Closing writes the rest of the file; errors raised while closing are caught by the trap
        // check that follows.
        ds.reset();
        if (trap.HasError())
            return Fail(error, path, "cannot be written: " + trap.Message("write error"));
    }
    // The file must be whole: a full disk can show only in its size.
    std::error_code ec;
    // file_size sets ec when the file is missing, which also fails the write.
    if (fs::file_size(temp, ec) == 0 || ec)
        return Fail(error, path, "cannot be written (empty file)");

    std::string worldFile;
    std::string worldTemp;
    // A world file needs the geotransform; without one, worldFile is ignored and stays empty in
    // the result.
    if (options.geoTransform && options.worldFile) {
        worldFile = WorldFileName(path);
        worldTemp = TempName(worldFile);
        temps.Add(worldTemp);
        // The world file goes under its own temporary name, so a failure here leaves any old world
        // file alone and removes both temporaries.
        std::ofstream out(worldTemp, std::ios::binary | std::ios::trunc);
        out << WorldFileText(*options.geoTransform);
        out.flush();
        // The stream is checked after the flush and again after close, because a full disk may
        // show only when the last buffer is written out.
        if (!out.good())
            return Fail(error, worldFile, "cannot be written");
        out.close();
        if (out.fail())
            return Fail(error, worldFile, "cannot be written");
    }
    // From here the temporary files outlive this function: they are either committed below or
    // handed to the caller as pendingPath.
    temps.Release();
    WriteResult local;
    // The result is filled even when the caller passed none, because CommitRasterFile needs the
    // pending names.
    WriteResult& r = result ? *result : local;
    r.path = path;
    r.worldFile = worldFile;
    r.pendingPath = temp;
    r.pendingWorldFile = worldTemp;
    // A failed commit has already discarded the pending files, and seconds is then not set.
    if (options.commit && !CommitRasterFile(&r, error))
        return false;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return true;
}

bool CommitRasterFile(WriteResult* result, std::string* error) {
    // A null result, or one already committed or discarded, has nothing to do, so a second call
    // returns true.
    if (!result || result->pendingPath.empty())
        return true;
    std::error_code ec;
    // rename replaces an existing target, so the old file stays intact up to this point.
    fs::rename(result->pendingPath, result->path, ec);
    if (ec) {
        DiscardRasterFile(result);
        return Fail(error, result->path, "cannot be renamed into place: " + ec.message());
    }
    // pendingPath is cleared before the world-file step, so the DiscardRasterFile call below
    // touches only the world file's temporary.
    result->pendingPath.clear();
    if (!result->pendingWorldFile.empty()) {
        fs::rename(result->pendingWorldFile, result->worldFile, ec);
        if (ec) {
            // A raster without its world file would be placed wrongly by a GIS.
            std::error_code ignore;
            // The raster already carries its final name, so it is removed by that path.
            fs::remove(result->path, ignore);
            DiscardRasterFile(result);
            return Fail(error, result->worldFile, "cannot be renamed into place: " + ec.message());
        }
        result->pendingWorldFile.clear();
    }
    return true;
}

// Each non-empty pending name is removed and then cleared, so a call after a commit, or a repeated
// call, does nothing.
void DiscardRasterFile(WriteResult* result) {
    if (!result)
        return;
    std::error_code ec;
    for (std::string* pending : {&result->pendingPath, &result->pendingWorldFile})
        if (!pending->empty()) {
            fs::remove(*pending, ec);
            pending->clear();
        }
}

} // namespace tarvis

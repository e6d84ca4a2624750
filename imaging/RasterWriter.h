#pragma once

#include "Progress.h"
#include "Raster.h"
#include "TarvisImagingExport.h"

#include <array>
#include <optional>
#include <string>

namespace tarvis {

// The affine georeferencing of a raster as GDAL keeps it: raster pixel
// coordinates (c, r) (corner convention, see Raster) go to
// X = g[0] + c g[1] + r g[2], Y = g[3] + c g[4] + r g[5].
struct GeoTransform {
    std::array<double, 6> g{0, 1, 0, 0, 0, 1};

    void Apply(double c, double r, double* x, double* y) const {
        *x = g[0] + c * g[1] + r * g[2];
        *y = g[3] + c * g[4] + r * g[5];
    }
};

enum class Compression { Deflate, Lzw, None };

struct WriteOptions {
    std::optional<GeoTransform> geoTransform;
    // The coordinate system: "EPSG:N", WKT, or anything else GDAL's spatial
    // reference accepts from a user; empty writes none.
    std::string crs;
    // A world file beside the raster (with a georeferencing only).
    bool worldFile = true;
    // GeoTIFF only: tiled, with this compression (predictor 2 for DEFLATE and
    // LZW); BigTIFF when the file may exceed 4 GiB.
    Compression compression = Compression::Deflate;
    // DEFLATE's effort, 1 to 9: 3 wrote the images tried about five times as
    // fast as the usual 6, for files 8 to 35 % larger.
    int deflateLevel = 3;
    int tileSize = 256;
    // Workers compressing GeoTIFF tiles; 0 or less: all cores. The file is
    // the same for every number.
    int threads = 0;
    ProgressFn progress;
    // False: the finished files keep their temporary names until
    // CommitRasterFile renames them into place (or DiscardRasterFile removes
    // them), so that a caller may first finish other work that can fail, such
    // as saving a project, and change nothing when it does.
    bool commit = true;
};

struct WriteResult {
    std::string path;
    std::string worldFile; // empty when none was written
    double seconds = 0.0;
    // The files still under their temporary names (commit false); empty once
    // committed or discarded.
    std::string pendingPath;
    std::string pendingWorldFile;
};

// The world file name beside a raster: ".tif"/".tiff" -> ".tfw", ".png" ->
// ".pgw", ".jpg"/".jpeg" -> ".jgw", otherwise the first and last letter of the
// extension and "w".
TARVISIMAGING_API std::string WorldFileName(std::string const& rasterPath);

// The six lines of a world file for a geotransform: it gives the centre of the
// top-left pixel, where the geotransform gives its corner.
TARVISIMAGING_API std::string WorldFileText(GeoTransform const& geo);

// Turns a user's coordinate system ("EPSG:N", WKT, ...) into WKT. False with a
// message in error when GDAL does not know it.
TARVISIMAGING_API bool CrsToWkt(std::string const& crs, std::string* wkt, std::string* error);

// Whether a raster can go to path with options, before anything is computed or
// written: a known format whose GDAL driver is there, an existing folder, and a
// coordinate system GDAL knows and the format holds (GeoTIFF and JPEG 2000;
// PNG and JPEG are placed by their world file alone). False with
// "PATH: message" in error; wkt (when given) receives the coordinate system.
TARVISIMAGING_API bool CheckRasterTarget(std::string const& path, WriteOptions const& options,
                                         std::string* error, std::string* wkt = nullptr);

// Writes raster to path, by the extension: ".tif"/".tiff" GeoTIFF (tiled,
// compressed, an alpha band marked as such, nodata for one band), ".png" PNG,
// ".jpg"/".jpeg" JPEG (8 bits, quality 95; an alpha band is left out), ".jp2"
// JPEG 2000 (lossless) where GDAL has a driver. The georeferencing and
// coordinate system go into the file where the format holds them, and into the
// world file.
//
// Every file is written under a temporary name in the target folder and renamed
// into place at the end; on any failure (folder missing, disk full, cancel,
// ...) nothing is left behind and an existing file of that name is unchanged.
// False with "PATH: message" in error.
TARVISIMAGING_API bool WriteRasterFile(Raster const& raster, std::string const& path,
                                       WriteOptions const& options, std::string* error,
                                       WriteResult* result = nullptr);

// Renames the pending files of a write with commit false into place: the
// raster, then its world file; when the world file cannot follow, the raster is
// removed again. False with "PATH: message" in error. Nothing to do: true.
TARVISIMAGING_API bool CommitRasterFile(WriteResult* result, std::string* error);
// Removes the pending files of a write with commit false.
TARVISIMAGING_API void DiscardRasterFile(WriteResult* result);

} // namespace tarvis

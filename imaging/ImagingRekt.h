#pragma once

#include "Homography.h"
#include "Progress.h"
#include "Raster.h"
#include "RasterWriter.h"
#include "Resampler.h"
#include "ScanSpans.h"
#include "SelectionState.h"
#include "TarvisImagingExport.h"
#include "rectify/KaDigitalRekt.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KaOrthoPhoto;
class KaPhoto;
class KaRectPlane;

namespace tarvis {

// What a rectification run is asked to do besides the state of its
// KaDigitalRekt (planes, their order, bitmap scale, antialiasing flag and
// clipping mode).
struct RectifySettings {
    Resampling resampling = Resampling::Bilinear;
    // Area averaging when downsampling; also on when the KaDigitalRekt's
    // Antialaising() is non-zero.
    bool antialias = false;
    int threads = 0; // 0: all cores
    // "EPSG:N", WKT or anything GDAL's spatial reference accepts; empty: none.
    std::string crs;
    // Largest raster in pixels; 0: only the memory limits.
    long long maxPixels = 0;
    // The raster to write (".tif" GeoTIFF, ".png", ".jpg"); empty: only the
    // raster in memory (ImagingRekt::Output) and the orthophoto record.
    std::string outputPath;
    Compression compression = Compression::Deflate;
    int deflateLevel = 3; // 1 to 9
    // Where photo images are searched: the project's folder (empty: the folder
    // of the project's file name), then these folders.
    std::string projectFolder;
    std::vector<std::string> imageFolders;
    // The raster size; 0 x 0: GetBitmapX() x GetBitmapY() of the rectification.
    KaSize size{0, 0};
    // Let the box grow to the raster's aspect (CalcRektMatrixes' extend).
    bool extend = false;
    // Add the orthophoto record to the project (in memory; saving is the
    // caller's). Only after the raster was written successfully.
    bool addToProject = true;
    // False: the raster and world file stay under temporary names until
    // ImagingRekt::CommitOutput (or are removed by DiscardOutput, or when the
    // ImagingRekt goes), so that saving the project may fail first.
    bool commitOutput = true;
    // Progress of the whole run; the status-bar hooks feed it.
    ProgressFn progress;
    // Also route the status bar through KaProgressBarRouter.
    bool useProgressRouter = true;
};

// One plane of a run.
struct PlaneReport {
    unsigned int photoId = 0;
    unsigned int rektId = 0;
    std::string image;           // the file read
    long long coveredPixels = 0; // output pixels inside its border
    long long paintedPixels = 0; // pixels it won (front-most, inside its image)
};

// What a run did. On failure only ok and error are meaningful (and the
// figures known up to the failure); nothing was written.
struct RectifyResult {
    bool ok = false;
    std::string error; // "FILE: message" (FILE: the file concerned, else "rectify")

    int width = 0;
    int height = 0;
    int bands = 0; // written, the alpha band included
    SampleType type = SampleType::UInt8;
    int bitsPerPixel = 0; // of the written raster, all bands

    double pixelSize = 0.0; // object (plane) units per output pixel
    double scale = 0.0;     // output pixels per object unit (KaDigitalRekt::GetScale)

    double secondsRead = 0.0;
    double secondsResample = 0.0;
    double secondsWrite = 0.0;
    long long pixels = 0;         // painted output pixels
    double pixelsPerSecond = 0.0; // painted pixels per second of resampling

    std::string outputPath;
    std::string worldFilePath;
    // Raster pixel (corner convention, row 0 at the top) to the coordinates
    // written: object x, y as KaOrthoPhoto::Transform gives them when that
    // mapping is affine in the plane, else the mosaic plane's coordinates.
    GeoTransform geoTransform;
    bool georefIsObject = true;

    // The record added to the project (null without addToProject); owned by
    // the project.
    KaOrthoPhoto* orthoPhoto = nullptr;
    std::vector<PlaneReport> planes;
};

// The front end's digital rectification: the raster hooks of KaDigitalRekt
// filled in with GDAL images and the resampler.
//
// A caller prepares the state as for the base class (BuildPlaneMosaik or one
// of its variants, plane order, SetMaxAngleDeg, BitmapScale, Antialaising,
// SetRektClippingModeNormal), then calls Rectify (or CalcRektPhoto, or
// DoCalcSinglePlane, which ends in CalcRektPhoto).
//
// Orthophoto frame: KaDigitalRekt's output pixels, x to the right and y
// upwards from the mosaic box's minimum; DigiRegion, PLANEINFO ranges and
// KaOrthoPhoto::Transform use it. The raster file stores rows top-down, so
// raster pixel (c, r) is orthophoto point (c, height - r).
class TARVISIMAGING_API ImagingRekt : public KaDigitalRekt {
public:
    explicit ImagingRekt(KaMeasure* measure, RectifySettings settings = {});
    // Takes over a prepared rectification's state (its mosaic deep-copied).
    ImagingRekt(KaDigitalRekt const& prepared, RectifySettings settings);
    ImagingRekt(ImagingRekt const&) = delete;
    ImagingRekt& operator=(ImagingRekt const&) = delete;
    ~ImagingRekt() override;

    RectifySettings& Settings() { return m_settings; }
    RectifySettings const& Settings() const { return m_settings; }

    // The whole run: CalcRektMatrixes at the raster size, the images of all
    // planes (GetBitmap), painting (CalcRektBitmap), writing the file and
    // world file, the orthophoto record (added to the project with
    // addToProject). Checks first, so that bad input writes nothing: no plane,
    // a missing or unreadable image, an image smaller than its photo's
    // digitizing region, a singular plane mapping, a zero-size mosaic, a raster
    // over maxPixels or the memory, a missing output folder, an output that is
    // one of the inputs.
    RectifyResult Rectify();
    RectifyResult const& LastResult() const { return m_last; }

    // The files of the last run written with commitOutput false: renamed into
    // place (false with "PATH: message" in error), or removed.
    bool CommitOutput(std::string* error);
    void DiscardOutput();

    // The raster of the last successful run (kept until the next run or
    // ReleaseImages).
    Raster const* Output() const { return m_output.get(); }
    // Drops the photo images read and the output raster.
    void ReleaseImages();

    // Hooks.
    // The photo image of the plane, read once per photo and kept; null (with
    // the reason in LastResult().error) when it cannot be read.
    IGear* GetBitmap(KaRectPlane* plane) override;
    // Paints every plane of the mosaic into the raster of image (a RasterGear
    // of the right size, bands and type). first: fill it transparent before;
    // last: nothing more follows (progress closes). False on failure or cancel.
    bool CalcRektBitmap(IGear* image, bool first, bool last) override;
    // Rectify(); the orthophoto record added to the project, or null on
    // failure (LastResult() tells why). Without addToProject the record is
    // owned by this object until the next run.
    KaOrthoPhoto* CalcRektPhoto() override;
    // Status bar: to settings().progress and, with useProgressRouter, to
    // KaProgressBarRouter (range 0..range).
    void CreateStatusBar(int range) override;
    void UpdateStatusBar(int pos) override;
    void StopStatusBar() override;
    // True once the progress callback asked to stop.
    bool IsCancelled() const { return m_cancelled; }

private:
    struct Impl;
    RectifySettings m_settings;
    RectifyResult m_last;
    std::unique_ptr<Raster> m_output;
    std::unique_ptr<KaOrthoPhoto> m_ownedOrtho;
    WriteResult m_pending;                                        // files not yet committed
    std::map<unsigned int, std::unique_ptr<RasterGear>> m_images; // by photo number
    std::string m_imageError;
    int m_statusRange = 100;
    bool m_statusShown = false;
    std::string m_statusText;
    bool m_cancelled = false;
};

// Rectifies a prepared KaDigitalRekt (planes selected, size set) with the
// settings: writes the file (committed whatever commitOutput says) and returns
// what happened. The prepared object is not changed; its project receives the
// orthophoto with addToProject.
TARVISIMAGING_API RectifyResult RectifyMosaic(KaDigitalRekt const& prepared, RectifySettings const& settings);

// The lower level: one image through one map into a raster with the given
// georeferencing. outputToImage takes raster pixel coordinates of the output
// (corner convention, rows top-down) to pixel coordinates of the image; clip,
// when given, is the border in output raster pixels (as Coverage::FromBorder).
// Uses resampling, antialias, threads, crs, maxPixels, outputPath, compression
// (and deflateLevel)
// and progress of the settings. georef empty: no geotransform, no world file.
TARVISIMAGING_API RectifyResult RectifyImage(std::string const& imagePath, Homography const& outputToImage,
                                             int width, int height, std::optional<GeoTransform> const& georef,
                                             RectifySettings const& settings,
                                             std::vector<Vertex> const* clip = nullptr);

} // namespace tarvis

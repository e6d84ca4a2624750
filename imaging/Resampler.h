#pragma once

#include "Homography.h"
#include "Progress.h"
#include "Raster.h"
#include "ScanSpans.h"
#include "TarvisImagingExport.h"

#include <string>
#include <vector>

namespace tarvis {

enum class Resampling {
    Nearest,  // the input pixel whose square holds the position
    Bilinear, // the four input pixels around the position
    Cubic,    // cubic convolution over 4 x 4 input pixels, parameter a (-0.5)
};

// "nearest", "bilinear", "cubic" (also "bicubic"); false for anything else.
TARVISIMAGING_API bool ParseResampling(std::string const& name, Resampling* kernel);
TARVISIMAGING_API char const* ResamplingName(Resampling kernel);

struct ResampleOptions {
    Resampling kernel = Resampling::Bilinear;
    // Area averaging where the output is smaller than the input: each output
    // pixel becomes the mean of n x n positions spread evenly over it, each
    // mapped exactly, with n = ceil(the row's largest input pixels per output
    // pixel); rows without downsampling use the kernel as without antialiasing.
    bool antialias = false;
    // The parameter of the cubic convolution kernel.
    double cubicA = -0.5;
    // Workers; 0 or less: all cores. The output never depends on it: rows are
    // cut into fixed bands of rowsPerBand rows, each computed the same way
    // whoever does it.
    int threads = 0;
    int rowsPerBand = 16;
    ProgressFn progress;
    std::string progressMessage = "resampling";
};

// One plane to paint: an input image, the map from output pixel coordinates to
// its pixel coordinates, and the output pixels it may paint.
struct PaintSource {
    Raster const* image = nullptr; // not owned
    Homography outputToImage;
    Coverage const* coverage = nullptr; // not owned; null: the whole output
};

struct PaintStats {
    long long paintedPixels = 0; // output pixels that received a value
    double seconds = 0.0;
    int threads = 1;
};

// Paints the sources into output, front-most first: each output pixel takes
// the first source whose coverage holds it and whose map puts the pixel centre
// inside the image ([0, width) x [0, height)); samples reaching beyond the
// image edge repeat the edge pixels. Every pixel of output is written.
//
// Output bands and type are the caller's (Allocate): the colour bands are the
// bands other than its alpha band; a gray input fills all colour bands. The
// alpha band gets the input's alpha (sampled like a colour), or full opacity
// without one, and 0 where nothing is painted. Without alpha band and with a
// nodata value, unpainted pixels get the nodata value and painted pixels that
// would equal it are moved one step towards the middle of the range. Inputs
// must have output's sample type.
//
// False with a message in error for mismatched inputs or a cancel from
// progress; output is then undefined (write nothing).
TARVISIMAGING_API bool Paint(std::vector<PaintSource> const& sources, Raster* output,
                             ResampleOptions const& options, std::string* error, PaintStats* stats = nullptr);

// One image into output through one map; coverage as in PaintSource.
TARVISIMAGING_API bool Resample(Raster const& input, Homography const& outputToImage, Raster* output,
                                ResampleOptions const& options, std::string* error,
                                Coverage const* coverage = nullptr, PaintStats* stats = nullptr);

// The number of workers for a threads setting (0 or less: all cores, at least 1).
TARVISIMAGING_API int EffectiveThreads(int threads);

} // namespace tarvis

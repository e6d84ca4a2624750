#pragma once

#include "Progress.h"
#include "TarvisImagingExport.h"
#include "rectify/KaDigitalRekt.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvis {

// The sample types the imaging layer reads, resamples and writes.
enum class SampleType { UInt8, UInt16 };

inline int BytesPerSample(SampleType type) {
    return type == SampleType::UInt8 ? 1 : 2;
}
inline char const* SampleTypeName(SampleType type) {
    return type == SampleType::UInt8 ? "8-bit" : "16-bit";
}

// An image in memory: width x height pixels of 1 to 4 bands, pixel-interleaved
// (the bands of one pixel side by side, rows top-down without padding), 8 or 16
// bits unsigned per sample.
//
// Pixel convention, used everywhere in the imaging layer: pixel (column c,
// row r) is the unit square [c, c+1) x [r, r+1); its centre is (c + 0.5, r + 0.5)
// and the raster's top-left corner is (0, 0). Photo pixel coordinates as the
// rectification's matrices give them are read in this convention too.
class TARVISIMAGING_API Raster {
public:
    Raster() = default;
    Raster(Raster&&) noexcept = default;
    Raster& operator=(Raster&&) noexcept = default;
    Raster(Raster const&) = delete;
    Raster& operator=(Raster const&) = delete;

    // Allocates width x height x bands samples; zero-filled when zero is set.
    // False (with "not enough memory for ..." in error) when the allocation
    // fails, or for sizes outside 1..INT_MAX and bands outside 1..4.
    bool Allocate(int width, int height, int bands, SampleType type, bool zero, std::string* error);
    void Release();

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Bands() const { return m_bands; }
    SampleType Type() const { return m_type; }
    bool IsEmpty() const { return m_width == 0 || m_height == 0; }
    // Samples per row (width * bands).
    std::size_t RowSamples() const {
        return static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_bands);
    }
    std::size_t SizeBytes() const {
        return RowSamples() * static_cast<std::size_t>(m_height) *
               static_cast<std::size_t>(BytesPerSample(m_type));
    }
    // The largest sample value (255 or 65535).
    int MaxValue() const { return m_type == SampleType::UInt8 ? 255 : 65535; }

    // The band holding opacity (0-based), -1 when there is none.
    int AlphaBand() const { return m_alphaBand; }
    void SetAlphaBand(int band) { m_alphaBand = band; }
    // The value that marks empty pixels of a raster without alpha band.
    std::optional<int> NoData() const { return m_noData; }
    void SetNoData(std::optional<int> value) { m_noData = value; }

    // The samples; null when the raster holds the other type.
    std::uint8_t* Data8() { return m_data8.get(); }
    std::uint8_t const* Data8() const { return m_data8.get(); }
    std::uint16_t* Data16() { return m_data16.get(); }
    std::uint16_t const* Data16() const { return m_data16.get(); }
    void* RawData() {
        return m_type == SampleType::UInt8 ? static_cast<void*>(m_data8.get()) : m_data16.get();
    }
    void const* RawData() const {
        return m_type == SampleType::UInt8 ? static_cast<void const*>(m_data8.get()) : m_data16.get();
    }
    // Row r's first sample (T is std::uint8_t or std::uint16_t matching Type()).
    template <class T>
    T* Row(int r);
    template <class T>
    T const* Row(int r) const;

    // Sample (c, r, band) as int; no range check beyond debug assertions.
    int At(int c, int r, int band) const;
    void Set(int c, int r, int band, int value);

    // Byte-wise equality of size, type and samples.
    bool SameSamples(Raster const& other) const;

    // Samples allocated beyond the last pixel (zero), for vector loads.
    static constexpr std::size_t Slack = 16;

private:
    int m_width = 0;
    int m_height = 0;
    int m_bands = 0;
    SampleType m_type = SampleType::UInt8;
    int m_alphaBand = -1;
    std::optional<int> m_noData;
    std::unique_ptr<std::uint8_t[]> m_data8;
    std::unique_ptr<std::uint16_t[]> m_data16;
};

template <>
inline std::uint8_t* Raster::Row<std::uint8_t>(int r) {
    return m_data8.get() + RowSamples() * static_cast<std::size_t>(r);
}
template <>
inline std::uint8_t const* Raster::Row<std::uint8_t>(int r) const {
    return m_data8.get() + RowSamples() * static_cast<std::size_t>(r);
}
template <>
inline std::uint16_t* Raster::Row<std::uint16_t>(int r) {
    return m_data16.get() + RowSamples() * static_cast<std::size_t>(r);
}
template <>
inline std::uint16_t const* Raster::Row<std::uint16_t>(int r) const {
    return m_data16.get() + RowSamples() * static_cast<std::size_t>(r);
}

// What a raster file holds, without reading its pixels.
struct RasterFileInfo {
    int width = 0;
    int height = 0;
    int bands = 0; // as the file stores them (a palette image counts 1)
    SampleType type = SampleType::UInt8;
    std::string driver; // GDAL's short name, e.g. "GTiff"
};

// Reads the description of a raster file. False, with "PATH: message" in
// error, when GDAL cannot open it or its samples are not 8 or 16 bits unsigned
// in 1 to 4 bands.
TARVISIMAGING_API bool ReadRasterInfo(std::string const& path, RasterFileInfo* info, std::string* error);

// Reads any raster file GDAL opens (TIFF including tiled and 16-bit, JPEG, PNG,
// JPEG 2000 where GDAL has a driver): 1 to 4 bands of 8 or 16 bits unsigned;
// palette images are expanded to RGB (RGBA with a transparent entry). A 2nd
// band of 2 or 4th of 4 counts as alpha when the file says so or has 4 bands.
// Rows are read in bands so that GDAL's block cache stays small. False, with
// "PATH: message" in error and out released, on any failure or when progress
// cancels.
TARVISIMAGING_API bool ReadRasterFile(std::string const& path, Raster* out, std::string* error,
                                      ProgressFn const& progress = {});

// An IGear handle on a raster: image points at the raster. The handle owns a
// share of it, so it stays valid while either the handle or another owner
// lives. IGear has no virtual destructor: delete a RasterGear only as itself.
struct TARVISIMAGING_API RasterGear : IGear {
    RasterGear() = default;
    explicit RasterGear(std::shared_ptr<Raster> r, std::string file = {})
        : raster(std::move(r)), path(std::move(file)) {
        image = raster.get();
    }
    std::shared_ptr<Raster> raster;
    std::string path; // the file it was read from, empty for a computed raster
};

// The raster an IGear handle points at; null for no handle or no image.
inline Raster* RasterOf(IGear* gear) {
    return gear ? static_cast<Raster*>(gear->image) : nullptr;
}

// Finds the image file a photo names. An absolute name is taken as it stands;
// a relative one is looked up in the project file's folder, then in each extra
// folder in order, then (with only its last component) in the extra folders
// again, so that images moved beside each other are still found.
class TARVISIMAGING_API ImageResolver {
public:
    ImageResolver() = default;
    ImageResolver(std::string projectFolder, std::vector<std::string> extraFolders);

    // The folder of a project file name ("" -> the working folder).
    static std::string FolderOf(std::string const& projectFile);

    // The first existing regular file; std::nullopt when there is none, with
    // every path tried appended to tried (when given).
    std::optional<std::string> Resolve(std::string const& imageName,
                                       std::vector<std::string>* tried = nullptr) const;

    std::string const& ProjectFolder() const { return m_projectFolder; }
    std::vector<std::string> const& ExtraFolders() const { return m_extra; }

private:
    std::string m_projectFolder;
    std::vector<std::string> m_extra;
};

} // namespace tarvis

/*
 * Turns a photo's image file name into a shared, read-only image pyramid for display.
 * TarvoLoadPhotoImage builds a location prefix for messages and resolves the name with
 * tarvis::ImageResolver from the project file's folder. It then hands the found path to
 * TarvoLoadImageFile, which reads the raster while moving the global progress bar and converts it
 * for display. On failure the result holds only an error text and a null image.
 */
#include "PhotoImage.h"

#include "Raster.h"

#include "model/KaPhoto.h"
#include "runtime/KaRuntime.h"

#include <cmath>
#include <filesystem>

TarvoPhotoImage TarvoLoadPhotoImage(std::string const& projectFile, KaPhoto const& photo) {
    TarvoPhotoImage result;
    // For example "site.pro: photo 3", or just "photo 3" when the project has no file.
    std::string const where =
        (projectFile.empty() ? std::string() : projectFile + ": ") + "photo " + std::to_string(photo.GetId());
    std::string const name = photo.GetName().chars();
    if (name.empty()) {
        result.error = where + " names no image file";
        return result;
    }
    tarvis::ImageResolver const resolver(tarvis::ImageResolver::FolderOf(projectFile), {});
    std::vector<std::string> tried;
    std::optional<std::string> const path = resolver.Resolve(name, &tried);
    if (!path) {
        result.error = where + ": image file \"" + name + "\" not found";
        // Only the first tried location is named in the message.
        if (!tried.empty())
            result.error += " (looked for " + tried.front() + ")";
        return result;
    }
    return TarvoLoadImageFile(*path);
}

TarvoPhotoImage TarvoLoadImageFile(std::string const& path) {
    TarvoPhotoImage result;
    result.path = path;
    String const text = ("Reading " + std::filesystem::path(path).filename().string()).c_str();
    KaProgressBarRouter::ShowProgressBar(text, 0, 100);
    // Starting at −1 makes the first callback always set the bar. After that, the bar is set only
    // when the rounded percentage changes: fractions 0.501 and 0.504 both give 50 and cause one
    // update.
    int shown = -1;
    tarvis::ProgressFn const progress = [&shown](double fraction, std::string const&) {
        int const pos = static_cast<int>(std::lround(fraction * 100));
        if (pos != shown)
            KaProgressBarRouter::SetProgressBarPos(shown = pos);
        return true;
    };
    tarvis::Raster raster;
    std::string error;
    bool const read = tarvis::ReadRasterFile(path, &raster, &error, progress);
    // The bar is hidden before the result is checked, so a failed read does not leave it on
    // screen.
    KaProgressBarRouter::HideProgressBar();
    if (!read) {
        result.error = error;
        return result;
    }
    QImage display = TarvoImagePyramid::ToDisplayImage(raster);
    // The raw samples are released before the pyramid is built from the display image.
    raster.Release();
    result.image = std::make_shared<TarvoImagePyramid const>(std::move(display));
    return result;
}

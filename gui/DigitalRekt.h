#pragma once

// The digital rectification of the window: the imaging engine that `tarvis
// rectify` and `tarvis mosaic` run, driven by what the rectification dialog
// chose. The choice is applied the way those commands apply their options, so
// that the same choice gives the same raster, byte for byte.

#include "ImagingRekt.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// What the user chose in the rectification dialog.
struct TarvoRectifyChoice {
    std::vector<unsigned int> photos; // the photos taken
    // The transforms taken, as (photo, transform); the first is the front-most.
    // Transforms of the photos not listed are left out.
    std::vector<std::pair<unsigned int, unsigned int>> planes;
    double maxAngleDeg = 9.0;
    enum SizeKind { Native, PixelSize, RasterSize, Scale };
    SizeKind sizeKind = Native;
    double pixelSize = 0.0;   // object units per pixel
    KaSize rasterSize{0, 0};  // pixels
    double scalePercent = 0.0; // of the native resolution
    tarvis::Resampling resampling = tarvis::Resampling::Bilinear;
    bool antialias = false;
    std::string output;
};

// One plane of the photos chosen, for the dialog's list.
struct TarvoPlaneRow {
    unsigned int photoId = 0;
    unsigned int rektId = 0;
    std::string name;
    bool taken = false; // chosen for the rectification
    int group = 0;      // planes of one group are nearly parallel (0: not taken)
    bool kept = false;  // in the largest group, which is rectified
};

class TarvoDigitalRekt : public tarvis::ImagingRekt {
public:
    explicit TarvoDigitalRekt(KaMeasure* measure);
    ~TarvoDigitalRekt() override;

    // DoDigital asks this; true when a choice is applied.
    std::function<bool(TarvoDigitalRekt&)> selectDialog;
    bool DlgSelectPhotoAndPlane() override;

    // Every transform of the choice's photos: those taken (the choice's planes,
    // or the active transforms when it names none) with their groups at the
    // choice's angle, in the order the mosaic takes them, then the others. The
    // project's flags stay as they are; the angle stays the choice's.
    std::vector<TarvoPlaneRow> Planes(TarvoRectifyChoice const& choice);

    // Selects the photos and transforms of the choice, builds the mosaic in
    // its order at the raster size; false with the reason in error when there
    // is nothing to rectify. The project's selection flags are changed until
    // RestoreSelection.
    bool Apply(TarvoRectifyChoice const& choice, std::string* error);
    void RestoreSelection();

    // The whole run, as the dialog starts it: DoDigital with the choice and
    // progress (returning false cancels). The project's flags are restored;
    // the orthophoto record, named relative to projectFile's folder, is in the
    // project when the result is ok.
    tarvis::RectifyResult Run(TarvoRectifyChoice const& choice, std::string const& projectFile,
                              tarvis::ProgressFn progress);

private:
    void SaveSelection();
    // Sets the check-active flags of the photos and the active flags of their
    // transforms as the choice says; the number of planes taken.
    int Select(TarvoRectifyChoice const& choice);
    tarvis::SelectionState m_saved;
    TarvoRectifyChoice const* m_choice = nullptr;
    std::string m_error;
};

/*
 * Drives the imaging rectification engine from a dialog's choice. Select flags the project's
 * photos and transforms as chosen, after SaveSelection has recorded the project's selection once;
 * RestoreSelection puts it back, also on destruction. Planes runs the mosaic's grouping only to
 * report which planes are taken and kept, then discards the mosaic. Run keeps the choice in
 * m_choice while DoDigital runs; DoDigital asks DlgSelectPhotoAndPlane, which applies that choice
 * through Apply unless selectDialog is set.
 */
#include "DigitalRekt.h"

#include "measure/KaMeasure.h"
#include "project/KaProject.h"
#include "rekt/KaRektPlane.h"
#include "rekt/KaRektTrafo.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// The limits of the bitmap scale that a pixel size may ask for [%], as the
// single-plane rectification keeps them.
constexpr double MinBitmapScale = 2.0;
constexpr double MaxBitmapScale = 1000.0;

bool Contains(std::vector<unsigned int> const& ids, unsigned int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The raster's name as the project keeps it: relative to the project's folder
// when it lies below it.
std::string ProjectRelative(std::string const& path, std::string const& projectFile) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path const file = fs::weakly_canonical(fs::absolute(path), ec);
    fs::path const folder = fs::weakly_canonical(fs::absolute(projectFile).parent_path(), ec);
    if (ec || projectFile.empty())
        return path;
    // A raster below the project folder becomes relative to it; otherwise the absolute path is
    // kept. Example: project /p/a.tpr, raster /p/out/r.tif gives out/r.tif, /q/r.tif stays.
    fs::path const rel = file.lexically_relative(folder);
    return rel.empty() || *rel.begin() == ".." ? file.string() : rel.string();
}

} // namespace

TarvoDigitalRekt::TarvoDigitalRekt(KaMeasure* measure) : ImagingRekt(measure) {}

TarvoDigitalRekt::~TarvoDigitalRekt() { RestoreSelection(); }

bool TarvoDigitalRekt::DlgSelectPhotoAndPlane() {
    if (selectDialog)
        return selectDialog(*this);
    // Without a dialog callback, only a choice stored by Run is applied.
    return m_choice && Apply(*m_choice, &m_error);
}

void TarvoDigitalRekt::SaveSelection() {
    // Saved once only, so repeated Select calls cannot overwrite the original selection with a
    // changed one.
    if (!m_saved.IsSaved() && GetProject())
        m_saved.Save(*GetProject());
}

void TarvoDigitalRekt::RestoreSelection() {
    m_saved.Restore();
}

int TarvoDigitalRekt::Select(TarvoRectifyChoice const& choice) {
    SaveSelection();
    int planes = 0;
    for (KaPhoto* photo = GetProject()->FirstPhoto(); photo; photo = photo->Next()) {
        bool const taken = Contains(choice.photos, photo->GetId());
        if (taken)
            photo->SetFlag(PointFlagGuiCheckActive);
        else
            photo->ClearFlag(PointFlagGuiCheckActive);
        for (KaRektTrafo* t = photo->FirstRektTrafo(); t; t = t->Next()) {
            // Transforms' active flags change only for taken photos whose choice names planes;
            // otherwise they stay as they are. Example: choice names (3, 1) only, photo 3 has
            // transforms 1 and 2, so only 1 is active and 1 is counted.
            if (taken && !choice.planes.empty())
                t->SetActive(std::find(choice.planes.begin(), choice.planes.end(),
                                       std::pair(photo->GetId(), t->GetId())) != choice.planes.end());
            planes += taken && t->IsActive();
        }
    }
    return planes;
}

std::vector<TarvoPlaneRow> TarvoDigitalRekt::Planes(TarvoRectifyChoice const& choice) {
    std::vector<TarvoPlaneRow> rows;
    if (!GetProject())
        return rows;
    Select(choice);
    SetMaxAngleDeg(choice.maxAngleDeg);
    CollectPlanes();
    CountGroups();
    // Every plane of the mosaic is recorded with its group before GetMostParallelPlanes; those
    // still in the mosaic afterwards are marked kept and listed first, in the mosaic's order.
    std::vector<TarvoPlaneRow> taken;
    for (KaRectPlane const* p = GetMosaik().First(); p; p = p->Next())
        taken.push_back({p->GetPhotoId(), p->GetRektId(),
                         p->GetRektTrafo() ? p->GetRektTrafo()->GetName().chars() : "", true, p->GetGroup(), false});
    GetMostParallelPlanes();
    for (KaRectPlane const* p = GetMosaik().First(); p; p = p->Next())
        for (TarvoPlaneRow& row : taken)
            if (row.photoId == p->GetPhotoId() && row.rektId == p->GetRektId()) {
                row.kept = true;
                rows.push_back(row);
            }
    for (TarvoPlaneRow const& row : taken)
        if (!row.kept)
            rows.push_back(row);
    // Inactive transforms of chosen photos follow, not taken and with group 0.
    for (KaPhoto const* photo = GetProject()->FirstPhoto(); photo; photo = photo->Next())
        if (Contains(choice.photos, photo->GetId()))
            for (KaRektTrafo const* t = photo->FirstRektTrafo(); t; t = t->Next())
                if (!t->IsActive())
                    rows.push_back({photo->GetId(), t->GetId(), t->GetName().chars(), false, 0, false});
    // Destroying the mosaic and restoring the selection leaves the project's flags as they were;
    // the angle stays set.
    GetMosaik().Destroy();
    RestoreSelection();
    return rows;
}

bool TarvoDigitalRekt::Apply(TarvoRectifyChoice const& choice, std::string* error) {
    KaProject* project = GetProject();
    if (!project) {
        *error = "rectify: no project";
        return false;
    }
    if (Select(choice) == 0) {
        *error = "rectify: the photos chosen have no active transform";
        return false;
    }
    // The angle is set only when it differs by more than 1e-12.
    if (std::fabs(choice.maxAngleDeg - GetMaxAngleDeg()) > 1e-12)
        SetMaxAngleDeg(choice.maxAngleDeg);
    BuildPlaneMosaik();
    // Walking the planes backwards and topping each leaves the first in front. Example: A, B, C
    // tops C, then B, then A.
    for (auto item = choice.planes.rbegin(); item != choice.planes.rend(); ++item)
        if (KaRectPlane* p = GetMosaik().FindPlane(item->first, item->second))
            TopPlane(p);

    tarvis::RectifySettings& s = Settings();
    s.resampling = choice.resampling;
    s.antialias = choice.antialias;
    s.outputPath = choice.output;
    s.size = {0, 0};
    s.extend = false;
    // Scale and size are reset on each Apply so an earlier choice does not carry over.
    BitmapScale() = 100.0;
    switch (choice.sizeKind) {
    case TarvoRectifyChoice::PixelSize: {
        // A zero default width counts as 1; a pixel size that is not positive keeps 100 %.
        // Example: width 50, pixel size 0.01, default 2500 gives 5000 / 2500 × 100 = 200 %,
        // clamped to 2 to 1000.
        double const defaultX = GetDefaultBitmapX() != 0 ? static_cast<double>(GetDefaultBitmapX()) : 1.0;
        if (choice.pixelSize > 0)
            BitmapScale() =
                std::clamp(GetMosaik().Width() / choice.pixelSize * 100.0 / defaultX, MinBitmapScale, MaxBitmapScale);
        break;
    }
    case TarvoRectifyChoice::RasterSize:
        s.size = choice.rasterSize;
        s.extend = true;
        break;
    case TarvoRectifyChoice::Scale:
        BitmapScale() = choice.scalePercent;
        break;
    case TarvoRectifyChoice::Native:
        break;
    }
    SetRektClippingModeNormal(true);
    return true;
}

tarvis::RectifyResult TarvoDigitalRekt::Run(TarvoRectifyChoice const& choice, std::string const& projectFile,
                                            tarvis::ProgressFn progress) {
    tarvis::RectifySettings& s = Settings();
    s.projectFolder = tarvis::ImageResolver::FolderOf(projectFile);
    s.progress = std::move(progress);
    s.useProgressRouter = false;
    s.addToProject = true;
    s.commitOutput = true;
    m_choice = &choice;
    m_error.clear();
    // The run counts only when DoDigital succeeds, Apply recorded no error and the mosaic holds a
    // plane.
    bool const applied = DoDigital() && m_error.empty() && GetMosaik().Count() > 0;
    m_choice = nullptr;
    RestoreSelection();
    tarvis::RectifyResult result = LastResult();
    if (!applied) {
        // A failed run returns an empty result carrying Apply's reason, or a generic one.
        result = {};
        result.error = m_error.empty() ? "rectify: nothing to rectify" : m_error;
        return result;
    }
    if (result.ok && result.orthoPhoto)
        result.orthoPhoto->SetName(ProjectRelative(result.outputPath, projectFile).c_str());
    return result;
}

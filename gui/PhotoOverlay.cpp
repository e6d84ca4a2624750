/*
 * Builds the plain-data overlay of one photo by passing every point through a single
 * KaBikoTransform that maps image coordinates to pixels. Without an interior orientation it
 * returns an empty overlay marked as not oriented. Otherwise points are appended in a fixed order:
 * reseau crosses, then each rectification transform's definition points (its region going to
 * regions), then image points, then measurements. The tests rely on this order.
 */
#include "PhotoOverlay.h"

#include "model/KaBikoTransform.h"
#include "model/KaPhoto.h"
#include "model/KaReseauFile.h"
#include "rekt/KaRektTrafo.h"

namespace {

// Appends every point of list in list order. Z is passed through the transform and dropped. Only
// crosses keep their control flags as code; all other kinds get 0.
void AddPoints(TarvoPhotoOverlay& overlay, KaPointList const& list, TarvoOverlayPoint::Kind kind,
               KaBikoTransform const& toPixel) {
    for (KaPoint const* p = list.First(); p; p = p->Next()) {
        double x = p->x, y = p->y, z = p->z;
        toPixel.Transform(&x, &y, &z);
        TarvoOverlayPoint point;
        point.kind = kind;
        point.id = p->GetId();
        point.pixel = QPointF(x, y);
        point.code = kind == TarvoOverlayPoint::ReseauCross ? p->GetControlFlags() : 0;
        overlay.points.push_back(point);
    }
}

} // namespace

bool TarvoHasInteriorOrientation(KaPhoto const& photo) {
    eKaTrafo2DType const main = photo.GetReseauMainTrafo().GetType();
    if (main == KaTrafo2DNone)
        return false;
    // Non-polynomial main transforms are enough on their own, but a polynomial one also needs its
    // stored inverse. A polynomial transform without an inverse gives false.
    return main != KaTrafo2DPolynomial || photo.GetReseauPolyInv().GetType() != KaTrafo2DNone;
}

TarvoPhotoOverlay TarvoBuildPhotoOverlay(KaPhoto const& photo, KaReseauFile const* reseau) {
    TarvoPhotoOverlay overlay;
    overlay.oriented = TarvoHasInteriorOrientation(photo);
    if (!overlay.oriented)
        return overlay;
    KaBikoTransform const toPixel(&photo, CB_BIKO_TO_PIXEL);
    // A null reseau only leaves out the crosses.
    if (reseau)
        AddPoints(overlay, reseau->GetCrossList(), TarvoOverlayPoint::ReseauCross, toPixel);
    for (KaRektTrafo const* rekt = photo.FirstRektTrafo(); rekt; rekt = rekt->Next()) {
        // Transforms without a region still contribute their definition points.
        if (rekt->HasRegion()) {
            TarvoOverlayRegion region;
            region.rektId = rekt->GetId();
            region.name = QString::fromLocal8Bit(rekt->GetName().chars());
            region.active = rekt->IsActive();
            for (KaPoint const* p = rekt->GetRegion().First(); p; p = p->Next()) {
                double x = p->x, y = p->y, z = p->z;
                toPixel.Transform(&x, &y, &z);
                region.pixels << QPointF(x, y);
            }
            overlay.regions.push_back(std::move(region));
        }
        AddPoints(overlay, rekt->GetMeasPoints().GetPointList(), TarvoOverlayPoint::RektDefinition, toPixel);
    }
    AddPoints(overlay, photo.GetImoList(), TarvoOverlayPoint::ImagePoint, toPixel);
    AddPoints(overlay, photo.GetMeasureList(), TarvoOverlayPoint::Measurement, toPixel);
    return overlay;
}

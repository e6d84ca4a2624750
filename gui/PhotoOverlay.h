#pragma once

// What the photo view draws over a photo's image, in pixel coordinates of the
// image: its measured points, the crosses of its reseau and the valid regions of
// its rectification transforms. The model is plain data, so that measuring
// workflows can add their own items and the view only draws.

#include <QPointF>
#include <QPolygonF>
#include <QString>

#include <vector>

class KaPhoto;
class KaReseauFile;

struct TarvoOverlayPoint {
    enum Kind {
        ImagePoint,        // the photo's image points (imo list)
        Measurement,       // the photo's measurements
        RektDefinition,    // a definition point measured for a rectification transform
        ReseauCross,       // a nominal cross of the reseau
        Temporary          // a measurement in progress
    };
    Kind kind = ImagePoint;
    unsigned int id = 0;
    QPointF pixel;
    int code = 0; // for crosses: 0 small, 1 big, 2 a corner of the picture
};

struct TarvoOverlayRegion {
    unsigned int rektId = 0;
    QString name;
    bool active = true;
    QPolygonF pixels;
    bool editing = false;  // its vertices are shown as handles
    int selected = -1;     // the index of the selected vertex (-1: none)
};

struct TarvoPhotoOverlay {
    std::vector<TarvoOverlayPoint> points;
    std::vector<TarvoOverlayRegion> regions;
    // False when the photo has no interior orientation: its image coordinates
    // cannot be placed on the image, so only pixel items are there.
    bool oriented = false;
};

// True when image coordinates of the photo can be converted to pixels: it has a
// main reseau transformation (and the inverse of a polynomial one).
bool TarvoHasInteriorOrientation(KaPhoto const& photo);

// The overlay of a photo: its image points and measurements, the measured
// definition points and the valid regions of its rectification transforms (all
// in image coordinates [mm]), and the crosses of reseau (may be null), each
// converted to pixels through the photo's interior orientation.
TarvoPhotoOverlay TarvoBuildPhotoOverlay(KaPhoto const& photo, KaReseauFile const* reseau);

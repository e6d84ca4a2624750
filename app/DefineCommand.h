#pragma once

// The definition of a rectification transform from control points, as
// `tarvis define` makes it; the window's definition dialog runs the same.

#include "ProjectCommands.h"

#include "rekt/KaRektTrafo.h"

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <string>

class KaPhoto;

namespace tarvis {

struct PointFile;

// A transform that was defined, before it is stored on its photo.
struct RektDefinition {
    KaRektTrafo trafo;      // matrices, measured and definition points; no number, name or region yet
    nlohmann::json details; // by, type, fit, plane: the JSON of the definition
    std::string text;       // the report: that of fit, then the plane
};

// Pairs the measured points (image.points in image coordinates [mm], numbered
// or named) with the control points of options.control (in
// options.controlColumns), lays a plane through the paired control points,
// fits options.type with options.reject / options.rejectRule from image to
// plane coordinates and builds the transform. image.path and options.control
// name the two sides in the report. Why the points are refused (read errors,
// no pairs, too few points, points on one line, a mirror image, ...) goes to
// err before a ProjectFailure ends the definition; a wrong type or reject rule
// is a ProjectUsage.
void DefineByControlPoints(DefineOptions const& options, PointFile const& image, RektDefinition& defined,
                           std::ostream& err);

// Stores a defined transform on the photo: the photo's next free transform
// number, the name, active, and the valid region (none: the whole photo).
// Returns the stored transform.
KaRektTrafo const* AddDefinedTrafo(KaPhoto& photo, KaRektTrafo const& trafo, std::string const& name,
                                   KaPolygon const& region);

// The rectification maps pixels by matrices only: a photo whose main
// transformation is polynomial gets "PROJECT: warning: ..." on err.
void WarnOfPolynomialOrientation(std::string const& project, KaPhoto const& photo, std::ostream& err);

} // namespace tarvis

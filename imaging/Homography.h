#pragma once

#include "TarvisImagingExport.h"

#include <array>
#include <optional>

class KaMatrix;

namespace tarvis {

// A projective map of the plane, row-major: (x, y) goes to
// ((m0 x + m1 y + m2) / w, (m3 x + m4 y + m5) / w) with w = m6 x + m7 y + m8.
// Evaluated in double precision at every point, never tabulated.
struct TARVISIMAGING_API Homography {
    std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};

    static Homography Identity() { return {}; }
    // A 3 x 3 KaMatrix (1-based); std::nullopt for any other shape.
    static std::optional<Homography> FromKaMatrix(KaMatrix const& matrix);
    KaMatrix ToKaMatrix() const;

    // False where the point maps to infinity (|w| below 1e-10).
    bool Apply(double x, double y, double* ox, double* oy) const;
    // std::nullopt when the map is singular.
    std::optional<Homography> Inverse() const;
    double Determinant() const;
    // (*this * other)(p) = this(other(p)).
    Homography operator*(Homography const& other) const;
    // The 2 x 2 derivative of the map at (x, y): d(ox, oy)/d(x, y), row-major.
    std::array<double, 4> Jacobian(double x, double y) const;
};

} // namespace tarvis

/*
 * Implements the 3×3 projective map: conversion to and from the 1-based KaMatrix, point mapping,
 * determinant, inverse, composition and derivative. Every method indexes m row-major as 3·row +
 * col.
 */
#include "Homography.h"

#include "numerics/KaMatrix.h"

#include <cmath>

namespace tarvis {

namespace {
// Threshold for w in Apply, and the relative threshold for the determinant in Inverse.
constexpr double Tiny = 1e-10;
}

std::optional<Homography> Homography::FromKaMatrix(KaMatrix const& matrix) {
    if (matrix.GetLines() != 3 || matrix.GetSpalten() != 3)
        return std::nullopt;
    Homography h;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            h.m[static_cast<std::size_t>(3 * i + j)] = matrix.GetElem(i + 1, j + 1);
    return h;
}

KaMatrix Homography::ToKaMatrix() const {
    KaMatrix out(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.SetElem(i + 1, j + 1, m[static_cast<std::size_t>(3 * i + j)]);
    return out;
}

bool Homography::Apply(double x, double y, double* ox, double* oy) const {
    double const w = m[6] * x + m[7] * y + m[8];
    // The negated comparison rejects a NaN w as well as |w| < 1e-10.
    if (!(std::fabs(w) >= Tiny))
        return false;
    *ox = (m[0] * x + m[1] * y + m[2]) / w;
    *oy = (m[3] * x + m[4] * y + m[5]) / w;
    return true;
}

double Homography::Determinant() const {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

std::optional<Homography> Homography::Inverse() const {
    // Relative to the lengths of the rows and of the columns, which bound the
    // determinant (Hadamard), so that neither large units nor a long shift make
    // a well-conditioned map look singular.
    double rows = 1.0, cols = 1.0;
    for (std::size_t i = 0; i < 3; ++i) {
        // For example, diag(1000,1000,1) has row and column products of 1e6 and a determinant of
        // 1e6, so the ratio is 1 and the map is accepted although the determinant alone is large.
        rows *= std::hypot(m[3 * i], m[3 * i + 1], m[3 * i + 2]);
        cols *= std::hypot(m[i], m[i + 3], m[i + 6]);
    }
    double const bound = std::fmin(rows, cols);
    double const det = Determinant();
    // !(bound > 0) also catches NaN. A non-finite determinant is refused as well.
    if (!(bound > 0.0) || !(std::fabs(det) > Tiny * bound) || !std::isfinite(det))
        return std::nullopt;
    Homography r;
    // Adjugate divided by the determinant: each entry is the cofactor of the transposed position.
    r.m[0] = (m[4] * m[8] - m[5] * m[7]) / det;
    r.m[1] = (m[2] * m[7] - m[1] * m[8]) / det;
    r.m[2] = (m[1] * m[5] - m[2] * m[4]) / det;
    r.m[3] = (m[5] * m[6] - m[3] * m[8]) / det;
    r.m[4] = (m[0] * m[8] - m[2] * m[6]) / det;
    r.m[5] = (m[2] * m[3] - m[0] * m[5]) / det;
    r.m[6] = (m[3] * m[7] - m[4] * m[6]) / det;
    r.m[7] = (m[1] * m[6] - m[0] * m[7]) / det;
    r.m[8] = (m[0] * m[4] - m[1] * m[3]) / det;
    return r;
}

Homography Homography::operator*(Homography const& o) const {
    Homography r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k)
                s += m[static_cast<std::size_t>(3 * i + k)] * o.m[static_cast<std::size_t>(3 * k + j)];
            r.m[static_cast<std::size_t>(3 * i + j)] = s;
        }
    return r;
}

std::array<double, 4> Homography::Jacobian(double x, double y) const {
    double const w = m[6] * x + m[7] * y + m[8];
    double const u = m[0] * x + m[1] * y + m[2];
    double const v = m[3] * x + m[4] * y + m[5];
    // Quotient rule for u/w and v/w, with w' = (m6, m7). Unlike Apply, w is not tested here, so a
    // zero w gives infinite or NaN entries.
    double const w2 = w * w;
    return {(m[0] * w - u * m[6]) / w2, (m[1] * w - u * m[7]) / w2, (m[3] * w - v * m[6]) / w2,
            (m[4] * w - v * m[7]) / w2};
}

} // namespace tarvis

/*
 * Implements zooming, fitting and centring for view = (image − origin) × zoom. Each one recomputes
 * the origin so that a chosen image point lands on a chosen view point.
 */
#include "ViewTransform.h"

#include <algorithm>

void TarvoViewTransform::SetZoom(double zoom, QPointF const& anchor) {
    // The image point under the anchor is taken before the zoom changes. The origin is then solved
    // from anchor = (fixed − origin) × zoom.
    QPointF const fixed = ToImage(anchor);
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    m_origin = fixed - anchor / m_zoom;
}

void TarvoViewTransform::Fit(QSizeF const& image, QSizeF const& view, double margin) {
    double const w = view.width() - 2 * margin;
    double const h = view.height() - 2 * margin;
    m_zoom = 1.0;
    if (image.width() > 0 && image.height() > 0 && w > 0 && h > 0)
        m_zoom = std::clamp(std::min(w / image.width(), h / image.height()), kMinZoom, kMaxZoom);
    CenterOn(QPointF(image.width() / 2, image.height() / 2), view);
}

void TarvoViewTransform::CenterOn(QPointF const& image, QSizeF const& view) {
    // Solves view centre = (image − origin) × zoom for the origin.
    m_origin = image - QPointF(view.width() / 2, view.height() / 2) / m_zoom;
}

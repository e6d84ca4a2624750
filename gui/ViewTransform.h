#pragma once

// The mapping between image pixels and the pixels of a view: view = (image -
// origin) * zoom. Image pixel coordinates follow the imaging layer: pixel (c, r)
// covers [c, c+1) x [r, r+1).

#include <QPointF>
#include <QRectF>
#include <QSizeF>

class TarvoViewTransform {
public:
    static constexpr double kMinZoom = 1.0 / 256.0;
    static constexpr double kMaxZoom = 64.0;

    double Zoom() const { return m_zoom; }
    QPointF Origin() const { return m_origin; }

    QPointF ToView(QPointF const& image) const { return (image - m_origin) * m_zoom; }
    QPointF ToImage(QPointF const& view) const { return view / m_zoom + m_origin; }
    // The part of the image plane a view of this size shows.
    QRectF VisibleImageRect(QSizeF const& view) const {
        return QRectF(m_origin, QSizeF(view.width() / m_zoom, view.height() / m_zoom));
    }

    // Sets the zoom (kept within kMinZoom and kMaxZoom) so that the image
    // point under anchor (a view position) stays there.
    void SetZoom(double zoom, QPointF const& anchor);
    void ZoomBy(double factor, QPointF const& anchor) { SetZoom(m_zoom * factor, anchor); }
    // Moves the image with the mouse: by delta view pixels.
    void PanBy(QPointF const& delta) { m_origin -= delta / m_zoom; }
    // The whole image, centred, as large as fits the view with margin view
    // pixels around it (an empty image or view leaves the zoom at 1).
    void Fit(QSizeF const& image, QSizeF const& view, double margin = 8.0);
    // Centres the image point in the view.
    void CenterOn(QPointF const& image, QSizeF const& view);

private:
    double m_zoom = 1.0;
    QPointF m_origin;
};

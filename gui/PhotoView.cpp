/*
 * A widget that shows an image pyramid through a TarvoViewTransform between image pixels and
 * widget coordinates, with the overlay, a measuring cursor and a message drawn on top. m_extent is
 * the photo's pixel size: the image's base size when there is an image, otherwise the size passed
 * in, so an overlay can be placed without an image. m_fitted tells whether the view follows the
 * widget size; ZoomToFit sets it, and every other zoom, pan or centring clears it, so resizing
 * refits only an untouched view. Mouse presses go first to m_tool, which may take over the whole
 * gesture. Keys go first to keyHook, then to the measuring cursor, then to zoom and panning.
 */
#include "PhotoView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>

namespace {

// Each zoom step or wheel notch multiplies the zoom by 1.25; two notches give 1.5625.
constexpr double kZoomStep = 1.25;
// Manhattan distance in widget pixels a press must exceed to become a pan instead of a click.
constexpr int kDragThreshold = 3;

// Colours cycle by region index, so the fifth region reuses the first colour.
QColor RegionColour(std::size_t index) {
    static QColor const colours[] = {QColor(255, 140, 0), QColor(0, 200, 255), QColor(180, 90, 255),
                                     QColor(80, 220, 80)};
    return colours[index % std::size(colours)];
}

QColor PointColour(TarvoOverlayPoint::Kind kind) {
    switch (kind) {
    case TarvoOverlayPoint::ImagePoint:
        return QColor(80, 230, 80);
    case TarvoOverlayPoint::Measurement:
        return QColor(255, 80, 255);
    case TarvoOverlayPoint::RektDefinition:
        return QColor(255, 230, 0);
    case TarvoOverlayPoint::ReseauCross:
        return QColor(0, 230, 255);
    case TarvoOverlayPoint::Temporary:
        break;
    }
    // Temporary points, and any value outside the listed kinds, are drawn red.
    return QColor(255, 60, 60);
}

// Text with a dark halo, readable on any image.
void DrawLabel(QPainter& painter, QPointF const& at, QString const& text, QColor const& colour) {
    QPainterPath path;
    path.addText(at, painter.font(), text);
    painter.strokePath(path, QPen(QColor(0, 0, 0, 200), 3));
    painter.fillPath(path, colour);
}

} // namespace

TarvoPhotoView::TarvoPhotoView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
}

void TarvoPhotoView::SetPhoto(std::shared_ptr<TarvoImagePyramid const> image, QSizeF extent) {
    m_image = std::move(image);
    // An image with an empty pyramid is treated like no image and uses the given extent.
    m_extent = m_image && !m_image->IsEmpty() ? QSizeF(m_image->BaseSize()) : extent;
    // Setting a photo always refits and emits zoomChanged.
    ZoomToFit();
}

void TarvoPhotoView::SetOverlay(TarvoPhotoOverlay overlay) {
    m_overlay = std::move(overlay);
    update();
}

void TarvoPhotoView::SetOverlayVisible(bool visible) {
    m_overlayVisible = visible;
    update();
}

void TarvoPhotoView::SetMessage(QString const& message) {
    m_message = message;
    update();
}

void TarvoPhotoView::CenterOn(QPointF const& pixel) {
    m_fitted = false;
    m_transform.CenterOn(pixel, QSizeF(size()));
    update();
}

void TarvoPhotoView::SetCursorVisible(bool visible) {
    m_cursorVisible = visible;
    update();
}

void TarvoPhotoView::SetCursorPixel(QPointF const& pixel) {
    m_cursor = pixel;
    // With the cursor hidden, moving it costs no repaint; the position is kept for when it is
    // shown again.
    if (m_cursorVisible)
        update();
}

void TarvoPhotoView::ZoomIn() { ZoomAtCentre(kZoomStep); }
void TarvoPhotoView::ZoomOut() { ZoomAtCentre(1.0 / kZoomStep); }

void TarvoPhotoView::ZoomToFit() {
    m_fitted = true;
    m_transform.Fit(m_extent, QSizeF(size()));
    emit zoomChanged(m_transform.Zoom());
    update();
}

void TarvoPhotoView::ZoomActual() {
    m_fitted = false;
    // A zoom of 1 means one image pixel per widget pixel, centred on the widget's middle.
    m_transform.SetZoom(1.0, QPointF(width() / 2.0, height() / 2.0));
    emit zoomChanged(m_transform.Zoom());
    update();
}

void TarvoPhotoView::ZoomAtCentre(double factor) {
    m_fitted = false;
    m_transform.ZoomBy(factor, QPointF(width() / 2.0, height() / 2.0));
    emit zoomChanged(m_transform.Zoom());
    update();
}

void TarvoPhotoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(60, 63, 65));
    // With no extent only the background and the message are drawn.
    if (!m_extent.isEmpty()) {
        // The image's outline in widget coordinates. It is filled grey when there is no image, so
        // the overlay still has a frame.
        QRectF const frame(m_transform.ToView(QPointF(0, 0)), m_transform.ToView(QPointF(m_extent.width(), m_extent.height())));
        if (!m_image || m_image->IsEmpty())
            painter.fillRect(frame, QColor(96, 96, 96));
        DrawImage(painter);
        painter.setPen(QPen(QColor(20, 20, 20), 1));
        painter.drawRect(frame);
        if (m_overlayVisible)
            DrawOverlay(painter);
        if (m_cursorVisible) {
            QPointF const at = m_transform.ToView(m_cursor);
            painter.setRenderHint(QPainter::Antialiasing);
            for (int pass = 0; pass < 2; ++pass) {
                painter.setPen(pass == 0 ? QPen(QColor(0, 0, 0, 160), 3) : QPen(QColor(255, 255, 255), 1));
                painter.drawLine(at - QPointF(16, 0), at - QPointF(4, 0));
                painter.drawLine(at + QPointF(4, 0), at + QPointF(16, 0));
                painter.drawLine(at - QPointF(0, 16), at - QPointF(0, 4));
                painter.drawLine(at + QPointF(0, 4), at + QPointF(0, 16));
            }
        }
    }
    if (!m_message.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing);
        QRect const box = painter.fontMetrics().boundingRect(QRect(8, 8, width() - 16, height() - 16),
                                                              Qt::TextWordWrap, m_message);
        painter.fillRect(box.adjusted(-6, -4, 6, 4), QColor(0, 0, 0, 170));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::TextWordWrap, m_message);
    }
}

void TarvoPhotoView::DrawImage(QPainter& painter) {
    // Reset first, so m_lastLevel is −1 whenever no image was drawn.
    m_lastLevel = -1;
    if (!m_image || m_image->IsEmpty())
        return;
    // Only the part of the image that is both on screen and within the extent is drawn.
    QRectF const visible = m_transform.VisibleImageRect(QSizeF(size())).intersected(QRectF(QPointF(0, 0), m_extent));
    if (visible.isEmpty())
        return;
    int const level = m_image->LevelFor(m_transform.Zoom());
    double const scale = TarvoImagePyramid::LevelScale(level);
    QImage const& image = m_image->Level(level);
    // The source is in level pixels, found by dividing by the level's scale. With scale 2, visible
    // x 1000..2000 reads level pixels 500..1000.
    QRectF const source(visible.topLeft() / scale, visible.size() / scale);
    QRectF const target(m_transform.ToView(visible.topLeft()), m_transform.ToView(visible.bottomRight()));
    // Smooth while reducing; single pixels stay visible when zoomed in.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_transform.Zoom() * scale < 2.0);
    // The source is clipped to the level image, so rounding never reads past its edge.
    painter.drawImage(target, image, source.intersected(QRectF(image.rect())));
    m_lastLevel = level;
}

void TarvoPhotoView::DrawOverlay(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    // Labels use 85% of the widget font, never below 7 points.
    font.setPointSizeF(std::max(7.0, font.pointSizeF() * 0.85));
    painter.setFont(font);

    for (std::size_t i = 0; i < m_overlay.regions.size(); ++i) {
        TarvoOverlayRegion const& region = m_overlay.regions[i];
        QPolygonF view;
        for (QPointF const& p : region.pixels)
            view << m_transform.ToView(p);
        QColor const colour = RegionColour(i);
        QColor fill = colour;
        // Inactive regions get a fainter fill and a dashed outline.
        fill.setAlpha(region.active ? 45 : 20);
        painter.setBrush(fill);
        painter.setPen(QPen(colour, 2, region.active ? Qt::SolidLine : Qt::DashLine));
        painter.drawPolygon(view);
        // Vertex handles are 8×8 squares, and the selected one is white.
        if (region.editing) {
            painter.setPen(QPen(QColor(0, 0, 0), 1));
            for (int v = 0; v < view.size(); ++v) {
                painter.setBrush(v == region.selected ? QColor(255, 255, 255) : colour);
                painter.drawRect(QRectF(view[v] - QPointF(4, 4), QSizeF(8, 8)));
            }
        }
        if (!view.isEmpty()) {
            QString const label = region.name.isEmpty() ? QString::number(region.rektId)
                                                        : QStringLiteral("%1 %2").arg(region.rektId).arg(region.name);
            // The label is placed at the centre of the region's bounding box and gives the
            // transform id, plus the name when there is one.
            DrawLabel(painter, view.boundingRect().center(), label, colour);
        }
    }
    painter.setBrush(Qt::NoBrush);

    for (TarvoOverlayPoint const& point : m_overlay.points) {
        QPointF const at = m_transform.ToView(point.pixel);
        QColor const colour = PointColour(point.kind);
        painter.setPen(QPen(QColor(0, 0, 0, 160), 3));
        if (point.kind == TarvoOverlayPoint::ReseauCross) {
            // Code 0 crosses have arms of 7 pixels; all other codes get 11.
            double const arm = point.code == 0 ? 7 : 11;
            // The first pass draws a dark 3-pixel halo. The pen set at its end draws the coloured
            // line in the second pass, and the next point resets it to the halo pen.
            for (int pass = 0; pass < 2; ++pass) {
                painter.drawLine(at - QPointF(arm, 0), at + QPointF(arm, 0));
                painter.drawLine(at - QPointF(0, arm), at + QPointF(0, arm));
                painter.setPen(QPen(colour, 1.5));
            }
        } else {
            for (int pass = 0; pass < 2; ++pass) {
                painter.drawEllipse(at, 5, 5);
                painter.setPen(QPen(colour, 1.5));
            }
            painter.drawPoint(at);
        }
        DrawLabel(painter, at + QPointF(7, -6), QString::number(point.id), colour);
    }
}

void TarvoPhotoView::resizeEvent(QResizeEvent*) {
    // Refitting only while fitted keeps a user's zoom and pan across resizes.
    if (m_fitted) {
        m_transform.Fit(m_extent, QSizeF(size()));
        emit zoomChanged(m_transform.Zoom());
    }
}

void TarvoPhotoView::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 per wheel notch, so finer wheels give fractional steps, and the zoom factor
    // is 1.25 raised to the steps.
    double const steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    m_fitted = false;
    m_transform.ZoomBy(std::pow(kZoomStep, steps), event->position());
    emit zoomChanged(m_transform.Zoom());
    update();
    event->accept();
}

void TarvoPhotoView::mousePressEvent(QMouseEvent* event) {
    // The tool sees the press in image coordinates. If it returns true, moves and the release
    // belong to it until the button is released.
    m_toolGrab = m_tool && m_tool->Press(m_transform.ToImage(event->position()), event->button());
    // m_lastPos moves with each pan step, so panning is incremental.
    m_pressPos = m_lastPos = event->position().toPoint();
    m_pressButton = event->button();
    m_dragging = false;
}

void TarvoPhotoView::mouseMoveEvent(QMouseEvent* event) {
    QPoint const pos = event->position().toPoint();
    QPointF const pixel = m_transform.ToImage(event->position());
    emit pixelHovered(pixel);
    SetCursorPixel(pixel);
    if (m_toolGrab) {
        m_tool->Drag(pixel);
        return;
    }
    // Hovering with no button held only moves the cursor.
    if (event->buttons() == Qt::NoButton)
        return;
    if (!m_dragging && (pos - m_pressPos).manhattanLength() > kDragThreshold)
        m_dragging = true;
    if (m_dragging) {
        m_fitted = false;
        m_transform.PanBy(QPointF(pos - m_lastPos));
        m_lastPos = pos;
        update();
    }
}

void TarvoPhotoView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_toolGrab) {
        m_toolGrab = false;
        // The tool may have been removed while the button was held.
        if (m_tool)
            m_tool->Release(m_transform.ToImage(event->position()));
        m_pressButton = Qt::NoButton;
        return;
    }
    // A click is only a press and release of the same button without a drag.
    if (!m_dragging && event->button() == m_pressButton)
        emit pixelClicked(m_transform.ToImage(event->position()), event->button(), event->modifiers());
    m_dragging = false;
    m_pressButton = Qt::NoButton;
}

void TarvoPhotoView::keyPressEvent(QKeyEvent* event) {
    // A hook that returns true consumes the key.
    if (keyHook && keyHook(event))
        return;
    double const step = 40.0;
    if (m_cursorVisible) {
        // The measuring cursor, placed to a tenth of a pixel.
        double const nudge = 0.1;
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Arrows without Shift fall through to panning below. With Shift they move the cursor
            // a tenth of a pixel, for example from (10,20) to (10.1,20) for Right.
            if (!(event->modifiers() & Qt::ShiftModifier))
                break;
            SetCursorPixel(m_cursor + QPointF(event->key() == Qt::Key_Left ? -nudge : event->key() == Qt::Key_Right ? nudge : 0,
                                              event->key() == Qt::Key_Up ? -nudge : event->key() == Qt::Key_Down ? nudge : 0));
            emit pixelHovered(m_cursor);
            return;
        // Space and Enter measure only while the cursor is shown; otherwise they go to the default
        // handling.
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit cursorMeasured(m_cursor);
            return;
        default:
            break;
        }
    }
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        ZoomIn();
        return;
    case Qt::Key_Minus:
        ZoomOut();
        return;
    case Qt::Key_0:
    case Qt::Key_F:
        ZoomToFit();
        return;
    case Qt::Key_1:
        ZoomActual();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The delta moves the image the opposite way: Left pans by +40, bringing the image's left
        // part into view.
        QPointF const delta(event->key() == Qt::Key_Left ? step : event->key() == Qt::Key_Right ? -step : 0,
                            event->key() == Qt::Key_Up ? step : event->key() == Qt::Key_Down ? -step : 0);
        m_fitted = false;
        m_transform.PanBy(delta);
        update();
        return;
    }
    default:
        // Keys not handled here go to QWidget's default handling.
        QWidget::keyPressEvent(event);
    }
}

#pragma once

// The photo view: a photo's image with its overlay (measured points, reseau
// crosses, valid regions), zoomed and panned with the mouse (wheel, dragging
// with any button) and the keys (+, -, 0 or F for the whole image, 1 for actual
// size, the arrows). It reports positions in image pixel coordinates, so that a
// measuring tool can take them from here.

#include "ImagePyramid.h"
#include "PhotoOverlay.h"
#include "ViewTransform.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

// Something the mouse works with on the view instead of panning, such as a
// vertex being dragged. Positions are image pixels.
class TarvoViewTool {
public:
    virtual ~TarvoViewTool() = default;
    // True when the tool takes this press and the drag that follows.
    virtual bool Press(QPointF const& pixel, Qt::MouseButton button) = 0;
    virtual void Drag(QPointF const& pixel) = 0;
    virtual void Release(QPointF const& pixel) = 0;
};

class TarvoPhotoView : public QWidget {
    Q_OBJECT

public:
    explicit TarvoPhotoView(QWidget* parent = nullptr);

    // The image to show (null: none) and the extent of the photo in pixels,
    // which without an image is drawn as an empty frame. The view shows the
    // whole photo until it is zoomed.
    void SetPhoto(std::shared_ptr<TarvoImagePyramid const> image, QSizeF extent);
    std::shared_ptr<TarvoImagePyramid const> const& Image() const { return m_image; }
    QSizeF Extent() const { return m_extent; }
    // What is drawn over the image.
    void SetOverlay(TarvoPhotoOverlay overlay);
    TarvoPhotoOverlay const& Overlay() const { return m_overlay; }
    void SetOverlayVisible(bool visible);
    bool IsOverlayVisible() const { return m_overlayVisible; }
    // A note drawn at the top of the view (empty: none).
    void SetMessage(QString const& message);
    QString const& Message() const { return m_message; }

    TarvoViewTransform const& Transform() const { return m_transform; }
    // Centres the view on an image position (the zoom stays).
    void CenterOn(QPointF const& pixel);

    // The measuring cursor: a cross-hair at an image position that follows the
    // mouse and moves by a tenth of a pixel with Shift and the arrow keys;
    // Space or Return measures there (cursorMeasured). Shown while measuring.
    void SetCursorVisible(bool visible);
    bool IsCursorVisible() const { return m_cursorVisible; }
    void SetCursorPixel(QPointF const& pixel);
    QPointF CursorPixel() const { return m_cursor; }

    // The tool that may take presses and drags (null: none); not owned.
    void SetTool(TarvoViewTool* tool) { m_tool = tool; }
    // Offered every key first; true when it took it.
    std::function<bool(QKeyEvent*)> keyHook;
    // The pyramid level the last paint drew (-1: none).
    int LastLevel() const { return m_lastLevel; }

public slots:
    void ZoomIn();
    void ZoomOut();
    void ZoomToFit();
    void ZoomActual();

signals:
    // A click (press and release without dragging) at an image position.
    void pixelClicked(QPointF pixel, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // The image position under the mouse.
    void pixelHovered(QPointF pixel);
    void zoomChanged(double zoom);
    // Space or Return with the measuring cursor shown.
    void cursorMeasured(QPointF pixel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ZoomAtCentre(double factor);
    void DrawImage(class QPainter& painter);
    void DrawOverlay(class QPainter& painter);

    std::shared_ptr<TarvoImagePyramid const> m_image;
    QSizeF m_extent;
    TarvoPhotoOverlay m_overlay;
    bool m_overlayVisible = true;
    QString m_message;
    TarvoViewTransform m_transform;
    bool m_fitted = true; // follow the view's size until the user zooms or pans
    int m_lastLevel = -1;

    QPointF m_cursor;
    bool m_cursorVisible = false;
    TarvoViewTool* m_tool = nullptr;
    bool m_toolGrab = false;

    QPoint m_pressPos;
    QPoint m_lastPos;
    Qt::MouseButton m_pressButton = Qt::NoButton;
    bool m_dragging = false;
};

#pragma once

// The cut helper on the photo view: the library's helper that edits the valid
// region of a rectification transform through the controller (mode 8), with
// what the mouse needs on top: the region's vertices in pixels, which vertex a
// position hits, and where a new vertex goes (into the nearest edge). A click
// then inserts, a dragged vertex moves (the measurement replaces the vertex of
// its number), a vertex is deleted by its number.

#include "rectify/KaRektCutHelper.h"

#include <QPointF>

#include <functional>
#include <vector>

class TarvoCutTool : public KaRektCutHelper {
public:
    // Pushes its control on measure (mode 8). changed is called after every
    // edit and selection.
    TarvoCutTool(KaMeasure* measure, std::function<void()> changed);
    ~TarvoCutTool() override;

    void NotifyPhotoSelected() override;
    void NotifyPlaneSelected() override;
    void NotifyLastMeasurement(KaPoint const& point) override;

    // The transform to edit; its vertices are numbered 1 to n in their order.
    void EditTrafo(KaRektTrafo* trafo);
    // The vertices of the transform's region in pixels, in order.
    std::vector<QPointF> VertexPixels() const;
    // The number of the vertex within radius pixels of pixel (the nearest); 0
    // when none is.
    unsigned int HitVertex(QPointF const& pixel, double radius) const;
    // The next measurement inserts a vertex at pixel into the nearest edge of
    // the region (appends while it has fewer than three vertices).
    void PrepareInsert(QPointF const& pixel);
    // The next measurement moves vertex number.
    void PrepareMove(unsigned int number);
    // Deletes vertex number; false when there is none.
    bool DeleteVertex(unsigned int number);
    // The selected vertex (0: none).
    unsigned int SelectedVertex() const;

    // The number a vertex inserted at pixel takes before the region is
    // renumbered: that of the first vertex of the nearest edge, or of the last
    // vertex while there are fewer than three.
    static unsigned int InsertNumber(std::vector<QPointF> const& ring, QPointF const& pixel);

private:
    void Changed();
    std::function<void()> m_changed;
};

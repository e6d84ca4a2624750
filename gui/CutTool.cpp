/*
 * Turns the library cut helper's region of a rectification transform into pixel geometry for mouse
 * editing, and reports every edit and selection through the callback. VertexPixels converts the
 * region's vertices from image coordinates to pixels through the photo; HitVertex and InsertNumber
 * search that ring, one for the nearest vertex within a radius, the other for the nearest edge.
 * PrepareInsert and PrepareMove set the helper's insert mode and hand a number to the measure's
 * control before the next measurement.
 */
#include "CutTool.h"

#include "measure/KaMeasure.h"
#include "model/KaPhoto.h"
#include "rekt/KaRektTrafo.h"

#include <QLineF>

#include <cmath>
#include <limits>

namespace {

// Projects p onto ab, clamping t to [0, 1] so a point past an end measures to that end; a
// zero-length segment measures to a. Example: a (0,0), b (10,0), p (15,3) gives t 1.5, clamped to
// 1, distance 5.83.
double SegmentDistance(QPointF const& p, QPointF const& a, QPointF const& b) {
    QPointF const ab = b - a;
    double const length2 = QPointF::dotProduct(ab, ab);
    double const t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    return QLineF(p, a + t * ab).length();
}

} // namespace

TarvoCutTool::TarvoCutTool(KaMeasure* measure, std::function<void()> changed)
    : KaRektCutHelper(measure), m_changed(std::move(changed)) {}

TarvoCutTool::~TarvoCutTool() = default;

void TarvoCutTool::Changed() {
    if (m_changed)
        m_changed();
}

void TarvoCutTool::NotifyPhotoSelected() { Changed(); }
void TarvoCutTool::NotifyPlaneSelected() { Changed(); }
void TarvoCutTool::NotifyLastMeasurement(KaPoint const&) { Changed(); }

void TarvoCutTool::EditTrafo(KaRektTrafo* trafo) {
    SetTrafo(trafo);
    if (trafo) {
        KaPointList& list = trafo->GetRegion().GetPointList();
        // Notification is off only around the renumbering; Changed reports the edit once
        // afterwards.
        list.SetNotify(false);
        list.Renumber(1, nullptr, 1);
        list.SetNotify(true);
    }
    Changed();
}

std::vector<QPointF> TarvoCutTool::VertexPixels() const {
    std::vector<QPointF> ring;
    KaPhoto const* photo = GetPhoto();
    KaRektTrafo const* trafo = GetTrafo();
    if (!photo || !trafo)
        return ring;
    // Each vertex is copied before conversion, so the region keeps its image coordinates.
    for (KaPoint const* p = trafo->GetRegion().First(); p; p = p->Next()) {
        KaPoint pixel(*p);
        photo->ConvertBiko(&pixel, CB_BIKO_TO_PIXEL);
        ring.emplace_back(pixel.x, pixel.y);
    }
    return ring;
}

unsigned int TarvoCutTool::HitVertex(QPointF const& pixel, double radius) const {
    std::vector<QPointF> const ring = VertexPixels();
    KaRektTrafo const* trafo = GetTrafo();
    unsigned int hit = 0;
    // Starting at radius admits only vertices within it; with <= a later vertex at equal distance
    // wins. Example: radius 5, distances 6, 3, 3 give the third vertex's number.
    double best = radius;
    KaPoint const* p = trafo ? trafo->GetRegion().First() : nullptr;
    for (std::size_t i = 0; i < ring.size() && p; ++i, p = p->Next()) {
        double const d = QLineF(pixel, ring[i]).length();
        if (d <= best) {
            best = d;
            hit = p->GetId();
        }
    }
    return hit;
}

unsigned int TarvoCutTool::InsertNumber(std::vector<QPointF> const& ring, QPointF const& pixel) {
    std::size_t const n = ring.size();
    // Without three vertices there is no edge to split: no vertices gives 1, two give 2.
    if (n < 3)
        return n == 0 ? 1u : static_cast<unsigned int>(n);
    std::size_t nearest = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        // Edge i runs from vertex i to the next, the last closing back to the first; strict <
        // keeps the first edge on ties. Edge i = 2 yields number 3.
        double const d = SegmentDistance(pixel, ring[i], ring[(i + 1) % n]);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    return static_cast<unsigned int>(nearest + 1);
}

void TarvoCutTool::PrepareInsert(QPointF const& pixel) {
    SetInsertMode(1);
    if (KaMeasure* measure = GetMeasure())
        measure->GetControl()->AssignMeasId(InsertNumber(VertexPixels(), pixel), false);
}

void TarvoCutTool::PrepareMove(unsigned int number) {
    SetInsertMode(0);
    if (KaMeasure* measure = GetMeasure())
        measure->GetControl()->AssignMeasId(number, false);
}

bool TarvoCutTool::DeleteVertex(unsigned int number) {
    KaRektTrafo* trafo = GetTrafo();
    // Number 0 and numbers absent from the region are refused before anything changes.
    if (!trafo || number == 0 || !trafo->GetRegion().GetPointList().Find(number, 0, nullptr))
        return false;
    DelPoint(number);
    trafo->GetRegion().UpdateMinMax();
    Changed();
    return true;
}

unsigned int TarvoCutTool::SelectedVertex() const {
    KaRektTrafo const* trafo = GetTrafo();
    // The first vertex carrying the flag counts; 0 when there is no transform or no flagged
    // vertex.
    for (KaPoint const* p = trafo ? trafo->GetRegion().First() : nullptr; p; p = p->Next())
        if (p->IsFlagSet(PointFlagGuiCheckActive))
            return p->GetId();
    return 0;
}

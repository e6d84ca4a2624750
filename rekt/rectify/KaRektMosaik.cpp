/*
 * Keeps the mosaic's bounding box and plane order. The box is rebuilt by seeding it from the first
 * plane and widening it per axis by each following plane. Lookups walk the list from the front, so
 * the front-most match wins. Each order move unlinks the plane with Subtract, then puts it back
 * with Insert, which places it before a given plane, or with Add, which appends it.
 */
#include "rectify/KaRektMosaik.h"

#include <algorithm>

// Copies m_output too, so the copy knows whether its borders and box are in output pixels.
KaRektMosaik::KaRektMosaik(KaRektMosaik const& other)
    : TKaListHeader<KaRectPlane>(other), m_min(other.m_min), m_max(other.m_max), m_output(other.m_output) {}

KaRektMosaik& KaRektMosaik::operator=(KaRektMosaik const& other) {
    if (&other != this) {
        TKaListHeader<KaRectPlane>::operator=(other);
        m_min = other.m_min;
        m_max = other.m_max;
        m_output = other.m_output;
    }
    return *this;
}

KaRektMosaik::~KaRektMosaik() = default;

void KaRektMosaik::InitMinMax(KaRectPlane const* plane) {
    if (!plane)
        return;
    m_min = plane->GetMinCorner();
    m_max = plane->GetMaxCorner();
}

void KaRektMosaik::UpdateMinMax(KaRectPlane const* plane) {
    if (!plane)
        return;
    KaPoint const& lo = plane->GetMinCorner();
    KaPoint const& hi = plane->GetMaxCorner();
    m_min.x = std::min(m_min.x, lo.x);
    m_min.y = std::min(m_min.y, lo.y);
    m_min.z = std::min(m_min.z, lo.z);
    m_max.x = std::max(m_max.x, hi.x);
    m_max.y = std::max(m_max.y, hi.y);
    m_max.z = std::max(m_max.z, hi.z);
}

bool KaRektMosaik::UpdateAllMinMax() {
    KaRectPlane* plane = First();
    if (!plane)
        return false;
    // Seeding from the first plane keeps no stale corner from the old box; an empty mosaic keeps
    // its old box.
    InitMinMax(plane);
    for (plane = plane->Next(); plane; plane = plane->Next())
        UpdateMinMax(plane);
    return true;
}

KaRectPlane* KaRektMosaik::GetPlane(KaPoint const& p) const {
    for (KaRectPlane* plane = First(); plane; plane = plane->Next())
        if (plane->Overlap(p))
            return plane;
    return nullptr;
}

KaRectPlane* KaRektMosaik::FindPlane(unsigned int photoId, unsigned int rektId) const {
    for (KaRectPlane* plane = First(); plane; plane = plane->Next())
        if (plane->GetPhotoId() == photoId && plane->GetRektId() == rektId)
            return plane;
    return nullptr;
}

void KaRektMosaik::UpPlane(KaRectPlane* plane) {
    if (!plane)
        plane = First();
    if (!plane || !Exist(plane))
        return;
    // Read before Subtract unlinks the plane. With A,B,C, moving C gives A,C,B, and moving A
    // appends it: B,C,A.
    KaRectPlane* const before = plane->Previous();
    Subtract(plane);
    if (before)
        Insert(before, plane);
    else
        Add(plane);
}

void KaRektMosaik::DownPlane(KaRectPlane* plane) {
    if (!plane)
        plane = Last();
    if (!plane || !Exist(plane))
        return;
    // With A,B,C, moving A: next is B and after is C, so A goes before C, giving B,A,C.
    KaRectPlane* const next = plane->Next();
    Subtract(plane);
    if (!next)
        Insert(First(), plane);
    else if (KaRectPlane* const after = next->Next())
        Insert(after, plane);
    else
        Add(plane);
}

void KaRektMosaik::TopPlane(KaRectPlane* plane) {
    if (!plane || !Exist(plane))
        return;
    Subtract(plane);
    Insert(First(), plane);
}

void KaRektMosaik::BottomPlane(KaRectPlane* plane) {
    if (!plane || !Exist(plane))
        return;
    Subtract(plane);
    Add(plane);
}

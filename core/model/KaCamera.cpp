/*
 * Implements the interior orientation of a camera and the catalogue that holds it. Adjust removes
 * radial distortion from a measured point and InvAdjust restores it; the list overloads run the
 * same per-point code over every point of a KaPointList. On reading, KaCameraList::ReadFile
 * registers Read as the reader's handler for each block, and each call builds a new KaCamera from
 * the same stream parser. WriteFile writes either the native file with its comment header or the
 * headerless exchange layout, one camera per line.
 */
#include "model/KaCamera.h"

#include "model/KaPoint.h"
#include "model/KaPointList.h"
#include "textio/KaFileName.h"
#include "textio/KaParser.h"
#include "textio/KaReader.h"
#include "textio/KaWriter.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <locale>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The iteration limit for InvAdjust, and the bound on the squared distance between successive
// iterates below which it counts as converged.
constexpr int kInvAdjustSteps = 25;
constexpr double kInvAdjustLimit = 1e-18;

} // namespace

// ---------------------------------------------------------------------------
// KaCamera

KaCamera::KaCamera(unsigned int id, double C, double Xh, double Yh, double A1, double A2, double R0,
                   char const* info) {
    Set(id, C, Xh, Yh, A1, A2, R0, info);
}

KaCamera::KaCamera(KaReaderObject* object) {
    Read(object);
}

// The flag word is not assigned here, whereas the defaulted copy constructor copies it.
KaCamera& KaCamera::operator=(KaCamera const& other) {
    if (this != &other) {
        KaListnode::operator=(other);
        m_C = other.m_C;
        m_Xh = other.m_Xh;
        m_Yh = other.m_Yh;
        m_A1 = other.m_A1;
        m_A2 = other.m_A2;
        m_R0 = other.m_R0;
    }
    return *this;
}

KaCamera::~KaCamera() = default;

void KaCamera::Set(unsigned int id, double C, double Xh, double Yh, double A1, double A2, double R0,
                   char const* info) {
    SetId(id);
    SetName(info ? String(info) : String());
    m_C = C;
    m_Xh = Xh;
    m_Yh = Yh;
    m_A1 = A1;
    m_A2 = A2;
    m_R0 = R0;
}

void KaCamera::Get(unsigned int& id, double& C, double& Xh, double& Yh, double& A1, double& A2, double& R0,
                   char* info) const {
    id = GetId();
    C = m_C;
    Xh = m_Xh;
    Yh = m_Yh;
    A1 = m_A1;
    A2 = m_A2;
    R0 = m_R0;
    if (info)
        std::memcpy(info, GetName().chars(), static_cast<std::size_t>(GetName().length()) + 1);
}

// Example: A1 = 1e-4, A2 = 0, R0 = 10 and (x, y) = (20, 0) give r2 = 400, r02 = 100 and a result
// of 1e-4 * 300 = 0.03.
double KaCamera::Calcd(double x, double y) const {
    double const r2 = x * x + y * y;
    double const r02 = m_R0 * m_R0;
    return m_A1 * (r2 - r02) + m_A2 * (r2 * r2 - r02 * r02);
}

// This gives the same value as Calcd except at the origin, where Calcd yields -A1 R0^2 - A2 R0^4
// but this returns 0.
double KaCamera::Calcdr(double x, double y) const {
    double const r = std::sqrt(x * x + y * y);
    if (r == 0.0)
        return 0.0;
    double const r02 = m_R0 * m_R0;
    return m_A2 * (r * r * r * r - r02 * r02) + m_A1 * (r * r - r02);
}

bool KaCamera::Adjust(double* x, double* y) const {
    if (GetId() == 0 || !x || !y)
        return false;
    // The point is first reduced to the principal point and then scaled by (1 - d). With Xh = 0.1,
    // *x = 20.1, *y = 0 and d = 0.03, xr = 20 and the result is x = 19.4.
    double const xr = *x - m_Xh;
    double const yr = *y - m_Yh;
    double const d = Calcdr(xr, yr);
    *x = xr - d * xr;
    *y = yr - d * yr;
    return true;
}

bool KaCamera::Adjust(KaPoint* point) const {
    return point && Adjust(&point->x, &point->y);
}

bool KaCamera::Adjust(KaPointList* list) const {
    if (!list)
        return false;
    // Camera 0 leaves every point untouched but still reports true.
    if (GetId() != 0)
        for (KaPoint* p = list->First(); p; p = p->Next())
            Adjust(&p->x, &p->y);
    return true;
}

bool KaCamera::InvAdjust(double* x, double* y) const {
    if (GetId() == 0 || !x || !y)
        return false;
    // Adjust maps a point p to u - d(|u|) u with u = p - (Xh, Yh); the target is
    // such a corrected point. The iteration solves u = target + d(|u|) u for the
    // reduced point u, taking the radius from u as Adjust does, and the result is
    // p = u + (Xh, Yh).
    double const x0 = *x;
    double const y0 = *y;
    // The target itself is the starting guess, since the distortion is small compared with the
    // coordinates.
    double ux = x0;
    double uy = y0;
    double s = 0.0;
    // Each step recomputes d at the current guess and forms the next guess as target + d * guess;
    // s is the squared length of that step.
    for (int step = 0; step < kInvAdjustSteps; ++step) {
        // The radius comes from the reduced point, exactly as in Adjust, so a converged u maps
        // back to the target.
        double const d = Calcdr(ux, uy);
        double const xn = x0 + d * ux;
        double const yn = y0 + d * uy;
        s = (ux - xn) * (ux - xn) + (uy - yn) * (uy - yn);
        ux = xn;
        uy = yn;
        if (s <= kInvAdjustLimit)
            break;
    }
    // Also false for a diverging iteration, whose s ends as infinity or NaN.
    if (!(s < kInvAdjustLimit))
        return false;
    *x = ux + m_Xh;
    *y = uy + m_Yh;
    return true;
}

bool KaCamera::InvAdjust(KaPoint* point) const {
    return point && InvAdjust(&point->x, &point->y);
}

bool KaCamera::InvAdjust(KaPointList* list) const {
    if (!list)
        return false;
    // There is no camera-number check here; for camera 0 each per-point call returns false and
    // leaves the point unchanged.
    for (KaPoint* p = list->First(); p; p = p->Next())
        InvAdjust(&p->x, &p->y);
    return true;
}

// The search includes this camera itself, unlike Next(mask).
KaCamera* KaCamera::First(int mask) {
    return IsFlagSet(mask) ? this : Next(mask);
}

KaCamera* KaCamera::Next(int mask) const {
    KaCamera* c = Next();
    while (c && !c->IsFlagSet(mask))
        c = c->Next();
    return c;
}

KaCamera* KaCamera::Previous(int mask) const {
    KaCamera* c = Previous();
    while (c && !c->IsFlagSet(mask))
        c = c->Previous();
    return c;
}

int KaCamera::Read(KaReaderObject* object) {
    KaStreamParser in = object->GetStreamParser();
    // The fields must come in file order: number, C, Xh, Yh, A1, A2, R0 and then the info text.
    unsigned int const id = in.GetUnsigned();
    double const C = in.GetNumber();
    double const Xh = in.GetNumber();
    double const Yh = in.GetNumber();
    double const A1 = in.GetNumber();
    double const A2 = in.GetNumber();
    double const R0 = in.GetNumber();
    char const* info = in.GetText();
    // Storing |C| makes a negative camera constant in the file read as positive.
    Set(id, std::fabs(C), Xh, Yh, A1, A2, R0, info);
    return 1;
}

void KaCamera::Write(std::ostream& os) const {
    // Precision 8 is applied with the p8 manipulator and remains in effect on the stream after the
    // call.
    os << p8 << w4 << GetId() << w14 << m_C << w14 << m_Xh << w14 << m_Yh << w14 << m_A1 << w14 << m_A2 << w14
       << m_R0 << " \"" << KaQuotable(GetName()) << '"';
}

void KaCamera::WriteGentriFormat(std::ostream& os) const {
    os << p8 << w4 << GetId() << w12 << std::fabs(m_C) << w12 << m_Xh << w12 << m_Yh << w12 << m_A1 << w12
       << m_A2 << w12 << m_R0;
}

// ---------------------------------------------------------------------------
// KaCameraList

KaCameraList::KaCameraList(KaReaderObject* object) {
    Read(object);
}

KaCameraList::KaCameraList(char const* filename) {
    ReadFile(filename);
}

KaCameraList& KaCameraList::operator=(KaCameraList const& other) {
    TKaListHeader<KaCamera>::operator=(other);
    return *this;
}

KaCameraList::~KaCameraList() = default;

KaCamera* KaCameraList::AddCamera(KaReaderObject* object) {
    auto camera = std::make_unique<KaCamera>(object);
    return Add(camera.release());
}

int KaCameraList::Read(KaReaderObject* object) {
    // The parser consumes the "{" token and advances past it, so that the camera record starts at
    // the next field.
    object->GetParser().GetToken(TokenBeginBlock);
    object->GetStreamParser().Advance();
    AddCamera(object);
    return 1;
}

int KaCameraList::ReadFile(char const* name) {
    if (!name)
        return 1;
    // The reader calls Read once for each block it finds; DoProcess drives that loop.
    KaReader reader{String(name)};
    KaReaderObject cameras(Link(this, &KaCameraList::Read));
    reader.RegisterObject(cameras);
    reader.DoProcess(true);
    return 1;
}

void KaCameraList::Write(std::ostream& os) const {
    for (KaCamera const* c = First(); c; c = c->Next()) {
        os << KaBeginBlock;
        c->Write(os);
        os << KaEndBlock << Kaendl;
    }
}

void KaCameraList::WriteHeaderComment(std::ostream& os) {
    os << KaComment << std::endl;
    os << KaComment << "TARVOSYS 10 Version "
       << "6.715"
       << " Camera File" << std::endl;
    os << KaComment << std::endl;
    os << KaComment << "File Format: { Id  C  Xh  Yh  A1  A2  R0 \"Infotext\"}" << std::endl;
    os << KaComment << std::endl;
    os << std::endl;
}

int KaCameraList::WriteFile(String const& name, bool gentri) const {
    // The lambda captures gentri and this by reference and runs only inside KaWriteFileReplacing.
    bool const ok = KaWriteFileReplacing(name, [&](std::ostream& os) {
        if (gentri) {
            for (KaCamera const* c = First(); c; c = c->Next()) {
                c->WriteGentriFormat(os);
                os << Kaendl;
            }
        } else {
            WriteHeaderComment(os);
            Write(os);
        }
    });
    return ok ? 1 : 0;
}

KaCamera* KaCameraList::FindBestMatch(String const& text, double c) const {
    KaCamera* best = nullptr;
    double bestDistance = 0.0;
    for (KaCamera* camera = First(); camera; camera = camera->Next()) {
        if (!camera->GetInfo().contains(text))
            continue;
        double const distance = std::fabs(camera->GetC() - c);
        // The strict comparison keeps the earlier camera on a tie; the starting value of
        // bestDistance never matters, because the first match is taken through !best.
        if (!best || distance < bestDistance) {
            best = camera;
            bestDistance = distance;
        }
    }
    return best;
}

/*
 * Keeps a list of points together with one column mask, searches it by point number and photo or
 * by distance, and moves it to and from text. Reading runs through a KaReader: ReadFile stores the
 * mask, registers Read as the callback, and Read builds points with KaPoint::Read until the input
 * ends or a block closes. Writing emits each point in the same mask. That mask is state shared by
 * both directions, so the overloads taking a mask set it before they read or write.
 */
#include "model/KaPointList.h"

#include "textio/KaFileName.h"
#include "textio/KaReader.h"
#include "textio/KaWriter.h"

#include <cstdio>
#include <fstream>
#include <locale>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

KaPointList::KaPointList(KaPointFormat const& mask) : KaPointFormat(mask) {}

// Both bases start default-built; ReadFile then sets the mask and fills the list, and its read
// errors are discarded because no error list is passed.
KaPointList::KaPointList(String const& filename, KaPointFormat const& mask) {
    ReadFile(filename, mask);
}

KaPointList::KaPointList(KaPointList const& other) : TKaListHeader<KaPoint>(other), KaPointFormat(other) {}

KaPointList& KaPointList::operator=(KaPointList const& other) {
    if (this != &other) {
        TKaListHeader<KaPoint>::operator=(other);
        KaPointFormat::operator=(other);
    }
    return *this;
}

KaPointList::~KaPointList() = default;

// Photo 0 matches any photo. The search runs forward from start (or the first point), then
// backward from start, so with numbers 1 to 6 and start at number 5, number 2 is found on the
// backward pass.
KaPoint* KaPointList::Find(unsigned int id, unsigned int photoId, KaPoint* start) const {
    auto matches = [&](KaPoint const* p) {
        return p->GetId() == id && (photoId == 0 || static_cast<unsigned int>(p->photoId) == photoId);
    };
    KaPoint* p = start ? start : First();
    for (; p; p = p->Next())
        if (matches(p))
            return p;
    if (start)
        for (p = start; p; p = p->Previous())
            if (matches(p))
                return p;
    return nullptr;
}

KaPoint* KaPointList::FindNearest(KaPoint const& p, double* distance) const {
    KaPoint* best = nullptr;
    double bestDistance = 0.0;
    // The comparison is strict, so the first of equally near points wins; an empty list returns
    // null and reports a distance of 0.
    for (KaPoint* q = First(); q; q = q->Next()) {
        double const d = q->Distance(p);
        if (!best || d < bestDistance) {
            best = q;
            bestDistance = d;
        }
    }
    if (distance)
        *distance = bestDistance;
    return best;
}

// Returns 1 whenever it returns normally; a parser status thrown anywhere but at a closing brace
// reaches the caller, with the points read so far kept in the list.
int KaPointList::Read(KaReaderObject* object) {
    KaParser& parser = object->GetParser();
    try {
        for (;;) {
            // A mask of skipped columns alone never meets a typed read that would
            // throw at the end of the input; end the list there all the same.
            if (parser.GetToken().GetType() == TokenEOF)
                throw parser.GetStatus();
            // The token count before the read shows whether the mask consumed anything.
            int const before = parser.GetStatus().GetTokenNumber();
            // Read into the node the list will own, not into a copy of it; a
            // point that breaks off is dropped with its node.
            auto point = std::make_unique<KaPoint>();
            point->Read(object, GetMask());
            // A mask without a column to read would add the same point forever.
            if (parser.GetStatus().GetTokenNumber() == before && parser.GetToken().GetType() != TokenEOF)
                break;
            Add(point.release());
        }
    } catch (KaParserStatus const&) {
        // A closing brace ends the list of a block; anything else is the caller's.
        if (parser.GetToken().GetType() != TokenEndBlock)
            throw;
    }
    return 1;
}

// Line ends go only between points, so the output has none after the last point.
void KaPointList::Write(std::ostream& os) const {
    for (KaPoint const* p = First(); p; p = p->Next()) {
        p->Write(os, GetMask());
        if (p->Next())
            os << Kaendl;
    }
}

int KaPointList::ReadFile(String const& name, KaPointFormat const& mask) {
    return ReadFile(name, mask, nullptr);
}

// Points read are appended to any already in the list, and the returned count includes them. The
// error list is copied even when it is empty.
int KaPointList::ReadFile(String const& name, KaPointFormat const& mask, KaReaderErrorList* errors) {
    SetMask(mask);
    KaReader reader(name);
    KaReaderObject values(Link(this, &KaPointList::Read));
    reader.RegisterObject(values);
    reader.DoProcess(false);
    if (errors)
        *errors = *reader.GetReaderErrorList();
    return Count();
}

int KaPointList::WriteFile(String const& name) {
    // A failed write never leaves a half-written file where the old one was.
    return KaWriteFileReplacing(name, [this](std::ostream& os) { Write(os); }) ? 1 : 0;
}

int KaPointList::WriteFile(String const& name, KaPointFormat const& mask) {
    SetMask(mask);
    return WriteFile(name);
}

// Counts the points of a whose number also occurs in b, copying them into out in the order of a.
// With a numbered 1 to 6 and then 2 again, and b numbered 2, 9, 4, the result is 2; adding a
// second 2 to b raises it to 3.
int FindKaPointById(KaPointList const& a, KaPointList const& b, KaPointList* out) {
    // Each point of b matches at most one point of a: count the numbers of b and
    // use each up once.
    std::unordered_map<unsigned int, int> unmatched;
    for (KaPoint const* p = b.First(); p; p = p->Next())
        ++unmatched[p->GetId()];
    int count = 0;
    for (KaPoint const* p = a.First(); p; p = p->Next()) {
        auto const it = unmatched.find(p->GetId());
        if (it == unmatched.end() || it->second == 0)
            continue;
        --it->second;
        ++count;
        if (out)
            out->Add(*p);
    }
    return count;
}

// Writes one title per column in the field width its values use. The two code columns share one
// title, and PRW_SKIP or any unknown code writes nothing.
std::ostream& operator<<(std::ostream& os, KaPointFormat const& mask) {
    for (int i = 0; i < mask.Size(); ++i) {
        switch (mask[i]) {
        case PRW_NUMBER:
            os << w8 << "#";
            break;
        case PRW_CODE123:
        case PRW_CODE:
            os << w4 << "Code";
            break;
        case PRW_NAME:
            os << w8 << "PP";
            break;
        case PRW_PHOTO:
            os << w8 << "Photo";
            break;
        case PRW_CAMERA:
            os << w8 << "Camera";
            break;
        case PRW_X:
            os << w16 << "   X";
            break;
        case PRW_Y:
            os << w16 << "   Y";
            break;
        case PRW_Z:
            os << w16 << "   Z";
            break;
        case PRW_DX:
            os << w19 << "  dx";
            break;
        case PRW_DY:
            os << w19 << "  dy";
            break;
        case PRW_DZ:
            os << w19 << "  dz";
            break;
        case PRW_DS:
            os << w19 << "  dS";
            break;
        case PRW_REDU:
            os << w19 << "Redu";
            break;
        case PRW_REDU2:
            os << w19 << "Redu2";
            break;
        case PRW_REDU3:
            os << w19 << "Redu3";
            break;
        case PRW_SX:
            os << w19 << "  Sx";
            break;
        case PRW_SY:
            os << w19 << "  Sy";
            break;
        case PRW_SZ:
            os << w19 << "  Sz";
            break;
        case PRW_RESX:
            os << w19 << "Residual x";
            break;
        case PRW_RESY:
            os << w19 << "Residual y";
            break;
        case PRW_RESZ:
            os << w19 << "Residual z";
            break;
        default:
            break;
        }
    }
    return os;
}

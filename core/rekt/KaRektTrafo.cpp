/*
 * Maps points from a photo onto a plane and then into object space, and reads and writes that
 * mapping as a text record. A KaRektTrafo holds a 3×3 projective matrix for the plane, a 4×4
 * matrix into object space, a camera that can remove distortion first, a valid region, and
 * measured and definition points. Its parallel definition always refers to the transform's own
 * measured point list; the constructors and assignment restore that link after copying. Reading
 * goes through keyword handlers registered with the reader, or through the fixed positional layout
 * in ReadV50. KaRektTrafoList builds transforms straight from the reader, and two filters select
 * active transforms or transforms with a region.
 */
#include "rekt/KaRektTrafo.h"

#include "textio/KaReader.h"
#include "textio/KaWriter.h"

#include <cmath>
#include <memory>
#include <ostream>

namespace {

// Marks the end of each column list below; the arrays are read up to this entry.
constexpr eKaPointRWMask End = static_cast<eKaPointRWMask>(0);
eKaPointRWMask const ColumnsXY[] = {PRW_X, PRW_Y, End};
eKaPointRWMask const ColumnsNrXY[] = {PRW_NUMBER, PRW_X, PRW_Y, End};
eKaPointRWMask const ColumnsNrXYZ[] = {PRW_NUMBER, PRW_X, PRW_Y, PRW_Z, End};

// Returns an n×n identity, used as the starting matrix wherever no matrix has been read.
KaMatrix Identity(int n) {
    KaMatrix m(n, n);
    m.SetIdent();
    return m;
}

// Takes the current token, which must be of the given type, and moves on.
void Expect(KaReaderObject* object, KaStreamParser& in, eKaTokentype type) {
    // The parser checks the token's type and the stream parser then moves past it, so a block
    // delimiter is consumed before the next read.
    object->GetParser().GetToken(type);
    in.Advance();
}

// Reads a matrix record; only one of the expected size replaces target, so the
// transform keeps usable matrices whatever a damaged file holds.
void ReadSquare(KaReaderObject* object, KaMatrix& target) {
    // Starts at 0×0 so that the read sets the size; the size check below then decides whether the
    // result is used.
    KaMatrix read(0, 0);
    read.Read(object);
    if (read.GetLines() == target.GetLines() && read.GetSpalten() == target.GetSpalten())
        target = read;
}

// A point record as a plain point list in the polygon's columns. Unlike a
// polygon outline, two points stay two points here: they are measured or
// defining points that other records refer to by number.
void ReadPoints(KaReaderObject* object, KaPolygon& polygon, eKaPointRWMask const* columns) {
    // Reads into a separate list whose format has the given columns, so the polygon's own point
    // handling does not reshape the points while they are read.
    KaPointList read{KaPointFormat(columns)};
    KAPolygonMode const mode = polygon.GetMode();
    try {
        read.Read(object);
    } catch (KaParserStatus const&) {
        // On a parse error the points read so far still replace the polygon, and the error then
        // goes on to the caller.
        polygon = KaPolygon(&read, mode);
        throw;
    }
    polygon = KaPolygon(&read, mode);
}

// s12, keyword, a line end and the record in a block of its own.
template <class Record>
void WriteRecord(std::ostream& os, char const* keyword, Record write) {
    // Every block record ends with the block close and a line end, so the record that follows
    // starts on a line of its own.
    os << s12 << keyword << Kaendl << KaBeginBlockNL;
    write();
    os << KaEndBlockNL << Kaendl;
}

// Writes a one-line entry: the keyword, then the value after the w4 manipulator.
void WriteValue(std::ostream& os, char const* keyword, int value) {
    os << s12 << keyword << w4 << value << Kaendl;
}

} // namespace

// ---------------------------------------------------------------------------
// KaRektTrafo

KaRektTrafo::KaRektTrafo()
    : m_rektMat(Identity(3)), m_transMat(Identity(4)), m_defPoints(KaPolygonNrXYZ),
      m_measPoints(KaPolygonNrXY), m_parallelDef(&m_measPoints.GetPointList()), m_region(KaPolygonXY) {}

// Reads immediately after delegating to the default constructor, so every part not found in the
// record keeps its default value.
KaRektTrafo::KaRektTrafo(KaReaderObject* object, bool oldLayout) : KaRektTrafo() {
    if (oldLayout)
        ReadV50(object);
    else
        Read(object);
}

// Copies every member, then points the copied parallel definition at this object's measured
// points. Without that step it would still use the source transform's list.
KaRektTrafo::KaRektTrafo(KaRektTrafo const& other)
    : KaListnode(other), KaFlag(other), m_rektMat(other.m_rektMat), m_transMat(other.m_transMat),
      m_defPoints(other.m_defPoints), m_measPoints(other.m_measPoints), m_parallelDef(other.m_parallelDef),
      m_region(other.m_region), m_camera(other.m_camera) {
    m_parallelDef.SetPointList(&m_measPoints.GetPointList());
}

// Assigns only the KaFlag base and the members. The KaListnode base is not assigned, so the target
// keeps its own id and name; the tests check this.
KaRektTrafo& KaRektTrafo::operator=(KaRektTrafo const& other) {
    if (this != &other) {
        KaFlag::operator=(other);
        m_rektMat = other.m_rektMat;
        m_transMat = other.m_transMat;
        m_defPoints = other.m_defPoints;
        m_measPoints = other.m_measPoints;
        m_parallelDef = other.m_parallelDef;
        m_region = other.m_region;
        m_camera = other.m_camera;
    }
    // Runs on every assignment, including self-assignment, so the link to this object's measured
    // points always holds afterwards.
    m_parallelDef.SetPointList(&m_measPoints.GetPointList());
    return *this;
}

KaRektTrafo::~KaRektTrafo() = default;

// Tests the point against the region as stored, in photo coordinates; no matrix or camera is
// applied here.
bool KaRektTrafo::Overlap(KaPoint const* point) const {
    return m_region.Overlap(point);
}

// The order matters: the camera correction works on raw photo coordinates, and only then does the
// projective matrix divide by w. Example: with matrix row 3 = (0.5, 0, 1), the point (3, 6) gets w
// = 2.5 and becomes (1.2, 2.4).
void KaRektTrafo::ToPlane(KaPoint* p) const {
    if (CompensateDistortion())
        m_camera.Adjust(&p->x, &p->y);
    m_rektMat.PTrans2D(&p->x, &p->y);
}

// Returns false only if either pointer is null; otherwise the result always ends up in out.
bool KaRektTrafo::Transform(KaPoint const* in, KaPoint* out) const {
    if (!in || !out)
        return false;
    // Copies the whole point, so id and photo number carry over to out. When in and out are the
    // same point, it is transformed in place.
    if (in != out)
        *out = *in;
    ToPlane(out);
    // Adds the step into object space. With the wall matrix, plane point (1.2, 2.4) becomes
    // (101.2, 200, 2.4).
    m_transMat.PTrans3D(&out->x, &out->y, &out->z);
    return true;
}

// Transforms each point in place and returns how many were visited; a null or empty list gives 0.
int KaRektTrafo::Transform(KaPointList* list) const {
    int count = 0;
    for (KaPoint* p = list ? list->First() : nullptr; p; p = p->Next(), ++count)
        Transform(p, p);
    return count;
}

// Maps a copy of the region through ToPlane only; the 4×4 matrix plays no part. The region itself
// stays in photo coordinates.
KaPolygon KaRektTrafo::PlaneRegion() const {
    KaPolygon plane(m_region);
    for (KaPoint* p = plane.First(); p; p = p->Next())
        ToPlane(p);
    // Refreshes the bounds, because the points have moved since the copy was made.
    plane.UpdateMinMax();
    return plane;
}

// Both measures come from the plane image of the region. A 2×1 rectangle under a scale of 3 has
// area 18 and perimeter 18.
double KaRektTrafo::Area() const {
    return PlaneRegion().Area(true);
}

double KaRektTrafo::Length() const {
    return PlaneRegion().Length(true);
}

// These handlers all return 1, whatever the record holds. A matrix of the wrong size leaves the
// current matrix as it was.
int KaRektTrafo::ReadRektMat(KaReaderObject* object) {
    ReadSquare(object, m_rektMat);
    return 1;
}

int KaRektTrafo::ReadTransMat(KaReaderObject* object) {
    ReadSquare(object, m_transMat);
    return 1;
}

// Definition points carry number, x, y and z; measured points carry number, x and y.
int KaRektTrafo::ReadDefPoints(KaReaderObject* object) {
    ReadPoints(object, m_defPoints, ColumnsNrXYZ);
    return 1;
}

int KaRektTrafo::ReadMeasPoints(KaReaderObject* object) {
    ReadPoints(object, m_measPoints, ColumnsNrXY);
    return 1;
}

// Reads the region in its own polygon format. Read renumbers it afterwards.
int KaRektTrafo::ReadRegion(KaReaderObject* object) {
    m_region.Read(object);
    return 1;
}

// Resets the point modes so that a record always fills the polygons in the expected columns, even
// after assignment gave them other modes.
int KaRektTrafo::Read(KaReaderObject* object) {
    m_measPoints.SetMode(KaPolygonNrXY);
    m_defPoints.SetMode(KaPolygonNrXYZ);
    m_region.SetMode(KaPolygonXY);

    // The flags start at 0, so a flag missing from the record turns the feature off. The handlers
    // themselves may come in any order.
    int active = 0, distortion = 0, regionActive = 0;
    KaReaderObject entries[] = {
        {"REKTID", Link(static_cast<KaObject*>(this), &KaObject::Read)},
        {"ACTIV", &active},
        {"KAMERA", &distortion},
        {"REGIONACTIV", &regionActive},
        {"PARALLELDEF", Link(&m_parallelDef, &KaRektParallelDef::Read)},
        {"REKTTRAFO", Link(this, &KaRektTrafo::ReadRektMat)},
        {"TRAFO3D", Link(this, &KaRektTrafo::ReadTransMat)},
        {"DEFPOINTS", Link(this, &KaRektTrafo::ReadDefPoints)},
        {"DISTORTION", Link(&m_camera, &KaCamera::Read)},
        {"MEASPOINTS", Link(this, &KaRektTrafo::ReadMeasPoints)},
        {"VALIDREGION", Link(this, &KaRektTrafo::ReadRegion)},
    };
    // Each entry maps a keyword to a field or handler; DoProcess then sends every keyword it finds
    // to its entry. Parts whose keyword is absent keep their earlier values.
    for (KaReaderObject& entry : entries)
        object->RegisterObject(entry);
    object->DoProcess();

    // Numbers the region points 1, 2, 3 and so on in order, whatever numbers the record gave them.
    m_region.GetPointList().Renumber(1, nullptr, 1);
    SetActive(active != 0);
    SetDistortCameraFlag(distortion != 0);
    SetRegionActive(regionActive != 0);
    return 1;
}

// Reads the older positional layout: id, name, active flag, eight matrix elements, a block with
// the 4×4 matrix, a block with the region, and four x y points. Everything goes into locals first,
// so a parse error thrown part way through leaves the transform unchanged.
int KaRektTrafo::ReadV50(KaReaderObject* object) {
    KaStreamParser in = object->GetStreamParser();
    auto const id = static_cast<unsigned int>(in.GetInt());
    String const name = in.GetText();
    int const active = in.GetInt();

    // The eight free elements come in the order m13 m23 m12 m22 m32 m11 m21 m31.
    static constexpr int order[8][2] = {{1, 3}, {2, 3}, {1, 2}, {2, 2}, {3, 2}, {1, 1}, {2, 1}, {3, 1}};
    // Each free element goes to the cell its pair names: the first number to (1,3), the sixth to
    // (1,1). The last cell is set to 1 explicitly.
    KaMatrix rektMat = Identity(3);
    for (auto const& [i, j] : order)
        rektMat.SetElem(i, j, in.GetNumber());
    rektMat.SetElem(3, 3, 1.0);

    // A matrix in this block that is not 4×4 is ignored, and the identity stays.
    KaMatrix transMat = Identity(4);
    Expect(object, in, TokenBeginBlock);
    ReadSquare(object, transMat);
    Expect(object, in, TokenEndBlock);

    // The region is read between its own braces, then numbered from 1 as in Read.
    KaPolygon region(KaPolygonXY);
    Expect(object, in, TokenBeginBlock);
    region.Read(object);
    Expect(object, in, TokenEndBlock);
    region.GetPointList().Renumber(1, nullptr, 1);

    KaPolygon measPoints(KaPolygonNrXY);
    KaPointFormat const columns(ColumnsXY);
    // There are always exactly four measured points, read as plain x y and numbered 1 to 4
    // afterwards.
    for (int k = 0; k < 4; ++k) {
        KaPoint p;
        p.Read(object, columns);
        measPoints.AddPoint(p);
    }
    measPoints.GetPointList().Renumber(1, nullptr, 1);

    // The definition points are the measured ones mapped into object space. A
    // matrix that maps them beyond the range of numbers makes a record that could
    // not be written back: the record is damaged.
    KaPointList defPoints(measPoints.GetPointList());
    // Each point goes through both matrices as Transform would, but without camera correction,
    // because this layout has no camera.
    for (KaPoint* p = defPoints.First(); p; p = p->Next()) {
        rektMat.PTrans2D(&p->x, &p->y);
        transMat.PTrans3D(&p->x, &p->y, &p->z);
        // A non-finite coordinate stops the read by throwing the parser status with an error set;
        // nothing has been stored yet at this point.
        if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z)) {
            KaParserStatus status = object->GetParser().GetStatus();
            status.SetStatus(ParserErrorNotSpecifiedToken);
            status.SetDetail("", TokenOther, "matrices that map the definition points to finite coordinates");
            throw status;
        }
    }
    defPoints.Renumber(1, nullptr, 1);

    // Everything is read: only now does the transform change.
    SetId(id);
    SetName(name);
    m_rektMat = rektMat;
    m_transMat = transMat;
    m_region = region;
    m_measPoints = measPoints;
    // This layout carries no parallel definition, so any earlier one is cleared rather than kept.
    m_parallelDef.Clear();
    SetActive(active != 0);
    SetRegionActive(true);
    SetDistortCameraFlag(false);
    m_defPoints = KaPolygon(&defPoints, KaPolygonNrXYZ);
    return 1;
}

// Writes the same keywords Read accepts, in a fixed order, with the flags written as 0 or 1, so
// the output reads back into an equal transform.
void KaRektTrafo::Write(std::ostream& os) const {
    os << s12 << "REKTID" << w4 << KaBeginBlock;
    KaObject::Write(os);
    os << KaEndBlock << Kaendl;
    WriteValue(os, "ACTIV", IsActive() ? 1 : 0);
    WriteValue(os, "KAMERA", GetDistortCameraFlag() ? 1 : 0);
    WriteValue(os, "REGIONACTIV", IsRegionActive() ? 1 : 0);
    // An empty parallel definition writes no record; on reading it back, the entry is simply
    // missing.
    if (m_parallelDef.HasData())
        WriteRecord(os, "PARALLELDEF", [&] { m_parallelDef.Write(os); });
    WriteRecord(os, "REKTTRAFO", [&] { m_rektMat.Write(os); });
    WriteRecord(os, "TRAFO3D", [&] { m_transMat.Write(os); });
    // Polygons write through a copy: writing sets the copy's column mask.
    WriteRecord(os, "DEFPOINTS", [&] { KaPolygon(m_defPoints).Write(os); });
    WriteRecord(os, "DISTORTION", [&] { m_camera.Write(os); });
    WriteRecord(os, "MEASPOINTS", [&] { KaPolygon(m_measPoints).Write(os); });
    WriteRecord(os, "VALIDREGION", [&] { KaPolygon(m_region).Write(os); });
}

// ---------------------------------------------------------------------------
// KaRektTrafoList

KaRektTrafoList& KaRektTrafoList::operator=(KaRektTrafoList const& other) {
    // The list header's assignment does the copying; the tests check that copied transforms link
    // to their own measured points.
    TKaListHeader<KaRektTrafo>::operator=(other);
    return *this;
}

KaRektTrafoList::~KaRektTrafoList() = default;

int KaRektTrafoList::AddTrafo(KaReaderObject* object) {
    // If the constructor throws, nothing reaches the list. Once built, the transform is released
    // to the list, which takes ownership of it.
    auto trafo = std::make_unique<KaRektTrafo>(object, false);
    Add(trafo.release());
    return 1;
}

int KaRektTrafoList::AddTrafoV50(KaReaderObject* object) {
    auto trafo = std::make_unique<KaRektTrafo>(object, true);
    Add(trafo.release());
    return 1;
}

// ---------------------------------------------------------------------------
// Filters

unsigned int IsRektActive(KaObject const* object) {
    // Gives 0 for null and for any object that is not a transform, and 1 only for an active
    // transform.
    auto const* trafo = dynamic_cast<KaRektTrafo const*>(object);
    return trafo && trafo->IsActive() ? 1u : 0u;
}

// Same as IsRektActive, but the test is whether the transform has a region.
unsigned int HasRektRegion(KaObject const* object) {
    auto const* trafo = dynamic_cast<KaRektTrafo const*>(object);
    return trafo && trafo->HasRegion() ? 1u : 0u;
}

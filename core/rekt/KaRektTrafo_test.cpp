/*
 * Tests KaRektTrafo through its public calls: the default state and flags, the order of the
 * mapping steps, region tests and filters, area and length on the plane, copying, and reading and
 * writing both record layouts. Helpers build matrices row by row, create a transform with every
 * part set, and run a reader that registers both photo-level keywords. Several expected values are
 * traced by hand in comments beside the checks, so a change in the step order or matrix layout
 * shows up as a changed number.
 */
#include "rekt/KaRektTrafo.h"

#include "foundation/KaFilter.h"
#include "textio/KaReader.h"
#include "textio/KaWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The directory is supplied by the build and holds rekttrafo_v50.txt.
std::string const DataDir = TARVIS_TEST_DATA_DIR;

// Takes the elements row by row and stores them in 1-based cells: element k goes to row k / n + 1,
// column k % n + 1.
KaMatrix Mat(int n, std::vector<double> const& rowMajor) {
    KaMatrix m(n, n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            m.SetElem(i, j, rowMajor[static_cast<size_t>((i - 1) * n + (j - 1))]);
    return m;
}

// x' = x / (0.5 x + 1), y' = y / (0.5 x + 1).
KaMatrix Projective() {
    return Mat(3, {1, 0, 0, 0, 1, 0, 0.5, 0, 1});
}

// The plane into the wall X = x + 100, Y = 200, Z = y.
KaMatrix Wall() {
    return Mat(4, {1, 0, 0, 100, 0, 0, 0, 200, 0, 1, 0, 0, 0, 0, 0, 1});
}

// A camera whose only effect is the principal point at (1, 0).
KaCamera ShiftCamera() {
    return KaCamera(5, 100.0, 1.0, 0.0, 0.0, 0.0, 0.0, "shift");
}

// Collects the point numbers in list order; the tests use it to compare numbering against expected
// vectors.
std::vector<unsigned int> Ids(KaPointList const& list) {
    std::vector<unsigned int> ids;
    for (KaPoint const* p = list.First(); p; p = p->Next())
        ids.push_back(p->GetId());
    return ids;
}

// Reads a text with photo-level "REKTPLANE" and "REKTTRAFO" entries into list.
int ReadList(KaRektTrafoList& list, std::istream& in) {
    // The file name only labels errors. "REKTPLANE" goes to the current reader and "REKTTRAFO" to
    // the positional one, so both layouts can appear in one text.
    KaReader reader(in, "photo.txt");
    KaReaderObject plane("REKTPLANE", Link(&list, &KaRektTrafoList::AddTrafo));
    KaReaderObject old("REKTTRAFO", Link(&list, &KaRektTrafoList::AddTrafoV50));
    reader.RegisterObject(plane);
    reader.RegisterObject(old);
    // Afterwards the error count tells whether any record was skipped or broke off.
    reader.DoProcess(true);
    return reader.GetReadErrorCount();
}

int ReadList(KaRektTrafoList& list, std::string const& text) {
    std::istringstream in(text);
    return ReadList(list, in);
}

// The transform as a photo writes it: the keyword and the block.
void WritePlane(std::ostream& os, KaRektTrafo const& trafo) {
    os << s12 << "REKTPLANE" << Kaendl << KaBeginBlockNL;
    trafo.Write(os);
    os << KaEndBlockNL << Kaendl;
}

std::string PlaneText(KaRektTrafo const& trafo) {
    // Resets the writer before each text, as the round-trip test does, so two texts written one
    // after another can be compared equal.
    KaWriterReset();
    std::ostringstream os;
    WritePlane(os, trafo);
    return os.str();
}

// A transform with every part filled in.
KaRektTrafo FullTrafo() {
    // Every flag differs from its default, and the matrices have awkward values, so a part that is
    // lost or rounded in a round trip changes the text.
    KaRektTrafo t;
    t.SetId(4);
    t.SetName("Wall east");
    t.SetActive(true);
    t.SetDistortCameraFlag(true);
    t.SetRegionActive(false);
    t.SetRektMat(Mat(3, {1.0 / 3.0, 0.25, -12.5, 1e-7, 2.0, 1234.5678, 0.001, -0.0002, 1.0}));
    t.SetTransMat(Wall());
    t.SetDistortCameraParam(KaCamera(7, 152.5, 0.01, -0.02, 1.5e-6, -2e-10, 60.0, "Wide angle"));
    KaPolygon& meas = t.GetMeasPoints();
    meas.AddPoint(KaPoint(11, -10.25, 3.5));
    meas.AddPoint(KaPoint(12, 20.0, 4.0));
    meas.AddPoint(KaPoint(13, 5.0, 30.125));
    KaPolygon& def = t.GetDefPoints();
    def.AddPoint(KaPoint(1, 100.0, 200.0, 3.5));
    def.AddPoint(KaPoint(2, 110.0, 200.0, 3.25));
    def.AddPoint(KaPoint(3, 105.0, 200.0, 9.0));
    KaPolygon& region = t.GetRegion();
    for (auto [x, y] : {std::pair{-20.0, -20.0}, {40.0, -20.0}, {40.0, 40.0}, {0.0, 50.0}, {-20.0, 40.0}})
        region.AddPoint(KaPoint(0, x, y));
    // Numbers the five region points 1 to 5, as reading would.
    region.GetPointList().Renumber(1, nullptr, 1);
    KaRektParallelDef& pd = t.GetParallelDef();
    // The definition lines refer to measured points by their numbers 11, 12 and 13, so those
    // numbers must survive copying and reading.
    pd.MakeDefLine(11, 12)->SetXAxis(1);
    pd.MakeDefLine(12, 13)->SetValue(2.5);
    pd.MakeConstraintDef(1, 2, KaRektDefLineConstraint::ConstraintPerpendicular);
    return t;
}

} // namespace

// A new transform has identity matrices, the expected point modes, and a parallel definition bound
// to its own measured list.
TEST(KaRektTrafo, StartsAsIdentityWithItsFlagsApart) {
    KaRektTrafo t;
    EXPECT_TRUE(t.GetRektMat().IsIdent());
    EXPECT_TRUE(t.GetTransMat().IsIdent());
    EXPECT_EQ(t.GetTransMat().GetLines(), 4);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(t.GetMeasPoints().GetMode(), KaPolygonNrXY);
    EXPECT_EQ(t.GetDefPoints().GetMode(), KaPolygonNrXYZ);
    EXPECT_EQ(t.GetParallelDef().GetPointList(), &t.GetBikoList());

    // The flags are separate bits; clearing one leaves the others set.
    t.SetActive(true);
    t.SetRegionActive(true);
    EXPECT_EQ(t.GetFlag(), KaRektFlagActive | KaRektFlagRegionActive);
    t.SetActive(false);
    EXPECT_EQ(t.GetFlag(), KaRektFlagRegionActive);

    // Compensation needs both the flag and a numbered camera.
    t.SetDistortCameraFlag(true);
    EXPECT_TRUE(t.GetDistortCameraFlag());
    EXPECT_FALSE(t.CompensateDistortion());
    t.SetDistortCameraParam(ShiftCamera());
    EXPECT_TRUE(t.CompensateDistortion());
    t.SetDistortCameraFlag(false);
    EXPECT_FALSE(t.CompensateDistortion());

    // The projective matrix accepts only 3×3; the setter throws the matrix error code for any
    // other size.
    EXPECT_THROW(t.SetRektMat(KaMatrix(4, 4)), eKaMatrixErrorCode);
}

// Traces one point through the steps, adding one part at a time.
TEST(KaRektTrafo, TransformRemovesDistortionThenAppliesBothMatrices) {
    KaRektTrafo t;
    KaPoint in(9, 3.0, 6.0);
    in.photoId = 2;
    KaPoint out;
    ASSERT_TRUE(t.Transform(&in, &out));
    EXPECT_EQ(out.x, 3.0);
    EXPECT_EQ(out.y, 6.0);
    EXPECT_EQ(out.GetId(), 9u);
    EXPECT_EQ(out.photoId, 2);

    t.SetRektMat(Projective());
    // Row 3 of the matrix is (0.5, 0, 1), so w = 0.5·3 + 1 = 2.5, and (3, 6) becomes (1.2, 2.4). z
    // stays 0.
    ASSERT_TRUE(t.Transform(&in, &out)); // w = 2.5
    EXPECT_DOUBLE_EQ(out.x, 1.2);
    EXPECT_DOUBLE_EQ(out.y, 2.4);
    EXPECT_EQ(out.z, 0.0);

    // The wall maps plane (x, y) to (x + 100, 200, y), giving (101.2, 200, 2.4).
    t.SetTransMat(Wall());
    ASSERT_TRUE(t.Transform(&in, &out));
    EXPECT_DOUBLE_EQ(out.x, 101.2);
    EXPECT_DOUBLE_EQ(out.y, 200.0);
    EXPECT_DOUBLE_EQ(out.z, 2.4);

    // The principal point shift comes first: (3, 6) -> (2, 6) -> w = 2 -> (1, 3).
    t.SetDistortCameraParam(ShiftCamera());
    t.SetDistortCameraFlag(true);
    ASSERT_TRUE(t.Transform(&in, &out));
    EXPECT_DOUBLE_EQ(out.x, 101.0);
    EXPECT_DOUBLE_EQ(out.y, 200.0);
    EXPECT_DOUBLE_EQ(out.z, 3.0);
    EXPECT_EQ(in.x, 3.0); // the input stays

    // In place, and over a list.
    KaPoint same = in;
    // With the same point as input and output, the point is transformed in place.
    ASSERT_TRUE(t.Transform(&same, &same));
    EXPECT_DOUBLE_EQ(same.x, 101.0);
    KaPointList list;
    list.Add(in);
    // This point shifts to (0, 0), where w = 1, so it ends at the wall origin with x = 100.
    list.Add(KaPoint(10, 1.0, 0.0));
    // Returns the number of points visited; null, empty and null-point cases below give 0 or
    // false.
    EXPECT_EQ(t.Transform(&list), 2);
    EXPECT_DOUBLE_EQ(list.First()->z, 3.0);
    EXPECT_DOUBLE_EQ(list.Last()->x, 100.0);
    KaPointList empty;
    EXPECT_EQ(t.Transform(&empty), 0);
    EXPECT_EQ(t.Transform(nullptr), 0);
    EXPECT_FALSE(t.Transform(nullptr, &out));
}

// The region alone decides Overlap; setting the transform active does not widen it.
TEST(KaRektTrafo, TheValidRegionDecidesOverlapAndFilters) {
    KaRektTrafo t;
    KaPoint inside(1, 5.0, 5.0), outside(2, 50.0, 5.0);
    EXPECT_FALSE(t.HasRegion());
    EXPECT_FALSE(t.Overlap(&inside));
    EXPECT_EQ(HasRektRegion(&t), 0u);

    // A rectangle from (0, 0) to (10, 10) contains (5, 5) but not (50, 5).
    t.GetRegion() = KaPolygon(KaRegion(0.0, 0.0, 10.0, 10.0));
    EXPECT_TRUE(t.HasRegion());
    EXPECT_TRUE(t.Overlap(&inside));
    EXPECT_FALSE(t.Overlap(&outside));
    EXPECT_FALSE(t.Overlap(nullptr));
    t.SetActive(true);
    EXPECT_FALSE(t.Overlap(&outside));

    // The filters wrap the free functions, so what they return for non-transforms and null follows
    // from the dynamic_cast.
    KaTestFilter active(&IsRektActive), region(&HasRektRegion);
    EXPECT_EQ(active.Test(&t), 1u);
    EXPECT_EQ(region.Test(&t), 1u);
    t.SetActive(false);
    EXPECT_EQ(active.Test(&t), 0u);
    // Other objects are never transforms.
    EXPECT_EQ(active.Test(&inside), 0u);
    EXPECT_EQ(region.Test(nullptr), 0u);
}

// Area and length are measured on the region after ToPlane.
TEST(KaRektTrafo, AreaAndLengthAreMeasuredOnThePlane) {
    KaRektTrafo t;
    // With no region, Area gives -1.
    EXPECT_EQ(t.Area(), -1.0);
    t.GetRegion() = KaPolygon(KaRegion(0.0, 0.0, 2.0, 1.0));
    EXPECT_DOUBLE_EQ(t.Area(), 2.0);
    EXPECT_DOUBLE_EQ(t.Length(), 6.0);

    // A uniform scale of 3 turns area 2 into 18 and perimeter 6 into 18; the shift changes
    // neither.
    t.SetRektMat(Mat(3, {3, 0, 7, 0, 3, -4, 0, 0, 1})); // scale 3 and shift
    EXPECT_DOUBLE_EQ(t.Area(), 18.0);
    EXPECT_DOUBLE_EQ(t.Length(), 18.0);
    EXPECT_EQ(t.GetRegion().First()->x, 0.0); // the region itself stays

    // The principal point shift moves, but does not change, the measured region.
    t.SetDistortCameraParam(ShiftCamera());
    t.SetDistortCameraFlag(true);
    EXPECT_DOUBLE_EQ(t.Area(), 18.0);
    // The 4 x 4 matrix plays no part.
    t.SetTransMat(Mat(4, {5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(t.Length(), 18.0);
}

// Copying must carry every part and must rebind the parallel definition to the copy's own measured
// list.
TEST(KaRektTrafo, CopiesReferToTheirOwnMeasuredPoints) {
    KaRektTrafo const full = FullTrafo();
    KaRektTrafo copy(full);
    EXPECT_EQ(copy.GetId(), 4u);
    EXPECT_STREQ(copy.GetName().chars(), "Wall east");
    EXPECT_EQ(copy.GetFlag(), full.GetFlag());
    EXPECT_EQ(copy.GetParallelDef().GetPointList(), &copy.GetBikoList());
    EXPECT_EQ(copy.GetParallelDef().GetDefLineList().Count(), 2);
    EXPECT_EQ(PlaneText(copy), PlaneText(full));

    KaRektTrafo assigned;
    assigned.SetId(9);
    assigned.SetName("mine");
    // Assignment keeps the target's id and name but takes all other parts and the flags.
    assigned = full;
    EXPECT_EQ(assigned.GetId(), 9u);
    EXPECT_STREQ(assigned.GetName().chars(), "mine");
    EXPECT_EQ(assigned.GetParallelDef().GetPointList(), &assigned.GetBikoList());
    EXPECT_TRUE(assigned.CompensateDistortion());
    EXPECT_EQ(assigned.GetRegion().Count(), 5);

    // The list copies its transforms the same way.
    KaRektTrafoList list;
    // The list copy goes through the copy constructor, so the rebinding holds for copied list
    // elements too.
    list.Add(full);
    KaRektTrafoList other(list);
    KaRektTrafo* t = other.First();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetParallelDef().GetPointList(), &t->GetBikoList());
}

// Writes a full and an empty transform to a file, reads both back, and expects writing them again
// to reproduce the same text exactly.
TEST(KaRektTrafo, RektPlaneBlockIsWrittenReadAndWrittenAgainUnchanged) {
    KaRektTrafo const full = FullTrafo();
    auto const dir = std::filesystem::temp_directory_path() / "tarvis_rekt_test";
    std::filesystem::create_directories(dir);
    auto const path = dir / "rektplane.txt";
    std::string first;
    {
        // Resets the writer here and again before the second write, so both texts start from the
        // same writer state.
        KaWriterReset();
        std::ofstream file(path);
        WritePlane(file, full);
        // The empty transform shows how default parts are written and read back.
        WritePlane(file, KaRektTrafo()); // an empty one after it
    }
    {
        std::ifstream file(path);
        first.assign(std::istreambuf_iterator<char>(file), {});
    }
    // The entries in their order, the flags as 0 or 1.
    std::vector<std::string> order = {"REKTID",      "ACTIV",      "KAMERA",     "REGIONACTIV",
                                      "PARALLELDEF", "REKTTRAFO",  "TRAFO3D",    "DEFPOINTS",
                                      "DISTORTION",  "MEASPOINTS", "VALIDREGION"};
    // Each keyword must be found after the previous one, which checks the write order. Entries are
    // indented by four spaces after a line break.
    size_t at = 0;
    for (std::string const& keyword : order) {
        // The trailing space stops one keyword from matching the start of a longer one.
        size_t const found = first.find("\n    " + keyword + " ", at);
        ASSERT_NE(found, std::string::npos) << keyword;
        at = found;
    }
    EXPECT_NE(first.find("\n    ACTIV           1\n"), std::string::npos);
    EXPECT_NE(first.find("\n    REGIONACTIV     0\n"), std::string::npos);
    EXPECT_NE(first.find("DEFLINE      {          1          11          12           1 0}"),
              std::string::npos);
    // The empty transform has no parallel definition.
    EXPECT_EQ(first.find("PARALLELDEF", first.find("PARALLELDEF") + 1), std::string::npos);

    // The reader is scoped so that it closes the file before the checks and the later removal of
    // the directory.
    KaRektTrafoList list;
    {
        KaReader reader(String(path.string().c_str()));
        KaReaderObject plane("REKTPLANE", Link(&list, &KaRektTrafoList::AddTrafo));
        reader.RegisterObject(plane);
        reader.DoProcess(true);
        EXPECT_EQ(reader.GetReadErrorCount(), 0);
    }
    // Both records were read, in file order.
    ASSERT_EQ(list.Count(), 2);
    KaRektTrafo const& read = *list.First();
    EXPECT_EQ(read.GetId(), 4u);
    EXPECT_STREQ(read.GetName().chars(), "Wall east");
    EXPECT_TRUE(read.IsActive());
    EXPECT_TRUE(read.CompensateDistortion());
    EXPECT_FALSE(read.IsRegionActive());
    EXPECT_DOUBLE_EQ(read.GetRektMat().GetElem(1, 1), 1.0 / 3.0);
    EXPECT_EQ(read.GetRektMat().GetElem(2, 3), 1234.5678);
    EXPECT_EQ(read.GetTransMat().GetElem(2, 4), 200.0);
    EXPECT_EQ(Ids(read.GetBikoList()), (std::vector<unsigned>{11, 12, 13}));
    EXPECT_EQ(read.GetDefPoints().GetPointList().Last()->z, 9.0);
    EXPECT_EQ(read.GetRegion().Count(), 5);
    EXPECT_EQ(read.GetDistortCameraParam().GetId(), 7u);
    EXPECT_EQ(read.GetParallelDef().GetPointList(), &read.GetBikoList());
    EXPECT_EQ(read.GetParallelDef().GetConstraintList().Count(), 1);
    KaPoint a, b;
    EXPECT_TRUE(read.GetParallelDef().GetLine(a, b, read.GetParallelDef().GetDefLineList().First()));
    KaRektTrafo const& empty = *list.Last();
    EXPECT_FALSE(empty.HasRegion());
    EXPECT_TRUE(empty.GetRektMat().IsIdent());

    // Writing the read list again must give the first text byte for byte, including the empty
    // record.
    KaWriterReset();
    std::ostringstream again;
    for (KaRektTrafo const* t = list.First(); t; t = t->Next())
        WritePlane(again, *t);
    // Compares only after writing both transforms, so the empty record must also come back
    // unchanged.
    EXPECT_EQ(again.str(), first);
    std::filesystem::remove_all(dir);
}

// The entries of a current record may come in any order. The expected count of 1 covers the one
// unknown block, which is skipped.
TEST(KaRektTrafo, RektPlaneEntriesAreReadInAnyOrder) {
    KaRektTrafoList list;
    // One entry: the unknown block, skipped and listed.
    EXPECT_EQ(ReadList(list, "REKTPLANE {\n"
                             "  VALIDREGION { 0 0  4 3 }\n"
                             "  UNKNOWN { 1 2 3 }\n"
                             "  MEASPOINTS { 21 1.5 2.5  22 3.5 4.5 }\n"
                             "  REKTTRAFO { 3 3  2 0 0  0 2 0  0 0 1 }\n"
                             "  TRAFO3D { 2 2  5 5 5 5 }\n"
                             "  REGIONACTIV 1\n"
                             "  REKTID { 6 \"late\" }\n"
                             "}\n"),
              1);
    // The record still produces a transform despite the unknown entry.
    ASSERT_EQ(list.Count(), 1);
    KaRektTrafo const& t = *list.First();
    EXPECT_EQ(t.GetId(), 6u);
    EXPECT_FALSE(t.IsActive()); // missing flags are 0
    EXPECT_FALSE(t.GetDistortCameraFlag());
    EXPECT_TRUE(t.IsRegionActive());
    EXPECT_EQ(t.GetRektMat().GetElem(1, 1), 2.0);
    // A matrix of the wrong size is not taken.
    EXPECT_TRUE(t.GetTransMat().IsIdent());
    EXPECT_EQ(t.GetTransMat().GetLines(), 4);
    // Two region points are a rectangle, numbered from 1.
    EXPECT_EQ(Ids(t.GetRegion().GetPointList()), (std::vector<unsigned>{1, 2, 3, 4}));
    // Two measured points stay two points with their own numbers.
    EXPECT_EQ(Ids(t.GetBikoList()), (std::vector<unsigned>{21, 22}));
    EXPECT_EQ(t.GetBikoList().Last()->y, 4.5);

    // Reading again into a used transform replaces its definition.
    KaRektTrafo used = FullTrafo();
    // Read on a used transform replaces only the parts present. The camera from FullTrafo stays,
    // so with KAMERA 1 compensation is on, while the missing ACTIV makes it inactive.
    std::istringstream in("REKTPLANE { PARALLELDEF { DEFLINE { 5 11 13 0 0 } } KAMERA 1 }");
    KaReader reader(in, "again.txt");
    KaReaderObject plane("REKTPLANE", Link(&used, &KaRektTrafo::Read));
    reader.RegisterObject(plane);
    reader.DoProcess(true);
    EXPECT_EQ(used.GetParallelDef().GetDefLineList().Count(), 1);
    EXPECT_TRUE(used.CompensateDistortion());
    EXPECT_FALSE(used.IsActive());
}

// Reads the positional layout from the data file, then checks that the derived definition points
// equal Transform applied to the measured ones.
TEST(KaRektTrafo, ReadsTheVersion50Layout) {
    std::ifstream file(DataDir + "/rekttrafo_v50.txt");
    ASSERT_TRUE(file.good());
    KaRektTrafoList list;
    // A well-formed record gives no read errors.
    EXPECT_EQ(ReadList(list, file), 0);
    ASSERT_EQ(list.Count(), 1);
    KaRektTrafo const& t = *list.First();
    EXPECT_EQ(t.GetId(), 3u);
    EXPECT_STREQ(t.GetName().chars(), "Facade north");
    EXPECT_TRUE(t.IsActive());
    EXPECT_TRUE(t.IsRegionActive());
    EXPECT_FALSE(t.GetDistortCameraFlag());

    KaMatrix const& m = t.GetRektMat();
    // The matrix cells show where each of the eight numbers went under the fixed element order.
    EXPECT_EQ(m.GetElem(1, 1), 3.0);
    EXPECT_EQ(m.GetElem(1, 2), 0.5);
    EXPECT_EQ(m.GetElem(1, 3), 10.0);
    EXPECT_EQ(m.GetElem(2, 1), 0.25);
    EXPECT_EQ(m.GetElem(2, 2), 2.0);
    EXPECT_EQ(m.GetElem(2, 3), 20.0);
    EXPECT_EQ(m.GetElem(3, 1), 0.002);
    EXPECT_EQ(m.GetElem(3, 2), 0.001);
    EXPECT_EQ(m.GetElem(3, 3), 1.0);
    EXPECT_EQ(t.GetTransMat().GetElem(3, 4), 5.0);
    EXPECT_EQ(t.GetRegion().Count(), 4);

    // The four measured points are numbered 1 to 4, whatever the file gives.
    EXPECT_EQ(Ids(t.GetBikoList()), (std::vector<unsigned>{1, 2, 3, 4}));
    EXPECT_EQ(t.GetBikoList().Get(2)->x, 30.0);
    EXPECT_EQ(t.GetBikoList().Get(2)->y, 35.0);
    EXPECT_EQ(t.GetParallelDef().GetPointList(), &t.GetBikoList());

    // The definition points are the measured points in object space.
    KaPointList const& def = t.GetDefPoints().GetPointList();
    EXPECT_EQ(Ids(def), (std::vector<unsigned>{1, 2, 3, 4}));
    // The first measured point is (1, 2), so w = 0.002·1 + 0.001·2 + 1 = 1.004, and the 4×4 matrix
    // adds 100, 200 and a z of 5.
    double const w = 0.002 * 1.0 + 0.001 * 2.0 + 1.0;
    EXPECT_DOUBLE_EQ(def.First()->x, (3.0 * 1.0 + 0.5 * 2.0 + 10.0) / w + 100.0);
    EXPECT_DOUBLE_EQ(def.First()->y, (0.25 * 1.0 + 2.0 * 2.0 + 20.0) / w + 200.0);
    EXPECT_DOUBLE_EQ(def.First()->z, 5.0);
    for (KaPoint const *p = def.First(), *q = t.GetBikoList().First(); p && q; p = p->Next(), q = q->Next()) {
        KaPoint mapped;
        t.Transform(q, &mapped);
        EXPECT_DOUBLE_EQ(p->x, mapped.x);
        EXPECT_DOUBLE_EQ(p->y, mapped.y);
    }

    // A record that breaks off adds nothing and is reported.
    KaRektTrafoList broken;
    // The record ends after three of the eight matrix numbers, so the read throws, nothing is
    // added, and one error is counted.
    EXPECT_EQ(ReadList(broken, "REKTTRAFO { 1 \"short\" 1 1 2 3 }\n"), 1);
    EXPECT_TRUE(broken.IsEmpty());
    // So does one whose matrices map the definition points beyond the range of
    // numbers: it could not be written back.
    EXPECT_EQ(ReadList(broken, "REKTTRAFO { 2 \"far\" 1  0 0 0 1 0 1 0 0\n"
                               "  { 4 4  1 0 0 0  0 1 0 0  1e308 0 1 0  0 0 0 1 }\n"
                               "  { 0 0  100 0  100 100  0 100 }  10 10  90 10  90 90  10 90 }\n"),
              1);
    // The eight numbers make the plane matrix the identity, but row 3 of the 4×4 matrix multiplies
    // x by 1e308. Point (10, 10) then gets z beyond the double range, so the record is rejected.
    EXPECT_TRUE(broken.IsEmpty());
}

/*
 * Tests of KaDigitalRekt against an in-memory project. A fixture adds digital photos of 1000 x 800
 * pixels whose rectification transforms are built from small homogeneous matrix helpers. The tests
 * check which planes a mosaic keeps and in what order, how planes of one object plane are laid
 * together, raster sizes and scales, the mapping from output pixels back to photo pixels, and the
 * limits on single-plane pixel size. A measure subclass can mark one photo's image invalid, and a
 * rectification subclass counts orthophoto requests, so the front-end hooks need no imaging
 * library.
 */
#include "rectify/KaDigitalRekt.h"

#include "measure/KaMeasure.h"
#include "model/KaOrthoPhoto.h"
#include "model/KaPhoto.h"
#include "numerics/KaTrafo2d.h"
#include "project/KaProject.h"
#include "rekt/KaRektTrafo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Degrees to radians; angles passed to RotX and RotZ are in radians.
constexpr double Deg = std::numbers::pi / 180.0;

// Lets a test decide which photo's image counts as invalid, so LoadBitmaps has something to drop.
class TestMeasure : public KaMeasure {
public:
    // KaVirtualProject is named in the initializer list even though TestMeasure derives only from
    // KaMeasure; this is legal only for a virtual base, which the most derived class has to
    // initialize itself.
    explicit TestMeasure(KaProject* project) : KaVirtualProject(project), KaMeasure(project) {}
    using KaMeasure::operator=;
    // Only the photo whose id equals invalidPhoto reports an invalid image; every other id is
    // valid.
    bool IsAttrImageValid(unsigned int photoId) override { return photoId != invalidPhoto; }
    unsigned int invalidPhoto = 0;
};

class TestRekt : public KaDigitalRekt {
public:
    using KaDigitalRekt::KaDigitalRekt;
    // Stands in for the front end: DoDigital and DoCalcSinglePlane reach this hook, and the
    // counter shows whether they did.
    KaOrthoPhoto* CalcRektPhoto() override {
        ++photosMade;
        return nullptr;
    }
    int photosMade = 0;
};

// Homogeneous 4 x 4 matrices.
KaMatrix RotX(double a) {
    // Rotation about the x axis in a 4 x 4 homogeneous matrix with 1-based indices, so row and
    // column 1 (x) stay as in the identity and only the y–z block turns.
    KaMatrix m(4, 4);
    m.SetIdent();
    m.SetElem(2, 2, std::cos(a));
    m.SetElem(2, 3, -std::sin(a));
    m.SetElem(3, 2, std::sin(a));
    m.SetElem(3, 3, std::cos(a));
    return m;
}
// Rotation about z: the x–y block turns, so a plane stays in itself, which the in-plane tests rely
// on.
KaMatrix RotZ(double a) {
    KaMatrix m(4, 4);
    m.SetIdent();
    m.SetElem(1, 1, std::cos(a));
    m.SetElem(1, 2, -std::sin(a));
    m.SetElem(2, 1, std::sin(a));
    m.SetElem(2, 2, std::cos(a));
    return m;
}
// Translation sits in column 4, rows 1 to 3.
KaMatrix Shift(double x, double y, double z) {
    KaMatrix m(4, 4);
    m.SetIdent();
    m.SetElem(1, 4, x);
    m.SetElem(2, 4, y);
    m.SetElem(3, 4, z);
    return m;
}
// A 3 x 3 planar scale used as the rectification matrix; the default 0.25 takes a 1000 x 800 pixel
// region to 250 x 200 plane units.
KaMatrix Scale3(double s) {
    KaMatrix m(3, 3);
    m.SetIdent();
    m.SetElem(1, 1, s);
    m.SetElem(2, 2, s);
    return m;
}

// The members are built in declaration order, so project must come before measure, which takes its
// address, and measure before rekt.
class DigitalRektTest : public ::testing::Test {
protected:
    // A digital photo of 1000 x 800 pixels, selected for the rectification.
    KaPhoto* AddPhoto(unsigned int id) {
        auto* photo = new KaPhoto(id);
        photo->SetType(KaPhotoDigital);
        photo->SetDigiRegion(KaRegion(0.0, 0.0, 1000.0, 800.0));
        photo->SetFlag(PointFlagGuiCheckActive);
        // The check-active flag set above is what the parameterless BuildPlaneMosaik selects
        // photos by.
        return project.GetPhotoList().Add(photo);
    }
    // Transforms are active by default; pass false to add one that a mosaic built from the
    // check-active photos leaves out.
    static KaRektTrafo* AddTrafo(KaPhoto* photo, unsigned int id, KaMatrix const& trans,
                                 KaMatrix const& rekt = Scale3(0.25), bool active = true) {
        auto* trafo = new KaRektTrafo;
        trafo->SetId(id);
        trafo->SetRektMat(rekt);
        trafo->SetTransMat(trans);
        trafo->SetActive(active);
        return photo->AddRektTrafo(trafo);
    }
    // The mosaic's planes in list order as (photo id, transform id) pairs, so order and membership
    // can be compared in one expectation.
    std::vector<std::pair<unsigned int, unsigned int>> Planes() const {
        std::vector<std::pair<unsigned int, unsigned int>> out;
        for (KaRectPlane* p = rekt.GetMosaik().First(); p; p = p->Next())
            out.emplace_back(p->GetPhotoId(), p->GetRektId());
        return out;
    }

    KaProject project;
    TestMeasure measure{&project};
    TestRekt rekt{&measure};
};

using PlaneIds = std::vector<std::pair<unsigned int, unsigned int>>;

// Groups are chained: 10 degrees is too far from 0 but within reach of 5, and photo 2 at 3 degrees
// joins, so the largest group is {0, 5, 10, 3}. The 40-degree plane, the inactive transform and
// photo 3, which is not check-active, stay out.
TEST_F(DigitalRektTest, KeepsTheLargestGroupOfNearlyParallelPlanes) {
    KaPhoto* one = AddPhoto(1);
    AddTrafo(one, 1, RotX(0.0));
    AddTrafo(one, 2, RotX(5 * Deg));
    AddTrafo(one, 3, RotX(10 * Deg)); // 10 degrees from the first, 5 from its predecessor
    AddTrafo(one, 4, RotX(40 * Deg)); // a group of its own
    AddTrafo(one, 5, RotX(0.0), Scale3(0.25), false);
    KaPhoto* two = AddPhoto(2);
    AddTrafo(two, 1, RotX(3 * Deg));
    KaPhoto* three = AddPhoto(3);
    AddTrafo(three, 1, RotX(0.0));
    three->ClearFlag(PointFlagGuiCheckActive);

    ASSERT_TRUE(rekt.BuildPlaneMosaik());
    // Two photos contribute four planes, which is what the counts below check.
    EXPECT_EQ(Planes(), (PlaneIds{{1, 1}, {1, 2}, {1, 3}, {2, 1}}));
    EXPECT_EQ(rekt.GetSelPlanes(), 4);
    EXPECT_EQ(rekt.GetSelPhotos(), 2);
    EXPECT_EQ(rekt.GetUnconnectedCount(), 2); // (1, 1) and the inactive (1, 5)
    EXPECT_TRUE(rekt.CanCalcRekt());
    EXPECT_FALSE(rekt.IsNbrNotConnOk());

    // A tie: the group of the lower number stays.
    one->FindRektTrafo(1)->SetActive(false);
    // Only (1, 4) at 40 degrees and (2, 1), moved to 60 degrees, remain: 20 degrees apart, a group
    // of one each.
    one->FindRektTrafo(2)->SetActive(false);
    one->FindRektTrafo(3)->SetActive(false);
    two->FindRektTrafo(1)->SetTransMat(RotX(60 * Deg));
    ASSERT_TRUE(rekt.BuildPlaneMosaik());
    EXPECT_EQ(Planes(), (PlaneIds{{1, 4}}));
    // One plane is left, so the first condition of IsNbrNotConnOk holds.
    EXPECT_TRUE(rekt.IsNbrNotConnOk());

    // A wider angle joins them.
    EXPECT_NEAR(rekt.SetMaxAngleDeg(25.0), 25 * Deg, 1e-12);
    // 20 degrees now lies within 25, so the two planes form one group.
    EXPECT_NEAR(rekt.GetMaxAngleDeg(), 25.0, 1e-12);
    ASSERT_TRUE(rekt.BuildPlaneMosaik());
    EXPECT_EQ(Planes(), (PlaneIds{{1, 4}, {2, 1}}));

    // Planes without a valid image are dropped.
    measure.invalidPhoto = 2;
    EXPECT_TRUE(rekt.LoadBitmaps());
    EXPECT_EQ(Planes(), (PlaneIds{{1, 4}}));
}

// Each point, taken through the in-plane motion into plane 1's coordinates and then through plane
// 1's connect matrix, must land where plane 2's connect matrix puts it; this shows that both
// planes end up in the common plane of the first.
TEST_F(DigitalRektTest, LaysPlanesOfOneObjectPlaneTogether) {
    // Plane 2 is plane 1 turned by 90 degrees in itself and shifted by (10, 5).
    KaMatrix const base = Shift(100, 200, 300) * RotZ(20 * Deg) * RotX(30 * Deg);
    KaMatrix const inPlane = Shift(10, 5, 0) * RotZ(90 * Deg);
    KaPhoto* photo = AddPhoto(1);
    AddTrafo(photo, 1, base);
    AddTrafo(photo, 2, base * inPlane);
    ASSERT_TRUE(rekt.BuildPlaneMosaik());
    ASSERT_EQ(rekt.GetSelPlanes(), 2);

    KaRectPlane* p1 = rekt.GetMosaik().First();
    KaRectPlane* p2 = p1->Next();
    for (auto [a, b] : {std::pair{0.0, 0.0}, {3.0, -2.0}, {-7.5, 4.0}}) {
        KaPoint q2(0, a, b);
        p2->GetConnectMatrix().PTrans2D(&q2);
        KaPoint q1(0, a, b);
        // m is the planar form of inPlane: cos 90 = 0, sin 90 = 1, shift (10, 5).
        KaMatrix m(3, 3);
        m.SetIdent();
        m.SetElem(1, 1, 0.0);
        m.SetElem(1, 2, -1.0);
        m.SetElem(2, 1, 1.0);
        m.SetElem(2, 2, 0.0);
        m.SetElem(1, 3, 10.0);
        m.SetElem(2, 3, 5.0);
        m.PTrans2D(&q1);
        p1->GetConnectMatrix().PTrans2D(&q1);
        EXPECT_NEAR(q1.x, q2.x, 1e-9);
        EXPECT_NEAR(q1.y, q2.y, 1e-9);
    }
}

TEST_F(DigitalRektTest, RasterSizesAndScale) {
    KaDigitalRekt fresh(&measure);
    EXPECT_EQ(fresh.GetBitmapX(), 200);
    EXPECT_EQ(fresh.GetBitmapY(), 150);
    // 200 x 150 pixels at 24 bits are 3 bytes each: 200 * 150 * 3 = 90000.
    EXPECT_EQ(fresh.GetBitMapSize(), 90000);
    EXPECT_FALSE(fresh.CanCalcRekt());
    EXPECT_TRUE(fresh.IsNbrNotConnOk());
    // A 1e9 percent scale makes each side 1e7 times larger, far beyond an int byte count.
    fresh.BitmapScale() = 1e9; // far beyond 32 bits
    EXPECT_EQ(fresh.GetBitMapSize(), 0);

    // 1000 x 800 pixels at 0.25 plane units per image unit: 250 x 200.
    KaPhoto* photo = AddPhoto(1);
    AddTrafo(photo, 1, RotX(0.0));
    ASSERT_TRUE(rekt.BuildPlaneMosaik());
    EXPECT_NEAR(rekt.GetMosaik().Width(), 250.0, 1e-9);
    EXPECT_NEAR(rekt.GetMosaik().Height(), 200.0, 1e-9);
    // 250 units laid over 1000 native pixels give a default width of 1000, and likewise 800 for
    // the height.
    EXPECT_NEAR(rekt.GetDefaultBitmapX(), 1000, 1);
    EXPECT_NEAR(rekt.GetDefaultBitmapY(), 800, 1);
    rekt.BitmapScale() = 50.0;
    EXPECT_NEAR(rekt.GetBitmapX(), 500, 1);

    // A wide raster: the height decides; extend leaves the box alone then.
    ASSERT_TRUE(rekt.CalcRektMatrixes(KaSize{1000, 400}, true));
    // scale = min(1000 / 250, 400 / 200) = min(4, 2) = 2, so the box becomes 500 x 400 output
    // pixels.
    EXPECT_DOUBLE_EQ(rekt.GetScale(), 2.0);
    EXPECT_NEAR(rekt.GetMosaik().GetMax().x, 500.0, 1e-9);
    EXPECT_NEAR(rekt.GetMosaik().GetMax().y, 400.0, 1e-9);
    // A tall raster: the width decides and extend grows the box in y. Asking
    // again starts from the mosaic, not from the last output.
    ASSERT_TRUE(rekt.CalcRektMatrixes(KaSize{100, 400}, true));
    // scale = min(100 / 250, 400 / 200) = 0.4; the 100-pixel width is set by x, and y is extended
    // from 80 to the 400 rows. A start from the previous output box of 500 x 400 would not give
    // 0.4.
    EXPECT_DOUBLE_EQ(rekt.GetScale(), 0.4);
    EXPECT_NEAR(rekt.GetMosaik().GetMin().x, 0.0, 1e-9);
    EXPECT_NEAR(rekt.GetMosaik().GetMax().x, 100.0, 1e-9);
    EXPECT_NEAR(rekt.GetMosaik().GetMax().y, 400.0, 1e-9);
    // The output matrix now takes output pixels back to mosaic coordinates.
    KaPoint corner(0, 100.0, 0.0);
    rekt.GetOutputMatrix().PTrans2D(&corner);
    // After the mapping the output matrix is inverted: output x 100 / 0.4 = mosaic x 250.
    EXPECT_NEAR(corner.x, 250.0, 1e-6);

    // An empty mosaic has no extent: no scale, the matrices keep scale 1.
    EXPECT_FALSE(fresh.CalcRektScale(KaSize{100, 100}, false));
    // With no planes no mapping can fail, so the call succeeds while the scale stays at its
    // initial 1.
    EXPECT_TRUE(fresh.CalcRektMatrixes(KaSize{100, 100}, false));
    EXPECT_DOUBLE_EQ(fresh.GetScale(), 1.0);
}

TEST_F(DigitalRektTest, OutputPixelsMapBackToTheirPhotoPixels) {
    // Pixels to millimetres with y turned over, a projective rectification and
    // a turned and shifted object plane.
    KaPhoto* photo = AddPhoto(1);
    KaTrafo2d pixelToImage;
    pixelToImage.type = KaTrafo2DAffin;
    // The existing comment describes these coefficients; ConvertBiko with CB_PIXEL_TO_BIKO below
    // goes through this reseau transform.
    double const p[] = {-50.0, 0.1, 0.0, 40.0, 0.0, -0.1};
    std::copy(std::begin(p), std::end(p), pixelToImage.p);
    photo->SetReseauMainTrafo(KaReseauTrafo(pixelToImage));
    KaMatrix h(3, 3);
    double const hv[3][3] = {{0.5, 0.05, 10.0}, {0.02, 0.6, -5.0}, {0.001, 0.002, 1.0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            h.SetElem(i + 1, j + 1, hv[i][j]);
    AddTrafo(photo, 1, Shift(100, 200, 300) * RotZ(20 * Deg) * RotX(30 * Deg), h);
    AddTrafo(photo, 2, RotX(0.0), h, false);

    ASSERT_TRUE(rekt.BuildPlaneMosaik(1, 1));
    // Transform 9 does not exist, so this call fails; the next call builds the mosaic of (1, 1)
    // again before the matrices are computed.
    EXPECT_FALSE(rekt.BuildPlaneMosaik(1, 9));
    ASSERT_TRUE(rekt.BuildPlaneMosaik(1, 1));
    ASSERT_TRUE(rekt.CalcRektMatrixes(KaSize{600, 600}, false));
    double const scale = rekt.GetScale();
    ASSERT_GT(scale, 0.0);
    KaRectPlane const* plane = rekt.GetMosaik().First();
    KaRektTrafo const* trafo = plane->GetRektTrafo();

    // Output distances are object distances times the scale.
    KaPoint const out[] = {KaPoint(0, 120.0, 80.0), KaPoint(0, 410.0, 150.0), KaPoint(0, 260.0, 390.0)};
    std::vector<KaPoint> object;
    // Each point goes output pixel, then photo pixel through the mapping matrix, then image
    // coordinates through the reseau transform, then object space through the rectification
    // transform.
    for (KaPoint const& o : out) {
        KaPoint q(o);
        ASSERT_TRUE(plane->GetMappingMatrix().PTrans2D(&q));
        photo->ConvertBiko(&q, CB_PIXEL_TO_BIKO);
        trafo->Transform(&q, &q);
        object.push_back(q);
    }
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) {
            double const dOut = std::hypot(out[i].x - out[j].x, out[i].y - out[j].y);
            double const dObj =
                std::sqrt(std::pow(object[i].x - object[j].x, 2) + std::pow(object[i].y - object[j].y, 2) +
                          std::pow(object[i].z - object[j].z, 2));
            // If every pairwise object distance times the scale equals the output distance, the
            // whole chain is a similarity up to that scale.
            EXPECT_NEAR(dObj * scale, dOut, 1e-6);
        }

    // The photo corners land on the edges of the output box.
    KaPoint corner(0, 0.0, 0.0);
    // The inverse of the mapping takes photo pixels to output pixels, so the photo corners can be
    // placed in the raster.
    KaMatrix forward(plane->GetMappingMatrix());
    int err = 0;
    forward.Invert(&err);
    ASSERT_EQ(err, 0);
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {1000.0, 0.0}, {1000.0, 800.0}, {0.0, 800.0}}) {
        KaPoint c(0, x, y);
        forward.PTrans2D(&c);
        minX = std::min(minX, c.x);
        minY = std::min(minY, c.y);
        maxX = std::max(maxX, c.x);
        maxY = std::max(maxY, c.y);
    }
    EXPECT_NEAR(minX, 0.0, 1e-6);
    EXPECT_NEAR(minY, 0.0, 1e-6);
    // The box touches 0 on both axes and fills 600 pixels along the side that sets the scale.
    EXPECT_NEAR(std::max(maxX, maxY), 600.0, 1e-6);
}

TEST_F(DigitalRektTest, SinglePlaneBitmapScaleIsLimited) {
    KaPhoto* photo = AddPhoto(1);
    // Native resolution: 250 / 1000 = 0.25 object units per pixel.
    AddTrafo(photo, 1, RotX(0.0)); // 250 units over 1000 native pixels

    // Transform 7 does not exist: null, and the hook is never reached.
    EXPECT_EQ(rekt.DoCalcSinglePlane(1, 7, 0.25), nullptr);
    EXPECT_EQ(rekt.photosMade, 0);
    rekt.DoCalcSinglePlane(1, 1, 0.5);
    EXPECT_EQ(rekt.photosMade, 1);
    // 0.5 units per pixel is half the native resolution, so the output is 50 %.
    EXPECT_NEAR(rekt.BitmapScale(), 50.0, 0.1);
    rekt.DoCalcSinglePlane(1, 1, 1e-6);
    // A tiny pixel size would need an enormous raster and is held at 1000 %; a huge one is held at
    // 2 %.
    EXPECT_DOUBLE_EQ(rekt.BitmapScale(), 1000.0);
    rekt.DoCalcSinglePlane(1, 1, 1e6);
    EXPECT_DOUBLE_EQ(rekt.BitmapScale(), 2.0);
    rekt.DoCalcSinglePlane(1, 1, 0.0);
    // Pixel size 0 means native resolution, 100 %.
    EXPECT_DOUBLE_EQ(rekt.BitmapScale(), 100.0);
}

TEST_F(DigitalRektTest, OrthophotoSelectsAndOrdersItsPlanes) {
    KaPhoto* one = AddPhoto(1);
    AddTrafo(one, 1, RotX(0.0));
    AddTrafo(one, 2, RotX(0.0));
    AddTrafo(one, 3, RotX(0.0), Scale3(0.25), false);
    KaPhoto* two = AddPhoto(2);
    AddTrafo(two, 1, RotX(0.0));
    KaPhoto* three = AddPhoto(3);
    AddTrafo(three, 1, RotX(0.0));

    KaOrthoPhoto ortho(50);
    // The orthophoto's angle is given in degrees, as GetMaxAngleDeg below reports it.
    ortho.SetMaxAngle(20.0);
    for (auto [photoId, rektId] : {std::pair{2u, 1u}, {1u, 3u}, {1u, 1u}}) {
        auto* info = new KaRektPlaneInfo;
        info->SetPhoto(KaObject(photoId));
        info->SetRekt(KaObject(rektId));
        ortho.RektPlaneList().Add(info);
    }
    EXPECT_FALSE(rekt.BuildPlaneMosaik(static_cast<KaOrthoPhoto const*>(nullptr)));
    // The orthophoto's list decides the selection: the inactive (1, 3) is taken and (1, 2) is not.
    // Photo 3 is not listed, so it loses its check-active flag; the planes come in the list's
    // order, not in photo order.
    ASSERT_TRUE(rekt.BuildPlaneMosaik(&ortho));
    EXPECT_NEAR(rekt.GetMaxAngleDeg(), 20.0, 1e-12);
    EXPECT_EQ(Planes(), (PlaneIds{{2, 1}, {1, 3}, {1, 1}}));
    EXPECT_FALSE(one->FindRektTrafo(2)->IsActive());
    EXPECT_FALSE(three->IsFlagSet(PointFlagGuiCheckActive));

    // TopPlane moves the last plane to the front; RestoreMosaik brings back the order saved
    // before.
    rekt.SaveMosaik();
    rekt.TopPlane(rekt.GetMosaik().Last());
    EXPECT_EQ(Planes(), (PlaneIds{{1, 1}, {2, 1}, {1, 3}}));
    rekt.RestoreMosaik();
    EXPECT_EQ(Planes(), (PlaneIds{{2, 1}, {1, 3}, {1, 1}}));
}

// The common plane stays photo 1's although photo 2 now comes first, so box, default size and
// connect matrices must equal those of the plain build.
TEST_F(DigitalRektTest, OrthophotoOnlyReordersTheMosaicAsBuilt) {
    // Photo 2's plane lies in the same object plane, turned by 90 degrees in
    // it, shifted, and with another resolution.
    KaMatrix const base = Shift(100, 200, 300) * RotZ(20 * Deg) * RotX(30 * Deg);
    KaPhoto* one = AddPhoto(1);
    AddTrafo(one, 1, base);
    KaPhoto* two = AddPhoto(2);
    AddTrafo(two, 1, base * Shift(40, 5, 0) * RotZ(90 * Deg), Scale3(0.5));

    ASSERT_TRUE(rekt.BuildPlaneMosaik());
    KaRektMosaik const built(rekt.GetMosaik());
    long const defaultX = rekt.GetDefaultBitmapX();
    long const defaultY = rekt.GetDefaultBitmapY();

    KaOrthoPhoto ortho(50);
    // 9 degrees still holds the two planes together, since both lie in one object plane.
    ortho.SetMaxAngle(9.0);
    for (unsigned int photoId : {2u, 1u}) {
        auto* info = new KaRektPlaneInfo;
        info->SetPhoto(KaObject(photoId));
        info->SetRekt(KaObject(1));
        ortho.RektPlaneList().Add(info);
    }
    ASSERT_TRUE(rekt.BuildPlaneMosaik(&ortho));
    EXPECT_EQ(Planes(), (PlaneIds{{2, 1}, {1, 1}}));
    EXPECT_EQ(rekt.GetDefaultBitmapX(), defaultX);
    EXPECT_EQ(rekt.GetDefaultBitmapY(), defaultY);
    KaRektMosaik const& now = rekt.GetMosaik();
    EXPECT_DOUBLE_EQ(now.GetMin().x, built.GetMin().x);
    EXPECT_DOUBLE_EQ(now.GetMin().y, built.GetMin().y);
    EXPECT_DOUBLE_EQ(now.GetMax().x, built.GetMax().x);
    EXPECT_DOUBLE_EQ(now.GetMax().y, built.GetMax().y);
    for (unsigned int photoId : {1u, 2u}) {
        KaMatrix const& a = now.FindPlane(photoId, 1)->GetConnectMatrix();
        KaMatrix const& b = built.FindPlane(photoId, 1)->GetConnectMatrix();
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                EXPECT_NEAR(a.GetElem(i, j), b.GetElem(i, j), 1e-12) << photoId << ": " << i << ", " << j;
    }
}

// The box spans 750 x 200; the area is compared with fabs, so the sign of width and height does
// not matter.
TEST_F(DigitalRektTest, OutputMappingStartsFromTheMosaicBoxInEffect) {
    // Two planes of 250 x 200 units, the second 500 units beside the first.
    AddTrafo(AddPhoto(1), 1, RotX(0.0));
    AddTrafo(AddPhoto(2), 1, Shift(-500, 0, 0));
    ASSERT_TRUE(rekt.BuildPlaneMosaik());
    KaRektMosaik& mosaik = rekt.GetMosaik();
    ASSERT_NEAR(std::fabs(mosaik.Width()) * std::fabs(mosaik.Height()), 750.0 * 200.0, 1e-6);

    // The photo pixel that the output pixel in the middle of a raster shows.
    auto middle = [&](unsigned int photoId, KaSize size) {
        KaPoint p(0, size.cx / 2.0, size.cy / 2.0);
        mosaik.FindPlane(photoId, 1)->GetMappingMatrix().PTrans2D(&p);
        return p;
    };
    KaSize const big{2500, 2000};

    // Narrowed to the first plane: its box alone decides scale and position.
    mosaik.InitMinMax(mosaik.FindPlane(1, 1));
    ASSERT_NEAR(mosaik.Width(), 250.0, 1e-9);
    ASSERT_TRUE(rekt.CalcRektMatrixes(big, false));
    // 2500 / 250 = 2000 / 200 = 10.
    EXPECT_NEAR(rekt.GetScale(), 10.0, 1e-9);
    KaPoint centre = middle(1, big);
    EXPECT_NEAR(centre.x, 500.0, 1e-6);
    EXPECT_NEAR(centre.y, 400.0, 1e-6);

    // Another size, extended to a tall raster; then the first size again
    // starts from the narrowed box, not from the extended one.
    ASSERT_TRUE(rekt.CalcRektMatrixes(KaSize{500, 800}, true));
    // scale = min(500 / 250, 800 / 200) = 2; the box grows in y from 200 to 400 units, 800 output
    // rows.
    EXPECT_NEAR(rekt.GetScale(), 2.0, 1e-9);
    EXPECT_NEAR(mosaik.GetMax().x, 500.0, 1e-9);
    EXPECT_NEAR(mosaik.GetMax().y, 800.0, 1e-9);
    ASSERT_TRUE(rekt.CalcRektMatrixes(big, false));
    // A start from the extended 250 x 400 box would give min(10, 5) = 5; 10 shows the narrowed box
    // was used.
    EXPECT_NEAR(rekt.GetScale(), 10.0, 1e-9);

    // Photo 1 has no image: the box LoadBitmaps leaves is the second plane's.
    measure.invalidPhoto = 1;
    // Photo 1's plane is dropped, and the box is reset to plane 2's 250 x 200, so the middle again
    // shows that photo's centre.
    ASSERT_TRUE(rekt.LoadBitmaps());
    ASSERT_TRUE(rekt.CalcRektMatrixes(big, false));
    EXPECT_NEAR(rekt.GetScale(), 10.0, 1e-9);
    centre = middle(2, big);
    EXPECT_NEAR(centre.x, 500.0, 1e-6);
    EXPECT_NEAR(centre.y, 400.0, 1e-6);
}

} // namespace

// What the window shows of a project: the tree, the overlay over a photo, the
// image levels and the zoom, tested on their data.

#include "ImagePyramid.h"
#include "PhotoOverlay.h"
#include "ProjectTree.h"
#include "TarvoResources.h"
#include "ViewTransform.h"

#include "ProjectCommands.h"
#include "Raster.h"

#include "project/KaProject.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The examples folder comes from the build definition TARVIS_EXAMPLES_DIR.
std::string const kExamples = TARVIS_EXAMPLES_DIR;

void ExpectNear(QPointF const& a, QPointF const& b, double tolerance = 1e-9) {
    EXPECT_NEAR(a.x(), b.x(), tolerance);
    EXPECT_NEAR(a.y(), b.y(), tolerance);
}

// The loader's messages go to a discarded stream; tests check only the returned project.
tarvis::LoadedProject Load(char const* name) {
    std::ostringstream err;
    return tarvis::LoadProjectFile(kExamples + "/" + name, err);
}

// Depth-first search for the first node whose text starts with start. Prefix matching lets tests
// ignore trailing counts or details.
TarvoTreeNode const* Find(std::vector<TarvoTreeNode> const& nodes, QString const& start) {
    for (TarvoTreeNode const& n : nodes) {
        if (n.text.startsWith(start))
            return &n;
        if (TarvoTreeNode const* found = Find(n.children, start))
            return found;
    }
    return nullptr;
}

} // namespace

TEST(TarvoViewTransform, ZoomKeepsThePointUnderTheMouse) {
    TarvoViewTransform t;
    // The available area is 816 − 2·8 by 616 − 2·8 = 800×600. The zoom is min(800/1600, 600/1200)
    // = 0.5, the origin lands at (8,8) and the far corner at 8+800, 8+600.
    t.Fit(QSizeF(1600, 1200), QSizeF(816, 616), 8);
    EXPECT_DOUBLE_EQ(t.Zoom(), 0.5);
    ExpectNear(t.ToView(QPointF(0, 0)), QPointF(8, 8));
    ExpectNear(t.ToView(QPointF(1600, 1200)), QPointF(808, 608));

    QPointF const mouse(300, 200);
    QPointF const under = t.ToImage(mouse);
    // 0.5·3 = 1.5, and the image point under the mouse stays under it.
    t.ZoomBy(3.0, mouse);
    EXPECT_DOUBLE_EQ(t.Zoom(), 1.5);
    ExpectNear(t.ToImage(mouse), under);
    ExpectNear(t.ToImage(t.ToView(QPointF(123.25, 987.5))), QPointF(123.25, 987.5));

    // Panning shifts the view by the delta, so the old point now lies under mouse + (30,−15).
    t.PanBy(QPointF(30, -15));
    ExpectNear(t.ToImage(mouse + QPointF(30, -15)), under);

    // Zoom is clamped at both ends, and zero gives the minimum.
    t.SetZoom(1e6, mouse);
    EXPECT_DOUBLE_EQ(t.Zoom(), TarvoViewTransform::kMaxZoom);
    t.SetZoom(0, mouse);
    EXPECT_DOUBLE_EQ(t.Zoom(), TarvoViewTransform::kMinZoom);
    // With an empty image size there is nothing to fit, and the zoom stays at 1.
    t.Fit(QSizeF(), QSizeF(800, 600));
    EXPECT_DOUBLE_EQ(t.Zoom(), 1.0) << "nothing to fit";
}

TEST(TarvoImagePyramid, LevelsHalveDownToTheSmallestSide) {
    // A checkerboard of 100 and 200, so every 2×2 mean is 150.
    QImage base(3000, 1001, QImage::Format_Grayscale8);
    for (int r = 0; r < base.height(); ++r)
        for (int c = 0; c < base.width(); ++c)
            base.scanLine(r)[c] = static_cast<uchar>((c + r) % 2 ? 200 : 100);
    TarvoImagePyramid const pyramid(base);
    // Odd sides round up: 3000×1001 → 1500×501 → 750×251 → 375×126.
    ASSERT_EQ(pyramid.LevelCount(), 4);
    EXPECT_EQ(pyramid.Level(1).size(), QSize(1500, 501));
    EXPECT_EQ(pyramid.Level(3).size(), QSize(375, 126));
    EXPECT_EQ(pyramid.Level(1).constScanLine(0)[0], 150) << "the mean of the 2 x 2";
    // Row 1000 has no partner row; its pixels 100 and 200 alone still average 150.
    EXPECT_EQ(pyramid.Level(1).constScanLine(500)[0], 150) << "the last row of an odd height on its own";

    // At zoom 0.6, level 1 would put 1500 image pixels on 1800 screen pixels, so level 0 stays.
    // Zoom 0.5 is exactly 1:1 on level 1, and 0.25 on level 2. Below that, the coarsest level is
    // used.
    EXPECT_EQ(pyramid.LevelFor(4.0), 0);
    EXPECT_EQ(pyramid.LevelFor(1.0), 0);
    EXPECT_EQ(pyramid.LevelFor(0.6), 0) << "never fewer image pixels than screen pixels";
    EXPECT_EQ(pyramid.LevelFor(0.5), 1);
    EXPECT_EQ(pyramid.LevelFor(0.3), 1);
    EXPECT_EQ(pyramid.LevelFor(0.25), 2);
    EXPECT_EQ(pyramid.LevelFor(0.001), 3);

    QImage colour(3, 1, QImage::Format_RGB32);
    colour.setPixel(0, 0, qRgb(10, 20, 30));
    colour.setPixel(1, 0, qRgb(30, 40, 50));
    colour.setPixel(2, 0, qRgb(7, 8, 9));
    // Pixels are averaged in pairs per channel: (10+30)/2 = 20, (20+40)/2 = 30, (30+50)/2 = 40.
    // The odd last pixel is kept as it is.
    QImage const half = TarvoImagePyramid::Halve(colour);
    ASSERT_EQ(half.size(), QSize(2, 1));
    EXPECT_EQ(half.pixel(0, 0), qRgb(20, 30, 40));
    EXPECT_EQ(half.pixel(1, 0), qRgb(7, 8, 9));
}

TEST(TarvoImagePyramid, RastersBecomeScreenImages) {
    tarvis::Raster wide;
    ASSERT_TRUE(wide.Allocate(3, 1, 1, tarvis::SampleType::UInt16, true, nullptr));
    wide.Set(0, 0, 0, 1000);
    wide.Set(1, 0, 0, 3000);
    wide.Set(2, 0, 0, 2000);
    // 16-bit samples are stretched from their minimum 1000 to maximum 3000 onto 0..255; 2000 gives
    // 127.5, which becomes 128.
    QImage const grey = TarvoImagePyramid::ToDisplayImage(wide);
    ASSERT_EQ(grey.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(grey.constScanLine(0)[0], 0);
    EXPECT_EQ(grey.constScanLine(0)[1], 255);
    EXPECT_EQ(grey.constScanLine(0)[2], 128);

    tarvis::Raster rgba;
    ASSERT_TRUE(rgba.Allocate(1, 1, 4, tarvis::SampleType::UInt8, true, nullptr));
    // Band 3 is the alpha band, so bands 0 to 2 become RGB and the image keeps an alpha channel.
    rgba.SetAlphaBand(3);
    for (int b = 0; b < 4; ++b)
        rgba.Set(0, 0, b, b == 3 ? 255 : 10 * (b + 1));
    QImage const colour = TarvoImagePyramid::ToDisplayImage(rgba);
    EXPECT_TRUE(colour.hasAlphaChannel());
    EXPECT_EQ(colour.pixel(0, 0), qRgba(10, 20, 30, 255));

    tarvis::Raster greyAlpha;
    ASSERT_TRUE(greyAlpha.Allocate(1, 1, 2, tarvis::SampleType::UInt8, true, nullptr));
    greyAlpha.SetAlphaBand(1);
    greyAlpha.Set(0, 0, 0, 90);
    greyAlpha.Set(0, 0, 1, 0);
    // A zero alpha sample gives a fully transparent pixel.
    EXPECT_EQ(qAlpha(TarvoImagePyramid::ToDisplayImage(greyAlpha).pixel(0, 0)), 0);
    // An empty raster gives a null image.
    EXPECT_TRUE(TarvoImagePyramid::ToDisplayImage(tarvis::Raster()).isNull());
}

TEST(TarvoPhotoOverlay, ImageCoordinatesBecomePixels) {
    tarvis::LoadedProject facade = Load("facade.pro");
    KaPhoto const* left = facade.project->FindPhoto(1);
    ASSERT_TRUE(left);
    TarvoPhotoOverlay const overlay = TarvoBuildPhotoOverlay(*left, nullptr);
    ASSERT_TRUE(overlay.oriented);
    ASSERT_EQ(overlay.regions.size(), 1u);
    EXPECT_EQ(overlay.regions[0].name, "Facade");
    EXPECT_TRUE(overlay.regions[0].active);
    ASSERT_EQ(overlay.regions[0].pixels.size(), 16);
    // The main transformation is x = -4 + 0.005 X, y = 3 - 0.005 Y (pixels to mm).
    ExpectNear(overlay.regions[0].pixels[0], QPointF((-3.778074328987237 + 4) / 0.005, (3 + 2.069464973689568) / 0.005), 1e-6);
    ASSERT_EQ(overlay.points.size(), 13u) << "the measured definition points";
    EXPECT_EQ(overlay.points[0].kind, TarvoOverlayPoint::RektDefinition);
    EXPECT_EQ(overlay.points[0].id, 1u);
    ExpectNear(overlay.points[0].pixel, QPointF((-3.371331400933108 + 4) / 0.005, (3 + 1.782309690521139) / 0.005), 1e-6);

    // The scan has no interior orientation yet: nothing in image coordinates can be placed.
    tarvis::LoadedProject scan = Load("scan.pro");
    KaPhoto* photo = scan.project->FindPhoto(1);
    ASSERT_TRUE(photo);
    KaReseauFile const* reseau = scan.project->FindReseauFile(photo);
    ASSERT_TRUE(reseau);
    EXPECT_FALSE(TarvoBuildPhotoOverlay(*photo, reseau).oriented);
    EXPECT_TRUE(TarvoBuildPhotoOverlay(*photo, reseau).points.empty());

    // Oriented by x = -116 + 0.02 X, y = 116 - 0.02 Y: the crosses on the scan, and a measurement.
    KaReseauTrafo main;
    main.type = KaTrafo2DAffin;
    double const p[] = {-116, 0.02, 0, 116, 0, -0.02};
    std::copy(std::begin(p), std::end(p), main.p);
    photo->SetReseauMainTrafo(main);
    // Image point 201 at (0,0) mm maps to (116/0.02, 116/0.02) = (5800,5800) pixels.
    photo->AddImo(KaPoint(201, 0.0, 0.0), CB_NONE);
    TarvoPhotoOverlay const oriented = TarvoBuildPhotoOverlay(*photo, reseau);
    // The reseau's crosses plus the one image point just added, with the crosses first and the
    // image point last.
    ASSERT_EQ(oriented.points.size(), 26u);
    TarvoOverlayPoint const& cross11 = oriented.points[0];
    EXPECT_EQ(cross11.kind, TarvoOverlayPoint::ReseauCross);
    EXPECT_EQ(cross11.id, 11u);
    // Pixel (1800,1800) lies at x = −116 + 36 = −80 mm and y = 116 − 36 = 80 mm.
    ExpectNear(cross11.pixel, QPointF(1800, 1800), 1e-6);
    EXPECT_EQ(oriented.points.back().kind, TarvoOverlayPoint::ImagePoint);
    ExpectNear(oriented.points.back().pixel, QPointF(5800, 5800), 1e-6);

    // A polynomial main transformation without its inverse cannot go back to pixels.
    main.type = KaTrafo2DPolynomial;
    photo->SetReseauMainTrafo(main);
    EXPECT_FALSE(TarvoHasInteriorOrientation(*photo));
}

TEST(TarvoProjectTree, GroupsAndPhotoDetails) {
    tarvis::LoadedProject facade = Load("facade.pro");
    std::vector<TarvoTreeNode> const tree = TarvoBuildProjectTree(*facade.project);
    // Four groups in fixed order: photos, cameras, reseau files, orthophotos.
    ASSERT_EQ(tree.size(), 4u);
    // The built-in language.
    EXPECT_EQ(tree[0].text, "Bilder (2)");
    EXPECT_EQ(tree[1].text, QString("Kameras (%1)").arg(facade.project->GetCameraList().Count()));
    EXPECT_TRUE(tree[2].text.startsWith("Reseaudateien ("));
    EXPECT_EQ(tree[3].text, "Orthofotos (0)");

    ASSERT_EQ(tree[0].children.size(), 2u);
    TarvoTreeNode const& left = tree[0].children[0];
    EXPECT_EQ(left.kind, TarvoTreeNode::Photo);
    EXPECT_EQ(left.photoId, 1u);
    EXPECT_EQ(left.text, "Bild 1 facade_left.jpg – Facade from the left");
    EXPECT_TRUE(Find(left.children, "digital, aktiv"));
    EXPECT_TRUE(Find(left.children, "Kamera 11 „Facade 2MP 5.5 mm“, c = 5.5 mm"));
    EXPECT_TRUE(Find(left.children, "Innere Orientierung: Affin"));
    TarvoTreeNode const* rekt = Find(left.children, "Entzerrung 1 „Facade“, 13 Passpunkte");
    ASSERT_TRUE(rekt);
    EXPECT_TRUE(Find(rekt->children, "gültiger Bereich mit 16 Ecken"));
    // Every detail carries its photo's id, so choosing any detail activates that photo in the tree
    // panel.
    for (TarvoTreeNode const& detail : left.children)
        EXPECT_EQ(detail.photoId, 1u) << "a detail chooses its photo";

    TarvoTreeNode const& right = tree[0].children[1];
    EXPECT_EQ(right.photoId, 2u);
    EXPECT_TRUE(Find(right.children, "Entzerrung 2 „Forecourt“"));

    // The scan's reseau file lies beside the project; its tree says so.
    tarvis::LoadedProject scan = Load("scan.pro");
    std::vector<TarvoTreeNode> const scanTree = TarvoBuildProjectTree(*scan.project);
    TarvoTreeNode const* reseau = Find(scanTree, "Reseau „reseau_5x5.res“ (0)");
    ASSERT_TRUE(reseau);
    // The reseau file was found beside the project, so the node is not marked as a problem.
    EXPECT_FALSE(reseau->problem);
    EXPECT_TRUE(Find(scanTree, "keine innere Orientierung"));
}

// The logic under the window's measuring: the on-screen digitizer with the
// controller, the controller's symbols and answers, the measuring modes on the
// control stack, where a new region vertex goes, the plane order of the
// rectification dialog and the mirrored pre-transformation of the reseau
// measurement.

#include "CutTool.h"
#include "GuiTestUtil.h"
#include "MeasureModes.h"
#include "RectifyDialog.h"
#include "ReseauWorkflow.h"
#include "ScreenDigitizer.h"
#include "TarvoMeasure.h"

#include "model/KaPhoto.h"
#include "project/KaProject.h"

#include <QLineF>

#include <gtest/gtest.h>

namespace {

struct FakeDisplay : TarvoDigitizerDisplay {
    unsigned int shown = 1;
    QSizeF size{100, 80};
    std::vector<QPointF> drives;
    int stepped = 0;
    bool DisplayPhoto(unsigned int id) override { return (shown = id) != 0; }
    unsigned int DisplayedPhoto() const override { return shown; }
    QSizeF DisplayedImageSize() const override { return size; }
    void DriveTo(QPointF const& pixel) override { drives.push_back(pixel); }
    void MeasIdStepped() override { ++stepped; }
};

// A project with one active digital photo without interior orientation, so
// that its image coordinates are its pixels, and the controller with the view's
// digitizer.
struct Bench {
    KaProject project;
    CTarvoMeasure measure{&project};
    FakeDisplay display;
    TarvoScreenDigitizer* digitizer = new TarvoScreenDigitizer(&measure, &display);
    KaPhoto* photo = nullptr;
    Bench() {
        KaPhoto p(1u);
        p.SetActiveFlag(0);
        p.SetType(KaPhotoDigital);
        p.SetDigiRegion(KaRegion(0, 0, 100, 80));
        photo = project.AddPhoto(p);
    }
};

} // namespace

TEST(TarvoScreenDigitizer, MeasuresOnThePhotoShownAndFollowsTheControllersCommands) {
    Bench b;
    EXPECT_EQ(b.digitizer->GetId(), KaDigitalDigitizerId);
    EXPECT_EQ(b.digitizer->GetCaps(), KaDigiCapsDigital);
    EXPECT_EQ(b.measure.FindDigitizer(KaDigiCapsDigital), b.digitizer);

    // Disabled: nothing reaches the controller.
    KaMeasureControl definition;
    definition.SetModeDefRekt(0, 0);
    b.measure.SetControl(definition, true);
    EXPECT_FALSE(b.digitizer->Measure(QPointF(10, 20), TarvoButtonMeasure));
    EXPECT_EQ(b.photo->CountMeasure(), 0);
    b.measure.EnableDigitizer();
    EXPECT_TRUE(b.digitizer->Measure(QPointF(10.25, 20.5), TarvoButtonMeasure));
    ASSERT_EQ(b.photo->CountMeasure(), 1);
    EXPECT_DOUBLE_EQ(b.photo->FirstMeasure()->x, 10.25);
    EXPECT_EQ(b.measure.NextPointNumber(1), 2u);

    // Keys of the button table step the number; others are the view's.
    EXPECT_TRUE(b.digitizer->Key(QPointF(), 'e'));
    EXPECT_EQ(b.measure.NextPointNumber(1), 10u);
    EXPECT_EQ(b.display.stepped, 1);
    EXPECT_FALSE(b.digitizer->Key(QPointF(), 'q'));
    EXPECT_TRUE(b.digitizer->Key(QPointF(), TarvoButtonCancel));
    EXPECT_EQ(b.photo->CountMeasure(), 1) << "a command measures nothing";

    // Driving to a point, and not to an empty one.
    CmdParam drive(1, KaPoint(33, 4.5, 6.5), 1);
    EXPECT_TRUE(b.digitizer->DigitizerCommand(KaDigiCmdDevice, &drive));
    ASSERT_EQ(b.display.drives.size(), 1u);
    EXPECT_EQ(b.display.drives[0], QPointF(4.5, 6.5));
    CmdParam empty(1, KaPoint(), 1);
    EXPECT_FALSE(b.digitizer->DigitizerCommand(KaDigiCmdDevice, &empty));

    // The image size as two measured corners.
    b.photo->DestroyMeasure();
    KaMeasureControl size;
    size.SetPreReseauSizeMode(1);
    b.measure.SetControl(size, true);
    EXPECT_TRUE(b.measure.MeasurePhotoSize(1));
    ASSERT_EQ(b.photo->CountMeasure(), 2);
    EXPECT_EQ(b.photo->LastMeasure()->x, 100);
    EXPECT_EQ(b.photo->LastMeasure()->y, 80);
    EXPECT_EQ(b.photo->GetDigitizerId(), KaDigitalDigitizerId);
}

TEST(CTarvoMeasure, KeepsSymbolsOfThePointsStillMeasuredAndAnswersItsDialogs) {
    Bench b;
    b.measure.EnableDigitizer();
    KaMeasureControl orient;
    orient.SetOrientMeasMode(0);
    b.measure.SetControl(orient, true);
    // Object points: image points numbered from the first free number.
    b.digitizer->Measure(QPointF(5, 6), TarvoButtonMeasure);
    b.digitizer->Measure(QPointF(7, 8), TarvoButtonMeasure);
    ASSERT_EQ(b.photo->CountImo(), 2);
    EXPECT_NE(b.photo->FindImo(2), nullptr);
    ASSERT_EQ(b.measure.Symbols(*b.photo).size(), 2u);
    delete b.photo->SubtractImo(1u);
    std::vector<TarvoOverlayPoint> const left = b.measure.Symbols(*b.photo);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, 2u);
    EXPECT_EQ(left[0].pixel, QPointF(7, 8));
    KaPoint digi;
    EXPECT_TRUE(b.measure.GetImoDrawItemSymbolAsDigiCoord(&digi, 2, b.photo));
    EXPECT_EQ(digi.x, 7);

    // A second measurement of the same number: the choice decides.
    int answer = 0;
    TarvoChoiceHook const previous =
        TarvoSetChoiceHook([&answer](QString const&, QStringList const& choices) { return choices.size() == 3 ? answer : -9; });
    KaPoint const a(4, 1, 1), c(4, 3, 3);
    EXPECT_EQ(b.measure.DlgDoubleMeasure(b.photo, &a, &c), KaDblMeasKeepOld);
    answer = 1;
    EXPECT_EQ(b.measure.DlgDoubleMeasure(b.photo, &a, &c), KaDblMeasReplace);
    answer = 2;
    EXPECT_EQ(b.measure.DlgDoubleMeasure(b.photo, &a, &c), KaDblMeasMean);
    answer = -1;
    EXPECT_EQ(b.measure.DlgDoubleMeasure(b.photo, &a, &c), KaDblMeasKeepOld) << "closed: the earlier stays";
    TarvoSetChoiceHook(previous);

    // Planes shown per photo, or for all.
    EXPECT_TRUE(b.measure.ArePlanesShown(1));
    b.measure.HideRektPlanes(1);
    EXPECT_FALSE(b.measure.ArePlanesShown(1));
    EXPECT_TRUE(b.measure.ArePlanesShown(2));
    b.measure.HideRektPlanes(0);
    b.measure.ShowRektPlanes(2);
    EXPECT_FALSE(b.measure.ArePlanesShown(1));
    EXPECT_TRUE(b.measure.ArePlanesShown(2));

    // A photo without a readable image is not valid for the rectification.
    b.measure.LoadAttrImage(1);
    EXPECT_FALSE(b.measure.IsAttrImageValid(1));
    EXPECT_FALSE(b.measure.IsAttrImageValid(7));
}

TEST(TarvoMeasureModes, PushOneControlAndGiveBackTheStateBeforeThem) {
    Bench b;
    int const controls = b.measure.KaMeasureControlStack::Count();
    EXPECT_FALSE(b.measure.IsDigitizerEnabled());
    {
        TarvoMeasureModes modes(b.measure, {});
        modes.Select(TarvoMeasureTool::DefinitionPoints);
        EXPECT_EQ(b.measure.GetMode(), KaMeasModeDefRekt);
        EXPECT_TRUE(b.measure.IsDigitizerEnabled());
        modes.SetPointNumber(5);
        EXPECT_EQ(b.measure.NextPointNumber(1), 5u);
        modes.Select(TarvoMeasureTool::RegionBounds);
        ASSERT_NE(modes.Cut(), nullptr);
        EXPECT_EQ(b.measure.GetMode(), KaMeasModeDefRektBounds);
        modes.Select(TarvoMeasureTool::Rectification);
        EXPECT_EQ(modes.Cut(), nullptr);
        EXPECT_EQ(b.measure.GetMode(), KaMeasModeRekt);
        EXPECT_EQ(b.measure.KaMeasureControlStack::Count(), controls + 1);
        EXPECT_EQ(b.measure.NextPointNumber(1), 0u) << "the rectification measurement numbers nothing";
        modes.Select(TarvoMeasureTool::None);
        EXPECT_EQ(b.measure.GetMode(), KaMeasModeNone);
        EXPECT_FALSE(b.measure.IsDigitizerEnabled());
        modes.Select(TarvoMeasureTool::ObjectPoints);
    }
    EXPECT_EQ(b.measure.KaMeasureControlStack::Count(), controls) << "the modes leave with their control";
    EXPECT_FALSE(b.measure.IsDigitizerEnabled());
}

TEST(TarvoCutTool, InsertsIntoTheNearestEdge) {
    std::vector<QPointF> const square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ(TarvoCutTool::InsertNumber(square, QPointF(5, -1)), 1u);
    EXPECT_EQ(TarvoCutTool::InsertNumber(square, QPointF(11, 5)), 2u);
    EXPECT_EQ(TarvoCutTool::InsertNumber(square, QPointF(-3, 4)), 4u) << "the closing edge: after the last";
    EXPECT_EQ(TarvoCutTool::InsertNumber({}, QPointF(1, 1)), 1u);
    EXPECT_EQ(TarvoCutTool::InsertNumber({{0, 0}, {4, 0}}, QPointF(-5, 0)), 2u) << "appended while not a polygon";
}

TEST(TarvoRectifyDialog, MovesPlanesLikeTheMosaic) {
    std::vector<TarvoPlaneRow> rows{{1, 1, "a"}, {1, 2, "b"}, {2, 1, "c"}};
    auto order = [&rows] {
        std::string s;
        for (TarvoPlaneRow const& r : rows)
            s += r.name;
        return s;
    };
    EXPECT_EQ(TarvoMovePlane(rows, 0, TarvoPlaneMove::Up), 2);
    EXPECT_EQ(order(), "bca");
    EXPECT_EQ(TarvoMovePlane(rows, 2, TarvoPlaneMove::Down), 0);
    EXPECT_EQ(order(), "abc");
    EXPECT_EQ(TarvoMovePlane(rows, 1, TarvoPlaneMove::Down), 2);
    EXPECT_EQ(order(), "acb");
    EXPECT_EQ(TarvoMovePlane(rows, 2, TarvoPlaneMove::Top), 0);
    EXPECT_EQ(order(), "bac");
    EXPECT_EQ(TarvoMovePlane(rows, 0, TarvoPlaneMove::Bottom), 2);
    EXPECT_EQ(order(), "acb");
    EXPECT_EQ(TarvoMovePlane(rows, 5, TarvoPlaneMove::Top), 5);
}

TEST(TarvoReseauWorkflow, PreTransformationOfAPictureWithRowsDownwardsIsMirrored) {
    // Two crosses of the scanned film: 11 at the upper left, 55 at the lower right.
    QPointF const a(129.67, 136.84), b(1203.79, 1194.43), A(-80, 80), B(80, -80);
    KaTrafo2d const t = TarvoReseauWorkflow::LeftHandedSimilarity(a, b, A, B);
    ASSERT_EQ(t.type, KaTrafo2DAffin);
    auto map = [&t](QPointF p) {
        double x = p.x(), y = p.y();
        t.Transform(&x, &y);
        return QPointF(x, y);
    };
    EXPECT_LT(QLineF(map(a), A).length(), 1e-9);
    EXPECT_LT(QLineF(map(b), B).length(), 1e-9);
    EXPECT_LT(t.p[1] * t.p[5] - t.p[2] * t.p[4], 0) << "a reflection";
    // Cross 12 to the right of 11 lands near its nominal place, not mirrored onto 21.
    EXPECT_LT(QLineF(map(QPointF(396.41, 135.01)), QPointF(-40, 80)).length(), 1.0);
    EXPECT_EQ(TarvoReseauWorkflow::LeftHandedSimilarity(a, a, A, B).type, KaTrafo2DNone);
}

// Measuring and rectifying in the main window of TarvisApp, driven by mouse
// events on the photo view: the reseau of the scanned film measured cross by
// cross (the bad cross removed), a valid region cut with the mouse, the
// measuring modes with their point numbers, the definition of a rectification
// from measured definition points against `tarvis define`, and the
// rectification dialog against `tarvis rectify`. Screenshots go to the build
// folder.

#include "CTARVOSYSRektApp.h"
#include "CTarvoMainFrame.h"
#include "DefineDialog.h"
#include "GuiTestUtil.h"
#include "MeasurePanels.h"
#include "Panels.h"
#include "PhotoView.h"
#include "ProjectCommands.h"
#include "RectifyCommand.h"
#include "RectifyDialog.h"
#include "TarvoMeasure.h"
#include "TarvoResources.h"

#include "model/KaPhoto.h"
#include "project/KaProject.h"
#include "rekt/KaRektTrafo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using namespace tarvis::test;

namespace {

std::string const kExamples = TARVIS_EXAMPLES_DIR;
fs::path const kScreenshots = TARVIS_SCREENSHOT_DIR;

// The scanned film and what belongs to it, in a folder of their own.
fs::path CopyFilm(fs::path const& folder) {
    CopyExamples(kExamples, folder,
                 {"film.pro", "film.jpg", "reseau_5x5.res", "film_crosses.imo", "film_targets.imo",
                  "aerial_targets.coo"});
    return folder / "film.pro";
}

// Numbered pixel positions on the scan: the crosses (cross 33 is the bad one)
// or the ground targets.
std::map<unsigned int, QPointF> ReadPixels(fs::path const& path) {
    std::map<unsigned int, QPointF> crosses;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == ';')
            continue;
        std::istringstream row(line);
        unsigned int id = 0;
        double x = 0, y = 0;
        if (row >> id >> x >> y)
            crosses[id] = QPointF(x, y);
    }
    return crosses;
}

// The program in English, as the screenshots of the README show it.
struct StartedApp {
    CTARVOSYSRektApp app;
    explicit StartedApp(std::string const& project) {
        {
            CTarvoUserSettings settings;
            settings.SetString(QStringLiteral("TarvoLanguage"), QStringLiteral("ENG"));
            settings.Sync();
        }
        app.SetProgramFolder(QString::fromStdString(TARVIS_LANG_DIR));
        TarvoCommandLine line;
        line.project = QString::fromStdString(project);
        line.quiet = true;
        app.SetCommandLine(line);
        started = app.InitInstance();
    }
    ~StartedApp() {
        if (started)
            app.ExitInstance();
    }
    CTarvoMainFrame& Frame() { return *app.GetMainFrame(); }
    TarvoPhotoView& View() { return *Frame().PhotoView(); }
    KaProject& Project() { return *app.GetKaProject(); }
    bool started = false;
};

QPoint ViewPos(TarvoPhotoView& view, QPointF const& pixel) { return view.Transform().ToView(pixel).toPoint(); }

// A click as a user makes it: on the view pixel nearest to the image position.
// Returns the image position the view reports for it.
QPointF Click(TarvoPhotoView& view, QPointF const& pixel, Qt::MouseButton button = Qt::LeftButton) {
    QPoint const at = ViewPos(view, pixel);
    QTest::mouseClick(&view, button, {}, at);
    return view.Transform().ToImage(QPointF(at));
}

QPointF ViewCentre(TarvoPhotoView& view) {
    return view.Transform().ToImage(QPointF(view.width() / 2.0, view.height() / 2.0));
}

void ZoomTo(TarvoPhotoView& view, int steps) {
    view.ZoomActual();
    for (int i = 0; i < steps; ++i)
        view.ZoomIn();
}

// A picture of a widget for people, in 256 colours to keep it small.
void Screenshot(QWidget& widget, char const* name) {
    fs::create_directories(kScreenshots);
    QCoreApplication::processEvents();
    QImage const image = widget.grab().toImage().convertToFormat(QImage::Format_Indexed8);
    EXPECT_TRUE(image.save(QString::fromStdString((kScreenshots / name).string())));
}

// The image coordinates of a pixel position on a photo.
QPointF ToImage(KaPhoto const& photo, QPointF const& pixel) {
    KaPoint p(1, pixel.x(), pixel.y());
    photo.ConvertBiko(&p, CB_PIXEL_TO_BIKO);
    return {p.x, p.y};
}

// The report of a command that succeeds.
std::string RunCommand(std::function<int(std::ostream&, std::ostream&)> const& command) {
    std::ostringstream out, err;
    int const code = command(out, err);
    EXPECT_EQ(code, 0) << err.str();
    return out.str();
}

// The film's interior orientation, as `tarvis reseau` makes it.
void Orient(fs::path const& project) {
    tarvis::ReseauOptions reseau;
    reseau.project = project.string();
    reseau.photo = 1;
    reseau.crosses = (project.parent_path() / "film_crosses.imo").string();
    reseau.type = "affine";
    reseau.limit = 0.0;
    RunCommand([&](std::ostream& out, std::ostream& err) { return tarvis::RunReseau(reseau, out, err); });
}

// The film oriented and rectified from the ground targets, as `tarvis reseau`
// and `tarvis define` make them.
void OrientAndDefine(fs::path const& project) {
    Orient(project);
    tarvis::DefineOptions define;
    define.project = project.string();
    define.photo = 1;
    define.imagePoints = (project.parent_path() / "film_targets.imo").string();
    define.control = (project.parent_path() / "aerial_targets.coo").string();
    define.region = "265,367,1068,964";
    define.name = "Ground";
    RunCommand([&](std::ostream& out, std::ostream& err) { return tarvis::RunDefine(define, out, err); });
}

// The film oriented and with its rectification "Ground", open in the window.
struct OrientedFilm {
    FreshSettings fresh;
    TempFolder work;
    fs::path project = CopyFilm(work.path);
    std::unique_ptr<StartedApp> started;
    OrientedFilm() {
        OrientAndDefine(project);
        started = std::make_unique<StartedApp>(project.string());
    }
};

} // namespace

TEST(TarvisAppMeasure, MeasuresTheReseauOfTheScannedFilmWithTheMouse) {
    FreshSettings fresh;
    TempFolder work;
    fs::path const project = CopyFilm(work.path);
    std::map<unsigned int, QPointF> const crosses = ReadPixels(work.path / "film_crosses.imo");
    ASSERT_EQ(crosses.size(), 25u);
    StartedApp started(project.string());
    ASSERT_TRUE(started.started);
    CTarvoMainFrame& frame = started.Frame();
    TarvoPhotoView& view = started.View();
    ASSERT_EQ(frame.CurrentPhoto(), 1u);
    KaPhoto* photo = started.Project().FindPhoto(1);

    // Choosing the photo and its reseau.
    EXPECT_TRUE(frame.OnCommand(ID_MEASURE_RESEAU));
    TarvoReseauWorkflow* reseau = frame.ReseauWorkflow();
    ASSERT_NE(reseau, nullptr);
    TarvoReseauPanel* panel = frame.ReseauPanel();
    EXPECT_EQ(reseau->GetReseauMeasureStep(), KaReseauStepSelect);
    EXPECT_TRUE(reseau->IsValidReseaufile());
    EXPECT_EQ(panel->PhotoChoice()->currentData().toUInt(), 1u);
    unsigned int const cross1 = reseau->GetCross1(), cross2 = reseau->GetCross2();
    ASSERT_TRUE(crosses.count(cross1) && crosses.count(cross2));

    // The pre-measurement: the first cross, the image size by itself, the second cross.
    QTest::mouseClick(panel->NextButton(), Qt::LeftButton);
    ASSERT_EQ(reseau->GetReseauMeasureStep(), KaReseauStepPreMeasure);
    EXPECT_EQ(reseau->NextTarget().number, cross1);
    EXPECT_TRUE(panel->Prompt()->text().contains(QString::number(cross1)));
    ZoomTo(view, 9);
    view.CenterOn(crosses.at(cross1));
    Click(view, crosses.at(cross1));
    EXPECT_EQ(reseau->GetPreReseauMeasureStep(), KaPreStepCross2);
    EXPECT_EQ(photo->GetDigiRegion().Width(), 1334);
    EXPECT_EQ(photo->GetDigiRegion().Height(), 1332);
    EXPECT_EQ(reseau->NextTarget().number, cross2);
    view.CenterOn(crosses.at(cross2));
    Click(view, crosses.at(cross2));
    ASSERT_EQ(reseau->GetReseauMeasureStep(), KaReseauStepMeasure);
    panel->TrafoChoice()->setCurrentIndex(2); // affine
    Screenshot(frame, "reseau-1-premeasured.png");

    // Cross by cross: the view is centred on the predicted position, which lies
    // near the cross; the click measures the cross there.
    int measured = 2;
    for (TarvoReseauTarget target = reseau->NextTarget(); target.kind == TarvoReseauTarget::Cross;
         target = reseau->NextTarget()) {
        ASSERT_TRUE(target.predicted);
        QPointF const truth = crosses.at(target.number);
        EXPECT_LT(QLineF(target.pixel, truth).length(), target.number == 33 ? 5.0 : 2.5) << target.number;
        EXPECT_LT(QLineF(ViewCentre(view), target.pixel).length(), 0.5) << target.number;
        Click(view, truth);
        ASSERT_NE(photo->FindMeasure(target.number), nullptr) << target.number;
        EXPECT_EQ(photo->CountMeasure(), ++measured);
        if (measured == 14) {
            view.ZoomToFit();
            Screenshot(frame, "reseau-2-measuring.png");
            ZoomTo(view, 9);
            view.CenterOn(reseau->NextTarget().pixel);
        }
    }
    EXPECT_EQ(measured, 25);
    EXPECT_EQ(panel->Residuals()->rowCount(), 25);
    EXPECT_EQ(reseau->GetMaxError(), 33u);
    view.ZoomToFit();
    Screenshot(frame, "reseau-3-all-crosses.png");

    // The bad cross goes; the others stay.
    QTest::mouseClick(panel->RemoveWorstButton(), Qt::LeftButton);
    EXPECT_EQ(photo->CountMeasure(), 24);
    EXPECT_EQ(photo->FindMeasure(33), nullptr);
    EXPECT_EQ(panel->Residuals()->rowCount(), 24);
    QTest::mouseClick(panel->RemoveWorstButton(), Qt::LeftButton);
    EXPECT_EQ(photo->CountMeasure(), 24) << "no other cross is bad";

    QTest::mouseClick(panel->FinishButton(), Qt::LeftButton);
    EXPECT_EQ(reseau->GetReseauMeasureStep(), KaReseauStepSelect);
    EXPECT_EQ(photo->GetReseauMainTrafo().GetType(), KaTrafo2DAffin);
    EXPECT_NE(photo->GetReseauPreTrafo().GetType(), KaTrafo2DNone);
    EXPECT_EQ(photo->CountMeasure(), 0);
    EXPECT_TRUE(photo->IsActive());
    Click(view, crosses.at(22));
    EXPECT_EQ(photo->CountMeasure(), 0) << "choosing the next photo measures nothing";

    // Against `tarvis reseau` on the same crosses: the same interior
    // orientation to a hundredth of a millimetre, the bad cross far off.
    TempFolder cli;
    fs::path const cliProject = CopyFilm(cli.path);
    tarvis::ReseauOptions options;
    options.project = cliProject.string();
    options.photo = 1;
    options.crosses = (cli.path / "film_crosses.imo").string();
    options.type = "affine";
    options.limit = 0.0;
    RunCommand([&](std::ostream& out, std::ostream& err) { return tarvis::RunReseau(options, out, err); });
    KaProject reference;
    ASSERT_TRUE(reference.Read(cliProject.c_str()));
    KaPhoto const* expected = reference.FindPhoto(1);
    ASSERT_NE(expected, nullptr);
    for (auto const& [id, pixel] : crosses) {
        QPointF const mine = ToImage(*photo, pixel), theirs = ToImage(*expected, pixel);
        EXPECT_LT(QLineF(mine, theirs).length(), 0.01) << "cross " << id;
    }

    EXPECT_TRUE(frame.DoSave(false));
    KaProject saved;
    ASSERT_TRUE(saved.Read(project.c_str()));
    EXPECT_EQ(saved.FindPhoto(1)->GetReseauMainTrafo().GetType(), KaTrafo2DAffin);
    frame.EndReseauMeasurement();
    EXPECT_EQ(frame.ReseauWorkflow(), nullptr);
    EXPECT_EQ(started.app.GetKaMeasure()->GetControl()->mode, KaMeasModeNone) << "its control is gone";
}

TEST(TarvisAppMeasure, CutsARegionWithTheMouse) {
    OrientedFilm film;
    StartedApp& started = *film.started;
    fs::path const& project = film.project;
    ASSERT_TRUE(started.started);
    CTarvoMainFrame& frame = started.Frame();
    TarvoPhotoView& view = started.View();
    KaPhoto* photo = started.Project().FindPhoto(1);
    ASSERT_NE(photo->FirstRektTrafo(), nullptr);

    EXPECT_TRUE(frame.OnCommand(ID_MODE_BOUNDS));
    TarvoCutTool* cut = frame.MeasureModes()->Cut();
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->GetPhoto(), photo);
    KaRektTrafo* trafo = cut->GetTrafo();
    ASSERT_EQ(trafo, photo->FirstRektTrafo());
    EXPECT_EQ(started.app.GetKaMeasure()->GetControl()->mode, KaMeasModeDefRektBounds);
    TarvoRegionPanel* panel = frame.RegionPanel();

    // A new region of four corners.
    QTest::mouseClick(panel->ClearButton(), Qt::LeftButton);
    EXPECT_EQ(trafo->GetRegion().GetPointList().Count(), 0);
    ZoomTo(view, 0);
    view.ZoomOut();
    view.CenterOn(QPointF(660, 660));
    std::vector<QPointF> clicked;
    for (QPointF const corner : {QPointF(300, 400), QPointF(1000, 380), QPointF(1020, 950), QPointF(320, 930)})
        clicked.push_back(Click(view, corner));
    KaPointList const& region = trafo->GetRegion().GetPointList();
    ASSERT_EQ(region.Count(), 4);
    auto vertex = [&](unsigned int id) {
        KaPoint const* p = region.Find(id, 0, nullptr);
        return p ? QPointF(p->x, p->y) : QPointF(-1e9, -1e9);
    };
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_LT(QLineF(vertex(i + 1), ToImage(*photo, clicked[i])).length(), 1e-9) << "vertex " << i + 1;

    // A click near the edge from 2 to 3 inserts a vertex there.
    QPointF const inserted = Click(view, QPointF(1030, 660));
    ASSERT_EQ(region.Count(), 5);
    EXPECT_LT(QLineF(vertex(3), ToImage(*photo, inserted)).length(), 1e-9);
    EXPECT_LT(QLineF(vertex(4), ToImage(*photo, clicked[2])).length(), 1e-9);

    // Dragging vertex 1 moves it.
    QPoint const from = ViewPos(view, clicked[0]), to = ViewPos(view, QPointF(260, 360));
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    QTest::mouseMove(&view, (from + to) / 2);
    QTest::mouseMove(&view, to);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
    ASSERT_EQ(region.Count(), 5);
    EXPECT_LT(QLineF(vertex(1), ToImage(*photo, view.Transform().ToImage(QPointF(to)))).length(), 1e-9);

    // A right click on vertex 3 deletes it.
    Click(view, inserted, Qt::RightButton);
    ASSERT_EQ(region.Count(), 4);
    EXPECT_LT(QLineF(vertex(3), ToImage(*photo, clicked[2])).length(), 1e-9);
    view.ZoomToFit();
    Screenshot(frame, "region-cut.png");

    // Duplicating and deleting transforms.
    QTest::mouseClick(panel->DuplicateButton(), Qt::LeftButton);
    EXPECT_EQ(photo->GetRektList().Count(), 2);
    EXPECT_EQ(cut->GetTrafo()->GetRegion().GetPointList().Count(), 4);
    QTest::mouseClick(panel->DeleteTrafoButton(), Qt::LeftButton);
    EXPECT_EQ(photo->GetRektList().Count(), 1);
    EXPECT_EQ(cut->GetTrafo(), trafo);
    // The region from the definition points.
    QTest::mouseClick(panel->FromDefinitionButton(), Qt::LeftButton);
    EXPECT_EQ(region.Count(), trafo->GetMeasPoints().GetPointList().Count());

    // What was cut is what is saved.
    std::vector<QPointF> expected;
    for (KaPoint const* p = region.First(); p; p = p->Next())
        expected.emplace_back(p->x, p->y);
    EXPECT_TRUE(frame.DoSave(false));
    KaProject saved;
    ASSERT_TRUE(saved.Read(project.c_str()));
    KaPointList const& stored = saved.FindPhoto(1)->FirstRektTrafo()->GetRegion().GetPointList();
    ASSERT_EQ(stored.Count(), static_cast<int>(expected.size()));
    int i = 0;
    for (KaPoint const* p = stored.First(); p; p = p->Next(), ++i)
        EXPECT_LT(QLineF(QPointF(p->x, p->y), expected[static_cast<std::size_t>(i)]).length(), 1e-9);
}

TEST(TarvisAppMeasure, MeasuringModesNumberTheirPoints) {
    OrientedFilm film;
    StartedApp& started = *film.started;
    ASSERT_TRUE(started.started);
    CTarvoMainFrame& frame = started.Frame();
    TarvoPhotoView& view = started.View();
    KaPhoto* photo = started.Project().FindPhoto(1);
    photo->DestroyMeasure();

    // Not measuring: a click measures nothing.
    Click(view, QPointF(600, 600));
    EXPECT_EQ(photo->CountMeasure(), 0);

    // Definition points, numbered from the photo; the number steps with the keys.
    frame.OnCommand(ID_MODE_DEFINITION);
    EXPECT_TRUE(view.IsCursorVisible());
    EXPECT_EQ(frame.PointNumberBox()->value(), 1);
    Click(view, QPointF(600, 600));
    ASSERT_NE(photo->FindMeasure(1), nullptr);
    EXPECT_EQ(frame.PointNumberBox()->value(), 2);
    frame.OnCommand(ID_POINT_UP);
    EXPECT_EQ(frame.PointNumberBox()->value(), 3);
    QTest::keyClicks(&view, "e"); // +10: up to the next ten
    EXPECT_EQ(frame.PointNumberBox()->value(), 10);
    QTest::keyClicks(&view, "b"); // -10
    EXPECT_EQ(frame.PointNumberBox()->value(), 1);
    frame.PointNumberBox()->setValue(7);
    // The sub-pixel cursor: placed by the mouse, nudged by tenths, measured by Space.
    QTest::mouseMove(&view, ViewPos(view, QPointF(700, 500)));
    QPointF const cursor = view.CursorPixel();
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Space);
    KaPoint const* seventh = photo->FindMeasure(7);
    ASSERT_NE(seventh, nullptr);
    EXPECT_LT(QLineF(QPointF(seventh->x, seventh->y), ToImage(*photo, cursor + QPointF(0.1, 0))).length(), 1e-9);

    // Measuring number 1 again asks; the mean is taken here.
    {
        std::vector<QString> asked;
        TarvoChoiceHook const previous = TarvoSetChoiceHook([&asked](QString const& text, QStringList const&) {
            asked.push_back(text);
            return 2;
        });
        KaPoint const first = *photo->FindMeasure(1);
        frame.PointNumberBox()->setValue(1);
        QPointF const second = Click(view, QPointF(610, 600));
        TarvoSetChoiceHook(previous);
        ASSERT_EQ(asked.size(), 1u);
        KaPoint const* mean = photo->FindMeasure(1);
        QPointF const now = ToImage(*photo, second);
        EXPECT_NEAR(mean->x, (first.x + now.x()) / 2, 1e-6);
        EXPECT_NEAR(mean->y, (first.y + now.y()) / 2, 1e-6);
    }

    // Object points go to the photo's image points.
    int const imos = photo->CountImo();
    frame.OnCommand(ID_MODE_OBJECT);
    Click(view, QPointF(500, 700));
    EXPECT_EQ(photo->CountImo(), imos + 1);

    // The rectification measurement: the point in object space in the status bar.
    frame.OnCommand(ID_MODE_REKT);
    Click(view, QPointF(660, 660));
    EXPECT_TRUE(frame.statusBar()->currentMessage().contains(QStringLiteral("X "))) << frame.statusBar()->currentMessage().toStdString();
    EXPECT_NE(photo->FindMeasure(0xFFFFFFFFu), nullptr);

    // An inactive photo takes no definition points: the controller says why.
    frame.OnCommand(ID_MODE_DEFINITION);
    MessageCatcher messages;
    photo->SetActiveFlag(1);
    int const before = photo->CountMeasure();
    CTarvoMeasure* measure = started.app.GetTarvoMeasure();
    int const beeps = measure->BeepCount();
    Click(view, QPointF(600, 650));
    EXPECT_EQ(photo->CountMeasure(), before);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], CTarvoResources::Format(IDS_MEAS_ERR_INACTIVE, 1));
    EXPECT_EQ(measure->BeepCount(), beeps + 1);

    frame.OnCommand(ID_MODE_NONE);
    EXPECT_FALSE(view.IsCursorVisible());
    EXPECT_EQ(measure->GetControl()->mode, KaMeasModeNone);
    EXPECT_FALSE(measure->IsDigitizerEnabled());
}

TEST(TarvisAppMeasure, DefinesARectificationFromMeasuredDefinitionPoints) {
    FreshSettings fresh;
    TempFolder work;
    fs::path const project = CopyFilm(work.path);
    Orient(project);
    std::map<unsigned int, QPointF> const targets = ReadPixels(work.path / "film_targets.imo");
    ASSERT_EQ(targets.size(), 6u);
    StartedApp started(project.string());
    ASSERT_TRUE(started.started);
    CTarvoMainFrame& frame = started.Frame();
    TarvoPhotoView& view = started.View();
    KaPhoto* photo = started.Project().FindPhoto(1);
    ASSERT_EQ(photo->FirstRektTrafo(), nullptr);
    ASSERT_NE(frame.GetCommandAction(ID_MEASURE_DEFINE), nullptr);

    // The ground targets measured as definition points, numbered as in the
    // control point file.
    frame.OnCommand(ID_MODE_DEFINITION);
    ZoomTo(view, 3);
    auto measure = [&](unsigned int id) {
        frame.PointNumberBox()->setValue(static_cast<int>(id));
        view.CenterOn(targets.at(id));
        Click(view, targets.at(id));
        ASSERT_NE(photo->FindMeasure(id), nullptr) << id;
    };
    for (unsigned int id : {1u, 2u, 3u})
        measure(id);
    std::string const control = (work.path / "aerial_targets.coo").string();

    // Three points do not determine a projective transform: the dialog says so
    // and stores nothing; they do determine an affine one.
    {
        std::unique_ptr<TarvoDefineDialog> dialog = frame.MakeDefineDialog();
        EXPECT_TRUE(dialog->Measurements()->isChecked());
        EXPECT_TRUE(dialog->Measurements()->text().contains(QStringLiteral("(3)")));
        EXPECT_FALSE(dialog->ImagePoints()->isEnabled());
        EXPECT_FALSE(dialog->ComputeButton()->isEnabled()) << "no control points yet";
        dialog->Control()->setText(QString::fromStdString(control));
        QTest::mouseClick(dialog->ComputeButton(), Qt::LeftButton);
        EXPECT_FALSE(dialog->OkButton()->isEnabled());
        EXPECT_EQ(dialog->Residuals()->rowCount(), 0);
        EXPECT_EQ(dialog->Summary()->text(), CTarvoResources::LoadString(IDS_DEF_FAILED));
        EXPECT_TRUE(dialog->Messages()->toPlainText().contains(
            QStringLiteral("3 paired point(s), a projective transformation needs 4")))
            << dialog->Messages()->toPlainText().toStdString();
        EXPECT_EQ(dialog->Store(), nullptr);
        EXPECT_EQ(photo->GetRektList().Count(), 0);
        dialog->Type()->setCurrentIndex(dialog->Type()->findData(QStringLiteral("affine")));
        EXPECT_TRUE(dialog->Compute()) << dialog->Messages()->toPlainText().toStdString();
        EXPECT_EQ(dialog->Residuals()->rowCount(), 3);
        // Changing what goes in drops the result until it is computed again.
        dialog->Reject()->setChecked(true);
        EXPECT_FALSE(dialog->OkButton()->isEnabled());
        EXPECT_EQ(dialog->Store(), nullptr);
        EXPECT_EQ(photo->GetRektList().Count(), 0);
    }

    // All six, and an image point without control point.
    for (unsigned int id : {4u, 5u, 6u})
        measure(id);
    frame.OnCommand(ID_MODE_NONE);
    photo->AddImo(KaPoint(7, -20.0, 15.0), CB_NONE);
    started.Project().SetDirty(false);
    std::unique_ptr<TarvoDefineDialog> dialog = frame.MakeDefineDialog();
    EXPECT_TRUE(dialog->Measurements()->text().contains(QStringLiteral("(6)")));
    EXPECT_TRUE(dialog->ImagePoints()->text().contains(QStringLiteral("(1)")));
    dialog->ImagePoints()->setChecked(true);
    dialog->Control()->setText(QString::fromStdString(control));
    EXPECT_EQ(dialog->Type()->currentData().toString(), QStringLiteral("projective"));
    dialog->Name()->setText(QStringLiteral("Ground"));
    QTest::mouseClick(dialog->ComputeButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog->OkButton()->isEnabled()) << dialog->Messages()->toPlainText().toStdString();
    ASSERT_EQ(dialog->Residuals()->rowCount(), 7);
    EXPECT_EQ(dialog->Residuals()->item(6, 0)->text(), QStringLiteral("7"));
    EXPECT_EQ(dialog->Residuals()->item(6, 4)->text(), CTarvoResources::LoadString(IDS_DEF_UNPAIRED));
    // The clicks hit the targets' pixels, so the fit is the one of the README's
    // `tarvis define` example.
    EXPECT_TRUE(dialog->Summary()->text().contains(QStringLiteral("total 0.0768 object units over 6 points")))
        << dialog->Summary()->text().toStdString();
    EXPECT_TRUE(dialog->Messages()->toPlainText().contains(QStringLiteral("Plane: the control points' heights")));
    dialog->resize(640, 820);
    dialog->show();
    Screenshot(*dialog, "define-dialog.png");
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    // Stored on the photo, shown in the view and the tree; the project changed.
    ASSERT_EQ(photo->GetRektList().Count(), 1);
    KaRektTrafo const* trafo = photo->FirstRektTrafo();
    EXPECT_EQ(trafo->GetId(), 1u);
    EXPECT_STREQ(trafo->GetName().chars(), "Ground");
    EXPECT_TRUE(trafo->IsActive());
    EXPECT_EQ(trafo->GetRegion().Count(), 6) << "the path through the definition points";
    EXPECT_TRUE(started.Project().IsDirty());
    EXPECT_TRUE(frame.isWindowModified());
    auto const& regions = view.Overlay().regions;
    EXPECT_TRUE(std::any_of(regions.begin(), regions.end(), [](TarvoOverlayRegion const& r) { return r.rektId == 1; }));
    EXPECT_FALSE(frame.ProjectTree()->findItems(QStringLiteral("\"Ground\""), Qt::MatchContains | Qt::MatchRecursive).isEmpty());
    view.ZoomToFit();
    Screenshot(frame, "defined.png");

    // `tarvis define` on the same points in image coordinates: the same transform.
    fs::path const points = work.path / "window_points.imo";
    {
        std::ofstream out(points);
        for (KaPoint const* p = photo->FirstMeasure(); p; p = p->Next())
            out << fmt::format("{} {:.17g} {:.17g}\n", p->GetId(), p->x, p->y);
        for (KaPoint const* p = photo->FirstImo(); p; p = p->Next())
            out << fmt::format("{} {:.17g} {:.17g}\n", p->GetId(), p->x, p->y);
    }
    tarvis::DefineOptions options;
    options.project = project.string();
    options.photo = 1;
    options.imagePoints = points.string();
    options.pointsIn = "image";
    options.control = control;
    options.dryRun = true;
    options.json = true;
    nlohmann::json const cli = nlohmann::json::parse(
        RunCommand([&](std::ostream& out, std::ostream& err) { return tarvis::RunDefine(options, out, err); }));
    auto expectMatrix = [](KaMatrix const& mine, nlohmann::json const& theirs) {
        ASSERT_EQ(theirs.size(), static_cast<std::size_t>(mine.GetLines()));
        for (int i = 1; i <= mine.GetLines(); ++i)
            for (int j = 1; j <= mine.GetSpalten(); ++j) {
                double const expected = theirs[i - 1][j - 1].get<double>();
                EXPECT_NEAR(mine.GetElem(i, j), expected, 1e-9 * std::max(1.0, std::fabs(expected)))
                    << i << "," << j;
            }
    };
    expectMatrix(trafo->GetRektMat(), cli.at("matrix"));
    expectMatrix(trafo->GetTransMat(), cli.at("placement"));
    EXPECT_EQ(cli.at("fit").at("points").size(), 7u);
    EXPECT_EQ(trafo->GetMeasPoints().Count(), 6);
    EXPECT_EQ(trafo->GetDefPoints().Count(), 6);
}

TEST(TarvisAppMeasure, RectificationDialogWritesWhatTarvisRectifyWrites) {
    OrientedFilm film;
    StartedApp& started = *film.started;
    fs::path const& work = film.work.path;
    ASSERT_TRUE(started.started);
    CTarvoMainFrame& frame = started.Frame();

    // The command line on a copy of the same project.
    fs::path const cliProject = work / "cli.pro";
    fs::copy_file(film.project, cliProject);
    tarvis::RectifyOptions options;
    options.project = cliProject.string();
    options.photo = 1;
    options.pixelSize = 0.5;
    options.output = (work / "cli.tif").string();
    options.noSave = true;
    RunCommand([&](std::ostream& out, std::ostream& err) { return tarvis::RunRectify(options, out, err); });

    std::unique_ptr<TarvoRectifyDialog> dialog = frame.MakeRectifyDialog();
    ASSERT_EQ(dialog->Planes()->topLevelItemCount(), 1);
    EXPECT_TRUE(dialog->RectifyButton()->isEnabled());
    dialog->PixelSizeChoice()->setChecked(true);
    dialog->PixelSize()->setValue(0.5);
    dialog->show();
    Screenshot(*dialog, "rectify-dialog.png");

    // A cancelled run writes nothing and records nothing.
    fs::path const output = work / "window.tif";
    dialog->Output()->setText(QString::fromStdString(output.string()));
    int const orthos = started.Project().GetOrthoPhotoList().Count();
    QTimer::singleShot(0, dialog->CancelButton(), [&dialog] { dialog->CancelButton()->click(); });
    EXPECT_FALSE(dialog->Run().ok);
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(started.Project().GetOrthoPhotoList().Count(), orthos);

    QTest::mouseClick(dialog->RectifyButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog->Result().ok) << dialog->Result().error;
    Screenshot(frame, "rectified.png");
    EXPECT_EQ(ReadAll(output), ReadAll(work / "cli.tif"));
    EXPECT_EQ(ReadAll(work / "window.tfw"), ReadAll(work / "cli.tfw"));
    EXPECT_EQ(started.Project().GetOrthoPhotoList().Count(), orthos + 1);
    EXPECT_EQ(frame.ShownOrthophoto(), QString::fromStdString(output.string()));
    EXPECT_TRUE(frame.LogPanel()->toPlainText().contains(QStringLiteral("window.tif")));
    EXPECT_TRUE(started.Project().IsDirty());
    // The selection the run made is undone.
    EXPECT_FALSE(started.Project().FindPhoto(1)->IsFlagSet(PointFlagGuiCheckActive));

    // Over the orthophoto the status bar gives object coordinates, as the world
    // file places the pixels (the view's pixel (x, y) is a position from the
    // raster's top-left corner; the world file names the first pixel's centre).
    unsigned int const orthoId = started.Project().GetOrthoPhotoList().Last()->GetId();
    EXPECT_EQ(frame.ShownOrthophotoId(), orthoId);
    std::vector<double> world;
    {
        std::ifstream in(work / "window.tfw");
        for (double v = 0; in >> v;)
            world.push_back(v);
    }
    ASSERT_EQ(world.size(), 6u);
    auto expectObjectAt = [&](double column, double row) {
        emit started.View().pixelHovered(QPointF(column + 0.5, row + 0.5));
        double const x = world[4] + column * world[0] + row * world[2];
        double const y = world[5] + column * world[1] + row * world[3];
        QString const text = frame.PositionText();
        EXPECT_TRUE(text.contains(QStringLiteral("X %1, Y %2").arg(x, 0, 'f', 3).arg(y, 0, 'f', 3)))
            << text.toStdString();
    };
    expectObjectAt(100, 50);
    expectObjectAt(400, 300);
    // Outside the raster only the pixel.
    emit started.View().pixelHovered(QPointF(-5.0, 10.0));
    EXPECT_FALSE(frame.PositionText().contains(QStringLiteral("X "))) << frame.PositionText().toStdString();

    // Chosen in the tree after a photo, the orthophoto is shown again; a record
    // whose raster is gone says so.
    frame.ShowPhoto(1, nullptr);
    EXPECT_TRUE(frame.ShownOrthophoto().isEmpty());
    for (QTreeWidgetItemIterator it(frame.ProjectTree()); *it; ++it)
        if ((*it)->data(0, Qt::UserRole + 2).toUInt() == orthoId)
            frame.ProjectTree()->setCurrentItem(*it);
    EXPECT_EQ(frame.ShownOrthophoto(), QString::fromStdString(output.string()));
    EXPECT_EQ(frame.ShownOrthophotoId(), orthoId);
    expectObjectAt(100, 50);

    // Clicks on it measure object points, each with its distance from the one
    // before, in the status bar and the log.
    auto objectOf = [&](QPointF const& p) {
        return QPointF(world[4] + (p.x() - 0.5) * world[0] + (p.y() - 0.5) * world[2],
                       world[5] + (p.x() - 0.5) * world[1] + (p.y() - 0.5) * world[3]);
    };
    QPointF const a = objectOf(Click(started.View(), QPointF(100.5, 50.5)));
    QPointF const b = objectOf(Click(started.View(), QPointF(400.5, 300.5)));
    QString const said = frame.statusBar()->currentMessage();
    EXPECT_TRUE(said.contains(QStringLiteral("X %1, Y %2").arg(b.x(), 0, 'f', 3).arg(b.y(), 0, 'f', 3)))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QString::number(std::hypot(b.x() - a.x(), b.y() - a.y()), 'f', 3)))
        << said.toStdString();
    EXPECT_TRUE(frame.LogPanel()->toPlainText().contains(
        QStringLiteral("X %1, Y %2").arg(a.x(), 0, 'f', 3).arg(a.y(), 0, 'f', 3)));
    EXPECT_FALSE(frame.MeasureOnOrthophoto(QPointF(-5.0, 10.0))) << "outside the raster";

    fs::remove(output);
    std::string error;
    EXPECT_FALSE(frame.ShowProjectOrthophoto(orthoId, &error));
    EXPECT_NE(error.find("not found"), std::string::npos) << error;
}

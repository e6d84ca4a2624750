// The main window of TarvisApp on the sample projects: the tree, the photo with
// its overlay, zooming and panning, the file commands with the unsaved-changes
// question, the language menu and the window's placement; a screenshot for a
// person to look at; and the program itself with --screenshot.

#include "CTARVOSYSRektApp.h"
#include "CTarvoMainFrame.h"
#include "Panels.h"
#include "PhotoView.h"
#include "GuiTestUtil.h"
#include "TarvoResources.h"

#include "model/KaPhoto.h"
#include "project/KaProject.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace tarvis::test;

namespace {

// Build-time folders: the language files for the application, and the sample projects with their
// images.
std::string const kLangDir = TARVIS_LANG_DIR;
std::string const kExamples = TARVIS_EXAMPLES_DIR;

// The sample facade project and its images in a folder of their own.
fs::path CopyFacade(fs::path const& folder) {
    // The copy lets tests save, change or extend the project without touching the samples.
    CopyExamples(kExamples, folder, {"facade.pro", "facade_left.jpg", "facade_right.jpg", "Tarvis.cam", "Tarvis.dres"});
    return folder / "facade.pro";
}

// Starts the application from a command line, as the program does; started holds InitInstance's
// result.
struct StartedApp {
    CTARVOSYSRektApp app;
    explicit StartedApp(std::string const& project = {}, std::optional<unsigned int> photo = {}) {
        app.SetProgramFolder(QString::fromStdString(kLangDir));
        TarvoCommandLine line;
        line.project = QString::fromStdString(project);
        line.photo = photo;
        line.quiet = true;
        app.SetCommandLine(line);
        // SetProgramFolder and SetCommandLine come first, so the start-up sees the language folder
        // and the project.
        started = app.InitInstance();
    }
    ~StartedApp() {
        // ExitInstance runs only after a successful start. A test that ends the instance itself
        // clears started, so it does not run twice.
        if (started)
            app.ExitInstance();
    }
    // Valid only while the application is started.
    CTarvoMainFrame& Frame() { return *app.GetMainFrame(); }
    bool started = false;
};

int RunProgram(std::string const& args, std::string* err, fs::path const& config) {
    fs::path const errFile = config / "stderr.txt";
    // A separate XDG_CONFIG_HOME keeps the program's settings in the given folder, and the
    // offscreen platform lets it run without a display. Standard output is discarded and standard
    // error goes to a file in the folder, which is read back into err.
    std::string const command = "XDG_CONFIG_HOME='" + config.string() + "' QT_QPA_PLATFORM=offscreen '" +
                                TARVISAPP_EXE + "' " + args + " >/dev/null 2>'" + errFile.string() + "'";
    int const status = std::system(command.c_str());
    *err = ReadAll(errFile);
    // The exit code, or -1 when the process did not end normally, for example when a signal
    // stopped it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(TarvisAppWindow, ShowsTheSampleProjectAndWritesAScreenshot) {
    FreshSettings fresh;
    StartedApp started(kExamples + "/facade.pro", 1u);
    ASSERT_TRUE(started.started);
    EXPECT_TRUE(started.app.StartupErrors().empty());
    CTarvoMainFrame& frame = started.Frame();
    // "[*]" is Qt's place for the modified mark, which appears only while isWindowModified is
    // true.
    EXPECT_EQ(frame.windowTitle(), "facade.pro[*] - TARVOSYS 10");
    EXPECT_FALSE(frame.isWindowModified());

    // The tree: four groups, the photos with their details.
    TarvoProjectTreePanel* tree = frame.ProjectTree();
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Bilder (2)");
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "Bild 1 facade_left.jpg – Facade from the left");
    // Each photo item has at least six detail rows below it.
    EXPECT_GE(tree->topLevelItem(0)->child(0)->childCount(), 6);
    // The photo given on the command line is the one selected at start.
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0)->child(0));
    EXPECT_EQ(frame.ReadErrors()->topLevelItemCount(), 0);

    // The photo with its valid region and definition points.
    TarvoPhotoView* view = frame.PhotoView();
    EXPECT_EQ(frame.CurrentPhoto(), 1u);
    ASSERT_TRUE(view->Image());
    EXPECT_EQ(view->Image()->BaseSize(), QSize(1600, 1200));
    EXPECT_EQ(view->Overlay().regions.size(), 1u);
    // 13 definition points and the four corner crosses of the camera's reseau.
    EXPECT_EQ(view->Overlay().points.size(), 17u);
    EXPECT_TRUE(view->Message().isEmpty());
    // The log panel tells what was read.
    QString const log = frame.LogPanel()->toPlainText();
    EXPECT_TRUE(log.contains("facade.pro: 2 photo(s), 0 read error(s)")) << log.toStdString();
    EXPECT_TRUE(log.contains("Photo 1: " + QString::fromStdString(kExamples) + "/facade_left.jpg, 1600 x 1200 pixels"))
        << log.toStdString();

    // A screenshot in the build folder, for a person to look at.
    fs::create_directories("screenshots");
    std::string error;
    ASSERT_TRUE(started.app.WriteScreenshot("screenshots/TarvisAppWindow.png", &error)) << error;
    QImage const shot("screenshots/TarvisAppWindow.png");
    ASSERT_FALSE(shot.isNull());
    // The shot has the frame's size, so the whole window was captured.
    EXPECT_EQ(shot.size(), frame.size());
    // Drawn from the overview that fits the zoom: the half-size one at about 37 %.
    EXPECT_EQ(view->LastLevel(), view->Image()->LevelFor(view->Transform().Zoom()));
    EXPECT_GT(view->LastLevel(), 0);

    // Choosing the other photo in the tree shows it.
    tree->setCurrentItem(tree->topLevelItem(0)->child(1)->child(0));
    // Selecting a detail row below photo 2, rather than the photo row itself, still switches the
    // photo.
    EXPECT_EQ(frame.CurrentPhoto(), 2u);
    // Photo 2 has two valid regions where photo 1 had one.
    EXPECT_EQ(view->Overlay().regions.size(), 2u);
}

TEST(TarvisAppWindow, ZoomAndPanWithKeysAndMouse) {
    FreshSettings fresh;
    StartedApp started(kExamples + "/facade.pro", 1u);
    ASSERT_TRUE(started.started);
    TarvoPhotoView* view = started.Frame().PhotoView();
    // The fitted zoom depends on the view size, so the size is fixed before ZoomToFit.
    view->resize(800, 600);
    view->ZoomToFit();
    double const fitted = view->Transform().Zoom();

    QTest::keyClick(view, Qt::Key_Plus);
    // Plus multiplies the zoom by 1.25 and minus divides it back. EXPECT_DOUBLE_EQ allows for the
    // rounding of this round trip.
    EXPECT_DOUBLE_EQ(view->Transform().Zoom(), fitted * 1.25);
    QTest::keyClick(view, Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(view->Transform().Zoom(), fitted);
    QTest::keyClick(view, Qt::Key_1);
    // Key 1 means one image pixel per view pixel, and F fits again.
    EXPECT_DOUBLE_EQ(view->Transform().Zoom(), 1.0);
    QTest::keyClick(view, Qt::Key_F);
    EXPECT_DOUBLE_EQ(view->Transform().Zoom(), fitted);

    // A click reports the image pixel under the mouse.
    QSignalSpy clicks(view, &TarvoPhotoView::pixelClicked);
    QPoint const at(300, 250);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(clicks.count(), 1);
    QPointF const pixel = clicks.at(0).at(0).toPointF();
    // The reported pixel must equal the view-to-image transform of the click point, so clicking
    // and drawing use the same mapping.
    QPointF const expected = view->Transform().ToImage(QPointF(at));
    EXPECT_NEAR(pixel.x(), expected.x(), 1e-9);
    EXPECT_NEAR(pixel.y(), expected.y(), 1e-9);

    // Dragging moves the image with the mouse and is no click.
    QPointF const before = view->Transform().ToView(QPointF(800, 600));
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(view, at + QPoint(40, 30));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at + QPoint(40, 30));
    QPointF const after = view->Transform().ToView(QPointF(800, 600));
    EXPECT_NEAR(after.x() - before.x(), 40, 1e-9);
    EXPECT_NEAR(after.y() - before.y(), 30, 1e-9);
    // Still one click, so the press, move and release of a drag emit no pixelClicked.
    EXPECT_EQ(clicks.count(), 1);

    // The arrow keys pan too; the tool bar's commands zoom.
    QTest::keyClick(view, Qt::Key_Left);
    // The Left key moves the image 40 view pixels to the right.
    EXPECT_NEAR(view->Transform().ToView(QPointF(800, 600)).x() - after.x(), 40, 1e-9);
    // Sending the command id directly does what the tool bar button does.
    started.Frame().OnCommand(ID_VIEW_ZOOM_IN);
    EXPECT_GT(view->Transform().Zoom(), fitted);
}

TEST(TarvisAppWindow, PhotoWithoutImageShowsWhatIsMissing) {
    FreshSettings fresh;
    StartedApp started(kExamples + "/scan.pro");
    ASSERT_TRUE(started.started);
    ASSERT_EQ(started.app.StartupErrors().size(), 1u);
    // The error names the project path and the photo number.
    EXPECT_EQ(started.app.StartupErrors()[0], kExamples + "/scan.pro: photo 1 names no image file");
    TarvoPhotoView* view = started.Frame().PhotoView();
    EXPECT_FALSE(view->Image());
    // Without an image, the extent comes from the photo's digitized region.
    EXPECT_EQ(view->Extent(), QSizeF(11600, 11500)) << "the digitized region";
    EXPECT_TRUE(view->Message().contains("Bild 1 nennt keine lesbare Bilddatei."));
    EXPECT_TRUE(view->Message().contains("ohne innere Orientierung"));
}

TEST(TarvisAppWindow, FileCommandsKeepUnsavedChanges) {
    FreshSettings fresh;
    TempFolder work;
    fs::path const project = CopyFacade(work.path);
    std::string const original = ReadAll(project);
    StartedApp started(project.string());
    ASSERT_TRUE(started.started);
    CTarvoApp& app = started.app;
    CTarvoMainFrame& frame = started.Frame();
    // Catches the message boxes: it records each text in texts and answers each question with
    // answer.
    MessageCatcher messages;

    // A change shows in the title through the project's dirty link.
    app.GetKaProject()->DeletePhoto(2u);
    // The change shows in the title through the modified mark.
    EXPECT_TRUE(frame.isWindowModified());

    // Quit: Cancel keeps the window and the change; the question names the project.
    messages.answer = TarvoAnswer::Cancel;
    // close returns false when the question is cancelled. The file on disk stays as it was.
    EXPECT_FALSE(frame.close());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Das Projekt „facade.pro“ wurde geändert.\nÄnderungen speichern?");
    EXPECT_TRUE(app.GetKaProject()->IsDirty());
    EXPECT_EQ(ReadAll(project), original);

    // New project, answered Yes: saved first (in one step), then replaced.
    messages.answer = TarvoAnswer::Yes;
    // Yes saves the project without photo 2 before the new, empty project replaces it.
    EXPECT_TRUE(frame.OnCommand(ID_FILE_NEW));
    EXPECT_NE(ReadAll(project), original);
    EXPECT_EQ(ReadAll(project).find("facade_right.jpg"), std::string::npos);
    EXPECT_EQ(app.GetKaProject()->GetPhotoList().Count(), 0);
    EXPECT_EQ(frame.windowTitle(), "Unbenannt[*] - TARVOSYS 10");
    for (fs::directory_entry const& e : fs::directory_iterator(work.path))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "no temporary file left";

    // Open again through the recent projects, save under another name.
    EXPECT_EQ(app.GetRecentFiles().Files().value(0).toStdString(), project.string());
    // The reopened file holds one photo, because photo 2 was removed before the save.
    EXPECT_TRUE(frame.OnCommand(ID_FILE_MRU_FILE1));
    EXPECT_EQ(app.GetKaProject()->GetPhotoList().Count(), 1);
    fs::path const copy = work.path / "copy.pro";
    // Saving under a new name switches the project path, the first recent entry and the title
    // together.
    ASSERT_TRUE(app.SaveProject(QString::fromStdString(copy.string())));
    EXPECT_EQ(app.GetProjectPath().toStdString(), copy.string());
    EXPECT_EQ(app.GetRecentFiles().Files().value(0).toStdString(), copy.string());
    EXPECT_EQ(frame.windowTitle(), "copy.pro[*] - TARVOSYS 10");
    // Saving into a folder that does not exist fails.
    EXPECT_FALSE(app.SaveProject(QString::fromStdString((work.path / "no/such/folder/x.pro").string())));
    EXPECT_EQ(app.GetProjectPath().toStdString(), copy.string()) << "a failed save changes nothing";

    // Quit with changes answered No: the window closes, the file stays, the placement is kept.
    app.GetKaProject()->SetDirty(true);
    // SetDirty forces the question on close even though nothing changed since the save.
    std::string const saved = ReadAll(copy);
    messages.answer = TarvoAnswer::No;
    EXPECT_TRUE(frame.close());
    EXPECT_EQ(ReadAll(copy), saved);
    TarvoWindowPlacement placement;
    // Closing stores the window placement under the frame's key.
    EXPECT_TRUE(CTarvoUserSettings().GetPlacement("CTarvoRektMainFrame", &placement));
}

TEST(TarvisAppWindow, AddsAPhotoAsTarvisAddDoes) {
    FreshSettings fresh;
    TempFolder work;
    fs::path const project = CopyFacade(work.path);
    fs::create_directories(work.path / "more");
    fs::copy_file(work.path / "facade_right.jpg", work.path / "more" / "again.jpg");
    StartedApp started(project.string());
    ASSERT_TRUE(started.started);
    CTarvoMainFrame& frame = started.Frame();
    KaProject& kaProject = *started.app.GetKaProject();

    // An image of the size of the facade camera's entry: a digital photo,
    // oriented at once, shown, the project changed.
    std::string error;
    ASSERT_TRUE(frame.AddPhotoFile(QString::fromStdString((work.path / "more" / "again.jpg").string()), &error))
        << error;
    // The added photo gets number 3, after the two photos already there.
    KaPhoto const* added = kaProject.FindPhoto(3);
    ASSERT_NE(added, nullptr);
    // The name is stored relative to the project's folder.
    EXPECT_STREQ(added->GetName().chars(), "more/again.jpg");
    EXPECT_TRUE(added->IsDigital());
    EXPECT_TRUE(added->IsActive());
    EXPECT_EQ(frame.CurrentPhoto(), 3u);
    ASSERT_TRUE(frame.PhotoView()->Image());
    EXPECT_TRUE(frame.isWindowModified());
    EXPECT_EQ(frame.ProjectTree()->topLevelItem(0)->childCount(), 3);
    EXPECT_TRUE(frame.LogPanel()->toPlainText().contains("Photo 3 added: more/again.jpg"));

    // What cannot be read is refused, and the project keeps its three photos.
    EXPECT_FALSE(frame.AddPhotoFile(QString::fromStdString((work.path / "none.jpg").string()), &error));
    // A file that does not exist is refused, and the message names it.
    EXPECT_NE(error.find("none.jpg"), std::string::npos) << error;
    // The project file is no readable image either, so it is refused as well.
    EXPECT_FALSE(frame.AddPhotoFile(QString::fromStdString(project.string()), &error));
    EXPECT_EQ(kaProject.GetPhotoList().Count(), 3);
}

TEST(TarvisAppWindow, ProjectWithReadErrorsIsNotSavedOverUnasked) {
    FreshSettings fresh;
    TempFolder work;
    fs::path const project = CopyFacade(work.path);
    {
        std::ofstream out(project, std::ios::app);
        // Appends sections that the reader cannot take, so the project opens with read errors.
        out << "\nMEASUREMENTS { 1 2 3 }\nPHOTO { PHOTOID { 7 \"x.jpg\" } SCALE abc }\n";
    }
    std::string const original = ReadAll(project);
    StartedApp started(project.string());
    ASSERT_TRUE(started.started);
    EXPECT_GT(started.Frame().ReadErrors()->topLevelItemCount(), 0);
    EXPECT_GT(started.app.GetReadErrorCount(), 0);
    EXPECT_NE(started.app.GetReadReport().find(project.string() + ":"), std::string::npos);
    MessageCatcher messages;
    messages.answer = TarvoAnswer::No;
    // Saving a project with read errors first asks; No leaves the file unchanged and the save
    // returns false.
    EXPECT_FALSE(started.Frame().DoSave(false));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.texts[0].contains("Lesefehler"));
    EXPECT_EQ(ReadAll(project), original);
    messages.answer = TarvoAnswer::Yes;
    // Yes writes the file after all.
    EXPECT_TRUE(started.Frame().DoSave(false));
    EXPECT_NE(ReadAll(project), original);
}

TEST(TarvisAppWindow, LanguageMenuStoresTheChoiceForTheNextStart) {
    FreshSettings fresh;
    StartedApp started;
    ASSERT_TRUE(started.started);
    auto const& entries = started.Frame().LanguageEntries();
    ASSERT_EQ(entries.size(), 3u);
    // The first entry has an empty code, and the entries after it carry "ENG" and "FRA". Menu ids
    // count up from ID_LANGUAGE_FIRST in this order.
    EXPECT_EQ(entries[0], std::make_pair(std::string("Wählen Sie diesen Eintrag für Deutsch"), std::string()));
    EXPECT_EQ(entries[1], std::make_pair(std::string("For english chose this entry"), std::string("ENG")));
    EXPECT_EQ(entries[2], std::make_pair(std::string("Choisissez cette ligne pour le francais"), std::string("FRA")));
    EXPECT_TRUE(started.Frame().GetCommandAction(ID_LANGUAGE_FIRST)->isChecked());

    MessageCatcher messages;
    EXPECT_TRUE(started.Frame().OnCommand(ID_LANGUAGE_FIRST + 2));
    // The choice goes to the user settings as the entry's code.
    EXPECT_EQ(CTarvoUserSettings().GetString("TarvoLanguage"), "FRA");
    EXPECT_TRUE(started.Frame().GetCommandAction(ID_LANGUAGE_FIRST + 2)->isChecked());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Die Sprache wird beim nächsten Start von TARVOSYS umgeschaltet.")
        << "the window keeps its language until then";

    // The next start speaks French.
    started.app.ExitInstance();
    // The instance has already ended, so the destructor must not end it again.
    started.started = false;
    StartedApp next;
    // The fresh start reads the stored code and shows its texts in French.
    EXPECT_EQ(next.Frame().ProjectTree()->topLevelItem(0)->text(0), "Photos (0)");
    EXPECT_EQ(next.Frame().GetCommandAction(ID_FILE_OPEN)->text(), "&Ouvrir un projet...");
}

TEST(TarvisAppWindow, PlacementComesBack) {
    FreshSettings fresh;
    {
        CTarvoUserSettings settings;
        TarvoWindowPlacement placement;
        placement.normal = QRect(50, 60, 700, 500);
        settings.SetPlacement("CTarvoRektMainFrame", placement);
        // Sync must succeed, so that the stored placement is there when the application starts.
        ASSERT_TRUE(settings.Sync());
    }
    QRect moved;
    {
        StartedApp started;
        ASSERT_TRUE(started.started);
        EXPECT_EQ(started.Frame().geometry(), QRect(50, 60, 700, 500));
        started.Frame().setGeometry(QRect(20, 30, 640, 480));
        // The test compares against the geometry the frame reports, not the rectangle it asked
        // for.
        moved = started.Frame().geometry();
        // Closing stores the new placement; the inner scope ends this instance before the next one
        // starts.
        EXPECT_TRUE(started.Frame().close());
    }
    StartedApp again;
    EXPECT_EQ(again.Frame().geometry(), moved);
}

TEST(TarvisAppWindow, ProgramWritesScreenshotsWithoutADisplay) {
    TempFolder work;
    std::string err;
    fs::path const png = work.path / "facade.png";
    EXPECT_EQ(RunProgram("'" + kExamples + "/facade.pro' --photo 2 --screenshot '" + png.string() + "'", &err, work.path), 0)
        << err;
    // A successful run writes nothing to standard error.
    EXPECT_EQ(err, "");
    QImage const shot(QString::fromStdString(png.string()));
    EXPECT_FALSE(shot.isNull());

    fs::path const missing = work.path / "missing.png";
    EXPECT_EQ(RunProgram("'" + (work.path / "none.pro").string() + "' --screenshot '" + missing.string() + "'", &err,
                         work.path),
              1);
    EXPECT_NE(err.find((work.path / "none.pro").string() + ": "), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(missing));

    EXPECT_EQ(RunProgram("'" + kExamples + "/facade.pro' --photo 9 --screenshot '" + png.string() + "'", &err, work.path),
              1);
    // A photo number the project lacks is also code 1, with the project name in the message.
    EXPECT_NE(err.find("facade.pro: no photo 9 in the project"), std::string::npos) << err;

    // Wrong usage ends with code 2, and the program prints the parser's message after its name.
    EXPECT_EQ(RunProgram("--photo x", &err, work.path), 2);
    EXPECT_NE(err.find("TarvisApp: --photo: \"x\" is not a photo number"), std::string::npos) << err;
}

// The start-up of TarvisApp step by step, its language handling, a main window
// that cannot be made, and the command line.

#include "CTARVOSYSRektApp.h"
#include "CTarvoMainFrame.h"
#include "TarvisAppOptions.h"
#include "GuiTestUtil.h"
#include "TarvoResources.h"
#include "TarvoUiManager.h"

#include "measure/KaMeasure.h"
#include "project/KaProject.h"
#include "runtime/KaLogger.h"
#include "runtime/KaRuntime.h"

#include <QApplication>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <unistd.h>

using namespace tarvis::test;

namespace {

// The folders come from build-time macros. kLangDir holds Tarvis_ENG.so, kTestModules holds
// Tarvis_NOV.so, which is refused, and kExamples holds Tarvis.cam and Tarvis.dres.
std::string const kLangDir = TARVIS_LANG_DIR;
std::string const kTestModules = TARVIS_TEST_MODULE_DIR;
std::string const kExamples = TARVIS_EXAMPLES_DIR;

// InitInstance reads the language code from the "TarvoLanguage" setting. A failed Sync fails the
// test, but the ASSERT returns only from this helper.
void StoreLanguage(char const* code) {
    CTarvoUserSettings settings;
    settings.SetString("TarvoLanguage", code);
    ASSERT_TRUE(settings.Sync());
}

// Collects every line that the debug sink passes on while CatchDebugLine is installed.
std::vector<std::string> sDebugLines;
void CatchDebugLine(char const* text) { sDebugLines.emplace_back(text); }

// Runs code in another working folder.
struct InFolder {
    // Members are initialised before the constructor body runs, so the old folder is saved before
    // it changes. The destructor restores it even when an assertion ends the test early.
    std::filesystem::path old = std::filesystem::current_path();
    explicit InFolder(std::string const& folder) { std::filesystem::current_path(folder); }
    ~InFolder() { std::filesystem::current_path(old); }
};

} // namespace

TEST(CTARVOSYSRektApp, StartUpStepByStep) {
    FreshSettings fresh;
    MessageCatcher messages;
    StoreLanguage("ENG");
    // The process locale starts at "C" and LC_ALL names C.UTF-8. Check 1 can then show that
    // InitInstance takes its locale from the environment.
    std::setlocale(LC_ALL, "C");
    ScopedEnv locale("LC_ALL", "C.UTF-8");
    // Library mode is set first, so check 2 shows that InitInstance switches to application mode.
    KaSystemEnviroment::SetRunningMode(KaRunningModeLibrary);
    // The hook is reset so that TarvoUiHookArguments reports only this start-up's call.
    TarvoUiResetHook();

    {
        // The app lives in a block, so its destructor runs before the locale is reset at the end.
        CTARVOSYSRektApp app;
        app.SetProgramFolder(QString::fromStdString(kLangDir));
        ASSERT_TRUE(app.InitInstance());

        EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C.UTF-8");                 // 1
        EXPECT_EQ(KaSystemEnviroment::GetRunningMode(), KaRunningModeApplication); // 2
        EXPECT_EQ(app.GetLanguages().GetBaseName(), "Tarvis");                     // 3
        ASSERT_TRUE(app.GetLanguages().GetModule());                               // 4
        EXPECT_EQ(app.GetLanguages().GetModule()->Path(), kLangDir + "/Tarvis_ENG.so");
        EXPECT_EQ(TarvoUiHookArguments(), std::make_pair(0, 1));                  // 5
        // The program folder is stored in the settings with a trailing slash.
        EXPECT_EQ(CTarvoUserSettings().GetString("TarvoPath"), QString::fromStdString(kLangDir + "/")); // 6
        EXPECT_EQ(app.GetAppName(), "TARVOSYS");                                  // 7
        EXPECT_EQ(QCoreApplication::applicationName(), "TARVOSYS");
        EXPECT_EQ(TarvoMessageCaption(), "TARVOSYS");
        EXPECT_TRUE(messages.texts.empty());

        // 8: the framework's start-up. The stored language's strings serve the window.
        CTarvoMainFrame* frame = app.GetMainFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetPlacementName(), "CTarvoRektMainFrame");
        EXPECT_EQ(frame->menuBar()->actions().at(0)->text(), "&File");
        // "[*]" is the Qt placeholder for the window's modified mark.
        EXPECT_EQ(frame->windowTitle(), "Untitled[*] - TARVOSYS 10");
        // The master logger feeds the log panel.
        ASSERT_TRUE(app.GetMasterLogger());
        EXPECT_EQ(KaApplicationLogger::GetMasterLogger(), app.GetMasterLogger());
        // A message logged through the static logger reaches the app's log panel because the
        // master logger is the app's.
        KaApplicationLogger::Log(2, "a message for the log panel");
        ASSERT_FALSE(app.GetLog().Lines().empty());
        EXPECT_NE(app.GetLog().Lines().back().text.find("a message for the log panel"), std::string::npos);
        // The progress bar answers.
        EXPECT_EQ(KaProgressBarRouter::ShowProgressBar("Working", 0, 10), 1);
        EXPECT_EQ(KaProgressBarRouter::HideProgressBar(), 1);
        // The current project and the measurement controller on it.
        ASSERT_TRUE(app.GetKaProject());
        ASSERT_TRUE(app.GetKaMeasure());
        EXPECT_EQ(app.GetKaMeasure()->GetProject(), app.GetKaProject());

        // ExitInstance undoes start-up: the master logger is cleared, the router falls silent, the
        // strings are the built-in "&Datei" again, and the project is released.
        EXPECT_EQ(app.ExitInstance(), 0);
        EXPECT_EQ(KaApplicationLogger::GetMasterLogger(), nullptr);
        EXPECT_EQ(KaProgressBarRouter::ShowProgressBar("Working", 0, 10), 0);
        EXPECT_EQ(CTarvoResources::LoadString(IDS_MENU_FILE), "&Datei");
        EXPECT_FALSE(app.GetKaProject());
    }
    // Later tests must not inherit the C.UTF-8 locale.
    std::setlocale(LC_ALL, "C");
}

// A language module that fails IsValidVersion does not stop start-up. One message is shown in
// English and German, no module is kept, and the window uses the built-in strings.
TEST(CTARVOSYSRektApp, ModuleWithoutVersionIsRefusedWithItsMessage) {
    FreshSettings fresh;
    MessageCatcher messages;
    StoreLanguage("NOV");
    CTARVOSYSRektApp app;
    app.SetProgramFolder(QString::fromStdString(kTestModules));
    ASSERT_TRUE(app.InitInstance());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0].toStdString(),
              "Error Loading Language DLL Tarvis_NOV.so \nIsValidVersion() failed\n\n"
              "A part of TARVOSYS 10 will not switch into the desired language.\n"
              "Ein Teil von TARVOSYS 10 wird die Sprache nicht umschalten.");
    EXPECT_FALSE(app.GetLanguages().GetModule());
    EXPECT_EQ(app.GetMainFrame()->menuBar()->actions().at(0)->text(), "&Datei") << "the built-in language";
    app.ExitInstance();
}

TEST(CTARVOSYSRektApp, NewProjectReadsTheSystemFiles) {
    FreshSettings fresh;
    // The system files are found from the working folder. The camera count stays 3 after
    // NewProject, and the measurement controller follows the new project.
    InFolder examples(kExamples);
    CTARVOSYSRektApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.GetKaProject()->GetCameraList().Count(), 3) << "Tarvis.cam";
    EXPECT_EQ(app.GetKaProject()->GetReseaufileList().Count(), 5) << "Tarvis.dres";
    app.NewProject();
    EXPECT_EQ(app.GetKaProject()->GetCameraList().Count(), 3);
    EXPECT_EQ(app.GetKaMeasure()->GetProject(), app.GetKaProject());
    app.ExitInstance();
}

TEST(CTARVOSYSRektApp, MainWindowThatCannotBeLoadedEndsTheStartUp) {
    FreshSettings fresh;
    // The main frame resource is removed so that CreateMainFrame fails. It is kept in the optional
    // and registered back after the app is gone.
    std::optional<TarvoFrameResource> frame = CTarvoResources::RemoveFrame(IDR_MAINFRAME);
    ASSERT_TRUE(frame);
    sDebugLines.clear();
    // The previous sink is restored before any EXPECT can end the test.
    KaDbgprintfSink const previous = KaSetDbgprintfSink(&CatchDebugLine);
    int code = 0;
    {
        CTARVOSYSRektApp app;
        int argc = 1;
        char name[] = "TarvisApp";
        char* argv[] = {name, nullptr};
        // argv is null-terminated, as main receives it.
        code = app.Run(argc, argv);
        EXPECT_FALSE(app.GetMainFrame());
    }
    KaSetDbgprintfSink(previous);
    CTarvoResources::RegisterFrame(std::move(*frame));
    EXPECT_EQ(code, 1);
    // The first debug line names the failed call with its code; the second is the ENOENT text. The
    // master logger is left empty even though start-up never finished.
    ASSERT_EQ(sDebugLines.size(), 2u);
    EXPECT_EQ(sDebugLines[0], "CTARVOSYSRektApp::CreateMainFrame() = NULL: 0x00000002\n");
    EXPECT_EQ(sDebugLines[1], std::string(std::strerror(ENOENT)) + "\n");
    EXPECT_EQ(KaApplicationLogger::GetMasterLogger(), nullptr);
}

TEST(TarvisAppOptions, CommandLine) {
    using tarvis::ParseTarvisAppOptions;
    tarvis::TarvisAppOptions o;
    std::string error;
    // There is one positional project, --photo takes an unsigned number as a separate argument,
    // and --screenshot also accepts the "=" form.
    ASSERT_TRUE(ParseTarvisAppOptions({"site.pro", "--photo", "2", "--screenshot=out.png"}, &o, &error)) << error;
    EXPECT_EQ(o.project, "site.pro");
    EXPECT_EQ(o.photo, 2u);
    EXPECT_EQ(o.screenshot, "out.png");

    tarvis::TarvisAppOptions none;
    // An empty list is valid and leaves both the project and the photo unset.
    ASSERT_TRUE(ParseTarvisAppOptions({}, &none, &error));
    EXPECT_TRUE(none.project.empty());
    EXPECT_FALSE(none.photo);

    for (auto const& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--photo", "two"}, "--photo: \"two\" is not a photo number"},
             {{"--photo", "-1"}, "--photo: \"-1\" is not a photo number"},
             {{"--photo"}, "--photo needs a value"},
             {{"--screenshot="}, "--screenshot needs a file name"},
             {{"a.pro", "b.pro"}, "one project at a time: \"b.pro\" follows \"a.pro\""},
             {{"--zoom"}, "unknown option --zoom"}}) {
        // Each bad case gets fresh options and must fail with exactly this message.
        tarvis::TarvisAppOptions bad;
        EXPECT_FALSE(ParseTarvisAppOptions(args, &bad, &error));
        EXPECT_EQ(error, message);
    }
    // WantsScreenshot reads the raw argc and argv, with "--screenshot" and its value as separate
    // arguments.
    char a0[] = "TarvisApp", a1[] = "x.pro", a2[] = "--screenshot", a3[] = "y.png";
    char* with[] = {a0, a1, a2, a3, nullptr};
    char* without[] = {a0, a1, nullptr};
    EXPECT_TRUE(tarvis::WantsScreenshot(4, with));
    EXPECT_FALSE(tarvis::WantsScreenshot(2, without));
}

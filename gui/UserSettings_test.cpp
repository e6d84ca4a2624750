/*
 * Tests how the settings path is chosen, the round trip of values through the INI file, the
 * failure report for an unwritable path, window placement against screens, and the order of the
 * recent-file list. ScopedEnv and TempFolder from the test utilities give each case its own
 * environment values and folder within a scope.
 */
#include "GuiTestUtil.h"
#include "UserSettings.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;
using namespace tarvis::test;

namespace {

// Reads the whole file as text so the tests can look for raw INI lines. A file that cannot be
// opened yields an empty string.
std::string ReadAll(QString const& path) {
    std::ifstream in(path.toStdString());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(CTarvoUserSettings, FileLiesUnderTheUsersConfigFolder) {
    {
        // This inner block ends the XDG_CONFIG_HOME setting before the HOME cases run.
        ScopedEnv xdg("XDG_CONFIG_HOME", "/some/config");
        EXPECT_EQ(CTarvoUserSettings::DefaultPath(), "/some/config/HESKORA/Tarvis.ini");
    }
    ScopedEnv home("HOME", "/home/someone");
    // Unset, empty and relative values must all fall back to HOME.
    for (char const* xdg : {static_cast<char const*>(nullptr), "", "relative/config"}) {
        ScopedEnv scoped("XDG_CONFIG_HOME", xdg);
        EXPECT_EQ(CTarvoUserSettings::DefaultPath(), "/home/someone/.config/HESKORA/Tarvis.ini");
    }
}

TEST(CTarvoUserSettings, ValuesRoundTripThroughAnIniFile) {
    TempFolder folder;
    ScopedEnv xdg("XDG_CONFIG_HOME", folder.path.c_str());
    QString const path = CTarvoUserSettings::DefaultPath();
    {
        CTarvoUserSettings settings;
        EXPECT_EQ(settings.Path(), path);
        EXPECT_EQ(settings.GetString("TarvoLanguage"), "") << "missing means empty";
        settings.SetString("TarvoPath", "/opt/Tarvis Programm/bin/");
        settings.SetString("TarvoLanguage", "ENG");
        TarvoWindowPlacement placement;
        placement.normal = QRect(40, 50, 900, 700);
        placement.maximized = true;
        // Nine bytes including NUL and 0xff check that binary window state survives the INI
        // format.
        placement.state = QByteArray("\x00\x01state\xff", 9);
        settings.SetPlacement("CTarvoRektMainFrame", placement);
        settings.SetRecentFiles({"/data/a.pro", "/data/b.pro"});
        EXPECT_TRUE(settings.Sync());
    }
    std::string const text = ReadAll(path);
    // The bare key line shows that TarvoLanguage is stored at top level, not in a group.
    EXPECT_NE(text.find("TarvoLanguage=ENG"), std::string::npos) << text;
    EXPECT_NE(text.find("[CTarvoRektMainFrame]"), std::string::npos) << text;

    // A second object on the same path must read what the first one wrote.
    CTarvoUserSettings again(path);
    EXPECT_EQ(again.GetString("TarvoPath"), "/opt/Tarvis Programm/bin/");
    EXPECT_EQ(again.GetString("TarvoLanguage"), "ENG");
    TarvoWindowPlacement placement;
    ASSERT_TRUE(again.GetPlacement("CTarvoRektMainFrame", &placement));
    EXPECT_EQ(placement.normal, QRect(40, 50, 900, 700));
    EXPECT_TRUE(placement.maximized);
    EXPECT_EQ(placement.state, QByteArray("\x00\x01state\xff", 9));
    // A window name that has no group reports false.
    EXPECT_FALSE(again.GetPlacement("CTarvoOtherFrame", &placement));
    EXPECT_EQ(again.GetRecentFiles(), (QStringList{"/data/a.pro", "/data/b.pro"}));
}

TEST(CTarvoUserSettings, UnwritableFileIsReported) {
    TempFolder folder;
    // A regular file with the subfolder's name stops the folder from being created, so Sync has to
    // report false.
    std::ofstream(folder.path / "HESKORA") << "a file where the folder should be\n";
    CTarvoUserSettings settings(QString::fromStdString((folder.path / "HESKORA/Tarvis.ini").string()));
    settings.SetString("TarvoLanguage", "FRA");
    EXPECT_FALSE(settings.Sync());
}

TEST(CTarvoUserSettings, PlacementStaysOnAScreen) {
    std::vector<QRect> const screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    // A rectangle that lies fully on the first screen is left unchanged.
    EXPECT_EQ(PlaceOnScreens(QRect(100, 100, 800, 600), screens), QRect(100, 100, 800, 600));
    EXPECT_EQ(PlaceOnScreens(QRect(2000, 10, 800, 600), screens), QRect(2000, 10, 800, 600)) << "second screen";
    // A screen that is gone: centred on the first, no larger than it.
    QRect const moved = PlaceOnScreens(QRect(5000, 3000, 800, 600), screens);
    EXPECT_EQ(moved.size(), QSize(800, 600));
    EXPECT_EQ(moved.center(), QRect(0, 0, 1920, 1080).center());
    // A rectangle larger than the first screen is clamped to 1920×1080.
    EXPECT_EQ(PlaceOnScreens(QRect(-4000, 0, 2500, 1500), screens).size(), QSize(1920, 1080));
    // The title bar mostly above the screen's top edge.
    EXPECT_NE(PlaceOnScreens(QRect(100, -500, 800, 600), screens).top(), -500);
}

TEST(TarvoRecentFiles, LatestFirstEachOnceAtMostFour) {
    TarvoRecentFiles recent;
    // The trace runs a; b a; c b a; then "/p/./a.pro" cleans to a and moves it forward: a c b; d a
    // c b; e d a c, with b dropped.
    for (char const* f : {"/p/a.pro", "/p/b.pro", "/p/c.pro", "/p/./a.pro", "/p/d.pro", "/p/e.pro"})
        recent.Add(f);
    EXPECT_EQ(recent.Files(), (QStringList{"/p/e.pro", "/p/d.pro", "/p/a.pro", "/p/c.pro"}));
    recent.Remove("/p/d.pro");
    // An empty path is ignored.
    recent.Add("");
    EXPECT_EQ(recent.Files(), (QStringList{"/p/e.pro", "/p/a.pro", "/p/c.pro"}));
    // Rebuilding from the stored list must give the same order, which relies on the constructor
    // adding in reverse.
    EXPECT_EQ(TarvoRecentFiles(recent.Files()).Files(), recent.Files()) << "the order survives storing";
}

// The main of the widget tests: a Qt application on the offscreen platform
// (unless the environment names another) and the user's settings in a fresh
// temporary folder, removed at the end.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string folder = (std::filesystem::temp_directory_path() / "tarvis-gui-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return 2;
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);

    int result = 0;
    {
        QApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return result;
}

#pragma once

// The application object of TarvisApp. Its start-up, in this order:
//   1. the C runtime locale of every category from the user's environment;
//   2. running mode 1 (KaSystemEnviroment);
//   3. "Tarvis" as the base name of the language modules;
//   4. the module of the stored language ("TarvoLanguage") loaded, not yet the
//      source of the strings (problems are shown and the built-in language stays);
//   5. the window-control manager's hook installed with (0, 1);
//   6. "TarvoPath" written: the program's folder;
//   7. the application name "TARVOSYS";
//   8. the framework's own start-up, whose result it returns.
// With a screenshot file it then writes a PNG of its main window instead of
// running the event loop.

#include "CTarvoApp.h"

#include <QString>

class CTARVOSYSRektApp : public CTarvoApp {
public:
    CTARVOSYSRektApp();

    bool InitInstance() override;
    int OnRun() override;

    // Where OnRun writes a PNG of the main window and ends (empty: run as usual).
    void SetScreenshot(QString const& file) { m_screenshot = file; }

    // The main window from frame resource 600 with the project in its title;
    // null when it cannot be loaded, after two debugger lines: the code and the
    // text of the system's error.
    std::unique_ptr<CTarvoMainFrame> CreateMainFrame() override;

    // Writes a PNG of the main window to file (under a temporary name renamed
    // into place); false, with "FILE: message" in error, when it cannot.
    bool WriteScreenshot(QString const& file, std::string* error);

private:
    QString m_screenshot;
};

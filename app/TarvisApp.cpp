// TarvisApp: the desktop program. It shows a project (its photos with their
// measured points, reseau crosses and valid regions), and with --screenshot
// writes a picture of its window without needing a display.

#include "CTARVOSYSRektApp.h"
#include "TarvisAppOptions.h"

#include "runtime/KaLogger.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>

namespace {

bool Has(char const* name) {
    char const* value = std::getenv(name);
    return value && *value;
}

bool NamesPlatform(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "-platform")
            return true;
    return false;
}

// Qt's own notes (a platform without some feature, a default folder taken) are
// debug traces; only its errors reach standard error.
void QtMessage(QtMsgType type, QMessageLogContext const&, QString const& message) {
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
        return;
    case QtWarningMsg:
        KaApplicationLogger::Log(4, ("Qt: " + message.toStdString()).c_str());
        return;
    case QtCriticalMsg:
    case QtFatalMsg:
        std::cerr << "TarvisApp: " << message.toLocal8Bit().constData() << '\n';
        return;
    }
}

} // namespace

int main(int argc, char** argv) {
    using namespace tarvis;

    // A screenshot needs no display; without one, and without a platform named,
    // there is nothing to show a window on.
    if (!Has("QT_QPA_PLATFORM") && !NamesPlatform(argc, argv)) {
        if (WantsScreenshot(argc, argv)) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        } else if (!Has("DISPLAY") && !Has("WAYLAND_DISPLAY")) {
            std::cerr << "TarvisApp: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set); "
                         "--screenshot FILE or QT_QPA_PLATFORM=offscreen runs without one\n";
            return 1;
        }
    }

    qInstallMessageHandler(&QtMessage);
    QApplication qt(argc, argv);
    std::vector<std::string> args;
    for (QString const& arg : QCoreApplication::arguments().mid(1))
        args.push_back(arg.toLocal8Bit().toStdString());
    TarvisAppOptions options;
    std::string error;
    if (!ParseTarvisAppOptions(args, &options, &error)) {
        std::cerr << "TarvisApp: " << error << '\n' << TarvisAppUsage();
        return 2;
    }
    if (options.help) {
        std::cout << TarvisAppUsage();
        return 0;
    }
    if (options.version) {
        std::cout << "TarvisApp " << TARVIS_VERSION << '\n';
        return 0;
    }

    CTARVOSYSRektApp app;
    TarvoCommandLine commandLine;
    commandLine.project = QString::fromLocal8Bit(options.project.c_str());
    commandLine.photo = options.photo;
    commandLine.quiet = !options.screenshot.empty();
    app.SetCommandLine(commandLine);
    app.SetScreenshot(QString::fromLocal8Bit(options.screenshot.c_str()));
    return app.Run(argc, argv);
}

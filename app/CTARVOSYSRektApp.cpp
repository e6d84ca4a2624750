/*
 * Prepares the language, profile and application name before the framework's start-up, creates the
 * main window from its frame resource, and can replace the event loop with a single picture of
 * that window. In screenshot mode OnRun prints the read report and any start-up problems to
 * standard error, then writes the PNG. The exit code is 1 when any of these showed a problem and 0
 * otherwise.
 */
#include "CTARVOSYSRektApp.h"

#include "CTarvoRektMainFrame.h"
#include "TarvoResources.h"
#include "TarvoUiManager.h"

#include "project/KaProject.h"
#include "runtime/KaLogger.h"
#include "runtime/KaRuntime.h"

#include <QApplication>
#include <QImageWriter>
#include <QSaveFile>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <iostream>

CTARVOSYSRektApp::CTARVOSYSRektApp() = default;

bool CTARVOSYSRektApp::InitInstance() {
    std::setlocale(LC_ALL, "");
    KaSystemEnviroment::SetRunningMode(KaRunningModeApplication);
    GetLanguages().SetBaseName("Tarvis");
    GetLanguages().LoadLanguage(GetProfile().GetString(QStringLiteral("TarvoLanguage")).toStdString(), false);
    TarvoUiInstallHook(0, 1);
    GetProfile().SetString(QStringLiteral("TarvoPath"), GetProgramFolder());
    // Sync writes the stored program folder out before the framework's own start-up runs.
    GetProfile().Sync();
    SetAppName(QStringLiteral("TARVOSYS"));
    return CTarvoApp::InitInstance();
}

std::unique_ptr<CTarvoMainFrame> CTARVOSYSRektApp::CreateMainFrame() {
    auto frame = std::make_unique<CTarvoRektMainFrame>(*this);
    if (!frame->LoadFrame(IDR_MAINFRAME, FrameOverlapped | FrameAddToTitle)) {
        // errno is saved first, since the debugger output could change it before strerror reads
        // it.
        int const code = errno;
        // The debugger output is a stream here, so each line ends with its line feed.
        dbgprintf("CTARVOSYSRektApp::CreateMainFrame() = NULL: 0x%8.8X\n", static_cast<unsigned int>(code));
        dbgprintf("%s\n", std::strerror(code));
        return nullptr;
    }
    return frame;
}

bool CTARVOSYSRektApp::WriteScreenshot(QString const& file, std::string* error) {
    CTarvoMainFrame* frame = GetMainFrame();
    std::string const name = file.toLocal8Bit().toStdString();
    if (!frame) {
        *error = name + ": there is no main window to take";
        return false;
    }
    // Pending events are processed a few times so that the window is laid out and painted before
    // grab takes its picture.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QImage const image = frame->grab().toImage();
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = name + ": cannot be written: " + out.errorString().toStdString();
        return false;
    }
    QImageWriter writer(&out, "png");
    // QSaveFile writes to a temporary file; only a successful commit puts it in place, and
    // cancelWriting drops it otherwise.
    if (!writer.write(image) || !out.commit()) {
        out.cancelWriting();
        *error = name + ": cannot be written: " +
                 (writer.error() != QImageWriter::UnknownError ? writer.errorString() : out.errorString()).toStdString();
        return false;
    }
    return true;
}

int CTARVOSYSRektApp::OnRun() {
    if (m_screenshot.isEmpty())
        return CTarvoApp::OnRun();
    int code = 0;
    std::cerr << GetReadReport();
    if (GetReadErrorCount() > 0)
        code = 1;
    for (std::string const& problem : StartupErrors()) {
        std::cerr << problem << '\n';
        code = 1;
    }
    // A window without the project it was asked to show is not worth a picture.
    if (!GetCommandLine().project.isEmpty() && GetProjectPath().isEmpty())
        return 1;
    std::string error;
    if (!WriteScreenshot(m_screenshot, &error)) {
        std::cerr << error << '\n';
        code = 1;
    }
    return code;
}

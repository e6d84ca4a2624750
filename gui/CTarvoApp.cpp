/*
 * Qt application object that owns the open project, the measurement bound to it, the main window,
 * the master logger, the progress bridge, the recent files and the user settings. Run makes a
 * QApplication when none exists, then runs InitInstance, the event loop and ExitInstance. Every
 * project swap goes through TakeKaProject, which binds the new project to the dirty link and the
 * measurement before the old project is destroyed, then tells the window. TearDown releases the
 * parts and unregisters the global logger and resource module only while they are still this
 * object's; the destructor calls it again once the members are already empty.
 */
#include "CTarvoApp.h"

#include "CTarvoMainFrame.h"
#include "MessageBox.h"
#include "ProgressBridge.h"
#include "TarvoResources.h"

#include "ProjectCommands.h"

#include "TarvoMeasure.h"

#include "measure/KaMeasure.h"
#include "project/KaProject.h"
#include "runtime/KaLogger.h"

#include <QApplication>
#include <QFileInfo>

#include <filesystem>
#include <sstream>

namespace {

// The instance most recently constructed; the destructor clears it only if it still points at that
// object.
CTarvoApp* sApp = nullptr;

QString ExecutableFolder() {
    std::error_code ec;
    // Reads the Linux /proc link; on failure the folder stays empty, and SetProgramFolder keeps it
    // empty.
    std::filesystem::path const exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? QString() : QString::fromStdString(exe.parent_path().string());
}

} // namespace

CTarvoApp::CTarvoApp()
    : m_languages([](std::string const& text) {
          TarvoMessageBox(QString::fromUtf8(text.c_str()), TarvoButtons::Ok, TarvoIcon::Warning);
      }) {
    sApp = this;
    SetProgramFolder(ExecutableFolder());
}

CTarvoApp::~CTarvoApp() {
    TearDown();
    if (sApp == this)
        sApp = nullptr;
}

CTarvoApp* CTarvoApp::GetApp() { return sApp; }

void CTarvoApp::SetAppName(QString const& name) {
    m_appName = name;
    TarvoSetMessageCaption(name);
    if (QCoreApplication::instance())
        QCoreApplication::setApplicationName(name);
}

void CTarvoApp::SetProgramFolder(QString const& folder) {
    // Adds a trailing slash, e.g. "/opt/tarvo" becomes "/opt/tarvo/"; an empty folder stays empty
    // and does not turn into "/".
    m_programFolder = folder.isEmpty() || folder.endsWith('/') ? folder : folder + '/';
    m_languages.SetProgramFolder(m_programFolder.toStdString());
}

CTarvoUserSettings& CTarvoApp::GetProfile() {
    // Created on first use; ExitInstance saves the settings only if they were created.
    if (!m_profile)
        m_profile = std::make_unique<CTarvoUserSettings>();
    return *m_profile;
}

int CTarvoApp::Run(int& argc, char** argv) {
    // The QApplication is owned only when this call made it, and it is destroyed when Run returns,
    // after ExitInstance.
    std::unique_ptr<QApplication> own;
    if (!QCoreApplication::instance())
        own = std::make_unique<QApplication>(argc, argv);
    if (InitInstance())
        m_exitCode = OnRun();
    else if (m_exitCode == 0)
        m_exitCode = 1;
    // A failed start keeps a nonzero code set earlier, otherwise it becomes 1.
    int const code = ExitInstance();
    return code;
}

bool CTarvoApp::InitInstance() {
    m_startupErrors.clear();
    m_masterLogger = std::make_unique<KaMasterLogger>();
    m_masterLogger->AddLogger(&m_log);
    // The logger is registered after m_log is added, so log lines reach it from the start.
    KaApplicationLogger::RegisterMasterLogger(m_masterLogger.get());
    m_progress = std::make_unique<TarvoProgressBridge>();

    // The language module the shell loaded serves the strings of the windows.
    if (m_languages.GetModule())
        CTarvoResources::SetResourceModule(m_languages.GetModule());
    m_recent = TarvoRecentFiles(GetProfile().GetRecentFiles());

    // No measurement exists yet, so TakeKaProject skips SetProject and the measurement is built
    // with the project directly.
    TakeKaProject(std::make_unique<KaProject>());
    m_measure = std::make_unique<CTarvoMeasure>(m_project.get());

    m_mainFrame = CreateMainFrame();
    if (!m_mainFrame)
        return false;
    // The sink is set only once the frame exists; TearDown clears it before the frame is
    // destroyed.
    m_progress->SetSink(m_mainFrame.get());
    m_mainFrame->RestorePlacement();
    m_mainFrame->show();
    // Called here because TakeKaProject ran while no frame existed.
    m_mainFrame->OnProjectChanged();
    OpenFromCommandLine();
    return true;
}

void CTarvoApp::ReportStartupError(std::string const& error, unsigned int messageId) {
    m_startupErrors.push_back(error);
    if (!m_commandLine.quiet)
        TarvoMessageBox(CTarvoResources::Format(messageId, QString::fromLocal8Bit(error.c_str())), TarvoButtons::Ok,
                        TarvoIcon::Warning);
}

void CTarvoApp::OpenFromCommandLine() {
    if (!m_commandLine.project.isEmpty()) {
        std::string error;
        if (!OpenProject(m_commandLine.project, &error)) {
            ReportStartupError(error, IDS_OPEN_FAILED);
            return;
        }
    }
    unsigned int photo = 0;
    if (m_commandLine.photo)
        photo = *m_commandLine.photo;
    else if (m_project->FirstPhoto())
        photo = m_project->FirstPhoto()->GetId();
    // A photo id given on the command line is shown even when it is 0; otherwise the first photo
    // is shown, and with no photos nothing is shown.
    if (photo == 0 && !m_commandLine.photo)
        return;
    std::string error;
    if (m_mainFrame->ShowPhoto(photo, &error))
        return;
    // The view tells what is missing; a box only when that photo was asked for.
    if (m_commandLine.photo)
        ReportStartupError(error, IDS_IMAGE_FAILED);
    else
        m_startupErrors.push_back(error);
}

int CTarvoApp::OnRun() { return QApplication::exec(); }

int CTarvoApp::ExitInstance() {
    if (m_profile) {
        GetProfile().SetRecentFiles(m_recent.Files());
        GetProfile().Sync();
    }
    TearDown();
    return m_exitCode;
}

void CTarvoApp::TearDown() {
    if (m_progress)
        m_progress->SetSink(nullptr);
    m_mainFrame.reset();
    m_measure.reset();
    m_project.reset();
    m_progress.reset();
    if (m_masterLogger) {
        // Another master logger may have been registered since; only this object's own is taken
        // away.
        if (KaApplicationLogger::GetMasterLogger() == m_masterLogger.get())
            KaApplicationLogger::RegisterMasterLogger(nullptr);
        m_masterLogger.reset();
    }
    if (CTarvoResources::GetResourceModule() && CTarvoResources::GetResourceModule() == m_languages.GetModule().get())
        CTarvoResources::SetResourceModule(nullptr);
}

std::unique_ptr<CTarvoMainFrame> CTarvoApp::CreateMainFrame() {
    auto frame = std::make_unique<CTarvoMainFrame>(*this);
    if (!frame->LoadFrame(IDR_MAINFRAME))
        return nullptr;
    return frame;
}

KaMeasure* CTarvoApp::GetKaMeasure() const { return m_measure.get(); }

KaProject* CTarvoApp::TakeKaProject(std::unique_ptr<KaProject> project) {
    // The old project stays alive until the new one is bound, so the measurement never holds a
    // destroyed project.
    std::unique_ptr<KaProject> previous = std::move(m_project);
    m_project = std::move(project);
    if (m_project)
        m_project->SetDirtyLink(Link(this, &CTarvoApp::OnProjectDirty));
    if (m_measure)
        m_measure->SetProject(m_project.get());
    previous.reset();
    if (m_mainFrame)
        m_mainFrame->OnProjectChanged();
    return m_project.get();
}

long CTarvoApp::OnProjectDirty(void*) {
    if (m_mainFrame)
        m_mainFrame->UpdateTitle();
    return 1;
}

void CTarvoApp::NewProject() {
    m_projectPath.clear();
    m_projectName.clear();
    m_saveProblem.clear();
    m_readReport.clear();
    m_readErrorCount = 0;
    TakeKaProject(std::make_unique<KaProject>());
}

bool CTarvoApp::OpenProject(QString const& path, std::string* error) {
    std::ostringstream report;
    tarvis::LoadedProject loaded;
    try {
        // On ProjectFailure the current project and all path fields stay as they were.
        loaded = tarvis::LoadProjectFile(path.toLocal8Bit().toStdString(), report);
    } catch (tarvis::ProjectFailure const& failure) {
        if (error)
            *error = failure.what();
        return false;
    }
    m_projectPath = QFileInfo(path).absoluteFilePath();
    m_projectName = path;
    m_saveProblem = tarvis::WhyNotSave(loaded);
    m_readReport = report.str();
    m_readErrorCount = loaded.errors;
    m_recent.Add(m_projectPath);
    // The photo count is read here because loaded.project is moved away on the next line.
    KaApplicationLogger::Log(3, ("Opened " + path.toStdString() + ": " +
                                 std::to_string(loaded.project->GetPhotoList().Count()) + " photo(s), " +
                                 std::to_string(loaded.errors) + " read error(s)")
                                    .c_str());
    TakeKaProject(std::move(loaded.project));
    return true;
}

bool CTarvoApp::SaveProject(QString const& path) {
    // On a failed write the path, name and recent files stay unchanged.
    if (!m_project || !m_project->Write(path.toLocal8Bit().constData()))
        return false;
    m_projectPath = QFileInfo(path).absoluteFilePath();
    m_projectName = path;
    m_saveProblem.clear();
    m_recent.Add(m_projectPath);
    KaApplicationLogger::Log(3, ("Saved " + path.toStdString()).c_str());
    if (m_mainFrame)
        m_mainFrame->UpdateTitle();
    return true;
}

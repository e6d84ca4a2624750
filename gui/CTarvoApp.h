#pragma once

// The application base of the framework layer. The program derives from it,
// does its own start-up in InitInstance and then calls this InitInstance, which
// creates the master logger (registered with KaApplicationLogger, feeding the
// log panel), registers the progress-bar callbacks, creates the current project
// (a new project reads the system camera and reseau files of the general
// settings) and the measurement controller, and opens the main window made by
// CreateMainFrame. ExitInstance takes it all down again in reverse.
//
// The application owns the current project and the measurement controller; the
// main window shows and edits them through it.

#include "LanguageModule.h"
#include "LogBuffer.h"
#include "UserSettings.h"

#include "foundation/Link.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CTarvoMainFrame;
class CTarvoMeasure;
class KaMasterLogger;
class KaMeasure;
class KaProject;
class TarvoProgressBridge;

// What the command line asks the framework to open at start-up.
struct TarvoCommandLine {
    QString project;               // a project file to open (empty: a new project)
    std::optional<unsigned int> photo; // the photo to show (none: the first one)
    bool quiet = false;            // report start-up problems only through StartupErrors
};

class CTarvoApp : public LinkHdl {
public:
    CTarvoApp();
    CTarvoApp(CTarvoApp const&) = delete;
    CTarvoApp& operator=(CTarvoApp const&) = delete;
    virtual ~CTarvoApp();

    // The application object (there is one at a time); null when none.
    static CTarvoApp* GetApp();

    // Runs the program: makes the Qt application object when there is none yet,
    // then InitInstance, OnRun (when InitInstance succeeded) and ExitInstance,
    // whose result is the exit code.
    int Run(int& argc, char** argv);
    virtual bool InitInstance();
    // The event loop; its result becomes the exit code.
    virtual int OnRun();
    virtual int ExitInstance();

    // The application name, the caption of its message boxes.
    void SetAppName(QString const& name);
    QString const& GetAppName() const { return m_appName; }
    // The folder of the running executable, with a trailing "/".
    QString const& GetProgramFolder() const { return m_programFolder; }
    void SetProgramFolder(QString const& folder);
    // The per-user settings (opened on first use).
    CTarvoUserSettings& GetProfile();

    void SetCommandLine(TarvoCommandLine commandLine) { m_commandLine = std::move(commandLine); }
    TarvoCommandLine const& GetCommandLine() const { return m_commandLine; }
    // The problems met opening what the command line named ("FILE: message").
    std::vector<std::string> const& StartupErrors() const { return m_startupErrors; }

    // The user-interface languages; the shell loads the module of the stored
    // language, whose strings then serve the user interface.
    tarvis::gui::LanguageLoader& GetLanguages() { return m_languages; }

    // The current project and the measurement controller (null before
    // InitInstance and after ExitInstance).
    KaProject* GetKaProject() const { return m_project.get(); }
    KaMeasure* GetKaMeasure() const;
    CTarvoMeasure* GetTarvoMeasure() const { return m_measure.get(); }
    // Makes project the current one, owned by the application (the previous one
    // is destroyed), and tells the main window. Returns it.
    KaProject* TakeKaProject(std::unique_ptr<KaProject> project);

    // The project's file as opened or saved; empty for a new project.
    QString const& GetProjectPath() const { return m_projectPath; }
    // The project's file as the user named it, for messages.
    QString const& GetProjectName() const { return m_projectName; }
    // Why saving over the project file would lose data (read errors or
    // unknown entries when it was read); empty when it would not.
    std::string const& GetSaveProblem() const { return m_saveProblem; }
    // What reading the project reported: one "FILE:LINE: message" line per read
    // error or skipped entry, and the number of errors among them.
    std::string const& GetReadReport() const { return m_readReport; }
    int GetReadErrorCount() const { return m_readErrorCount; }
    // A new project in place of the current one.
    void NewProject();
    // Reads a project file into a new current project; false (and the current
    // project kept) with "FILE: message" in error when it is no readable project.
    // Read errors leave the project open; they are logged, and listed in the
    // read-error panel.
    bool OpenProject(QString const& path, std::string* error);
    // Writes the current project to path (atomic: a temporary file renamed into
    // place). False, with nothing changed, when it cannot be written.
    bool SaveProject(QString const& path);
    TarvoRecentFiles& GetRecentFiles() { return m_recent; }

    CTarvoMainFrame* GetMainFrame() const { return m_mainFrame.get(); }
    TarvoLogBuffer& GetLog() { return m_log; }
    KaMasterLogger* GetMasterLogger() const { return m_masterLogger.get(); }

protected:
    // Makes the main window; null when it cannot be made (start-up then ends).
    virtual std::unique_ptr<CTarvoMainFrame> CreateMainFrame();
    // Called by the project's dirty link.
    long OnProjectDirty(void*);
    void SetExitCode(int code) { m_exitCode = code; }

private:
    void OpenFromCommandLine();
    void ReportStartupError(std::string const& error, unsigned int messageId);
    void TearDown();

    QString m_appName = QStringLiteral("Tarvis");
    QString m_programFolder;
    std::unique_ptr<CTarvoUserSettings> m_profile;
    TarvoCommandLine m_commandLine;
    std::vector<std::string> m_startupErrors;
    tarvis::gui::LanguageLoader m_languages;

    TarvoLogBuffer m_log;
    std::unique_ptr<KaMasterLogger> m_masterLogger;
    std::unique_ptr<TarvoProgressBridge> m_progress;
    std::unique_ptr<KaProject> m_project;
    std::unique_ptr<CTarvoMeasure> m_measure;
    std::unique_ptr<CTarvoMainFrame> m_mainFrame;
    QString m_projectPath;
    QString m_projectName;
    std::string m_saveProblem;
    std::string m_readReport;
    int m_readErrorCount = 0;
    TarvoRecentFiles m_recent;
    int m_exitCode = 0;
};

#pragma once

// The main-window base of the framework layer. LoadFrame builds the window from
// a frame resource (title, menus, tool bar); the window shows the current
// project of the application: the project tree on the left, the photo view in
// the middle, the read errors and the log below, the zoom, the pixel under the
// mouse and the progress of long jobs in the status bar. Its placement is kept
// in the user's settings under a name.

#include "ProgressSink.h"

#include <QMainWindow>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CTarvoApp;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class TarvoImagePyramid;
class TarvoLogPanel;
class TarvoPhotoView;
class TarvoProjectTreePanel;
class TarvoReadErrorPanel;

// Window styles of LoadFrame.
enum TarvoFrameStyle : unsigned int {
    FrameOverlapped = 0x00CF0000, // a top-level window with title bar, frame and system buttons
    FrameAddToTitle = 0x00008000  // the project's name in the title
};

class CTarvoMainFrame : public QMainWindow, public TarvoProgressSink {
    Q_OBJECT

public:
    explicit CTarvoMainFrame(CTarvoApp& app, QWidget* parent = nullptr);
    ~CTarvoMainFrame() override;

    // Builds title, menus and tool bar from the frame resource. False, with
    // errno set (ENOENT), when there is no such resource.
    virtual bool LoadFrame(unsigned int resourceId, unsigned int style = FrameOverlapped | FrameAddToTitle);

    // The name the placement is kept under.
    void SetPlacementName(QString const& name) { m_placementName = name; }
    QString const& GetPlacementName() const { return m_placementName; }
    // Puts the window where it was (when a placement is stored and still lies
    // on a screen); false when none is stored.
    bool RestorePlacement();
    void SavePlacement();

    // Carries out a command of the menus and the tool bar; false for a command
    // the window does not know.
    virtual bool OnCommand(unsigned int command);
    QAction* GetCommandAction(unsigned int command) const;

    // The project changed as a whole: tree, read errors, title and view anew.
    void OnProjectChanged();
    // The title: "<project>[*] - <title>"; [*] shows unsaved changes.
    void UpdateTitle();
    // Shows a photo of the current project with its overlay; false, with
    // "FILE: message" in error, when there is no such photo or its image cannot
    // be read (the view then shows what is missing).
    bool ShowPhoto(unsigned int photoId, std::string* error);
    unsigned int CurrentPhoto() const { return m_currentPhoto; }

    // Asks whether to save a changed project: true to go on (saved, or the
    // changes dropped), false to stay.
    bool SaveModified();
    // Saves to the project's file (asks for one when it has none); true when saved.
    bool DoSave(bool askForName);

    void ShowAboutDialog();

    // The language entries of the language menu, the built-in one first.
    std::vector<std::pair<std::string, std::string>> const& LanguageEntries() const { return m_languages; }
    // Stores the language code for the next start.
    void SelectLanguage(std::string const& code);

    TarvoPhotoView* PhotoView() const { return m_view; }
    TarvoProjectTreePanel* ProjectTree() const { return m_tree; }
    TarvoReadErrorPanel* ReadErrors() const { return m_errors; }
    TarvoLogPanel* LogPanel() const { return m_log; }

    // TarvoProgressSink: the progress bar of the status bar.
    void ShowProgress(QString const& text, int lower, int upper) override;
    void SetProgress(int position) override;
    void HideProgress() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    CTarvoApp& App() const { return m_app; }

private:
    void CreatePanels();
    QAction* MakeAction(unsigned int command, unsigned int text, char const* shortcut);
    void BuildLanguageMenu(QMenu* menu);
    void UpdateRecentMenu();
    void OpenFile(QString const& path);

    CTarvoApp& m_app;
    unsigned int m_style = 0;
    QString m_title;
    QString m_placementName = QStringLiteral("CTarvoMainFrame");
    std::map<unsigned int, QAction*> m_actions;
    QMenu* m_recentMenu = nullptr;
    std::vector<std::pair<std::string, std::string>> m_languages; // display text, code

    TarvoPhotoView* m_view = nullptr;
    TarvoProjectTreePanel* m_tree = nullptr;
    TarvoReadErrorPanel* m_errors = nullptr;
    TarvoLogPanel* m_log = nullptr;
    QLabel* m_statusZoom = nullptr;
    QLabel* m_statusPixel = nullptr;
    QProgressBar* m_progress = nullptr;
    unsigned int m_currentPhoto = 0;
    std::string m_imagePath; // the image read last, kept for showing its photo again
    std::shared_ptr<TarvoImagePyramid const> m_image;
};

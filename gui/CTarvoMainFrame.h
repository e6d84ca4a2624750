#pragma once

// The main-window base of the framework layer. LoadFrame builds the window from
// a frame resource (title, menus, tool bar); the window shows the current
// project of the application: the project tree on the left, the photo view in
// the middle, the read errors and the log below, the zoom, the pixel under the
// mouse and the progress of long jobs in the status bar. Its placement is kept
// in the user's settings under a name.

#include "MeasureModes.h"
#include "PhotoView.h"
#include "ProgressSink.h"
#include "ReseauWorkflow.h"
#include "ScreenDigitizer.h"

#include "model/KaPoint.h"

#include <QMainWindow>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CTarvoApp;
class CTarvoMeasure;
class QAction;
class QActionGroup;
class QDockWidget;
class QSpinBox;
class QLabel;
class QMenu;
class QProgressBar;
class TarvoImagePyramid;
class TarvoLogPanel;
class TarvoPhotoView;
class TarvoProjectTreePanel;
class TarvoReadErrorPanel;
class TarvoDefineDialog;
class TarvoRectifyDialog;
class TarvoRegionPanel;
class TarvoReseauPanel;

// Window styles of LoadFrame.
enum TarvoFrameStyle : unsigned int {
    FrameOverlapped = 0x00CF0000, // a top-level window with title bar, frame and system buttons
    FrameAddToTitle = 0x00008000  // the project's name in the title
};

// The window measures too: the photo view is the on-screen digitizer of the
// measurement controller; the tool bar picks a measuring mode and steps the
// point number; the reseau panel leads through a reseau measurement, the
// region panel with the mouse on the view cuts valid regions, and the
// rectification dialog writes orthophotos.
class CTarvoMainFrame : public QMainWindow,
                        public TarvoProgressSink,
                        public TarvoDigitizerDisplay,
                        public TarvoReseauListener,
                        private TarvoViewTool {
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

    // Measuring.
    TarvoScreenDigitizer* Digitizer() const { return m_digitizer; }
    TarvoMeasureModes* MeasureModes() const { return m_modes.get(); }
    void SelectMeasureTool(TarvoMeasureTool tool);
    TarvoReseauWorkflow* ReseauWorkflow() const { return m_reseau.get(); }
    void StartReseauMeasurement();
    void EndReseauMeasurement();
    TarvoReseauPanel* ReseauPanel() const { return m_reseauPanel; }
    TarvoRegionPanel* RegionPanel() const { return m_regionPanel; }
    QSpinBox* PointNumberBox() const { return m_pointNumber; }
    // The definition of a rectification on the photo shown; a transform it
    // stores shows in the view and the tree.
    std::unique_ptr<TarvoDefineDialog> MakeDefineDialog();
    // The rectification dialog on the current project; a successful run shows
    // its orthophoto.
    std::unique_ptr<TarvoRectifyDialog> MakeRectifyDialog();
    // Shows a raster file (an orthophoto) in the view, without overlay.
    bool ShowOrthophoto(QString const& path, std::string* error);
    // Shows the raster of an orthophoto of the project (its file as the record
    // names it, a relative name beside the project); while the mouse is over it,
    // the status bar gives the object coordinates of the position.
    bool ShowProjectOrthophoto(unsigned int orthoId, std::string* error);
    QString const& ShownOrthophoto() const { return m_orthophoto; }
    // The orthophoto record of the raster shown (0: none, or a raster of no record).
    unsigned int ShownOrthophotoId() const { return m_orthoId; }
    // Adds a photo of the image file to the project, as `tarvis add` does: a
    // digital photo oriented by its camera entry when exactly one entry of the
    // digital-camera reseau file has the image's size, else a scanned photo whose
    // reseau the reseau measurement chooses. Shows it; false, with the reason in
    // error, when the image is refused.
    bool AddPhotoFile(QString const& image, std::string* error);
    // What the status bar says of the position under the mouse.
    QString PositionText() const;
    // A left click on an orthophoto of the project: its object point goes to the
    // status bar and the log, with the distance from the point clicked before.
    // False where no plane takes the position.
    bool MeasureOnOrthophoto(QPointF const& pixel);
    // The overlay of the photo shown anew: its data, the controller's symbols,
    // the region being cut and the cross to measure next.
    void RefreshOverlay();

    // TarvoDigitizerDisplay
    bool DisplayPhoto(unsigned int photoId) override;
    unsigned int DisplayedPhoto() const override { return m_currentPhoto; }
    QSizeF DisplayedImageSize() const override;
    void DriveTo(QPointF const& pixel) override;
    void MeasIdStepped() override;
    // TarvoReseauListener
    void ReseauChanged() override;
    void ReseauGone() override;

    // TarvoProgressSink: the progress bar of the status bar.
    void ShowProgress(QString const& text, int lower, int upper) override;
    void SetProgress(int position) override;
    void HideProgress() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    CTarvoApp& App() const { return m_app; }

private:
    // TarvoViewTool: dragging a vertex of the region being cut.
    bool Press(QPointF const& pixel, Qt::MouseButton button) override;
    void Drag(QPointF const& pixel) override;
    void Release(QPointF const& pixel) override;

    void CreatePanels();
    void CreateMeasuring();
    // The object point of a position on the orthophoto shown; none without a
    // record, outside the raster, or where no plane takes the position.
    std::optional<KaPoint> OrthophotoObjectPoint(QPointF pixel) const;
    void OnViewClicked(QPointF const& pixel, Qt::MouseButton button);
    bool OnViewKey(class QKeyEvent* event);
    void EndMeasuring();
    void ShowDock(QDockWidget* dock);
    void UpdateMeasureUi();
    void RefreshTree();
    double HandleRadius() const;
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
    QString m_orthophoto; // the raster shown instead of a photo
    unsigned int m_orthoId = 0; // its orthophoto record
    std::optional<KaPoint> m_orthoLast; // the object point clicked last on it
    QString m_imageNote;  // why the photo shown has no image

    CTarvoMeasure* m_measure = nullptr;         // the application's
    TarvoScreenDigitizer* m_digitizer = nullptr; // owned by the controller
    std::unique_ptr<TarvoMeasureModes> m_modes;
    std::unique_ptr<TarvoReseauWorkflow> m_reseau;
    TarvoReseauPanel* m_reseauPanel = nullptr;
    TarvoRegionPanel* m_regionPanel = nullptr;
    QDockWidget* m_reseauDock = nullptr;
    QDockWidget* m_regionDock = nullptr;
    QActionGroup* m_modeGroup = nullptr;
    QSpinBox* m_pointNumber = nullptr;
    bool m_updatingNumber = false;
    unsigned int m_targetCross = 0; // the cross the view was last centred on
    int m_targetStep = -1;
    unsigned int m_dragVertex = 0;
    QPointF m_dragPixel;
};

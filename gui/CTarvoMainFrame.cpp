/*
 * The main window: it builds the central photo view and its dock panels, turns a frame resource
 * into menus and toolbars whose actions all reach OnCommand by command id, and shows either one
 * project photo or one orthophoto file, never both. The constructor runs CreatePanels before
 * CreateMeasuring, because the measuring part hooks into the view and the point-number box must
 * exist before LoadFrame places it on the measure toolbar. Measuring goes through the
 * application's controller: view clicks and keys go to the screen digitizer, the modes object or
 * the reseau workflow. Each change then ends in RefreshOverlay and UpdateMeasureUi, which redraw
 * from m_currentPhoto, m_orthophoto and the active tool. The controller calls back into the
 * window, so the destructor must clear those callbacks.
 */
#include "CTarvoMainFrame.h"

#include "CTarvoApp.h"
#include "DefineDialog.h"
#include "MeasurePanels.h"
#include "MessageBox.h"
#include "Panels.h"
#include "PhotoImage.h"
#include "PhotoOverlay.h"
#include "PhotoView.h"
#include "ProjectTree.h"
#include "RectifyDialog.h"
#include "TarvoMeasure.h"
#include "TarvoResources.h"

#include "AddCommand.h"
#include "Raster.h"

#include "model/KaOrthoPhoto.h"
#include "project/KaProject.h"
#include "runtime/KaLogger.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>

#ifndef TARVIS_VERSION
// Used only in the about text when the build gives no version.
#define TARVIS_VERSION "?"
#endif

namespace {

// A magnifier with a sign (+, - or a frame for the whole image).
QIcon ZoomIcon(char sign) {
    // The handle runs from (19,19) to (29,29) and is drawn first, so the filled lens centred at
    // (13,13) with radius 10 covers its inner end (the lens edge on the diagonal lies near 20.07).
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(29, 29));
    p.setBrush(QColor(230, 240, 255));
    p.drawEllipse(QPointF(13, 13), 10, 10);
    p.setPen(QPen(QColor(20, 60, 160), 2.5));
    // 'f' puts an empty frame in the lens; any other sign draws a horizontal bar, and '+' adds a
    // vertical one, so '-' is the bar alone.
    if (sign == 'f') {
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(8, 9, 10, 8));
    } else {
        p.drawLine(QPointF(8, 13), QPointF(18, 13));
        if (sign == '+')
            p.drawLine(QPointF(13, 8), QPointF(13, 18));
    }
    return QIcon(pixmap);
}

// The project file's name without its folder, or the untitled string for a new project; used in
// the title, the save prompts and orthophoto errors.
QString DocumentName(CTarvoApp const& app) {
    return app.GetProjectPath().isEmpty() ? CTarvoResources::LoadString(IDS_UNTITLED)
                                          : QFileInfo(app.GetProjectPath()).fileName();
}

} // namespace

CTarvoMainFrame::CTarvoMainFrame(CTarvoApp& app, QWidget* parent) : QMainWindow(parent), m_app(app) {
    CreatePanels();
    CreateMeasuring();
}

// EndMeasuring runs first, while the view still exists. The controller and the log buffer belong
// to the application and outlive this window, so every callback that captures this is cleared;
// otherwise they would call into a destroyed window.
CTarvoMainFrame::~CTarvoMainFrame() {
    EndMeasuring();
    if (m_measure) {
        m_measure->onChanged = {};
        m_measure->onProjectWillChange = {};
        m_measure->onModeChanged = {};
        m_measure->onObjectPoint = {};
        m_measure->shownPhoto = {};
    }
    if (m_digitizer)
        m_digitizer->SetDisplay(nullptr);
    m_view->SetTool(nullptr);
    m_view->keyHook = {};
    m_app.GetLog().SetListener({});
}

// The error and log panels share the bottom dock area as tabs, with the error tab in front; the
// tree starts 380 pixels wide and the bottom area 130 pixels high.
void CTarvoMainFrame::CreatePanels() {
    m_view = new TarvoPhotoView(this);
    setCentralWidget(m_view);

    m_tree = new TarvoProjectTreePanel;
    auto* treeDock = new QDockWidget(CTarvoResources::LoadString(IDS_PANEL_PROJECT), this);
    // QMainWindow::saveState and restoreState identify docks by object name, so these names must
    // stay stable for stored placements to restore.
    treeDock->setObjectName(QStringLiteral("ProjectDock"));
    treeDock->setWidget(m_tree);
    addDockWidget(Qt::LeftDockWidgetArea, treeDock);

    m_errors = new TarvoReadErrorPanel;
    auto* errorDock = new QDockWidget(CTarvoResources::LoadString(IDS_PANEL_ERRORS), this);
    errorDock->setObjectName(QStringLiteral("ErrorsDock"));
    errorDock->setWidget(m_errors);
    addDockWidget(Qt::BottomDockWidgetArea, errorDock);

    m_log = new TarvoLogPanel;
    auto* logDock = new QDockWidget(CTarvoResources::LoadString(IDS_PANEL_LOG), this);
    logDock->setObjectName(QStringLiteral("LogDock"));
    logDock->setWidget(m_log);
    addDockWidget(Qt::BottomDockWidgetArea, logDock);
    tabifyDockWidget(errorDock, logDock);
    errorDock->raise();
    resizeDocks({treeDock}, {380}, Qt::Horizontal);
    resizeDocks({errorDock}, {130}, Qt::Vertical);

    // Lines logged before this window existed are replayed first; the listener then appends each
    // new line as it is logged.
    for (TarvoLogLine const& line : m_app.GetLog().Lines())
        m_log->Append(line);
    m_app.GetLog().SetListener([this](TarvoLogLine const& line) { m_log->Append(line); });

    m_statusZoom = new QLabel;
    m_statusPixel = new QLabel;
    m_progress = new QProgressBar;
    m_progress->setMaximumWidth(200);
    m_progress->hide();
    statusBar()->addPermanentWidget(m_progress);
    statusBar()->addPermanentWidget(m_statusPixel);
    statusBar()->addPermanentWidget(m_statusZoom);
    statusBar()->showMessage(CTarvoResources::LoadString(IDS_STATUS_READY));

    // The error text is dropped here; ShowPhoto itself logs a photo image that cannot be loaded.
    connect(m_tree, &TarvoProjectTreePanel::photoActivated, this, [this](unsigned int id) {
        std::string error;
        ShowPhoto(id, &error);
    });
    connect(m_tree, &TarvoProjectTreePanel::orthophotoActivated, this, [this](unsigned int id) {
        std::string error;
        if (!ShowProjectOrthophoto(id, &error))
            KaApplicationLogger::Log(2, error.c_str());
    });
    connect(m_view, &TarvoPhotoView::zoomChanged, this, [this](double zoom) {
        // The zoom is shown as a percentage, with one decimal below 10 %: 0.05 shows "5.0", 1.5
        // shows "150".
        m_statusZoom->setText(CTarvoResources::Format(IDS_STATUS_ZOOM, QString::number(zoom * 100, 'f', zoom < 0.1 ? 1 : 0)));
    });
    // Over a shown orthophoto with a known record, inside its raster, the status shows object
    // coordinates to three decimals; otherwise it shows the column and row to one decimal.
    connect(m_view, &TarvoPhotoView::pixelHovered, this, [this](QPointF pixel) {
        QString const column = QString::number(pixel.x(), 'f', 1), row = QString::number(pixel.y(), 'f', 1);
        if (std::optional<KaPoint> const object = OrthophotoObjectPoint(pixel))
            m_statusPixel->setText(CTarvoResources::Format(IDS_STATUS_ORTHO_POINT, column, row,
                                                           QString::number(object->x, 'f', 3),
                                                           QString::number(object->y, 'f', 3),
                                                           QString::number(object->z, 'f', 3)));
        else
            m_statusPixel->setText(CTarvoResources::Format(IDS_STATUS_PIXEL, column, row));
    });
}

// Each action is owned by the window and registered in m_actions, so GetCommandAction and the
// toolbars find it; triggering it calls OnCommand with its id. The mode commands share one
// exclusive group, made on the first of them, with ID_MODE_NONE checked at the start.
QAction* CTarvoMainFrame::MakeAction(unsigned int command, unsigned int text, char const* shortcut) {
    auto* action = new QAction(CTarvoResources::LoadString(text), this);
    if (shortcut)
        action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    QStyle* st = style();
    switch (command) {
    case ID_FILE_NEW:
        action->setIcon(st->standardIcon(QStyle::SP_FileIcon));
        break;
    case ID_FILE_OPEN:
        action->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
        break;
    case ID_FILE_SAVE:
        action->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
        break;
    case ID_VIEW_ZOOM_IN:
        action->setIcon(ZoomIcon('+'));
        break;
    case ID_VIEW_ZOOM_OUT:
        action->setIcon(ZoomIcon('-'));
        break;
    case ID_VIEW_ZOOM_FIT:
        action->setIcon(ZoomIcon('f'));
        break;
    case ID_VIEW_OVERLAY:
        action->setCheckable(true);
        action->setChecked(true);
        break;
    case ID_MODE_NONE:
    case ID_MODE_OBJECT:
    case ID_MODE_DEFINITION:
    case ID_MODE_BOUNDS:
    case ID_MODE_REKT:
        if (!m_modeGroup)
            m_modeGroup = new QActionGroup(this);
        action->setCheckable(true);
        action->setChecked(command == ID_MODE_NONE);
        m_modeGroup->addAction(action);
        break;
    case ID_POINT_DOWN:
        action->setIcon(st->standardIcon(QStyle::SP_ArrowLeft));
        break;
    case ID_POINT_UP:
        action->setIcon(st->standardIcon(QStyle::SP_ArrowRight));
        break;
    default:
        break;
    }
    connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    // A later action for the same command replaces the earlier one in the map.
    m_actions[command] = action;
    return action;
}

// A missing frame resource sets errno to ENOENT and returns false without building anything. The
// menus are built first, and the toolbars then reuse their actions, so a toolbar command that no
// menu item created is skipped.
bool CTarvoMainFrame::LoadFrame(unsigned int resourceId, unsigned int style) {
    TarvoFrameResource const* frame = CTarvoResources::FindFrame(resourceId);
    if (!frame) {
        errno = ENOENT;
        return false;
    }
    m_style = style;
    m_title = CTarvoResources::LoadString(frame->title);
    for (TarvoMenu const& menuResource : frame->menus) {
        QMenu* menu = menuBar()->addMenu(CTarvoResources::LoadString(menuResource.text));
        for (TarvoMenuItem const& item : menuResource.items) {
            switch (item.kind) {
            case TarvoMenuItem::Command:
                menu->addAction(MakeAction(item.command, item.text, item.shortcut));
                break;
            case TarvoMenuItem::Separator:
                menu->addSeparator();
                break;
            case TarvoMenuItem::RecentFiles:
                // The recent-files submenu is rebuilt each time it is about to show, and once now
                // so it is not empty before that.
                m_recentMenu = menu->addMenu(CTarvoResources::LoadString(item.text));
                connect(m_recentMenu, &QMenu::aboutToShow, this, &CTarvoMainFrame::UpdateRecentMenu);
                UpdateRecentMenu();
                break;
            case TarvoMenuItem::Languages:
                BuildLanguageMenu(menu);
                break;
            }
        }
    }
    QToolBar* toolbar = addToolBar(CTarvoResources::LoadString(IDS_TOOLBAR));
    toolbar->setObjectName(QStringLiteral("MainToolBar"));
    toolbar->setIconSize(QSize(22, 22));
    // In the main toolbar list a 0 stands for a separator.
    for (unsigned int command : frame->toolbar) {
        if (command == 0)
            toolbar->addSeparator();
        else if (QAction* action = GetCommandAction(command))
            toolbar->addAction(action);
    }
    if (!frame->measureToolbar.empty()) {
        addToolBarBreak();
        QToolBar* measuring = addToolBar(CTarvoResources::LoadString(IDS_MEASURE_TOOLBAR));
        measuring->setObjectName(QStringLiteral("MeasureToolBar"));
        for (unsigned int command : frame->measureToolbar) {
            // In the measure toolbar list a 0 stands for the point-number label and spin box
            // instead.
            if (command == 0) {
                measuring->addWidget(new QLabel(CTarvoResources::LoadString(IDS_POINT_NUMBER) + QLatin1Char(' ')));
                measuring->addWidget(m_pointNumber);
            } else if (QAction* action = GetCommandAction(command)) {
                // A separator goes before the reseau command and before the point-down arrow.
                if (command == ID_MEASURE_RESEAU || command == ID_POINT_DOWN)
                    measuring->addSeparator();
                measuring->addAction(action);
            }
        }
    }
    // These run after all actions exist, so the title and the mode and arrow states apply to them.
    UpdateTitle();
    UpdateMeasureUi();
    return true;
}

// The first entry is the built-in language, with an empty code, followed by each language the
// loader lists.
void CTarvoMainFrame::BuildLanguageMenu(QMenu* menu) {
    m_languages.clear();
    char const* builtin = FindTarvoString(kTarvoBuiltinStrings, IDS_LANGUAGE_NAME);
    m_languages.emplace_back(builtin ? builtin : "", "");
    std::vector<tarvis::gui::LanguageEntry> entries;
    m_app.GetLanguages().ListLanguages(IDS_LANGUAGE_NAME, entries);
    for (auto const& e : entries)
        m_languages.emplace_back(e.display, e.code);

    std::string stored = m_app.GetProfile().GetString(QStringLiteral("TarvoLanguage")).toStdString();
    // A stored code of at most two characters counts as none, so the built-in entry is the one
    // checked.
    if (stored.size() <= 2)
        stored.clear();
    auto* group = new QActionGroup(this);
    // Only as many languages as the id range ID_LANGUAGE_FIRST to ID_LANGUAGE_LAST allows get an
    // item; the item whose code equals the stored one is checked.
    for (std::size_t i = 0; i < m_languages.size() && ID_LANGUAGE_FIRST + i <= ID_LANGUAGE_LAST; ++i) {
        unsigned int const command = ID_LANGUAGE_FIRST + static_cast<unsigned int>(i);
        auto* action = new QAction(QString::fromUtf8(m_languages[i].first.c_str()), group);
        action->setCheckable(true);
        action->setChecked(m_languages[i].second == stored);
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
        m_actions[command] = action;
        menu->addAction(action);
    }
}

// The submenu is rebuilt from the application's list. Entry i gets command ID_FILE_MRU_FILE1 + i
// and the label "&(i+1) path", so the digit works as a mnemonic. These actions are not put in
// m_actions.
void CTarvoMainFrame::UpdateRecentMenu() {
    if (!m_recentMenu)
        return;
    m_recentMenu->clear();
    QStringList const& files = m_app.GetRecentFiles().Files();
    if (files.isEmpty()) {
        m_recentMenu->addAction(CTarvoResources::LoadString(IDS_FILE_RECENT_NONE))->setEnabled(false);
        return;
    }
    for (int i = 0; i < files.size(); ++i) {
        unsigned int const command = ID_FILE_MRU_FILE1 + static_cast<unsigned int>(i);
        QAction* action = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]));
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    }
}

QAction* CTarvoMainFrame::GetCommandAction(unsigned int command) const {
    auto it = m_actions.find(command);
    return it == m_actions.end() ? nullptr : it->second;
}

// Returns true when the command was handled, false when the id is unknown. The recent-file index
// is checked again against the current list, because that list may have changed since the menu was
// built.
bool CTarvoMainFrame::OnCommand(unsigned int command) {
    if (command >= ID_FILE_MRU_FILE1 && command <= ID_FILE_MRU_LAST) {
        QStringList const files = m_app.GetRecentFiles().Files();
        int const index = static_cast<int>(command - ID_FILE_MRU_FILE1);
        if (index < files.size())
            OpenFile(files[index]);
        return true;
    }
    if (command >= ID_LANGUAGE_FIRST && command <= ID_LANGUAGE_LAST) {
        std::size_t const index = command - ID_LANGUAGE_FIRST;
        if (index < m_languages.size())
            SelectLanguage(m_languages[index].second);
        return true;
    }
    switch (command) {
    case ID_FILE_NEW:
        // A new project is made only when SaveModified allows it; Cancel or a failed save keeps
        // the current project.
        if (SaveModified())
            m_app.NewProject();
        return true;
    case ID_FILE_OPEN: {
        // Without a display no dialog can be shown, so the command is treated as handled and does
        // nothing.
        if (TarvoIsHeadless())
            return true;
        // remove('&') strips the mnemonic marker from the menu text used as the dialog caption;
        // the dialog starts in the project's folder.
        QString const path = QFileDialog::getOpenFileName(this, CTarvoResources::LoadString(IDS_FILE_OPEN).remove('&'),
                                                          QFileInfo(m_app.GetProjectPath()).path(),
                                                          CTarvoResources::LoadString(IDS_FILTER_PROJECTS));
        if (!path.isEmpty())
            OpenFile(path);
        return true;
    }
    case ID_FILE_SAVE:
        DoSave(false);
        return true;
    case ID_FILE_SAVE_AS:
        DoSave(true);
        return true;
    case ID_FILE_ADD_PHOTO:
        if (!TarvoIsHeadless()) {
            QString const image = QFileDialog::getOpenFileName(
                this, CTarvoResources::LoadString(IDS_FILE_ADD_PHOTO).remove('&'),
                m_app.GetProjectPath().isEmpty() ? QString() : QFileInfo(m_app.GetProjectPath()).path(),
                CTarvoResources::LoadString(IDS_FILTER_IMAGES));
            std::string error;
            if (!image.isEmpty() && !AddPhotoFile(image, &error))
                TarvoMessageBox(CTarvoResources::Format(IDS_ADD_PHOTO_FAILED, QString::fromLocal8Bit(error.c_str())));
        }
        return true;
    case ID_APP_EXIT:
        close();
        return true;
    case ID_VIEW_ZOOM_IN:
        m_view->ZoomIn();
        return true;
    case ID_VIEW_ZOOM_OUT:
        m_view->ZoomOut();
        return true;
    case ID_VIEW_ZOOM_FIT:
        m_view->ZoomToFit();
        return true;
    case ID_VIEW_ZOOM_ACTUAL:
        m_view->ZoomActual();
        return true;
    case ID_VIEW_OVERLAY:
        // The checkable action already toggled itself when triggered; its check is set again from
        // the view so that the two cannot disagree.
        m_view->SetOverlayVisible(!m_view->IsOverlayVisible());
        if (QAction* action = GetCommandAction(ID_VIEW_OVERLAY))
            action->setChecked(m_view->IsOverlayVisible());
        return true;
    case ID_APP_ABOUT:
        ShowAboutDialog();
        return true;
    case ID_MEASURE_RESEAU:
        // A second use of the command only raises the panel while a workflow is already running.
        ShowDock(m_reseauDock);
        if (!m_reseau)
            StartReseauMeasurement();
        return true;
    case ID_MEASURE_DEFINE:
        // Defining needs a current photo that the project still holds.
        if (!m_app.GetKaProject() || !m_app.GetKaProject()->FindPhoto(m_currentPhoto))
            TarvoMessageBox(CTarvoResources::LoadString(IDS_VIEW_NO_PHOTO));
        else if (!TarvoIsHeadless())
            MakeDefineDialog()->exec();
        return true;
    case ID_MEASURE_RECTIFY:
        if (!TarvoIsHeadless())
            MakeRectifyDialog()->exec();
        return true;
    case ID_MODE_NONE:
        SelectMeasureTool(TarvoMeasureTool::None);
        return true;
    case ID_MODE_OBJECT:
        SelectMeasureTool(TarvoMeasureTool::ObjectPoints);
        return true;
    case ID_MODE_DEFINITION:
        SelectMeasureTool(TarvoMeasureTool::DefinitionPoints);
        return true;
    case ID_MODE_BOUNDS:
        SelectMeasureTool(TarvoMeasureTool::RegionBounds);
        return true;
    case ID_MODE_REKT:
        SelectMeasureTool(TarvoMeasureTool::Rectification);
        return true;
    case ID_POINT_DOWN:
    case ID_POINT_UP:
        // The arrows send the digitizer the key code its button table holds for +1 or -1, at the
        // view's cursor; UpdateMeasureUi then shows the new next number.
        if (m_digitizer)
            m_digitizer->Key(m_view->CursorPixel(),
                             m_digitizer->GetButtonTable().GetButtonCode(command == ID_POINT_UP ? KaDigiBtnIdPlus1
                                                                                                 : KaDigiBtnIdMinus1));
        UpdateMeasureUi();
        return true;
    default:
        return false;
    }
}

// On success the application replaces the project and tells this window; the first photo is then
// shown, and a failure to load its image is only logged by ShowPhoto.
void CTarvoMainFrame::OpenFile(QString const& path) {
    if (!SaveModified())
        return;
    std::string error;
    if (!m_app.OpenProject(path, &error)) {
        TarvoMessageBox(CTarvoResources::Format(IDS_OPEN_FAILED, QString::fromLocal8Bit(error.c_str())),
                        TarvoButtons::Ok, TarvoIcon::Warning);
        return;
    }
    UpdateRecentMenu();
    if (KaPhoto const* first = m_app.GetKaProject()->FirstPhoto())
        ShowPhoto(first->GetId(), &error);
}

// The choice is stored and synced at once, and the checks move to the chosen entry. The menus are
// not reloaded here; the message tells the user about the next start.
void CTarvoMainFrame::SelectLanguage(std::string const& code) {
    m_app.GetProfile().SetString(QStringLiteral("TarvoLanguage"), QString::fromStdString(code));
    m_app.GetProfile().Sync();
    for (std::size_t i = 0; i < m_languages.size(); ++i)
        if (QAction* action = GetCommandAction(ID_LANGUAGE_FIRST + static_cast<unsigned int>(i)))
            action->setChecked(m_languages[i].second == code);
    TarvoMessageBox(CTarvoResources::LoadString(IDS_LANGUAGE_NEXT_START));
}

// With FrameAddToTitle set the title reads "plan.pro[*] - Title", and Qt shows the "[*]" as "*"
// only while windowModified is true; without the flag the title is the frame's own title.
void CTarvoMainFrame::UpdateTitle() {
    KaProject const* project = m_app.GetKaProject();
    if (m_style & FrameAddToTitle)
        setWindowTitle(DocumentName(m_app) + QStringLiteral("[*] - ") + m_title);
    else
        setWindowTitle(m_title);
    setWindowModified(project && project->IsDirty());
}

// Photo and orthophoto ids belong to the project they came from, so the current photo, the
// orthophoto, the cached image and the overlay are all reset. The no-photo hint appears only when
// the project has photos to choose from.
void CTarvoMainFrame::OnProjectChanged() {
    KaProject const* project = m_app.GetKaProject();
    m_currentPhoto = 0;
    m_orthophoto.clear();
    m_orthoId = 0;
    m_orthoLast.reset();
    m_image.reset();
    m_imagePath.clear();
    m_view->SetPhoto(nullptr, QSizeF());
    m_view->SetOverlay({});
    m_view->SetMessage(project && project->FirstPhoto() ? CTarvoResources::LoadString(IDS_VIEW_NO_PHOTO) : QString());
    if (project) {
        m_tree->SetTree(TarvoBuildProjectTree(*project));
        m_errors->SetErrors(project->GetReadErrorList());
        // The read errors when there are any, else the log.
        QWidget* panel = project->GetReadErrorCount() > 0 ? static_cast<QWidget*>(m_errors) : m_log;
        if (auto* dock = qobject_cast<QDockWidget*>(panel->parentWidget()))
            dock->raise();
    }
    UpdateTitle();
}

// For an unknown id with a project named plan.pro, the error reads "plan.pro: no photo 7 in the
// project"; the view stays as it was.
bool CTarvoMainFrame::ShowPhoto(unsigned int photoId, std::string* error) {
    KaProject const* project = m_app.GetKaProject();
    KaPhoto const* photo = project ? project->FindPhoto(photoId) : nullptr;
    std::string const projectName = m_app.GetProjectName().toLocal8Bit().toStdString();
    if (!photo) {
        if (error)
            *error = (projectName.empty() ? std::string() : projectName + ": ") + "no photo " +
                     std::to_string(photoId) + " in the project";
        return false;
    }
    // Showing a photo leaves the orthophoto display.
    m_currentPhoto = photoId;
    m_orthophoto.clear();
    m_orthoId = 0;
    m_orthoLast.reset();
    m_tree->SelectPhoto(photoId);

    TarvoPhotoImage loaded;
    std::string const name = photo->GetName().chars();
    // The cached image is reused when the photo names the same non-empty file as the last
    // successful load; after a failed load m_imagePath is empty, so the next call tries again.
    if (m_image && !name.empty() && m_imagePath == name) {
        loaded.image = m_image;
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        loaded = TarvoLoadPhotoImage(projectName, *photo);
        QApplication::restoreOverrideCursor();
        m_image = loaded.image;
        m_imagePath = loaded.image ? name : std::string();
    }
    KaRegion const& region = photo->GetDigiRegion();
    // The view's extent is the digitizing region's size, taken as absolute values, so a region
    // with negative width or height still gives a positive size.
    m_view->SetPhoto(loaded.image, QSizeF(std::abs(region.Width()), std::abs(region.Height())));
    m_imageNote = loaded.image ? QString()
                               : CTarvoResources::Format(IDS_VIEW_NO_IMAGE, photoId) + QLatin1Char('\n') +
                                     QString::fromLocal8Bit(loaded.error.c_str());
    // An active cut tool still holding another photo is rebound to this photo's editable record,
    // editing its first active transformation or, when none is active, its first one.
    if (TarvoCutTool* cut = m_modes ? m_modes->Cut() : nullptr; cut && cut->GetPhoto() != photo) {
        KaPhoto* editable = m_app.GetKaProject()->FindPhoto(photoId);
        cut->SetPhoto(editable, true);
        cut->EditTrafo(cut->GetFirstActiveTrafo() ? cut->GetFirstActiveTrafo() : cut->GetFirstTrafo());
        m_regionPanel->Refresh();
    }
    // The overlay and the measure state are refreshed even when the image failed, so the overlay
    // and the note still show.
    RefreshOverlay();
    UpdateMeasureUi();
    if (!loaded.image) {
        KaApplicationLogger::Log(2, loaded.error.c_str());
        if (error)
            *error = loaded.error;
        return false;
    }
    // Logs e.g. "Photo 7: /data/a.tif, 9000 x 9000 pixels" at level 3, but only when the loader
    // reports a path.
    if (!loaded.path.empty())
        KaApplicationLogger::Log(3, ("Photo " + std::to_string(photoId) + ": " + loaded.path + ", " +
                                     std::to_string(loaded.image->BaseSize().width()) + " x " +
                                     std::to_string(loaded.image->BaseSize().height()) + " pixels")
                                        .c_str());
    return true;
}

// Returns true when the caller may go on and discard the current project. Yes returns whether the
// save succeeded, No returns true, and Cancel (the default) or closing the box returns false.
bool CTarvoMainFrame::SaveModified() {
    KaProject const* project = m_app.GetKaProject();
    if (!project || !project->IsDirty())
        return true;
    switch (TarvoMessageBox(CTarvoResources::Format(IDS_ASK_SAVE_CHANGES, DocumentName(m_app)), TarvoButtons::YesNoCancel,
                            TarvoIcon::Question, TarvoAnswer::Cancel)) {
    case TarvoAnswer::Yes:
        return DoSave(false);
    case TarvoAnswer::No:
        return true;
    default:
        return false;
    }
}

bool CTarvoMainFrame::DoSave(bool askForName) {
    QString path = m_app.GetProjectPath();
    // A name is asked for on Save As, or when a new project has no file yet. Without a display the
    // name cannot be asked for, so saving fails.
    if (askForName || path.isEmpty()) {
        if (TarvoIsHeadless())
            return false;
        path = QFileDialog::getSaveFileName(this, CTarvoResources::LoadString(IDS_FILE_SAVE_AS).remove('&'),
                                            path.isEmpty() ? QStringLiteral("Tarvis.pro") : path,
                                            CTarvoResources::LoadString(IDS_FILTER_PROJECTS));
        if (path.isEmpty())
            return false;
    }
    // When the application reports that saving would lose data, the user must confirm; the default
    // answer is No.
    if (!m_app.GetSaveProblem().empty() &&
        TarvoMessageBox(CTarvoResources::Format(IDS_SAVE_LOSES_DATA, DocumentName(m_app)), TarvoButtons::YesNo,
                        TarvoIcon::Warning, TarvoAnswer::No) != TarvoAnswer::Yes)
        return false;
    if (!m_app.SaveProject(path)) {
        TarvoMessageBox(CTarvoResources::Format(IDS_SAVE_FAILED, path), TarvoButtons::Ok, TarvoIcon::Error);
        return false;
    }
    // The recent menu is rebuilt from the application's list after a successful save.
    UpdateRecentMenu();
    return true;
}

void CTarvoMainFrame::ShowAboutDialog() {
    TarvoMessageBox(CTarvoResources::Format(IDS_ABOUT_TEXT, QStringLiteral(TARVIS_VERSION)));
}

// With no stored placement the window gets 1200 x 800 and the method returns false. Otherwise
// PlaceOnScreens gets the saved normal rectangle and the available area of every screen.
// Maximizing comes last, so leaving the maximized state returns to that rectangle.
bool CTarvoMainFrame::RestorePlacement() {
    TarvoWindowPlacement placement;
    if (!m_app.GetProfile().GetPlacement(m_placementName, &placement)) {
        resize(1200, 800);
        return false;
    }
    std::vector<QRect> screens;
    for (QScreen const* screen : QGuiApplication::screens())
        screens.push_back(screen->availableGeometry());
    setGeometry(PlaceOnScreens(placement.normal, screens));
    if (!placement.state.isEmpty())
        restoreState(placement.state);
    if (placement.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    return true;
}

void CTarvoMainFrame::SavePlacement() {
    TarvoWindowPlacement placement;
    placement.maximized = isMaximized();
    // While maximized or minimized, geometry() is not the normal size, so normalGeometry() is
    // stored instead.
    placement.normal = placement.maximized || isMinimized() ? normalGeometry() : geometry();
    placement.state = saveState();
    m_app.GetProfile().SetPlacement(m_placementName, placement);
    m_app.GetProfile().Sync();
}

// Ignoring the event keeps the window open; the placement is saved only when the close goes ahead.
void CTarvoMainFrame::closeEvent(QCloseEvent* event) {
    if (!SaveModified()) {
        event->ignore();
        return;
    }
    SavePlacement();
    event->accept();
}

// Events are processed without user input so the bar repaints during long work on the GUI thread,
// while clicks cannot start commands in the middle of it.
void CTarvoMainFrame::ShowProgress(QString const& text, int lower, int upper) {
    statusBar()->showMessage(text);
    m_progress->setRange(lower, upper);
    m_progress->setValue(lower);
    m_progress->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CTarvoMainFrame::SetProgress(int position) {
    m_progress->setValue(position);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CTarvoMainFrame::HideProgress() {
    m_progress->hide();
    statusBar()->showMessage(CTarvoResources::LoadString(IDS_STATUS_READY));
}

// Measuring -------------------------------------------------------------------

void CTarvoMainFrame::CreateMeasuring() {
    // The value 0 shows the special text "–", meaning no point number. m_updatingNumber stops the
    // values UpdateMeasureUi sets from being sent back to the modes, and 0 is never sent.
    m_pointNumber = new QSpinBox(this);
    m_pointNumber->setRange(0, 999999);
    m_pointNumber->setSpecialValueText(QStringLiteral("–"));
    m_pointNumber->setEnabled(false);
    connect(m_pointNumber, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_updatingNumber && m_modes && value > 0)
            m_modes->SetPointNumber(static_cast<unsigned int>(value));
    });

    // The panels wait in their docks, which join the window when first shown.
    m_reseauPanel = new TarvoReseauPanel;
    m_reseauDock = new QDockWidget(CTarvoResources::LoadString(IDS_PANEL_RESEAU), this);
    m_reseauDock->setObjectName(QStringLiteral("ReseauDock"));
    m_reseauDock->setWidget(m_reseauPanel);
    m_reseauDock->hide();
    m_regionPanel = new TarvoRegionPanel;
    m_regionDock = new QDockWidget(CTarvoResources::LoadString(IDS_PANEL_REGION), this);
    m_regionDock->setObjectName(QStringLiteral("RegionDock"));
    m_regionDock->setWidget(m_regionPanel);
    m_regionDock->hide();
    connect(m_reseauPanel, &TarvoReseauPanel::startRequested, this, &CTarvoMainFrame::StartReseauMeasurement);
    connect(m_reseauPanel, &TarvoReseauPanel::closeRequested, this, &CTarvoMainFrame::EndReseauMeasurement);
    connect(m_reseauPanel, &TarvoReseauPanel::changed, this, &CTarvoMainFrame::ReseauChanged);
    connect(m_regionPanel, &TarvoRegionPanel::changed, this, [this] {
        RefreshOverlay();
        RefreshTree();
    });

    // The hook returns whether the key was consumed.
    m_view->keyHook = [this](QKeyEvent* event) { return OnViewKey(event); };
    connect(m_view, &TarvoPhotoView::pixelClicked, this,
            [this](QPointF pixel, Qt::MouseButton button, Qt::KeyboardModifiers) { OnViewClicked(pixel, button); });
    // A measurement at the view's cursor is treated as a left click at that pixel.
    connect(m_view, &TarvoPhotoView::cursorMeasured, this,
            [this](QPointF pixel) { OnViewClicked(pixel, Qt::LeftButton); });

    m_measure = m_app.GetTarvoMeasure();
    // Without a controller no digitizer or modes are made; the many m_modes and m_digitizer checks
    // then make the measuring commands do nothing.
    if (!m_measure)
        return;
    m_digitizer = new TarvoScreenDigitizer(m_measure, this);
    m_modes = std::make_unique<TarvoMeasureModes>(*m_measure, [this] {
        m_regionPanel->Refresh();
        RefreshOverlay();
    });
    m_measure->onChanged = [this] { RefreshOverlay(); };
    // Measuring ends before the controller changes the project, so no tool keeps photos of the old
    // one.
    m_measure->onProjectWillChange = [this] { EndMeasuring(); };
    m_measure->onModeChanged = [this] { UpdateMeasureUi(); };
    // The controller asks which photo is shown; this is 0 when none is or an orthophoto is shown.
    m_measure->shownPhoto = [this] { return m_currentPhoto; };
    m_measure->onObjectPoint = [this](KaPoint const& p) {
        statusBar()->showMessage(CTarvoResources::Format(IDS_STATUS_OBJECT_POINT, m_currentPhoto,
                                                         QString::number(p.x, 'f', 3), QString::number(p.y, 'f', 3),
                                                         QString::number(p.z, 'f', 3)));
    };
}

// A dock not yet added has no area. On its first showing it goes to the right area, or into a tab
// with the other measure dock when that one is already placed.
void CTarvoMainFrame::ShowDock(QDockWidget* dock) {
    if (dockWidgetArea(dock) == Qt::NoDockWidgetArea) {
        QDockWidget* other = dock == m_reseauDock ? m_regionDock : m_reseauDock;
        if (dockWidgetArea(other) == Qt::NoDockWidgetArea)
            addDockWidget(Qt::RightDockWidgetArea, dock);
        else
            tabifyDockWidget(other, dock);
    }
    dock->show();
    dock->raise();
}

// Drops the reseau workflow, leaves every tool and detaches the panels and the view; the pointer
// checks let it run from the destructor and from the controller callback.
void CTarvoMainFrame::EndMeasuring() {
    m_reseau.reset();
    if (m_modes)
        m_modes->Select(TarvoMeasureTool::None);
    if (m_regionPanel)
        m_regionPanel->SetCutTool(nullptr);
    if (m_reseauPanel)
        m_reseauPanel->SetWorkflow(nullptr);
    m_view->SetTool(nullptr);
    m_view->SetCursorVisible(false);
}

void CTarvoMainFrame::SelectMeasureTool(TarvoMeasureTool tool) {
    if (!m_modes)
        return;
    // Any tool other than None ends the reseau workflow, since the two cannot run together.
    if (tool != TarvoMeasureTool::None)
        EndReseauMeasurement();
    m_modes->Select(tool);
    TarvoCutTool* cut = m_modes->Cut();
    // A cut tool is bound to the current photo, when the project has it, and the region panel is
    // brought up.
    if (cut) {
        if (KaPhoto* photo = m_app.GetKaProject() ? m_app.GetKaProject()->FindPhoto(m_currentPhoto) : nullptr) {
            cut->SetPhoto(photo, true);
            cut->EditTrafo(cut->GetFirstActiveTrafo() ? cut->GetFirstActiveTrafo() : cut->GetFirstTrafo());
        }
        ShowDock(m_regionDock);
    }
    m_regionPanel->SetCutTool(cut);
    // The window receives Press, Drag and Release only while a cut tool is active; the cursor is
    // shown for any tool other than None.
    m_view->SetTool(cut ? this : nullptr);
    m_view->SetCursorVisible(tool != TarvoMeasureTool::None);
    UpdateMeasureUi();
    RefreshOverlay();
}

void CTarvoMainFrame::StartReseauMeasurement() {
    if (!m_measure)
        return;
    // Selecting None leaves the tools without ending the reseau workflow, and the old workflow is
    // reset before a new one is made.
    SelectMeasureTool(TarvoMeasureTool::None);
    m_reseau.reset();
    m_targetCross = 0;
    // -1 is a stage that no step gives, so the first predicted target always recentres the view.
    m_targetStep = -1;
    // The size callback gives the displayed image size only for the photo currently shown, and an
    // empty size for any other photo.
    m_reseau = std::make_unique<TarvoReseauWorkflow>(m_measure, this, [this](unsigned int photoId) {
        return photoId == m_currentPhoto ? DisplayedImageSize() : QSizeF();
    });
    m_reseauPanel->SetWorkflow(m_reseau.get());
    ShowDock(m_reseauDock);
    m_view->SetCursorVisible(true);
    m_reseau->Start();
}

void CTarvoMainFrame::EndReseauMeasurement() {
    if (!m_reseau)
        return;
    m_reseau.reset();
    m_reseauPanel->SetWorkflow(nullptr);
    // The cursor stays visible while a mode tool is still active.
    m_view->SetCursorVisible(m_modes && m_modes->Current() != TarvoMeasureTool::None);
    RefreshOverlay();
    UpdateMeasureUi();
}

void CTarvoMainFrame::ReseauGone() {
    // Deleted by its terminate link: the pointer must not delete it again.
    if (m_reseau)
        static_cast<void>(m_reseau.release());
    if (m_reseauPanel)
        m_reseauPanel->SetWorkflow(nullptr);
}

// From the pre-measure step on, the view switches to the workflow's photo.
void CTarvoMainFrame::ReseauChanged() {
    m_reseauPanel->Refresh();
    if (!m_reseau)
        return;
    int const step = m_reseau->GetReseauMeasureStep();
    KaPhoto const* photo = m_reseau->GetReseauPhoto();
    if (step >= KaReseauStepPreMeasure && photo && photo->GetId() != m_currentPhoto)
        ShowPhoto(photo->GetId(), nullptr);
    TarvoReseauTarget const target = m_reseau->NextTarget();
    // The step and the pre-step are combined into one stage: step 3 with pre-step 2 gives 32. The
    // view recentres only when the predicted cross or the stage changes, so the user's own panning
    // is kept between other changes.
    int const stage = step * 10 + m_reseau->GetPreReseauMeasureStep();
    if (target.predicted && (target.number != m_targetCross || stage != m_targetStep))
        m_view->CenterOn(target.pixel);
    m_targetCross = target.number;
    m_targetStep = stage;
    RefreshOverlay();
    RefreshTree();
    UpdateMeasureUi();
}

// The dialog is run modally by OnCommand and destroyed when its pointer goes out of scope there; a
// definition refreshes the region panel, the tree and the overlay.
std::unique_ptr<TarvoDefineDialog> CTarvoMainFrame::MakeDefineDialog() {
    auto dialog = std::make_unique<TarvoDefineDialog>(m_app.GetKaProject(), m_app.GetProjectPath(), m_currentPhoto, this);
    connect(dialog.get(), &TarvoDefineDialog::defined, this, [this] {
        m_regionPanel->Refresh();
        RefreshTree();
        RefreshOverlay();
    });
    return dialog;
}

std::unique_ptr<TarvoRectifyDialog> CTarvoMainFrame::MakeRectifyDialog() {
    auto dialog = std::make_unique<TarvoRectifyDialog>(m_measure, m_app.GetProjectPath(), m_currentPhoto, this);
    // A rectification adds an orthophoto record, so the tree is rebuilt and the written raster is
    // shown; an error showing it is dropped.
    connect(dialog.get(), &TarvoRectifyDialog::rectified, this, [this](QString const& path) {
        RefreshTree();
        std::string error;
        ShowOrthophoto(path, &error);
    });
    return dialog;
}

namespace {

// The raster file of an orthophoto record: its name as it stands, a relative
// one beside the project.
std::optional<std::string> OrthophotoFile(QString const& projectFile, KaOrthoPhoto const& ortho) {
    // The resolver is rooted at the project's folder with no further search folders; it gives no
    // value when the raster cannot be found.
    tarvis::ImageResolver const resolver(tarvis::ImageResolver::FolderOf(projectFile.toLocal8Bit().toStdString()),
                                         {});
    return resolver.Resolve(ortho.GetName().chars());
}

} // namespace

// Errors read e.g. "plan.pro: no orthophoto 4 in the project" or "plan.pro: orthophoto 4: raster
// "o.tif" not found".
bool CTarvoMainFrame::ShowProjectOrthophoto(unsigned int orthoId, std::string* error) {
    KaProject const* project = m_app.GetKaProject();
    KaOrthoPhoto const* ortho = project ? project->GetOrthoPhotoList().Find(orthoId) : nullptr;
    std::string const where = DocumentName(m_app).toLocal8Bit().toStdString();
    if (!ortho) {
        if (error)
            *error = fmt::format("{}: no orthophoto {} in the project", where, orthoId);
        return false;
    }
    std::optional<std::string> const file = OrthophotoFile(m_app.GetProjectPath(), *ortho);
    if (!file) {
        if (error)
            *error = fmt::format("{}: orthophoto {}: raster \"{}\" not found", where, orthoId,
                                 ortho->GetName().chars());
        return false;
    }
    return ShowOrthophoto(QString::fromLocal8Bit(file->c_str()), error);
}

// A point comes back only while an orthophoto is shown and matched to a record, and only inside
// the raster, edges included.
std::optional<KaPoint> CTarvoMainFrame::OrthophotoObjectPoint(QPointF pixel) const {
    KaProject const* project = m_app.GetKaProject();
    KaOrthoPhoto const* ortho =
        project && m_orthoId != 0 && !m_orthophoto.isEmpty() ? project->GetOrthoPhotoList().Find(m_orthoId) : nullptr;
    if (!ortho)
        return std::nullopt;
    // The record's frame has y upwards from the raster's bottom edge.
    double const height = m_view->Extent().height();
    if (pixel.x() < 0.0 || pixel.y() < 0.0 || pixel.x() > m_view->Extent().width() || pixel.y() > height)
        return std::nullopt;
    // The row is flipped: with an extent 1000 high, pixel row 250 becomes y 750. The point starts
    // with id 1 and z 0, and the record's Transform fills in the object coordinates; a failed
    // Transform gives no point.
    KaPoint p(1, pixel.x(), height - pixel.y(), 0.0);
    if (!ortho->Transform(&p))
        return std::nullopt;
    return p;
}

QString CTarvoMainFrame::PositionText() const { return m_statusPixel->text(); }

// Without a project this returns false and leaves error untouched. An exception from adding the
// photo gives its message in error and false. A new project's empty path goes into the options as
// it stands.
bool CTarvoMainFrame::AddPhotoFile(QString const& image, std::string* error) {
    KaProject* project = m_app.GetKaProject();
    if (!project)
        return false;
    tarvis::AddOptions options;
    options.project = m_app.GetProjectPath().toLocal8Bit().toStdString();
    options.image = image.toLocal8Bit().toStdString();
    options.digital = tarvis::IsDigitalCameraImage(*project, options.image);
    std::ostringstream warnings;
    tarvis::AddedPhoto added;
    try {
        added = tarvis::AddPhotoToProject(*project, options, warnings);
    } catch (std::exception const& e) {
        if (error)
            *error = e.what();
        return false;
    }
    unsigned int const id = added.photo->GetId();
    KaApplicationLogger::Log(3, fmt::format("Photo {} added: {}, {} x {} pixels, {}", id, added.name,
                                            added.image.width, added.image.height,
                                            added.oriented ? fmt::format("digital, oriented by camera entry \"{}\"",
                                                                         added.reseau.at("entry").get<std::string>())
                                                           : std::string("scanned, to be oriented by its reseau"))
                                    .c_str());
    // The tree is rebuilt, the title updated for the changed project, and the new photo shown.
    RefreshTree();
    UpdateTitle();
    ShowPhoto(id, nullptr);
    return true;
}

// Without a plane point the status says so, and the previous point is kept for the next distance.
bool CTarvoMainFrame::MeasureOnOrthophoto(QPointF const& pixel) {
    std::optional<KaPoint> const object = OrthophotoObjectPoint(pixel);
    if (!object) {
        statusBar()->showMessage(CTarvoResources::Format(IDS_ORTHO_NO_PLANE, m_orthoId));
        return false;
    }
    auto number = [](double v) { return QString::number(v, 'f', 3); };
    QString text =
        CTarvoResources::Format(IDS_ORTHO_MEASURED, m_orthoId, number(object->x), number(object->y), number(object->z));
    // Each later point also shows its 3D distance from the previous one: (0,0,0) and then (3,4,0)
    // gives 5.000. The chain restarts whenever another orthophoto is shown.
    if (m_orthoLast)
        text = CTarvoResources::Format(IDS_ORTHO_DISTANCE, text,
                                       number(std::hypot(object->x - m_orthoLast->x, object->y - m_orthoLast->y,
                                                         object->z - m_orthoLast->z)));
    m_orthoLast = object;
    statusBar()->showMessage(text);
    KaApplicationLogger::Log(3, text.toUtf8().constData());
    return true;
}

bool CTarvoMainFrame::ShowOrthophoto(QString const& path, std::string* error) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TarvoPhotoImage const loaded = TarvoLoadImageFile(path.toLocal8Bit().toStdString());
    QApplication::restoreOverrideCursor();
    // A raster that cannot be loaded leaves the display as it was.
    if (!loaded.image) {
        if (error)
            *error = loaded.error;
        return false;
    }
    // Any tool is left and no photo is current any more, so clicks measure on the orthophoto
    // instead.
    SelectMeasureTool(TarvoMeasureTool::None);
    m_currentPhoto = 0;
    m_orthophoto = path;
    m_orthoLast.reset();
    // The record whose raster this is, for the object coordinates: the latest
    // when the raster was written more than once.
    m_orthoId = 0;
    if (KaProject const* project = m_app.GetKaProject())
        for (KaOrthoPhoto const* ortho = project->FirstOrthoPhoto(); ortho; ortho = ortho->Next()) {
            std::optional<std::string> const file = OrthophotoFile(m_app.GetProjectPath(), *ortho);
            std::error_code ignored;
            // The error_code overload of std::filesystem::equivalent does not throw for missing
            // files; it only reports them as not equivalent.
            if (file && std::filesystem::equivalent(*file, path.toLocal8Bit().toStdString(), ignored))
                m_orthoId = ortho->GetId();
        }
    // The photo cache is dropped, so the next ShowPhoto reloads its image.
    m_image.reset();
    m_imagePath.clear();
    m_tree->SelectOrthophoto(m_orthoId);
    // An empty size gives no digitizing extent; with the overlay cleared, no photo overlay shows.
    m_view->SetPhoto(loaded.image, QSizeF());
    m_view->SetOverlay({});
    m_view->SetMessage(CTarvoResources::Format(IDS_VIEW_ORTHOPHOTO, QFileInfo(path).fileName()));
    UpdateMeasureUi();
    return true;
}

// The tree is rebuilt from the project, and the current photo selected again so the selection
// survives.
void CTarvoMainFrame::RefreshTree() {
    if (KaProject const* project = m_app.GetKaProject()) {
        m_tree->SetTree(TarvoBuildProjectTree(*project));
        m_tree->SelectPhoto(m_currentPhoto);
    }
}

void CTarvoMainFrame::RefreshOverlay() {
    KaProject const* project = m_app.GetKaProject();
    // No overlay is drawn over an orthophoto or when no current photo is in the project.
    KaPhoto const* photo = project && m_orthophoto.isEmpty() ? project->FindPhoto(m_currentPhoto) : nullptr;
    if (!photo) {
        m_view->SetOverlay({});
        return;
    }
    TarvoPhotoOverlay overlay = TarvoBuildPhotoOverlay(*photo, project->FindReseauFile(photo));
    QStringList notes;
    // The view message lists the image load note and the missing orientation hint, one per line.
    if (!m_imageNote.isEmpty())
        notes << m_imageNote;
    if (!overlay.oriented)
        notes << CTarvoResources::LoadString(IDS_VIEW_NO_ORIENTATION);
    m_view->SetMessage(notes.join(QLatin1Char('\n')));
    if (m_measure) {
        // Regions are dropped when the controller hides the planes for this photo.
        if (!m_measure->ArePlanesShown(photo->GetId()))
            overlay.regions.clear();
        // The controller's symbols stand where they were measured; they replace
        // the points of the same number that the photo's lists place.
        std::vector<TarvoOverlayPoint> const symbols = m_measure->Symbols(*photo);
        std::erase_if(overlay.points, [&symbols](TarvoOverlayPoint const& p) {
            return (p.kind == TarvoOverlayPoint::Measurement || p.kind == TarvoOverlayPoint::ImagePoint) &&
                   std::any_of(symbols.begin(), symbols.end(), [&p](TarvoOverlayPoint const& s) {
                       return s.id == p.id && (s.kind == TarvoOverlayPoint::ImagePoint) ==
                                                  (p.kind == TarvoOverlayPoint::ImagePoint);
                   });
        });
        overlay.points.insert(overlay.points.end(), symbols.begin(), symbols.end());
    }
    // The region of the transformation being edited is marked, its selected vertex found by
    // position, and a vertex being dragged is drawn at the drag pixel instead of its stored place.
    if (TarvoCutTool const* cut = m_modes ? m_modes->Cut() : nullptr; cut && cut->GetPhoto() == photo && cut->GetTrafo()) {
        for (TarvoOverlayRegion& region : overlay.regions) {
            if (region.rektId != cut->GetTrafo()->GetId())
                continue;
            region.editing = true;
            int index = 0;
            for (KaPoint const* p = cut->GetTrafo()->GetRegion().First(); p; p = p->Next(), ++index) {
                if (p->GetId() == cut->SelectedVertex())
                    region.selected = index;
                if (m_dragVertex != 0 && p->GetId() == m_dragVertex && index < region.pixels.size())
                    region.pixels[index] = m_dragPixel;
            }
        }
    }
    // The next predicted reseau cross is added as a temporary mark.
    if (m_reseau) {
        TarvoReseauTarget const target = m_reseau->NextTarget();
        if (target.predicted && target.kind == TarvoReseauTarget::Cross)
            overlay.points.push_back({TarvoOverlayPoint::Temporary, target.number, target.pixel, 0});
    }
    m_view->SetOverlay(std::move(overlay));
}

void CTarvoMainFrame::UpdateMeasureUi() {
    TarvoMeasureTool const tool = m_modes ? m_modes->Current() : TarvoMeasureTool::None;
    // The array is indexed by the tool's value, so its order must follow TarvoMeasureTool's order.
    unsigned int const commands[] = {ID_MODE_NONE, ID_MODE_OBJECT, ID_MODE_DEFINITION, ID_MODE_BOUNDS, ID_MODE_REKT};
    if (QAction* action = GetCommandAction(commands[static_cast<int>(tool)]))
        action->setChecked(true);
    // Region vertices are numbered by their place in the region, not here.
    bool const numbered =
        (tool == TarvoMeasureTool::ObjectPoints || tool == TarvoMeasureTool::DefinitionPoints) && m_currentPhoto;
    // The guard keeps this setValue from reaching SetPointNumber; 0 shows "–" when no number
    // applies.
    m_updatingNumber = true;
    m_pointNumber->setEnabled(numbered);
    m_pointNumber->setValue(numbered && m_measure ? static_cast<int>(m_measure->NextPointNumber(m_currentPhoto)) : 0);
    m_updatingNumber = false;
    for (unsigned int command : {ID_POINT_DOWN, ID_POINT_UP})
        if (QAction* action = GetCommandAction(command))
            action->setEnabled(numbered);
}

// 8 screen pixels expressed in image pixels: at zoom 2 the radius is 4, at zoom 0.5 it is 16.
double CTarvoMainFrame::HandleRadius() const { return 8.0 / m_view->Transform().Zoom(); }

void CTarvoMainFrame::OnViewClicked(QPointF const& pixel, Qt::MouseButton button) {
    // Over an orthophoto only left clicks measure, and only when a record was matched.
    if (!m_orthophoto.isEmpty()) {
        if (button == Qt::LeftButton && m_orthoId != 0)
            MeasureOnOrthophoto(pixel);
        return;
    }
    if (!m_digitizer || !m_measure || !m_digitizer->IsDigitizerEnabled())
        return;
    // While the reseau panel offers the choice of a photo, its control still
    // measures crosses: nothing is measured until the next photo is begun.
    if (m_reseau && m_reseau->GetReseauMeasureStep() != KaReseauStepPreMeasure &&
        m_reseau->GetReseauMeasureStep() != KaReseauStepMeasure)
        return;
    // With a cut tool, a right click deletes the vertex within HandleRadius, and a left click
    // prepares an insert at the pixel and then measures it. Other tools send a left click as a
    // measurement and a right click as the function button.
    if (TarvoCutTool* cut = m_modes ? m_modes->Cut() : nullptr) {
        if (button == Qt::RightButton) {
            cut->DeleteVertex(cut->HitVertex(pixel, HandleRadius()));
        } else if (button == Qt::LeftButton) {
            cut->PrepareInsert(pixel);
            m_digitizer->Measure(pixel, TarvoButtonMeasure);
        }
        m_regionPanel->Refresh();
        RefreshTree();
    } else if (button == Qt::LeftButton || button == Qt::RightButton) {
        m_digitizer->Measure(pixel, button == Qt::LeftButton ? TarvoButtonMeasure : TarvoButtonFunction);
    }
    RefreshOverlay();
    UpdateMeasureUi();
}

bool CTarvoMainFrame::OnViewKey(QKeyEvent* event) {
    // Keys with Control or Alt are left for the window's shortcuts.
    if (!m_digitizer || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    // Escape becomes the cancel code, a key with one character of text becomes that character's
    // code, and any other key becomes 0.
    int const code = event->key() == Qt::Key_Escape ? TarvoButtonCancel
                     : event->text().size() == 1    ? event->text().at(0).unicode()
                                                    : 0;
    // The key counts as consumed only when the digitizer took it.
    if (!m_digitizer->Key(m_view->CursorPixel(), code))
        return false;
    RefreshOverlay();
    UpdateMeasureUi();
    return true;
}

// Returns true only when a left press with an enabled digitizer hits a cut-tool vertex within
// HandleRadius; that vertex is selected and its drag begins.
bool CTarvoMainFrame::Press(QPointF const& pixel, Qt::MouseButton button) {
    TarvoCutTool* cut = m_modes ? m_modes->Cut() : nullptr;
    if (!cut || button != Qt::LeftButton || !m_digitizer || !m_digitizer->IsDigitizerEnabled())
        return false;
    m_dragVertex = cut->HitVertex(pixel, HandleRadius());
    m_dragPixel = pixel;
    if (m_dragVertex != 0)
        cut->SelPoint(m_dragVertex);
    return m_dragVertex != 0;
}

// Nothing is measured while dragging; only the overlay shows the vertex at the drag pixel.
void CTarvoMainFrame::Drag(QPointF const& pixel) {
    m_dragPixel = pixel;
    RefreshOverlay();
}

void CTarvoMainFrame::Release(QPointF const& pixel) {
    TarvoCutTool* cut = m_modes ? m_modes->Cut() : nullptr;
    // The drag is cleared before measuring so the overlay draws the vertex from the region again.
    // The vertex is moved by preparing the move and measuring at the release pixel, and insert
    // mode 1 is then set again.
    unsigned int const vertex = m_dragVertex;
    m_dragVertex = 0;
    if (cut && vertex != 0) {
        cut->PrepareMove(vertex);
        m_digitizer->Measure(pixel, TarvoButtonMeasure);
        cut->SetInsertMode(1);
    }
    m_regionPanel->Refresh();
    RefreshOverlay();
    UpdateMeasureUi();
}

// The same as ShowPhoto, but without error text.
bool CTarvoMainFrame::DisplayPhoto(unsigned int photoId) { return ShowPhoto(photoId, nullptr); }

// The size is empty while an orthophoto is shown or no photo image is loaded.
QSizeF CTarvoMainFrame::DisplayedImageSize() const {
    return m_currentPhoto != 0 && m_image ? QSizeF(m_image->BaseSize()) : QSizeF();
}

// Centres the view on the pixel and puts the measuring cursor there.
void CTarvoMainFrame::DriveTo(QPointF const& pixel) {
    m_view->CenterOn(pixel);
    m_view->SetCursorPixel(pixel);
}

// Refreshes the point number and the arrow states after the measure id changes.
void CTarvoMainFrame::MeasIdStepped() { UpdateMeasureUi(); }

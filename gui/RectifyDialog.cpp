/*
 * Provides the rectification dialog and the plane-reordering helper it uses. Checking photos or
 * changing the maximum angle rebuilds the plane rows through a TarvoDigitalRekt preview while
 * keeping the order the user set. Choice then gathers the rows, size option, resampling and output
 * path for TarvoDigitalRekt::Run. While Run works, m_running disables the controls and the
 * progress callback pumps events so that Cancel can set m_cancelled. The outcome is reported in
 * the status label, a warning box, the log and the rectified signal.
 */
#include "RectifyDialog.h"

#include "MessageBox.h"
#include "TarvoResources.h"

#include "measure/KaMeasure.h"
#include "project/KaProject.h"
#include "runtime/KaLogger.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

// Moves one row and returns its new index. Up from the first row wraps to the last, and Down from
// the last wraps to the first. Example: for A,B,C with index 0 and Up, A is erased (leaving B,C),
// the target is 2, and the result is B,C,A with 2 returned. An index out of range leaves the rows
// untouched and is returned unchanged.
int TarvoMovePlane(std::vector<TarvoPlaneRow>& rows, int index, TarvoPlaneMove move) {
    int const n = static_cast<int>(rows.size());
    if (index < 0 || index >= n)
        return index;
    // The row is copied, not referenced, because the erase that follows would invalidate a
    // reference.
    TarvoPlaneRow const row = rows[static_cast<std::size_t>(index)];
    rows.erase(rows.begin() + index);
    int target = 0;
    switch (move) {
    case TarvoPlaneMove::Up:
        target = index == 0 ? n - 1 : index - 1;
        break;
    case TarvoPlaneMove::Down:
        target = index == n - 1 ? 0 : index + 1;
        break;
    case TarvoPlaneMove::Top:
        target = 0;
        break;
    case TarvoPlaneMove::Bottom:
        target = n - 1;
        break;
    }
    rows.insert(rows.begin() + target, row);
    return target;
}

// When photoId is 0 every photo starts checked; otherwise only that photo is checked. Without a
// measure or a project, the photo list stays empty.
TarvoRectifyDialog::TarvoRectifyDialog(KaMeasure* measure, QString const& projectFile, unsigned int photoId,
                                       QWidget* parent)
    : QDialog(parent), m_measure(measure), m_projectFile(projectFile) {
    setWindowTitle(CTarvoResources::LoadString(IDS_RECT_TITLE));
    m_photos = new QListWidget(this);
    if (KaProject const* project = measure ? measure->GetProject() : nullptr)
        for (KaPhoto const* p = project->FirstPhoto(); p; p = p->Next()) {
            auto* item = new QListWidgetItem(CTarvoResources::Format(IDS_RES_PHOTO_ITEM, p->GetId(),
                                                                     QString::fromLocal8Bit(p->GetName().chars())),
                                             m_photos);
            // The photo id is stored under UserRole because Choice reads it back from there rather
            // than from the item's text.
            item->setData(Qt::UserRole, p->GetId());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(photoId == 0 || p->GetId() == photoId ? Qt::Checked : Qt::Unchecked);
        }
    m_planes = new QTreeWidget(this);
    m_planes->setHeaderLabels({CTarvoResources::LoadString(IDS_RES_PHOTO), CTarvoResources::LoadString(IDS_CUT_TRAFO),
                               CTarvoResources::LoadString(IDS_RECT_GROUP)});
    m_planes->setRootIsDecorated(false);
    m_planes->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Button i is cast to TarvoPlaneMove value i, so this text order must agree with the
    // enumerator values.
    unsigned int const moveTexts[] = {IDS_RECT_UP, IDS_RECT_DOWN, IDS_RECT_TOP, IDS_RECT_BOTTOM};
    auto* moves = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        m_move[i] = new QPushButton(CTarvoResources::LoadString(moveTexts[i]), this);
        moves->addWidget(m_move[i]);
        connect(m_move[i], &QPushButton::clicked, this, [this, i] { Move(static_cast<TarvoPlaneMove>(i)); });
    }
    // The angle feeds Choice and therefore the preview, so its valueChanged signal reloads the
    // planes.
    m_maxAngle = new QDoubleSpinBox(this);
    m_maxAngle->setRange(0.0, 90.0);
    m_maxAngle->setDecimals(2);
    m_maxAngle->setValue(9.0);
    m_maxAngle->setSuffix(QStringLiteral(" °"));

    m_native = new QRadioButton(CTarvoResources::LoadString(IDS_RECT_NATIVE), this);
    m_byPixel = new QRadioButton(CTarvoResources::LoadString(IDS_RECT_PIXEL_SIZE), this);
    m_bySize = new QRadioButton(CTarvoResources::LoadString(IDS_RECT_RASTER_SIZE), this);
    m_byScale = new QRadioButton(CTarvoResources::LoadString(IDS_RECT_SCALE), this);
    auto* sizes = new QButtonGroup(this);
    for (QRadioButton* b : {m_native, m_byPixel, m_bySize, m_byScale})
        sizes->addButton(b);
    // Native is the initial size option; UpdateEnabled disables the inputs of the other three
    // options.
    m_native->setChecked(true);
    m_pixelSize = new QDoubleSpinBox(this);
    m_pixelSize->setDecimals(6);
    m_pixelSize->setRange(1e-6, 1e6);
    m_pixelSize->setValue(0.5);
    m_width = new QSpinBox(this);
    m_height = new QSpinBox(this);
    for (QSpinBox* s : {m_width, m_height}) {
        s->setRange(1, 1000000);
        s->setValue(1000);
    }
    m_scale = new QDoubleSpinBox(this);
    m_scale->setRange(0.01, 100000.0);
    m_scale->setValue(100.0);
    m_scale->setSuffix(QStringLiteral(" %"));
    // The item order matters: Choice maps index 0 to Nearest, index 2 to Cubic, and any other
    // index to Bilinear.
    m_resampling = new QComboBox(this);
    for (unsigned int text : {IDS_RECT_NEAREST, IDS_RECT_BILINEAR, IDS_RECT_CUBIC})
        m_resampling->addItem(CTarvoResources::LoadString(text));
    m_resampling->setCurrentIndex(1);
    m_antialias = new QCheckBox(CTarvoResources::LoadString(IDS_RECT_ANTIALIAS), this);
    m_output = new QLineEdit(this);
    // The default output sits next to the project file, or in "." when there is no project file.
    QString const folder = projectFile.isEmpty() ? QStringLiteral(".") : QFileInfo(projectFile).path();
    m_output->setText(folder + QStringLiteral("/ortho.tif"));
    auto* browse = new QPushButton(CTarvoResources::LoadString(IDS_RECT_BROWSE), this);
    m_progress = new QProgressBar(this);
    // A range of 1000 steps gives tenths of a percent; the progress callback scales the fraction
    // to match.
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_rectify = new QPushButton(CTarvoResources::LoadString(IDS_RECT_RUN), this);
    m_rectify->setDefault(true);
    m_cancel = new QPushButton(CTarvoResources::LoadString(IDS_RECT_CANCEL), this);

    auto* size = new QGridLayout;
    size->addWidget(m_native, 0, 0);
    size->addWidget(m_byPixel, 1, 0);
    size->addWidget(m_pixelSize, 1, 1, 1, 2);
    size->addWidget(m_bySize, 2, 0);
    size->addWidget(m_width, 2, 1);
    size->addWidget(m_height, 2, 2);
    size->addWidget(m_byScale, 3, 0);
    size->addWidget(m_scale, 3, 1, 1, 2);
    auto* output = new QHBoxLayout;
    output->addWidget(m_output, 1);
    output->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(CTarvoResources::LoadString(IDS_RECT_MAX_ANGLE), m_maxAngle);
    form->addRow(CTarvoResources::LoadString(IDS_RECT_SIZE), size);
    form->addRow(CTarvoResources::LoadString(IDS_RECT_RESAMPLING), m_resampling);
    form->addRow(QString(), m_antialias);
    form->addRow(CTarvoResources::LoadString(IDS_RECT_OUTPUT), output);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_rectify);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(CTarvoResources::LoadString(IDS_RECT_PHOTOS), this));
    layout->addWidget(m_photos);
    layout->addWidget(new QLabel(CTarvoResources::LoadString(IDS_RECT_PLANES), this));
    layout->addWidget(m_planes, 1);
    layout->addLayout(moves);
    layout->addLayout(form);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    layout->addLayout(buttons);

    // Checking or unchecking a photo changes which planes exist, so the rows are rebuilt.
    connect(m_photos, &QListWidget::itemChanged, this, [this] { ReloadPlanes(); });
    // Only a change in the check state of column 0 is acted on. Other item changes compare equal
    // and are ignored, and rows outside m_rows are skipped.
    connect(m_planes, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        int const index = m_planes->indexOfTopLevelItem(item);
        if (index < 0 || index >= static_cast<int>(m_rows.size()))
            return;
        bool const taken = item->checkState(0) == Qt::Checked;
        if (m_rows[static_cast<std::size_t>(index)].taken != taken) {
            m_rows[static_cast<std::size_t>(index)].taken = taken;
            ReloadPlanes();
        }
    });
    connect(m_maxAngle, &QDoubleSpinBox::valueChanged, this, [this] { ReloadPlanes(); });
    for (QRadioButton* b : {m_native, m_byPixel, m_bySize, m_byScale})
        connect(b, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    connect(browse, &QPushButton::clicked, this, &TarvoRectifyDialog::Browse);
    // The dialog closes only on success; after a failure or a cancel it stays open with the status
    // shown.
    connect(m_rectify, &QPushButton::clicked, this, [this] {
        tarvis::RectifyResult const result = Run();
        if (result.ok)
            accept();
    });
    // Cancel has two roles. While Run is working, the click is delivered through processEvents in
    // the progress callback and only sets the flag; otherwise it closes the dialog.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_running)
            m_cancelled = true;
        else
            reject();
    });
    // The first load builds the rows before the enabled states are computed from them.
    ReloadPlanes();
    UpdateEnabled();
    resize(520, 640);
}

TarvoRectifyDialog::~TarvoRectifyDialog() = default;

// Photos are listed in list order, and planes in m_rows order, i.e. the user's order, restricted
// to taken rows.
TarvoRectifyChoice TarvoRectifyDialog::Choice() const {
    TarvoRectifyChoice choice;
    for (int i = 0; i < m_photos->count(); ++i)
        if (m_photos->item(i)->checkState() == Qt::Checked)
            choice.photos.push_back(m_photos->item(i)->data(Qt::UserRole).toUInt());
    for (TarvoPlaneRow const& row : m_rows)
        if (row.taken)
            choice.planes.emplace_back(row.photoId, row.rektId);
    choice.maxAngleDeg = m_maxAngle->value();
    // If no other option is checked, the size kind falls back to Native.
    choice.sizeKind = m_byPixel->isChecked()  ? TarvoRectifyChoice::PixelSize
                      : m_bySize->isChecked() ? TarvoRectifyChoice::RasterSize
                      : m_byScale->isChecked() ? TarvoRectifyChoice::Scale
                                               : TarvoRectifyChoice::Native;
    choice.pixelSize = m_pixelSize->value();
    choice.rasterSize = {m_width->value(), m_height->value()};
    choice.scalePercent = m_scale->value();
    choice.resampling = m_resampling->currentIndex() == 0   ? tarvis::Resampling::Nearest
                        : m_resampling->currentIndex() == 2 ? tarvis::Resampling::Cubic
                                                            : tarvis::Resampling::Bilinear;
    choice.antialias = m_antialias->isChecked();
    // The path is passed in the local 8-bit encoding, matching how framework strings are decoded
    // elsewhere.
    choice.output = m_output->text().toLocal8Bit().toStdString();
    return choice;
}

// Does nothing without a measure. The preview is rebuilt from the current choice, and the old row
// order is then reapplied to the fresh rows.
void TarvoRectifyDialog::ReloadPlanes() {
    if (!m_measure)
        return;
    // Taken from the widgets and m_rows before either is replaced, so the preview sees the current
    // picks.
    TarvoRectifyChoice choice = Choice();
    // Planes of newly checked photos are taken as their transforms are active.
    bool const newPhotos = std::any_of(choice.photos.begin(), choice.photos.end(), [this](unsigned int id) {
        return std::none_of(m_rows.begin(), m_rows.end(), [id](TarvoPlaneRow const& r) { return r.photoId == id; });
    });
    // When any checked photo has no row yet, the whole plane list is emptied, so the preview
    // receives no taken planes for any photo.
    if (newPhotos)
        choice.planes.clear();
    TarvoDigitalRekt preview(m_measure);
    std::vector<TarvoPlaneRow> fresh = preview.Planes(choice);
    // The order the user gave stays; new planes follow.
    std::vector<TarvoPlaneRow> ordered;
    // Old rows are matched by photo id and rekt id, but the fresh row's values are kept. Example:
    // old (1,2),(1,1) and fresh (1,1),(1,2),(2,5) give (1,2),(1,1),(2,5). Rows of photos that are
    // no longer checked drop out because only fresh rows are copied.
    for (TarvoPlaneRow const& old : m_rows)
        for (TarvoPlaneRow const& row : fresh)
            if (row.photoId == old.photoId && row.rektId == old.rektId)
                ordered.push_back(row);
    for (TarvoPlaneRow const& row : fresh)
        if (std::none_of(ordered.begin(), ordered.end(),
                         [&row](TarvoPlaneRow const& r) { return r.photoId == row.photoId && r.rektId == row.rektId; }))
            ordered.push_back(row);
    m_rows = std::move(ordered);
    // The selection is restored by position, not by row identity, and is dropped if that position
    // no longer exists.
    ShowPlanes(m_planes->currentItem() ? m_planes->indexOfTopLevelItem(m_planes->currentItem()) : -1);
}

// Rebuilds every item from m_rows. The group column is empty for untaken rows, shows the group
// number for kept rows, and shows the dropped text for taken but unkept rows, which are also
// greyed.
void TarvoRectifyDialog::ShowPlanes(int current) {
    // Blocking signals stops setCheckState here from firing itemChanged, which would otherwise
    // call ReloadPlanes again while the items are being rebuilt.
    QSignalBlocker const block(m_planes);
    m_planes->clear();
    for (TarvoPlaneRow const& row : m_rows) {
        auto* item = new QTreeWidgetItem(m_planes);
        item->setText(0, QString::number(row.photoId));
        item->setText(1, CTarvoResources::Format(IDS_RECT_PLANE, row.rektId, QString::fromLocal8Bit(row.name.c_str())));
        item->setText(2, !row.taken  ? QString()
                         : row.kept ? QString::number(row.group)
                                    : CTarvoResources::Format(IDS_RECT_DROPPED, row.group));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.taken ? Qt::Checked : Qt::Unchecked);
        if (row.taken && !row.kept)
            for (int c = 0; c < 3; ++c)
                item->setForeground(c, QColor(150, 150, 150));
    }
    // The index is checked against the new item count before it is used.
    if (current >= 0 && current < m_planes->topLevelItemCount())
        m_planes->setCurrentItem(m_planes->topLevelItem(current));
    // The Rectify button depends on whether any row is kept, so it has to be re-evaluated after
    // every rebuild.
    UpdateEnabled();
}

void TarvoRectifyDialog::Move(TarvoPlaneMove move) {
    QTreeWidgetItem* item = m_planes->currentItem();
    if (!item)
        return;
    // The selection follows the moved row because ShowPlanes selects the index that TarvoMovePlane
    // returns.
    ShowPlanes(TarvoMovePlane(m_rows, m_planes->indexOfTopLevelItem(item), move));
}

// Returns without opening a file dialog when TarvoIsHeadless reports true.
void TarvoRectifyDialog::Browse() {
    if (TarvoIsHeadless())
        return;
    QString const file = QFileDialog::getSaveFileName(this, CTarvoResources::LoadString(IDS_RECT_OUTPUT), m_output->text(),
                                                      CTarvoResources::LoadString(IDS_FILTER_RASTERS));
    // An empty name, which means the dialog was cancelled, keeps the current path.
    if (!file.isEmpty())
        m_output->setText(file);
}

void TarvoRectifyDialog::UpdateEnabled() {
    m_pixelSize->setEnabled(m_byPixel->isChecked() && !m_running);
    m_width->setEnabled(m_bySize->isChecked() && !m_running);
    m_height->setEnabled(m_bySize->isChecked() && !m_running);
    m_scale->setEnabled(m_byScale->isChecked() && !m_running);
    // Rectify needs at least one kept row; taken rows that were dropped do not count.
    bool const any = std::any_of(m_rows.begin(), m_rows.end(), [](TarvoPlaneRow const& r) { return r.kept; });
    m_rectify->setEnabled(any && !m_running);
    // Moving needs at least two rows; all move buttons are off while a run is in progress.
    for (QPushButton* b : m_move)
        b->setEnabled(!m_running && m_rows.size() > 1);
    for (QWidget* w : {static_cast<QWidget*>(m_photos), static_cast<QWidget*>(m_planes),
                       static_cast<QWidget*>(m_maxAngle), static_cast<QWidget*>(m_output)})
        w->setEnabled(!m_running);
}

// The guard stops re-entry, because processEvents in the progress callback can deliver another
// Rectify click. Without a measure it returns a default result.
tarvis::RectifyResult TarvoRectifyDialog::Run() {
    if (m_running || !m_measure)
        return {};
    TarvoRectifyChoice const choice = Choice();
    // m_running is set before UpdateEnabled so that the controls are disabled for the whole run.
    m_running = true;
    m_cancelled = false;
    m_status->setText(CTarvoResources::LoadString(IDS_RECT_RUNNING));
    m_progress->setValue(0);
    UpdateEnabled();
    TarvoDigitalRekt rekt(m_measure);
    // Clamps the fraction and scales it to the bar: 0.4567 becomes lround(456.7) = 457. The
    // callback answers false once Cancel has set m_cancelled.
    auto const progress = [this](double fraction, std::string const&) {
        m_progress->setValue(static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 1000)));
        // Without this event pump, the bar would not repaint and the Cancel click would not arrive
        // until Run returned.
        QCoreApplication::processEvents();
        return !m_cancelled;
    };
    // The project file path goes to Run in the local 8-bit encoding.
    m_result = rekt.Run(choice, m_projectFile.toLocal8Bit().toStdString(), progress);
    // m_running is cleared before any outcome is handled, so UpdateEnabled re-enables the controls
    // in every case.
    m_running = false;
    UpdateEnabled();
    // On success the bar is filled, the output path and raster size are shown, the project is
    // marked dirty, the result is logged at level 3, and rectified is emitted.
    if (m_result.ok) {
        m_progress->setValue(1000);
        m_status->setText(CTarvoResources::Format(IDS_RECT_DONE, QString::fromLocal8Bit(m_result.outputPath.c_str()),
                                                  m_result.width, m_result.height));
        if (m_measure->GetProject())
            m_measure->GetProject()->SetDirty(true);
        KaApplicationLogger::Log(3, ("Rectified into " + m_result.outputPath + ": " + std::to_string(m_result.width) +
                                     " x " + std::to_string(m_result.height) + " pixels")
                                        .c_str());
        emit rectified(QString::fromLocal8Bit(m_result.outputPath.c_str()));
    } else if (m_cancelled || rekt.IsCancelled()) {
        m_progress->setValue(0);
        m_status->setText(CTarvoResources::LoadString(IDS_RECT_CANCELLED));
    } else {
        m_status->setText(QString::fromLocal8Bit(m_result.error.c_str()));
        TarvoMessageBox(CTarvoResources::Format(IDS_RECT_FAILED, QString::fromLocal8Bit(m_result.error.c_str())),
                        TarvoButtons::Ok, TarvoIcon::Warning);
    }
    // The result is kept in m_result as well, so it stays available after the dialog closes.
    return m_result;
}

/*
 * Builds a dialog that defines a rectification transform for one photo from its definition points
 * and a control point file, then stores the result on the photo. Every change to the point
 * sources, control file, type or rejection goes through Invalidate, which drops the last
 * definition and disables OK, so OK can only store what the current inputs produced. Compute
 * collects the points, runs the tarvis definition, shows its messages and, on success, keeps the
 * RektDefinition and fills the residual table from its JSON details. Store adds the kept
 * transform, optionally with a region through its points, to the photo, logs it and emits defined.
 */
#include "DefineDialog.h"

#include "MessageBox.h"
#include "PhotoOverlay.h"
#include "TarvoResources.h"

#include "DefineCommand.h"
#include "PointInput.h"

#include "geometry/KaPolygon.h"
#include "measure/KaVorwartsschnitt.h"
#include "model/KaPhoto.h"
#include "project/KaProject.h"
#include "rekt/KaRektTrafo.h"
#include "runtime/KaLogger.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <sstream>

namespace {

// The photo's definition points in image coordinates [mm]: its measurements
// (without the temporary one of a rectification measurement), then those of
// its image points whose numbers are not measured.
tarvis::PointFile DefinitionPoints(KaPhoto const& photo, bool measurements, bool imagePoints) {
    // The file is numbered and named after the photo's id so messages can refer to it.
    tarvis::PointFile file;
    file.path = fmt::format("photo {}", photo.GetId());
    file.numbered = true;
    auto take = [&file](KaPointList const& list) {
        // Skips the temporary measurement and numbers already taken; since measurements are taken
        // first, a measured number wins. Example: measurement 5 and image points 5 and 7 give the
        // measured 5 and image point 7.
        for (KaPoint const* p = list.First(); p; p = p->Next())
            if (p->GetId() != KaTempMeasureId && !file.points.Find(p->GetId(), 0))
                file.points.Add(KaPoint(p->GetId(), p->x, p->y));
    };
    if (measurements)
        take(photo.GetMeasureList());
    if (imagePoints)
        take(photo.GetImoList());
    return file;
}

int CountDefinitionPoints(KaPointList const& list) {
    int n = 0;
    for (KaPoint const* p = list.First(); p; p = p->Next())
        n += p->GetId() != KaTempMeasureId;
    return n;
}

QString Residual(nlohmann::json const& value) {
    // A missing or non-numeric value leaves the cell empty; numbers get four decimals.
    return value.is_number() ? QString::number(value.get<double>(), 'f', 4) : QString();
}

} // namespace

TarvoDefineDialog::TarvoDefineDialog(KaProject* project, QString const& projectFile, unsigned int photoId,
                                     QWidget* parent)
    : QDialog(parent), m_project(project), m_projectFile(projectFile), m_photoId(photoId) {
    setWindowTitle(CTarvoResources::LoadString(IDS_DEF_TITLE));
    KaPhoto const* photo = Photo();
    auto* photoLabel = new QLabel(this);
    if (photo)
        photoLabel->setText(CTarvoResources::Format(IDS_RES_PHOTO_ITEM, photo->GetId(),
                                                    QString::fromLocal8Bit(photo->GetName().chars())));
    // Measurements are checked when there are any, image points only when there are no
    // measurements, and each box is disabled when its list is empty. Example: 0 measured and 6
    // image points check only the image points.
    int const measured = photo ? CountDefinitionPoints(photo->GetMeasureList()) : 0;
    int const imos = photo ? CountDefinitionPoints(photo->GetImoList()) : 0;
    m_measurements = new QCheckBox(CTarvoResources::Format(IDS_DEF_MEASUREMENTS, measured), this);
    m_measurements->setChecked(measured > 0);
    m_measurements->setEnabled(measured > 0);
    m_imagePoints = new QCheckBox(CTarvoResources::Format(IDS_DEF_IMAGE_POINTS, imos), this);
    m_imagePoints->setChecked(measured == 0 && imos > 0);
    m_imagePoints->setEnabled(imos > 0);
    m_control = new QLineEdit(this);
    auto* browse = new QPushButton(CTarvoResources::LoadString(IDS_RECT_BROWSE), this);
    m_type = new QComboBox(this);
    m_type->addItem(CTarvoResources::LoadString(IDS_RES_TRAFO_PROJECTIVE), QStringLiteral("projective"));
    m_type->addItem(CTarvoResources::LoadString(IDS_RES_TRAFO_AFFINE), QStringLiteral("affine"));
    m_type->addItem(CTarvoResources::LoadString(IDS_RES_TRAFO_HELMERT), QStringLiteral("helmert"));
    m_reject = new QCheckBox(CTarvoResources::LoadString(IDS_DEF_REJECT), this);
    m_name = new QLineEdit(this);
    m_region = new QCheckBox(CTarvoResources::LoadString(IDS_DEF_REGION), this);
    m_region->setChecked(true);
    m_compute = new QPushButton(CTarvoResources::LoadString(IDS_DEF_COMPUTE), this);
    // Five columns, matching the five texts ShowResiduals writes per row: number, dx, dy, d and
    // status.
    m_residuals = new QTableWidget(0, 5, this);
    m_residuals->setHorizontalHeaderLabels(
        {CTarvoResources::LoadString(IDS_POINT_NUMBER), CTarvoResources::LoadString(IDS_DEF_COL_DX),
         CTarvoResources::LoadString(IDS_DEF_COL_DY), CTarvoResources::LoadString(IDS_DEF_COL_D),
         CTarvoResources::LoadString(IDS_ERRORS_STATUS)});
    m_residuals->verticalHeader()->hide();
    m_residuals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_residuals->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    m_messages = new QPlainTextEdit(this);
    m_messages->setReadOnly(true);
    m_messages->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_messages->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_ok = new QPushButton(CTarvoResources::LoadString(IDS_DEF_OK), this);
    // OK stays disabled until a Compute succeeds.
    m_ok->setEnabled(false);
    m_cancel = new QPushButton(CTarvoResources::LoadString(IDS_RECT_CANCEL), this);

    auto* points = new QHBoxLayout;
    points->addWidget(m_measurements);
    points->addWidget(m_imagePoints);
    points->addStretch(1);
    auto* control = new QHBoxLayout;
    control->addWidget(m_control, 1);
    control->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(CTarvoResources::LoadString(IDS_RES_PHOTO), photoLabel);
    form->addRow(CTarvoResources::LoadString(IDS_DEF_POINTS), points);
    form->addRow(CTarvoResources::LoadString(IDS_DEF_CONTROL), control);
    form->addRow(CTarvoResources::LoadString(IDS_RES_TRAFO), m_type);
    form->addRow(QString(), m_reject);
    form->addRow(CTarvoResources::LoadString(IDS_DEF_NAME), m_name);
    form->addRow(QString(), m_region);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_compute);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_residuals, 1);
    layout->addWidget(m_summary);
    layout->addWidget(m_messages, 1);
    layout->addLayout(buttons);

    for (QCheckBox* box : {m_measurements, m_imagePoints, m_reject})
        connect(box, &QCheckBox::toggled, this, &TarvoDefineDialog::Invalidate);
    connect(m_control, &QLineEdit::textChanged, this, &TarvoDefineDialog::Invalidate);
    connect(m_type, &QComboBox::currentIndexChanged, this, &TarvoDefineDialog::Invalidate);
    connect(browse, &QPushButton::clicked, this, &TarvoDefineDialog::Browse);
    connect(m_compute, &QPushButton::clicked, this, &TarvoDefineDialog::Compute);
    // The dialog closes only when Store returns a transform.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (Store())
            accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the initial enabled state of Compute from the defaults above.
    Invalidate();
    resize(600, 680);
}

TarvoDefineDialog::~TarvoDefineDialog() = default;

KaPhoto* TarvoDefineDialog::Photo() const { return m_project ? m_project->FindPhoto(m_photoId) : nullptr; }

void TarvoDefineDialog::Invalidate() {
    m_defined.reset();
    m_ok->setEnabled(false);
    m_residuals->setRowCount(0);
    m_summary->clear();
    // Compute needs the photo, at least one point source checked and a control path that is not
    // blank.
    m_compute->setEnabled(Photo() && (m_measurements->isChecked() || m_imagePoints->isChecked()) &&
                          !m_control->text().trimmed().isEmpty());
}

void TarvoDefineDialog::Browse() {
    // No file dialog is opened when headless. The dialog starts in the project's folder while the
    // field is empty, otherwise at its text.
    if (TarvoIsHeadless())
        return;
    QString const start = m_control->text().isEmpty() ? QFileInfo(m_projectFile).path() : m_control->text();
    QString const file = QFileDialog::getOpenFileName(this, CTarvoResources::LoadString(IDS_DEF_CONTROL), start,
                                                      CTarvoResources::LoadString(IDS_DEF_FILTER_CONTROL));
    if (!file.isEmpty())
        m_control->setText(file);
}

bool TarvoDefineDialog::Compute() {
    // Starting from the invalidated state means a failure leaves no earlier definition behind and
    // OK disabled.
    Invalidate();
    KaPhoto const* photo = Photo();
    if (!photo)
        return false;
    // Without interior orientation nothing is computed; the summary says why and old messages are
    // cleared.
    if (!TarvoHasInteriorOrientation(*photo)) {
        m_summary->setText(CTarvoResources::Format(IDS_DEF_NO_ORIENTATION, photo->GetId()));
        m_messages->clear();
        return false;
    }
    tarvis::DefineOptions options;
    // Messages name the project by its file, or by the untitled string when it has none.
    options.project = m_projectFile.isEmpty() ? CTarvoResources::LoadString(IDS_UNTITLED).toStdString()
                                              : m_projectFile.toLocal8Bit().toStdString();
    options.photo = photo->GetId();
    options.control = m_control->text().trimmed().toLocal8Bit().toStdString();
    // The combo's data ("projective", "affine", "helmert") is passed, not its translated text.
    options.type = m_type->currentData().toString().toStdString();
    options.reject = m_reject->isChecked();
    tarvis::PointFile const image =
        DefinitionPoints(*photo, m_measurements->isChecked(), m_imagePoints->isChecked());

    std::ostringstream messages;
    auto defined = std::make_unique<tarvis::RektDefinition>();
    bool ok = false;
    // An exception from the definition or the warning adds its text to the messages; the
    // definition's own text is appended only on success, and only then is it kept in m_defined.
    try {
        tarvis::DefineByControlPoints(options, image, *defined, messages);
        tarvis::WarnOfPolynomialOrientation(options.project, *photo, messages);
        ok = true;
    } catch (std::exception const& e) {
        messages << e.what() << '\n';
    }
    if (ok)
        messages << defined->text;
    m_messages->setPlainText(QString::fromLocal8Bit(messages.str().c_str()));
    if (!ok) {
        m_summary->setText(CTarvoResources::LoadString(IDS_DEF_FAILED));
        return false;
    }
    m_defined = std::move(defined);
    ShowResiduals();
    m_ok->setEnabled(true);
    return true;
}

void TarvoDefineDialog::ShowResiduals() {
    // at throws when the details lack fit, points or rms.
    nlohmann::json const& fit = m_defined->details.at("fit");
    nlohmann::json const& rows = fit.at("points");
    m_residuals->setRowCount(static_cast<int>(rows.size()));
    int row = 0;
    for (nlohmann::json const& p : rows) {
        std::string const status = p.at("status").get<std::string>();
        // A point is labelled by its name when it has one, else by its number.
        QString const label = p.contains("name") ? QString::fromStdString(p.at("name").get<std::string>())
                                                 : QString::number(p.at("number").get<unsigned int>());
        QString const texts[] = {label, Residual(p.value("dx", nlohmann::json())),
                                 Residual(p.value("dy", nlohmann::json())), Residual(p.value("d", nlohmann::json())),
                                 CTarvoResources::LoadString(status == "used"       ? IDS_DEF_USED
                                                             : status == "unpaired" ? IDS_DEF_UNPAIRED
                                                                                    : IDS_DEF_REJECTED)};
        for (int column = 0; column < 5; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            if (column > 0 && column < 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (status != "used")
                item->setForeground(QColor(150, 150, 150));
            m_residuals->setItem(row, column, item);
        }
        ++row;
    }
    nlohmann::json const& rms = fit.at("rms");
    m_summary->setText(CTarvoResources::Format(IDS_DEF_RMS, QString::number(rms.at("x").get<double>(), 'f', 4),
                                               QString::number(rms.at("y").get<double>(), 'f', 4),
                                               QString::number(rms.at("total").get<double>(), 'f', 4),
                                               rms.at("points").get<int>()));
}

KaRektTrafo const* TarvoDefineDialog::Store() {
    KaPhoto* photo = Photo();
    if (!m_defined || !photo)
        return nullptr;
    // The region stays an empty XY polygon unless the box is checked; otherwise it is built from
    // the transform's point list, numbered from 1 and its bounds updated.
    KaPolygon region(KaPolygonXY);
    if (m_region->isChecked()) {
        KaSimpleClosedPath(m_defined->trafo.GetBikoList(), &region.GetPointList());
        region.GetPointList().Renumber(1, nullptr, 1);
        region.UpdateMinMax();
    }
    std::string const name = m_name->text().toLocal8Bit().toStdString();
    KaRektTrafo const* added = tarvis::AddDefinedTrafo(*photo, m_defined->trafo, name, region);
    // The log line gives the photo, the new transform's id, the name in quotes when one was given,
    // and its count of measured points.
    m_project->SetDirty(true);
    KaApplicationLogger::Log(3, fmt::format("Photo {}: transform {}{} defined from {} control points",
                                            photo->GetId(), added->GetId(),
                                            name.empty() ? "" : fmt::format(" \"{}\"", name),
                                            added->GetMeasPoints().Count())
                                    .c_str());
    // Clearing the definition makes a second OK return null instead of adding the transform again.
    m_defined.reset();
    m_ok->setEnabled(false);
    emit defined(photo->GetId(), added->GetId());
    return added;
}

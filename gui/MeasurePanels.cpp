/*
 * Builds the two Qt side panels that mirror a workflow object and pass their buttons on to it. The
 * reseau panel reads all its state from a TarvoReseauWorkflow pointer given through SetWorkflow,
 * and the region panel reads its state from a TarvoCutTool pointer given through SetCutTool;
 * either pointer may be null and neither is owned. Each handler calls into that object and then
 * calls Act, which rebuilds every widget through Refresh and emits changed so the view can redraw.
 * Refresh empties and refills the combo boxes, so it raises m_refreshing while it runs, and the
 * combo handlers ignore the index changes this causes.
 */
#include "MeasurePanels.h"

#include "CutTool.h"
#include "MessageBox.h"
#include "ReseauWorkflow.h"
#include "TarvoResources.h"

#include "measure/KaMeasure.h"
#include "model/KaReseauFile.h"
#include "project/KaProject.h"
#include "rekt/KaRektTrafo.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The label comes from the resource string table by id, and the parent widget takes ownership of
// the button.
QPushButton* Button(unsigned int text, QWidget* parent) {
    return new QPushButton(CTarvoResources::LoadString(text), parent);
}

// The layout is returned without a parent; the addLayout or addRow call that receives it takes
// ownership.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets)
        row->addWidget(w);
    return row;
}

// Fixed notation with four decimals, for example 0.012345 becomes "0.0123".
QString Millimetres(double value) { return QString::number(value, 'f', 4); }

} // namespace

TarvoReseauPanel::TarvoReseauPanel(QWidget* parent) : QWidget(parent) {
    m_photo = new QComboBox(this);
    m_reseau = new QLabel(this);
    m_reseau->setWordWrap(true);
    m_prevReseau = new QPushButton(QStringLiteral("◀"), this);
    m_nextReseau = new QPushButton(QStringLiteral("▶"), this);
    m_loadReseau = Button(IDS_RES_LOAD, this);
    m_trafo = new QComboBox(this);
    // The handler casts an item's index straight to eKaTrafo2DType, and Refresh casts
    // GetActualTrafo back to an index, so this insertion order is what ties each item to a
    // transformation type.
    for (unsigned int text : {IDS_RES_TRAFO_AUTO, IDS_RES_TRAFO_HELMERT, IDS_RES_TRAFO_AFFINE, IDS_RES_TRAFO_PROJECTIVE,
                              IDS_RES_TRAFO_POLYNOMIAL})
        m_trafo->addItem(CTarvoResources::LoadString(text));
    m_prompt = new QLabel(this);
    m_prompt->setWordWrap(true);
    // Columns are cross number, dx and dy; Refresh sets the row count and refills the rows on
    // every call.
    m_table = new QTableWidget(0, 3, this);
    m_table->setHorizontalHeaderLabels({CTarvoResources::LoadString(IDS_RES_COL_CROSS),
                                        CTarvoResources::LoadString(IDS_RES_COL_DX),
                                        CTarvoResources::LoadString(IDS_RES_COL_DY)});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // The table is read only; the Delete handler parses the cross number back from the text of
    // column 0.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_mean = new QLabel(this);
    m_mean->setWordWrap(true);
    m_start = Button(IDS_RES_START, this);
    m_back = Button(IDS_RES_BACK, this);
    m_next = Button(IDS_RES_NEXT, this);
    m_removeWorst = Button(IDS_RES_REMOVE_WORST, this);
    m_removeBad = Button(IDS_RES_REMOVE_BAD, this);
    m_delete = Button(IDS_RES_DELETE, this);
    m_finish = Button(IDS_RES_FINISH, this);
    m_close = Button(IDS_RES_CLOSE, this);

    auto* form = new QFormLayout;
    form->addRow(CTarvoResources::LoadString(IDS_RES_PHOTO), m_photo);
    form->addRow(CTarvoResources::LoadString(IDS_RES_RESEAU), m_reseau);
    form->addRow(QString(), Row({m_prevReseau, m_nextReseau, m_loadReseau}));
    form->addRow(CTarvoResources::LoadString(IDS_RES_TRAFO), m_trafo);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(Row({m_start, m_back, m_next}));
    layout->addWidget(m_prompt);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_mean);
    layout->addLayout(Row({m_removeWorst, m_removeBad, m_delete}));
    layout->addLayout(Row({m_finish, m_close}));

    // Start and Close are only signalled; whoever owns the workflows creates or drops one and then
    // calls SetWorkflow.
    connect(m_start, &QPushButton::clicked, this, &TarvoReseauPanel::startRequested);
    connect(m_close, &QPushButton::clicked, this, &TarvoReseauPanel::closeRequested);
    // Each of these handlers checks m_workflow first; their bool result goes to Act, which ignores
    // it, so the panel refreshes whether the step worked or not.
    connect(m_next, &QPushButton::clicked, this, [this] { Act(m_workflow && m_workflow->NextStep()); });
    connect(m_back, &QPushButton::clicked, this, [this] { Act(m_workflow && m_workflow->PreviousStep()); });
    connect(m_prevReseau, &QPushButton::clicked, this, [this] { Act(m_workflow && m_workflow->GuiPrevReseaufile()); });
    connect(m_nextReseau, &QPushButton::clicked, this, [this] { Act(m_workflow && m_workflow->GuiNextReseaufile()); });
    connect(m_loadReseau, &QPushButton::clicked, this, &TarvoReseauPanel::LoadReseau);
    connect(m_removeWorst, &QPushButton::clicked, this,
            [this] { Act(m_workflow && m_workflow->DeleteWrongMeasuredCrossesWithMaxError(0, 0)); });
    connect(m_removeBad, &QPushButton::clicked, this,
            [this] { Act(m_workflow && m_workflow->DeleteWrongMeasuredCrosses()); });
    // With no selected row, or no item in column 0, nothing is called, and unlike the other
    // buttons there is no Refresh and no changed signal.
    connect(m_delete, &QPushButton::clicked, this, [this] {
        int const row = m_table->currentRow();
        if (m_workflow && row >= 0 && m_table->item(row, 0))
            Act(m_workflow->DeleteCross(m_table->item(row, 0)->text().toUInt()));
    });
    connect(m_finish, &QPushButton::clicked, this, [this] { Act(m_workflow && m_workflow->Finish()); });
    // The item data is the photo id. The m_refreshing check keeps Refresh's clear and addItem
    // calls from selecting photos on the workflow.
    connect(m_photo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_refreshing && m_workflow && index >= 0)
            Act(m_workflow->GuiSelectPhoto(m_photo->itemData(index).toInt()));
    });
    // A transformation can only be chosen in the measuring step; a SetActualTrafo result of zero
    // or more counts as done.
    connect(m_trafo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_refreshing && m_workflow && m_workflow->GetReseauMeasureStep() == KaReseauStepMeasure)
            Act(m_workflow->SetActualTrafo(static_cast<eKaTrafo2DType>(index)) >= 0);
    });
    // With no workflow yet, this first Refresh shows the idle texts and enables only Start.
    Refresh();
}

void TarvoReseauPanel::SetWorkflow(TarvoReseauWorkflow* workflow) {
    m_workflow = workflow;
    Refresh();
}

void TarvoReseauPanel::Act(bool) {
    Refresh();
    emit changed();
}

// The dialog opens in the folder of the project file. An empty name, from Cancel or from a
// headless run without a file hook, loads nothing. Names pass through the local 8-bit encoding in
// both directions.
void TarvoReseauPanel::LoadReseau() {
    if (!m_workflow)
        return;
    QString const folder =
        QFileInfo(QString::fromLocal8Bit(m_workflow->GetMeasure()->GetProjectFilename().chars())).path();
    QString const file = TarvoOpenFileName(CTarvoResources::Format(IDS_MEAS_LOAD_RESEAU, QString()), folder,
                                           CTarvoResources::LoadString(IDS_FILTER_RESEAU));
    if (!file.isEmpty())
        Act(m_workflow->LoadReseaufile(String(file.toLocal8Bit().constData()), true) != nullptr);
}

void TarvoReseauPanel::Refresh() {
    m_refreshing = true;
    // Everything below follows from this step; without a workflow it is KaReseauStepIdle, so both
    // selecting and measuring are false.
    int const step = m_workflow ? m_workflow->GetReseauMeasureStep() : KaReseauStepIdle;
    bool const selecting = step == KaReseauStepSelect;
    bool const measuring = step == KaReseauStepMeasure;

    // The photo list is rebuilt from the project's linked list on every call. Item data holds the
    // photo id, and the current photo is matched by id, not by pointer.
    m_photo->clear();
    KaPhoto const* current = m_workflow ? m_workflow->Photo() : nullptr;
    if (KaProject const* project = m_workflow ? m_workflow->GetMeasure()->GetProject() : nullptr)
        for (KaPhoto const* p = project->FirstPhoto(); p; p = p->Next()) {
            m_photo->addItem(CTarvoResources::Format(IDS_RES_PHOTO_ITEM, p->GetId(),
                                                     QString::fromLocal8Bit(p->GetName().chars())),
                             p->GetId());
            if (current && p->GetId() == current->GetId())
                m_photo->setCurrentIndex(m_photo->count() - 1);
        }
    if (m_workflow && m_workflow->IsValidReseaufile()) {
        KaReseauDataDesc const desc = m_workflow->GetReseauData();
        m_reseau->setText(CTarvoResources::Format(IDS_RES_RESEAU_TEXT, QString::fromLocal8Bit(desc.GetName().chars()),
                                                  m_workflow->NominalCount(), m_workflow->GetCross1(),
                                                  m_workflow->GetCross2()));
    } else {
        m_reseau->setText(CTarvoResources::LoadString(m_workflow ? IDS_RES_NO_RESEAUFILE : IDS_RES_IDLE));
    }
    // The combo follows the workflow's transformation only while measuring and only when
    // IsUserSelected reports false.
    if (m_workflow && measuring && !m_workflow->IsUserSelected())
        m_trafo->setCurrentIndex(static_cast<int>(m_workflow->GetActualTrafo()));

    QString prompt;
    if (!m_workflow) {
        prompt = CTarvoResources::LoadString(IDS_RES_IDLE);
    } else if (selecting) {
        prompt = CTarvoResources::LoadString(IDS_RES_STEP_SELECT);
    } else {
        // The prompt follows the kind of the next target; Nothing outside the measuring step gives
        // an empty prompt.
        TarvoReseauTarget const target = m_workflow->NextTarget();
        switch (target.kind) {
        case TarvoReseauTarget::Corner:
            prompt = CTarvoResources::Format(IDS_RES_STEP_CORNER, target.number);
            break;
        case TarvoReseauTarget::ImageSize:
            prompt = CTarvoResources::LoadString(IDS_RES_STEP_SIZE);
            break;
        case TarvoReseauTarget::Cross:
            prompt = measuring ? CTarvoResources::Format(IDS_RES_STEP_MEASURE, target.number,
                                                         m_workflow->MeasuredCount(), m_workflow->NominalCount())
                               : CTarvoResources::Format(IDS_RES_STEP_CROSS, target.number);
            break;
        case TarvoReseauTarget::Nothing:
            prompt = measuring ? CTarvoResources::Format(IDS_RES_STEP_ALL, m_workflow->MeasuredCount())
                               : QString();
            break;
        }
    }
    m_prompt->setText(prompt);

    // Each cell is a new item, and setItem takes ownership of it and replaces the old one; rows
    // flagged worst are drawn in red in all three columns.
    std::vector<TarvoReseauResidual> const rows = m_workflow ? m_workflow->Residuals() : std::vector<TarvoReseauResidual>();
    m_table->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        int const r = static_cast<int>(i);
        QString const texts[] = {QString::number(rows[i].cross), Millimetres(rows[i].dx), Millimetres(rows[i].dy)};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (rows[i].worst)
                item->setForeground(QColor(200, 0, 0));
            m_table->setItem(r, c, item);
        }
    }
    // The mean error is shown only in the measuring step, with more than two residual rows, a
    // transformation other than none, and a successful GetMediumError. With two rows, for example,
    // the label is cleared.
    double mx = 0, my = 0;
    if (m_workflow && measuring && rows.size() > 2 && m_workflow->GetActualTrafo() != KaTrafo2DNone &&
        m_workflow->GetMediumError(mx, my))
        m_mean->setText(CTarvoResources::Format(IDS_RES_MEAN, Millimetres(mx), Millimetres(my), m_workflow->GetMaxError()));
    else
        m_mean->clear();

    // Start is enabled only without a workflow, and Close only with one. In the select step the
    // photo, reseau file and Next controls are live; Back is live in the pre-measure and measure
    // steps.
    m_start->setEnabled(!m_workflow);
    m_photo->setEnabled(selecting);
    for (QPushButton* b : {m_prevReseau, m_nextReseau, m_loadReseau})
        b->setEnabled(selecting);
    m_next->setEnabled(selecting);
    m_back->setEnabled(step == KaReseauStepPreMeasure || measuring);
    m_trafo->setEnabled(measuring);
    for (QPushButton* b : {m_removeWorst, m_removeBad, m_delete})
        b->setEnabled(measuring && !rows.empty());
    // measuring can only be true when there is a workflow, so the short-circuit keeps this call
    // from running without one.
    m_finish->setEnabled(measuring && m_workflow->GetActualTrafo() != KaTrafo2DNone);
    m_close->setEnabled(m_workflow != nullptr);
    m_refreshing = false;
}

TarvoRegionPanel::TarvoRegionPanel(QWidget* parent) : QWidget(parent) {
    m_photo = new QLabel(this);
    m_trafo = new QComboBox(this);
    m_vertices = new QLabel(this);
    m_vertices->setWordWrap(true);
    m_duplicate = Button(IDS_CUT_DUPLICATE, this);
    m_deleteTrafo = Button(IDS_CUT_DELETE_TRAFO, this);
    m_fromDef = Button(IDS_CUT_FROM_DEFINITION, this);
    m_clear = Button(IDS_CUT_CLEAR, this);
    m_deleteVertex = Button(IDS_CUT_DELETE_VERTEX, this);
    auto* hint = new QLabel(CTarvoResources::LoadString(IDS_CUT_HINT), this);
    hint->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(CTarvoResources::LoadString(IDS_RES_PHOTO), m_photo);
    form->addRow(CTarvoResources::LoadString(IDS_CUT_TRAFO), m_trafo);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_vertices);
    layout->addLayout(Row({m_duplicate, m_deleteTrafo}));
    layout->addLayout(Row({m_fromDef, m_clear}));
    layout->addWidget(m_deleteVertex);
    layout->addWidget(hint);
    layout->addStretch(1);

    // The item data is the trafo id, looked up on the cut tool's photo. Refreshes and photo-less
    // states are ignored.
    connect(m_trafo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_refreshing || !m_cut || !m_cut->GetPhoto() || index < 0)
            return;
        m_cut->EditTrafo(m_cut->GetPhoto()->FindRektTrafo(m_trafo->itemData(index).toUInt()));
        Act(true);
    });
    connect(m_duplicate, &QPushButton::clicked, this, [this] { Act(m_cut && m_cut->DuplicateTrafo()); });
    // Only when DelPlane reports success does editing move on to the photo's first transformation;
    // the panel refreshes either way.
    connect(m_deleteTrafo, &QPushButton::clicked, this, [this] {
        if (m_cut && m_cut->DelPlane())
            m_cut->EditTrafo(m_cut->GetFirstTrafo());
        Act(true);
    });
    // Bounds are built from the definition only while a transformation is being edited.
    connect(m_fromDef, &QPushButton::clicked, this, [this] {
        if (m_cut && m_cut->GetTrafo())
            m_cut->MakeBoundsFromDef();
        Act(true);
    });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        if (m_cut && m_cut->GetTrafo())
            m_cut->RemoveBounds();
        Act(true);
    });
    // Refresh disables this button while SelectedVertex is 0.
    connect(m_deleteVertex, &QPushButton::clicked, this,
            [this] { Act(m_cut && m_cut->DeleteVertex(m_cut->SelectedVertex())); });
    Refresh();
}

void TarvoRegionPanel::SetCutTool(TarvoCutTool* cut) {
    m_cut = cut;
    Refresh();
}

void TarvoRegionPanel::Act(bool) {
    Refresh();
    emit changed();
}

void TarvoRegionPanel::Refresh() {
    m_refreshing = true;
    KaPhoto const* photo = m_cut ? m_cut->GetPhoto() : nullptr;
    KaRektTrafo const* current = m_cut ? m_cut->GetTrafo() : nullptr;
    m_photo->setText(photo ? QString::number(photo->GetId()) : CTarvoResources::LoadString(IDS_CUT_OFF));
    m_trafo->clear();
    // Lists the transformations of the photo with their active flag; the edited one is matched by
    // pointer identity.
    for (KaRektTrafo const* t = photo ? photo->FirstRektTrafo() : nullptr; t; t = t->Next()) {
        m_trafo->addItem(CTarvoResources::Format(IDS_CUT_TRAFO_ITEM, t->GetId(), QString::fromLocal8Bit(t->GetName().chars()),
                                                 CTarvoResources::LoadString(t->IsActive() ? IDS_TREE_REKT_ACTIVE
                                                                                           : IDS_TREE_REKT_INACTIVE)),
                         t->GetId());
        if (t == current)
            m_trafo->setCurrentIndex(m_trafo->count() - 1);
    }
    // Adding the first item to an empty combo box selects it, so the index is reset to -1 to show
    // no transformation when none is being edited.
    if (!current)
        m_trafo->setCurrentIndex(-1);
    m_vertices->setText(current ? CTarvoResources::Format(IDS_CUT_VERTICES, current->GetRegion().GetPointList().Count(),
                                                          m_cut->SelectedVertex())
                                : QString());
    m_trafo->setEnabled(photo != nullptr);
    for (QPushButton* b : {m_duplicate, m_deleteTrafo, m_fromDef, m_clear})
        b->setEnabled(current != nullptr);
    // Deleting a vertex needs an edited transformation and a selected vertex other than 0.
    m_deleteVertex->setEnabled(current && m_cut->SelectedVertex() != 0);
    m_refreshing = false;
}

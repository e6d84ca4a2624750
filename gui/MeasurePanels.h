#pragma once

// The panels of the measuring workflows: the guided reseau measurement and the
// cutting of valid regions. Each shows the state of its workflow object and
// forwards the buttons to it; the main window owns the workflows.

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TarvoCutTool;
class TarvoReseauWorkflow;

class TarvoReseauPanel : public QWidget {
    Q_OBJECT

public:
    explicit TarvoReseauPanel(QWidget* parent = nullptr);
    // The workflow shown (null: none; Start makes one).
    void SetWorkflow(TarvoReseauWorkflow* workflow);
    // Reads the workflow's state anew.
    void Refresh();

    QPushButton* StartButton() const { return m_start; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* BackButton() const { return m_back; }
    QPushButton* RemoveWorstButton() const { return m_removeWorst; }
    QPushButton* RemoveBadButton() const { return m_removeBad; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* FinishButton() const { return m_finish; }
    QPushButton* CloseButton() const { return m_close; }
    QComboBox* PhotoChoice() const { return m_photo; }
    QComboBox* TrafoChoice() const { return m_trafo; }
    QTableWidget* Residuals() const { return m_table; }
    QLabel* Prompt() const { return m_prompt; }

signals:
    void startRequested();
    void closeRequested();
    // The workflow changed something the view shows.
    void changed();

private:
    void LoadReseau();
    void Act(bool done);

    TarvoReseauWorkflow* m_workflow = nullptr; // not owned
    bool m_refreshing = false;
    QComboBox* m_photo = nullptr;
    QLabel* m_reseau = nullptr;
    QPushButton* m_prevReseau = nullptr;
    QPushButton* m_nextReseau = nullptr;
    QPushButton* m_loadReseau = nullptr;
    QComboBox* m_trafo = nullptr;
    QLabel* m_prompt = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_mean = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_removeWorst = nullptr;
    QPushButton* m_removeBad = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_finish = nullptr;
    QPushButton* m_close = nullptr;
};

class TarvoRegionPanel : public QWidget {
    Q_OBJECT

public:
    explicit TarvoRegionPanel(QWidget* parent = nullptr);
    // The cut helper (null while region bounds are not measured).
    void SetCutTool(TarvoCutTool* cut);
    void Refresh();

    QComboBox* TrafoChoice() const { return m_trafo; }
    QPushButton* DuplicateButton() const { return m_duplicate; }
    QPushButton* DeleteTrafoButton() const { return m_deleteTrafo; }
    QPushButton* FromDefinitionButton() const { return m_fromDef; }
    QPushButton* ClearButton() const { return m_clear; }
    QPushButton* DeleteVertexButton() const { return m_deleteVertex; }

signals:
    void changed();

private:
    void Act(bool done);

    TarvoCutTool* m_cut = nullptr; // not owned
    bool m_refreshing = false;
    QLabel* m_photo = nullptr;
    QComboBox* m_trafo = nullptr;
    QLabel* m_vertices = nullptr;
    QPushButton* m_duplicate = nullptr;
    QPushButton* m_deleteTrafo = nullptr;
    QPushButton* m_fromDef = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_deleteVertex = nullptr;
};

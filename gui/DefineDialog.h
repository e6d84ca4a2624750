#pragma once

// The definition of a rectification transform from control points: the photo
// shown, its definition points (its measurements and/or its image points, in
// image coordinates), a control point file, the type, blunder removal, a name
// and whether the valid region runs through the definition points. Compute
// runs the definition of `tarvis define` and shows the residual of every point
// and the messages, refusals among them; OK stores the transform on the photo.

#include <QDialog>

#include <memory>

class KaPhoto;
class KaProject;
class KaRektTrafo;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace tarvis {
struct RektDefinition;
}

class TarvoDefineDialog : public QDialog {
    Q_OBJECT

public:
    // projectFile names the project in messages; the project is not owned.
    TarvoDefineDialog(KaProject* project, QString const& projectFile, unsigned int photoId, QWidget* parent = nullptr);
    ~TarvoDefineDialog() override;

    // Defines the transform from what the widgets say (as Compute does); true
    // when one was defined. It is stored only by Store.
    bool Compute();
    // Stores the transform defined last on the photo (as OK does) and marks the
    // project changed; null when none is defined.
    KaRektTrafo const* Store();

    QCheckBox* Measurements() const { return m_measurements; }
    QCheckBox* ImagePoints() const { return m_imagePoints; }
    QLineEdit* Control() const { return m_control; }
    QComboBox* Type() const { return m_type; }
    QCheckBox* Reject() const { return m_reject; }
    QLineEdit* Name() const { return m_name; }
    QCheckBox* RegionFromPoints() const { return m_region; }
    QPushButton* ComputeButton() const { return m_compute; }
    QPushButton* OkButton() const { return m_ok; }
    QTableWidget* Residuals() const { return m_residuals; }
    QLabel* Summary() const { return m_summary; }
    QPlainTextEdit* Messages() const { return m_messages; }

signals:
    // A transform was stored on the photo.
    void defined(unsigned int photoId, unsigned int rektId);

private:
    KaPhoto* Photo() const;
    void Invalidate();
    void ShowResiduals();
    void Browse();

    KaProject* m_project; // not owned
    QString m_projectFile;
    unsigned int m_photoId;
    std::unique_ptr<tarvis::RektDefinition> m_defined;

    QCheckBox* m_measurements = nullptr;
    QCheckBox* m_imagePoints = nullptr;
    QLineEdit* m_control = nullptr;
    QComboBox* m_type = nullptr;
    QCheckBox* m_reject = nullptr;
    QLineEdit* m_name = nullptr;
    QCheckBox* m_region = nullptr;
    QPushButton* m_compute = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QTableWidget* m_residuals = nullptr;
    QLabel* m_summary = nullptr;
    QPlainTextEdit* m_messages = nullptr;
};

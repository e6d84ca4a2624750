#pragma once

// The rectification dialog: the photos and their planes (with the groups of
// nearly parallel planes; only the largest group is rectified), the order of
// the planes, the largest angle inside a group, the raster size (native, a
// pixel size, a size in pixels or a scale), the resampling and the output file.
// Rectify runs the imaging engine with a progress bar; Cancel stops it, and a
// stopped run writes nothing.

#include "DigitalRekt.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

// Moves the plane at index in the list: up (before its predecessor; the first
// goes to the end), down (after its successor; the last goes to the front), to
// the top or to the bottom. Returns its new index.
enum class TarvoPlaneMove { Up, Down, Top, Bottom };
int TarvoMovePlane(std::vector<TarvoPlaneRow>& rows, int index, TarvoPlaneMove move);

class TarvoRectifyDialog : public QDialog {
    Q_OBJECT

public:
    // projectFile names the project's file (its folder holds the images and
    // the default output); photoId is checked first (0: all photos).
    TarvoRectifyDialog(KaMeasure* measure, QString const& projectFile, unsigned int photoId, QWidget* parent = nullptr);
    ~TarvoRectifyDialog() override;

    // What the widgets say.
    TarvoRectifyChoice Choice() const;
    // Runs the rectification (as the Rectify button does); the result of the run.
    tarvis::RectifyResult Run();
    tarvis::RectifyResult const& Result() const { return m_result; }

    QListWidget* Photos() const { return m_photos; }
    QTreeWidget* Planes() const { return m_planes; }
    QDoubleSpinBox* MaxAngle() const { return m_maxAngle; }
    QRadioButton* NativeSize() const { return m_native; }
    QRadioButton* PixelSizeChoice() const { return m_byPixel; }
    QDoubleSpinBox* PixelSize() const { return m_pixelSize; }
    QRadioButton* RasterSizeChoice() const { return m_bySize; }
    QSpinBox* RasterWidth() const { return m_width; }
    QSpinBox* RasterHeight() const { return m_height; }
    QRadioButton* ScaleChoice() const { return m_byScale; }
    QDoubleSpinBox* Scale() const { return m_scale; }
    QComboBox* Resampling() const { return m_resampling; }
    QCheckBox* Antialias() const { return m_antialias; }
    QLineEdit* Output() const { return m_output; }
    QPushButton* RectifyButton() const { return m_rectify; }
    QPushButton* CancelButton() const { return m_cancel; }
    QProgressBar* Progress() const { return m_progress; }
    QPushButton* MoveButton(TarvoPlaneMove move) const { return m_move[static_cast<int>(move)]; }

signals:
    // A run wrote its raster.
    void rectified(QString path);

private:
    void ReloadPlanes();
    void ShowPlanes(int current);
    void Move(TarvoPlaneMove move);
    void Browse();
    void UpdateEnabled();

    KaMeasure* m_measure; // not owned
    QString m_projectFile;
    std::vector<TarvoPlaneRow> m_rows; // in mosaic order
    tarvis::RectifyResult m_result;
    bool m_running = false;
    bool m_cancelled = false;

    QListWidget* m_photos = nullptr;
    QTreeWidget* m_planes = nullptr;
    QPushButton* m_move[4] = {};
    QDoubleSpinBox* m_maxAngle = nullptr;
    QRadioButton* m_native = nullptr;
    QRadioButton* m_byPixel = nullptr;
    QRadioButton* m_bySize = nullptr;
    QRadioButton* m_byScale = nullptr;
    QDoubleSpinBox* m_pixelSize = nullptr;
    QSpinBox* m_width = nullptr;
    QSpinBox* m_height = nullptr;
    QDoubleSpinBox* m_scale = nullptr;
    QComboBox* m_resampling = nullptr;
    QCheckBox* m_antialias = nullptr;
    QLineEdit* m_output = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_rectify = nullptr;
    QPushButton* m_cancel = nullptr;
};

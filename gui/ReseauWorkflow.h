#pragma once

// The guided reseau measurement of the window: the library's workflow with its
// dialog hooks turned into notifications for the reseau panel, the image size
// from the photo view, and what the panel shows: the cross to measure next with
// its predicted pixel position, and the residuals of the crosses measured.
//
// The view measures in image pixels whose rows run downwards, while a reseau's
// y axis runs upwards: the picture is a mirror image of the reseau's plane. A
// similarity from the two pre-measured crosses cannot hold a mirror, so that
// the crosses would be numbered after the wrong nominal crosses; the
// pre-transformation is therefore refitted as a similarity with a reflection
// before the crosses are measured. The main transformation then maps the
// pre-corrected positions onto the reseau as usual.

#include "measure/KaReseauMeasurement.h"

#include <QPointF>
#include <QSizeF>

#include <functional>
#include <vector>

class TarvoReseauListener {
public:
    virtual ~TarvoReseauListener() = default;
    // The step, the photo, the reseau file or the measurements changed.
    virtual void ReseauChanged() = 0;
    // The workflow is being deleted (by its owner or by the terminate link).
    virtual void ReseauGone() = 0;
};

// What to measure next.
struct TarvoReseauTarget {
    enum Kind { Nothing, Corner, Cross, ImageSize };
    Kind kind = Nothing;
    unsigned int number = 0; // the cross, or the corner (1, 2)
    bool predicted = false;  // pixel holds a predicted position
    QPointF pixel;
};

// One measured cross with its residuals [mm] after the last fit.
struct TarvoReseauResidual {
    unsigned int cross = 0;
    double dx = 0.0;
    double dy = 0.0;
    bool worst = false;
};

class TarvoReseauWorkflow : public KaReseauMeasurement {
public:
    // Pushes its control on the controller (which must outlive it). imageSize
    // gives the pixel size of a photo's image (empty: unknown).
    TarvoReseauWorkflow(KaMeasure* measure, TarvoReseauListener* listener,
                        std::function<QSizeF(unsigned int photoId)> imageSize);
    ~TarvoReseauWorkflow() override;

    void SetListener(TarvoReseauListener* listener) { m_listener = listener; }

    bool DlgNoValidProject() override;
    bool DlgNoReseaufileSelected() override;
    bool DlgNonExternPhotoExist() override;
    bool StartDlgReseauPhotoSelect() override;
    bool StopDlgReseauPhotoSelect() override;
    bool StartDlgReseauPreMeasure(ePreReseaumode mode) override;
    bool ShowStepDlgReseauPreMeasure(ePreReseauMeasureStep step) override;
    bool UpdateDlgReseauPreMeasure(ePreReseauMeasureStep step) override;
    bool StopDlgReseauPreMeasure() override;
    // The measurement of all crosses begins: the pre-transformation of a photo
    // measured on the view is refitted for its rows that run downwards.
    bool StartDlgReseauMeasure() override;
    bool StopDlgReseauMeasure() override;
    // The image of the photo from the view, else its digitizer region; no turn.
    bool GetPhotoPixelSize(KaRegion* pixelRegion, int* rotation) override;

    // The photo being measured (the project photo, else the edit photo).
    KaPhoto const* Photo();
    TarvoReseauTarget NextTarget();
    std::vector<TarvoReseauResidual> Residuals();
    // Number of nominal crosses and of crosses measured.
    int NominalCount() const;
    int MeasuredCount() const;
    // Deletes one measured cross and fits again; false when there is none.
    bool DeleteCross(unsigned int cross);
    // Stores the transformation on the photo (its measurements go) and goes on
    // to the next photo without reseau; false outside the measurement step.
    bool Finish();

    // The similarity with a reflection that takes pixel positions a and b (rows
    // downwards) to the reseau positions A and B (y upwards); an affine
    // transformation of that form. Type none when a and b coincide.
    static KaTrafo2d LeftHandedSimilarity(QPointF const& a, QPointF const& b, QPointF const& A, QPointF const& B);

private:
    long OnMeasured(void* arg);
    void RefitPreTrafo();
    void Notify();
    bool Message(unsigned int text);

    TarvoReseauListener* m_listener = nullptr; // not owned
    std::function<QSizeF(unsigned int)> m_imageSize;
};

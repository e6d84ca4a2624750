/*
 * Adapts the library's reseau workflow to the window. The measure link set in the constructor
 * sends each stored cross through OnMeasured, which lets the library store it and then notifies
 * the listener. The dialog hooks either notify the listener or show a warning box. When the
 * measurement of all crosses starts, RefitPreTrafo replaces the pre-transformation with a
 * reflecting similarity fitted to the two pre-measured crosses. NextTarget, Residuals and the
 * counts read the current step and photo for the panel; DeleteCross and Finish change the photo
 * and then refit or advance.
 */
#include "ReseauWorkflow.h"

#include "MessageBox.h"
#include "TarvoResources.h"

#include "measure/KaMeasure.h"
#include "model/KaReseauFile.h"
#include "project/KaProject.h"
#include "runtime/KaLogger.h"

#include <algorithm>
#include <cmath>

// Without a measure or a control no link is set, and stored crosses then reach the panel only
// through the other hooks. The link replaces whatever measure link the control held before.
TarvoReseauWorkflow::TarvoReseauWorkflow(KaMeasure* measure, TarvoReseauListener* listener,
                                         std::function<QSizeF(unsigned int)> imageSize)
    : KaReseauMeasurement(measure), m_listener(listener), m_imageSize(std::move(imageSize)) {
    // Each stored cross first goes through the workflow, then to the panel.
    if (KaMeasureControl* control = measure ? measure->GetControl() : nullptr)
        control->SetMeasureLink(Link(this, &TarvoReseauWorkflow::OnMeasured));
}

// The listener hears of the deletion while the workflow is still whole, so it can drop its pointer
// before the base class goes.
TarvoReseauWorkflow::~TarvoReseauWorkflow() {
    if (m_listener)
        m_listener->ReseauGone();
}

// The library's handler runs first so the cross is stored before the panel redraws; its result is
// passed back unchanged.
long TarvoReseauWorkflow::OnMeasured(void* arg) {
    long const result = LnkHdlMeasure(arg);
    Notify();
    return result;
}

// A null listener, as SetListener can leave it, turns every notification into a no-op.
void TarvoReseauWorkflow::Notify() {
    if (m_listener)
        m_listener->ReseauChanged();
}

// The text is formatted with the edit photo's number. It returns true in every case, so each of
// the three hooks below reports its dialog as handled.
bool TarvoReseauWorkflow::Message(unsigned int text) {
    TarvoMessageBox(CTarvoResources::Format(text, GetEditPhoto().GetId()), TarvoButtons::Ok, TarvoIcon::Warning);
    return true;
}

bool TarvoReseauWorkflow::DlgNoValidProject() { return Message(IDS_RES_NO_PROJECT); }
bool TarvoReseauWorkflow::DlgNoReseaufileSelected() { return Message(IDS_RES_NO_RESEAUFILE); }
bool TarvoReseauWorkflow::DlgNonExternPhotoExist() { return Message(IDS_RES_PHOTO_EXISTS); }

// The Start and Show hooks only refresh the panel; the Stop and Update hooks do nothing and report
// success.
bool TarvoReseauWorkflow::StartDlgReseauPhotoSelect() {
    Notify();
    return true;
}
bool TarvoReseauWorkflow::StopDlgReseauPhotoSelect() { return true; }
bool TarvoReseauWorkflow::StartDlgReseauPreMeasure(ePreReseaumode) {
    Notify();
    return true;
}
bool TarvoReseauWorkflow::ShowStepDlgReseauPreMeasure(ePreReseauMeasureStep) {
    Notify();
    return true;
}
bool TarvoReseauWorkflow::UpdateDlgReseauPreMeasure(ePreReseauMeasureStep) { return true; }
bool TarvoReseauWorkflow::StopDlgReseauPreMeasure() { return true; }
// The refit comes before the notification, so the first prediction the panel asks for already uses
// the reflecting pre-transformation.
bool TarvoReseauWorkflow::StartDlgReseauMeasure() {
    RefitPreTrafo();
    Notify();
    return true;
}

// From x' = p0 + s x + t y and y' = p3 + t x − s y, the differences d = b − a and D = B − A give
// D.x = s d.x + t d.y and D.y = t d.x − s d.y. Solving these yields s and t over det = |d|². For
// example, a = (0,0), b = (0,10), A = (0,0) and B = (0,−10) give det = 100, s = 1 and t = 0: a
// pure flip of y.
KaTrafo2d TarvoReseauWorkflow::LeftHandedSimilarity(QPointF const& a, QPointF const& b, QPointF const& A,
                                                    QPointF const& B) {
    KaTrafo2d trafo;
    QPointF const d = b - a, D = B - A;
    double const det = d.x() * d.x() + d.y() * d.y();
    // The negated test also rejects a NaN det; the trafo is then returned as default-constructed,
    // and the caller treats type none as failure.
    if (!(det > 0))
        return trafo;
    // x' = p0 + s x + t y, y' = p3 + t x - s y
    double const s = (d.x() * D.x() - d.y() * D.y()) / det;
    double const t = (d.y() * D.x() + d.x() * D.y()) / det;
    trafo.type = KaTrafo2DAffin;
    trafo.p[1] = s;
    trafo.p[2] = t;
    trafo.p[4] = t;
    trafo.p[5] = -s;
    // The offsets make a map exactly onto A; b then lands on B because the difference equations
    // hold.
    trafo.p[0] = A.x() - (s * a.x() + t * a.y());
    trafo.p[3] = A.y() - (t * a.x() - s * a.y());
    return trafo;
}

// Each early return keeps the pre-transformation the library fitted. The refit needs the view
// positions of both crosses and their nominal positions in the reseau file.
void TarvoReseauWorkflow::RefitPreTrafo() {
    KaPhoto* photo = GetReseauPhoto();
    KaMeasure* measure = GetMeasure();
    KaReseauFile const* file = GetReseaufile();
    if (!photo || !measure || !file || !IsValidReseaufile())
        return;
    // Only where the crosses were measured on the view.
    KaPoint first, second;
    if (!measure->GetMeasureDrawItemSymbolAsDigiCoord(&first, GetCross1(), photo) ||
        !measure->GetMeasureDrawItemSymbolAsDigiCoord(&second, GetCross2(), photo))
        return;
    KaPoint const* nominal1 = file->GetCrossList().Find(GetCross1(), 0, nullptr);
    KaPoint const* nominal2 = file->GetCrossList().Find(GetCross2(), 0, nullptr);
    if (!nominal1 || !nominal2)
        return;
    KaTrafo2d const pre = LeftHandedSimilarity(QPointF(first.x, first.y), QPointF(second.x, second.y),
                                               QPointF(nominal1->x, nominal1->y), QPointF(nominal2->x, nominal2->y));
    if (pre.type == KaTrafo2DNone)
        return;
    // ReplacePointCoords recomputes the photo's measured points with the new pre-transformation,
    // so the stored crosses agree with it.
    photo->SetReseauPreTrafo(KaReseauTrafo(pre));
    // The two crosses stand at their nominal positions in pre-corrected
    // coordinates, as the workflow left them.
    GetCalculator().ReplacePointCoords(&photo->GetMeasureList());
}
bool TarvoReseauWorkflow::StopDlgReseauMeasure() { return true; }

// The view's image size is preferred, as a region from (0,0) to (width, height). Otherwise the
// digitizer region is used when both of its sides are non-zero. On failure, rotation is left
// untouched.
bool TarvoReseauWorkflow::GetPhotoPixelSize(KaRegion* pixelRegion, int* rotation) {
    KaPhoto const* photo = Photo();
    if (!photo || !pixelRegion)
        return false;
    QSizeF const size = m_imageSize ? m_imageSize(photo->GetId()) : QSizeF();
    if (!size.isEmpty())
        pixelRegion->Set(0, 0, size.width(), size.height());
    else if (photo->GetDigiRegion().Width() != 0 && photo->GetDigiRegion().Height() != 0)
        *pixelRegion = photo->GetDigiRegion();
    else
        return false;
    if (rotation)
        *rotation = 0;
    return true;
}

// This falls back to the address of the edit photo, so it is not null.
KaPhoto const* TarvoReseauWorkflow::Photo() {
    return GetReseauPhoto() ? GetReseauPhoto() : &GetEditPhoto();
}

// Both counts are 0 outside a valid reseau file or outside the measurement step.
int TarvoReseauWorkflow::NominalCount() const {
    return GetReseaufile() && IsValidReseaufile() ? GetReseaufile()->GetCrossList().Count() : 0;
}

int TarvoReseauWorkflow::MeasuredCount() const {
    return GetReseauPhoto() && GetReseauMeasureStep() == KaReseauStepMeasure ? GetReseauPhoto()->CountMeasure() : 0;
}

// A default target (Nothing) is returned without a photo, with an invalid file, or in steps that
// have no target.
TarvoReseauTarget TarvoReseauWorkflow::NextTarget() {
    TarvoReseauTarget target;
    KaPhoto* photo = GetReseauPhoto();
    if (!photo || !IsValidReseaufile())
        return target;
    if (GetReseauMeasureStep() == KaReseauStepPreMeasure) {
        switch (GetPreReseauMeasureStep()) {
        case KaPreStepCorner1:
        case KaPreStepCorner2:
            target.kind = TarvoReseauTarget::Corner;
            // Corners are numbered 1 and 2. The cross steps name GetCross1, except the second
            // cross step, which names GetCross2.
            target.number = GetPreReseauMeasureStep() == KaPreStepCorner1 ? 1 : 2;
            return target;
        case KaPreStepImageSize:
            target.kind = TarvoReseauTarget::ImageSize;
            return target;
        case KaPreStepFirstCross:
        case KaPreStepCross1:
        case KaPreStepCross2: {
            target.kind = TarvoReseauTarget::Cross;
            target.number = GetPreReseauMeasureStep() == KaPreStepCross2 ? GetCross2() : GetCross1();
            // The cross placed by the reseau's picture format spread over the
            // image, rows downwards.
            KaReseauFile const* file = GetReseaufile();
            KaPoint const* nominal = file->GetCrossList().Find(target.number, 0, nullptr);
            KaRegion pixels;
            KaRegion const& format = file->GetPhotoRegion();
            if (nominal && GetPhotoPixelSize(&pixels, nullptr) && format.Width() != 0 && format.Height() != 0) {
                // fx and fy are the cross's fractions across the format, measured from its left
                // and top edges; fabs makes either sign of width work. For example, a format from
                // −10 to 10 on both axes and a cross at (5,5) give fx = 0.75 and fy = 0.25. On a
                // 2000 × 1000 pixel image that places it at pixel (1500, 250).
                double const fx = (nominal->x - std::min(format.Left(), format.Right())) / std::fabs(format.Width());
                double const fy = (std::max(format.Bottom(), format.Top()) - nominal->y) / std::fabs(format.Height());
                target.pixel = QPointF(std::min(pixels.Left(), pixels.Right()) + fx * std::fabs(pixels.Width()),
                                       std::min(pixels.Bottom(), pixels.Top()) + fy * std::fabs(pixels.Height()));
                target.predicted = true;
            }
            return target;
        }
        default:
            return target;
        }
    }
    // In the measurement step the target is the first cross in file order that has no measurement
    // yet. Once every cross is measured the target stays Nothing.
    if (GetReseauMeasureStep() != KaReseauStepMeasure)
        return target;
    // The first nominal cross not measured yet, placed through the photo's
    // transformations as far as they are known.
    for (KaPoint const* cross = GetReseaufile()->GetCrossList().First(); cross; cross = cross->Next()) {
        if (photo->FindMeasure(cross->GetId()))
            continue;
        target.kind = TarvoReseauTarget::Cross;
        target.number = cross->GetId();
        KaPoint pixel(*cross);
        // The main transformation is used once it exists, otherwise the pre-transformation. A
        // non-finite result keeps the pixel value but marks it as not predicted.
        bool const main = photo->GetReseauMainTrafo().GetType() != KaTrafo2DNone;
        photo->ConvertBiko(&pixel, main ? CB_BIKO_TO_PIXEL : CB_PRE_TO_PIXEL);
        target.predicted = std::isfinite(pixel.x) && std::isfinite(pixel.y);
        target.pixel = QPointF(pixel.x, pixel.y);
        return target;
    }
    return target;
}

// There is one row per measured point, in the order of the measure list. The row whose number
// equals GetMaxError is flagged worst. The rows are empty outside the measurement step.
std::vector<TarvoReseauResidual> TarvoReseauWorkflow::Residuals() {
    std::vector<TarvoReseauResidual> rows;
    KaPhoto const* photo = GetReseauPhoto();
    if (!photo || GetReseauMeasureStep() != KaReseauStepMeasure)
        return rows;
    unsigned int const worst = GetMaxError();
    for (KaPoint const* p = photo->GetMeasureList().First(); p; p = p->Next())
        rows.push_back({p->GetId(), p->dx, p->dy, p->GetId() == worst});
    return rows;
}

bool TarvoReseauWorkflow::DeleteCross(unsigned int cross) {
    KaPhoto* photo = GetReseauPhoto();
    if (!photo || !photo->FindMeasure(cross))
        return false;
    // SubtractMeasure hands the point out of the list and it is deleted here. The fit then runs
    // again without it before the panel is told.
    delete photo->SubtractMeasure(cross);
    CalcMainReseau();
    Notify();
    return true;
}

// Finish fails outside the measurement step and when no transformation has been fitted. On success
// it stores the result, logs the name of the photo's main transformation at level 3, and advances
// with NextStep.
bool TarvoReseauWorkflow::Finish() {
    if (GetReseauMeasureStep() != KaReseauStepMeasure || !GetReseauPhoto())
        return false;
    if (GetActualTrafo() == KaTrafo2DNone)
        return false;
    KaPhoto const* photo = GetReseauPhoto();
    FinishPhotoInProject();
    KaApplicationLogger::Log(3, ("Photo " + std::to_string(photo->GetId()) + ": reseau transformation " +
                                 photo->GetReseauMainTrafo().GetTrafoName() + " stored")
                                    .c_str());
    NextStep();
    return true;
}

/*
 * Turns the photo view into a digitizer of the hub. Measure and Key build a 2D point, tagged with
 * the number of the photo on display, and pass it to Send2D. The hub's callbacks (show a photo,
 * report its size, drive to a point, a stepped number) are forwarded to the TarvoDigitizerDisplay,
 * which may be null until SetDisplay.
 */
#include "ScreenDigitizer.h"

#include "model/KaPhoto.h"

TarvoScreenDigitizer::TarvoScreenDigitizer(KaVirtualDigitizer* hub, TarvoDigitizerDisplay* display)
    : KaDigitizer(hub, KaDigiCapsDigital), m_display(display) {
    // The right button and Escape are bound to the function and cancel commands; every other code
    // keeps its default meaning.
    GetButtonTable().SetButtonCommand(KaDigiBtnFunction, TarvoButtonFunction);
    GetButtonTable().SetButtonCommand(KaDigiBtnCancel, TarvoButtonCancel);
}

// Pixel positions are sent unconverted. The display check runs before the enabled check, so
// neither failure sends anything.
bool TarvoScreenDigitizer::Measure(QPointF const& pixel, int button) {
    if (!m_display || m_display->DisplayedPhoto() == 0)
        return false;
    KaPoint point;
    point.photoId = static_cast<int>(m_display->DisplayedPhoto());
    point.x = pixel.x();
    point.y = pixel.y();
    if (!IsDigitizerEnabled())
        return false;
    Send2D(point, button);
    return true;
}

bool TarvoScreenDigitizer::Key(QPointF const& pixel, int code) {
    // Code 0 is the plain measuring click, so a key can never send it. Codes the table does not
    // know return false and stay with the view.
    if (code == 0 || GetButtonTable().InterpretButton(code) == KaDigiBtnNone || !IsDigitizerEnabled())
        return false;
    return Measure(pixel, code);
}

bool TarvoScreenDigitizer::ShowPhoto(unsigned int photoId) {
    // A photo already on display counts as shown without being displayed again.
    return m_display && (m_display->DisplayedPhoto() == photoId || m_display->DisplayPhoto(photoId));
}

bool TarvoScreenDigitizer::IsPhotoShown(unsigned int photoId) {
    return m_display && photoId != 0 && m_display->DisplayedPhoto() == photoId;
}

bool TarvoScreenDigitizer::MeasurePhotoSize(unsigned int photoId) {
    if (!ShowPhoto(photoId))
        return false;
    QSizeF const size = m_display->DisplayedImageSize();
    if (size.isEmpty())
        return false;
    // The corners (0,0) and (width, height) are sent as two measurements; if the first fails, the
    // second is not sent.
    return Measure(QPointF(0, 0), TarvoButtonMeasure) &&
           Measure(QPointF(size.width(), size.height()), TarvoButtonMeasure);
}

// Only device commands are handled. Parameter 1 converts the point from photo coordinates to
// pixels before centring the view on it.
bool TarvoScreenDigitizer::DigitizerCommand(eDigitizercommand command, CmdParam* param) {
    if (!m_display || !param || command != KaDigiCmdDevice)
        return false;
    switch (param->param) {
    case 0:
        m_display->MeasIdStepped();
        return true;
    case 1: {
        KaProject* project = GetProject();
        KaPhoto const* photo = project ? project->FindPhoto(param->photoId) : nullptr;
        // An empty point (no number, at the origin) is no position to go to.
        if (!photo || (param->point.GetId() == 0 && param->point.x == 0.0 && param->point.y == 0.0))
            return false;
        if (!ShowPhoto(param->photoId))
            return false;
        KaPoint pixel(param->point);
        photo->ConvertBiko(&pixel, CB_BIKO_TO_PIXEL);
        m_display->DriveTo(QPointF(pixel.x, pixel.y));
        return true;
    }
    default:
        return false;
    }
}

#pragma once

// The photo view as a digitizer: number 20, capability 8 (digital). A click on
// the view, or a key at the measuring cursor, becomes Send2D with the pixel
// position on the photo shown and the button code; the controller's commands
// (show a photo, measure its size, drive to a position) come back here and go
// to the display behind it.

#include "measure/KaDigitizer.h"

#include <QPointF>
#include <QSizeF>

// What the digitizer needs from the window that shows the photos.
class TarvoDigitizerDisplay {
public:
    virtual ~TarvoDigitizerDisplay() = default;
    // Shows the photo of the current project; false when it cannot.
    virtual bool DisplayPhoto(unsigned int photoId) = 0;
    // The photo shown (0: none) and the size of its image in pixels (empty:
    // no image).
    virtual unsigned int DisplayedPhoto() const = 0;
    virtual QSizeF DisplayedImageSize() const = 0;
    // Centres the view on a pixel position of the photo shown.
    virtual void DriveTo(QPointF const& pixel) = 0;
    // The measuring number was stepped on the controller.
    virtual void MeasIdStepped() = 0;
};

// Button codes of the view: a plain click measures; the right button is the
// function button; Escape cancels. The keys a b c d e f step the number and X
// drives to the estimated position, as in the default button table.
enum : int {
    TarvoButtonMeasure = 0,
    TarvoButtonFunction = 2,
    TarvoButtonCancel = 27
};

class TarvoScreenDigitizer : public KaDigitizer {
public:
    // Created with new: the hub owns it. display may be null (and set later).
    TarvoScreenDigitizer(KaVirtualDigitizer* hub, TarvoDigitizerDisplay* display);

    void SetDisplay(TarvoDigitizerDisplay* display) { m_display = display; }

    // A position on the photo shown with a button code; false when nothing is
    // shown or the hub is disabled.
    bool Measure(QPointF const& pixel, int button);
    // A key typed on the view: true when its code is a command of the button
    // table and was sent (at pixel); other keys are left to the view.
    bool Key(QPointF const& pixel, int code);

    bool ShowPhoto(unsigned int photoId) override;
    bool IsPhotoShown(unsigned int photoId) override;
    // Reports the two opposite corners of the image shown as measurements.
    bool MeasurePhotoSize(unsigned int photoId) override;
    // Command 3 with parameter 1 drives the view to the point (image
    // coordinates of the photo, as the estimate gives them); parameter 0 tells
    // the window that the number was stepped. Rotation and automatic cross
    // measurement are not offered (false).
    bool DigitizerCommand(eDigitizercommand command, CmdParam* param) override;

private:
    TarvoDigitizerDisplay* m_display = nullptr; // not owned
};

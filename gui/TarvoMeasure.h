#pragma once

// The measurement controller of the window: the library's controller with its
// user-interface hooks filled in. Measured points and reseau crosses are kept
// as symbols in pixel coordinates per photo, which the photo view draws; the
// dialogs are message boxes and file choosers (headless: their default answer
// and a line on standard error); photo images are probed through the imaging
// layer. The window listens through the callbacks.
//
// It also measures object points (orientation and supplementary modes 5 and
// 6), which the library leaves to the front end: each position becomes an image
// point of the photo, numbered by the control's number or the photo's first
// free image-point number.

#include "PhotoOverlay.h"

#include "measure/KaMeasure.h"

#include <QString>

#include <functional>
#include <map>
#include <vector>

class CTarvoMeasure : public KaMeasure {
public:
    explicit CTarvoMeasure(KaProject* project = nullptr);
    CTarvoMeasure(CTarvoMeasure const&) = delete;
    CTarvoMeasure& operator=(CTarvoMeasure const&) = delete;
    using KaVirtualDigitizer::operator=;
    using KaMeasureControlStack::operator=;
    ~CTarvoMeasure() override;

    // What the window is told: symbols or planes changed; the project is about
    // to be replaced (the workflows on the old one must end); the current control or
    // its mode changed; a point was transformed into object space.
    std::function<void()> onChanged;
    std::function<void()> onProjectWillChange;
    std::function<void()> onModeChanged;
    std::function<void(KaPoint const&)> onObjectPoint;
    // The photo the window shows (0: none), for IsPhotoVisible.
    std::function<unsigned int()> shownPhoto;

    // The symbols of a photo whose points are still on it, in pixels.
    std::vector<TarvoOverlayPoint> Symbols(KaPhoto const& photo) const;
    void ClearSymbols();
    // Whether the valid regions of the photo's transforms are shown.
    bool ArePlanesShown(unsigned int photoId) const;

    // The number the next position on the photo gets in the current mode; 0
    // when it has none (the rectification measurement).
    unsigned int NextPointNumber(unsigned int photoId);
    // The text of a refused measurement of the current control.
    QString ErrorText(int code);
    int BeepCount() const { return m_beeps; }

    bool ReceiveDigitzer2DData(KaDigitizerEvent const& event) override;

    void AddToMeasureDrawItemSymbol(KaPoint const& point, KaPhoto* photo, eConvertBikoMode mode) override;
    void AddToImoDrawItemSymbol(KaPoint const& point, KaPhoto* photo, eConvertBikoMode mode) override;
    void AddMeasureAsDrawItemSymbol(KaMeasureControl const& control) override;
    void AddImoAsDrawItemSymbol(unsigned int id, KaPhoto* photo) override;
    void AddImoAsDrawItemSymbol(KaMeasureControl const& control) override;
    void DeleteImoDrawItemSymbol(unsigned int id, KaPhoto* photo, bool redraw) override;
    bool GetImoDrawItemSymbolAsDigiCoord(KaPoint* point, unsigned int id, KaPhoto* photo) override;
    bool GetMeasureDrawItemSymbolAsDigiCoord(KaPoint* point, unsigned int id, KaPhoto* photo) override;
    void ShowRektPlanes(unsigned int photoId) override;
    void HideRektPlanes(unsigned int photoId) override;
    bool IsPhotoVisible(KaPhoto* photo) override;
    bool DlgMeasureError() override;
    bool DlgMeasureWarning() override;
    bool DlgMeasureUserQuestion() override;
    void GuiMeasureBeep() override;
    String DlgLoadReseau(String const& proposal) override;
    String DlgLoadCamerafile(String const& proposal) override;
    eDblMeas DlgDoubleMeasure(KaPhoto const* photo, KaPoint const* earlier, KaPoint const* latest) override;
    KaRektTrafo* DlgSelectRektTrafo(KaPhoto* photo, KaPoint* point) override;
    void MCDisplay3D() override;
    void NotifyProjectWillChange() override;
    void MCNotifyProjectHasChanged() override;
    bool MCModeChanged() override;
    // Finds the photo's image through the imaging layer and reads its size; it
    // is valid when it is at least as large as the photo's digitizer region.
    void LoadAttrImage(unsigned int photoId) override;
    bool IsAttrImageValid(unsigned int photoId) override;

private:
    enum SymbolKind { MeasureSymbol, ImoSymbol };
    using SymbolMap = std::map<unsigned int, QPointF>; // point number -> pixel
    void AddSymbol(SymbolKind kind, KaPhoto const* photo, unsigned int id, QPointF const& pixel);
    bool GetSymbol(SymbolKind kind, KaPhoto const* photo, unsigned int id, KaPoint* point) const;
    bool IsControlOnStack(KaMeasureControl const* control);
    void Changed();

    std::map<std::pair<unsigned int, int>, SymbolMap> m_symbols; // (photo, kind)
    std::map<unsigned int, bool> m_planesShown;                  // photo -> shown; 0: all photos
    std::map<unsigned int, bool> m_imageValid;
    int m_beeps = 0;
};

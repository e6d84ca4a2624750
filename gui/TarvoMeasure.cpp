/*
 * Implements the measure controller's GUI hooks for the window. Measured and image points are
 * cached as pixel symbols per photo and kind; the overlay and the reseau workflow read them back
 * through Symbols and GetSymbol. Dialog hooks become message and choice boxes. 2D events in the
 * orientation and ergmess modes are stored here, and all other modes go to the base class. Each
 * change calls onChanged, and a project change clears all three caches.
 */
#include "TarvoMeasure.h"

#include "MessageBox.h"
#include "Raster.h"
#include "TarvoResources.h"

#include "model/KaPhoto.h"
#include "project/KaProject.h"
#include "rekt/KaRektTrafo.h"

#include <QApplication>
#include <QFileInfo>

#include <cmath>

namespace {

// Three fixed decimals, used for the distances and coordinates in messages.
QString Number(double value) { return QString::number(value, 'f', 3); }

// This uses the local 8-bit encoding, the same one used to read library strings back with
// fromLocal8Bit.
String ToString(QString const& text) { return String(text.toLocal8Bit().constData()); }

} // namespace

CTarvoMeasure::CTarvoMeasure(KaProject* project) : KaVirtualProject(project), KaMeasure(project) {}

CTarvoMeasure::~CTarvoMeasure() = default;

void CTarvoMeasure::Changed() {
    if (onChanged)
        onChanged();
}

// Symbols are keyed by photo number and kind, then by point number. Adding the same number again
// overwrites the old pixel, and a null photo is ignored.
void CTarvoMeasure::AddSymbol(SymbolKind kind, KaPhoto const* photo, unsigned int id, QPointF const& pixel) {
    if (!photo)
        return;
    m_symbols[{photo->GetId(), kind}][id] = pixel;
    Changed();
}

// Only x and y of point are written; its other fields keep what the caller set.
bool CTarvoMeasure::GetSymbol(SymbolKind kind, KaPhoto const* photo, unsigned int id, KaPoint* point) const {
    if (!photo || !point)
        return false;
    auto const list = m_symbols.find({photo->GetId(), kind});
    if (list == m_symbols.end())
        return false;
    auto const symbol = list->second.find(id);
    if (symbol == list->second.end())
        return false;
    point->x = symbol->second.x();
    point->y = symbol->second.y();
    return true;
}

// Measurements come before image points. A symbol whose point is no longer in the photo's list is
// skipped but stays cached, and the temporary measure number is marked Temporary in either kind.
std::vector<TarvoOverlayPoint> CTarvoMeasure::Symbols(KaPhoto const& photo) const {
    std::vector<TarvoOverlayPoint> symbols;
    for (int kind : {MeasureSymbol, ImoSymbol}) {
        auto const list = m_symbols.find({photo.GetId(), kind});
        if (list == m_symbols.end())
            continue;
        KaPointList const& points = kind == MeasureSymbol ? photo.GetMeasureList() : photo.GetImoList();
        for (auto const& [id, pixel] : list->second) {
            if (!points.Find(id, 0, nullptr))
                continue;
            TarvoOverlayPoint point;
            point.kind = id == KaTempMeasureId ? TarvoOverlayPoint::Temporary
                         : kind == MeasureSymbol ? TarvoOverlayPoint::Measurement
                                                 : TarvoOverlayPoint::ImagePoint;
            point.id = id;
            point.pixel = pixel;
            symbols.push_back(point);
        }
    }
    return symbols;
}

void CTarvoMeasure::ClearSymbols() {
    m_symbols.clear();
    Changed();
}

// A photo's own setting wins over entry 0 for all photos. With neither set, the planes are shown.
bool CTarvoMeasure::ArePlanesShown(unsigned int photoId) const {
    auto const own = m_planesShown.find(photoId);
    if (own != m_planesShown.end())
        return own->second;
    auto const all = m_planesShown.find(0);
    return all == m_planesShown.end() || all->second;
}

// The rectification mode has no number (0). Orientation and ergmess take the control's number,
// else the first free image-point number, else 1 without a photo. Other modes take the control's
// number, then the current point's number. Without either, they take 1 when a maximum is set and
// the first free number otherwise.
unsigned int CTarvoMeasure::NextPointNumber(unsigned int photoId) {
    KaMeasureControl const* c = GetControl();
    KaPhoto* photo = FindPhoto(photoId);
    if (!c)
        return 0;
    switch (c->mode) {
    case KaMeasModeRekt:
        return 0;
    case KaMeasModeOrient:
    case KaMeasModeErgmess:
        return c->measId != 0 ? c->measId : photo ? photo->GetImoList().GetFreeId(0) : 1;
    default:
        if (c->measId != 0)
            return c->measId;
        if (!photo)
            return 1;
        if (photo->AktBikoId() != 0)
            return photo->AktBikoId();
        return c->maxMeasId != 0 ? 1 : photo->GetFreeBikoId();
    }
}

bool CTarvoMeasure::IsControlOnStack(KaMeasureControl const* control) {
    for (KaMeasureControl const* c = KaMeasureControlStack::First(); c; c = c->Next())
        if (c == control)
            return true;
    return false;
}

// Only the orientation and ergmess modes are handled here. Each of their paths returns false,
// including an event that InterpretDigikey takes as a key command.
bool CTarvoMeasure::ReceiveDigitzer2DData(KaDigitizerEvent const& event) {
    KaMeasureControl* c = GetControl();
    if (!c || (c->mode != KaMeasModeOrient && c->mode != KaMeasModeErgmess))
        return KaMeasure::ReceiveDigitzer2DData(event);
    c->lastEvent = event;
    KaPoint& point = c->lastEvent.point;
    c->photo = FindPhoto(static_cast<unsigned int>(point.photoId));
    if (InterpretDigikey(*c))
        return false;
    KaPhoto* photo = c->photo;
    c->errorCode = !photo ? KaMeasErrNoPhoto
                   : c->boundPhotoId != 0 && c->boundPhotoId != photo->GetId() ? KaMeasErrOtherPhoto
                                                                             : 0;
    if (c->errorCode != 0) {
        DlgMeasureError();
        return false;
    }
    // The number is the control's own, or else the first free image-point number.
    point.SetId(c->measId != 0 ? c->measId : photo->GetImoList().GetFreeId(0));
    SetDirty(true);
    AddMeasureToPhoto(*c);
    c->measureLink.Call(this);
    // The link may change the stack, so the control's number is stepped only while it is still on
    // it.
    if (IsControlOnStack(c) && c->measId != 0)
        c->AssignMeasId(c->measId + 1, true);
    Changed();
    return false;
}

// The point is converted with mode into pixels unless mode is CB_NONE; the two AddTo functions
// differ only in the kind they store.
void CTarvoMeasure::AddToMeasureDrawItemSymbol(KaPoint const& point, KaPhoto* photo, eConvertBikoMode mode) {
    KaPoint pixel(point);
    if (photo && mode != CB_NONE)
        photo->ConvertBiko(&pixel, mode);
    AddSymbol(MeasureSymbol, photo, point.GetId(), QPointF(pixel.x, pixel.y));
}

void CTarvoMeasure::AddToImoDrawItemSymbol(KaPoint const& point, KaPhoto* photo, eConvertBikoMode mode) {
    KaPoint pixel(point);
    if (photo && mode != CB_NONE)
        photo->ConvertBiko(&pixel, mode);
    AddSymbol(ImoSymbol, photo, point.GetId(), QPointF(pixel.x, pixel.y));
}

// The event's point is already a pixel position from the view, so it is stored unconverted.
void CTarvoMeasure::AddMeasureAsDrawItemSymbol(KaMeasureControl const& control) {
    KaPoint const& point = control.lastEvent.point;
    AddSymbol(MeasureSymbol, control.photo, point.GetId(), QPointF(point.x, point.y));
}

void CTarvoMeasure::AddImoAsDrawItemSymbol(unsigned int id, KaPhoto* photo) {
    KaPoint const* point = photo ? photo->FindImo(id) : nullptr;
    if (point)
        AddToImoDrawItemSymbol(*point, photo, CB_BIKO_TO_PIXEL);
}

void CTarvoMeasure::AddImoAsDrawItemSymbol(KaMeasureControl const& control) {
    KaPoint const& point = control.lastEvent.point;
    AddSymbol(ImoSymbol, control.photo, point.GetId(), QPointF(point.x, point.y));
}

// With redraw false the symbol goes without a redraw, leaving it to the caller.
void CTarvoMeasure::DeleteImoDrawItemSymbol(unsigned int id, KaPhoto* photo, bool redraw) {
    if (!photo)
        return;
    auto const list = m_symbols.find({photo->GetId(), ImoSymbol});
    if (list != m_symbols.end())
        list->second.erase(id);
    if (redraw)
        Changed();
}

bool CTarvoMeasure::GetImoDrawItemSymbolAsDigiCoord(KaPoint* point, unsigned int id, KaPhoto* photo) {
    return GetSymbol(ImoSymbol, photo, id, point);
}

bool CTarvoMeasure::GetMeasureDrawItemSymbolAsDigiCoord(KaPoint* point, unsigned int id, KaPhoto* photo) {
    return GetSymbol(MeasureSymbol, photo, id, point);
}

// Photo 0 first clears the per-photo settings, so the one entry then rules every photo; the same
// holds for HideRektPlanes.
void CTarvoMeasure::ShowRektPlanes(unsigned int photoId) {
    if (photoId == 0)
        m_planesShown.clear();
    m_planesShown[photoId] = true;
    Changed();
}

void CTarvoMeasure::HideRektPlanes(unsigned int photoId) {
    if (photoId == 0)
        m_planesShown.clear();
    m_planesShown[photoId] = false;
    Changed();
}

bool CTarvoMeasure::IsPhotoVisible(KaPhoto* photo) {
    // Without a shownPhoto callback no photo counts as visible.
    return photo && shownPhoto && shownPhoto() == photo->GetId();
}

// Unknown codes get the generic text with the code itself as its argument.
QString CTarvoMeasure::ErrorText(int code) {
    KaMeasureControl const* c = GetControl();
    unsigned int const photoId = c && c->photo ? c->photo->GetId() : 0;
    switch (code) {
    case KaMeasErrNoPhoto:
        return CTarvoResources::LoadString(IDS_MEAS_ERR_NO_PHOTO);
    case KaMeasErrOtherPhoto:
        return CTarvoResources::Format(IDS_MEAS_ERR_OTHER_PHOTO, photoId, c ? c->boundPhotoId : 0u);
    case KaMeasErrPhotoInactive:
        return CTarvoResources::Format(IDS_MEAS_ERR_INACTIVE, photoId);
    case KaMeasErrNoReseauCross:
        return CTarvoResources::Format(IDS_MEAS_ERR_NO_CROSS, photoId);
    case KaMeasErrNoRektTrafo:
        return CTarvoResources::Format(IDS_MEAS_ERR_NO_REKT, photoId);
    default:
        return CTarvoResources::Format(IDS_MEAS_ERR_OTHER, code);
    }
}

bool CTarvoMeasure::DlgMeasureError() {
    KaMeasureControl const* c = GetControl();
    GuiMeasureBeep();
    TarvoMessageBox(ErrorText(c ? c->errorCode : 0), TarvoButtons::Ok, TarvoIcon::Warning);
    return true;
}

// The dialog reports the nearest nominal cross and its distance to the event in pre-corrected
// coordinates, with the allowed deviation. It returns true only when the user answers Yes; No is
// the default answer.
bool CTarvoMeasure::DlgMeasureWarning() {
    KaMeasureControl const* c = GetControl();
    if (!c || !c->photo)
        return false;
    // The distance the controller found: the position in the photo's
    // pre-corrected coordinates against the nearest nominal cross.
    KaPoint point(c->lastEvent.point);
    c->photo->ConvertBiko(&point, CB_PIXEL_TO_PRE);
    double distance = 0.0;
    KaPoint const* cross = GetReseaufile(c->photo)->FindNearest(point, &distance);
    QString const text = CTarvoResources::Format(IDS_MEAS_ERR_DEVIATION, cross ? cross->GetId() : 0u,
                                                 Number(distance), Number(c->reseauMaxDeviation));
    return TarvoMessageBox(text, TarvoButtons::YesNo, TarvoIcon::Warning, TarvoAnswer::No) == TarvoAnswer::Yes;
}

bool CTarvoMeasure::DlgMeasureUserQuestion() {
    return TarvoMessageBox(CTarvoResources::LoadString(IDS_MEAS_QUESTION), TarvoButtons::YesNo, TarvoIcon::Question,
                           TarvoAnswer::Yes) == TarvoAnswer::Yes;
}

void CTarvoMeasure::GuiMeasureBeep() {
    ++m_beeps;
    QApplication::beep();
}

String CTarvoMeasure::DlgLoadReseau(String const& proposal) {
    QString const name = QString::fromLocal8Bit(proposal.chars());
    QString const folder = QFileInfo(QString::fromLocal8Bit(GetProjectFilename().chars())).path();
    return ToString(TarvoOpenFileName(CTarvoResources::Format(IDS_MEAS_LOAD_RESEAU, name), folder,
                                      CTarvoResources::LoadString(IDS_FILTER_RESEAU)));
}

String CTarvoMeasure::DlgLoadCamerafile(String const&) {
    QString const folder = QFileInfo(QString::fromLocal8Bit(GetProjectFilename().chars())).path();
    return ToString(TarvoOpenFileName(CTarvoResources::LoadString(IDS_MEAS_LOAD_CAMERA), folder,
                                      CTarvoResources::LoadString(IDS_FILTER_CAMERA)));
}

// Answer 1 replaces and answer 2 takes the mean; any other answer keeps the old measurement.
eDblMeas CTarvoMeasure::DlgDoubleMeasure(KaPhoto const* photo, KaPoint const* earlier, KaPoint const* latest) {
    if (!photo || !earlier || !latest)
        return KaDblMeasNone;
    QString const text = CTarvoResources::Format(IDS_MEAS_DOUBLE, latest->GetId(), photo->GetId(), Number(earlier->x),
                                                 Number(earlier->y), Number(latest->x), Number(latest->y));
    QStringList const choices{CTarvoResources::LoadString(IDS_MEAS_KEEP), CTarvoResources::LoadString(IDS_MEAS_REPLACE),
                              CTarvoResources::LoadString(IDS_MEAS_MEAN)};
    switch (TarvoChoiceBox(text, choices, 0)) {
    case 1:
        return KaDblMeasReplace;
    case 2:
        return KaDblMeasMean;
    default:
        return KaDblMeasKeepOld;
    }
}

KaRektTrafo* CTarvoMeasure::DlgSelectRektTrafo(KaPhoto* photo, KaPoint* point) {
    if (!photo)
        return nullptr;
    std::vector<KaRektTrafo*> candidates;
    // The candidates are the trafos GetRektTrafo yields for the point. When there is none, every
    // active trafo of the photo is offered instead.
    for (KaRektTrafo* t = point ? photo->GetRektTrafo(point, nullptr, true) : nullptr; t;
         t = photo->GetRektTrafo(point, t, true))
        candidates.push_back(t);
    if (candidates.empty())
        for (KaRektTrafo* t = photo->FirstRektTrafo(); t; t = t->Next())
            if (t->IsActive())
                candidates.push_back(t);
    QStringList choices;
    for (KaRektTrafo const* t : candidates)
        choices << QStringLiteral("%1 %2").arg(t->GetId()).arg(QString::fromLocal8Bit(t->GetName().chars()));
    if (choices.isEmpty())
        return nullptr;
    int const chosen = TarvoChoiceBox(CTarvoResources::Format(IDS_MEAS_SELECT_REKT, photo->GetId()), choices, -1);
    // An answer outside the list returns null, as an empty list does.
    return chosen >= 0 && chosen < static_cast<int>(candidates.size()) ? candidates[static_cast<std::size_t>(chosen)]
                                                                       : nullptr;
}

void CTarvoMeasure::MCDisplay3D() {
    if (onObjectPoint)
        onObjectPoint(GetVWSPos());
    Changed();
}

void CTarvoMeasure::NotifyProjectWillChange() {
    if (onProjectWillChange)
        onProjectWillChange();
}

// The caches are cleared without calling Changed.
void CTarvoMeasure::MCNotifyProjectHasChanged() {
    m_symbols.clear();
    m_imageValid.clear();
    m_planesShown.clear();
}

bool CTarvoMeasure::MCModeChanged() {
    if (onModeChanged)
        onModeChanged();
    return true;
}

void CTarvoMeasure::LoadAttrImage(unsigned int photoId) {
    KaPhoto const* photo = FindPhoto(photoId);
    bool valid = false;
    // A photo with an empty name stays invalid without any file lookup.
    if (photo && photo->GetName().chars()[0] != '\0') {
        tarvis::ImageResolver const resolver(tarvis::ImageResolver::FolderOf(GetProjectFilename().chars()), {});
        tarvis::RasterFileInfo info;
        std::string error;
        // The image must resolve to a path, have readable raster info and be at least as large as
        // the digitizer region, with 0.5 pixel of slack. For example, a region 2000 wide passes an
        // image 2000 wide (2000.5 ≥ 2000) but fails one 1999 wide (1999.5 < 2000).
        if (std::optional<std::string> const path = resolver.Resolve(photo->GetName().chars()))
            valid = tarvis::ReadRasterInfo(*path, &info, &error) &&
                    info.width + 0.5 >= std::fabs(photo->GetDigiRegion().Width()) &&
                    info.height + 0.5 >= std::fabs(photo->GetDigiRegion().Height());
    }
    m_imageValid[photoId] = valid;
}

// A photo never loaded through LoadAttrImage counts as invalid.
bool CTarvoMeasure::IsAttrImageValid(unsigned int photoId) {
    auto const found = m_imageValid.find(photoId);
    return found != m_imageValid.end() && found->second;
}

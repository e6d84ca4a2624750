/*
 * Keeps a project's photos, orthophotos, recycle bin, reseau files, cameras and reseau folders,
 * and moves them to and from a project file. Construction reads the system reseau and camera
 * files. Read registers handlers for the top-level entries with a KaReader, then loads the reseau
 * files the photos name, searching the reseau folders. AddPhoto, AddOrthoPhoto and copies of the
 * whole project go through CopyPhoto, which adds what the photo copy constructor leaves out.
 * Changes go through SetDirty and NotifyDirty, which call the dirty link; a successful write
 * clears the flag.
 */
#include "project/KaProject.h"

#include "model/KaAttribute.h"
#include "project/KaGeneralTarvoSettings.h"
#include "runtime/KaLogger.h"
#include "textio/KaFileName.h"
#include "textio/KaWriter.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <ostream>

namespace {

// Written both into the header comment and as the VERSION entry.
constexpr char const* ProjectVersion = "6.715";

// Logs at level 4, and only while the debug logger is installed.
void Trace(char const* text) {
    if (IsTarvoDebugLoggerInstalled())
        KaApplicationLogger::Log(4, text);
}

// The local time as the C library's ctime gives it, line feed included.
String LocalTimeText() {
    // Uses the reentrant localtime_r and asctime_r; 64 bytes exceeds the 26 that asctime_r needs.
    // On failure a lone line feed keeps the header line terminated.
    std::time_t const now = std::time(nullptr);
    std::tm local{};
    char buffer[64] = {};
    if (!localtime_r(&now, &local) || !asctime_r(&local, buffer))
        return String("\n");
    return String(buffer);
}

// The photo copy constructor leaves out the point lists, the rectification
// transforms, the attributes and the flag word; a copy held by the project
// must keep them, or they are gone with the next save.
void CopyPhotoContents(KaPhoto const& from, KaPhoto& to) {
    // Assigns only the KaFlag base part. The list assignments then replace the copy's lists, and
    // attributes are appended one by one.
    static_cast<KaFlag&>(to) = static_cast<KaFlag const&>(from);
    to.GetImoList() = from.GetImoList();
    to.GetMeasureList() = from.GetMeasureList();
    to.GetRektList() = from.GetRektList();
    for (KaAttribute const* a = from.FirstAttribute(); a; a = a->Next())
        to.AddAttribute(*a);
}

std::unique_ptr<KaPhoto> CopyPhoto(KaPhoto const& photo) {
    // Ownership passes to the list when the caller releases the pointer into Add.
    auto copy = std::make_unique<KaPhoto>(photo);
    CopyPhotoContents(photo, *copy);
    return copy;
}

std::unique_ptr<KaOrthoPhoto> CopyOrthoPhoto(KaOrthoPhoto const& photo) {
    auto copy = std::make_unique<KaOrthoPhoto>(photo);
    CopyPhotoContents(photo, *copy);
    return copy;
}

void CopyPhotoList(KaPhotoList const& from, KaPhotoList& to) {
    // Notification is off while the list is emptied and rebuilt, so listeners get one
    // NotifyMultiAdd instead of one change per photo. Destroy comes first, so assignment drops the
    // old photos.
    to.SetNotify(false);
    to.Destroy();
    for (KaPhoto const* p = from.First(); p; p = p->Next())
        to.Add(CopyPhoto(*p).release());
    to.SetNotify(true);
    to.NotifyMultiAdd();
}

void CopyOrthoPhotoList(KaOrthoPhotoList const& from, KaOrthoPhotoList& to) {
    to.SetNotify(false);
    to.Destroy();
    for (KaOrthoPhoto const* p = from.First(); p; p = p->Next())
        to.Add(CopyOrthoPhoto(*p).release());
    to.SetNotify(true);
    to.NotifyMultiAdd();
}

} // namespace

KaProject::KaProject() : m_filename("Tarvis.pro") {
    ReadGeneralTarvoSettingsFiles();
}

KaProject::KaProject(String const& filename) : m_filename(filename) {
    ReadGeneralTarvoSettingsFiles();
    Read(filename);
}

// The dirty link is copied too, so the copy notifies the same handler as the original.
KaProject::KaProject(KaProject const& other)
    : m_reseauPaths(other.m_reseauPaths), m_filename(other.m_filename), m_dirty(other.m_dirty),
      m_dirtyLink(other.m_dirtyLink), m_reseauFiles(other.m_reseauFiles), m_cameras(other.m_cameras),
      m_readErrors(other.m_readErrors) {
    CopyPhotoList(other.m_photos, m_photos);
    CopyOrthoPhotoList(other.m_orthoPhotos, m_orthoPhotos);
    CopyPhotoList(other.m_recycle, m_recycle);
}

KaProject& KaProject::operator=(KaProject const& other) {
    // Needed: CopyPhotoList destroys the target first, which on self-assignment would destroy the
    // very list it is about to copy.
    if (this == &other)
        return *this;
    CopyPhotoList(other.m_photos, m_photos);
    CopyOrthoPhotoList(other.m_orthoPhotos, m_orthoPhotos);
    m_reseauPaths = other.m_reseauPaths;
    m_filename = other.m_filename;
    m_dirty = other.m_dirty;
    m_dirtyLink = other.m_dirtyLink;
    m_reseauFiles = other.m_reseauFiles;
    m_cameras = other.m_cameras;
    CopyPhotoList(other.m_recycle, m_recycle);
    m_readErrors = other.m_readErrors;
    return *this;
}

KaProject::~KaProject() {
    m_cameras.Destroy();
    m_reseauFiles.Destroy();
    m_reseauPaths.Destroy();
    m_photos.Destroy();
}

void KaProject::NotifyDirty() {
    if (m_dirtyLink.IsSet())
        m_dirtyLink.Call(this);
}

// Notifies even when the flag does not change.
bool KaProject::SetDirty(bool dirty) {
    m_dirty = dirty;
    NotifyDirty();
    return m_dirty;
}

// ---------------------------------------------------------------------------
// Files

int KaProject::ReadGeneralTarvoSettingsFiles() {
    // ReadCameraFile empties the camera list first, so the system camera file replaces any cameras
    // held before. Returns 1 whatever was read.
    m_reseauFiles.ReadReseauFile(sKaGeneralTarvoSettings.GetReseauFilename());
    ReadCameraFile(sKaGeneralTarvoSettings.GetCameraFilename());
    return 1;
}

int KaProject::ReadCameraFile(String const& filename) {
    m_cameras.Destroy();
    m_cameras.ReadFile(filename.chars());
    return 1;
}

int KaProject::ReadReseauFile(String const& filename) {
    return m_reseauFiles.ReadReseauFile(filename) ? 1 : 0;
}

int KaProject::ReadReseauPath(KaReaderObject* object) {
    return m_reseauPaths.AddString(object) ? 1 : 0;
}

int KaProject::ReadPhoto(KaReaderObject* object) {
    m_photos.AddPhoto(object);
    return 1;
}

int KaProject::ReadOrthoPhoto(KaReaderObject* object) {
    m_orthoPhotos.AddPhoto(object);
    return 1;
}

int KaProject::Read(String const& filename) {
    // The file name is taken before reading, so it stays set even when the read fails.
    m_filename = filename;
    Trace("KaProject::Read Start");

    double version = 0.0;
    int unit = 3;
    {
        KaReader reader(filename);
        KaReaderObject entries[] = {
            {"VERSION", &version},
            {"UNIT", &unit},
            {"RESEAUPATH", Link(this, &KaProject::ReadReseauPath)},
            {"PHOTO", Link(this, &KaProject::ReadPhoto)},
            {"ORTHOPHOTO", Link(this, &KaProject::ReadOrthoPhoto)},
        };
        for (KaReaderObject& entry : entries)
            reader.RegisterObject(entry);
        reader.DoProcess(true);

        // Must follow DoProcess: the photos must be read before their reseau file names are known.
        ReadReseauFiles();

        // Replaces the errors of any earlier Read.
        m_readErrors = *reader.GetReaderErrorList();
        for (KaReaderError const* e = m_readErrors.First(); e; e = e->Next()) {
            // snprintf cuts a message longer than 127 characters instead of overrunning the
            // buffer.
            char text[128];
            std::snprintf(text, sizeof text, "Read Error: Line #%5d %s", e->GetLine(),
                          GetKaParserStatusText(e->GetStatus()));
            KaApplicationLogger::Log(2, text);
        }
    }

    Trace("KaProject::Read End");
    // A skipped unknown block is listed with the code "OK"; it is no error.
    for (KaReaderError const* e = m_readErrors.First(); e; e = e->Next())
        if (e->GetStatus() != ParserStatusOK)
            return 0;
    return 1;
}

int KaProject::ReadReseauFiles() {
    // A photo whose reseau file is already known is skipped. With paths, the file is read from
    // every folder where it exists, not only the first.
    for (KaPhoto const* photo = m_photos.First(); photo; photo = photo->Next()) {
        if (m_reseauFiles.FindReseauFile(photo))
            continue;
        String const& name = photo->ReseauData().GetName();
        // A photo without reseau file would make every search folder a candidate.
        if (name.empty())
            continue;
        if (!m_reseauPaths.IsEmpty()) {
            for (KaListnode const* path = m_reseauPaths.First(); path; path = path->Next()) {
                String const full = KaMakeFilename(path->GetName(), name);
                if (KaExistFile(full))
                    m_reseauFiles.ReadReseauFile(full);
            }
        } else if (KaExistFile(name)) {
            m_reseauFiles.ReadReseauFile(name);
        }
    }
    return 0;
}

void KaProject::WriteContents(std::ostream& os) const {
    Trace("KaProject::Write Start");
    // Resets the writer before anything is written. After the header come the VERSION entry,
    // RESEAUPATH entries, PHOTO blocks and ORTHOPHOTO blocks; cameras, reseau files and the
    // recycle bin are not written.
    KaWriterReset();
    os << KaComment << "TARVOSYS 10 Version " << ProjectVersion << " Project File" << '\n';
    os << KaComment << "              Release "
       << "Mar 30 2006"
       << " "
       << "10:54:01" << '\n';
    os << KaComment << '\n';
    // asctime text ends in a line feed, so this line is followed by an empty one.
    os << KaComment << "Date & Time:  " << LocalTimeText() << '\n';
    os << "VERSION"
       << " " << ProjectVersion << '\n'
       << '\n';

    for (KaListnode const* path = m_reseauPaths.First(); path; path = path->Next())
        os << s12 << "RESEAUPATH" << '"' << KaQuotable(path->GetName()) << '"' << Kaendl;
    os << Kaendl;

    for (KaPhoto const* photo = m_photos.First(); photo; photo = photo->Next()) {
        os << "PHOTO" << Kaendl << KaBeginBlockNL;
        photo->Write(os);
        os << KaEndBlockNL << Kaendl << Kaendl;
    }
    os << Kaendl;

    for (KaOrthoPhoto const* photo = m_orthoPhotos.First(); photo; photo = photo->Next()) {
        os << "ORTHOPHOTO" << Kaendl << KaBeginBlockNL;
        photo->Write(os);
        os << KaEndBlockNL << Kaendl << Kaendl;
    }
    os << KaComment << "End of File";
    Trace("KaProject::Write End");
}

bool KaProject::Write(std::ostream& os) {
    WriteContents(os);
    // A failed stream leaves the dirty flag set.
    if (!os.good())
        return false;
    m_dirty = false;
    NotifyDirty();
    return true;
}

int KaProject::Write(String const& filename, bool) {
    // The file name and dirty flag change only after the replacing write succeeded.
    bool const ok = KaWriteFileReplacing(filename, [this](std::ostream& os) { WriteContents(os); });
    if (!ok)
        return 0;
    m_filename = filename;
    m_dirty = false;
    NotifyDirty();
    return 1;
}

// ---------------------------------------------------------------------------
// Photos and the recycle bin

KaPhoto* KaProject::AddPhoto(KaPhoto const& photo) {
    KaPhoto* copy = m_photos.Add(CopyPhoto(photo).release());
    SetDirty(true);
    return copy;
}

// The photo itself goes into the bin: a copy would leave its point lists and
// rectification transforms behind, and restoring it would not bring them back.
void KaProject::DeletePhoto(KaPhoto* photo, bool) {
    // Only a photo that Subtract finds in this project goes to the bin; a null or foreign pointer
    // is ignored, yet the dirty flag is still set.
    if (photo && m_photos.Subtract(photo))
        m_recycle.Add(photo);
    SetDirty(true);
}

void KaProject::DeletePhoto(unsigned int id, bool unused) {
    DeletePhoto(m_photos.Find(id), unused);
}

bool KaProject::RestoreRecyclePhoto(unsigned int id) {
    // The restored photo is appended at the end of the photo list.
    KaPhoto* photo = m_recycle.Subtract(m_recycle.Find(id));
    if (!photo)
        return false;
    m_photos.Add(photo);
    return true;
}

void KaProject::EmptyRecycle() {
    m_recycle.Destroy();
}

void KaProject::EmptyRecyclePhotos() {
    m_recycle.Destroy();
}

KaPoint* KaProject::FindPhotoImo(unsigned int photoId, unsigned int pointId) const {
    KaPhoto const* photo = m_photos.Find(photoId);
    return photo ? photo->FindImo(pointId) : nullptr;
}

void KaProject::ChangePathToPhotos(String const& folder) {
    bool changed = false;
    // Only digital photos are changed. Each keeps its file name under the new folder, and one
    // NotifyChanged covers them all; the dirty flag is set even when none changed.
    for (KaPhoto* photo = m_photos.First(); photo; photo = photo->Next()) {
        if (photo->GetPhototype() != KaPhotoDigital)
            continue;
        photo->SetName(KaMakeFilename(folder, KaGetFilename(photo->GetName())));
        changed = true;
    }
    if (changed)
        m_photos.NotifyChanged(nullptr, nullptr);
    SetDirty(true);
}

// ---------------------------------------------------------------------------
// Orthophotos

KaOrthoPhoto* KaProject::AddOrthoPhoto(KaOrthoPhoto const& photo) {
    SetDirty(true);
    return m_orthoPhotos.Add(CopyOrthoPhoto(photo).release());
}

void KaProject::DeleteOrthoPhoto(KaOrthoPhoto* photo) {
    SetDirty(true);
    // Only an orthophoto of this project may be destroyed here.
    if (photo)
        delete m_orthoPhotos.Subtract(photo);
}

void KaProject::DeleteOrthoPhoto(unsigned int id) {
    DeleteOrthoPhoto(m_orthoPhotos.Find(id));
}

// ---------------------------------------------------------------------------
// Cameras and reseau files

void KaProject::GenerateCamerasFromProject(bool keep) {
    m_cameras.SetNotify(false);
    if (!keep)
        m_cameras.Destroy();
    // The first photo listed with a given camera number wins; later cameras with that number are
    // skipped.
    for (KaPhoto const* photo = m_photos.First(); photo; photo = photo->Next()) {
        KaCamera const& camera = photo->GetCamera();
        if (!m_cameras.Find(camera.GetId()))
            m_cameras.Add(camera);
    }
    m_cameras.SetNotify(true);
    m_cameras.NotifyChanged(nullptr, nullptr);
}

KaReseauFile* KaProject::FindOrReadReseauFile(KaReseauDataDesc const& desc) {
    if (KaReseauFile* file = m_reseauFiles.FindReseauFile(desc))
        return file;
    // A name such as dir/grid.res is looked up as grid.res. When found, dir is added to the reseau
    // paths.
    KaReseauDataDesc const byName(KaGetFilename(desc.GetName()), 0);
    KaReseauFile* file = m_reseauFiles.FindReseauFile(byName);
    // Reading the file again would replace that entry and leave whoever holds
    // it (a running reseau calculation, say) with a dangling pointer.
    if (!file) {
        m_reseauFiles.ReadReseauFile(desc.GetName());
        file = m_reseauFiles.FindReseauFile(byName);
    }
    if (file) {
        // AddReseauPath takes a non-const reference, so the folder needs a named variable.
        String folder = KaGetPath(desc.GetName());
        AddReseauPath(folder);
    }
    return file;
}

void KaProject::AddReseauPath(String& folder) {
    // The folder is kept as given: on a case-sensitive file system a folder
    // written in other letters is another folder, or none. Folders that differ
    // only in case still count as one, so none is listed twice.
    if (!folder.empty() && !m_reseauPaths.Find(folder, false))
        m_reseauPaths.AddStr(folder);
}

void KaProject::ConvertV50ToV60() {
    for (KaPhoto* photo = m_photos.First(); photo; photo = photo->Next()) {
        String const name = photo->ReseauData().GetName();
        // A name without a folder gives an empty folder, which AddReseauPath ignores.
        photo->SetReseauData(KaReseauDataDesc(KaGetFilename(name), 0));
        String folder = KaGetPath(name);
        AddReseauPath(folder);
    }
}

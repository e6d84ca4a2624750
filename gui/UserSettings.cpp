/*
 * Keeps per-user settings in an INI file through QSettings: plain string values, window placements
 * each in a group named after the window, and recent files as File1, File2, … in one group. The
 * default path comes from XDG_CONFIG_HOME when it is absolute, else from HOME/.config, else from
 * /tmp/.config. PlaceOnScreens checks whether a stored window rectangle can still be reached on
 * the current screens. TarvoRecentFiles keeps the ordered, de-duplicated list that SetRecentFiles
 * writes and GetRecentFiles reads back. Values that are set reach the disk once Sync is called.
 */
#include "UserSettings.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

namespace {

// The group that holds the recent files. SetRecentFiles clears the whole group before it writes,
// so no other key may live in it.
constexpr char kRecentGroup[] = "RecentFiles";

QString ConfigHome() {
    // XDG_CONFIG_HOME counts only when it is set, non-empty and absolute. A relative value such as
    // "relative/config" falls through to HOME, as the tests check.
    char const* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg && QDir::isAbsolutePath(QString::fromLocal8Bit(xdg)))
        return QString::fromLocal8Bit(xdg);
    // When HOME is unset or empty, "/tmp" takes its place, which gives "/tmp/.config".
    char const* home = std::getenv("HOME");
    return QString::fromLocal8Bit(home && *home ? home : "/tmp") + QStringLiteral("/.config");
}

} // namespace

// Appends the program's subfolder and file name to the config folder that ConfigHome chose.
QString CTarvoUserSettings::DefaultPath() { return ConfigHome() + QStringLiteral("/HESKORA/Tarvis.ini"); }

// QSettings opens path in INI format. A file that does not exist yet just yields missing values
// until something is written.
CTarvoUserSettings::CTarvoUserSettings(QString const& path)
    : m_path(path), m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat)) {}

CTarvoUserSettings::~CTarvoUserSettings() = default;

// A missing key gives an invalid QVariant, and its toString is empty. That is how "missing means
// empty" holds.
QString CTarvoUserSettings::GetString(QString const& name) const { return m_settings->value(name).toString(); }

void CTarvoUserSettings::SetString(QString const& name, QString const& value) { m_settings->setValue(name, value); }

bool CTarvoUserSettings::Sync() {
    m_settings->sync();
    // sync cannot report failure by itself, so the status is read afterwards. For example it is
    // AccessError when a plain file sits where the folder should be created.
    return m_settings->status() == QSettings::NoError;
}

bool CTarvoUserSettings::GetPlacement(QString const& name, TarvoWindowPlacement* placement) const {
    // Inside the group every key is prefixed, for example "CTarvoRektMainFrame/Width". The single
    // endGroup after the if runs on both paths, so later lookups are not left inside this group.
    m_settings->beginGroup(name);
    // Only Width and Height decide whether a placement exists. A missing Left or Top reads as 0.
    bool const present = m_settings->contains(QStringLiteral("Width")) && m_settings->contains(QStringLiteral("Height"));
    if (present) {
        placement->normal = QRect(m_settings->value(QStringLiteral("Left")).toInt(),
                                  m_settings->value(QStringLiteral("Top")).toInt(),
                                  m_settings->value(QStringLiteral("Width")).toInt(),
                                  m_settings->value(QStringLiteral("Height")).toInt());
        placement->maximized = m_settings->value(QStringLiteral("Maximized")).toBool();
        placement->state = m_settings->value(QStringLiteral("State")).toByteArray();
    }
    m_settings->endGroup();
    // A stored size of zero or less counts as absent. In that case placement has already been
    // overwritten with the stored values even though the result is false.
    return present && placement->normal.width() > 0 && placement->normal.height() > 0;
}

void CTarvoUserSettings::SetPlacement(QString const& name, TarvoWindowPlacement const& placement) {
    m_settings->beginGroup(name);
    m_settings->setValue(QStringLiteral("Left"), placement.normal.left());
    m_settings->setValue(QStringLiteral("Top"), placement.normal.top());
    m_settings->setValue(QStringLiteral("Width"), placement.normal.width());
    m_settings->setValue(QStringLiteral("Height"), placement.normal.height());
    m_settings->setValue(QStringLiteral("Maximized"), placement.maximized);
    // The state bytes are stored as a QByteArray, and the test checks that NUL and 0xff bytes come
    // back unchanged.
    m_settings->setValue(QStringLiteral("State"), placement.state);
    m_settings->endGroup();
}

QStringList CTarvoUserSettings::GetRecentFiles() const {
    QStringList files;
    m_settings->beginGroup(kRecentGroup);
    // Reads File1 to File4 in order and skips empty or missing entries, so a gap never becomes an
    // empty item.
    for (int i = 1; i <= TarvoRecentFiles::kMax; ++i) {
        QString const file = m_settings->value(QStringLiteral("File%1").arg(i)).toString();
        if (!file.isEmpty())
            files.push_back(file);
    }
    m_settings->endGroup();
    return files;
}

void CTarvoUserSettings::SetRecentFiles(QStringList const& files) {
    m_settings->beginGroup(kRecentGroup);
    // remove with an empty key inside a group deletes every key of the group. This way a shorter
    // list leaves no stale FileN from an earlier save.
    m_settings->remove(QString());
    // Entries past kMax are dropped. Numbering starts at 1 to match GetRecentFiles.
    for (int i = 0; i < files.size() && i < TarvoRecentFiles::kMax; ++i)
        m_settings->setValue(QStringLiteral("File%1").arg(i + 1), files[i]);
    m_settings->endGroup();
}

QRect PlaceOnScreens(QRect const& stored, std::vector<QRect> const& screens) {
    if (screens.empty())
        return stored;
    // The title strip is the top 30 pixels, or the whole height of a window shorter than that.
    QRect const title(stored.left(), stored.top(), stored.width(), std::min(30, stored.height()));
    for (QRect const& screen : screens) {
        QRect const shown = screen.intersected(title);
        // The stored rectangle is kept when one screen shows at least half the strip's width. For
        // example, (2000,10,800,600) on screen (1920,0,1280,1024) overlaps by 800 ≥ 400, so it
        // stays.
        if (!shown.isEmpty() && shown.width() * 2 >= title.width())
            return stored;
    }
    QRect const& first = screens.front();
    // The size is bounded by the first screen before centring. For example, 2500×1500 on 1920×1080
    // becomes 1920×1080.
    QSize const size = stored.size().boundedTo(first.size());
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(first.center());
    return placed;
}

TarvoRecentFiles::TarvoRecentFiles(QStringList files) {
    // Adds from the back so that the stored first entry ends up at the front. Adding forwards
    // would reverse the order on every load.
    for (auto it = files.crbegin(); it != files.crend(); ++it)
        Add(*it);
}

void TarvoRecentFiles::Add(QString const& file) {
    if (file.isEmpty())
        return;
    // Making the path absolute and clean makes "/p/./a.pro" and "/p/a.pro" one entry. A relative
    // path resolves against the current working directory.
    QString const clean = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    // Removing first moves an existing entry to the front instead of duplicating it.
    m_files.removeAll(clean);
    m_files.push_front(clean);
    // Drops the oldest entries from the back. A fifth distinct file pushes out the one added
    // first.
    while (m_files.size() > kMax)
        m_files.pop_back();
}

void TarvoRecentFiles::Remove(QString const& file) {
    // Normalised the same way as in Add, so the argument matches the stored form.
    m_files.removeAll(QDir::cleanPath(QFileInfo(file).absoluteFilePath()));
}

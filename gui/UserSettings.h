#pragma once

// The per-user settings of the program in a settings file of the user:
// $XDG_CONFIG_HOME/HESKORA/Tarvis.ini, or ~/.config/HESKORA/Tarvis.ini when
// XDG_CONFIG_HOME is unset or not an absolute path. The program keeps there
// "TarvoPath" (its folder), "TarvoLanguage" (the language code), the placement
// of its main window and the recent projects.

#include <QRect>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The position and size of a window, kept under its name.
struct TarvoWindowPlacement {
    QRect normal;          // the frame's geometry when neither maximised nor minimised
    bool maximized = false;
    QByteArray state;      // the arrangement of its panels and tool bars
};

class CTarvoUserSettings {
public:
    // The settings file of the current user.
    static QString DefaultPath();

    explicit CTarvoUserSettings(QString const& path = DefaultPath());
    CTarvoUserSettings(CTarvoUserSettings const&) = delete;
    CTarvoUserSettings& operator=(CTarvoUserSettings const&) = delete;
    ~CTarvoUserSettings();

    QString const& Path() const { return m_path; }

    // A string value; an empty string when it is missing.
    QString GetString(QString const& name) const;
    void SetString(QString const& name, QString const& value);

    // Writes what was set to the file now; false when it cannot be written.
    bool Sync();

    // The placement stored under name; false when there is none.
    bool GetPlacement(QString const& name, TarvoWindowPlacement* placement) const;
    void SetPlacement(QString const& name, TarvoWindowPlacement const& placement);

    // The recent projects, the latest first.
    QStringList GetRecentFiles() const;
    void SetRecentFiles(QStringList const& files);

private:
    QString m_path;
    std::unique_ptr<QSettings> m_settings;
};

// Where a window with a stored placement goes on the screens there are: the
// stored rectangle when most of its title bar (its top 30 pixels) lies on a
// screen, else a rectangle of the stored size (at most the first screen's)
// centred on the first screen.
QRect PlaceOnScreens(QRect const& stored, std::vector<QRect> const& screens);

// The recent-file list: the latest first, each file once, at most kMax.
class TarvoRecentFiles {
public:
    static constexpr int kMax = 4;

    explicit TarvoRecentFiles(QStringList files = {});
    // Puts file (made absolute and clean) at the front.
    void Add(QString const& file);
    void Remove(QString const& file);
    QStringList const& Files() const { return m_files; }

private:
    QStringList m_files;
};

#pragma once

// The resources of the user interface: the strings, looked up in the active
// language module and else in the built-in language, and the frame resources
// that name the title, menus and tool bar of a main window.

#include "TarvisLanguageModule.h"
#include "TarvoResourceIds.h"

#include <QString>

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

// The string table of the built-in language.
extern TarvisLangStringTable const kTarvoBuiltinStrings;

namespace tarvis::gui {
class LanguageModule;
}

// One entry of a menu of a frame resource.
struct TarvoMenuItem {
    enum Kind { Command, Separator, RecentFiles, Languages };
    Kind kind = Command;
    unsigned int command = 0; // the command (Command)
    unsigned int text = 0;    // its string (Command, and the sub-menu of RecentFiles)
    char const* shortcut = nullptr; // a key sequence ("Ctrl+O") or a standard key name
};

struct TarvoMenu {
    unsigned int text = 0;
    std::vector<TarvoMenuItem> items;
};

// A frame resource: the window title (a string), the menu bar and the commands
// of the tool bar (0 for a separator).
struct TarvoFrameResource {
    unsigned int id = 0;
    unsigned int title = 0;
    std::vector<TarvoMenu> menus;
    std::vector<unsigned int> toolbar;
    std::vector<unsigned int> measureToolbar; // the measuring tool bar (0: the point number)
};

class CTarvoResources {
    static QString ToText(QString const& s) { return s; }
    static QString ToText(char const* s) { return QString::fromUtf8(s); }
    template <class T>
    static QString ToText(T n) requires std::is_arithmetic_v<T> { return QString::number(n); }

public:
    // The string id in the user's language: the active module's text, else the
    // built-in one; an empty string for an unknown id.
    static QString LoadString(unsigned int id);
    // The same, with %1, %2 ... replaced by the arguments.
    // All at once, so that a %n inside an argument stays as it is.
    template <class... Args>
    static QString Format(unsigned int id, Args const&... args) {
        return LoadString(id).arg(ToText(args)...);
    }

    // The module whose strings serve the user interface (null: the built-in
    // language alone). The resources share its ownership.
    static void SetResourceModule(std::shared_ptr<tarvis::gui::LanguageModule const> module);
    static tarvis::gui::LanguageModule const* GetResourceModule();

    // The frame resource id, null when there is none. IDR_MAINFRAME is there
    // from the start.
    static TarvoFrameResource const* FindFrame(unsigned int id);
    // Adds or replaces a frame resource.
    static void RegisterFrame(TarvoFrameResource frame);
    // Removes a frame resource and hands it back (nothing when there was none).
    static std::optional<TarvoFrameResource> RemoveFrame(unsigned int id);
};

// The text of id in a string table; null when the table lacks it.
char const* FindTarvoString(TarvisLangStringTable const& table, unsigned int id);

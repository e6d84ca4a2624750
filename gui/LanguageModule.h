#pragma once

// User-interface language modules: shared objects named by the module-name rule
// (base name "Tarvis", code "ENG" -> "Tarvis_ENG.so"), each carrying version
// information with a translation entry and a table of strings
// (lang/TarvisLanguageModule.h).

#include "TarvisLanguageModule.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvis::gui {

// The file-name suffix of a module on this platform.
inline constexpr char kLanguageModuleSuffix[] = ".so";

// The module name of a language: the base name's folder and file name (its
// extension dropped), "_", the code and the module suffix.
std::string LanguageModuleName(std::string const& baseName, std::string const& code);
// The code of a module: its file name without the extension, from after the
// first "_" on ("" when there is none).
std::string LanguageCodeOf(std::string const& modulePath);

// A module loaded for use; unloaded when destroyed.
class LanguageModule {
public:
    LanguageModule(LanguageModule const&) = delete;
    LanguageModule& operator=(LanguageModule const&) = delete;
    ~LanguageModule();

    // Loads the module with every symbol resolved. Null on failure, with the
    // loader's own text in error (empty when it gave none).
    static std::unique_ptr<LanguageModule> Load(std::string const& path, std::string* error);

    std::string const& Path() const { return m_path; }
    std::string const& Code() const { return m_code; }
    // Null when the module has no version information.
    TarvisLangVersionInfo const* Version() const { return m_version; }
    // The module's text of a string id; null when it has none.
    char const* FindString(unsigned int id) const;

private:
    LanguageModule() = default;

    void* m_handle = nullptr;
    std::string m_path;
    std::string m_code;
    TarvisLangVersionInfo const* m_version = nullptr;
    TarvisLangStringTable const* m_strings = nullptr;
};

// True when the module carries version information with at least one
// translation entry (language and code page). A file that cannot be opened has
// none.
bool IsValidVersion(std::string const& path);

// One entry of the language list: the display string and the language code
// ("" for the built-in language).
struct LanguageEntry {
    std::string display;
    std::string code;
};

// The shell's handling of languages: the module of the stored language, loaded
// with every failure shown as a message, and the list of the modules there are.
class LanguageLoader {
public:
    using MessageFn = std::function<void(std::string const& text)>;
    using LoadFn = std::function<std::unique_ptr<LanguageModule>(std::string const& path, std::string* error)>;

    // The sentence every failure message ends with.
    static char const* const kNotSwitched;

    // Messages go to message; modules are loaded with load (LanguageModule::Load
    // when empty).
    explicit LanguageLoader(MessageFn message, LoadFn load = {});

    // The executable's base name the module names are made from ("Tarvis").
    void SetBaseName(std::string name) { m_baseName = std::move(name); }
    std::string const& GetBaseName() const { return m_baseName; }
    // The program's folder: a module name without folder is looked for there
    // first, then through the library search path.
    void SetProgramFolder(std::string folder) { m_programFolder = std::move(folder); }
    std::string const& GetProgramFolder() const { return m_programFolder; }

    std::string ModuleName(std::string const& code) const { return LanguageModuleName(m_baseName, code); }
    // Where a module name is loaded from: beside the program when it lies there,
    // else the name itself (the library search path finds it).
    std::string Locate(std::string const& moduleName) const;

    // Loads the module of the stored language code. A code of 2 characters or
    // fewer means the built-in language (true, no module). Otherwise a module
    // without valid version information, or one that does not load, is shown
    // as a message and false is returned: the built-in language stays. With
    // activate the module becomes the source of the user-interface strings.
    bool LoadLanguage(std::string const& code, bool activate);
    // The module loaded last (null for the built-in language).
    std::shared_ptr<LanguageModule const> const& GetModule() const { return m_module; }

    // Appends one entry per module of the base name in the module folder (the
    // program's, or the base name's own) that carries valid version
    // information: the module's string displayId and its code. Returns the
    // number of entries added.
    int ListLanguages(unsigned int displayId, std::vector<LanguageEntry>& entries) const;

private:
    MessageFn m_message;
    LoadFn m_load;
    std::string m_baseName = "Tarvis";
    std::string m_programFolder;
    std::shared_ptr<LanguageModule const> m_module;
};

} // namespace tarvis::gui

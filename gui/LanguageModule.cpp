/*
 * Builds, finds, opens and lists language modules through the dynamic loader. Split breaks a path
 * into folder, file name and extension, and both the name rule and the code extraction work from
 * it. LoadLanguage builds a module name, prefers the copy beside the program, checks the version
 * information through a lazily resolved throwaway open, and only then loads fully through m_load.
 * ListLanguages applies the same check and load to every file matching the base name's pattern,
 * and Format assembles the failure texts.
 */
#include "LanguageModule.h"

#include "TarvoResourceIds.h"
#include "TarvoResources.h"

#include <dlfcn.h>
#include <glob.h>

#include <cstdio>
#include <filesystem>

namespace tarvis::gui {

namespace fs = std::filesystem;

namespace {

// Folder (with its separator), file name and extension (with its dot) of a path.
struct SplitName {
    std::string folder;
    std::string file;
    std::string extension;
};

SplitName Split(std::string const& path) {
    SplitName s;
    // Example: "/opt/x/Tarvis.exe" splits into "/opt/x/", "Tarvis" and ".exe"; a name whose only
    // dot comes first, such as ".so", is kept whole as the file name.
    std::size_t const slash = path.find_last_of('/');
    std::size_t const start = slash == std::string::npos ? 0 : slash + 1;
    s.folder = path.substr(0, start);
    std::string name = path.substr(start);
    std::size_t const dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        s.extension = name.substr(dot);
        name.resize(dot);
    }
    s.file = std::move(name);
    return s;
}

std::string LastLoaderError() {
    char const* text = dlerror();
    return text ? text : "";
}

TarvisLangVersionInfo const* VersionOf(void* handle) {
    // Clearing the pending error first lets a later dlerror report only this lookup; a null symbol
    // alone cannot tell a missing symbol from one whose value is null.
    dlerror();
    return static_cast<TarvisLangVersionInfo const*>(dlsym(handle, TarvisLangVersionSymbol));
}

bool HasTranslation(TarvisLangVersionInfo const* version) {
    return version && version->signature == TarvisLangSignature && version->translationCount > 0 &&
           version->translations != nullptr;
}

char const* CStr(std::string const& s) { return s.c_str(); }
char const* CStr(char const* s) { return s; }

// printf into a string, the arguments all texts.
template <class... Texts>
std::string Format(char const* format, Texts const&... texts) {
    // Measures the length first; writing size + 1 bytes leaves room for the terminator std::string
    // keeps after its characters.
    int const n = std::snprintf(nullptr, 0, format, CStr(texts)...);
    std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, CStr(texts)...);
    return text;
}

} // namespace

std::string LanguageModuleName(std::string const& baseName, std::string const& code) {
    SplitName const s = Split(baseName);
    return s.folder + s.file + "_" + code + kLanguageModuleSuffix;
}

std::string LanguageCodeOf(std::string const& modulePath) {
    std::string const file = Split(modulePath).file;
    std::size_t const underscore = file.find('_');
    return underscore == std::string::npos ? std::string() : file.substr(underscore + 1);
}

LanguageModule::~LanguageModule() {
    if (m_handle)
        dlclose(m_handle);
}

std::unique_ptr<LanguageModule> LanguageModule::Load(std::string const& path, std::string* error) {
    // RTLD_NOW makes a module with an unresolvable symbol fail here rather than on first use.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error)
            *error = LastLoaderError();
        return nullptr;
    }
    std::unique_ptr<LanguageModule> module(new LanguageModule);
    module->m_handle = handle;
    module->m_path = path;
    module->m_code = LanguageCodeOf(path);
    module->m_version = VersionOf(handle);
    dlerror();
    // Null when the module exports no string table; FindString then returns null for every id.
    module->m_strings = static_cast<TarvisLangStringTable const*>(dlsym(handle, TarvisLangStringsSymbol));
    return module;
}

char const* LanguageModule::FindString(unsigned int id) const {
    return m_strings ? FindTarvoString(*m_strings, id) : nullptr;
}

bool IsValidVersion(std::string const& path) {
    // Only the version information is read, so the module's functions need not
    // resolve yet.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        dlerror();
        return false;
    }
    bool const valid = HasTranslation(VersionOf(handle));
    dlclose(handle);
    return valid;
}

char const* const LanguageLoader::kNotSwitched =
    "A part of TARVOSYS 10 will not switch into the desired language.\n"
    "Ein Teil von TARVOSYS 10 wird die Sprache nicht umschalten.";

LanguageLoader::LanguageLoader(MessageFn message, LoadFn load)
    : m_message(std::move(message)), m_load(load ? std::move(load) : LoadFn(&LanguageModule::Load)) {}

std::string LanguageLoader::Locate(std::string const& moduleName) const {
    if (moduleName.find('/') == std::string::npos && !m_programFolder.empty()) {
        fs::path const beside = fs::path(m_programFolder) / moduleName;
        std::error_code ec;
        if (fs::is_regular_file(beside, ec))
            return beside.string();
    }
    return moduleName;
}

bool LanguageLoader::LoadLanguage(std::string const& code, bool activate) {
    m_module.reset();
    if (code.size() <= 2)
        return true;
    std::string const name = ModuleName(code);
    std::string const path = Locate(name);
    // The lazy version check runs before the full load, so a missing or unversioned file gets the
    // "IsValidVersion() failed" message and is never fully loaded.
    if (!IsValidVersion(path)) {
        if (m_message)
            m_message(Format("Error Loading Language DLL %s \nIsValidVersion() failed\n\n%s", name, kNotSwitched));
        return false;
    }
    std::string error;
    std::unique_ptr<LanguageModule> module = m_load(path, &error);
    if (!module) {
        // A load function that reports no text still gives the message a reason.
        if (error.empty())
            error = "Unknown Windows Error";
        if (m_message)
            m_message(Format("Error Loading Language DLL %s \n%s\n\n%s", name, error, kNotSwitched));
        return false;
    }
    m_module = std::move(module);
    // Only an activated module replaces the user-interface strings; otherwise it is just kept for
    // GetModule.
    if (activate)
        CTarvoResources::SetResourceModule(m_module);
    return true;
}

int LanguageLoader::ListLanguages(unsigned int displayId, std::vector<LanguageEntry>& entries) const {
    SplitName const base = Split(m_baseName);
    std::string folder = base.folder;
    // Joining an empty name adds the trailing separator the pattern needs, giving for example
    // "/opt/tarvis/" + "Tarvis_*.so".
    if (folder.empty() && !m_programFolder.empty())
        folder = (fs::path(m_programFolder) / "").string();
    std::string const pattern = folder + base.file + "_*" + kLanguageModuleSuffix;

    glob_t found{};
    int added = 0;
    // No match or a glob error adds nothing; found is released below either way.
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i) {
            std::string const path = found.gl_pathv[i];
            // Files that fail the check or the load are skipped without a message; each loaded
            // module is unloaded when module goes out of scope at the end of its iteration.
            if (!IsValidVersion(path))
                continue;
            std::string error;
            std::unique_ptr<LanguageModule> module = m_load(path, &error);
            if (!module)
                continue;
            char const* display = module->FindString(displayId);
            // A module without the display string is still listed, with an empty display.
            entries.push_back({display ? display : "", LanguageCodeOf(path)});
            ++added;
        }
    }
    globfree(&found);
    return added;
}

} // namespace tarvis::gui

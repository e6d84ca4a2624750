/*
 * Checks the module name rule, the version check, loading, and the loader's messages and listing.
 * It uses real modules in TARVIS_LANG_DIR and fixture modules in TARVIS_TEST_MODULE_DIR: NOV has
 * no version information, NTR no translation entry, UND names a symbol that resolves nowhere, and
 * XYZ does not exist. The built-in strings, seen whenever no module is the resource module, read
 * "&Datei"; tests that activate a module restore them on exit.
 */
#include "GuiTestUtil.h"
#include "LanguageModule.h"
#include "TarvoResources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace tarvis::test;
using namespace tarvis::gui;

namespace {

std::string const kLangDir = TARVIS_LANG_DIR;
std::string const kTestModules = TARVIS_TEST_MODULE_DIR;

// The full failure text LoadLanguage builds: module name, reason, then kNotSwitched.
std::string Message(std::string const& name, std::string const& middle) {
    return "Error Loading Language DLL " + name + " \n" + middle + "\n\n" + LanguageLoader::kNotSwitched;
}

// Puts the built-in strings back even when an assertion ends the test early, so later tests do not
// see a left-over module.
struct ResourceModuleReset {
    ~ResourceModuleReset() { CTarvoResources::SetResourceModule(nullptr); }
};

} // namespace

TEST(LanguageModule, NameRuleAndCode) {
    EXPECT_EQ(LanguageModuleName("Tarvis", "ENG"), "Tarvis_ENG.so");
    EXPECT_EQ(LanguageModuleName("Tarvis.exe", "FRA"), "Tarvis_FRA.so");
    EXPECT_EQ(LanguageModuleName("/opt/tarvis/bin/Tarvis.exe", "ENG"), "/opt/tarvis/bin/Tarvis_ENG.so");
    EXPECT_EQ(LanguageCodeOf("/opt/tarvis/bin/Tarvis_ENG.so"), "ENG");
    EXPECT_EQ(LanguageCodeOf("Tarvis_de_AT.so"), "de_AT"); // from the first "_" on
    EXPECT_EQ(LanguageCodeOf("Tarvis.so"), "");
}

TEST(LanguageModule, VersionInformationDecidesWhatIsAModule) {
    EXPECT_TRUE(IsValidVersion(kLangDir + "/Tarvis_ENG.so"));
    EXPECT_TRUE(IsValidVersion(kLangDir + "/Tarvis_FRA.so"));
    EXPECT_FALSE(IsValidVersion(kTestModules + "/Tarvis_NOV.so")) << "no version information";
    EXPECT_FALSE(IsValidVersion(kTestModules + "/Tarvis_NTR.so")) << "no translation entry";
    // UND passes because IsValidVersion opens lazily, so the missing symbol is never resolved.
    EXPECT_TRUE(IsValidVersion(kTestModules + "/Tarvis_UND.so")) << "the version is readable without loading it";
    EXPECT_FALSE(IsValidVersion(kTestModules + "/Tarvis_XYZ.so")) << "no file";

    std::string error;
    auto eng = LanguageModule::Load(kLangDir + "/Tarvis_ENG.so", &error);
    ASSERT_TRUE(eng) << error;
    EXPECT_EQ(eng->Code(), "ENG");
    ASSERT_TRUE(eng->Version());
    EXPECT_EQ(eng->Version()->translations[0].language, 0x0409);
    EXPECT_EQ(eng->Version()->translations[0].codePage, TarvisLangCodePageUtf8);
    EXPECT_STREQ(eng->FindString(IDS_MENU_FILE), "&File");
    EXPECT_STREQ(eng->FindString(IDS_LANGUAGE_NAME), "For english chose this entry");
    EXPECT_EQ(eng->FindString(99999), nullptr);

    // The full load resolves every symbol, so UND fails and the loader's text names the symbol.
    EXPECT_FALSE(LanguageModule::Load(kTestModules + "/Tarvis_UND.so", &error));
    EXPECT_NE(error.find("undefined symbol: TarvisTestFunctionThatIsNowhere"), std::string::npos) << error;
}

TEST(LanguageModule, StoredLanguageLoadsBesideTheProgram) {
    ResourceModuleReset reset;
    std::vector<std::string> messages;
    LanguageLoader loader([&](std::string const& m) { messages.push_back(m); });
    loader.SetProgramFolder(kLangDir);
    EXPECT_EQ(loader.Locate("Tarvis_ENG.so"), (fs::path(kLangDir) / "Tarvis_ENG.so").string());
    // A bare name not found in the program folder is returned as it is.
    EXPECT_EQ(loader.Locate("Tarvis_XYZ.so"), "Tarvis_XYZ.so") << "left to the library search path";

    // Two characters or fewer: the built-in language, no module, no message.
    for (char const* code : {"", "DE"}) {
        EXPECT_TRUE(loader.LoadLanguage(code, false));
        EXPECT_FALSE(loader.GetModule());
    }
    EXPECT_TRUE(loader.LoadLanguage("FRA", false));
    ASSERT_TRUE(loader.GetModule());
    EXPECT_EQ(loader.GetModule()->Code(), "FRA");
    EXPECT_EQ(CTarvoResources::LoadString(IDS_MENU_FILE), "&Datei") << "loaded, not yet the source of strings";

    EXPECT_TRUE(loader.LoadLanguage("ENG", true));
    EXPECT_EQ(CTarvoResources::LoadString(IDS_MENU_FILE), "&File");
    // Format fills a resource string's placeholder; 3 becomes "Photos (3)" with the English module
    // active.
    EXPECT_EQ(CTarvoResources::Format(IDS_TREE_PHOTOS, 3), "Photos (3)");
    EXPECT_TRUE(messages.empty());
    // Clearing the resource module by hand brings back the built-in strings while the loader still
    // holds ENG.
    CTarvoResources::SetResourceModule(nullptr);
    EXPECT_EQ(CTarvoResources::LoadString(IDS_MENU_FILE), "&Datei");
}

TEST(LanguageModule, EveryFailureIsShownAndKeepsTheBuiltInLanguage) {
    std::vector<std::string> messages;
    LanguageLoader loader([&](std::string const& m) { messages.push_back(m); });
    loader.SetProgramFolder(kTestModules);

    EXPECT_FALSE(loader.LoadLanguage("NOV", true));
    EXPECT_FALSE(loader.LoadLanguage("NTR", true));
    // XYZ does not exist, so it fails the version check before any load and gets the same reason
    // as NOV and NTR.
    EXPECT_FALSE(loader.LoadLanguage("XYZ", true));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], Message("Tarvis_NOV.so", "IsValidVersion() failed"));
    EXPECT_EQ(messages[1], Message("Tarvis_NTR.so", "IsValidVersion() failed"));
    EXPECT_EQ(messages[2], Message("Tarvis_XYZ.so", "IsValidVersion() failed"));

    // Valid version information, but the module does not load: the loader's text.
    EXPECT_FALSE(loader.LoadLanguage("UND", true));
    ASSERT_EQ(messages.size(), 4u);
    std::string const prefix = "Error Loading Language DLL Tarvis_UND.so \n";
    EXPECT_EQ(messages[3].substr(0, prefix.size()), prefix);
    EXPECT_NE(messages[3].find("undefined symbol: TarvisTestFunctionThatIsNowhere\n\nA part of TARVOSYS 10"),
              std::string::npos)
        << messages[3];
    // A failed load resets the module, and a failure never reaches the resource module.
    EXPECT_FALSE(loader.GetModule());
    EXPECT_EQ(CTarvoResources::GetResourceModule(), nullptr);
    EXPECT_EQ(CTarvoResources::LoadString(IDS_MENU_FILE), "&Datei");

    // A loader that gives no text of its own.
    messages.clear();
    // The injected load function returns null without text, which brings out the fallback reason.
    LanguageLoader silent([&](std::string const& m) { messages.push_back(m); },
                          [](std::string const&, std::string*) { return std::unique_ptr<LanguageModule>(); });
    silent.SetProgramFolder(kLangDir);
    EXPECT_FALSE(silent.LoadLanguage("ENG", false));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], Message("Tarvis_ENG.so", "Unknown Windows Error"));
}

TEST(LanguageModule, ListingTakesValidModulesOfTheBaseName) {
    TempFolder folder;
    for (char const* name : {"Tarvis_ENG.so", "Tarvis_FRA.so"})
        fs::copy_file(fs::path(kLangDir) / name, folder.path / name);
    for (char const* name : {"Tarvis_NOV.so", "Tarvis_NTR.so"})
        fs::copy_file(fs::path(kTestModules) / name, folder.path / name);
    // Other_DEU.so and the text file do not match "Tarvis_*.so", and NOV and NTR fail the version
    // check, so only ENG and FRA are listed.
    fs::copy_file(fs::path(kLangDir) / "Tarvis_ENG.so", folder.path / "Other_DEU.so");
    std::ofstream(folder.path / "Tarvis_notes.txt") << "not a module\n";

    // Listing must stay silent: any message fails the test.
    LanguageLoader loader([](std::string const&) { FAIL() << "listing shows no messages"; });
    loader.SetProgramFolder(folder.path.string());
    // The existing entry stays first; new entries are appended in glob's sorted order, ENG before
    // FRA.
    std::vector<LanguageEntry> entries{{"kept", "X"}};
    EXPECT_EQ(loader.ListLanguages(IDS_LANGUAGE_NAME, entries), 2);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].display, "For english chose this entry");
    EXPECT_EQ(entries[1].code, "ENG");
    EXPECT_EQ(entries[2].display, "Choisissez cette ligne pour le francais");
    EXPECT_EQ(entries[2].code, "FRA");

    // A base name with a folder of its own is listed there.
    LanguageLoader elsewhere([](std::string const&) {});
    // No program folder is set, so the base name's own folder is searched for "Other_*.so".
    elsewhere.SetBaseName((folder.path / "Other.exe").string());
    std::vector<LanguageEntry> other;
    EXPECT_EQ(elsewhere.ListLanguages(IDS_MENU_FILE, other), 1);
    ASSERT_EQ(other.size(), 1u);
    // Other_DEU.so is a copy of the English module: its strings are English, while its code comes
    // from the file name.
    EXPECT_EQ(other[0].display, "&File");
    EXPECT_EQ(other[0].code, "DEU");
}

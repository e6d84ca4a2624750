// Language modules for the tests, built from this one source with one of:
//   TEST_MODULE_NO_VERSION      strings but no version information
//   TEST_MODULE_NO_TRANSLATION  version information without a translation entry
//   TEST_MODULE_UNRESOLVED      sound version information, but a function it calls
//                               exists nowhere, so loading it for use fails

#include "LanguageModuleVersion.h"
#include "TarvoResourceIds.h"

#include <iterator>

namespace {

constexpr TarvisLangString kStrings[] = {
    {IDS_LANGUAGE_NAME, TEST_MODULE_NAME},
    {IDS_MENU_FILE, "&Test file menu"},
};

} // namespace

TARVIS_LANG_EXPORT TarvisLangStringTable const TarvisLanguageStrings = {
    static_cast<std::uint32_t>(std::size(kStrings)), kStrings};

#if defined(TEST_MODULE_NO_TRANSLATION)
TARVIS_LANG_EXPORT TarvisLangVersionInfo const TarvisLanguageVersion = {TarvisLangSignature,
                                                                        TARVIS_LANG_FILE_VERSION, 0, nullptr};
#elif defined(TEST_MODULE_UNRESOLVED)
namespace {
constexpr TarvisLangTranslation kTranslations[] = {{0x0407, TarvisLangCodePageUtf8}};
}
TARVIS_LANG_EXPORT TarvisLangVersionInfo const TarvisLanguageVersion = {
    TarvisLangSignature, TARVIS_LANG_FILE_VERSION, 1, kTranslations};

extern "C" int TarvisTestFunctionThatIsNowhere();
TARVIS_LANG_EXPORT int TarvisTestCallsNowhere() { return TarvisTestFunctionThatIsNowhere(); }
#endif

// The English language module, Tarvis_ENG.so.

#include "LanguageModuleVersion.h"
#include "TarvoResourceIds.h"

#include <iterator>

namespace {

// The single translation entry of this module pairs a language identifier with the UTF-8 code page
// its texts use. A module whose version information has no entry is refused, so this array must
// not become empty, and its length must equal the count of 1 written in TarvisLanguageVersion
// below.
constexpr TarvisLangTranslation kTranslations[] = {{0x0409, TarvisLangCodePageUtf8}};

// Each text is paired with its identifier from TarvoResourceIds.h, and an identifier left out here
// falls back to the built-in language. Texts are UTF-8. The numbered markers %1, %2 and so on
// stand for values the program fills in, and the French module carries the same markers for the
// same identifiers, so a new or changed text must keep them. Menu texts keep an ampersand before
// one letter, as the French ones do.
constexpr TarvisLangString kStrings[] = {
    {IDS_LANGUAGE_NAME, "For english chose this entry"},
    {IDS_MAINFRAME_TITLE, "TARVOSYS 10"},

    {IDS_MENU_FILE, "&File"},
    {IDS_MENU_VIEW, "&View"},
    {IDS_MENU_LANGUAGE, "&Language"},
    {IDS_MENU_HELP, "&Help"},
    {IDS_FILE_NEW, "&New project"},
    {IDS_FILE_OPEN, "&Open project..."},
    {IDS_FILE_SAVE, "&Save"},
    {IDS_FILE_SAVE_AS, "Save &as..."},
    {IDS_FILE_RECENT, "&Recent projects"},
    {IDS_FILE_RECENT_NONE, "(none)"},
    {IDS_APP_EXIT, "E&xit"},
    {IDS_VIEW_ZOOM_IN, "Zoom &in"},
    {IDS_VIEW_ZOOM_OUT, "Zoom &out"},
    {IDS_VIEW_ZOOM_FIT, "&Whole image"},
    {IDS_VIEW_ZOOM_ACTUAL, "&Actual size"},
    {IDS_VIEW_OVERLAY, "Show &measurements and regions"},
    {IDS_APP_ABOUT, "&About TARVOSYS..."},
    {IDS_TOOLBAR, "Tool bar"},

    {IDS_PANEL_PROJECT, "Project"},
    {IDS_PANEL_ERRORS, "Read errors"},
    {IDS_PANEL_LOG, "Log"},
    {IDS_ERRORS_LINE, "Line"},
    {IDS_ERRORS_STATUS, "Status"},
    {IDS_ERRORS_DESCRIPTION, "Description"},
    {IDS_UNTITLED, "Untitled"},

    {IDS_TREE_PHOTOS, "Photos (%1)"},
    {IDS_TREE_CAMERAS, "Cameras (%1)"},
    {IDS_TREE_RESEAUFILES, "Reseau files (%1)"},
    {IDS_TREE_ORTHOPHOTOS, "Orthophotos (%1)"},
    {IDS_TREE_PHOTO, "Photo %1 %2 – %3"},
    {IDS_TREE_ANALOG, "analog"},
    {IDS_TREE_DIGITAL, "digital"},
    {IDS_TREE_ACTIVE, "active"},
    {IDS_TREE_INACTIVE, "inactive"},
    {IDS_TREE_EXTERN, "extern"},
    {IDS_TREE_CAMERA, "Camera %1 \"%2\", c = %3 mm"},
    {IDS_TREE_RESEAU, "Reseau \"%1\" (%2)"},
    {IDS_TREE_RESEAU_MISSING, "Reseau \"%1\": not found"},
    {IDS_TREE_NO_RESEAU, "no reseau"},
    {IDS_TREE_INTERIOR, "Interior orientation: pre %1, main %2"},
    {IDS_TREE_INTERIOR_MAIN, "Interior orientation: %1"},
    {IDS_TREE_NO_INTERIOR, "no interior orientation"},
    {IDS_TREE_MEASUREMENTS, "Measurements: %1 image points, %2 measured points"},
    {IDS_TREE_REKT, "Rectification %1 \"%2\", %3 control points"},
    {IDS_TREE_REKT_ACTIVE, "active"},
    {IDS_TREE_REKT_INACTIVE, "inactive"},
    {IDS_TREE_REKT_REGION, "valid region with %1 corners"},
    {IDS_TREE_RESEAUFILE, "%1 (%2): %3 crosses – %4"},
    {IDS_TREE_ORTHOPHOTO, "Orthophoto %1 %2, %3 × %4 pixels, %5 m"},
    {IDS_TREE_KIND, "%1, %2"},

    {IDS_STATUS_READY, "Ready"},
    {IDS_STATUS_ZOOM, "Zoom %1 %"},
    {IDS_STATUS_PIXEL, "Pixel %1, %2"},
    {IDS_VIEW_NO_PHOTO, "Choose a photo of the project."},
    {IDS_VIEW_NO_IMAGE, "Photo %1 names no readable image file."},
    {IDS_VIEW_NO_ORIENTATION, "no interior orientation: reseau crosses and regions are not shown"},

    {IDS_ASK_SAVE_CHANGES, "The project \"%1\" has been changed.\nSave the changes?"},
    {IDS_LANGUAGE_NEXT_START, "TARVOSYS switches to this language at its next start."},
    {IDS_OPEN_FAILED, "The project cannot be opened:\n%1"},
    {IDS_SAVE_FAILED, "\"%1\" cannot be written; the file stays as it was."},
    {IDS_SAVE_LOSES_DATA, "\"%1\" had read errors or unknown entries. Saving loses what was not read.\n"
                          "Save all the same?"},
    {IDS_IMAGE_FAILED, "The image cannot be read:\n%1"},
    {IDS_ABOUT_TEXT, "TARVOSYS 10 – version %1\nPhotogrammetric image measurement and rectification"},
    {IDS_FILTER_PROJECTS, "Project files (*.pro);;All files (*)"},
    {IDS_READ_ERRORS, "%1 read error(s) in \"%2\""},
};

} // namespace

// Declared with C linkage and default visibility, so its symbol name is exactly
// TarvisLanguageVersion, the name held by TarvisLangVersionSymbol. It holds the signature, the
// file version taken from the program's version numbers through TARVIS_LANG_FILE_VERSION, and a
// count of 1 that matches kTranslations.
TARVIS_LANG_EXPORT TarvisLangVersionInfo const TarvisLanguageVersion = {
    TarvisLangSignature, TARVIS_LANG_FILE_VERSION, 1, kTranslations};
// The count comes from std::size of kStrings, so adding or removing a string keeps it right
// without a hand-kept number; the cast narrows it to the 32-bit field of the C structure.
TARVIS_LANG_EXPORT TarvisLangStringTable const TarvisLanguageStrings = {
    static_cast<std::uint32_t>(std::size(kStrings)), kStrings};

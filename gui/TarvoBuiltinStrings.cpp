// The strings of the built-in language (German). A language module replaces
// those it carries; identifiers it lacks keep these.

#include "TarvoResources.h"

#include <iterator>

namespace {

// Each entry pairs a string identifier with its text. An ampersand marks the menu's keyboard
// mnemonic, %1, %2 and so on are argument slots, and \n breaks the line inside a message. Entries
// can be added anywhere in the table, since the count is taken from its size.
constexpr TarvisLangString kStrings[] = {
    {IDS_LANGUAGE_NAME, "Wählen Sie diesen Eintrag für Deutsch"},
    {IDS_MAINFRAME_TITLE, "TARVOSYS 10"},

    {IDS_MENU_FILE, "&Datei"},
    {IDS_MENU_VIEW, "&Ansicht"},
    {IDS_MENU_LANGUAGE, "&Sprache"},
    {IDS_MENU_HELP, "&Hilfe"},
    {IDS_FILE_NEW, "&Neues Projekt"},
    {IDS_FILE_OPEN, "Projekt ö&ffnen..."},
    {IDS_FILE_SAVE, "&Speichern"},
    {IDS_FILE_SAVE_AS, "Speichern &unter..."},
    {IDS_FILE_RECENT, "&Zuletzt geöffnete Projekte"},
    {IDS_FILE_RECENT_NONE, "(keine)"},
    {IDS_APP_EXIT, "&Beenden"},
    {IDS_VIEW_ZOOM_IN, "Ver&größern"},
    {IDS_VIEW_ZOOM_OUT, "Ver&kleinern"},
    {IDS_VIEW_ZOOM_FIT, "Ganzes &Bild"},
    {IDS_VIEW_ZOOM_ACTUAL, "&Originalgröße"},
    {IDS_VIEW_OVERLAY, "&Messungen und Bereiche zeigen"},
    {IDS_APP_ABOUT, "&Info über TARVOSYS..."},
    {IDS_TOOLBAR, "Werkzeugleiste"},

    {IDS_PANEL_PROJECT, "Projekt"},
    {IDS_PANEL_ERRORS, "Lesefehler"},
    {IDS_PANEL_LOG, "Protokoll"},
    {IDS_ERRORS_LINE, "Zeile"},
    {IDS_ERRORS_STATUS, "Status"},
    {IDS_ERRORS_DESCRIPTION, "Beschreibung"},
    {IDS_UNTITLED, "Unbenannt"},

    {IDS_TREE_PHOTOS, "Bilder (%1)"},
    {IDS_TREE_CAMERAS, "Kameras (%1)"},
    {IDS_TREE_RESEAUFILES, "Reseaudateien (%1)"},
    {IDS_TREE_ORTHOPHOTOS, "Orthofotos (%1)"},
    {IDS_TREE_PHOTO, "Bild %1 %2 – %3"},
    {IDS_TREE_ANALOG, "analog"},
    {IDS_TREE_DIGITAL, "digital"},
    {IDS_TREE_ACTIVE, "aktiv"},
    {IDS_TREE_INACTIVE, "inaktiv"},
    {IDS_TREE_EXTERN, "extern"},
    {IDS_TREE_CAMERA, "Kamera %1 „%2“, c = %3 mm"},
    {IDS_TREE_RESEAU, "Reseau „%1“ (%2)"},
    {IDS_TREE_RESEAU_MISSING, "Reseau „%1“: nicht gefunden"},
    {IDS_TREE_NO_RESEAU, "kein Reseau"},
    {IDS_TREE_INTERIOR, "Innere Orientierung: vorab %1, Haupt %2"},
    {IDS_TREE_INTERIOR_MAIN, "Innere Orientierung: %1"},
    {IDS_TREE_NO_INTERIOR, "keine innere Orientierung"},
    {IDS_TREE_MEASUREMENTS, "Messungen: %1 Bildpunkte, %2 Messpunkte"},
    {IDS_TREE_REKT, "Entzerrung %1 „%2“, %3 Passpunkte"},
    {IDS_TREE_REKT_ACTIVE, "aktiv"},
    {IDS_TREE_REKT_INACTIVE, "inaktiv"},
    {IDS_TREE_REKT_REGION, "gültiger Bereich mit %1 Ecken"},
    {IDS_TREE_RESEAUFILE, "%1 (%2): %3 Kreuze – %4"},
    {IDS_TREE_ORTHOPHOTO, "Orthofoto %1 %2, %3 × %4 Pixel, %5 m"},
    {IDS_TREE_KIND, "%1, %2"},

    {IDS_STATUS_READY, "Bereit"},
    {IDS_STATUS_ZOOM, "Zoom %1 %"},
    {IDS_STATUS_PIXEL, "Pixel %1, %2"},
    {IDS_VIEW_NO_PHOTO, "Wählen Sie ein Bild im Projekt."},
    {IDS_VIEW_NO_IMAGE, "Bild %1 nennt keine lesbare Bilddatei."},
    {IDS_VIEW_NO_ORIENTATION, "ohne innere Orientierung: Reseaukreuze und Bereiche fehlen"},

    {IDS_ASK_SAVE_CHANGES, "Das Projekt „%1“ wurde geändert.\nÄnderungen speichern?"},
    {IDS_LANGUAGE_NEXT_START, "Die Sprache wird beim nächsten Start von TARVOSYS umgeschaltet."},
    {IDS_OPEN_FAILED, "Das Projekt kann nicht geöffnet werden:\n%1"},
    {IDS_SAVE_FAILED, "„%1“ kann nicht geschrieben werden; die Datei bleibt, wie sie war."},
    {IDS_SAVE_LOSES_DATA, "„%1“ hatte Lesefehler oder unbekannte Einträge. Beim Speichern geht verloren, "
                          "was nicht gelesen wurde.\nTrotzdem speichern?"},
    {IDS_IMAGE_FAILED, "Das Bild kann nicht gelesen werden:\n%1"},
    {IDS_ABOUT_TEXT, "TARVOSYS 10 – Version %1\nPhotogrammetrische Bildmessung und Entzerrung"},
    {IDS_FILTER_PROJECTS, "Projektdateien (*.pro);;Alle Dateien (*)"},
    {IDS_READ_ERRORS, "%1 Lesefehler in „%2“"},
};

} // namespace

// The count comes from std::size, so it always matches the table; a language module without an
// identifier falls back to the entry here.
TarvisLangStringTable const kTarvoBuiltinStrings = {static_cast<std::uint32_t>(std::size(kStrings)), kStrings};

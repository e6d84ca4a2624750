// The French language module, Tarvis_FRA.so.

#include "LanguageModuleVersion.h"
#include "TarvoResourceIds.h"

#include <iterator>

namespace {

// One translation entry: this module's language identifier with the UTF-8 code page. Without such
// an entry the module is refused, and the count in TarvisLanguageVersion is written as 1 by hand,
// so a second entry here would also need that count raised.
constexpr TarvisLangTranslation kTranslations[] = {{0x040C, TarvisLangCodePageUtf8}};

// French texts for the identifiers of TarvoResourceIds.h; any identifier missing here is shown in
// the built-in language. The strings are UTF-8 bytes, so accented letters and the guillemets each
// take more than one byte. Every numbered marker of the English module appears here for the same
// identifier, because the program fills in the same values whichever module is loaded.
constexpr TarvisLangString kStrings[] = {
    {IDS_LANGUAGE_NAME, "Choisissez cette ligne pour le francais"},
    {IDS_MAINFRAME_TITLE, "TARVOSYS 10"},

    {IDS_MENU_FILE, "&Fichier"},
    {IDS_MENU_VIEW, "&Affichage"},
    {IDS_MENU_LANGUAGE, "&Langue"},
    {IDS_MENU_HELP, "&Aide"},
    {IDS_FILE_NEW, "&Nouveau projet"},
    {IDS_FILE_OPEN, "&Ouvrir un projet..."},
    {IDS_FILE_SAVE, "&Enregistrer"},
    {IDS_FILE_SAVE_AS, "Enregistrer &sous..."},
    {IDS_FILE_RECENT, "Projets &récents"},
    {IDS_FILE_RECENT_NONE, "(aucun)"},
    {IDS_APP_EXIT, "&Quitter"},
    {IDS_VIEW_ZOOM_IN, "Zoom &avant"},
    {IDS_VIEW_ZOOM_OUT, "Zoom a&rrière"},
    {IDS_VIEW_ZOOM_FIT, "Image &entière"},
    {IDS_VIEW_ZOOM_ACTUAL, "Taille &réelle"},
    {IDS_VIEW_OVERLAY, "Afficher les &mesures et les zones"},
    {IDS_APP_ABOUT, "À &propos de TARVOSYS..."},
    {IDS_TOOLBAR, "Barre d'outils"},

    {IDS_PANEL_PROJECT, "Projet"},
    {IDS_PANEL_ERRORS, "Erreurs de lecture"},
    {IDS_PANEL_LOG, "Journal"},
    {IDS_ERRORS_LINE, "Ligne"},
    {IDS_ERRORS_STATUS, "Statut"},
    {IDS_ERRORS_DESCRIPTION, "Description"},
    {IDS_UNTITLED, "Sans titre"},

    {IDS_TREE_PHOTOS, "Photos (%1)"},
    {IDS_TREE_CAMERAS, "Caméras (%1)"},
    {IDS_TREE_RESEAUFILES, "Fichiers de réseau (%1)"},
    {IDS_TREE_ORTHOPHOTOS, "Orthophotos (%1)"},
    {IDS_TREE_PHOTO, "Photo %1 %2 – %3"},
    {IDS_TREE_ANALOG, "analogique"},
    {IDS_TREE_DIGITAL, "numérique"},
    {IDS_TREE_ACTIVE, "active"},
    {IDS_TREE_INACTIVE, "inactive"},
    {IDS_TREE_EXTERN, "externe"},
    {IDS_TREE_CAMERA, "Caméra %1 « %2 », c = %3 mm"},
    {IDS_TREE_RESEAU, "Réseau « %1 » (%2)"},
    {IDS_TREE_RESEAU_MISSING, "Réseau « %1 » : introuvable"},
    {IDS_TREE_NO_RESEAU, "sans réseau"},
    {IDS_TREE_INTERIOR, "Orientation interne : préalable %1, principale %2"},
    {IDS_TREE_INTERIOR_MAIN, "Orientation interne : %1"},
    {IDS_TREE_NO_INTERIOR, "sans orientation interne"},
    {IDS_TREE_MEASUREMENTS, "Mesures : %1 points image, %2 points mesurés"},
    {IDS_TREE_REKT, "Redressement %1 « %2 », %3 points d'appui"},
    {IDS_TREE_REKT_ACTIVE, "actif"},
    {IDS_TREE_REKT_INACTIVE, "inactif"},
    {IDS_TREE_REKT_REGION, "zone valide à %1 sommets"},
    {IDS_TREE_RESEAUFILE, "%1 (%2) : %3 croix – %4"},
    {IDS_TREE_ORTHOPHOTO, "Orthophoto %1 %2, %3 × %4 pixels, %5 m"},
    {IDS_TREE_KIND, "%1, %2"},

    {IDS_STATUS_READY, "Prêt"},
    {IDS_STATUS_ZOOM, "Zoom %1 %"},
    {IDS_STATUS_PIXEL, "Pixel %1, %2"},
    {IDS_VIEW_NO_PHOTO, "Choisissez une photo du projet."},
    {IDS_VIEW_NO_IMAGE, "La photo %1 ne nomme aucun fichier image lisible."},
    {IDS_VIEW_NO_ORIENTATION, "sans orientation interne : croix du réseau et zones non affichées"},

    {IDS_ASK_SAVE_CHANGES, "Le projet « %1 » a été modifié.\nEnregistrer les modifications ?"},
    {IDS_LANGUAGE_NEXT_START, "TARVOSYS passe à cette langue au prochain démarrage."},
    {IDS_OPEN_FAILED, "Le projet ne peut pas être ouvert :\n%1"},
    {IDS_SAVE_FAILED, "« %1 » ne peut pas être écrit ; le fichier reste tel quel."},
    {IDS_SAVE_LOSES_DATA, "« %1 » contenait des erreurs de lecture ou des entrées inconnues. "
                          "L'enregistrer perd ce qui n'a pas été lu.\nEnregistrer quand même ?"},
    {IDS_IMAGE_FAILED, "L'image ne peut pas être lue :\n%1"},
    {IDS_ABOUT_TEXT, "TARVOSYS 10 – version %1\nMesure photogrammétrique et redressement d'images"},
    {IDS_FILTER_PROJECTS, "Fichiers de projet (*.pro);;Tous les fichiers (*)"},
    {IDS_READ_ERRORS, "%1 erreur(s) de lecture dans « %2 »"},
};

} // namespace

// The version record under the fixed C name TarvisLanguageVersion: the signature, a file version
// that follows the program's version numbers, and a translation count of 1 that must match the
// length of kTranslations.
TARVIS_LANG_EXPORT TarvisLangVersionInfo const TarvisLanguageVersion = {
    TarvisLangSignature, TARVIS_LANG_FILE_VERSION, 1, kTranslations};
// The string table under its C name; its count is computed from the array with std::size and
// narrowed to the 32-bit field, so it always equals the number of entries however many strings are
// added.
TARVIS_LANG_EXPORT TarvisLangStringTable const TarvisLanguageStrings = {
    static_cast<std::uint32_t>(std::size(kStrings)), kStrings};

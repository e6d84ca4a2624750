#pragma once

// Identifiers of the user-interface resources: the frame resource of the main
// window, its commands and the strings of the string tables. The language
// modules key their tables by these numbers, so a number, once given, keeps
// its meaning.

// The frame resource of the main window: its title, menus and tool bar.
inline constexpr unsigned int IDR_MAINFRAME = 600;

// Commands of the menus and the tool bar.
enum TarvoCommandId : unsigned int {
    ID_FILE_NEW = 0xE100,
    ID_FILE_OPEN = 0xE101,
    ID_FILE_SAVE = 0xE103,
    ID_FILE_SAVE_AS = 0xE104,
    ID_FILE_MRU_FILE1 = 0xE110, // the recent projects, ID_FILE_MRU_FILE1 + 0 ... + 3
    ID_FILE_MRU_LAST = 0xE113,
    ID_APP_EXIT = 0xE141,
    ID_APP_ABOUT = 0xE140,
    ID_VIEW_ZOOM_IN = 0x8001,
    ID_VIEW_ZOOM_OUT = 0x8002,
    ID_VIEW_ZOOM_FIT = 0x8003,
    ID_VIEW_ZOOM_ACTUAL = 0x8004,
    ID_VIEW_OVERLAY = 0x8005,
    ID_LANGUAGE_FIRST = 0x8100, // one per listed language, the built-in one first
    ID_LANGUAGE_LAST = 0x813F
};

// Strings. Texts with %1, %2 ... take arguments in that order.
enum TarvoStringId : unsigned int {
    IDS_LANGUAGE_NAME = 1, // the entry of the language in the language menu
    IDS_MAINFRAME_TITLE = 2,

    IDS_MENU_FILE = 100,
    IDS_MENU_VIEW = 101,
    IDS_MENU_LANGUAGE = 102,
    IDS_MENU_HELP = 103,
    IDS_FILE_NEW = 110,
    IDS_FILE_OPEN = 111,
    IDS_FILE_SAVE = 112,
    IDS_FILE_SAVE_AS = 113,
    IDS_FILE_RECENT = 114,
    IDS_FILE_RECENT_NONE = 115,
    IDS_APP_EXIT = 116,
    IDS_VIEW_ZOOM_IN = 120,
    IDS_VIEW_ZOOM_OUT = 121,
    IDS_VIEW_ZOOM_FIT = 122,
    IDS_VIEW_ZOOM_ACTUAL = 123,
    IDS_VIEW_OVERLAY = 124,
    IDS_APP_ABOUT = 130,
    IDS_TOOLBAR = 131,

    IDS_PANEL_PROJECT = 200,
    IDS_PANEL_ERRORS = 201,
    IDS_PANEL_LOG = 202,
    IDS_ERRORS_LINE = 203,
    IDS_ERRORS_STATUS = 204,
    IDS_ERRORS_DESCRIPTION = 205,
    IDS_UNTITLED = 206,

    IDS_TREE_PHOTOS = 300,       // %1 count
    IDS_TREE_CAMERAS = 301,      // %1 count
    IDS_TREE_RESEAUFILES = 302,  // %1 count
    IDS_TREE_ORTHOPHOTOS = 303,  // %1 count
    IDS_TREE_PHOTO = 304,        // %1 number, %2 image file, %3 comment
    IDS_TREE_ANALOG = 305,
    IDS_TREE_DIGITAL = 306,
    IDS_TREE_ACTIVE = 307,
    IDS_TREE_INACTIVE = 308,
    IDS_TREE_EXTERN = 309,
    IDS_TREE_CAMERA = 310,       // %1 number, %2 text, %3 camera constant
    IDS_TREE_RESEAU = 311,       // %1 name, %2 sub-id
    IDS_TREE_RESEAU_MISSING = 312, // %1 name
    IDS_TREE_NO_RESEAU = 313,
    IDS_TREE_INTERIOR = 314,     // %1 pre type, %2 main type
    IDS_TREE_NO_INTERIOR = 315,
    IDS_TREE_MEASUREMENTS = 316, // %1 image points, %2 measurements
    IDS_TREE_REKT = 317,         // %1 number, %2 name, %3 definition points
    IDS_TREE_REKT_ACTIVE = 318,
    IDS_TREE_REKT_INACTIVE = 319,
    IDS_TREE_REKT_REGION = 320,  // %1 corners
    IDS_TREE_RESEAUFILE = 321,   // %1 name, %2 sub-id, %3 crosses, %4 comment
    IDS_TREE_ORTHOPHOTO = 322,   // %1 number, %2 file, %3 width, %4 height, %5 pixel size
    IDS_TREE_KIND = 323,         // %1 kind, %2 state
    IDS_TREE_INTERIOR_MAIN = 324, // %1 main type (without a pre transformation)

    IDS_STATUS_READY = 400,
    IDS_STATUS_ZOOM = 401,       // %1 percent
    IDS_STATUS_PIXEL = 402,      // %1 column, %2 row
    IDS_VIEW_NO_PHOTO = 403,
    IDS_VIEW_NO_IMAGE = 404,     // %1 photo number
    IDS_VIEW_NO_ORIENTATION = 405,

    IDS_ASK_SAVE_CHANGES = 500,  // %1 project file
    IDS_LANGUAGE_NEXT_START = 501,
    IDS_OPEN_FAILED = 502,       // %1 message
    IDS_SAVE_FAILED = 503,       // %1 project file
    IDS_SAVE_LOSES_DATA = 504,   // %1 project file
    IDS_IMAGE_FAILED = 505,      // %1 message
    IDS_ABOUT_TEXT = 506,        // %1 version
    IDS_FILTER_PROJECTS = 507,
    IDS_READ_ERRORS = 508        // %1 count, %2 project file
};

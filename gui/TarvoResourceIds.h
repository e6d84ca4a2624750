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
    ID_FILE_ADD_PHOTO = 0xE105,
    ID_FILE_MRU_FILE1 = 0xE110, // the recent projects, ID_FILE_MRU_FILE1 + 0 ... + 3
    ID_FILE_MRU_LAST = 0xE113,
    ID_APP_EXIT = 0xE141,
    ID_APP_ABOUT = 0xE140,
    ID_VIEW_ZOOM_IN = 0x8001,
    ID_VIEW_ZOOM_OUT = 0x8002,
    ID_VIEW_ZOOM_FIT = 0x8003,
    ID_VIEW_ZOOM_ACTUAL = 0x8004,
    ID_VIEW_OVERLAY = 0x8005,
    ID_MEASURE_RESEAU = 0x8200,   // the reseau measurement panel
    ID_MEASURE_RECTIFY = 0x8201,  // the rectification dialog
    ID_MEASURE_DEFINE = 0x8202,   // the definition of a rectification from control points
    ID_MODE_NONE = 0x8210,        // measuring modes of the tool bar
    ID_MODE_OBJECT = 0x8211,
    ID_MODE_DEFINITION = 0x8212,
    ID_MODE_BOUNDS = 0x8213,
    ID_MODE_REKT = 0x8214,
    ID_POINT_DOWN = 0x8218,       // the point number -1 / +1
    ID_POINT_UP = 0x8219,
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
    IDS_FILE_ADD_PHOTO = 117,
    IDS_FILTER_IMAGES = 118,
    IDS_ADD_PHOTO_FAILED = 119, // %1 message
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
    IDS_READ_ERRORS = 508,       // %1 count, %2 project file
    IDS_FILTER_RASTERS = 509,

    IDS_MENU_MEASURE = 104,
    IDS_MEASURE_RESEAU = 140,
    IDS_MEASURE_RECTIFY = 141,
    IDS_MODE_NONE = 142,
    IDS_MODE_OBJECT = 143,
    IDS_MODE_DEFINITION = 144,
    IDS_MODE_BOUNDS = 145,
    IDS_MODE_REKT = 146,
    IDS_POINT_DOWN = 147,
    IDS_POINT_UP = 148,
    IDS_MEASURE_TOOLBAR = 149,
    IDS_POINT_NUMBER = 150,
    IDS_MEASURE_DEFINE = 151,
    IDS_PANEL_RESEAU = 207,
    IDS_PANEL_REGION = 208,
    IDS_STATUS_OBJECT_POINT = 406, // %1 photo, %2 X, %3 Y, %4 Z
    IDS_VIEW_ORTHOPHOTO = 407,     // %1 file
    IDS_STATUS_ORTHO_POINT = 408,  // %1 column, %2 row, %3 X, %4 Y, %5 Z
    IDS_ORTHO_MEASURED = 409,      // %1 orthophoto, %2 X, %3 Y, %4 Z
    IDS_ORTHO_DISTANCE = 410,      // %1 the point, %2 distance
    IDS_ORTHO_NO_PLANE = 411,      // %1 orthophoto

    // The measurement controller.
    IDS_MEAS_ERR_NO_PHOTO = 600,
    IDS_MEAS_ERR_OTHER_PHOTO = 601, // %1 photo measured, %2 photo bound
    IDS_MEAS_ERR_INACTIVE = 602,    // %1 photo
    IDS_MEAS_ERR_NO_CROSS = 603,    // %1 photo
    IDS_MEAS_ERR_DEVIATION = 604,   // %1 cross, %2 distance, %3 limit
    IDS_MEAS_ERR_NO_REKT = 605,     // %1 photo
    IDS_MEAS_ERR_OTHER = 606,       // %1 code
    IDS_MEAS_QUESTION = 607,
    IDS_MEAS_DOUBLE = 608,          // %1 point, %2 photo, %3 %4 earlier, %5 %6 new
    IDS_MEAS_KEEP = 609,
    IDS_MEAS_REPLACE = 610,
    IDS_MEAS_MEAN = 611,
    IDS_MEAS_SELECT_REKT = 612,     // %1 photo
    IDS_MEAS_LOAD_RESEAU = 613,     // %1 name asked for
    IDS_MEAS_LOAD_CAMERA = 614,
    IDS_FILTER_RESEAU = 615,
    IDS_FILTER_CAMERA = 616,

    // The reseau measurement.
    IDS_RES_NO_PROJECT = 620,
    IDS_RES_NO_RESEAUFILE = 621,
    IDS_RES_PHOTO_EXISTS = 622,     // %1 photo
    IDS_RES_PHOTO = 630,
    IDS_RES_RESEAU = 631,
    IDS_RES_LOAD = 632,
    IDS_RES_TRAFO = 633,
    IDS_RES_START = 634,
    IDS_RES_NEXT = 635,
    IDS_RES_BACK = 636,
    IDS_RES_FINISH = 637,
    IDS_RES_REMOVE_WORST = 638,
    IDS_RES_REMOVE_BAD = 639,
    IDS_RES_DELETE = 640,
    IDS_RES_CLOSE = 641,
    IDS_RES_IDLE = 642,
    IDS_RES_STEP_SELECT = 643,
    IDS_RES_STEP_CORNER = 644,      // %1 corner
    IDS_RES_STEP_CROSS = 645,       // %1 cross
    IDS_RES_STEP_SIZE = 646,
    IDS_RES_STEP_MEASURE = 647,     // %1 cross, %2 measured, %3 crosses
    IDS_RES_STEP_ALL = 648,         // %1 measured
    IDS_RES_MEAN = 649,             // %1 x, %2 y, %3 worst cross
    IDS_RES_COL_CROSS = 650,
    IDS_RES_COL_DX = 651,
    IDS_RES_COL_DY = 652,
    IDS_RES_TRAFO_AUTO = 653,
    IDS_RES_TRAFO_HELMERT = 654,
    IDS_RES_TRAFO_AFFINE = 655,
    IDS_RES_TRAFO_PROJECTIVE = 656,
    IDS_RES_TRAFO_POLYNOMIAL = 657,
    IDS_RES_PHOTO_ITEM = 658,       // %1 number, %2 image
    IDS_RES_RESEAU_TEXT = 659,      // %1 name, %2 crosses, %3 first, %4 second

    // Cutting valid regions.
    IDS_CUT_TRAFO = 670,
    IDS_CUT_TRAFO_ITEM = 671,       // %1 number, %2 name, %3 state
    IDS_CUT_DUPLICATE = 672,
    IDS_CUT_DELETE_TRAFO = 673,
    IDS_CUT_FROM_DEFINITION = 674,
    IDS_CUT_CLEAR = 675,
    IDS_CUT_DELETE_VERTEX = 676,
    IDS_CUT_HINT = 677,
    IDS_CUT_OFF = 678,
    IDS_CUT_VERTICES = 679,         // %1 count, %2 selected

    // The rectification dialog.
    IDS_RECT_TITLE = 690,
    IDS_RECT_PHOTOS = 691,
    IDS_RECT_PLANES = 692,
    IDS_RECT_GROUP = 693,
    IDS_RECT_UP = 694,
    IDS_RECT_DOWN = 695,
    IDS_RECT_TOP = 696,
    IDS_RECT_BOTTOM = 697,
    IDS_RECT_MAX_ANGLE = 698,
    IDS_RECT_SIZE = 699,
    IDS_RECT_NATIVE = 700,
    IDS_RECT_PIXEL_SIZE = 701,
    IDS_RECT_RASTER_SIZE = 702,
    IDS_RECT_SCALE = 703,
    IDS_RECT_RESAMPLING = 704,
    IDS_RECT_NEAREST = 705,
    IDS_RECT_BILINEAR = 706,
    IDS_RECT_CUBIC = 707,
    IDS_RECT_ANTIALIAS = 708,
    IDS_RECT_OUTPUT = 709,
    IDS_RECT_BROWSE = 710,
    IDS_RECT_RUN = 711,
    IDS_RECT_CANCEL = 712,
    IDS_RECT_RUNNING = 713,
    IDS_RECT_DONE = 714,            // %1 file, %2 width, %3 height
    IDS_RECT_CANCELLED = 715,
    IDS_RECT_FAILED = 716,          // %1 message
    IDS_RECT_PLANE = 717,           // %1 number, %2 name
    IDS_RECT_DROPPED = 718,         // %1 group

    // The definition of a rectification from control points.
    IDS_DEF_TITLE = 730,
    IDS_DEF_POINTS = 731,
    IDS_DEF_MEASUREMENTS = 732,     // %1 count
    IDS_DEF_IMAGE_POINTS = 733,     // %1 count
    IDS_DEF_CONTROL = 734,
    IDS_DEF_FILTER_CONTROL = 735,
    IDS_DEF_REJECT = 736,
    IDS_DEF_NAME = 737,
    IDS_DEF_REGION = 738,
    IDS_DEF_COMPUTE = 739,
    IDS_DEF_OK = 740,
    IDS_DEF_COL_DX = 741,
    IDS_DEF_COL_DY = 742,
    IDS_DEF_COL_D = 743,
    IDS_DEF_USED = 744,
    IDS_DEF_REJECTED = 745,
    IDS_DEF_UNPAIRED = 746,
    IDS_DEF_RMS = 747,              // %1 x, %2 y, %3 total, %4 points
    IDS_DEF_FAILED = 748,
    IDS_DEF_NO_ORIENTATION = 749    // %1 photo
};

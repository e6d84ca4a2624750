#pragma once

#include "TarvisLanguageModule.h"

// The file version of the modules built here: the program's version.
#define TARVIS_LANG_FILE_VERSION                                                                         \
    { TARVIS_VERSION_MAJOR, TARVIS_VERSION_MINOR, TARVIS_VERSION_PATCH, 0 }

#pragma once

#include "TarvisExport.h"

class KaReader;

// Logs the reader's error count and file name, then one line per error, at
// level 2 through the application logger. Nothing for a clean reading.
TARVIS_API void LogErrorsToApplicationLogger(KaReader const& reader);

#pragma once

// Everything the imaging library exports is marked TARVISIMAGING_API; the rest
// stays hidden (built with -fvisibility=hidden).
#if defined(_WIN32)
#if defined(TARVISIMAGING_BUILDING)
#define TARVISIMAGING_API __declspec(dllexport)
#else
#define TARVISIMAGING_API __declspec(dllimport)
#endif
#else
#define TARVISIMAGING_API __attribute__((visibility("default")))
#endif

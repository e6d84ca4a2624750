#pragma once

// What a user-interface language module (Tarvis_<CODE>.so) exports: two data
// symbols with C names, so that any compiler's module can be read.
//
//   TarvisLanguageVersion   its version information with at least one
//                           translation entry (language and code page); a
//                           module without one is refused
//   TarvisLanguageStrings   its table of user-interface strings (UTF-8), keyed by
//                           the string identifiers of gui/TarvoResourceIds.h;
//                           identifiers it lacks fall back to the built-in language

#include <cstdint>

extern "C" {

struct TarvisLangTranslation {
    std::uint16_t language; // language identifier, e.g. 0x0409 English (United States)
    std::uint16_t codePage; // 65001: UTF-8
};

struct TarvisLangVersionInfo {
    std::uint32_t signature; // TarvisLangSignature
    std::uint16_t fileVersion[4];
    std::uint32_t translationCount;
    TarvisLangTranslation const* translations;
};

struct TarvisLangString {
    std::uint32_t id;
    char const* text;
};

struct TarvisLangStringTable {
    std::uint32_t count;
    TarvisLangString const* strings;
};
}

inline constexpr std::uint32_t TarvisLangSignature = 0x54564c4d; // "TVLM"
inline constexpr char TarvisLangVersionSymbol[] = "TarvisLanguageVersion";
inline constexpr char TarvisLangStringsSymbol[] = "TarvisLanguageStrings";
inline constexpr std::uint16_t TarvisLangCodePageUtf8 = 65001;

// Marks the two definitions of a module as exported C symbols.
#define TARVIS_LANG_EXPORT extern "C" __attribute__((visibility("default")))

/*
 * Splits, joins and renames path strings, reads and writes single keys in section-based settings
 * files, and replaces a file in one step. Backslash, slash and colon all count as separators on
 * any platform, and both the last separator and the last dot are found by scanning backward. The
 * settings functions read the whole file into lines. They find a section header compared
 * case-insensitively, then a key compared by case-insensitive prefix. Writing rebuilds the line
 * list and hands it to KaWriteFileReplacing, which writes a temporary file beside the target and
 * renames it over the target.
 */
#include "textio/KaFileName.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <locale>
#include <ostream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsSeparator(char c) {
    // A colon counts, so a drive prefix like "C:" ends a path part.
    return c == '\\' || c == '/' || c == ':';
}

// Position of the last separator, never 0; -1 when there is none.
int LastSeparator(String const& path) {
    // Stops before index 0, so a leading separator is kept: "/a" has no separator and its file
    // name is "/a".
    for (int i = path.length() - 1; i > 0; --i)
        if (IsSeparator(path[i]))
            return i;
    return -1;
}

// Position of the last dot of the file name part, never 0; -1 when there is none.
int LastDot(String const& path) {
    for (int i = path.length() - 1; i > 0; --i) {
        // Hitting a separator first means the dot is in a folder name: "scan.v2/photo" gives -1.
        // Index 0 is skipped, so ".profile" has no extension.
        if (IsSeparator(path[i]))
            return -1;
        if (path[i] == '.')
            return i;
    }
    return -1;
}

char Upper(char c) {
    // ASCII only, independent of locale; every other byte is compared as it is.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

bool StartsNoCase(std::string_view line, std::string_view key) {
    // A prefix test, so the key "Path" also matches the line "PathList=x".
    return line.size() >= key.size() && EqualNoCase(line.substr(0, key.size()), key);
}

// The lines of a settings file, without line ends; false when it cannot be opened.
// Carriage returns at the end of a line belong to the line end, however many: a
// line of one left in would be written back as an empty line, and an empty line
// ends a section.
bool ReadLines(char const* filename, std::vector<std::string>& lines) {
    std::ifstream in(filename);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return true;
}

void CopyOut(char* buffer, int size, std::string_view text) {
    // Writes at most size characters and then a terminator at buffer[n], so the buffer needs size
    // + 1 bytes. A negative size clamps to 0 and gives an empty string.
    size_t const n = std::min(text.size(), static_cast<size_t>(std::max(size, 0)));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace

String KaGetFilename(String const& path) {
    int const sep = LastSeparator(path);
    return sep < 0 ? path : String(path.chars() + sep + 1);
}

String KaGetPath(String const& path) {
    int const sep = LastSeparator(path);
    // Takes the sep characters before the separator: "C:\\data\\img.tif" has its separator at 7,
    // giving "C:\\data".
    return sep < 0 ? String() : String(path.chars(), sep);
}

String KaGetFilenameNoExt(String const& path) {
    String const name = KaGetFilename(path);
    // Searches only the file name, so a dot in a folder is never taken.
    int const dot = LastDot(name);
    return dot < 0 ? name : String(name.chars(), dot);
}

String KaGetExtension(String const& path) {
    int const dot = LastDot(path);
    return dot < 0 ? String() : String(path.chars() + dot + 1);
}

void KaChangeFileExtension(String& path, String const& extension) {
    // "old.dir\\name" finds the backslash before any dot, so ".pro" is appended. The next call
    // cuts at that dot, giving ".cam".
    int const dot = LastDot(path);
    if (dot >= 0)
        path = String(path.chars(), dot);
    path += ".";
    path += extension;
}

String KaMakeFilename(String const& folder, String const& name) {
    if (folder.empty())
        return name;
    // A backslash is used only when the folder has backslashes and no slashes. Otherwise a slash
    // is used, e.g. "data" gives "data/a.pro".
    char const separator = folder.contains('\\') && !folder.contains('/') ? '\\' : '/';
    if (folder.lastchar() == separator || name.firstchar() == separator)
        return folder + name;
    return folder + separator + name;
}

bool KaExistFile(String const& name) {
    return std::ifstream(name.chars()).is_open();
}

int KaGetPrivateProfile(char const* section, char const* key, char* buffer, int size,
                        char const* defaultValue, char const* filename) {
    std::vector<std::string> lines;
    // A size below 1, or a file that cannot be read, returns 0 and leaves the buffer untouched.
    if (size < 1 || !ReadLines(filename, lines))
        return 0;
    std::string const header = std::string("[") + section + "]";
    auto line =
        std::find_if(lines.begin(), lines.end(), [&](auto const& l) { return EqualNoCase(l, header); });
    if (line != lines.end())
        line = std::find_if(line + 1, lines.end(), [&](auto const& l) { return StartsNoCase(l, key); });
    if (line == lines.end()) {
        // A missing section or key gives the default, cut to size - 1 characters.
        CopyOut(buffer, size - 1, defaultValue ? defaultValue : "");
        return static_cast<int>(std::strlen(buffer));
    }
    size_t const equals = line->find('=');
    if (equals == std::string::npos) {
        buffer[0] = '\0';
        return 0;
    }
    // The value is everything after the first '=', untrimmed, cut to size - 2 characters: size 4
    // turns "Tarvis" into "Ta".
    CopyOut(buffer, size - 2, std::string_view(*line).substr(equals + 1));
    return static_cast<int>(std::strlen(buffer));
}

int KaWritePrivateProfile(char const* section, char const* key, char const* value, char const* filename) {
    std::string const header = std::string("[") + section + "]";
    std::string const keyLine = std::string(key) + "=" + value;

    std::vector<std::string> in;
    std::vector<std::string> out;
    if (!ReadLines(filename, in)) {
        out = {header, keyLine};
    } else {
        auto line = in.begin();
        for (; line != in.end() && !EqualNoCase(*line, header); ++line)
            out.push_back(*line);
        if (line == in.end()) {
            // An unknown section is appended after a blank line.
            out.insert(out.end(), {"", header, keyLine});
        } else {
            out.push_back(*line++);
            // Within the section, the first matching key line is replaced. An empty line or the
            // end of the file instead inserts the key line at that point. Unlike reading, the
            // search stops at the empty line.
            for (;; ++line) {
                if (line == in.end()) {
                    out.push_back(keyLine);
                    break;
                }
                if (StartsNoCase(*line, key)) {
                    out.push_back(keyLine);
                    // Skips the old line, so it is replaced rather than kept after the new one.
                    ++line;
                    break;
                }
                if (line->empty()) {
                    out.push_back(keyLine);
                    break;
                }
                out.push_back(*line);
            }
            out.insert(out.end(), line, in.end());
        }
    }

    // The new text replaces the old file in one step, so a failure at any point
    // leaves the old settings as they were.
    bool const ok = KaWriteFileReplacing(filename, [&out](std::ostream& os) {
        for (auto const& l : out)
            os << l << '\n';
    });
    return ok ? 1 : 0;
}

int KaWritefPrivateProfile(char const* section, char const* key, char const* filename, char const* format,
                           ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    // The measuring call uses up args, so the actual write needs its own copy. For example, 5000
    // 'v' plus "-7" measures 5002.
    va_copy(again, args);
    int const n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n < 0) {
        // A format the C library rejects writes nothing.
        va_end(again);
        return 0;
    }
    std::vector<char> value(static_cast<size_t>(n) + 1);
    std::vsnprintf(value.data(), value.size(), format, again);
    va_end(again);
    return KaWritePrivateProfile(section, key, value.data(), filename);
}

bool KaWriteFileReplacing(String const& path, std::function<void(std::ostream&)> const& write) {
    std::string const target = path.chars();
    struct stat old {};
    bool const exists = ::stat(target.c_str(), &old) == 0;
    // An existing file that cannot be written is refused before any temporary file is made.
    if (exists && ::access(target.c_str(), W_OK) != 0)
        return false;

    std::string temporary = target + ".XXXXXX";
    // The temporary file sits beside the target, so the later rename stays in one folder.
    int const fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    mode_t mode = 0;
    if (exists) {
        // An existing file keeps its permission bits. A new one gets 0666 less the umask, which
        // can only be read by setting it and then restoring it.
        mode = old.st_mode & 07777;
    } else {
        mode_t const mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        std::vector<char> buffer(1 << 16);
        std::ofstream file;
        file.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        file.open(temporary, std::ios::out | std::ios::trunc);
        // The classic locale keeps numbers written by the callback free of locale formatting.
        file.imbue(std::locale::classic());
        write(file);
        file.close();
        // Checking after close also catches errors raised while the buffer is flushed.
        ok = !file.fail();
    }
    if (ok)
        ok = std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}

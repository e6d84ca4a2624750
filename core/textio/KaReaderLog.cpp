/*
 * Writes a reader's read errors to the application logger at level 2. It first logs a header with
 * the error count and file name, then one line for each error with its padded line number and
 * status text.
 */
#include "textio/KaReaderLog.h"

#include "runtime/KaLogger.h"
#include "textio/KaParser.h"
#include "textio/KaReader.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace {

String FormatText(char const* fmt, ...) __attribute__((format(printf, 1, 2)));

String FormatText(char const* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    std::va_list again;
    // The measuring call uses up args, so the second vsnprintf needs its own copy.
    va_copy(again, args);
    int const size = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    // There is room for the terminator; a failed or empty format gives an empty string.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) + 1 : 1, '\0');
    if (size > 0)
        std::vsnprintf(buffer.data(), buffer.size(), fmt, again);
    va_end(again);
    return String(buffer.data());
}

} // namespace

void LogErrorsToApplicationLogger(KaReader const& reader) {
    int const count = reader.GetReadErrorCount();
    if (count <= 0)
        return;
    KaApplicationLogger::Log(2, FormatText(" %d Read Error(s) in %s:", count, reader.GetFilename().chars()));
    for (KaReaderError const* error = reader.GetReaderErrorList()->First(); error; error = error->Next()) {
        KaApplicationLogger::Log(2, FormatText(" - Line: %06d, Status: %s", error->GetLine(),
                                               GetKaParserStatusText(error->GetStatus())));
    }
}

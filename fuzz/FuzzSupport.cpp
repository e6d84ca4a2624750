/*
 * Reports fuzz findings and gives each fuzz target a private scratch file. Fail prints the message
 * and any non-empty texts to standard error, each text after a dashed rule, then aborts.
 * ScratchFile builds its path once from the temporary folder, or "/tmp" if that cannot be found,
 * plus the process id and a suffix. Write replaces the whole file, Read returns all of it, and the
 * destructor removes it.
 */
#include "FuzzSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace tarvis::fuzz {

void Fail(char const* what, std::string_view first, std::string_view second) {
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    // Empty texts are skipped, so a call with only a message prints no dashed rule.
    for (std::string_view text : {first, second}) {
        if (text.empty())
            continue;
        std::fputs("-----\n", stderr);
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputs("\n", stderr);
    }
    // std::abort does not flush stdio streams, so the report is pushed out first.
    std::fflush(stderr);
    std::abort();
}

ScratchFile::ScratchFile(char const* suffix) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        folder = "/tmp";
    // The process id keeps parallel fuzzing processes apart, e.g. pid 4242 with ".pro" gives
    // "/tmp/tarvis-fuzz-4242.pro"; two objects in one process with the same suffix share a file.
    m_path = (folder / ("tarvis-fuzz-" + std::to_string(::getpid()) + suffix)).string();
}

ScratchFile::~ScratchFile() {
    std::error_code error;
    // The error_code overload keeps the destructor from throwing, also when the file was never
    // written.
    std::filesystem::remove(m_path, error);
}

void ScratchFile::Write(std::string_view text) const {
    std::ofstream file(m_path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // The stream is closed before it is checked, so a failure while flushing at close is also
    // caught.
    file.close();
    if (!file)
        Fail("cannot write the scratch file");
}

std::string ScratchFile::Read() const {
    std::ifstream file(m_path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace tarvis::fuzz

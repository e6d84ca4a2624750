#pragma once

// Helpers shared by the fuzz targets. A target is a function
// LLVMFuzzerTestOneInput; built with libFuzzer it is fuzzed, otherwise
// ReplayMain.cpp calls it for every file named on the command line.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size);

namespace tarvis::fuzz {

inline std::string AsText(std::uint8_t const* data, std::size_t size) {
    return std::string(reinterpret_cast<char const*>(data), size);
}

// A finding that is no crash of its own (lost data, a written file that does not
// read back): the message and both texts go to standard error, then the program
// aborts, which the fuzzer and the replay record as a failure.
[[noreturn]] void Fail(char const* what, std::string_view first = {}, std::string_view second = {});

// A file of its own for this process under the temporary folder, removed at exit;
// the readers that take a file name read the input from it.
class ScratchFile {
public:
    explicit ScratchFile(char const* suffix);
    ScratchFile(ScratchFile const&) = delete;
    ScratchFile& operator=(ScratchFile const&) = delete;
    ~ScratchFile();

    // Replaces the contents; aborts when the file cannot be written.
    void Write(std::string_view text) const;
    std::string Read() const;
    std::string const& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace tarvis::fuzz

// Settings files of "[section]" and "key=value" lines: every section and key the
// file names is looked up, then a key is set. The value set must read back, and
// setting it once more must leave the file as it is.

#include "FuzzSupport.h"
#include "textio/KaFileName.h"

#include <cstring>
#include <sstream>
#include <vector>

namespace {

// A name or value that stands on one line and keeps its meaning: no line end,
// no NUL, and (for keys) no "=".
std::string Plain(std::string text, bool key) {
    std::string out;
    for (char c : text)
        if (c != '\n' && c != '\r' && c != '\0' && !(key && c == '='))
            out += c;
    return out.substr(0, 64);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static tarvis::fuzz::ScratchFile const file(".ini");
    std::string const input = tarvis::fuzz::AsText(data, size);
    file.Write(input);

    std::vector<std::string> sections{"Tarvis"};
    std::vector<std::string> keys{"Key"};
    std::istringstream in(input);
    for (std::string line; std::getline(in, line) && sections.size() + keys.size() < 12;) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 1 && line.front() == '[' && line.back() == ']')
            sections.push_back(Plain(line.substr(1, line.size() - 2), false));
        else if (auto const equals = line.find('='); equals != std::string::npos)
            keys.push_back(Plain(line.substr(0, equals), true));
    }

    char buffer[80];
    for (auto const& section : sections)
        for (auto const& key : keys) {
            int const n = KaGetPrivateProfile(section.c_str(), key.c_str(), buffer, sizeof buffer, "-",
                                              file.Path().c_str());
            if (n < 0 || n >= static_cast<int>(sizeof buffer) || static_cast<int>(std::strlen(buffer)) != n)
                tarvis::fuzz::Fail("a looked-up value does not fit its buffer", input);
        }

    std::string const& section = sections.back();
    std::string const& key = keys.back();
    std::string const value = Plain(input.substr(0, 40), false);
    if (KaWritePrivateProfile(section.c_str(), key.c_str(), value.c_str(), file.Path().c_str()) != 1)
        tarvis::fuzz::Fail("a setting cannot be written", input);
    std::string const once = file.Read();
    char back[128] = {};
    KaGetPrivateProfile(section.c_str(), key.c_str(), back, sizeof back, "<none>", file.Path().c_str());
    if (value != back)
        tarvis::fuzz::Fail("a value set does not read back", once, back);
    KaWritePrivateProfile(section.c_str(), key.c_str(), value.c_str(), file.Path().c_str());
    std::string const twice = file.Read();
    if (once != twice)
        tarvis::fuzz::Fail("setting the same value twice changes the file", once, twice);
    return 0;
}

// Project files: read through the project, written, read again into a new
// project and written again. A file that reads without errors must write the
// same text both times (the line with the time of writing aside), and its
// written form must read without errors.

#include "FuzzSupport.h"
#include "project/KaProject.h"
#include "runtime/KaLogger.h"

#include <sstream>

namespace {

// Takes the read errors the project logs, so that they do not pile up in the
// queue of messages that wait for a master.
class SilentLogger : public KaMasterLogger {
public:
    int Log(int, char const*) override { return 0; }
};

// The text without the line that carries the time of writing.
std::string WithoutTime(std::string const& text) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (line.find("Date & Time:") == std::string::npos)
            out += line + '\n';
    return out;
}

std::string Written(KaProject& project) {
    std::ostringstream os;
    project.Write(os);
    return os.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static SilentLogger logger;
    static bool const registered = (KaApplicationLogger::RegisterMasterLogger(&logger), true);
    (void)registered;
    static tarvis::fuzz::ScratchFile const file(".pro");

    std::string const input = tarvis::fuzz::AsText(data, size);
    file.Write(input);
    KaProject first;
    bool const clean = first.Read(file.Path().c_str()) == 1;
    std::string const written = Written(first);
    if (!clean)
        return 0;

    file.Write(written);
    KaProject second;
    if (second.Read(file.Path().c_str()) != 1)
        tarvis::fuzz::Fail("a written project does not read back without errors", input, written);
    if (second.GetPhotoList().Count() != first.GetPhotoList().Count() ||
        second.GetOrthoPhotoList().Count() != first.GetOrthoPhotoList().Count())
        tarvis::fuzz::Fail("photos are lost on writing", input, written);
    std::string const again = Written(second);
    if (WithoutTime(again) != WithoutTime(written))
        tarvis::fuzz::Fail("a project does not write back to the same text", written, again);
    return 0;
}

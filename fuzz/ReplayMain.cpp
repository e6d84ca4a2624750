// Without a fuzzer: runs the target once for every file named on the command
// line and every file below a named folder, so that a corpus is a regression test.

#include "FuzzSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool Replay(fs::path const& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
        return false;
    }
    std::vector<std::uint8_t> const data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A heap copy of exactly the input's size, so a sanitizer sees any read past its end.
    auto const copy = std::make_unique<std::uint8_t[]>(std::max<std::size_t>(data.size(), 1));
    std::copy(data.begin(), data.end(), copy.get());
    LLVMFuzzerTestOneInput(copy.get(), data.size());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE|FOLDER...\n", argv[0]);
        return 2;
    }
    int count = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        fs::path const arg(argv[i]);
        std::error_code error;
        if (fs::is_directory(arg, error)) {
            std::vector<fs::path> files;
            for (auto const& entry : fs::recursive_directory_iterator(arg, error))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (auto const& file : files)
                count += Replay(file) ? 1 : (ok = false, 0);
        } else if (fs::exists(arg, error)) {
            count += Replay(arg) ? 1 : (ok = false, 0);
        } else {
            std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
            ok = false;
        }
    }
    std::printf("%d inputs replayed\n", count);
    return ok ? 0 : 1;
}

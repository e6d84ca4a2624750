#pragma once

// What the widget tests share: a temporary folder, reading a file, environment
// variables for one scope, the messages the program shows and fresh per-user
// settings.

#include "MessageBox.h"

#include <QString>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

namespace tarvis::test {

// The whole file; empty when it cannot be read.
inline std::string ReadAll(std::filesystem::path const& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Copies the named files of the examples folder into folder.
inline void CopyExamples(std::filesystem::path const& examples, std::filesystem::path const& folder,
                         std::initializer_list<char const*> names) {
    for (char const* name : names)
        std::filesystem::copy_file(examples / name, folder / name);
}

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        std::string t = (std::filesystem::temp_directory_path() / "tarvis-test-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;
};

struct ScopedEnv {
    std::string name;
    std::optional<std::string> old;
    // A null value unsets the variable.
    ScopedEnv(char const* n, char const* value) : name(n) {
        if (char const* o = std::getenv(n))
            old = o;
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~ScopedEnv() {
        if (old)
            setenv(name.c_str(), old->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    ScopedEnv(ScopedEnv const&) = delete;
    ScopedEnv& operator=(ScopedEnv const&) = delete;
};

// Takes the message boxes while it lives and answers them with answer.
struct MessageCatcher {
    std::vector<QString> texts;
    std::vector<QString> captions;
    TarvoAnswer answer = TarvoAnswer::Ok;
    TarvoMessageHook previous;
    MessageCatcher() {
        previous = TarvoSetMessageHook([this](QString const& caption, QString const& text, TarvoButtons) {
            captions.push_back(caption);
            texts.push_back(text);
            return answer;
        });
    }
    ~MessageCatcher() { TarvoSetMessageHook(previous); }
    MessageCatcher(MessageCatcher const&) = delete;
    MessageCatcher& operator=(MessageCatcher const&) = delete;
};

// The user's settings in a fresh folder for one test.
struct FreshSettings {
    TempFolder folder;
    ScopedEnv xdg{"XDG_CONFIG_HOME", folder.path.c_str()};
};

} // namespace tarvis::test

/*
 * Parses TarvisApp's arguments into a TarvisAppOptions, one argument at a time. An option's value
 * may be the next argument or may follow an "=". Is recognises an option name with or without an
 * attached value. ValueOf then takes the value and moves the shared index, and ParsePhoto requires
 * the whole value to be an unsigned decimal number. Parsing stops at the first wrong argument,
 * with the reason in error; WantsScreenshot only checks for the option name in the raw argv.
 */
#include "TarvisAppOptions.h"

#include <charconv>
#include <cstring>

namespace tarvis {

namespace {

// The whole text must be digits that fit an unsigned int: "12" gives 12, while "", "12a" or "-3"
// are refused, and photo is written only on success.
bool ParsePhoto(std::string const& text, unsigned int* photo) {
    unsigned int value = 0;
    char const* end = text.data() + text.size();
    auto const [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return false;
    *photo = value;
    return true;
}

// "--name VALUE" or "--name=VALUE" at args[i]; i moves past what was taken.
std::optional<std::string> ValueOf(std::string const& name, std::vector<std::string> const& args, std::size_t& i,
                                   std::string* error) {
    std::string const& arg = args[i];
    // "--photo=" passes this test and yields an empty value, so each caller rejects an empty value
    // itself (ParsePhoto fails on it, the screenshot branch checks for it).
    if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0)
        return arg.substr(name.size() + 1);
    if (i + 1 >= args.size()) {
        *error = name + " needs a value";
        return std::nullopt;
    }
    // Whatever comes next is taken as the value, so in "--photo --help" the value is "--help".
    return args[++i];
}

bool Is(std::string const& arg, char const* name) {
    std::size_t const n = std::strlen(name);
    // The name must stand alone or be followed directly by '=', so "--photos" does not count as
    // "--photo".
    return arg == name || (arg.size() > n && arg.compare(0, n, name) == 0 && arg[n] == '=');
}

} // namespace

std::string TarvisAppUsage() {
    return "Usage: TarvisApp [PROJECT] [--photo ID] [--screenshot FILE]\n"
           "  PROJECT            a project file (.pro) to open\n"
           "  --photo ID         the photo to show (default: the first)\n"
           "  --screenshot FILE  write a PNG of the main window to FILE and end\n"
           "  --help, --version\n";
}

bool ParseTarvisAppOptions(std::vector<std::string> const& args, TarvisAppOptions* options, std::string* error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string const& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // The flags only set fields and parsing goes on, so a wrong argument after --help
            // still fails.
            options->help = true;
        } else if (arg == "--version") {
            options->version = true;
        } else if (Is(arg, "--photo")) {
            std::optional<std::string> const value = ValueOf("--photo", args, i, error);
            if (!value)
                return false;
            unsigned int photo = 0;
            if (!ParsePhoto(*value, &photo)) {
                *error = "--photo: \"" + *value + "\" is not a photo number";
                return false;
            }
            options->photo = photo;
        } else if (Is(arg, "--screenshot")) {
            std::optional<std::string> const value = ValueOf("--screenshot", args, i, error);
            if (!value)
                return false;
            if (value->empty()) {
                *error = "--screenshot needs a file name";
                return false;
            }
            options->screenshot = *value;
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        } else if (options->project.empty()) {
            // Only the first plain argument becomes the project; a second one is an error, and a
            // lone "-" counts as a plain argument.
            options->project = arg;
        } else {
            *error = "one project at a time: \"" + arg + "\" follows \"" + options->project + "\"";
            return false;
        }
    }
    return true;
}

// Index 0 is the program name. Only the option name is tested, because Qt has not yet removed its
// own arguments at this point.
bool WantsScreenshot(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (Is(argv[i], "--screenshot"))
            return true;
    return false;
}

} // namespace tarvis

/*
 * Builds CLI11 validators that pass an option's text only when the whole text parses as a finite
 * number meeting a bound; otherwise they return a message quoting the text and saying what was
 * wanted. Positive and NotNegative each build theirs once, in a function-local static, and hand
 * out a reference to it.
 */
#include "CliChecks.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tarvis {

namespace {

// The whole word as a finite number; false for anything else.
bool Number(std::string const& text, double& value) {
    char const* end = text.data() + text.size();
    auto const [stop, ec] = std::from_chars(text.data(), end, value);
    // Text such as "3x" leaves stop short of end, a leading space or plus sign makes from_chars
    // fail, and "inf" parses but isfinite refuses it.
    return ec == std::errc() && stop == end && std::isfinite(value);
}

CLI::Validator Check(bool (*accept)(double), char const* wanted, char const* name) {
    return CLI::Validator(
        [accept, wanted](std::string& text) -> std::string {
            double value = 0.0;
            if (Number(text, value) && accept(value))
                return {};
            return "\"" + text + "\" is not " + wanted;
        },
        name);
}

} // namespace

CLI::Validator const& Positive() {
    static CLI::Validator const check =
        Check([](double v) { return v > 0.0; }, "a number greater than 0", "POSITIVE");
    return check;
}

CLI::Validator const& NotNegative() {
    static CLI::Validator const check =
        Check([](double v) { return v >= 0.0; }, "a number of 0 or more", "NONNEGATIVE");
    return check;
}

} // namespace tarvis

#pragma once

#include <functional>
#include <string>

namespace tarvis {

// The one progress interface of every long imaging job: called with the part
// done so far (0 to 1) and a short message; returning false cancels the job.
// A cancelled job writes nothing. An empty function reports nowhere.
//
// Jobs call it only from the thread that started them.
using ProgressFn = std::function<bool(double fraction, std::string const& message)>;

// Calls progress when it is set; true (go on) when it is not.
inline bool Report(ProgressFn const& progress, double fraction, std::string const& message) {
    return !progress || progress(fraction, message);
}

// Maps the fractions of a sub-job into [from, to] of its caller's range.
inline ProgressFn SubProgress(ProgressFn const& progress, double from, double to) {
    if (!progress)
        return {};
    return [progress, from, to](double f, std::string const& message) {
        return progress(from + (to - from) * f, message);
    };
}

} // namespace tarvis

#pragma once

// Internal helpers of the imaging library around GDAL; not installed.

#include <cstddef>
#include <optional>
#include <string>

namespace tarvis::detail {

// Registers GDAL's drivers once per process.
void EnsureGdal();

// While alive, GDAL's messages on this thread go here instead of standard
// error (a library never prints); the last error is kept for the message.
class GdalErrorTrap {
public:
    GdalErrorTrap();
    ~GdalErrorTrap();
    GdalErrorTrap(GdalErrorTrap const&) = delete;
    GdalErrorTrap& operator=(GdalErrorTrap const&) = delete;

    bool HasError() const { return !m_message.empty(); }
    // The last error's text, or fallback when there was none.
    std::string Message(std::string const& fallback) const {
        return m_message.empty() ? fallback : m_message;
    }
    void Clear() { m_message.clear(); }

    // For the handler.
    void Take(std::string message) { m_message = std::move(message); }

private:
    std::string m_message;
};

// The memory the system could still give (MemAvailable), if known.
std::optional<std::size_t> AvailableMemory();

// "12.3 MiB"
std::string MiB(double bytes);

} // namespace tarvis::detail

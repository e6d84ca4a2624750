#pragma once

// The log panel's logger: keeps the last messages that reach it through the
// master logger (already stamped with the time) and tells a listener of each.

#include "runtime/KaLogger.h"

#include <deque>
#include <functional>
#include <string>

struct TarvoLogLine {
    int level = 3;
    std::string text;
};

class TarvoLogBuffer : public KaLogger {
public:
    static constexpr std::size_t kMaxLines = 5000;

    // Admits errors and normal messages (level 3), not debug traces.
    TarvoLogBuffer() : KaLogger(3) {}

    int Log(int msgLevel, char const* text) override;

    std::deque<TarvoLogLine> const& Lines() const { return m_lines; }
    // Called with every line kept; empty: nobody listens.
    void SetListener(std::function<void(TarvoLogLine const&)> listener) { m_listener = std::move(listener); }

private:
    std::deque<TarvoLogLine> m_lines;
    std::function<void(TarvoLogLine const&)> m_listener;
};

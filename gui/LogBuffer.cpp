#include "LogBuffer.h"

// Appends each line, drops the oldest beyond kMaxLines, then tells the listener.
int TarvoLogBuffer::Log(int msgLevel, char const* text) {
    m_lines.push_back({msgLevel, text ? text : ""});
    while (m_lines.size() > kMaxLines)
        m_lines.pop_front();
    if (m_listener)
        m_listener(m_lines.back());
    return 1;
}

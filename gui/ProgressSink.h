#pragma once

// Where the progress of a long job is shown (the main window's status bar).

#include <QString>

class TarvoProgressSink {
public:
    virtual ~TarvoProgressSink() = default;
    virtual void ShowProgress(QString const& text, int lower, int upper) = 0;
    virtual void SetProgress(int position) = 0;
    virtual void HideProgress() = 0;
};

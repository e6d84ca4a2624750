#pragma once

// The program's main window: the framework's main window, its placement kept
// under "CTarvoRektMainFrame".

#include "CTarvoMainFrame.h"

class CTarvoRektMainFrame : public CTarvoMainFrame {
    Q_OBJECT

public:
    explicit CTarvoRektMainFrame(CTarvoApp& app, QWidget* parent = nullptr);
};

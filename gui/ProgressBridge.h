#pragma once

// The progress-bar callbacks the framework registers with KaProgressBarRouter:
// they read the router's values and hand them to a sink (the main window's
// status bar). The callbacks that were registered before come back when the
// bridge goes.

#include "ProgressSink.h"

#include "foundation/Link.h"

class TarvoProgressBridge : public LinkHdl {
public:
    TarvoProgressBridge();
    TarvoProgressBridge(TarvoProgressBridge const&) = delete;
    TarvoProgressBridge& operator=(TarvoProgressBridge const&) = delete;
    ~TarvoProgressBridge();

    // Where the values go; null: nowhere (the callbacks still answer 1).
    void SetSink(TarvoProgressSink* sink) { m_sink = sink; }

    long OnShow(void*);
    long OnSetPos(void*);
    long OnHide(void*);

private:
    TarvoProgressSink* m_sink = nullptr; // not owned
    Link m_previousShow;
    Link m_previousSetPos;
    Link m_previousHide;
};

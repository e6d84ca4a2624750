/*
 * Names the placement record the framework keeps for this window.
 */
#include "CTarvoRektMainFrame.h"

CTarvoRektMainFrame::CTarvoRektMainFrame(CTarvoApp& app, QWidget* parent) : CTarvoMainFrame(app, parent) {
    SetPlacementName(QStringLiteral("CTarvoRektMainFrame"));
}

/*
 * Routes the framework's progress-bar notifications to a progress sink. The constructor installs
 * the three handlers and keeps the link each registration returned, and the destructor registers
 * those kept links again. Each handler ignores its argument, reads the current values from
 * KaProgressBarRouter, and answers 1 whether or not a sink is set.
 */
#include "ProgressBridge.h"

#include "runtime/KaRuntime.h"

TarvoProgressBridge::TarvoProgressBridge()
    : m_previousShow(KaProgressBarRouter::RegisterShowProgressBarLnk(Link(this, &TarvoProgressBridge::OnShow))),
      m_previousSetPos(
          KaProgressBarRouter::RegisterSetProgressBarPosLnk(Link(this, &TarvoProgressBridge::OnSetPos))),
      m_previousHide(KaProgressBarRouter::RegisterHideProgressBarLnk(Link(this, &TarvoProgressBridge::OnHide))) {}

// Re-registering the kept links undoes the constructor; without it the router would still hold
// links bound to this destroyed object.
TarvoProgressBridge::~TarvoProgressBridge() {
    KaProgressBarRouter::RegisterShowProgressBarLnk(m_previousShow);
    KaProgressBarRouter::RegisterSetProgressBarPosLnk(m_previousSetPos);
    KaProgressBarRouter::RegisterHideProgressBarLnk(m_previousHide);
}

long TarvoProgressBridge::OnShow(void*) {
    if (m_sink)
        m_sink->ShowProgress(QString::fromLocal8Bit(KaProgressBarRouter::GetProgressBarText().chars()),
                             KaProgressBarRouter::GetProgressBarLower(), KaProgressBarRouter::GetProgressBarUpper());
    return 1;
}

long TarvoProgressBridge::OnSetPos(void*) {
    if (m_sink)
        m_sink->SetProgress(KaProgressBarRouter::GetProgressBarPos());
    return 1;
}

long TarvoProgressBridge::OnHide(void*) {
    if (m_sink)
        m_sink->HideProgress();
    return 1;
}

/*
 * Records each state change and traces it with its caller.
 */
#include "tv/core/CStateTracker.h"

#include "platform/include/program_services.h"

void CStateTracker::Set(int state, int reason, LPCWSTR label)
{
    // The exchange reads the old state and stores the new one in a single atomic step.
    int previous = m_nCurrent.exchange(state);
    m_nPrevious.store(previous);
    OutputDebugString(kivo::format_wide(u"[DTV] state %d -> %d (%d %s)\r\n", previous, state, reason, label ? label : u"").c_str());
}

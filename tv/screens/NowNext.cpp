/*
 * Picks the present and following events of a service's guide as copies of the engine's records.
 */
#include "tv/screens/NowNext.h"

namespace {

GuideEventCopy Copy(const cEvent::EVENT& event)
{
    GuideEventCopy copy;
    copy.start = event.m_stStart;
    copy.duration = event.m_stDuration;
    // A null name leaves the copy's name empty.
    if (event.m_pszName)
        copy.name = event.m_pszName;
    return copy;
}

} // namespace

NowAndNext ChooseNowAndNext(const std::list<cEvent>& events, const SYSTEMTIME& utcNow)
{
    NowAndNext result;
    const cEvent::EVENT* previous = nullptr;
    for (const cEvent& handle : events) {
        const cEvent::EVENT* event = handle.m_pEvent;
        if (!event)
            continue;
        // Setting both together keeps the result both-or-neither; a handle with no event is
        // skipped, so its neighbours still pair.
        if (previous && CompareGuideTime(previous->m_stStart, utcNow) <= 0 && CompareGuideTime(utcNow, event->m_stStart) < 0) {
            result.now = Copy(*previous);
            result.next = Copy(*event);
            break;
        }
        previous = event;
    }
    return result;
}

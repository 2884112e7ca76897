#include "NowNext.h"

#include <array>
#include <cstdio>
#include <tuple>

namespace {

GuideEventCopy Copy(const cEvent::EVENT& event)
{
    GuideEventCopy copy;
    copy.start = event.m_stStart;
    copy.duration = event.m_stDuration;
    if (event.m_pszName)
        copy.name = event.m_pszName;
    return copy;
}

} // namespace

int CompareGuideTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    auto key = [](const SYSTEMTIME& t) { return std::make_tuple(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond); };
    auto left = key(a), right = key(b);
    return left < right ? -1 : (right < left ? 1 : 0);
}

NowAndNext ChooseNowAndNext(const std::list<cEvent>& events, const SYSTEMTIME& utcNow)
{
    NowAndNext result;
    const cEvent::EVENT* previous = nullptr;
    for (const cEvent& handle : events) {
        const cEvent::EVENT* event = handle.m_pEvent;
        if (!event)
            continue;
        if (previous && CompareGuideTime(previous->m_stStart, utcNow) <= 0 && CompareGuideTime(utcNow, event->m_stStart) < 0) {
            result.now = Copy(*previous);
            result.next = Copy(*event);
            break;
        }
        previous = event;
    }
    return result;
}

std::u16string FormatGuideTimes(const SYSTEMTIME& localStart, const SYSTEMTIME& duration)
{
    int endMinute = localStart.wMinute + duration.wMinute;
    int endHour = localStart.wHour + duration.wHour + endMinute / 60;
    std::array<char, 64> text {};
    std::snprintf(text.data(), text.size(), "%02d:%02d - %02d:%02d", localStart.wHour, localStart.wMinute, endHour % 24, endMinute % 60);
    return std::u16string(text.data(), text.data() + std::char_traits<char>::length(text.data()));
}

#pragma once

// What the channel list shows of a service's programme guide: the event running now and the one
// after it, chosen from the service's events by their start times alone, and the time line of an
// event. Pure functions over copies, so they can be driven with any event records.

#include "dvbt/cEvent.h"
#include "platform/include/platform.h"
#include "tv/screens/GuideTime.h"

#include <list>
#include <optional>
#include <string>

// One guide event as the list draws it: copied out of the engine's record, so nothing points into
// the engine once the reader's lock is let go.
struct GuideEventCopy {
    SYSTEMTIME start {};    // UTC
    SYSTEMTIME duration {}; // hours, minutes and seconds in those fields
    std::u16string name;
};

// The present and the following event: both, or neither.
struct NowAndNext {
    std::optional<GuideEventCopy> now;
    std::optional<GuideEventCopy> next;
};

// Walks the events in their order (the engine keeps them by start time): the first pair of
// neighbours whose earlier one started at or before `utcNow` and whose later one starts after it
// gives "now" and "next". No events, one event, a time before the first start or at or after the
// last start give neither. How long the present event lasts plays no part: an event that has ended
// stays "now" until the next one starts.
NowAndNext ChooseNowAndNext(const std::list<cEvent>& events, const SYSTEMTIME& utcNow);

#pragma once

// The clock work the channel list and the programme guide share on guide events.

#include "platform/include/platform.h"

#include <string>

// Orders two times by year, month, day, hour, minute and second (the day of the week and the
// milliseconds do not count): negative, 0 or positive.
int CompareGuideTime(const SYSTEMTIME& a, const SYSTEMTIME& b);

// "HH:MM - HH:MM" from an event's local start and its duration: the end's minutes carry into its
// hours, and the end wraps at midnight (23:30 for 1 h 45 min gives "23:30 - 01:15"). Seconds do
// not count; the start's fields print as they are, however large.
std::u16string FormatGuideTimes(const SYSTEMTIME& localStart, const SYSTEMTIME& duration);

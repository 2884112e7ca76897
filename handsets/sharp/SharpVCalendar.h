#pragma once

// The vCalendar reader of Sharp handsets' calendars: one VCALENDAR per entry, the entry's id on the
// line right after "BEGIN:VCALENDAR", times in UTC. To-dos carry nothing the module hands out and
// are passed over, as are events without a field; reading goes on to the end of the text.

#include "libraries/phonedriver/PhoneDriver.h"

// Reads the next event with a field from `*position` of the text (`length` bytes) into the entry,
// which it clears; the position is left after it. Its times are moved from UTC into the phone's
// zone (quarters of an hour). 1 for an event; 22 at the end of the text. Never reads past the text.
DriverResult SharpReadVCalendar(const char* text, int length, int* position, int timezone, CalendarEntry* event);

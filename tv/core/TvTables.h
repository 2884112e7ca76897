#pragma once

#include <array>

// The time-zone screen's entries; DtvParm.timeZone indexes them, and the offset goes to the
// service information as the local-time offset.
struct TimeZoneEntry {
    int hours;
    int minutes;
    int offsetMinutes;
};

inline constexpr std::array<TimeZoneEntry, 32> TimeZoneTable = { {
    { 0, 0, 0 },
    { 1, 0, 60 },
    { 2, 0, 120 },
    { 3, 0, 180 },
    { 3, 30, 210 },
    { 4, 0, 240 },
    { 4, 30, 270 },
    { 5, 0, 300 },
    { 5, 30, 330 },
    { 5, 45, 345 },
    { 6, 0, 360 },
    { 6, 30, 390 },
    { 7, 0, 420 },
    { 8, 0, 480 },
    { 9, 0, 540 },
    { 9, 30, 570 },
    { 10, 0, 600 },
    { 11, 0, 660 },
    { 12, 0, 720 },
    { 13, 0, 780 },
    { -12, 0, -720 },
    { -11, 0, -660 },
    { -10, 0, -600 },
    { -9, 0, -540 },
    { -8, 0, -480 },
    { -7, 0, -420 },
    { -6, 0, -360 },
    { -5, 0, -300 },
    { -4, 0, -240 },
    { -3, 30, -210 },
    { -2, 0, -120 },
    { -1, 0, -60 },
} };

// The location screen's areas; DtvParm.area indexes them, and the channel scan hands the
// country code to the service information. Names are {Chinese, English}, as the screen shows
// them.
struct AreaEntry {
    const char16_t* name[2];
    int countryCode;
};

inline constexpr std::array<AreaEntry, 17> AreaTable = { {
    { { u"台灣", u"TW." }, 886 },
    { { u"澳洲", u"AU." }, 61 },
    { { u"比利時", u"BE." }, 9999 },
    { { u"丹麥", u"DK." }, 9999 },
    { { u"英國", u"GB." }, 44 },
    { { u"芬蘭", u"FI." }, 9999 },
    { { u"法國", u"FR." }, 33 },
    { { u"德國", u"DE." }, 49 },
    { { u"荷蘭", u"NL." }, 9999 },
    { { u"冰島", u"IS." }, 9999 },
    { { u"義大利", u"IT." }, 39 },
    { { u"挪威", u"NO." }, 9999 },
    { { u"葡萄牙", u"PT." }, 9999 },
    { { u"新加坡", u"SG." }, 9999 },
    { { u"西班牙", u"ES." }, 34 },
    { { u"瑞典", u"SE." }, 9999 },
    { { u"其他", u"Other." }, 9999 },
} };

/*
 * Pins chosen entries of TimeZoneTable and AreaTable to fixed values. Only the listed indices of
 * each table are pinned, while every time zone's offset is checked against its hours and minutes.
 */
#include "tv/core/TvTables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(TvTablesTest, TimeZonesPinnedAndOffsetsMatchTheirHoursAndMinutes)
{
    struct Pinned {
        size_t index;
        int hours;
        int minutes;
        int offset;
    };
    // Index 9: 5 hours and 45 minutes gives 5*60+45 = 345. Index 29: -3 hours and 30 minutes gives
    // magnitude 3*60+30 = 210, made negative as -210.
    const Pinned pinned[] = {
        { 0, 0, 0, 0 },
        { 9, 5, 45, 345 },
        { 13, 8, 0, 480 },
        { 19, 13, 0, 780 },
        { 20, -12, 0, -720 },
        { 26, -6, 0, -360 },
        { 29, -3, 30, -210 },
        { 31, -1, 0, -60 },
    };
    for (auto& p : pinned) {
        auto& entry = TimeZoneTable[p.index];
        EXPECT_EQ(entry.hours, p.hours) << p.index;
        EXPECT_EQ(entry.minutes, p.minutes) << p.index;
        EXPECT_EQ(entry.offsetMinutes, p.offset) << p.index;
    }

    // The screen shows hours and minutes while the library takes the offset: they must agree.
    for (size_t i = 0; i < TimeZoneTable.size(); ++i) {
        auto& entry = TimeZoneTable[i];
        // The minutes are always added to the size of the hours, and the sign comes from the hours
        // alone. So an entry with 0 hours and nonzero minutes is expected to have a positive
        // offset.
        int magnitude = std::abs(entry.hours) * 60 + entry.minutes;
        EXPECT_EQ(entry.offsetMinutes, entry.hours < 0 ? -magnitude : magnitude) << i;
    }
}

TEST(TvTablesTest, AreasPinnedWithTheirNamesAndCountryCodes)
{
    struct Pinned {
        size_t index;
        std::u16string chinese;
        std::u16string english;
        int code;
    };
    // Several areas share code 9999 (Belgium, Sweden and Other), so the code alone does not
    // identify an area.
    const Pinned pinned[] = {
        { 0, u"台灣", u"TW.", 886 },
        { 1, u"澳洲", u"AU.", 61 },
        { 2, u"比利時", u"BE.", 9999 },
        { 4, u"英國", u"GB.", 44 },
        { 6, u"法國", u"FR.", 33 },
        { 7, u"德國", u"DE.", 49 },
        { 10, u"義大利", u"IT.", 39 },
        { 14, u"西班牙", u"ES.", 34 },
        { 15, u"瑞典", u"SE.", 9999 },
        { 16, u"其他", u"Other.", 9999 },
    };
    for (auto& p : pinned) {
        auto& area = AreaTable[p.index];
        EXPECT_EQ(area.name[0], p.chinese) << p.index;
        EXPECT_EQ(area.name[1], p.english) << p.index;
        EXPECT_EQ(area.countryCode, p.code) << p.index;
    }
}

} // namespace

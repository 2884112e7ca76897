/*
 * Checks the vCalendar date readers, the date shift and the current date. Fields are compared as
 * one tuple, so a failing case shows them all. The GMT and current-date tests first make a test
 * device, whose time zone and clock they set.
 */
#include "libraries/zolcommon/ZolCommon.h"
#include "platform/kernel/tests/TestDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

// The fields a test compares: year, month, day, hour, minute, second and zone.
using Fields = std::tuple<int, int, int, int, int, int, int>;

Fields fields(const PhoneDateTime& date)
{
    return { date.year, date.month, date.day, date.hour, date.minute, date.second, date.zone };
}

// Fills the record positionally in its member order, with 0 first and the year last.
PhoneDateTime at(int year, int month, int day, int hour, int minute, int second)
{
    return PhoneDateTime { 0, second, minute, hour, day, month, year };
}

TEST(ReadVCALDateTime, ReadsDatesWithAndWithoutTimeAndZ)
{
    struct Case {
        std::string text;
        int read;
        Fields date;
    };
    // 2009 has no 29 February, hour 24 and month 13 do not exist, and text after the date makes it
    // no date. A trailing CR LF is accepted, and Z leaves the fields as written.
    const Case cases[] = {
        { "20091231T235959", 1, { 2009, 12, 31, 23, 59, 59, 0 } },
        { "20091231T235959Z", 1, { 2009, 12, 31, 23, 59, 59, 0 } },
        { "20080229", 1, { 2008, 2, 29, 0, 0, 0, 0 } },
        { "2010-01-02T03:04:05Z\r\n", 1, { 2010, 1, 2, 3, 4, 5, 0 } },
        { "20090229T000000", 0, {} },
        { "20091231T2400", 0, {} },
        { "20091301T000000", 0, {} },
        { "20091231T235959;X", 0, {} },
        { "", 0, {} },
    };
    for (auto& c : cases) {
        // Every field starts at 1 and the zone at 7. A failed read can then be seen to clear them
        // all, and a good one to set the zone to 0.
        PhoneDateTime date = at(1, 1, 1, 1, 1, 1);
        date.zone = 7;
        EXPECT_EQ(ReadVCALDateTime(c.text.c_str(), &date), c.read) << c.text;
        EXPECT_EQ(fields(date), c.date) << c.text;
    }
}

TEST(ReadVCALDateTime, TheGmtFormGivesTheDevicesLocalTime)
{
    auto device = kivo::test::make_test_device();
    TIME_ZONE_INFORMATION zone {};
    // Bias is in minutes, UTC minus local, so -480 puts local time 8 hours ahead. 20:00 GMT on 31
    // December becomes 04:00 on 1 January 2010. 01:00 without Z is still taken as GMT and becomes
    // 09:00.
    zone.Bias = -480; // UTC+8
    ASSERT_TRUE(SetTimeZoneInformation(&zone));
    PhoneDateTime date {};
    ASSERT_EQ(ReadVCALDateTime_GMT("20091231T200000Z", &date), 1);
    EXPECT_EQ(fields(date), Fields(2010, 1, 1, 4, 0, 0, 0));
    ASSERT_EQ(ReadVCALDateTime_GMT("20100101T010000", &date), 1);
    EXPECT_EQ(fields(date), Fields(2010, 1, 1, 9, 0, 0, 0));
    EXPECT_EQ(ReadVCALDateTime_GMT("noon", &date), 0);
    EXPECT_EQ(date.year, 0);
}

TEST(GetTimeDifference, ShiftsByTheZoneAcrossDayMonthAndYearEnds)
{
    struct Case {
        PhoneDateTime date;
        int amount;
        int later;
        int unit;
        Fields expected;
    };
    // The shift is amount x unit seconds. 480 x 60 is 8 hours and 300 x 60 is 5 hours. 120 x 60 is
    // 2 hours, across a leap February end and a common one. 1 x 1 is one second back over a month
    // end, and 2 x 3600 is two hours.
    const Case cases[] = {
        // The handsets' zone +32 quarters of an hour: reading adds 8 hours.
        { at(2009, 12, 31, 20, 0, 0), 32 * 15, 1, 60, { 2010, 1, 1, 4, 0, 0, 0 } },
        // Zone -20: 5 hours, earlier.
        { at(2010, 1, 1, 2, 0, 0), 20 * 15, 0, 60, { 2009, 12, 31, 21, 0, 0, 0 } },
        { at(2008, 2, 28, 23, 30, 15), 120, 1, 60, { 2008, 2, 29, 1, 30, 15, 0 } },
        { at(2009, 2, 28, 23, 30, 15), 120, 1, 60, { 2009, 3, 1, 1, 30, 15, 0 } },
        { at(2009, 3, 1, 0, 0, 0), 1, 0, 1, { 2009, 2, 28, 23, 59, 59, 0 } },
        { at(2009, 6, 15, 12, 0, 0), 2, 1, 3600, { 2009, 6, 15, 14, 0, 0, 0 } },
        // No date, or none the clock can hold: untouched.
        { at(0, 0, 0, 0, 0, 0), 60, 1, 60, { 0, 0, 0, 0, 0, 0, 0 } },
        { at(2009, 2, 30, 0, 0, 0), 60, 1, 60, { 2009, 2, 30, 0, 0, 0, 0 } },
    };
    for (auto& c : cases) {
        PhoneDateTime date = c.date;
        GetTimeDifference(c.amount, &date, c.later, c.unit);
        EXPECT_EQ(fields(date), c.expected) << c.amount << " " << c.later;
    }
}

TEST(GetTimeDifference, ReadingAddsTheZoneAndWritingTakesItOff)
{
    PhoneDateTime date = at(2009, 12, 31, 22, 15, 0);
    // Each zone moves the date forward by its size and back again, which must restore 22:15 on 31
    // December even when +32 carries into 2010. Zone 0 shifts by nothing.
    for (int zone : { 32, -20, 0, 48 }) {
        PhoneDateTime shifted = date;
        GetTimeDifference(std::abs(zone) * 15, &shifted, zone > 0, 60);
        GetTimeDifference(std::abs(zone) * 15, &shifted, zone < 0, 60);
        EXPECT_EQ(fields(shifted), fields(date)) << zone;
    }
}

TEST(CurrentDateTime, IsTheDevicesLocalTime)
{
    auto device = kivo::test::make_test_device();
    // SYSTEMTIME holds year, month, day of week, day, hour, minute, second and milliseconds; the
    // day of week is left at 0.
    SYSTEMTIME local { 2009, 3, 0, 18, 7, 8, 9, 0 };
    ASSERT_TRUE(SetLocalTime(&local));
    PhoneDateTime now {};
    EXPECT_EQ(GSM_GetCurrentDateTime(&now), 1);
    EXPECT_EQ(fields(now), Fields(2009, 3, 18, 7, 8, 9, 0));
}

} // namespace

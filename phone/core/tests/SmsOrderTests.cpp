/*
 * Tests three pieces of the SMS code on their own, with no window or file involved: reading a
 * record's date text as a time, sorting records by that date, and rewriting line breaks. A record
 * is built by `message` from a date text and a location, and every other field is left zeroed. The
 * sorting test checks the whole resulting order through the records' locations, so both the place
 * of the undated records and the stability of equal times are checked.
 */
#include "phone/core/SmsOrder.h"

#include "platform/kernel/tests/TestDevice.h"

#include "platform/include/kernel/WideText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Value-initialised first, so every field other than the date and the location is zero, and the
// date text is the only thing the date functions can see.
SmsRecord message(const char16_t* date, int32_t location)
{
    SmsRecord made {};
    WriteRecordText(made.date, date);
    made.location = location;
    return made;
}

// Sorts pointers rather than the records themselves, so `messages` keeps its order and its
// addresses. The caller gets the locations in the order SortSmsByDate left the pointers.
std::vector<int32_t> sorted_locations(std::vector<SmsRecord>& messages)
{
    std::vector<const SmsRecord*> order;
    for (auto& held : messages)
        order.push_back(&held);
    // Reorders the pointer vector in place. The records it points at are left untouched.
    SortSmsByDate(order);
    std::vector<int32_t> locations;
    for (const SmsRecord* held : order)
        locations.push_back(held->location);
    return locations;
}

} // namespace

// Only a text of exactly 19 characters whose fields make a real time on or after 1970 gets a date.
// A wrong length, hour 24, month 13, 30 February or a trailing space gives no date.
TEST(SmsDates, OnlyNineteenCharactersTheClockCanHoldAreDated)
{
    // Made before the calls and held until the test ends, so the SMS functions run with a device
    // in place.
    auto device = kivo::test::make_test_device();
    struct Case {
        const char16_t* date;
        bool dated;
    };
    const Case cases[] = {
        { u"2009/01/08 10:00:00", true },
        { u"2009-01-08T10:00:00", true },  // the separators are not looked at
        { u"2009/01/08 24:00:00", false }, // the phones' hour 24
        { u"1969/12/31 23:59:59", false },
        { u"2009/13/08 10:00:00", false },
        { u"2009/02/30 10:00:00", false },
        { u"2009/01/08 10:00", false },
        { u"2009/01/08 10:00:00 ", false },
        { u"", false },
        // A digit as a separator never joins the field before it.
        { u"2009101108112113114", true },
    };
    // The location plays no part in parsing, so each case is made with location 1.
    for (const auto& c : cases)
        EXPECT_EQ(ParseSmsDate(message(c.date, 1)).has_value(), c.dated) << kivo::to_utf8(c.date);
    // Fields are read alone, whatever stands between them.
    EXPECT_EQ(ParseSmsDate(message(u"2009101108112113114", 1)), ParseSmsDate(message(u"2009/01/08 12:13:14", 1)));
}

// Expected order: 3 and 7, both at 10:00:00, come first in their input order, then 2 at 09:00:00.
// Next come the 19-character texts that give no date, 4 and then 9 by location. After those, the
// 16-character texts 1 and 5 come before the 10-character text 6.
TEST(SmsDates, NewestFirstThenUndatedByLocationThenOtherLengthsLongestFirst)
{
    auto device = kivo::test::make_test_device();
    std::vector<SmsRecord> messages = {
        message(u"2009/01/08 09:00", 1), // 16 characters
        message(u"2009/01/08 09:00:00", 2),
        message(u"2009/01/08 24:00:00", 9), // undated: after the dated ones, by location
        message(u"2009/01/08 10:00:00", 3),
        message(u"2009/01/08 99:00:00", 4),
        message(u"2009/01/08", 6), // 10 characters
        message(u"2009/01/08 09:00", 5),
        message(u"2009/01/08 10:00:00", 7), // equal times keep their order
    };
    EXPECT_EQ(sorted_locations(messages), (std::vector<int32_t> { 3, 7, 2, 4, 9, 1, 5, 6 }));
}

TEST(SmsText, EveryLineBreakBecomesCarriageReturnAndLineFeed)
{
    // A lone \n or a lone \r becomes \r\n, and an existing \r\n stays one break. For example
    // "\r\n\n\r" gives three breaks, not four.
    const std::pair<std::u16string, std::u16string> table[] = {
        { u"a\nb", u"a\r\nb" },
        { u"a\r\rb", u"a\r\n\r\nb" },
        { u"\n\nx", u"\r\n\r\nx" },
        { u"end\r", u"end\r\n" },
        { u"kept\r\nas is", u"kept\r\nas is" },
        { u"\r\n\n\r", u"\r\n\r\n\r\n" },
        { u"", u"" },
        { u"no break", u"no break" },
    };
    for (auto& [text, shown] : table)
        EXPECT_EQ(ConvertLineBreaks(text), shown) << kivo::to_utf8(text);
}

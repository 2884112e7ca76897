/*
 * Tests the device's wide-character C run-time: printf-style formatting, number parsing,
 * case-insensitive comparison, conversion between UTF-8 and UTF-16 with malformed input replaced,
 * and local time with wcsftime. The time test sets the device's zone with SetTimeZoneInformation
 * before each conversion. It then runs a second program on a test device to show that each thread
 * gets its own _localtime64 result.
 */
#include "platform/kernel/tests/TestDevice.h"

#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/Utf8.h"
#include "platform/include/kernel/WideCrt.h"
#include "platform/include/kernel/WideText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace kivo;
using namespace kivo::test;

TEST(WideText, FormattingFollowsTheDevicesConventions)
{
    struct Case {
        std::u16string expected;
        std::u16string actual;
    } cases[] = {
        { u"name=Telvix", format_wide(u"name=%s", u"Telvix") },
        { u"narrow=abc", format_wide(u"narrow=%S", "abc") },
        { u"narrow=abc", format_wide(u"narrow=%hs", "abc") },
        { u"[  42][42  ][0042][-042]", format_wide(u"[%4d][%-4d][%04d][%04d]", 42, 42, 42, -42) },
        { u"ff FF 0x1f 00FF", format_wide(u"%x %X %#x %04X", 255, 255, 31, 255) },
        { u"4294967295 -1", format_wide(u"%u %d", 0xFFFFFFFFu, -1) },
        { u"%d/%d 3/7", format_wide(u"%%d/%%d %d/%d", 3, 7) },
        { u"x=A y=B", format_wide(u"x=%c y=%C", u'A', 'B') },
        { u"3.14 1.5", format_wide(u"%.2f %g", 3.14159, 1.5) },
        { u"[ab]", format_wide(u"[%.2s]", u"abc") },
        { u"12345678901", format_wide(u"%I64d", 12345678901LL) },
        { u"中文", format_wide(u"%s", u"中文") },
    };
    // Both sides go through to_utf8, so a mismatch prints as readable text rather than code units.
    for (auto& c : cases)
        EXPECT_EQ(to_utf8(c.actual), to_utf8(c.expected));
}

TEST(WideText, SnwprintfReportsOverflowLikeTheDevice)
{
    WCHAR buffer[8];
    // The '#' fill shows which characters the call wrote; after the overflow the fifth is still
    // '#', so no terminator was added.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // Six characters into a count of four: the first four are written, none of them a terminator,
    // and the result is -1.
    EXPECT_EQ(_snwprintf(buffer, 4, u"%s", u"abcdef"), -1);
    EXPECT_EQ(std::u16string(buffer, 5), u"abcd#");
    // When the text fits, the result is the count without the terminator, here 3.
    EXPECT_EQ(_snwprintf(buffer, 8, u"%d", 123), 3);
    EXPECT_EQ(std::u16string(buffer), u"123");
}

TEST(WideText, NumberParsingAndCaseRules)
{
    // Leading spaces are skipped and parsing stops at the first non-digit; with no digits at all
    // the result is 0.
    EXPECT_EQ(_wtoi(u"  -17xyz"), -17);
    EXPECT_EQ(_wtoi(u"abc"), 0);
    WCHAR* end = nullptr;
    const WCHAR hex[] = u"0x1F!";
    // With base 16 the "0x" prefix is accepted and "1F" gives 31; end is left at the first
    // character not parsed.
    EXPECT_EQ(wcstol(hex, &end, 16), 31);
    EXPECT_EQ(*end, u'!');
    EXPECT_EQ(wcstoul(u"4294967295", nullptr, 10), 4294967295UL);
    // A value past LONG's range is clamped to its maximum.
    EXPECT_EQ(wcstol(u"99999999999", nullptr, 10), 2147483647L);
    WCHAR number[16];
    EXPECT_EQ(std::u16string(_itow(-305, number, 10)), u"-305");
    EXPECT_EQ(_wcsicmp(u"\\NAND\\App", u"\\nand\\APP"), 0);
    EXPECT_LT(_wcsicmp(u"abc", u"ABD"), 0);
    // Only six characters are compared, "SDMMC\" against "sdmmc\", so the differing seventh is
    // ignored.
    EXPECT_EQ(_wcsnicmp(u"SDMMC\\x", u"sdmmc\\y", 6), 0);
    const WCHAR path[] = u"a\\b\\c";
    // The last backslash in "a\b\c" is at index 3.
    EXPECT_EQ(wcsrchr(path, u'\\') - path, 3);
    // A round trip through UTF-8 keeps both the Chinese text and a character outside the 16-bit
    // range, which UTF-16 holds as a surrogate pair.
    EXPECT_EQ(to_utf16(to_utf8(u"Zh 中文 \U0001F600")), u"Zh 中文 \U0001F600");
}

TEST(WideText, MalformedUtf8DecodesToReplacementCharacters)
{
    struct Case {
        std::string bytes;
        std::u16string text;
        bool well_formed = false;
    } cases[] = {
        { "\xed\xb1\x82", u"\xFFFD" },               // an encoded lone surrogate
        { "\xf4\x90\x80\x80", u"\xFFFD" },           // past U+10FFFF
        { "a\xc3", u"a\xFFFD" },                     // cut short
        { "\xe4\xb8x", u"\xFFFDx" },                 // a broken sequence keeps the next character
        { "\xf0\x9f\x98\x80", u"\U0001F600", true }, // a valid pair
        { "a\xc0\x8a"
          "b",
            u"a\xFFFD"
            u"b" },                          // an overlong line feed
        { "\xc1\x9c", u"\xFFFD" },           // an overlong backslash
        { "\xe0\x80\xaf", u"\xFFFD" },       // an overlong slash in three bytes
        { "\xf0\x80\x80\xaf", u"\xFFFD" },   // ... and in four
        { "\xf5\x80\x80\x80", u"\xFFFD" },   // a lead byte beyond Unicode
        { "\x80\xff", u"\xFFFD\xFFFD" },     // stray bytes, one each
        { "\xef\xbf\xbd", u"\xFFFD", true }, // the replacement character itself is text
    };
    for (auto& c : cases) {
        EXPECT_EQ(to_utf16(c.bytes), c.text);
        // Encoding the decoded text and decoding it again gives the same result, so each
        // replacement character produced is itself valid text.
        EXPECT_EQ(to_utf16(to_utf8(to_utf16(c.bytes))), c.text);
        // Only the well-formed cases pass is_utf8, and utf8_code_points returns a value for those
        // alone.
        EXPECT_EQ(is_utf8(c.bytes), c.well_formed);
        EXPECT_EQ(utf8_code_points(c.bytes).has_value(), c.well_formed);
    }
    EXPECT_TRUE(is_utf8("plain \xc3\xa9\xe4\xb8\xad"));
    EXPECT_EQ(utf8_code_points("a\xc3\xa9\xf0\x9f\x98\x80"), std::u32string(U"a\u00E9\U0001F600"));
}

// Each length's first and last code point (RFC 3629's table), and what no UTF-8 carries.
TEST(WideText, ACodePointEncodesInItsShortestFormAndANonCharacterAsReplacement)
{
    const std::pair<char32_t, std::string> cases[] = {
        { 0x00, std::string(1, '\0') },
        { 0x7F, "\x7f" },
        { 0x80, "\xc2\x80" },
        { 0x7FF, "\xdf\xbf" },
        { 0x800, "\xe0\xa0\x80" },
        { 0xFFFF, "\xef\xbf\xbf" },
        { 0x10000, "\xf0\x90\x80\x80" },
        { 0x10FFFF, "\xf4\x8f\xbf\xbf" },
        { 0xD800, "\xef\xbf\xbd" }, // a surrogate
        { 0xDFFF, "\xef\xbf\xbd" },
        { 0x110000, "\xef\xbf\xbd" }, // past U+10FFFF
    };
    for (auto& [code, bytes] : cases) {
        // On failure the code point is printed in hex.
        EXPECT_EQ(utf8_of(code), bytes) << std::hex << uint32_t(code);
        std::string appended = "x";
        // append_utf8 adds to what the string already holds; the leading "x" shows it is not
        // overwritten.
        append_utf8(appended, code);
        EXPECT_EQ(appended, "x" + bytes);
    }
}

TEST(WideText, LocalTimesAreTheDevicesAndFormatInTheCLocale)
{
    auto device = make_test_device();
    struct Case {
        LONG bias; // the device's zone, minutes west of UTC
        __time64_t time;
        const char16_t* format;
        std::u16string expected;
    } cases[] = {
        { -480, 1231391109, u"%I:%M %p", u"01:05 PM" }, // 2009-01-08 05:05:09 UTC
        { -480, 1231345800, u"%I:%M %p", u"12:30 AM" },
        { -480, 1231391109, u"%H時%M分", u"13時05分" },
        // West of UTC the local day is still the last of a leap year.
        { 300, 1230778800, u"%Y-%m-%d %H:%M:%S %a %b %j %Z %z", u"2008-12-31 22:00:00 Wed Dec 366 UTC-5 -0500" },
        { 0, 0, u"%d/%m/%Y %H:%M", u"01/01/1970 00:00" },
        { 0, 0, u"", u"" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(to_utf8(c.expected));
        TIME_ZONE_INFORMATION zone {};
        // Bias counts minutes west of UTC, so -480 puts the device eight hours east: 05:05:09 UTC
        // is 13:05 local, printed as "01:05 PM".
        zone.Bias = c.bias;
        ASSERT_TRUE(SetTimeZoneInformation(&zone));
        const struct tm* local = _localtime64(&c.time);
        ASSERT_NE(local, nullptr);
        WCHAR text[64];
        std::fill(std::begin(text), std::end(text), u'#');
        // The result is the character count without the terminator; the empty format gives 0 with
        // an empty text.
        EXPECT_EQ(wcsftime(text, std::size(text), c.format, local), c.expected.size());
        EXPECT_EQ(to_utf8(text), to_utf8(c.expected));
    }

    // The text and its zero must fit; a text that does not is 0 and empty.
    TIME_ZONE_INFORMATION zone {};
    zone.Bias = -480;
    SetTimeZoneInformation(&zone);
    __time64_t afternoon = 1231391109;
    const struct tm* local = _localtime64(&afternoon);
    ASSERT_NE(local, nullptr);
    WCHAR text[16];
    // "01:05 PM" has eight characters and needs nine with its terminator: a size of 8 returns 0
    // with the text empty, and a size of 9 returns 8.
    EXPECT_EQ(wcsftime(text, 8, u"%I:%M %p", local), 0u);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(wcsftime(text, 9, u"%I:%M %p", local), 8u);

    // The run-time converts 1970 to the end of 3000 (UTC) only.
    for (__time64_t outside : { __time64_t { -1 }, __time64_t { 32535216000 } })
        EXPECT_EQ(_localtime64(&outside), nullptr) << outside;
    // This is the last second converted; with the zone eight hours east of UTC, its local time has
    // passed into 3001.
    __time64_t last = 32535215999;
    ASSERT_NE(_localtime64(&last), nullptr);
    EXPECT_EQ(_localtime64(&last)->tm_year, 3001 - 1900);

    // Each thread has its own result: another thread's call leaves this one's fields alone.
    const struct tm* mine = _localtime64(&afternoon);
    int other_hour = -1;
    // The fake program converts another time on its own thread. Its result must be a different
    // pointer, and 00:30 local gives an hour of 0.
    device->programs().add(u"\\NAND\\App\\clock.exe", [&](std::u16string_view) {
        __time64_t morning = 1231345800;
        const struct tm* theirs = _localtime64(&morning);
        other_hour = theirs && theirs != mine ? theirs->tm_hour : -1;
        return 0;
    });
    DWORD error = 0;
    ASSERT_TRUE(device->create_process(u"\\NAND\\App\\clock.exe", u"", error));
    device->run_until_idle();
    EXPECT_EQ(other_hour, 0);
    // The other thread's call left this thread's result at 13.
    EXPECT_EQ(mine->tm_hour, 13);
}

/*
 * Tests the library's Unicode text: big-endian two-byte units that end in a zero unit. The text is
 * converted to and from Latin-1, UTF-8 and host-order WCHAR, and is copied, joined, replaced and
 * split within a room counted in units. Expected bytes are built with unicode() and results are
 * read back with units_of, so each expectation is written out apart from the conversions under
 * test.
 */
#include "libraries/zolcommon/ZolCommon.h"
#include "libraries/zolcommon/ZolText.h"
#include "libraries/zolcommon/tests/ZolTestText.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zol::test;

namespace {

// U+1F600 as a surrogate pair and in UTF-8.
constexpr char16_t smile[] = u"\xD83D\xDE00";
constexpr char smile_utf8[] = "\xF0\x9F\x98\x80";

TEST(UnicodeText, StoresEachUnitHighByteFirstAndTurnsLatin1BothWays)
{
    unsigned char text[16];
    // Each input byte becomes a unit with a zero high byte, followed by a zero unit. UnicodeLength
    // then counts the 3 units before that zero unit.
    EncodeUnicode(text, "A\xE9z", 3);
    const unsigned char expected[] = { 0x00, 'A', 0x00, 0xE9, 0x00, 'z', 0x00, 0x00 };
    EXPECT_EQ(std::memcmp(text, expected, sizeof(expected)), 0);
    EXPECT_EQ(UnicodeLength(text), 3);

    char back[8];
    // A unit above the Latin-1 range decodes to '?'.
    DecodeUnicode(unicode(u"A\xE9\x4E2D").data(), back);
    EXPECT_STREQ(back, "A\xE9?");
    EXPECT_STREQ(DecodeUnicodeString(unicode(u"model").data()), "model");
}

TEST(UnicodeText, Utf8BothWaysKeepsSurrogatePairsWhole)
{
    struct Case {
        std::u16string text;
        std::string utf8;
    };
    const Case cases[] = {
        { u"abc", "abc" },
        { u"\x00E9t\x00E9", "\xC3\xA9t\xC3\xA9" },
        { u"\x4E2D\x6587", "\xE4\xB8\xAD\xE6\x96\x87" },
        { std::u16string(u"x") + smile, std::string("x") + smile_utf8 },
    };
    for (auto& c : cases) {
        char utf8[32];
        // The answer counts UTF-8 bytes written, without the terminator.
        EXPECT_EQ(EncodeUnicode2UTF8(utf8, sizeof(utf8), unicode(c.text).data()), static_cast<int>(c.utf8.size()));
        EXPECT_EQ(std::string(utf8), c.utf8);
        unsigned char text[32];
        // The room is 16 units and the answer counts units, so a surrogate pair counts as 2.
        EXPECT_EQ(DecodeUTF8ToUnicode(text, 16, c.utf8.data(), static_cast<int>(c.utf8.size())), static_cast<int>(c.text.size()));
        EXPECT_EQ(units_of(text), c.text);
    }
}

TEST(UnicodeText, CutsToTheRoomButNeverInsideAPairOrASequence)
{
    // Room for 2 units: "x" fits, the pair after it does not, and its first half is not kept.
    unsigned char text[8] = {};
    std::string utf8 = std::string("x") + smile_utf8;
    // The answer is 1: only "x" is written, followed by the zero unit.
    EXPECT_EQ(DecodeUTF8ToUnicode(text, 2, utf8.data(), static_cast<int>(utf8.size())), 1);
    EXPECT_EQ(units_of(text), u"x");

    char bytes[4];
    // A room of 4 bytes holds one two-byte sequence and the terminator. The second sequence is
    // dropped whole, and 2 bytes are answered.
    EXPECT_EQ(EncodeUnicode2UTF8(bytes, sizeof(bytes), unicode(u"\x00E9\x00E9").data()), 2);
    EXPECT_STREQ(bytes, "\xC3\xA9");

    unsigned char copy[6] = { 1, 1, 1, 1, 1, 1 };
    // A room of 3 units leaves 2 units of text, and the pair after "a" would need both. So only
    // "a" is copied, and unit 1 becomes the zero unit.
    EXPECT_EQ(CopyUnicodeString(copy, unicode(std::u16string(u"a") + smile).data(), 3), 1);
    EXPECT_EQ(units_of(copy), u"a");
    EXPECT_EQ(copy[2], 0);
    EXPECT_EQ(copy[3], 0);
}

TEST(UnicodeText, MalformedUtf8BecomesReplacementCharacters)
{
    unsigned char text[16];
    const char bytes[] = "a\xC0\xAF"
                         "b\xED\xA0\x80";
    // Each malformed sequence becomes a single U+FFFD, while the plain bytes around it are kept.
    DecodeUTF8ToUnicode(text, 8, bytes, sizeof(bytes) - 1);
    EXPECT_EQ(units_of(text), u"a\xFFFD"
                              u"b\xFFFD");
}

TEST(UnicodeText, AppendsAndReplacesWithinTheRoom)
{
    unsigned char text[2 * 12];
    CopyUnicodeString(text, unicode(u"Smith;J").data(), 12);
    // UnicodeCat answers the new length in units: 7 + 3 = 10.
    EXPECT_EQ(UnicodeCat(text, unicode(u"ohn").data(), 12), 10);
    EXPECT_EQ(units_of(text), u"Smith;John");

    unsigned char replaced[2 * 12];
    // The single ';' grows to two units, so the answer is 11.
    EXPECT_EQ(UnicodeReplace(replaced, text, unicode(u";").data(), unicode(u"\\;").data(), 12), 11);
    EXPECT_EQ(units_of(replaced), u"Smith\\;John");
    // Every occurrence, and the result cut to the room.
    EXPECT_EQ(UnicodeReplace(replaced, unicode(u"a-b-c-d").data(), unicode(u"-").data(), unicode(u"--").data(), 8), 7);
    EXPECT_EQ(units_of(replaced), u"a--b--c");
}

TEST(UnicodeText, SplitsAtTheFirstSeparatorThatNoBackslashEscapes)
{
    struct Case {
        std::u16string text;
        int found;
        std::u16string first;
        std::u16string rest;
    };
    // found is 1 when a separator splits the text. An escaped separator stays in the first part
    // with its backslash. With no separator, the whole text is the first part and the rest is
    // empty.
    const Case cases[] = {
        { u"Smith;John", 1, u"Smith", u"John" },
        { u"Smith\\;Jones;Ann;B", 1, u"Smith\\;Jones", u"Ann;B" },
        { u";Full Name", 1, u"", u"Full Name" },
        { u"Alone", 0, u"Alone", u"" },
    };
    for (auto& c : cases) {
        unsigned char first[64];
        unsigned char rest[64];
        EXPECT_EQ(SplitStringEx(unicode(c.text).data(), ';', first, rest, 32), c.found);
        EXPECT_EQ(units_of(first), c.first);
        EXPECT_EQ(units_of(rest), c.rest);
    }
}

TEST(WideText, TurnsBetweenHostOrderAndUnicodeAndLatin1)
{
    WCHAR wide[8];
    // Each of these answers is a count of units or characters written.
    EXPECT_EQ(UnicodeToWide(wide, 8, unicode(u"GX\x4E2D").data()), 3);
    EXPECT_EQ(std::u16string(wide), u"GX\x4E2D");

    unsigned char text[16];
    EXPECT_EQ(WideToUnicode(text, 8, u"GXT300"), 6);
    EXPECT_EQ(text[0], 0x00);
    EXPECT_EQ(text[1], 'G');

    // A room of 4 keeps 3 characters and the terminator.
    EXPECT_EQ(EncodeWide(wide, 4, "SHARP"), 3);
    EXPECT_EQ(std::u16string(wide), u"SHA");
    char narrow[8];
    // Characters outside Latin-1 turn into '?'.
    EXPECT_EQ(DecodeWide(narrow, 8, u"K\x00E9\x4E2D"), 3);
    EXPECT_STREQ(narrow, "K\xE9?");
}

} // namespace

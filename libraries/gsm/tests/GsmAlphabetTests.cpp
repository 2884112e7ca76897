#include "libraries/gsm/GsmAlphabet.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

using Septets = std::vector<uint8_t>;

} // namespace

TEST(GsmAlphabet, TextTurnsIntoSeptetsWithTheExtensionTableAndBack)
{
    struct Case {
        std::u16string text;
        Septets septets;
        bool exact;
    } cases[] {
        { u"Hello @ $1", { 'H', 'e', 'l', 'l', 'o', ' ', 0x00, ' ', 0x02, '1' }, true },
        { u"éàΔß", { 0x05, 0x7F, 0x10, 0x1E }, true },
        { u"€[1]@", { 0x1B, 0x65, 0x1B, 0x3C, 0x31, 0x1B, 0x3E, 0x00 }, true },
        // What the alphabet lacks (a Han character, the escape itself) becomes '?'.
        { u"a中b\x1B", { 'a', '?', 'b', '?' }, false },
    };
    for (auto& test : cases) {
        bool exact = !test.exact;
        EXPECT_EQ(GsmAlphabet::encode(test.text, exact), test.septets);
        EXPECT_EQ(exact, test.exact);
        EXPECT_EQ(GsmAlphabet::encode(test.text).has_value(), test.exact);
        if (test.exact) {
            EXPECT_EQ(GsmAlphabet::decode(test.septets), test.text);
        }
    }
    // An escape before a code without an extension reads as the code's own character; an escape
    // after an escape, and one at the very end, as a space.
    EXPECT_EQ(GsmAlphabet::decode(Septets { 0x1B, 0x41, 0x42, 0x1B, 0x1B, 0x43, 0x1B }), u"AB C ");
}

TEST(GsmAlphabet, SeptetsPackAfterTheFillBitsAndUnpackAlike)
{
    Septets septets { 0x7F, 0x00, 0x55, 0x2A, 0x7F, 0x01, 0x40, 0x3F, 0x11 };
    for (int fill = 0; fill < 7; ++fill) {
        auto packed = GsmAlphabet::pack(septets, fill);
        EXPECT_EQ(packed.size(), (fill + septets.size() * 7 + 7) / 8) << fill;
        EXPECT_EQ(GsmAlphabet::unpack(packed, septets.size(), fill), septets) << fill;
        // Asking for more septets than the octets hold gives those they hold.
        EXPECT_LE(GsmAlphabet::unpack(packed, 100, fill).size(), (packed.size() * 8 - fill) / 7) << fill;
    }
}

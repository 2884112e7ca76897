/*
 * Checks HexText in both directions. Bytes become two uppercase digits each and UTF-16 units four,
 * and decoding takes either case but refuses odd lengths, non-hex characters, signs and blanks.
 */
#include "libraries/gsm/HexText.h"

#include <gtest/gtest.h>

using namespace kivo;

TEST(HexText, BytesAndUnitsGoAsDigitsAndComeBackFromEitherCase)
{
    EXPECT_EQ(HexText::encode(std::vector<uint8_t> { 0x00, 0x4F, 0xA0, 0xFF }), "004FA0FF");
    EXPECT_EQ(HexText::decode("004fA0Ff"), (std::vector<uint8_t> { 0x00, 0x4F, 0xA0, 0xFF }));
    EXPECT_EQ(HexText::decode(""), std::vector<uint8_t> {});
    for (std::string_view bad : { "0", "0G", "+1", " 1", "0x" })
        EXPECT_FALSE(HexText::decode(bad)) << bad;

    EXPECT_EQ(HexText::encode_units(u"王A\U0001F600"), "738B0041D83DDE00");
    EXPECT_EQ(HexText::decode_units("738b0041D83DDE00"), u"王A\U0001F600");
    // Unit text must come in whole groups of four digits: "738B00" holds one and a half units.
    for (std::string_view bad : { "738", "738B00", "738G" })
        EXPECT_FALSE(HexText::decode_units(bad)) << bad;
}

/*
 * Tests SmsPdu against hand-worked and published PDUs. Each message is encoded to hex and
 * compared, then that hex is decoded back and compared field by field, so one string pins both
 * directions. The helpers build deliver and submit messages and convert between hex and bytes; on
 * failure they record it and return an empty result, so the comparison that follows fails too.
 * Later tests cover splitting long text into concatenated parts, the 255-part limit, what a single
 * PDU refuses or cuts, and cut-short or malformed input.
 */
#include "libraries/gsm/HexText.h"
#include "libraries/gsm/SmsPdu.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

std::vector<uint8_t> bytes_of(std::string_view hex)
{
    // A bad hex string records a failure and yields no bytes, which decode is in any case expected
    // to refuse.
    auto bytes = HexText::decode(hex);
    EXPECT_TRUE(bytes.has_value()) << hex;
    return bytes.value_or(std::vector<uint8_t> {});
}

SmsPduMessage deliver(std::u16string centre, std::u16string from, SmsTimeStamp time, std::u16string text)
{
    // Sets no type, so the message keeps SmsPduMessage's default; only submit() sets Submit.
    SmsPduMessage message;
    message.service_centre = std::move(centre);
    message.address = std::move(from);
    message.time = time;
    message.text = std::move(text);
    return message;
}

SmsPduMessage submit(std::u16string to, std::optional<uint8_t> validity, std::u16string text)
{
    SmsPduMessage message;
    message.type = SmsPduMessage::Type::Submit;
    message.address = std::move(to);
    // With no validity the PDU has no validity period field: the second worked case is one octet
    // shorter (22 against 23).
    message.validity = validity;
    message.text = std::move(text);
    return message;
}

std::string hex_of(const SmsPduMessage& message, size_t* tpdu_length = nullptr)
{
    // The TPDU length comes back only when a pointer is given.
    auto bytes = SmsPdu::encode(message, tpdu_length);
    EXPECT_TRUE(bytes.has_value());
    return HexText::encode(bytes.value_or(std::vector<uint8_t> {}));
}

// TS 23.040's own examples: a received "hellohello" from a number of type 0xC8 with the service
// centre and its time stamp, and the same text submitted with a relative validity period.
constexpr std::string_view deliver_example = "07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37";
constexpr std::string_view submit_example = "0011000B916407281553F80000AA0AE8329BFD4697D9EC37";

} // namespace

// Each PDU worked out by hand from the standard's fields (semi-octet addresses, the time stamp with
// its zone in quarters, septets packed low bits first); the first is the standard's own example.
TEST(SmsPdu, WorkedExamplesEncodeAndDecodeBothWays)
{
    // Part 2 of 2 under reference 7; its expected hex carries the concatenation header in front of
    // "Hi".
    auto concat = submit(u"+8613912345678", 0xAA, u"Hi");
    concat.concat_reference = 7;
    concat.concat_parts = 2;
    concat.concat_part = 2;
    struct Case {
        const char* name;
        std::string_view hex;
        size_t tpdu_length;
        SmsPduMessage message;
    } cases[] {
        { "submit in the default alphabet", submit_example, 23, submit(u"+46708251358", 0xAA, u"hellohello") },
        { "submit without a validity period", "0001000B916407281553F800000AE8329BFD4697D9EC37", 22, submit(u"+46708251358", std::nullopt, u"hellohello") },
        { "submit in UCS2, two octets a character", "0001000C918896214365870008044F60597D", 17, submit(u"+886912345678", std::nullopt, u"你好") },
        { "a national number of odd length ends with the filler F", "000100038121F300000100", 10, submit(u"123", std::nullopt, u"@") },
        { "deliver from a national number",
            "0891683108705505F00405810180F60000622101902100231FCCBA7B8C0685E9203ABA0C4287E5E2775D0E7ABB4146799A1CCEFF00", 44,
            deliver(u"+8613800755500", u"10086", { 2026, 12, 10, 9, 12, 0, 32 }, u"Lunch at the harbour on Friday?") },
        { "deliver in UCS2", "0891683108705505F0040A81902143658700086221011104002308660E5929898BFF01", 26,
            deliver(u"+8613800755500", u"0912345678", { 2026, 12, 10, 11, 40, 0, 32 }, u"明天見！") },
        { "deliver without a service centre", "00040A81902143658700009021133295852302C834", 20,
            deliver(u"", u"0912345678", { 2009, 12, 31, 23, 59, 58, 32 }, u"Hi") },
        { "second part of a concatenated submit", "0051000D91683119325476F80000AA090500030702029069", 23, concat },
    };
    for (auto& test : cases) {
        // Starts at 0 so the check shows that encode wrote the length.
        size_t tpdu_length = 0;
        EXPECT_EQ(hex_of(test.message, &tpdu_length), test.hex) << test.name;
        // The TPDU length counts the octets after the service centre field. The 24-octet submit
        // example reports 23, and the UCS2 delivery, whose centre field takes 9 octets of its 35,
        // reports 26.
        EXPECT_EQ(tpdu_length, test.tpdu_length) << test.name;
        auto decoded = SmsPdu::decode(bytes_of(test.hex));
        ASSERT_TRUE(decoded) << test.name;
        // Equality covers every field, so decode must restore the "+" of an international number,
        // the time zone and the concatenation values exactly.
        EXPECT_EQ(*decoded, test.message) << test.name;
    }
}

TEST(SmsPdu, MessagesOfOtherSendersReadAsTheirFieldsSay)
{
    // Zones count quarter hours: 8 here is two hours ahead of Greenwich, and 32 in the cases above
    // is eight.
    auto example = deliver(u"+27381000015", u"27838890001", { 1999, 3, 29, 15, 16, 59, 8 }, u"hellohello");
    // A widely quoted delivery whose zone octet 08 has only the sign bit set: minus nothing.
    auto quoted = deliver(u"+31624000000", u"+31641600986", { 2002, 8, 26, 19, 37, 41, 0 }, u"How are you?");
    // A concatenation header (5 bytes and its length), then "hi" from the next septet boundary, in
    // the default alphabet and in UCS2.
    auto part = deliver(u"", u"1234", { 2009, 12, 31, 23, 59, 58, 32 }, u"hi");
    part.concat_reference = 0x2A;
    part.concat_parts = 2;
    part.concat_part = 1;
    // A time stamp that is no date leaves the message without a time.
    auto undated = deliver(u"", u"0912345678", {}, u"Hi");
    // reset() because deliver() always sets a time, even a default one; an impossible date decodes
    // to no time at all.
    undated.time.reset();
    struct Case {
        const char* name;
        std::string_view hex;
        SmsPduMessage message;
    } cases[] {
        { "the standard's delivery", deliver_example, example },
        { "a zone of minus nothing", "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07", quoted },
        { "a header before septets", "004404812143000090211332958523090500032A0201D069", part },
        { "a header before UCS2", "0044048121430008902113329585230A0500032A020100680069", part },
        { "month 13", "00040A81902143658700009031133295852302C834", undated },
        { "a digit past 9", "00040A8190214365870000902113329A852302C834", undated },
    };
    // Only reading is checked here; these messages are not encoded again.
    for (auto& test : cases) {
        auto decoded = SmsPdu::decode(bytes_of(test.hex));
        ASSERT_TRUE(decoded) << test.name;
        EXPECT_EQ(*decoded, test.message) << test.name;
    }

    // Five hours west of Greenwich is -20 quarters: digits 2 and 0 with the sign, octet 0A; an
    // alphanumeric sender goes packed in the default alphabet.
    auto west = deliver(u"", u"Varda", { 2027, 1, 1, 0, 5, 9, -20 }, u"{ok}");
    // The expected hex is written one field to a line: empty centre, first octet, sender address,
    // protocol id, coding scheme, time stamp, zone, user data length, packed septets. The length
    // 06 counts septets: each brace takes two (escape and code), plus o and k.
    EXPECT_EQ(hex_of(west), "00"
                            "04"
                            "09D0D6B09C1C06"
                            "00"
                            "00"
                            "721010005090"
                            "0A"
                            "06"
                            "1BD47BBD4901");
    EXPECT_EQ(SmsPdu::decode(bytes_of(hex_of(west))), west);
}

TEST(SmsPdu, ALongTextIsSplitIntoPartsThatEachFitOnePdu)
{
    // One PDU carries 140 octets of user data: 160 septets or 70 UCS2 units. The 6-octet
    // concatenation header leaves 134 octets, which hold 153 septets (1072 bits / 7, rounded down)
    // or 67 units.
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<size_t> part_lengths;
    } cases[] {
        { "160 septets fit one PDU", std::u16string(160, u'a'), { 160 } },
        { "161 need a header and two parts", std::u16string(161, u'a'), { 153, 8 } },
        { "an extension character counts twice", std::u16string(152, u'a') + u"€" + std::u16string(8, u'b'), { 152, 9 } },
        { "70 UCS2 units fit one PDU", std::u16string(70, u'見'), { 70 } },
        { "71 UCS2 units need two", std::u16string(71, u'見'), { 67, 4 } },
        { "a surrogate pair stays whole", std::u16string(66, u'見') + u"\U0001F600" + u"end", { 66, 5 } },
    };
    // A part of a message already has its header: 160 septets no longer fit.
    auto part = submit(u"+8613800138000", 0xAA, std::u16string(160, u'a'));
    part.concat_parts = 3;
    part.concat_part = 2;
    // The message already claims to be part 2 of 3, so its 160 septets must fit 153 and it splits
    // into two; 42 is the reference each piece gets.
    auto again = SmsPdu::split(part, 42);
    ASSERT_EQ(again.size(), 2u);
    for (auto& piece : again)
        EXPECT_EQ(SmsPdu::decode(bytes_of(hex_of(piece))), piece);
    // A part never breaks a character apart. The € case: 152 a's plus the €'s two septets would
    // make 154 > 153, so the € opens the second part (1 + 8 = 9 units). The surrogate case: 66
    // units plus the pair would need 68 > 67, so the pair moves on (2 + 3 = 5).
    for (auto& test : cases) {
        auto parts = SmsPdu::split(submit(u"+8613800138000", 0xAA, test.text), 42);
        ASSERT_EQ(parts.size(), test.part_lengths.size()) << test.name;
        std::u16string joined;
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].text.size(), test.part_lengths[i]) << test.name << " part " << i;
            joined += parts[i].text;
            EXPECT_EQ(SmsPdu::decode(bytes_of(hex_of(parts[i]))), parts[i]) << test.name << " part " << i;
            // A text that fits one PDU is checked only for its text and round trip; numbering is
            // checked only when it was split.
            if (parts.size() > 1) {
                EXPECT_EQ(parts[i].concat_reference, 42);
                EXPECT_EQ(parts[i].concat_part, static_cast<int>(i + 1));
            }
        }
        // Splitting only cuts: the parts joined give back the text unchanged.
        EXPECT_EQ(joined, test.text) << test.name;
    }
}

// 255 × 153 = 39015 septets fill exactly 255 parts. One septet more would need a 256th part, which
// the header's one-byte count cannot hold, so split gives no parts at all.
TEST(SmsPdu, AConcatenatedMessageHasAtMost255Parts)
{
    struct Case {
        const char* name;
        std::u16string text;
        size_t parts;
    } cases[] {
        { "255 parts of 153 septets", std::u16string(255 * 153, u'a'), 255 },
        { "one septet more needs a 256th part", std::u16string(255 * 153 + 1, u'a'), 0 },
        { "255 parts of 67 UCS2 units", std::u16string(255 * 67, u'見'), 255 },
        { "one unit more", std::u16string(255 * 67 + 1, u'見'), 0 },
    };
    for (auto& test : cases) {
        auto parts = SmsPdu::split(submit(u"+8613800138000", 0xAA, test.text), 42);
        ASSERT_EQ(parts.size(), test.parts) << test.name;
        if (!parts.empty()) {
            // The last part is numbered 255 of 255.
            EXPECT_EQ(parts.back().concat_part, 255) << test.name;
            EXPECT_EQ(parts.back().concat_parts, 255) << test.name;
            EXPECT_EQ(SmsPdu::decode(bytes_of(hex_of(parts.back()))), parts.back()) << test.name;
        }
    }
}

TEST(SmsPdu, WhatOnePduCannotCarryIsRefusedOrCut)
{
    // Total and part number are set equal, so the message is the last of its parts. With 0 for
    // both it carries no header, and only then do the 160-septet and 70-unit limits hold.
    auto fits = [](std::u16string text, int parts) {
        auto message = submit(u"123", std::nullopt, std::move(text));
        message.concat_parts = parts;
        message.concat_part = parts;
        return SmsPdu::encode(message).has_value();
    };
    EXPECT_TRUE(fits(std::u16string(160, u'a'), 0));
    EXPECT_FALSE(fits(std::u16string(161, u'a'), 0));
    EXPECT_TRUE(fits(std::u16string(153, u'a'), 2));
    EXPECT_FALSE(fits(std::u16string(154, u'a'), 2));
    EXPECT_TRUE(fits(std::u16string(70, u'中'), 0));
    EXPECT_FALSE(fits(std::u16string(71, u'中'), 0));
    // The header counts the parts in a byte.
    EXPECT_TRUE(fits(u"a", 255));
    EXPECT_FALSE(fits(u"a", 256));

    // An address field holds 20 digits, or 11 characters of an alphanumeric sender.
    auto far = SmsPdu::decode(bytes_of(hex_of(submit(u"+1234567890123456789012345", std::nullopt, u"x"))));
    ASSERT_TRUE(far);
    EXPECT_EQ(far->address, u"+12345678901234567890");
    // A 21-character sender keeps its first 11; 11 septets take 77 bits, also within 10 octets.
    auto named = SmsPdu::decode(bytes_of(hex_of(deliver(u"", u"Harbour Master Office", {}, u"x"))));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->address, u"Harbour Mas");
}

TEST(SmsPdu, WhatIsNotAWholeMessageDecodesToNothing)
{
    // Every proper prefix of each example, the empty one included, decodes to nothing.
    for (auto example : { deliver_example, submit_example }) {
        auto whole = bytes_of(example);
        for (size_t cut = 0; cut < whole.size(); ++cut)
            EXPECT_FALSE(SmsPdu::decode(std::span(whole).first(cut))) << example << " cut at " << cut;
    }
    struct Case {
        const char* name;
        std::string hex;
    } cases[] {
        { "a byte after the user data", std::string(submit_example) + "00" },
        { "a status report", "0002000B916407281553F80000AA0AE8329BFD4697D9EC37" },
        { "a service centre address longer than the PDU", "FF11" },
        { "a user data length past 140 octets", "0011000B916407281553F80000AAFF" + std::string(280, '0') },
        { "a user data header longer than the data", "0051000B916407281553F80000AA0407000000" },
        { "a header longer than the septets", "00440481214300009021133295852309"
                                              "06" },
        { "UCS2 with a header longer than its length", "00440481214300089021133295852302"
                                                       "05" },
        { "an element running out of its header", "0051000B916407281553F80008AA040300050000" },
    };
    // Each case decodes to nothing.
    for (auto& test : cases)
        EXPECT_FALSE(SmsPdu::decode(bytes_of(test.hex))) << test.name;
}

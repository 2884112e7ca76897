/*
 * Checks how ReplyCollector decides that a phone's output is complete. at_reply_length gives the
 * length of an AT reply up to its ending line, or nothing while the reply is unfinished.
 * obex_reply_length gives the length of one whole OBEX packet. unsolicited_kind sorts indication
 * lines into calls, messages or neither, and lines splits output into its non-empty lines.
 */
#include "libraries/zolmanager/ReplyCollector.h"

#include <gtest/gtest.h>

using namespace kivo;

// A reply ends at its first final line, so "\r\nOK\r\n\r\nRING\r\n" gives 6 and leaves RING for
// later; "OK\r\r\n" gives 3, stopping after the first line ending.
TEST(ReplyCollector, AnAtReplyEndsAtAFinalCodeThePromptOrAFurtherWordOfTheTable)
{
    // A length of nullopt means the collector must keep waiting; words lists further line heads
    // that also end a reply.
    struct Case {
        const char* output;
        std::vector<std::string> words;
        std::optional<size_t> length;
    } cases[] {
        { "AT+CGMM\r\r\nGXT300\r\n\r\nOK\r\n", {}, 24 },
        { "\r\nOK\r\n\r\nRING\r\n", {}, 6 },
        { "\r\nERROR\r\n", {}, 9 },
        { "\r\n+CME ERROR: 10\r\n", {}, 18 },
        { "\r\n+CME ERROR: operation not allowed\r\n", {}, 37 },
        { "\r\n+CMS ERROR: 321\r\n", {}, 19 },
        { "\r\nCONNECT\r\n", {}, 11 },
        { "\r\nCONNECT 115200\r\n", {}, 18 },
        { "\r\nNO CARRIER\r\n", {}, 14 },
        { "\r\nENTERED\r\n", {}, 11 },
        { "\r\nEXITEND\r\n", {}, 11 },
        { "AT+DDLW=1\r\r\n> ", {}, 14 },
        { "\r\n+DDLI: 1,2,3\r\n", { "+DDLI" }, 16 },
        { "OK\n", {}, 3 },
        { "OK\r\r\n", {}, 3 },
        // Not whole yet, or not a final line.
        { "\r\n+DDLI: 1,2,3\r\n", {}, std::nullopt },
        { "\r\nOK", {}, std::nullopt },
        { "\r\n>", {}, std::nullopt },
        { "\r\n> x", {}, std::nullopt },
        { "\r\nOKAY\r\n", {}, std::nullopt },
        { "\r\nCONNECTED\r\n", {}, std::nullopt },
        { "\r\nRING\r\n\r\n+CLIP: \"1\",129\r\n", {}, std::nullopt },
        { "AT+CPBS?\r", {}, std::nullopt },
        { "", {}, std::nullopt },
    };
    // Printing the output on failure shows which case broke, since the cases carry no names.
    for (auto& test : cases)
        EXPECT_EQ(ReplyCollector::at_reply_length(test.output, test.words), test.length) << test.output;
}

// In an OBEX packet the two bytes after the first give the packet's whole length, head included.
TEST(ReplyCollector, AnObexReplyIsOneWholePacket)
{
    struct Case {
        std::vector<uint8_t> output;
        std::optional<size_t> length;
    } cases[] {
        { { 0xA0, 0x00, 0x03 }, 3 },
        { { 0xA0, 0x00, 0x03, 0x90, 0x00 }, 3 },
        { { 0xA0, 0x00, 0x05, 0x01 }, std::nullopt },
        { { 0x90, 0x00 }, std::nullopt },
        // A length below the head is the head alone.
        { { 0xC0, 0x00, 0x01 }, 3 },
    };
    // Bytes past the stated length belong to a later packet: {0xA0, 0x00, 0x03, 0x90, 0x00} gives
    // 3, while a stated 5 with only 4 bytes present gives nothing yet.
    for (auto& test : cases)
        EXPECT_EQ(ReplyCollector::obex_reply_length(test.output), test.length);
}

TEST(ReplyCollector, IndicationsAreToldByTheirLines)
{
    EXPECT_EQ(ReplyCollector::unsolicited_kind("\r\nRING\r\n"), ReplyCollector::Unsolicited::Call);
    EXPECT_EQ(ReplyCollector::unsolicited_kind("\r\n+CLIP: \"13800138000\",129\r\n"), ReplyCollector::Unsolicited::Call);
    EXPECT_EQ(ReplyCollector::unsolicited_kind("\r\n+CMTI: \"ME\",4\r\n"), ReplyCollector::Unsolicited::Sms);
    EXPECT_EQ(ReplyCollector::unsolicited_kind("\r\nOK\r\nRINGING\r\n"), ReplyCollector::Unsolicited::None);
    // Empty lines are dropped, and a trailing unterminated prompt is kept as a line of its own.
    EXPECT_EQ(ReplyCollector::lines("a\r\n\r\nb\n> "), (std::vector<std::string_view> { "a", "b", "> " }));
}

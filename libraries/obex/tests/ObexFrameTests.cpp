/*
 * Checks the header writers against bytes worked out by hand. ObexFrame's add and its typed
 * helpers, and OBEXAddBlock, which appends to a caller's buffer and advances an int length, are
 * run over one shared table, so both must write identical header bytes. A refused value must leave
 * the frame's size, the length and the buffer untouched. A frame built with OBEXAddBlock must also
 * read back through ObexHeaderWalk with the same ids and values.
 */
#include "libraries/obex/ObexAddBlock.h"
#include "libraries/obex/ObexFrame.h"
#include "libraries/obex/ObexHeaderWalk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivo;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(std::string_view text)
{
    // Copies the characters only. A string_view built with an explicit size keeps an embedded
    // zero, while a plain literal leaves out its terminator.
    return Bytes(text.begin(), text.end());
}

// One header, its value as a caller hands it over, and the bytes worked out by hand from the
// header encodings.
struct HeaderCase {
    const char* what;
    uint8_t id;
    // Passed to the writer as it is: the Type case carries a zero only because its 13 value bytes
    // include one, and its length comes to 3 + 13 = 0x10.
    Bytes value;
    // The whole header. For a counted header, the 2-byte length counts the id and itself: "abc"
    // gives 3 + 3 = 00 06.
    Bytes expected;
};

const std::vector<HeaderCase>& header_cases()
{
    // Built once and shared by every test that loops over it.
    static const std::vector<HeaderCase> cases = {
        { "Type with its zero", obex_type, bytes_of(std::string_view("text/x-vCard\0", 13)),
            { 0x42, 0x00, 0x10, 't', 'e', 'x', 't', '/', 'x', '-', 'v', 'C', 'a', 'r', 'd', 0x00 } },
        { "Name as Unicode", obex_name, { 0x00, 'p', 0x00, 'b', 0x00, 0x00 }, { 0x01, 0x00, 0x09, 0x00, 'p', 0x00, 'b', 0x00, 0x00 } },
        { "Body", obex_body, bytes_of("abc"), { 0x48, 0x00, 0x06, 'a', 'b', 'c' } },
        { "empty End of Body", obex_end_of_body, {}, { 0x49, 0x00, 0x03 } },
        { "Application Parameters", obex_application_parameters, { 0x00, 0x04, 0xFF, 0xFF, 0xFF, 0xFF },
            { 0x4C, 0x00, 0x09, 0x00, 0x04, 0xFF, 0xFF, 0xFF, 0xFF } },
        { "Length, four bytes as given", obex_length, { 0x00, 0x00, 0x04, 0xB0 }, { 0xC3, 0x00, 0x00, 0x04, 0xB0 } },
        { "Connection Id, four bytes as given", obex_connection_id, { 0x01, 0x02, 0x03, 0x04 }, { 0xCB, 0x01, 0x02, 0x03, 0x04 } },
        { "a one-byte header", 0x97, { 0x01 }, { 0x97, 0x01 } },
    };
    return cases;
}

} // namespace

TEST(ObexFrame, HeadersEqualTheBytesWorkedOutByHand)
{
    for (auto& item : header_cases()) {
        ObexFrame frame;
        // ASSERT stops the whole test at the first case the frame refuses, which keeps the EXPECT
        // below from comparing bytes that were never written.
        ASSERT_TRUE(frame.add(item.id, item.value)) << item.what;
        EXPECT_EQ(frame.bytes(), item.expected) << item.what;
    }
}

TEST(ObexFrame, AddBlockWritesTheSameHeadersAfterWhatTheFrameHolds)
{
    for (auto& item : header_cases()) {
        // The buffer already holds a 5-byte header, so the test can see the new header appended
        // after it and the old bytes left unchanged.
        BYTE buffer[64] = { 0xCB, 0, 0, 0, 7 };
        int length = 5;
        ASSERT_EQ(OBEXAddBlock(buffer, &length, item.id, item.value.data(), static_cast<int>(item.value.size())), DRV_OK) << item.what;
        ASSERT_EQ(length, static_cast<int>(5 + item.expected.size())) << item.what;
        EXPECT_EQ(Bytes(buffer, buffer + 5), Bytes({ 0xCB, 0, 0, 0, 7 })) << item.what;
        EXPECT_EQ(Bytes(buffer + 5, buffer + length), item.expected) << item.what;
    }
}

TEST(ObexFrame, TextsAndNumbersAreEncodedAsTheirHeadersCarryThem)
{
    ObexFrame frame;
    // The connect fields come out as 10 00 20 00: version 0x10, flags 0, then 0x2000 big-endian.
    frame.add_connect_fields(0x2000);
    frame.add(obex_target, bytes_of("SYNCML-SYNC"));
    // Each UTF-16 unit is written big-endian, followed by a zero unit: the two characters become
    // 00 DC 20 AC 00 00, with a length of 3 + 6 = 9.
    frame.add_unicode(obex_name, u"\u00DC\u20AC");
    // add_text appends a zero, so "x/y" becomes a 4-byte value with a length of 7.
    frame.add_text(obex_type, "x/y");
    // 1200 is 0x4B0, written as the four bytes 00 00 04 B0.
    frame.add_number(obex_length, 1200);
    frame.add_byte(0x97, 1);
    Bytes expected = { 0x10, 0x00, 0x20, 0x00, 0x46, 0x00, 0x0E, 'S', 'Y', 'N', 'C', 'M', 'L', '-', 'S', 'Y', 'N', 'C', 0x01, 0x00, 0x09, 0x00,
        0xDC, 0x20, 0xAC, 0x00, 0x00, 0x42, 0x00, 0x07, 'x', '/', 'y', 0x00, 0xC3, 0x00, 0x00, 0x04, 0xB0, 0x97, 0x01 };
    EXPECT_EQ(frame.bytes(), expected);
}

TEST(ObexFrame, ValuesThatDoNotFitTheirEncodingAreRefusedAndNothingIsAdded)
{
    struct Case {
        const char* what;
        uint8_t id;
        size_t size;
    };
    // A four-byte header takes exactly 4 value bytes, a one-byte header exactly 1, and a counted
    // header at most obex_max_counted_value.
    const Case cases[] = {
        { "four-byte header with three bytes", obex_length, 3 },
        { "four-byte header with five bytes", obex_connection_id, 5 },
        { "one-byte header with two bytes", 0x97, 2 },
        { "one-byte header with none", 0x97, 0 },
        { "counted header past its length field", obex_body, obex_max_counted_value + 1 },
    };
    for (auto& item : cases) {
        Bytes value(item.size, 0x55);
        ObexFrame frame;
        // A one-byte header goes in first, so after each refusal the frame must still be exactly
        // those 2 bytes.
        frame.add_byte(0x97, 1);
        EXPECT_FALSE(frame.add(item.id, value)) << item.what;
        EXPECT_EQ(frame.size(), 2u) << item.what;

        // The 0xEE filler shows any byte written at the starting length of 2.
        Bytes buffer(item.size + 16, 0xEE);
        int length = 2;
        EXPECT_EQ(OBEXAddBlock(buffer.data(), &length, item.id, value.data(), static_cast<int>(value.size())), DRV_BAD_ARGUMENT) << item.what;
        EXPECT_EQ(length, 2) << item.what;
        EXPECT_EQ(buffer[2], 0xEE) << item.what;
    }
    // The largest counted value still fits: its length field says 0xFFFF.
    ObexFrame largest;
    ASSERT_TRUE(largest.add(obex_body, Bytes(obex_max_counted_value, 1)));
    // Bytes 1 and 2 of the frame are the length field after the Body id.
    EXPECT_EQ(largest.bytes()[1], 0xFF);
    EXPECT_EQ(largest.bytes()[2], 0xFF);
}

TEST(ObexFrame, AddBlockRefusesMissingArguments)
{
    BYTE buffer[16] = {};
    BYTE data[4] = { 1, 2, 3, 4 };
    int length = 0;
    int negative = -1;
    // A null buffer, a null or negative length, a negative size, and null data with a nonzero size
    // are each refused, and the length stays 0.
    EXPECT_EQ(OBEXAddBlock(nullptr, &length, obex_body, data, 4), DRV_BAD_ARGUMENT);
    EXPECT_EQ(OBEXAddBlock(buffer, nullptr, obex_body, data, 4), DRV_BAD_ARGUMENT);
    EXPECT_EQ(OBEXAddBlock(buffer, &negative, obex_body, data, 4), DRV_BAD_ARGUMENT);
    EXPECT_EQ(OBEXAddBlock(buffer, &length, obex_body, data, -1), DRV_BAD_ARGUMENT);
    EXPECT_EQ(OBEXAddBlock(buffer, &length, obex_body, nullptr, 4), DRV_BAD_ARGUMENT);
    EXPECT_EQ(length, 0);
    // No data at all is an empty header.
    EXPECT_EQ(OBEXAddBlock(buffer, &length, obex_end_of_body, nullptr, 0), DRV_OK);
    EXPECT_EQ(length, 3);
}

TEST(ObexFrame, AFrameBuiltWithAddBlockReadsBackThroughTheWalk)
{
    // The first part of a package put: Connection Id, Type, Length and a Body.
    BYTE frame[128] = { 0xCB, 0x00, 0x00, 0x00, 0x2A };
    int length = 5;
    const char type[] = "application/vnd.syncml+wbxml";
    const BYTE total[] = { 0x00, 0x00, 0x01, 0x00 };
    const char body[] = "<SyncML/>";
    ASSERT_EQ(OBEXAddBlock(frame, &length, obex_type, type, sizeof(type)), DRV_OK);
    ASSERT_EQ(OBEXAddBlock(frame, &length, obex_length, total, 4), DRV_OK);
    ASSERT_EQ(OBEXAddBlock(frame, &length, obex_body, body, 9), DRV_OK);
    // 5 for the Connection Id, 3 + 29 for the Type (28 characters plus the zero that sizeof
    // counts), 5 for the Length and 3 + 9 for the Body.
    EXPECT_EQ(length, 5 + 32 + 5 + 12);

    ObexHeaderWalk walk(std::span<const uint8_t>(frame, static_cast<size_t>(length)));
    auto id = walk.next();
    ASSERT_TRUE(id);
    EXPECT_EQ(id->id, obex_connection_id);
    EXPECT_EQ(id->number(), 42u);
    auto mime = walk.next();
    ASSERT_TRUE(mime);
    // byte_text compares equal to the text without its zero, while value.size() still counts that
    // zero.
    EXPECT_EQ(mime->byte_text(), type);
    EXPECT_EQ(mime->value.size(), sizeof(type));
    auto announced = walk.next();
    ASSERT_TRUE(announced);
    // 00 00 01 00 reads as 256.
    EXPECT_EQ(announced->number(), 256u);
    auto data = walk.next();
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->value.begin(), data->value.end()), "<SyncML/>");
    // After the last header, next gives nothing without raising the malformed flag.
    EXPECT_FALSE(walk.next());
    EXPECT_FALSE(walk.malformed());
}

/*
 * Drives ObexHeaderWalk over hand-built header bytes. A table of walks lists, for each, the ids
 * expected before the walk ends and whether it ends malformed. Further checks cover the decoded
 * form of each value and find passing over unwanted ids. Every table case also checks that no
 * header reaches past the bytes and that a finished walk gives nothing more.
 */
#include "libraries/obex/ObexHeaderWalk.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kivo;

namespace {

using Bytes = std::vector<uint8_t>;

struct WalkCase {
    const char* what;
    Bytes headers;
    // The ids the walk gives, and whether it then stops at a malformed header.
    Bytes ids;
    bool malformed;
};

} // namespace

TEST(ObexHeaderWalk, StepsOverEachHeaderByItsEncodingAndStopsAtOneThatDoesNotFit)
{
    // "a length past the reply" claims 0x10 = 16 bytes where only 5 exist. In the last case, 42 00
    // 04 'a' is a whole 4-byte Type, then 49 00 01 declares a length below 3.
    const WalkCase cases[] = {
        { "no headers", {}, {}, false },
        // Read as counted headers, the Connection Id's 00 03 and the one-byte header's value would
        // send the walk astray.
        { "one- and four-byte headers stepped over by their size", { 0x97, 0x00, 0xCB, 0x00, 0x03, 0x00, 0x00, 0x48, 0x00, 0x04, 'x' },
            { 0x97, 0xCB, 0x48 }, false },
        { "a Count and a Length before the Body", { 0xC0, 0x00, 0x00, 0x00, 0x01, 0xC3, 0x00, 0x00, 0x00, 0x09, 0x49, 0x00, 0x03 },
            { 0xC0, 0xC3, 0x49 }, false },
        { "a length of 0, which would walk on the spot", { 0x48, 0x00, 0x00, 0x49, 0x00, 0x03 }, {}, true },
        { "a length below the 3 header bytes", { 0x42, 0x00, 0x02, 0x00 }, {}, true },
        { "a length past the reply", { 0x42, 0x00, 0x10, 'a', 0x00 }, {}, true },
        { "a counted header cut in its length field", { 0x48, 0x00 }, {}, true },
        { "a four-byte header cut short", { 0xCB, 0x00, 0x00, 0x01 }, {}, true },
        { "a one-byte header without its byte", { 0x97 }, {}, true },
        { "good headers before a bad one", { 0x42, 0x00, 0x04, 'a', 0x49, 0x00, 0x01 }, { 0x42 }, true },
    };
    for (auto& item : cases) {
        ObexHeaderWalk walk(item.headers);
        Bytes ids;
        while (auto header = walk.next()) {
            ids.push_back(header->id);
            // Whatever the case, offset plus size must stay within the bytes given.
            ASSERT_LE(header->offset + header->size, item.headers.size()) << item.what;
        }
        EXPECT_EQ(ids, item.ids) << item.what;
        EXPECT_EQ(walk.malformed(), item.malformed) << item.what;
        // A walk that has stopped stays stopped.
        EXPECT_FALSE(walk.next()) << item.what;
    }
}

TEST(ObexHeaderWalk, GivesEachValueInItsForm)
{
    // The Connection Id 00 00 01 2C is 300. The Name is 'p' and U+4E2D with a zero unit, the Type
    // "xy" with its zero, and 97 05 is 5. The Body begins at 5 + 9 + 6 + 2 = 22 and fills the last
    // 5 bytes.
    const Bytes headers = { 0xCB, 0x00, 0x00, 0x01, 0x2C, 0x01, 0x00, 0x09, 0x00, 'p', 0x4E, 0x2D, 0x00, 0x00, 0x42, 0x00, 0x06, 'x', 'y', 0x00,
        0x97, 0x05, 0x48, 0x00, 0x05, 0x01, 0x02 };
    ObexHeaderWalk walk(headers);
    auto id = walk.next();
    auto name = walk.next();
    auto type = walk.next();
    auto one = walk.next();
    auto body = walk.next();
    ASSERT_TRUE(id && name && type && one && body);
    EXPECT_EQ(id->number(), 300u);
    EXPECT_EQ(name->unicode_text(), u"p\u4E2D");
    EXPECT_EQ(type->byte_text(), "xy");
    EXPECT_EQ(one->number(), 5u);
    EXPECT_EQ(body->value.size(), 2u);
    EXPECT_EQ(body->offset, 22u);
    EXPECT_EQ(body->size, 5u);
    // After the last header, the position equals the byte count.
    EXPECT_EQ(walk.position(), headers.size());
}

TEST(ObexHeaderWalk, FindPassesOverOtherHeadersToTheOnesAsked)
{
    const Bytes headers = { 0xCB, 0x00, 0x00, 0x00, 0x01, 0x42, 0x00, 0x04, 'x', 0x49, 0x00, 0x05, 'a', 'b', 0x48, 0x00, 0x04, 'c' };
    ObexHeaderWalk walk(headers);
    // End-of-Body comes first in the bytes, so the first find returns it even though obex_body is
    // listed first.
    auto body = walk.find({ obex_body, obex_end_of_body });
    ASSERT_TRUE(body);
    EXPECT_EQ(body->id, obex_end_of_body);
    body = walk.find({ obex_body, obex_end_of_body });
    ASSERT_TRUE(body);
    EXPECT_EQ(body->id, obex_body);
    // With no Body left, find runs to the end and returns nothing, and the malformed flag is not
    // raised.
    EXPECT_FALSE(walk.find({ obex_body }));
    EXPECT_FALSE(walk.malformed());

    // A Type with length 0 stops the walk before the Body is reached.
    const Bytes broken = { 0x42, 0x00, 0x00, 0x48, 0x00, 0x04, 'c' };
    ObexHeaderWalk stopped(broken);
    EXPECT_FALSE(stopped.find({ obex_body }));
    EXPECT_TRUE(stopped.malformed());
}

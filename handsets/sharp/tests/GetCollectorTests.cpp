/*
 * Checks CObexGetCollector, which takes one OBEX reply at a time by its response code and header
 * bytes and appends only Body and End-of-Body content to a buffer of fixed capacity. Replies go
 * through Take in order, and Final tells whether the reply ended the object. Data and Size read
 * what was gathered, and Reset empties it for the next object.
 */
#include "handsets/sharp/CObexGetCollector.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

// Views the string's bytes without copying, so the string must outlive the span; each call here
// uses it within one Take.
std::span<const BYTE> bytes(const std::string& text)
{
    return { reinterpret_cast<const BYTE*>(text.data()), text.size() };
}

std::string data_of(const CObexGetCollector& get)
{
    return { reinterpret_cast<const char*>(get.Data()), get.Size() };
}

} // namespace

TEST(GetCollector, RepliesGiveTheirResultAndAppendExactlyTheBodysBytes)
{
    struct Case {
        const char* what;
        BYTE code;
        std::string headers;
        int result;
        std::string data;
        bool final;
    };
    // Each length counts the three-byte header prefix: \x48\x00\x06 carries 6 − 3 = 3 bytes,
    // "abc". The two high bits of a header id give its size, so 0xC3 is skipped as four fixed
    // bytes, 0x97 as one and 0x01 by its length. A length below 3, a header running past the
    // reply, or one cut short gives DRV_UNKNOWN_RESPONSE. Continue (0x90) needs a body; Success
    // (0xA0) does not, but an empty End-of-Body alone gives DRV_EMPTY.
    const Case cases[] = {
        { "a body", 0x90, "\x48\x00\x06"
                          "abc"s,
            DRV_OK, "abc", false },
        { "headers before the body are skipped by their class",
            0x90, "\xC3\x00\x00\x00\x09"
                  "\x01\x00\x05\x00\x41"
                  "\x97\x01"
                  "\x48\x00\x05"
                  "hi"s,
            DRV_OK, "hi", false },
        { "headers after the body are not data", 0x90, "\x48\x00\x05"
                                                       "hi"
                                                       "\x05\x00\x05\x00\x41"s,
            DRV_OK, "hi", false },
        { "an empty body", 0x90, "\x48\x00\x03"s, DRV_OK, "", false },
        { "Continue without a body", 0x90, "\x01\x00\x05\x00\x41"s, DRV_UNKNOWN_RESPONSE, "", false },
        { "Continue without headers", 0x90, "", DRV_UNKNOWN_RESPONSE, "", false },
        { "the final part", 0xA0, "\x05\x00\x03"
                                  "\x49\x00\x06"
                                  "end"s,
            DRV_OK, "end", true },
        { "Success without a body", 0xA0, "\x44\x00\x05\x00\x41"s, DRV_OK, "", true },
        { "an empty End-of-Body at the end", 0xA0, "\x49\x00\x03"s, DRV_EMPTY, "", true },
        { "a length below 3", 0xA0, "\x42\x00\x02\x49\x00\x04x"s, DRV_UNKNOWN_RESPONSE, "", true },
        { "a header past the reply", 0x90, "\x48\x00\x09"
                                           "abc"s,
            DRV_UNKNOWN_RESPONSE, "", false },
        { "a length cut short", 0x90, "\x48\x00"s, DRV_UNKNOWN_RESPONSE, "", false },
        { "a four-byte header cut short", 0x90, "\xC3\x00\x00"s, DRV_UNKNOWN_RESPONSE, "", false },
        { "Bad Request", 0xC0, "", DRV_NOT_SUPPORTED, "", false },
        { "Not Found", 0xC4, "", DRV_UNKNOWN_RESPONSE, "", false },
    };
    for (auto& c : cases) {
        CObexGetCollector get { 64 };
        EXPECT_EQ(get.Take(c.code, bytes(c.headers)), c.result) << c.what;
        EXPECT_EQ(data_of(get), c.data) << c.what;
        EXPECT_EQ(get.Final(), c.final) << c.what;
        // The data is always followed by two zero bytes.
        EXPECT_EQ(get.Data()[get.Size()], 0) << c.what;
        EXPECT_EQ(get.Data()[get.Size() + 1], 0) << c.what;
    }
}

TEST(GetCollector, PartsAccumulateUntilAResetStartsTheNextObject)
{
    CObexGetCollector get { 64 };
    EXPECT_EQ(get.Take(0x90, bytes("\x48\x00\x06"
                                   "MOD"s)),
        DRV_OK);
    EXPECT_EQ(get.Take(0x90, bytes("\x48\x00\x04:"s)), DRV_OK);
    // The parts bring 3 + 1 + 10 bytes. Only the Success code turns Final true, and Reset turns it
    // false again with an empty, zero-terminated buffer.
    EXPECT_EQ(get.Take(0xA0, bytes("\x49\x00\x0D"
                                   "GX5 Series"s)),
        DRV_OK);
    EXPECT_EQ(data_of(get), "MOD:GX5 Series");
    EXPECT_TRUE(get.Final());
    get.Reset();
    EXPECT_FALSE(get.Final());
    EXPECT_EQ(get.Size(), 0u);
    EXPECT_EQ(get.Data()[0], 0);
}

TEST(GetCollector, AnObjectPastItsLimitGivesFullAndKeepsWhatCame)
{
    CObexGetCollector get { 8 };
    // With a capacity of 8 the first body brings 5 bytes. The next 4 would make 9, so Take gives
    // DRV_FULL and appends none of them. The final 3 make exactly 8 and fit.
    EXPECT_EQ(get.Take(0x90, bytes("\x48\x00\x08"
                                   "12345"s)),
        DRV_OK);
    EXPECT_EQ(get.Take(0x90, bytes("\x48\x00\x07"
                                   "6789"s)),
        DRV_FULL);
    EXPECT_EQ(data_of(get), "12345");
    EXPECT_EQ(get.Take(0xA0, bytes("\x49\x00\x06"
                                   "678"s)),
        DRV_OK);
    EXPECT_EQ(data_of(get), "12345678");
}

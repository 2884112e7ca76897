#include "libraries/phonedriver/PhoneDriver.h"

#include "platform/kernel/tests/TestDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

class PhoneDriverTest : public ::testing::Test {
protected:
    std::unique_ptr<Device> device = make_test_device();
};

ReplyMessage reply_of(DWORD token, int length)
{
    ReplyMessage reply {};
    reply.length = length;
    reply.buffer = token;
    return reply;
}

} // namespace

TEST_F(PhoneDriverTest, TheObexTableListsEveryFinalResponseCodeInOrderAndNothingElse)
{
    const std::vector<BYTE> codes { 0x90, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xE0, 0xE1 };
    ReplyTable table = MakeObexReplyTable();
    ASSERT_EQ(table.count, 39);
    for (size_t i = 0; i < codes.size(); ++i) {
        auto& entry = table.entries[i];
        EXPECT_EQ(static_cast<BYTE>(entry.type[0]), codes[i]) << i;
        EXPECT_EQ(std::string(entry.type + 1, sizeof(entry.type) - 1), std::string(19, '\0')) << i;
        EXPECT_EQ(entry.subtype, 0);
        EXPECT_EQ(entry.flag, 0);
    }
}

TEST_F(PhoneDriverTest, AnAtTableKeepsTheWordsInOrderNulPaddedAndCut)
{
    ReplyTable table = MakeAtReplyTable({ "AT\r", "AT+DDLW", "OK", "a word longer than nineteen bytes" });
    ASSERT_EQ(table.count, 4);
    // Each word's whole field: the word, then zero bytes to its end.
    const char first[20] = "AT\r";
    const char cut[20] = "a word longer than ";
    EXPECT_EQ(std::string_view(table.entries[0].type, 20), std::string_view(first, 20));
    EXPECT_STREQ(table.entries[1].type, "AT+DDLW");
    EXPECT_STREQ(table.entries[2].type, "OK");
    EXPECT_EQ(std::string_view(table.entries[3].type, 20), std::string_view(cut, 20));
    // The room after the last entry stays empty.
    EXPECT_EQ(table.entries[4].type[0], 0);
}

TEST_F(PhoneDriverTest, AReplyReadsNoFurtherThanItsLengthOrItsBlockAndNothingOnceRevoked)
{
    std::string text = "AT+CGMM\r\r\nGXT300\r\n\r\nOK\r\n";
    DWORD token = issue_block_token(text.data(), text.size());
    ASSERT_NE(token, 0u);
    EXPECT_EQ(ReplyText(reply_of(token, static_cast<int>(text.size()))), text);
    EXPECT_EQ(ReplyText(reply_of(token, 7)), "AT+CGMM");
    // A length past the block reads the block only.
    EXPECT_EQ(ReplyBytes(reply_of(token, 4096)).size(), text.size());
    EXPECT_TRUE(ReplyBytes(reply_of(token, 0)).empty());
    EXPECT_TRUE(ReplyBytes(reply_of(token, -5)).empty());
    revoke_block_token(token);
    EXPECT_TRUE(ReplyBytes(reply_of(token, static_cast<int>(text.size()))).empty());
    // A token never issued reads as nothing too.
    EXPECT_TRUE(ReplyBytes(reply_of(0x7FFF'FFF0, 4)).empty());
}

TEST_F(PhoneDriverTest, ALogContextNamesTheModuleOfItsRecordOnly)
{
    LogContextRecord record {};
    std::memcpy(record.module, "Sharp", 5);
    DWORD token = issue_block_token(&record, sizeof(record));
    EXPECT_EQ(LogContextModule(static_cast<int>(token)), "Sharp");
    // A module name that fills the record has no zero: it is read within the record.
    std::memset(record.module, 'x', sizeof(record.module));
    EXPECT_EQ(LogContextModule(static_cast<int>(token)), std::string(32, 'x'));
    // A block smaller than the record, or a context the manager never issued, names nothing.
    char small[8] = "Jexa";
    DWORD small_token = issue_block_token(small, sizeof(small));
    EXPECT_EQ(LogContextModule(static_cast<int>(small_token)), "");
    EXPECT_EQ(LogContextModule(12345), "");
}

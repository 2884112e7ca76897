// The messages of a phone without a handset module come over its link's message commands (27.005
// in PDU mode), long ones joined, and a message deleted goes from each of its places.
#include "libraries/zolmanager/tests/ManagerFixture.h"

#include "libraries/phonedriver/PhoneDriver.h"
#include "platform/include/kernel/WideText.h"

#include <algorithm>

using namespace kivo;
using namespace kivo::test;

namespace {

std::u16string long_text()
{
    std::u16string text;
    for (int i = 0; text.size() < 340; ++i)
        text += u"line " + to_utf16(std::to_string(i)) + u" of the long one; ";
    return text;
}

// A short message received, one sent, a long one received (three parts, at 5 to 7) and one unread.
std::vector<PhoneSms> stored_messages()
{
    return {
        { true, 1, { 2026, 11, 30, 8, 15, 0 }, u"10086", u"Top-up done" },
        { false, 2, { 2026, 11, 30, 9, 0, 5 }, u"+8613912345678", u"On my way" },
        { true, 5, { 2026, 12, 1, 18, 30, 45 }, u"0911000001", long_text() },
        { true, 9, { 2026, 12, 2, 7, 0, 0 }, u"Varda", u"Unread news", true },
    };
}

std::string sent_text(const ZolFrame& frame)
{
    return std::string(frame.sent.begin(), frame.sent.end());
}

} // namespace

class LinkMessagesTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        auto data = *phones().phone(dana);
        data.messages = stored_messages();
        ASSERT_EQ(phones().set_data(dana, data), PhoneError::None);
        ASSERT_TRUE(phones().phone(dana)->module.empty());
        progress_seen.clear();
        stop_at = 0;
    }

    void TearDown() override { progress_seen.clear(); }

    std::vector<std::string> at_lines_sent()
    {
        std::vector<std::string> lines;
        for (auto& frame : record().frames()) {
            if (frame.type == FRAME_AT && !frame.sent.empty())
                lines.push_back(sent_text(frame));
        }
        return lines;
    }

    static ZOL_DeleteSMS_t delete_entry(Manager& manager)
    {
        return reinterpret_cast<ZOL_DeleteSMS_t>(GetProcAddress(manager.module, u"ZOL_DeleteSMS"));
    }
};

TEST_F(LinkMessagesTest, MessagesComeOverTheLinkWithALongOneJoinedAndItsPlacesKept)
{
    std::vector<SmsRecord> got;
    run([&](Manager& manager) {
        connect(manager);
        SmsRecord* messages = nullptr;
        int count = 0;
        ASSERT_EQ(manager.GetSMSs(&messages, &count, nullptr, on_progress), MANAGER_OK);
        got.assign(messages, messages + count);
        manager.ReleaseMemory(messages);
    });
    auto lines = at_lines_sent();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "AT+CMGF=0\r"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "AT+CMGL=4\r"), lines.end());
    ASSERT_EQ(got.size(), 4u);
    struct Expected {
        int location;
        std::vector<BYTE> more;
        const char16_t* date;
        int received, store;
    };
    // By place on the phone; the sent message, kept as an SMS-SUBMIT, carries no time.
    const Expected expected[] = {
        { 1, {}, u"2026-11-30 08:15:00", 1, 1 },
        { 2, {}, u"", 0, 2 },
        { 5, { 6, 7 }, u"2026-12-01 18:30:45", 1, 1 },
        { 9, {}, u"2026-12-02 07:00:00", 1, 1 },
    };
    auto stored = stored_messages();
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].location, expected[i].location);
        std::vector<BYTE> more(got[i].moreLocations, got[i].moreLocations + expected[i].more.size() + 1);
        auto wanted = expected[i].more;
        wanted.push_back(0);
        EXPECT_EQ(more, wanted);
        EXPECT_EQ(ReadRecordText(got[i].text), stored[i].text);
        EXPECT_EQ(ReadRecordText(got[i].number), stored[i].number);
        EXPECT_EQ(ReadRecordText(got[i].date), expected[i].date);
        EXPECT_EQ(got[i].received, expected[i].received);
        EXPECT_EQ(got[i].store, expected[i].store);
    }
    // One report per message, then the end.
    ASSERT_EQ(progress_seen.size(), 5u);
    EXPECT_EQ(progress_seen.back().final, 1);
    EXPECT_EQ(progress_seen.back().value, MANAGER_OK);
    // Listing them read the unread one on the phone, as the listing of a real phone does.
    EXPECT_FALSE(phones().phone(dana)->messages[3].unread);
}

TEST_F(LinkMessagesTest, ALongMessageIsDeletedWholeAndAPlaceGoneIsRefused)
{
    run([&](Manager& manager) {
        connect(manager);
        SmsRecord* messages = nullptr;
        int count = 0;
        ASSERT_EQ(manager.GetSMSs(&messages, &count, nullptr, nullptr), MANAGER_OK);
        ASSERT_EQ(count, 4);
        SmsRecord long_one = messages[2];
        manager.ReleaseMemory(messages);
        auto remove = delete_entry(manager);
        ASSERT_NE(remove, nullptr);
        EXPECT_EQ(remove(&long_one), MANAGER_OK);
        // Every part went: the phone lists what is left, and the long one is not among it.
        auto left = phones().phone(dana)->messages;
        EXPECT_EQ(left.size(), 3u);
        EXPECT_TRUE(std::none_of(left.begin(), left.end(), [](const PhoneSms& message) { return message.location == 5; }));
        // Deleting it again meets an empty place: the phone's "+CMS ERROR: 321" is a refusal.
        EXPECT_EQ(remove(&long_one), ZOL_REQUEST_REFUSED);
        EXPECT_EQ(remove(nullptr), ZOL_BAD_ARGUMENT);
    });
    auto lines = at_lines_sent();
    for (const char* line : { "AT+CMGD=5\r", "AT+CMGD=6\r", "AT+CMGD=7\r" })
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

TEST_F(LinkMessagesTest, AnErrorOrALinkLostDuringTheListingIsReportedAndNothingHandedOut)
{
    struct Case {
        const char* what;
        std::u16string reply; // the phone's answer to AT+CMGF=0; empty: it goes out of range instead
        int code;
    };
    const Case cases[] = {
        { "no PDU mode", u"+CMS ERROR: 302", ZOL_NOT_SUPPORTED },
        { "an error the table lacks", u"+CMS ERROR: 500", ZOL_HANDSET_ERROR },
        { "plain ERROR", u"ERROR", ZOL_HANDSET_ERROR },
        { "the link lost", u"", MANAGER_NOT_CONNECTED },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        progress_seen.clear();
        int result = 0;
        SmsRecord* messages = reinterpret_cast<SmsRecord*>(1);
        int count = -1;
        run([&](Manager& manager) {
            connect(manager);
            if (!c.reply.empty()) {
                phones().set_scripted_reply(dana, c.reply);
            } else {
                HANDLE mover = lose_phone_in_a_second();
                CloseHandle(mover);
            }
            result = manager.GetSMSs(&messages, &count, nullptr, on_progress);
            manager.DisconnectMobile();
        });
        EXPECT_EQ(result, c.code);
        EXPECT_EQ(messages, nullptr);
        EXPECT_EQ(count, 0);
        ASSERT_EQ(progress_seen.size(), 1u);
        EXPECT_EQ(progress_seen[0].final, 1);
        EXPECT_EQ(progress_seen[0].value, c.code);
        phones().set_in_range(dana, true);
        phones().speak(dana);
    }
}

#include "world/phones/PhoneTextForm.h"
#include "world/phones/SimulatedPhones.h"
#include "world/phones/data/HandsetModels.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// A phone whose texts hold everything the form must escape or carry: tabs, line breaks,
// backslashes, Chinese, and an empty name field.
PhoneData awkward_phone()
{
    PhoneData phone = SimulatedPhones::default_phones().front();
    phone.identity.name = u"Tab\there\\and\r\nbreak";
    phone.contacts.push_back({ 7, "ME\t12", { { 17, u"" }, { 2, u"\\\\server" }, { 99, u"line one\nline two" } } });
    phone.messages.push_back({ false, 9, { 2026, 1, 2, 3, 4, 5 }, u"+886 2", u"多行\n短信\t!" });
    // A long message of three parts, unread, whose first and last places were deleted.
    phone.messages.push_back({ true, 12, { 2026, 1, 2, 3, 4, 5 }, u"10086", std::u16string(400, u'x'), true, { 1, 3 } });
    phone.message_reference = 255;
    phone.functions[4] = 0x7F;
    phone.paired = false;
    phone.pin = u"0000";
    // File names are the phone's own, whatever they hold, up to a record's 400 units; a file may be
    // listed without its size.
    const PhoneTime time { 2026, 1, 2, 3, 4, 5 };
    for (const std::u16string& name : std::initializer_list<std::u16string> { u"..", u".", u"a\\b", u"x:y", u"\"q\" <*>|?", std::u16string(phone_max_file_name_chars, u'n') })
        EXPECT_TRUE(phone.add_file({ u"/odd/" + name, false, 10, time }));
    EXPECT_TRUE(phone.add_file({ u"/odd/unsized.bin", false, 2048, time, false }));
    return phone;
}

} // namespace

TEST(PhoneTextForm, WhatIsWrittenReadsBackTheSame)
{
    std::vector<PhoneData> phones { SimulatedPhones::default_phones().front(), SimulatedPhones::default_phones().back(), awkward_phone() };
    // Every known handset model: SIM entries, events, to-dos, numeric and date fields, file types.
    for (auto& model : HandsetModels::known_models())
        phones.push_back(*HandsetModels::phone_of({ u"Known", 0x0017E3000001ull, model, {}, u"1" }));
    for (auto& phone : phones) {
        PhoneData read;
        bool has_address = false;
        EXPECT_EQ(PhoneTextForm::read(PhoneTextForm::write(phone), read, &has_address), 0u);
        EXPECT_TRUE(has_address);
        EXPECT_EQ(read, phone);
    }
}

TEST(PhoneTextForm, ReadsCrLfLinesAndIgnoresCommentsAndBlankLines)
{
    PhoneData phone;
    std::string text = "# hand-written\r\n\r\nname\tKit\r\naddress\t00000000ABCD\r\npaired\tyes\r\ncall\tMC\t2026-05-06 07:08:09\t123\tBo\r\n";
    EXPECT_EQ(PhoneTextForm::read(text, phone), 0u);
    EXPECT_EQ(phone.identity.name, u"Kit");
    EXPECT_EQ(phone.identity.address, 0xABCDu);
    EXPECT_TRUE(phone.paired);
    EXPECT_EQ(phone.pin, u"6158");
    ASSERT_EQ(phone.calls.size(), 1u);
    EXPECT_EQ(phone.calls[0], (CallLogEntry { CallList::Missed, { 2026, 5, 6, 7, 8, 9 }, u"123", u"Bo" }));
}

TEST(PhoneTextForm, DamagedLinesAreSkippedAndCountedAndTheRestKept)
{
    const std::string good = PhoneTextForm::write(SimulatedPhones::default_phones().front());
    PhoneData expected;
    ASSERT_EQ(PhoneTextForm::read(good, expected), 0u);
    const std::string_view damaged[] = {
        "ringtone\tloud",       // unknown record
        "name\tSecond name",    // identity given twice
        "address\t001A2B3C4D5", // eleven digits
        "paired\tmaybe",
        "functions\t0101",                    // not 24 bytes
        "pin\t",                              // empty PIN
        "contact\t1\tSM9\t17Ann",             // field without its type
        "contact\tone\tSM9\t17=Ann",          // memory type not a number
        "contact\t1\tSM9\t17=Ann\\q",         // unknown escape
        "call\tXX\t2026-01-01 00:00:00\t1\t", // no such list
        "call\tRC\t2026-13-01 00:00:00\t1\t", // month 13
        "call\tRC\t2026-01-01 00:00:00\t1",   // a field short
        "sms\tdraft\t1\t2026-01-01 00:00:00\t1\thi",
        "sms\tin\t1\t2026-01-01 00:00:00\t12345678901234567890123456789012345678901\thi", // 41-digit number
        "file\t/Pictures/harbour.jpg\t1\t2026-01-01 00:00:00",                            // path taken
        "file\t/Pictures/harbour.jpg/inner\t1\t2026-01-01 00:00:00",                      // below a file
        "file\t/Pictures//x\t1\t2026-01-01 00:00:00",                                     // an empty name
        "file\t/Pictures/odd\t1\t2026-01-01 00:00:00\tsized",                             // not "nosize"
        "file\trelative\t1\t2026-01-01 00:00:00",
        "file\t/big\t-1\t2026-01-01 00:00:00",
        "file\t/huge\t999999999\t2026-01-01 00:00:00",
        "folder\t/Video\t2026-01-01 00:00:00",               // exists already
        "sms\tin\t1\t2026-01-01 00:00:00\t1\t\xC3\x28",      // not UTF-8
        "sms\tin\t1\t2026-01-01 00:00:00\t1\thi\tdeleted=1", // every part of a whole message
        "sms\tsent\t1\t2026-01-01 00:00:00\t1\thi\tunread",  // a sent message is never unread
        "sms\tin\t1\t2026-01-01 00:00:00\t1\thi\tread",      // no such word
    };
    for (auto line : damaged) {
        SCOPED_TRACE(std::string(line));
        PhoneData phone;
        EXPECT_EQ(PhoneTextForm::read(good + std::string(line) + "\n", phone), 1u);
        EXPECT_EQ(phone, expected);
    }
    std::string contact_too_long = "contact\t1\tSM9";
    for (int i = 0; i < 27; ++i)
        contact_too_long += "\t2=1";
    PhoneData phone;
    EXPECT_EQ(PhoneTextForm::read(good + contact_too_long + "\n", phone), 1u);
    EXPECT_EQ(phone.contacts.size(), expected.contacts.size());
    // The deleted parts of a long message (three parts): ascending, each one it has, not all.
    const std::string long_text(400, 'x');
    for (std::string_view parts : { "0", "4", "2,1", "1,1", "1,2,3", "1,", "", "a" }) {
        SCOPED_TRACE(std::string(parts));
        PhoneData skipped;
        std::string line = "sms\tin\t20\t2026-01-01 00:00:00\t1\t" + long_text + "\tdeleted=" + std::string(parts) + "\n";
        EXPECT_EQ(PhoneTextForm::read(good + line, skipped), 1u);
        EXPECT_EQ(skipped, expected);
    }
}

TEST(PhoneTextForm, TheHandsetRecordsRefuseWhatTheyCannotHold)
{
    const std::string_view damaged[] = {
        "sim\t0\t1\tOffice",                                             // index 0
        "sim\t251\t1\tOffice",                                           // past the SIM
        "sim\t1\t1",                                                     // a field short
        "event\t\t2026-01-01 00:00:00\t2026-01-01 01:00:00\t-\t\tx",     // no id
        "event\t7\t2026-01-01 00:00:00\t2026-01-01 01:00:00\tsoon\t\tx", // alarm neither time nor -
        "todo\t8\t-\t5\topen\tx",                                        // priority 5
        "todo\t8\t-\t1\tmaybe\tx",                                       // neither done nor open
        "contact\t1\tSM9\t14#three",                                     // a number field without a number
        "contact\t1\tSM9\t13@2026-13-01 00:00:00",                       // a date field without a date
        "file\t/a.jpg\t1\t2026-01-01 00:00:00\ttype=",                   // an empty type
        "file\t/a.jpg\t1\t2026-01-01 00:00:00\tregno=-1",
        "file\t/a.jpg\t1\t2026-01-01 00:00:00\tregno=1\tregno=2", // a word twice
        "file\t/a.jpg\t2\t2026-01-01 00:00:00\tbytes=YQ==",       // one byte for a size of two
        "file\t/a.jpg\t1\t2026-01-01 00:00:00\tbytes=YQ",         // Base64 cut short
        "file\t/a.jpg\t1\t2026-01-01 00:00:00\ttitle=",           // an empty title
        "folder\t/a\t2026-01-01 00:00:00\tcode=1",                // a folder holds only its number
        "features\t19,17",                                        // not ascending
        "features\t64",                                           // past the record's 64 bytes
        "charsets\t",                                             // none at all
        "charsets\tUCS2,\"GSM\"",                                 // a quote in a name
        "link\t-1\t115200",
        "link\t20\t10",           // slower than any serial link
        "obex-targets\tTELEPORT", // not a service the phones know
        "module\t"
        "0123456789012345678901234567890123", // longer than the record's field
    };
    for (auto line : damaged) {
        SCOPED_TRACE(std::string(line));
        PhoneData phone;
        EXPECT_EQ(PhoneTextForm::read(std::string(line) + "\n", phone), 1u);
        EXPECT_EQ(phone, PhoneData {});
    }
    // What they can hold reads.
    PhoneData phone;
    EXPECT_EQ(PhoneTextForm::read("contact\t1\t4\t14#3\t13@1988-04-17 00:00:00\t15=#@=\nfeatures\t17,19\nobex-targets\t\n", phone), 0u);
    ASSERT_EQ(phone.contacts.size(), 1u);
    auto& fields = phone.contacts[0].fields;
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].value, 3);
    EXPECT_EQ(fields[1].date, (PhoneTime { 1988, 4, 17, 0, 0, 0 }));
    // The first mark decides: a text may hold the others.
    EXPECT_EQ(fields[2].text, u"#@=");
    EXPECT_FALSE(fields[2].value);
    EXPECT_EQ(phone.features, (std::vector<int> { 17, 19 }));
    EXPECT_TRUE(phone.obex_targets.empty());
    // An LG handset's folder number, and a file with its type code, shown name and given bytes.
    PhoneData lg;
    EXPECT_EQ(PhoneTextForm::read("folder\t/5\t2026-01-01 00:00:00\tregno=5\nfile\t/5/a.jpg\t3\t2026-01-01 00:00:00\tcode=8\ttitle=照片\tbytes=YWJj\n", lg), 0u);
    ASSERT_EQ(lg.files.size(), 2u);
    EXPECT_EQ(lg.files[0].regno, 5);
    EXPECT_EQ(lg.files[1].type_code, 8);
    EXPECT_EQ(lg.files[1].title, u"照片");
    EXPECT_EQ(phone_file_content(lg.files[1]), (std::vector<uint8_t> { 'a', 'b', 'c' }));
}

TEST(PhoneTextForm, FilesBringTheFoldersAboveThem)
{
    PhoneData phone;
    EXPECT_EQ(PhoneTextForm::read("file\t/a/b/c.txt\t5\t2026-01-01 00:00:00\n", phone), 0u);
    ASSERT_EQ(phone.files.size(), 3u);
    EXPECT_TRUE(phone.files[0].folder);
    EXPECT_EQ(phone.files[0].path, u"/a");
    EXPECT_EQ(phone.files[1].path, u"/a/b");
    EXPECT_EQ(phone.files[2].name(), u"c.txt");
    EXPECT_EQ(phone.files[2].parent(), u"/a/b");
    EXPECT_EQ(phone_file_content(phone.files[2]).size(), 5u);
    EXPECT_EQ(phone_file_content(phone.files[2]), phone_file_content(phone.files[2]));
}

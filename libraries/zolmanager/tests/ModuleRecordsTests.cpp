#include "libraries/zolmanager/ModuleRecords.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// Text as a module writes it: the high byte of each unit first.
template<size_t N>
void write_module_text(WCHAR (&field)[N], std::u16string_view text)
{
    std::fill(field, field + N, u'\0');
    for (size_t i = 0; i < text.size() && i < N; ++i)
        field[i] = static_cast<WCHAR>(text[i] << 8 | text[i] >> 8);
}

} // namespace

TEST(ModuleRecords, TextsTurnToHostOrderAndBackWhileNumbersAndDatesStay)
{
    PhonebookEntry entry {};
    entry.fieldCount = 3;
    entry.fields[0].type = PHONEBOOK_FIELD_OTHER_NAME;
    write_module_text(entry.fields[0].text, u"王小明 Wu");
    entry.fields[1].type = 14; // a group: a number after the text's room
    SetFieldValue(entry.fields[1], 0x01020304);
    entry.fields[2].type = PHONEBOOK_FIELD_DATETIME;
    PhoneDateTime born { 32, 0, 0, 0, 17, 4, 1988 };
    std::memcpy(reinterpret_cast<BYTE*>(entry.fields[2].text) + PHONEBOOK_DATETIME_OFFSET, &born, sizeof(born));
    // A field past the count is not the entry's and is left alone.
    write_module_text(entry.fields[3].text, u"left");
    PhonebookEntry module = entry;

    ModuleRecords::turn(entry);
    EXPECT_EQ(ReadRecordText(entry.fields[0].text), u"王小明 Wu");
    EXPECT_EQ(GetFieldValue(entry.fields[1]), 0x01020304);
    EXPECT_EQ(std::memcmp(&entry.fields[2], &module.fields[2], sizeof(PhonebookField)), 0);
    EXPECT_EQ(std::memcmp(&entry.fields[3], &module.fields[3], sizeof(PhonebookField)), 0);
    ModuleRecords::turn(entry);
    EXPECT_EQ(std::memcmp(&entry, &module, sizeof(entry)), 0);

    // A count out of bounds turns no more than the record holds.
    entry.fieldCount = 1000;
    ModuleRecords::turn(entry);
    EXPECT_EQ(ReadRecordText(entry.fields[0].text), u"王小明 Wu");
}

TEST(ModuleRecords, AFileNameThatFillsItsFieldTurnsWithinIt)
{
    FileEntry file {};
    write_module_text(file.name, std::u16string(400, u'n'));
    write_module_text(file.id, u"/Pictures/a.jpg");
    ModuleRecords::turn(file);
    EXPECT_EQ(std::u16string(file.name, 400), std::u16string(400, u'n'));
    EXPECT_EQ(ReadRecordText(file.id), u"/Pictures/a.jpg");
    EXPECT_EQ(file.size, 0);

    CalendarEntry event {};
    event.fieldCount = 1;
    write_module_text(event.fields[0].text, u"Room 4");
    event.fields[0].dateTime.year = 2026;
    ModuleRecords::turn(event);
    EXPECT_EQ(ReadRecordText(event.fields[0].text), u"Room 4");
    EXPECT_EQ(event.fields[0].dateTime.year, 2026);
}

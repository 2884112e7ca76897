/*
 * Tests the vObject helpers. ReadVCALText matches a property name against a line and decodes its
 * value. SharpSaveVCARDText appends a property line to a buffer. VCARD_ParseAddress and
 * VCARD_AddressCat split and join the six address parts. GSM_DecodeSharpDevInfo picks the MOD line
 * out of device information, and SONYERIC_EncodeVCALENDAR writes a calendar entry. Several cases
 * feed what a writer produced back into the reader. Guard bytes after the room check that output
 * stays within it.
 */
#include "libraries/phonedriver/PhoneDriver.h"
#include "libraries/zolcommon/ZolCommon.h"
#include "libraries/zolcommon/tests/ZolTestText.h"
#include "platform/kernel/tests/TestDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace zol::test;

namespace {

TEST(ReadVCALText, MatchesThePropertyAndDecodesItsValue)
{
    struct Case {
        std::string line;
        const char* name;
        int found;
        std::u16string value;
    };
    // The name must match the line's whole name part, ignoring case and leaving out the CHARSET
    // and ENCODING parameters. So "N" does not match NOTE, and an extra CELL fails the match. A
    // trailing CR LF is dropped, a closing quoted-printable '=' adds nothing, and a line with no
    // colon is not matched.
    const Case cases[] = {
        { "TEL;HOME;VOICE:+886 2 1234", "TEL;HOME;VOICE", 1, u"+886 2 1234" },
        { "tel;home;voice:5\r\n", "TEL;HOME;VOICE", 1, u"5" },
        { "NOTE:x", "N", 0, u"" },
        { "TEL;HOME;CELL;VOICE:1", "TEL;HOME;VOICE", 0, u"" },
        { "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=8E=8B;=E5=B0=8F", "N", 1, u"\x738B;\x5C0F" },
        { "NOTE;QUOTED-PRINTABLE:a=0D=0Ab=", "NOTE", 1, u"a\r\nb" },
        // A quoted parameter may hold the colon and the semicolon.
        { "NOTE;X-LABEL=\"a:b;c\";CHARSET=\"UTF-8\":\xC3\xA9t\xC3\xA9", "NOTE", 1, u"\x00E9t\x00E9" },
        // Without a charset, bytes that form UTF-8 are UTF-8 and others ISO 8859-1.
        { "NOTE:\xE4\xB8\xAD", "NOTE", 1, u"\x4E2D" },
        { "NOTE:caf\xE9", "NOTE", 1, u"caf\x00E9" },
        { "NOTE;CHARSET=ISO-8859-1:\xC3\xA9", "NOTE", 1, u"\x00C3\x00A9" },
        { "NOTE", "NOTE", 0, u"" },
    };
    for (auto& c : cases) {
        // Filled with a marker, so a miss can be seen to leave the value as it was.
        auto value = unicode(u"untouched", ZOL_VALUE_UNITS);
        // The last argument, 1, asks for the charset and the encoding to be decoded.
        EXPECT_EQ(ReadVCALText(c.line.c_str(), c.name, value.data(), 1), c.found) << c.line;
        EXPECT_EQ(units_of(value.data()), c.found ? c.value : u"untouched") << c.line;
    }
    // Undecoded: the bytes as they are.
    auto raw = unicode(u"", ZOL_VALUE_UNITS);
    // With 0, the quoted-printable text is stored as it stands.
    EXPECT_EQ(ReadVCALText("NOTE;ENCODING=QUOTED-PRINTABLE:=41", "NOTE", raw.data(), 0), 1);
    EXPECT_EQ(units_of(raw.data()), u"=41");
}

TEST(ReadVCALText, ADeclaredCharacterSetIsRead)
{
    // The device's code pages hold the sets it knows; iconv the others.
    auto device = kivo::test::make_test_device();
    struct Case {
        std::string line;
        std::u16string value;
    };
    const Case cases[] = {
        { "N;CHARSET=BIG5:\xB1\x69\xA4\x54", u"\u5F35\u4E09" },
        { "N;charset=big5;ENCODING=QUOTED-PRINTABLE:=B1i=A4T", u"\u5F35\u4E09" },
        { "NOTE;CHARSET=SHIFT_JIS:\x83\x41", u"\u30A2" },
        { "NOTE;CHARSET=ISO-8859-7:\xE1", u"\u03B1" },
        { "NOTE;CHARSET=WINDOWS-1252:\x80", u"\u20AC" },
        { "NOTE;CHARSET=KOI8-R:\xC1", u"\u0430" },
        // UTF-8 stays the default; a set nothing knows is read as ISO 8859-1.
        { "NOTE:\xE5\xBC\xB5", u"\u5F35" },
        { "NOTE;CHARSET=X-NONE:\xE9", u"\u00E9" },
    };
    for (auto& c : cases) {
        auto value = unicode(u"", ZOL_VALUE_UNITS);
        // Lines starting with "N;" are looked up as N, the others as NOTE.
        EXPECT_EQ(ReadVCALText(c.line.c_str(), c.line.starts_with("N;") ? "N" : "NOTE", value.data(), 1), 1) << c.line;
        EXPECT_EQ(units_of(value.data()), c.value) << c.line;
    }
}

TEST(ReadVCALText, KeepsTheValueToItsRoom)
{
    // The value's room is 2 * ZOL_VALUE_UNITS bytes. The 16 guard bytes after it must still hold
    // 0xAA.
    std::vector<unsigned char> value(2 * ZOL_VALUE_UNITS + 16, 0xAA);
    std::string line = "NOTE:" + std::string(400, 'z');
    ASSERT_EQ(ReadVCALText(line.c_str(), "NOTE", value.data(), 1), 1);
    // The 400 units are cut to ZOL_VALUE_UNITS - 1, leaving room for the zero unit.
    EXPECT_EQ(units_of(value.data()), std::u16string(ZOL_VALUE_UNITS - 1, u'z'));
    EXPECT_EQ(value[2 * ZOL_VALUE_UNITS], 0xAA);
}

TEST(SharpSaveVCARDText, WritesPlainAsciiAsItIsAndOtherTextAsQuotedPrintableUtf8)
{
    char buffer[256];
    int length = 0;
    // length carries the end of the buffer from call to call, so each call appends after the last.
    ASSERT_EQ(SharpSaveVCARDText(buffer, &length, sizeof(buffer), "TEL;HOME;VOICE", unicode(u"+8862").data(), ":", ""), 1);
    // The fourth and fifth arguments are written before and after the value, which puts ":;;" and
    // ";;;" around the street.
    ASSERT_EQ(SharpSaveVCARDText(buffer, &length, sizeof(buffer), "ADR;WORK", unicode(u"Main St 1").data(), ":;;", ";;;"), 1);
    // This value holds a non-ASCII unit as well as '=', CR and LF. It is written as
    // quoted-printable UTF-8, with '=' itself escaped.
    ASSERT_EQ(SharpSaveVCARDText(buffer, &length, sizeof(buffer), "NOTE", unicode(u"\x4E2D=\r\n").data(), ":", ""), 1);
    // An empty value writes no line, yet the call still answers 1.
    ASSERT_EQ(SharpSaveVCARDText(buffer, &length, sizeof(buffer), "NOTE", unicode(u"").data(), ":", ""), 1);
    EXPECT_EQ(std::string(buffer, length),
        "TEL;HOME;VOICE:+8862\r\n"
        "ADR;WORK:;;Main St 1;;;\r\n"
        "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E4=B8=AD=3D=0D=0A\r\n");
    // The buffer stays terminated after the last line.
    EXPECT_EQ(buffer[length], '\0');

    // What it writes reads back through ReadVCALText.
    std::string written(buffer, length);
    size_t note = written.find("NOTE;");
    // Only the NOTE line, without its CR LF, goes to the reader.
    std::string line = written.substr(note, written.find("\r\n", note) - note);
    auto value = unicode(u"", ZOL_VALUE_UNITS);
    ASSERT_EQ(ReadVCALText(line.c_str(), "NOTE", value.data(), 1), 1);
    EXPECT_EQ(units_of(value.data()), u"\x4E2D=\r\n");
}

TEST(SharpSaveVCARDText, WritesNothingWhenTheLineDoesNotFit)
{
    char buffer[16] = "BEGIN:VCARD";
    int length = 11;
    // "NOTE:abc" with its CR LF needs 10 bytes, and 11 + 10 exceeds 16. The call answers 0 and
    // leaves both the buffer and the length unchanged.
    EXPECT_EQ(SharpSaveVCARDText(buffer, &length, sizeof(buffer), "NOTE", unicode(u"abc").data(), ":", ""), 0);
    EXPECT_EQ(length, 11);
    EXPECT_STREQ(buffer, "BEGIN:VCARD");
}

TEST(VCardAddress, SplitsIntoSixPartsAndJoinsBackTheSame)
{
    struct Case {
        std::u16string value;
        std::u16string parts[ZOL_ADDRESS_PARTS];
        std::u16string joined;
    };
    // Only the first five unescaped ';' split the value, so later ones stay in the sixth part.
    // Joining always writes five separators, so a short value comes back padded with ';'.
    const Case cases[] = {
        { u";;Main St 1;Taipei;;100", { u"", u"", u"Main St 1", u"Taipei", u"", u"100" }, u";;Main St 1;Taipei;;100" },
        { u"PO;Ext;Street;City;Region;100;Taiwan", { u"PO", u"Ext", u"Street", u"City", u"Region", u"100;Taiwan" },
            u"PO;Ext;Street;City;Region;100;Taiwan" },
        { u"A\\;B;C", { u"A\\;B", u"C", u"", u"", u"", u"" }, u"A\\;B;C;;;;" },
        { u"", { u"", u"", u"", u"", u"", u"" }, u";;;;;" },
    };
    for (auto& c : cases) {
        ZolAddressPart parts[ZOL_ADDRESS_PARTS];
        VCARD_ParseAddress(unicode(c.value).data(), parts);
        for (int i = 0; i < ZOL_ADDRESS_PARTS; ++i)
            EXPECT_EQ(units_of(parts[i]), c.parts[i]) << i;
        const unsigned char* pointers[ZOL_ADDRESS_PARTS];
        for (int i = 0; i < ZOL_ADDRESS_PARTS; ++i)
            pointers[i] = parts[i];
        unsigned char joined[2 * 64];
        VCARD_AddressCat(joined, 64, pointers);
        EXPECT_EQ(units_of(joined), c.joined);
    }
}

TEST(VCardAddress, JoinsNullPartsAsEmpty)
{
    auto street = unicode(u"Street");
    const unsigned char* parts[ZOL_ADDRESS_PARTS] = { nullptr, nullptr, street.data(), nullptr, nullptr, nullptr };
    unsigned char joined[2 * 32];
    // Null parts are joined as empty: 2 separators + 6 units + 3 separators = 11 units.
    EXPECT_EQ(VCARD_AddressCat(joined, 32, parts), 11);
    EXPECT_EQ(units_of(joined), u";;Street;;;");
}

TEST(DecodeSharpDevInfo, GivesTheModelLineOfTheObject)
{
    struct Case {
        std::string text;
        int found;
        std::string model;
    };
    // The MOD key matches in any case, spaces around the value are trimmed, and LF alone ends a
    // line. A MODEL key does not count.
    const Case cases[] = {
        { "MANU:SHARP\r\nMOD:GX25 Series\r\nSN:3512\r\n", 1, "GX25 Series" },
        { "mod: GX5 Series \nMANU:SHARP", 1, "GX5 Series" },
        { "MANU:SHARP\r\nMODEL:x\r\n", 0, "" },
        { "", 0, "" },
    };
    for (auto& c : cases) {
        char model[ZOL_MODEL_BYTES];
        // With a length of 0, the text is read up to its zero byte.
        EXPECT_EQ(GSM_DecodeSharpDevInfo(c.text.c_str(), 0, model, 0), c.found) << c.text;
        EXPECT_EQ(std::string(model), c.model);
    }
}

TEST(DecodeSharpDevInfo, ReadsWithinTheLengthAndKeepsTheModelToItsRoom)
{
    std::string text = "MOD:" + std::string(400, 'M') + "\r\nMOD:hidden";
    std::vector<char> model(ZOL_MODEL_BYTES + 8, '#');
    // The first MOD line is taken and cut to ZOL_MODEL_BYTES - 1 characters, and the guard after
    // the room stays '#'.
    EXPECT_EQ(GSM_DecodeSharpDevInfo(text.c_str(), static_cast<int>(text.size()), model.data(), 0), 1);
    EXPECT_EQ(std::string(model.data()), std::string(ZOL_MODEL_BYTES - 1, 'M'));
    EXPECT_EQ(model[ZOL_MODEL_BYTES], '#');
    // A length that ends before the model line.
    const char cut[] = "MANU:SHARP\r\nMOD:GX25";
    // A length of 10 ends inside "MANU:SHARP", so the MOD line is never reached.
    EXPECT_EQ(GSM_DecodeSharpDevInfo(cut, 10, model.data(), 0), 0);
}

CalendarField text_field(int type, std::u16string_view text)
{
    CalendarField field {};
    field.fieldType = type;
    auto bytes = unicode(text);
    // At most sizeof(field.text) bytes are copied. A text that fills the field is left without a
    // zero unit.
    std::memcpy(field.text, bytes.data(), std::min(bytes.size(), sizeof(field.text)));
    return field;
}

CalendarField date_field(int type, PhoneDateTime date)
{
    CalendarField field {};
    field.fieldType = type;
    field.dateTime = date;
    return field;
}

TEST(EncodeVCalendar, WritesAnEventWithItsDatesInUtc)
{
    auto entry = std::make_unique<CalendarEntry>();
    entry->noteType = 5;
    entry->fields[0] = date_field(CALENDAR_FIELD_START, { 0, 0, 30, 2, 1, 1, 2010 });
    entry->fields[1] = date_field(CALENDAR_FIELD_END, { 0, 0, 0, 10, 1, 1, 2010 });
    entry->fields[2] = text_field(CALENDAR_FIELD_LOCATION, u"Taipei 101");
    entry->fields[3] = text_field(CALENDAR_FIELD_DESCRIPTION, u"\x6703\x8B70");
    entry->fields[4] = date_field(CALENDAR_FIELD_ALARM, {}); // no date: not written
    entry->fieldCount = 5;
    char buffer[512];
    // The encoder sets length rather than adding to it, as the second call shows by starting again
    // at offset 0.
    int length = -1;
    // Zone +32 quarters (8 hours): local 02:30 on New Year's Day is 18:30 UTC the day before.
    ASSERT_EQ(SONYERIC_EncodeVCALENDAR(buffer, &length, entry.get(), 1, 3, 32, sizeof(buffer)), DRV_OK);
    // The end time also moves back 8 hours: 10:00 local is 02:00 UTC on the same day. The ALARM
    // field with no date writes no line.
    EXPECT_EQ(std::string(buffer, length),
        "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\n"
        "DTSTART:20091231T183000Z\r\n"
        "DTEND:20100101T020000Z\r\n"
        "LOCATION:Taipei 101\r\n"
        "DESCRIPTION;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E6=9C=83=E8=AD=B0\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n");

    // Without the header and the UTC form: the object alone, dates as they are.
    ASSERT_EQ(SONYERIC_EncodeVCALENDAR(buffer, &length, entry.get(), 0, 0, 32, sizeof(buffer)), DRV_OK);
    // rfind from offset 0 answers 0 only when the output begins with this text.
    EXPECT_EQ(std::string(buffer, length).rfind("BEGIN:VEVENT\r\nDTSTART:20100101T023000\r\nDTEND:20100101T100000\r\n", 0), 0u);
}

TEST(EncodeVCalendar, AnswersFullWhenTheObjectDoesNotFitAndReadsFieldsWithinTheirRoom)
{
    auto entry = std::make_unique<CalendarEntry>();
    entry->noteType = 5;
    entry->fieldCount = 1;
    // A text that fills its field without a zero unit.
    entry->fields[0].fieldType = CALENDAR_FIELD_DESCRIPTION;
    // Every text byte is 'a', so each unit is 0x6161 and no zero unit ends the text. The date that
    // follows is filled with 'b'.
    std::memset(entry->fields[0].text, 'a', sizeof(entry->fields[0].text));
    std::memset(&entry->fields[0].dateTime, 'b', sizeof(PhoneDateTime));
    char buffer[4096];
    int length = 0;
    ASSERT_EQ(SONYERIC_EncodeVCALENDAR(buffer, &length, entry.get(), 0, 0, 0, sizeof(buffer)), DRV_OK);
    std::string text(buffer, length);
    // Each unit is U+6161, "=E6=85=A1"; the bytes of the date after the field are not text.
    size_t units = 0;
    for (size_t at = text.find("=E6=85=A1"); at != std::string::npos; at = text.find("=E6=85=A1", at + 1))
        ++units;
    // Exactly CALENDAR_TEXT_CHARS units are written, so reading stops at the field's room. The
    // next check finds no unit built from the date's bytes.
    EXPECT_EQ(units, static_cast<size_t>(CALENDAR_TEXT_CHARS));
    EXPECT_EQ(text.find("=E6=89=A2"), std::string::npos);

    // A 40-byte buffer cannot hold the object, so the encoder answers DRV_FULL and sets length to
    // 0.
    EXPECT_EQ(SONYERIC_EncodeVCALENDAR(buffer, &length, entry.get(), 0, 0, 0, 40), DRV_FULL);
    EXPECT_EQ(length, 0);
}

} // namespace

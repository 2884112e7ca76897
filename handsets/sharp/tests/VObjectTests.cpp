/*
 * Checks the Sharp vCard reader and writer in both dialects, the vCalendar reader, and the parsers
 * for the "+CPBS" reply and the Total-Records count. The tests write contacts as lists of Field
 * and convert them to and from PhonebookEntry with entry_of and fields_of, so each case compares
 * whole field lists and gtest prints them readably when they differ. read_vcard always starts at
 * position 0 and reads one vCard; one test calls SharpReadVCard directly to show the position
 * carrying from one call to the next. For folded lines, libvformat's reading of the same text
 * serves as the reference.
 */
#include "handsets/sharp/SharpStatusTexts.h"
#include "handsets/sharp/SharpVCalendar.h"
#include "handsets/sharp/SharpVCard.h"
#include "libraries/phonedriver/tests/PhonebookFieldText.h"
#include "platform/include/kernel/WideText.h"

#include <gtest/gtest.h>
#include <vf_iface.h>

#include <memory>
#include <string>
#include <vector>

using handset::test::read_unicode;
using handset::test::write_unicode;

namespace {

// A field as the tests name it: its type and its text or number.
struct Field {
    // A text field: number stays 0 and is_number false.
    Field(int type, std::u16string text)
        : type(type)
        , text(std::move(text))
    {
    }
    // A numeric field: text stays empty.
    Field(int type, int number)
        : type(type)
        , number(number)
        , is_number(true)
    {
    }
    // All four members are compared, so a text field never equals a numeric field of the same
    // type.
    bool operator==(const Field&) const = default;

    int type;
    std::u16string text;
    int number = 0;
    bool is_number = false;
};

std::ostream& operator<<(std::ostream& out, const Field& field)
{
    out << field.type << ":";
    if (field.is_number)
        return out << "#" << field.number;
    for (char16_t unit : field.text)
        out << (unit < 0x80 ? static_cast<char>(unit) : '?');
    return out;
}

// The field types that hold a value instead of text; in the cases they come from CATEGORIES or
// X-GROUP (14), the own and preset X-MELODY-ID (31, 32), and X-PHOTO-ID or X-THUMBNAIL-ID (33).
constexpr bool is_number(int type)
{
    return type == 14 || type == 31 || type == 32 || type == 33;
}

// Reads the first fieldCount fields, numeric types through GetFieldValue and the rest as text of
// at most PHONEBOOK_TEXT_CHARS units.
std::vector<Field> fields_of(const PhonebookEntry& entry)
{
    std::vector<Field> fields;
    for (int i = 0; i < entry.fieldCount; ++i) {
        const PhonebookField& field = entry.fields[i];
        if (is_number(field.type))
            fields.push_back({ field.type, GetFieldValue(field) });
        else
            fields.push_back({ field.type, read_unicode(field.text, PHONEBOOK_TEXT_CHARS) });
    }
    return fields;
}

// Appends the fields in the order given; fieldCount grows by one per field and ends as the list's
// size.
std::unique_ptr<PhonebookEntry> entry_of(const std::vector<Field>& fields)
{
    auto entry = std::make_unique<PhonebookEntry>();
    for (const Field& field : fields) {
        PhonebookField& out = entry->fields[entry->fieldCount++];
        out.type = field.type;
        if (field.is_number)
            SetFieldValue(out, field.number);
        else
            write_unicode(out.text, std::size(out.text), field.text);
    }
    return entry;
}

// What one read gives: the reader's result, the fields, and the location the vCard carried.
struct Read {
    int result;
    std::vector<Field> fields;
    std::string location;
};

// Reads the first vCard only; position starts at 0 and is thrown away afterwards.
Read read_vcard(const std::string& text, SharpVCardDialect dialect)
{
    auto entry = std::make_unique<PhonebookEntry>();
    int position = 0;
    int result = SharpReadVCard(text.c_str(), static_cast<int>(text.size()), &position, entry.get(), dialect);
    return { result, fields_of(*entry), entry->location };
}

// The writer must return DRV_OK; the text is returned even when it does not, so the failure shows
// next to it.
std::string write_vcard(const std::vector<Field>& fields, SharpVCardDialect dialect)
{
    std::string vcard;
    EXPECT_EQ(SharpWriteVCard(*entry_of(fields), dialect, &vcard), DRV_OK);
    return vcard;
}

std::string vcard(const std::string& lines)
{
    return "BEGIN:VCARD\r\nVERSION:2.1\r\n" + lines + "END:VCARD\r\n";
}

// As the cases show, the first flag picks the newer property names, the second keeps a name as the
// full name alone, and the third keeps a work address in one field; older has all three off.
const SharpVCardDialect older {};
const SharpVCardDialect older_full_name { false, true, false };
const SharpVCardDialect older_one_address { false, false, true };
const SharpVCardDialect newer { true, true, false };
const SharpVCardDialect newer_parts { true, false, false };

} // namespace

TEST(SharpVCard, LinesOfEitherDialectGiveTheirFields)
{
    struct Case {
        const char* what;
        SharpVCardDialect dialect;
        std::string lines;
        std::vector<Field> fields;
    };
    // Older "N:Smith;John" gives full name "John Smith" (given first) plus both parts. X-PHOTO-ID
    // 65535 adds no field. Newer e-mails take their type from the X-EMAIL-ICON lines in order
    // (0→63, 1→62, 2→48, 3→49, no icon→10), and addresses from X-ADR-ICON (0→9, 1→52, 2→53).
    const Case cases[] = {
        { "family and given name", older, "N:Smith;John\r\n", { { 15, u"John Smith" }, { 16, u"Smith" }, { 17, u"John" } } },
        { "the full name alone with capability 5", older_full_name, "N:Smith;John\r\n", { { 15, u"John Smith" } } },
        { "an escaped semicolon stays in the family name", older, "N:A\\;B;C;;;\r\n", { { 15, u"C A;B" }, { 16, u"A;B" }, { 17, u"C" } } },
        { "a name that begins with a semicolon is whole", older, "N:;Cher\r\n", { { 15, u"Cher" }, { 17, u"Cher" } } },
        { "a family name alone, and the photo id of no photo", older, "N:Smith\r\nX-PHOTO-ID:65535\r\n", { { 15, u"Smith" }, { 16, u"Smith" } } },
        { "older numbers, e-mails and note", older,
            "TEL;HOME;VOICE:1\r\nTEL;WORK;VOICE:2\r\nTEL;HOME;CELL;VOICE:3\r\nEMAIL;HOME;INTERNET:h@x\r\n"
            "EMAIL;WORK;INTERNET:w@x\r\nNOTE:n\r\n",
            { { 5, u"1" }, { 3, u"2" }, { 2, u"3" }, { 48, u"h@x" }, { 49, u"w@x" }, { 8, u"n" } } },
        { "older ids", older, "CATEGORIES:3\r\nX-PHOTO-ID:12\r\nX-MELODY-ID;TYPE=PRESET:4\r\nX-MELODY-ID;TYPE=MYMELODY:5\r\n",
            { { 14, 3 }, { 33, 12 }, { 32, 4 }, { 31, 5 } } },
        { "a quoted-printable UTF-8 name", older, "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=8E=8B;=E5=B0=8F\r\n",
            { { 15, u"\u5C0F \u738B" }, { 16, u"\u738B" }, { 17, u"\u5C0F" } } },
        { "a work address in parts", older, "ADR;WORK:;Str\\;eet;City;Region;Code;Land\r\n",
            { { 22, u"Str;eet" }, { 23, u"City" }, { 24, u"Region" }, { 25, u"Code" }, { 26, u"Land" } } },
        { "a work address in one field (capability 0)", older_one_address, "ADR;WORK:;;1 Main St;;;\r\n", { { 9, u"1 Main St" } } },
        { "newer numbers", newer,
            "TEL;TYPE=HOME,VOICE:1\r\nTEL;TYPE=WORK,VOICE:2\r\nTEL;TYPE=VOICE:3\r\nTEL;TYPE=FAX,VOICE:4\r\n"
            "TEL;TYPE=X-OTHER,VOICE:5\r\nTEL;TYPE=CELL,VOICE:6\r\n",
            { { 5, u"1" }, { 3, u"2" }, { 1, u"3" }, { 4, u"4" }, { 7, u"5" }, { 2, u"6" } } },
        { "newer name parts, given first", newer_parts, "N:Smith;John\r\n", { { 15, u"John Smith" }, { 17, u"John" }, { 16, u"Smith" } } },
        { "newer UTF-8 and a dropped leading semicolon", newer, "N:\xE5\xB1\xB1\xE7\x94\xB0\r\nNOTE:;x y\r\n", { { 15, u"\u5C71\u7530" }, { 8, u"x y" } } },
        { "e-mails typed by their icons in order", newer,
            "EMAIL;TYPE=INTERNET:a@x\r\nEMAIL;TYPE=INTERNET:b@x\r\nX-EMAIL-ICON:2\r\nX-EMAIL-ICON:3\r\n", { { 48, u"a@x" }, { 49, u"b@x" } } },
        { "icons 0 and 1, and an e-mail without icon", newer,
            "EMAIL;TYPE=INTERNET:a@x\r\nEMAIL;TYPE=INTERNET:b@x\r\nEMAIL;TYPE=INTERNET:c@x\r\nX-EMAIL-ICON:0\r\nX-EMAIL-ICON:1\r\n",
            { { 63, u"a@x" }, { 62, u"b@x" }, { 10, u"c@x" } } },
        { "addresses typed by their icons", newer, "ADR:;;a;;;\r\nADR:b\r\nADR:c\r\nX-ADR-ICON:1\r\nX-ADR-ICON:2\r\nX-ADR-ICON:0\r\n",
            { { 52, u";;a;;;" }, { 53, u"b" }, { 9, u"c" } } },
        { "newer ids", newer, "X-GROUP:2\r\nX-THUMBNAIL-ID:7\r\nX-MELODY-ID;TYPE=PRESET:8\r\nX-MELODY-ID;TYPE=MYMELODY:9\r\n",
            { { 14, 2 }, { 33, 7 }, { 32, 8 }, { 31, 9 } } },
        { "the other dialect's lines are not read", newer, "TEL;HOME;VOICE:1\r\nTEL;TYPE=VOICE:2\r\n", { { 1, u"2" } } },
    };
    // Every case must read as DRV_OK, with exactly the fields listed in their order.
    for (const Case& c : cases) {
        Read read = read_vcard(vcard(c.lines), c.dialect);
        EXPECT_EQ(read.result, DRV_OK) << c.what;
        EXPECT_EQ(read.fields, c.fields) << c.what;
    }
}

// The NOTE value of the vCard as libvformat reads it, UTF-8 taken as UTF-16.
std::u16string libvformat_note(const std::string& text)
{
    VF_PARSER_T* parser = nullptr;
    VF_OBJECT_T* object = nullptr;
    // The text is copied into a writable buffer, since vf_parse_text takes a non-const char
    // pointer.
    std::vector<char> bytes(text.begin(), text.end());
    // Returns "(no parser)" if the parser cannot be set up, which makes the comparison fail.
    if (!vf_parse_init(&parser, &object))
        return u"(no parser)";
    bool parsed = vf_parse_text(parser, bytes.data(), static_cast<int>(bytes.size()));
    // vf_parse_end is evaluated first, so it runs even when vf_parse_text already failed.
    parsed = vf_parse_end(parser) && parsed;
    std::u16string value = u"(not read)";
    VF_PROP_T* property = nullptr;
    // The value is kept only if parsing succeeded and a NOTE property exists; otherwise it stays
    // "(not read)", and a null value reads as empty.
    if (parsed && vf_get_property(&property, object, VFGP_FIND, nullptr, "NOTE", nullptr)) {
        const char* note = vf_get_prop_value_string(property, 0);
        value = kivo::to_utf16(note ? note : "");
    }
    vf_delete_object(object, TRUE);
    return value;
}

TEST(SharpVCard, FoldedValuesReadWholeAsLibvformatReadsThem)
{
    struct Case {
        const char* what;
        std::string version;
        std::string lines;
        std::u16string note;
    };
    const Case cases[] = {
        { "a quoted-printable soft line break inside UTF-8 text", "2.1",
            "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=B5=E4=B8=89=E5=BC=B5=E4=B8=89=E5=BC=B5=E4=B8=89=E5=BC=B5=E4=B8=89=\r\n"
            "=E6=9D=8E=E5=9B=9B\r\n",
            u"\u5F35\u4E09\u5F35\u4E09\u5F35\u4E09\u5F35\u4E09\u674E\u56DB" },
        { "soft line breaks keep the blanks of the lines that follow", "2.1",
            "NOTE;ENCODING=QUOTED-PRINTABLE:first =\r\nsecond=\r\n third\r\n", u"first second third" },
        { "a folded line loses its line end and one blank", "3.0", "NOTE:Gi\r\n ven\r\n", u"Given" },
        { "a tab folds as a blank does, a second blank stays", "2.1", "NOTE:Meet at the\r\n\t harbour\r\n", u"Meet at the harbour" },
        { "a value folded twice", "3.0", "NOTE:a\r\n b\r\n c\r\n", u"abc" },
    };
    for (const Case& c : cases) {
        // A TEL line follows the note, so each case also shows that the line after a folded value
        // is still read.
        std::string text = "BEGIN:VCARD\r\nVERSION:" + c.version + "\r\n" + c.lines + "TEL;HOME;VOICE:1\r\nEND:VCARD\r\n";
        EXPECT_EQ(libvformat_note(text), c.note) << c.what;
        // Either dialect, where its property names allow: the note whole, the line after it kept.
        Read read = read_vcard(text, older);
        EXPECT_EQ(read.fields, (std::vector<Field> { { 8, c.note }, { 5, u"1" } })) << c.what;
        if (c.lines.starts_with("NOTE:")) {
            // "TEL;HOME;VOICE" is 14 characters; replacing it gives the newer dialect's name for
            // the same home number.
            std::string newer_text = text.replace(text.find("TEL;HOME;VOICE"), 14, "TEL;TYPE=HOME,VOICE");
            EXPECT_EQ(read_vcard(newer_text, newer).fields, (std::vector<Field> { { 8, c.note }, { 5, u"1" } })) << c.what;
        }
    }

    // A name folded as a vCard 3.0 writes it keeps its given name.
    Read name = read_vcard("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Gi\r\n ven\r\nEND:VCARD\r\n", newer_parts);
    // The fold after "Gi" drops the line end and one blank, so the given name reads "Given".
    EXPECT_EQ(name.fields, (std::vector<Field> { { 15, u"Given Smith" }, { 17, u"Given" }, { 16, u"Smith" } }));
}

TEST(SharpVCard, ReadingStepsThroughTheTextAndStopsAtItsEnd)
{
    // Three whole vCards followed by one that the text cuts short: the first has a location and a
    // name, the second only a note, the third only an index.
    std::string text = vcard("N:A\r\nX-INDEX:4\r\n") + vcard("NOTE:only\r\n") + vcard("X-INDEX:9\r\n") + "BEGIN:VCARD\r\nN:Cut";
    auto entry = std::make_unique<PhonebookEntry>();
    int position = 0;
    int length = static_cast<int>(text.size());
    EXPECT_EQ(SharpReadVCard(text.c_str(), length, &position, entry.get(), older), DRV_OK);
    // The location comes from X-INDEX.
    EXPECT_STREQ(entry->location, "4");
    *entry = {};
    EXPECT_EQ(SharpReadVCard(text.c_str(), length, &position, entry.get(), older), DRV_OK);
    EXPECT_EQ(fields_of(*entry), (std::vector<Field> { { 8, u"only" } }));
    // A vCard without a field ends the read.
    *entry = {};
    // The vCard with only X-INDEX gives DRV_EMPTY, yet the position moves past it: the next call
    // reads the cut vCard.
    EXPECT_EQ(SharpReadVCard(text.c_str(), length, &position, entry.get(), older), DRV_EMPTY);
    // One the text cuts short gives what it held, then the end.
    *entry = {};
    EXPECT_EQ(SharpReadVCard(text.c_str(), length, &position, entry.get(), older), DRV_OK);
    // The cut vCard gives the name it held: the family name alone, which also becomes the full
    // name.
    EXPECT_EQ(fields_of(*entry), (std::vector<Field> { { 15, u"Cut" }, { 16, u"Cut" } }));
    *entry = {};
    EXPECT_EQ(SharpReadVCard(text.c_str(), length, &position, entry.get(), older), DRV_EMPTY);
}

TEST(SharpVCard, AContactHoldsAtMostItsFields)
{
    std::string lines;
    for (int i = 0; i < 30; ++i)
        lines += "NOTE:" + std::to_string(i) + "\r\n";
    Read read = read_vcard(vcard(lines), older);
    ASSERT_EQ(read.fields.size(), static_cast<size_t>(PHONEBOOK_MAX_FIELDS));
    // Later lines are dropped: notes 0 to 25 fill the entry and 26 to 29 are lost.
    EXPECT_EQ(read.fields.back(), (Field { 8, u"25" }));
}

TEST(SharpVCard, FieldsGiveTheirLinesInEitherDialect)
{
    struct Case {
        const char* what;
        SharpVCardDialect dialect;
        std::vector<Field> fields;
        std::string lines; // between VERSION and the closing lines
        std::string tail;
    };
    // The older dialect always ends with group 0 and photo id 65535 when the entry sets neither.
    const std::string older_tail = "CATEGORIES:0\r\nX-GROUP-ID:0\r\nX-PHOTO-ID:65535\r\n";
    // The newer dialect always ends with group 0, melody off, vibration 0 and light 0.
    const std::string newer_tail = "X-GROUP:0\r\nX-MELODY-ID;TYPE=OFF:0\r\nX-VIBSET:0\r\nX-LIGHT:0\r\n";
    // The name is written first whatever the input order. Older writes a cell number as HOME;CELL,
    // and type 1 as HOME just like type 5. Newer icons follow the e-mails and addresses in order
    // (49→3, 10→4, 63→0, 48→2, 62→1; 53→2, 9→0, 52→1). Full-width U+FF01–FF5E becomes ASCII, and
    // an own melody is written in place of a preset one.
    const Case cases[] = {
        { "the full name first", older, { { 2, u"1" }, { 15, u"A;B" } }, "N:A\\;B\r\nTEL;HOME;CELL;VOICE:1\r\n", older_tail },
        { "family and given name", older, { { 17, u"John" }, { 16, u"Smith" } }, "N:Smith;John\r\n", older_tail },
        { "a given name alone, an empty full name passed over", older, { { 15, u"" }, { 17, u"John" } }, "N:;John\r\n", older_tail },
        { "a voice number goes as home", older, { { 1, u"1" }, { 5, u"2" }, { 3, u"3" }, { 8, u"n" } },
            "N:;\r\nTEL;HOME;VOICE:1\r\nTEL;HOME;VOICE:2\r\nTEL;WORK;VOICE:3\r\nNOTE:n\r\n", older_tail },
        { "e-mails, one address, address parts last", older,
            { { 24, u"R" }, { 48, u"h@x" }, { 9, u"Addr" }, { 49, u"w@x" }, { 22, u"S;t" } },
            "N:;\r\nEMAIL;HOME;INTERNET:h@x\r\nADR;WORK:;;Addr;;;\r\nEMAIL;WORK;INTERNET:w@x\r\nADR;WORK:;S\\;t;;R;;\r\n", older_tail },
        { "non-ASCII as quoted-printable UTF-8", older, { { 15, u"\u738B" } }, "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=8E=8B\r\n",
            older_tail },
        { "group and photo", older, { { 14, 4 }, { 33, 17 } }, "N:;\r\n", "CATEGORIES:4\r\nX-GROUP-ID:4\r\nX-PHOTO-ID:17\r\n" },
        { "newer numbers", newer, { { 1, u"1" }, { 2, u"2" }, { 3, u"3" }, { 4, u"4" }, { 5, u"5" }, { 7, u"7" }, { 8, u"n" } },
            "N:;\r\nTEL;TYPE=VOICE:1\r\nTEL;TYPE=CELL,VOICE:2\r\nTEL;TYPE=WORK,VOICE:3\r\nTEL;TYPE=FAX,VOICE:4\r\n"
            "TEL;TYPE=HOME,VOICE:5\r\nTEL;TYPE=X-OTHER,VOICE:7\r\nNOTE:n\r\n",
            newer_tail },
        { "e-mails and addresses with their icons in order", newer,
            { { 15, u"A" }, { 49, u"w" }, { 53, u"b" }, { 10, u"p" }, { 63, u"z" }, { 9, u"c" }, { 48, u"h" }, { 62, u"o" }, { 52, u"a" } },
            "N:A\r\nEMAIL;TYPE=INTERNET:w\r\nADR:b\r\nEMAIL;TYPE=INTERNET:p\r\nEMAIL;TYPE=INTERNET:z\r\nADR:c\r\n"
            "EMAIL;TYPE=INTERNET:h\r\nEMAIL;TYPE=INTERNET:o\r\nADR:a\r\n",
            "X-GROUP:0\r\nX-EMAIL-ICON:3\r\nX-EMAIL-ICON:4\r\nX-EMAIL-ICON:0\r\nX-EMAIL-ICON:2\r\nX-EMAIL-ICON:1\r\n"
            "X-ADR-ICON:2\r\nX-ADR-ICON:0\r\nX-ADR-ICON:1\r\nX-MELODY-ID;TYPE=OFF:0\r\nX-VIBSET:0\r\nX-LIGHT:0\r\n" },
        { "an empty value writes no line and no icon", newer, { { 15, u"A" }, { 2, u"" }, { 48, u"" }, { 49, u"w" } },
            "N:A\r\nEMAIL;TYPE=INTERNET:w\r\n", "X-GROUP:0\r\nX-EMAIL-ICON:3\r\nX-MELODY-ID;TYPE=OFF:0\r\nX-VIBSET:0\r\nX-LIGHT:0\r\n" },
        { "full-width ASCII as ASCII, the rest as UTF-8", newer, { { 15, u"\uFF01\uFF21\uFF5E\uFF5F\uFF71\u5C71" } },
            "N:!A~\xEF\xBD\x9F\xEF\xBD\xB1\xE5\xB1\xB1\r\n", newer_tail },
        { "group, thumbnail and an own melody before a preset", newer, { { 15, u"A" }, { 32, 3 }, { 31, 6 }, { 14, 2 }, { 33, 9 } },
            "N:A\r\n", "X-GROUP:2\r\nX-THUMBNAIL-ID:9\r\nX-MELODY-ID;TYPE=MYMELODY:6\r\nX-VIBSET:0\r\nX-LIGHT:0\r\n" },
        { "a preset melody", newer, { { 15, u"A" }, { 32, 3 } }, "N:A\r\n",
            "X-GROUP:0\r\nX-MELODY-ID;TYPE=PRESET:3\r\nX-VIBSET:0\r\nX-LIGHT:0\r\n" },
    };
    for (const Case& c : cases) {
        // The whole text is compared, so line order, escapes and the closing lines all count.
        EXPECT_EQ(write_vcard(c.fields, c.dialect), "BEGIN:VCARD\r\nVERSION:2.1\r\n" + c.lines + c.tail + "END:VCARD\r\n") << c.what;
    }
}

TEST(SharpVCard, WritingLeavesTheEntryAsGiven)
{
    // U+FF21 is written as ASCII in the text, yet the entry must keep it full-width.
    auto entry = entry_of({ { 1, u"123" }, { 15, u"\uFF21" } });
    auto before = *entry;
    std::string text;
    ASSERT_EQ(SharpWriteVCard(*entry, older, &text), DRV_OK);
    ASSERT_EQ(SharpWriteVCard(*entry, newer, &text), DRV_OK);
    EXPECT_EQ(fields_of(*entry), fields_of(before));
}

TEST(SharpVCard, WrittenContactsReadBackInTheirDialect)
{
    std::vector<Field> older_fields { { 16, u"\u738B" }, { 17, u"A;B" }, { 5, u"+1 2" }, { 2, u"3" }, { 48, u"a@b" }, { 8, u"x=y" }, { 14, 3 },
        { 33, 44 } };
    // The older dialect reads back an added full name, built given name first: "A;B 王".
    Read read = read_vcard(write_vcard(older_fields, older), older);
    EXPECT_EQ(read.fields, (std::vector<Field> { { 15, u"A;B \u738B" }, { 16, u"\u738B" }, { 17, u"A;B" }, { 5, u"+1 2" }, { 2, u"3" }, { 48, u"a@b" }, { 8, u"x=y" }, { 14, 3 }, { 33, 44 } }));

    std::vector<Field> newer_fields { { 15, u"\u5C71\u7530" }, { 2, u"090" }, { 63, u"a@b" }, { 49, u"c@d" }, { 53, u"Tokyo" }, { 14, 1 },
        { 33, 5 }, { 31, 7 } };
    read = read_vcard(write_vcard(newer_fields, newer), newer);
    // The newer dialect reads back exactly the fields it wrote.
    EXPECT_EQ(read.fields, newer_fields);
}

TEST(SharpVCard, WhatIsReadWritesAgainAndReadsTheSame)
{
    struct Case {
        const char* what;
        SharpVCardDialect read_as;
        std::string lines;
        std::vector<Field> fields;       // as read, and as read again after the older dialect wrote them
        std::vector<Field> newer_fields; // as read again after the newer dialect wrote them
    };
    const std::u16string control = u"x\u0004\u000END:VCARD\r:";
    // After the newer dialect writes it, the carriage return is read back as a blank.
    const std::u16string control_newer = u"x\u0004\u000END:VCARD :";
    const Case cases[] = {
        // Quoted-printable writes the control characters as "=04=0E": the line then holds
        // "=0END:VCARD", which is no end of the vCard.
        { "an address with control characters", { true, true, true }, "ADR:x\x04\x0E"
                                                                      "ND:VCARD\r:\r\n",
            { { 9, control } },
            { { 9, control_newer } } },
        { "a note whose line breaks the newer dialect writes as blanks", older_one_address,
            "NOTE;ENCODING=QUOTED-PRINTABLE:a=0D=0Ab=0Dc=0Ad\r\n", { { 8, u"a\r\nb\rc\nd" } }, { { 8, u"a b c d" } } },
        { "a note that is the end line's text", older_one_address, "NOTE;ENCODING=QUOTED-PRINTABLE:=45ND:VCARD\r\n",
            { { 8, u"END:VCARD" } }, { { 8, u"END:VCARD" } } },
    };
    // Both dialects used for writing keep a name whole and a work address in one field, so each
    // case's single field round-trips.
    const SharpVCardDialect older_as { false, true, true };
    const SharpVCardDialect newer_as { true, true, true };
    for (const Case& c : cases) {
        Read read = read_vcard(vcard(c.lines), c.read_as);
        ASSERT_EQ(read.result, DRV_OK) << c.what;
        EXPECT_EQ(read.fields, c.fields) << c.what;
        auto entry = entry_of(read.fields);
        // Written once in each dialect, then read back in that same dialect.
        for (const auto& [dialect, fields] : { std::pair { older_as, c.fields }, std::pair { newer_as, c.newer_fields } }) {
            std::string text;
            ASSERT_EQ(SharpWriteVCard(*entry, dialect, &text), DRV_OK) << c.what;
            Read again = read_vcard(text, dialect);
            EXPECT_EQ(again.result, DRV_OK) << c.what << "\n"
                                            << text;
            // Both dialects name the group, 0 when there is none.
            std::vector<Field> expected = fields;
            // Writing always adds the group line, so each read-back gains field {14, 0}.
            expected.push_back({ 14, 0 });
            EXPECT_EQ(again.fields, expected) << c.what << "\n"
                                              << text;
        }
    }
}

TEST(SharpVCalendar, EventsAreReadInOrderPassingOverToDosAndEmptyEvents)
{
    // Four calendars: an event with location index 3, a to-do, an event with no field, and an
    // event whose X-INDEX comes after VERSION.
    const std::string text = "BEGIN:VCALENDAR\r\nX-INDEX:3\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nDTSTART:20261213T010000Z\r\n"
                             "DTEND:20261213T020000Z\r\nAALARM:20261213T005000Z;;0;\r\nX-KIND:1\r\nLOCATION:Room 1\r\n"
                             "DESCRIPTION;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E4=BC=9A\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
                             "BEGIN:VCALENDAR\r\nX-INDEX:4\r\nBEGIN:VTODO\r\nDUE:20261214T000000Z\r\nSUMMARY:todo\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"
                             "BEGIN:VCALENDAR\r\nX-INDEX:5\r\nBEGIN:VEVENT\r\nX-KIND:1\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
                             "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nX-INDEX:6\r\nBEGIN:VEVENT\r\nDTSTART:20261231T200000Z\r\nEND:VEVENT\r\n"
                             "END:VCALENDAR\r\n";
    auto event = std::make_unique<CalendarEntry>();
    int position = 0;
    int length = static_cast<int>(text.size());
    // Zone +32: eight hours east of UTC.
    ASSERT_EQ(SharpReadVCalendar(text.c_str(), length, &position, 32, event.get()), DRV_OK);
    // noteType and location come from the first calendar, the location from its X-INDEX 3.
    EXPECT_EQ(event->noteType, 5);
    EXPECT_STREQ(event->location, "3");
    ASSERT_EQ(event->fieldCount, 5);
    struct Time {
        int type, year, month, day, hour, minute;
    };
    // Times move +8 h from UTC: start 01:00Z gives 09:00, end 02:00Z gives 10:00, and the alarm
    // 00:50Z gives 08:50.
    const Time times[] = { { 1, 2026, 12, 13, 9, 0 }, { 2, 2026, 12, 13, 10, 0 }, { 3, 2026, 12, 13, 8, 50 } };
    for (int i = 0; i < 3; ++i) {
        const PhoneDateTime& date = event->fields[i].dateTime;
        EXPECT_EQ(event->fields[i].fieldType, times[i].type);
        EXPECT_EQ((std::vector<int> { date.year, date.month, date.day, date.hour, date.minute }),
            (std::vector<int> { times[i].year, times[i].month, times[i].day, times[i].hour, times[i].minute }))
            << i;
    }
    // Location (type 8) comes before the description (type 7), each placed after the three times.
    EXPECT_EQ(event->fields[3].fieldType, 8);
    EXPECT_EQ(read_unicode(event->fields[3].text, CALENDAR_TEXT_CHARS), u"Room 1");
    EXPECT_EQ(event->fields[4].fieldType, 7);
    EXPECT_EQ(read_unicode(event->fields[4].text, CALENDAR_TEXT_CHARS), u"\u4F1A");

    // The to-do and the event without a field are passed over; an id that is not on the line after
    // BEGIN:VCALENDAR is not taken. Zone -20: five hours west, across the year's end.
    ASSERT_EQ(SharpReadVCalendar(text.c_str(), length, &position, -20, event.get()), DRV_OK);
    EXPECT_STREQ(event->location, "");
    ASSERT_EQ(event->fieldCount, 1);
    const PhoneDateTime& start = event->fields[0].dateTime;
    // 20:00Z shifted by -5 h gives 15:00 on 31 December 2026.
    EXPECT_EQ((std::vector<int> { start.year, start.month, start.day, start.hour }), (std::vector<int> { 2026, 12, 31, 15 }));

    // With no event left the read gives DRV_EMPTY and sets fieldCount to 0.
    EXPECT_EQ(SharpReadVCalendar(text.c_str(), length, &position, 0, event.get()), DRV_EMPTY);
    EXPECT_EQ(event->fieldCount, 0);
}

TEST(SharpVCalendar, FoldedTextsReadWhole)
{
    // The soft line break falls between the two bytes of "\u00E1"; the location is folded.
    const std::string text = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nDTSTART:20261213T010000Z\r\n"
                             "DESCRIPTION;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Dinner with Tom=C3=\r\n=A1s\r\n"
                             "LOCATION:Harbour\r\n  Grill\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    auto event = std::make_unique<CalendarEntry>();
    int position = 0;
    ASSERT_EQ(SharpReadVCalendar(text.c_str(), static_cast<int>(text.size()), &position, 0, event.get()), DRV_OK);
    // Three fields: the start, then the description rejoined across the soft break, then the
    // location.
    ASSERT_EQ(event->fieldCount, 3);
    EXPECT_EQ(event->fields[1].fieldType, 7);
    EXPECT_EQ(read_unicode(event->fields[1].text, CALENDAR_TEXT_CHARS), u"Dinner with Tom\u00E1s");
    EXPECT_EQ(event->fields[2].fieldType, 8);
    // The fold removes the line end and one of the two blanks; the other blank stays between the
    // words.
    EXPECT_EQ(read_unicode(event->fields[2].text, CALENDAR_TEXT_CHARS), u"Harbour Grill");
}

TEST(SharpVCalendar, AnEventHoldsAtMostItsFieldsAndAnUnendedOneIsKept)
{
    // "DTSTART:bad" gives no field, so LOCATION 0 fills the first slot; the event has no
    // END:VEVENT.
    std::string text = "BEGIN:VEVENT\r\nDTSTART:bad\r\n";
    for (int i = 0; i < 20; ++i)
        text += "LOCATION:" + std::to_string(i) + "\r\n";
    auto event = std::make_unique<CalendarEntry>();
    int position = 0;
    ASSERT_EQ(SharpReadVCalendar(text.c_str(), static_cast<int>(text.size()), &position, 0, event.get()), DRV_OK);
    // The event is kept although never ended, filled to CALENDAR_MAX_FIELDS, with the surplus
    // LOCATION lines dropped.
    ASSERT_EQ(event->fieldCount, CALENDAR_MAX_FIELDS);
    EXPECT_EQ(read_unicode(event->fields[0].text, CALENDAR_TEXT_CHARS), u"0");
    // The next read finds no further event.
    EXPECT_EQ(SharpReadVCalendar(text.c_str(), static_cast<int>(text.size()), &position, 0, event.get()), DRV_EMPTY);
}

TEST(SharpStatusTexts, MemoryCountsAndTotalRecords)
{
    struct Case {
        const char* reply;
        std::optional<std::pair<int, int>> counts;
    };
    // Used is the first count and free the total minus used: "ME",3,100 gives 3 and 97, and blanks
    // after the commas are allowed. A missing count, a count that is not a number, or used above
    // total gives no result.
    const Case cases[] = {
        { "AT+CPBS?\r\r\n+CPBS: \"ME\",3,100\r\n\r\nOK\r\n", std::pair { 3, 97 } },
        { "\r\n+CPBS: \"SM\", 0, 250\r\n\r\nOK\r\n", std::pair { 0, 250 } },
        { "\r\n+CPBS: \"ME\"\r\n\r\nOK\r\n", std::nullopt },
        { "\r\n+CPBS: \"ME\",3\r\n\r\nOK\r\n", std::nullopt },
        { "\r\n+CPBS: \"ME\",x,9\r\n\r\nOK\r\n", std::nullopt },
        { "\r\n+CPBS: \"ME\",10,9\r\n\r\nOK\r\n", std::nullopt },
    };
    for (const Case& c : cases) {
        auto counts = SharpReadMemoryCounts(c.reply);
        EXPECT_EQ(counts.has_value(), c.counts.has_value()) << c.reply;
        if (counts && c.counts) {
            EXPECT_EQ(std::pair(counts->used, counts->free), *c.counts) << c.reply;
        }
    }
    // The number after "Total-Records:", with an optional blank; 0 when the header is missing or
    // has no value.
    EXPECT_EQ(SharpReadTotalRecords("Version:1\r\nTotal-Records:12\r\nMaximum-Records:500\r\n"), 12);
    EXPECT_EQ(SharpReadTotalRecords("Total-Records: 3"), 3);
    EXPECT_EQ(SharpReadTotalRecords("Maximum-Records:500\r\n"), 0);
    EXPECT_EQ(SharpReadTotalRecords("Total-Records:"), 0);
}

#include "libraries/vobject/SyncmlItems.h"
#include "world/phones/data/HandsetModels.h"

#include <gtest/gtest.h>
#include <vf_iface.h>

#include <algorithm>
#include <tuple>

using namespace kivo;

namespace {

// The phone keeps a contact's fields in any order.
PhoneContact sorted(PhoneContact contact)
{
    std::sort(contact.fields.begin(), contact.fields.end(), [](const ContactField& a, const ContactField& b) {
        auto date = [](const ContactField& field) {
            auto time = field.date.value_or(PhoneTime {});
            return std::make_tuple(field.date.has_value(), time.year, time.month, time.day, time.hour, time.minute, time.second);
        };
        return std::tie(a.type, a.text, a.value) < std::tie(b.type, b.text, b.value) || (std::tie(a.type, a.text, a.value) == std::tie(b.type, b.text, b.value) && date(a) < date(b));
    });
    return contact;
}

PhoneData sample_phone()
{
    return *HandsetModels::phone_of({ u"Sample", 0x001A2B3C4D5E, u"5500", {}, {} });
}

TEST(SyncmlItems, ThePhonesOwnItemsReadBackThroughLibvformat)
{
    // The samples hold numbers, a birthday, an address in parts, non-ASCII names and texts.
    auto phone = sample_phone();
    for (auto& contact : phone.contacts) {
        auto read = SyncmlItems::read_contact(SyncmlItems::write_contact(contact));
        ASSERT_TRUE(read);
        read->location = contact.location;
        EXPECT_EQ(sorted(*read), sorted(contact));
    }
    for (auto& event : phone.events) {
        auto read = SyncmlItems::read_event(SyncmlItems::write_event(event));
        ASSERT_TRUE(read);
        read->id = event.id;
        EXPECT_EQ(*read, event);
    }
    for (auto& todo : phone.todos) {
        auto read = SyncmlItems::read_todo(SyncmlItems::write_todo(todo));
        ASSERT_TRUE(read);
        read->id = todo.id;
        EXPECT_EQ(*read, todo);
    }
    for (auto& sms : phone.messages) {
        auto read = SyncmlItems::read_sms(SyncmlItems::write_sms(sms));
        ASSERT_TRUE(read);
        read->location = sms.location;
        EXPECT_EQ(*read, sms);
    }
}

TEST(SyncmlItems, ReadsItemsWrittenElsewhere)
{
    auto contact = SyncmlItems::read_contact("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Jane\r\nTEL;TYPE=CELL:+1 555 0100\r\n"
                                             "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Caf=C3=A9\r\nBDAY:19880417T093000\r\nEND:VCARD\r\n");
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->display_name(), u"Jane Doe");
    EXPECT_TRUE(contact->has_number(u"+1 555 0100"));
    EXPECT_EQ(contact->fields[contact->fields.size() - 2].text, u"Café");
    // A birthday is a day: a time given with it is not kept, as the phone writes none.
    EXPECT_EQ(contact->fields.back().date, (PhoneTime { 1988, 4, 17, 0, 0, 0 }));

    // An IrMC vMessage: the originator's card first, the text between BEGIN:VBODY and END:VBODY.
    auto sms = SyncmlItems::read_sms("BEGIN:VMSG\r\nVERSION:1.1\r\nX-IRMC-STATUS:UNREAD\r\nX-IRMC-BOX:INBOX\r\n"
                                     "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL:13800138000\r\nEND:VCARD\r\n"
                                     "BEGIN:VENV\r\nBEGIN:VBODY\r\nSee you at 10.\r\nBring the plans.\r\nEND:VBODY\r\nEND:VENV\r\nEND:VMSG\r\n");
    ASSERT_TRUE(sms);
    EXPECT_EQ(sms->number, u"13800138000");
    EXPECT_EQ(sms->text, u"See you at 10.\r\nBring the plans.");
    EXPECT_TRUE(sms->received);
    EXPECT_TRUE(sms->unread);

    // A message's text is free: lines in it that look like the envelope's stay its own.
    PhoneSms odd { false, 7, { 2026, 12, 1, 8, 0, 0 }, u"10086", u"end:vbody\r\nEND:VENV\r\nEND:VBODY and more\r\nEND:VMSG\r\nBEGIN:VCARD\r\nTEL:555" };
    auto again = SyncmlItems::read_sms(SyncmlItems::write_sms(odd));
    ASSERT_TRUE(again);
    again->location = odd.location;
    EXPECT_EQ(*again, odd);
    // Only a line that would end the body changes: it keeps a blank in front.
    odd.text = u"Quoted:\r\nEND:VBODY\r\nas it was";
    again = SyncmlItems::read_sms(SyncmlItems::write_sms(odd));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text, u"Quoted:\r\n END:VBODY\r\nas it was");
    // A carriage return alone after it ends the body too, so that line keeps its blank as well.
    odd.text = u"Quoted:\nEND:VBODY\ras it was";
    again = SyncmlItems::read_sms(SyncmlItems::write_sms(odd));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text, u"Quoted:\n END:VBODY\ras it was");

    auto event = SyncmlItems::read_event("BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:Dentist\r\nDTSTART:20270105T083000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->description, u"Dentist");
    EXPECT_EQ(event->end, (PhoneTime { 2027, 1, 5, 8, 30, 0 }));
}

// The kind of the first field a one-property card gives, -1 for none.
int first_field_type(const std::string& property)
{
    auto contact = SyncmlItems::read_contact("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane\r\n" + property + "\r\nEND:VCARD\r\n");
    if (!contact)
        return -1;
    for (auto& field : contact->fields)
        if (field.type != phone_field_last_name && field.type != phone_field_first_name)
            return field.type;
    return -1;
}

TEST(SyncmlItems, TypeListsOfEitherVCardVersionChooseTheFieldsKind)
{
    struct Case {
        const char* property;
        int type;
    };
    const Case cases[] = {
        // vCard 3.0: a comma list, repeated TYPE parameters, any case.
        { "TEL;TYPE=WORK,VOICE:+1 555 0101", phone_field_work },
        { "TEL;TYPE=CELL,VOICE:+1 555 0102", phone_field_mobile },
        { "TEL;type=voice;TYPE=home:+1 555 0103", phone_field_home },
        { "TEL;TYPE=pref,Cell:+1 555 0104", phone_field_mobile },
        { "TEL;TYPE=work,fax:+1 555 0105", phone_field_fax },
        { "TEL;TYPE=VOICE:+1 555 0106", phone_field_voice },
        { "EMAIL;TYPE=INTERNET,WORK:jane@example.com", phone_field_work_email },
        { "EMAIL;TYPE=internet;TYPE=home:jane@example.org", phone_field_home_email },
        { "ADR;TYPE=POSTAL,WORK:;;1 Main St;Springfield;;12345;", phone_field_work_street },
        // vCard 2.1: bare types.
        { "TEL;WORK;VOICE:+1 555 0107", phone_field_work },
        { "TEL;CELL:+1 555 0108", phone_field_mobile },
        // A type must be a whole list entry of a TYPE parameter.
        { "TEL;TYPE=X-WORKPLACE:+1 555 0109", phone_field_other },
        { "TEL;X-LABEL=WORK:+1 555 0110", phone_field_other },
        { "TEL:+1 555 0111", phone_field_other },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        EXPECT_EQ(first_field_type(c.property), c.type);
    }
}

TEST(SyncmlItems, BareTypesAreReadAsLibvformatFindsThem)
{
    // libvformat knows vCard 2.1's bare types only; on those its own search is the reference.
    const std::pair<const char*, int> types[] = { { "CELL", phone_field_mobile }, { "FAX", phone_field_fax }, { "WORK", phone_field_work }, { "HOME", phone_field_home },
        { "VOICE", phone_field_voice } };
    for (std::string property : { "TEL;WORK;VOICE:1", "TEL;Cell:2", "TEL;FAX;HOME:3", "TEL;VOICE;home:4", "TEL:5" }) {
        SCOPED_TRACE(property);
        std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\n" + property + "\r\nEND:VCARD\r\n";
        VF_PARSER_T* parser = nullptr;
        VF_OBJECT_T* object = nullptr;
        ASSERT_TRUE(vf_parse_init(&parser, &object));
        ASSERT_TRUE(vf_parse_text(parser, card.data(), static_cast<int>(card.size())));
        ASSERT_TRUE(vf_parse_end(parser));
        // The first type of the reader's order that libvformat finds on the number.
        int expected = phone_field_other;
        for (auto [name, type] : types) {
            VF_PROP_T* found = nullptr;
            if (vf_get_property(&found, object, VFGP_FIND, nullptr, "TEL", name, nullptr)) {
                expected = type;
                break;
            }
        }
        vf_delete_object(object, TRUE);
        EXPECT_EQ(first_field_type(property), expected);
    }
}

TEST(SyncmlItems, AValueIsReadInItsDeclaredCharacterSet)
{
    auto contact = SyncmlItems::read_contact("BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=BIG5:\xB1\x69\xA4\x54;\r\n"
                                             "NOTE;CHARSET=SHIFT_JIS;ENCODING=QUOTED-PRINTABLE:=83=41\r\nTEL;CELL;CHARSET=X-NONE:\xE9\r\n"
                                             "EMAIL;CHARSET=UTF-8:\xC3\xA9@x\r\nEND:VCARD\r\n");
    ASSERT_TRUE(contact);
    std::vector<std::u16string> texts;
    for (auto& field : contact->fields)
        texts.push_back(field.text);
    // A set nothing knows keeps the bytes as they were read before: ISO 8859-1 where no UTF-8.
    EXPECT_EQ(texts, (std::vector<std::u16string> { u"\u5F35\u4E09", u"\u30A2", u"\u00E9", u"\u00E9@x" }));

    auto event = SyncmlItems::read_event("BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY;CHARSET=KOI8-R:\xC1\r\n"
                                         "DTSTART:20270105T083000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->description, u"\u0430");
}

TEST(SyncmlItems, AnItemIsKnownByItsFirstBeginLine)
{
    const std::pair<const char*, std::optional<SyncmlKind>> cases[] {
        { "BEGIN:VCARD\r\nEND:VCARD\r\n", SyncmlKind::Contact },
        { "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n", SyncmlKind::Event },
        { "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VTODO\r\n", SyncmlKind::Todo },
        // A message carries its originator's card, and stays a message.
        { "BEGIN:VMSG\r\nBEGIN:VCARD\r\n", SyncmlKind::Sms },
        { "begin:vcard\n", SyncmlKind::Contact },
        { "BEGIN:VCALENDAR\r\nBEGIN:VCARD\r\n", std::nullopt },
        { "Hello", std::nullopt },
        { "", std::nullopt },
    };
    for (auto& [text, kind] : cases)
        EXPECT_EQ(SyncmlItems::kind_of(text), kind) << text;
}

TEST(SyncmlItems, TextThatIsNoItemOfTheKindReadsAsNone)
{
    EXPECT_FALSE(SyncmlItems::read_contact("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20270105T083000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
    EXPECT_FALSE(SyncmlItems::read_contact("BEGIN:VCARD\r\nVERSION:2.1\r\nEND:VCARD\r\n"));
    EXPECT_FALSE(SyncmlItems::read_event("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:2027-01-05\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
    EXPECT_FALSE(SyncmlItems::read_sms("BEGIN:VMSG\r\nVERSION:1.1\r\nEND:VMSG\r\n"));
}

} // namespace

#pragma once

#include "platform/bluetooth/PhoneData.h"

#include <optional>
#include <string>
#include <string_view>

namespace kivo {

// The items of the phone's SyncML stores as they travel: contacts as vCard 2.1, events and to-dos
// as vCalendar 1.0 (one VEVENT or VTODO in a VCALENDAR), messages as IrMC vMessages (the
// originator's or recipient's number in an embedded VCARD, the text between BEGIN:VBODY and
// END:VBODY). They are read with libvformat and written from the phone's data model; what the
// model keeps reads back the same. Texts go as UTF-8, quoted-printable where they are not plain
// ASCII. A reader gives none for text that is not an item of its kind.
class SyncmlItems {
public:
    // The type of a contact's field that travels as "TEL;CELL".
    static constexpr int mobile_field = phone_field_mobile;

    // The kind of an item by its first BEGIN line; none for any other text.
    static std::optional<SyncmlKind> kind_of(std::string_view text);
    // The MIME type of a kind's items.
    static const char* type_of(SyncmlKind);

    // A card without a field is none, unless `fieldless` allows it (a phonebook keeps such contacts).
    static std::optional<PhoneContact> read_contact(std::string_view, bool fieldless = false);
    static std::optional<PhoneEvent> read_event(std::string_view);
    static std::optional<PhoneTodo> read_todo(std::string_view);
    static std::optional<PhoneSms> read_sms(std::string_view);

    static std::string write_contact(const PhoneContact&);
    static std::string write_event(const PhoneEvent&);
    static std::string write_todo(const PhoneTodo&);
    static std::string write_sms(const PhoneSms&);

    // An item's text as the readers take it: UTF-16LE (behind the byte order mark FF FE, or
    // without one when its first character is plain ASCII, as "BEGIN:VMSG" is) becomes UTF-8;
    // anything else stays as it came.
    static std::string as_utf8(std::string_view bytes);
    // The item as UTF-16LE without a byte order mark, as a phone that sends its messages so
    // writes them.
    static std::string as_utf16(std::string_view utf8);
};

} // namespace kivo

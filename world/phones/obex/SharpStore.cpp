/*
 * Serves a Sharp handset's object store from the phone's data. get and put strip leading slashes,
 * send IrMC "telecom/" names to the phonebook and calendar helpers, and send other names to the
 * listing and file helpers; they return none for requests the phone's plain store should take.
 * Contacts, events and to-dos are found by reading their location or id as a decimal number, and a
 * new one takes one past the highest number in use. Files are found by registration number or by
 * leaf name among files whose parent is a model folder. A put file's bytes go to store.objects
 * while its entry goes to the phone's data, and each change sets store.data_changed.
 */
#include "world/phones/obex/SharpStore.h"

#include "libraries/obex/ObexHeader.h"
#include "platform/include/kernel/WideText.h"
#include "world/phones/vobject/SharpVObjects.h"

#include <algorithm>
#include <charconv>

namespace kivo {

namespace {

// What the handset says when it refuses an object.
constexpr std::u16string_view name_taken = u"File write error (File Already exist).";
constexpr std::u16string_view type_refused = u"Unsupported file type.";
constexpr std::u16string_view too_large = u"Object too large.";
constexpr std::u16string_view not_parsed = u"Failed to parse LM structure.";
constexpr std::u16string_view phonebook_full = u"Empty records in the handset less than dial count.";

// The file types the handsets keep.
constexpr std::string_view file_types[] { "image/jpeg", "image/x-bitmap", "image/gif", "image/vnd.wap.wbmp", "video/3gpp", "audio/amr",
    "audio/x-midi", "application/x-smaf", "audio/mp3", "audio/x-wav" };

// A bare response: the code alone, with no headers and no object.
SharpAnswer answer_code(uint8_t code)
{
    return { code };
}

SharpAnswer refused(std::u16string_view description)
{
    // Forbidden, with the handset's own text in a Unicode Description header.
    SharpAnswer refusal { obex_forbidden };
    refusal.headers.add_unicode(obex_description, description);
    return refusal;
}

SharpAnswer object(std::string_view text)
{
    // Success with the text's bytes as the object a GET sends back, and no headers.
    return { obex_success, {}, { text.begin(), text.end() } };
}

// The new object's number, as Application Parameters tag 0.
SharpAnswer numbered(uint32_t number)
{
    SharpAnswer done { obex_success };
    // Tag 0, length 4, then the number big-endian: 258 gives 00 04 00 00 01 02.
    const uint8_t value[] { 0x00, 0x04, static_cast<uint8_t>(number >> 24), static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 8),
        static_cast<uint8_t>(number) };
    done.headers.add(obex_application_parameters, value);
    return done;
}

std::optional<uint32_t> number_in(std::u16string_view text)
{
    std::string digits = to_utf8(text);
    uint32_t value = 0;
    // The whole text must parse as an unsigned decimal 32-bit value. A sign, any trailing
    // character or a value past 32 bits gives none.
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return std::nullopt;
    return value;
}

// The number of "<prefix><n><suffix>", "new" as 0; none for another name.
std::optional<uint32_t> object_number(std::u16string_view name, std::u16string_view prefix, std::u16string_view suffix)
{
    // The part between prefix and suffix may not be empty, so "telecom/pb/.vcf" gives none.
    if (!name.starts_with(prefix) || !name.ends_with(suffix) || name.size() <= prefix.size() + suffix.size())
        return std::nullopt;
    auto middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (middle == u"new")
        return 0;
    auto number = number_in(middle);
    // Only "new" yields 0, and a literal "0" gives none, so 0 always means an object to add.
    // "telecom/pb/12.vcf" gives 12, while "telecom/pb/0.vcf" gives none.
    return number && *number ? number : std::nullopt;
}

uint32_t number_of_id(const std::string& id)
{
    // An id that is not a number counts as 0. The numbered lookups are never asked for 0, so such
    // an entry is listed but cannot be fetched or replaced by number.
    return number_in(to_utf16(id)).value_or(0);
}

// ---- Device information, phonebook and calendar ----------------------------------------------------

std::string device_information(const SharpModel& model, const PhoneData& data)
{
    // IrMC device information, each line ended by CRLF. Only the model and the IMEI come from the
    // phone.
    return "MANU:SHARP\r\nMOD:" + to_utf8(model.device_model()) + "\r\nSN:" + to_utf8(data.identity.imei)
        + "\r\nIRMC-VERSION:1.1\r\nPB-TYPE-TX:VCARD2.1\r\nPB-TYPE-RX:VCARD2.1\r\nCAL-TYPE-TX:VCAL1.0\r\nCAL-TYPE-RX:VCAL1.0\r\n";
}

PhoneContact* contact_at(PhoneData& data, uint32_t number)
{
    // Finds the first contact whose location parses to the number.
    auto found = std::find_if(data.contacts.begin(), data.contacts.end(), [&](const PhoneContact& contact) { return number_of_id(contact.location) == number; });
    return found == data.contacts.end() ? nullptr : &*found;
}

uint32_t next_contact_number(const PhoneData& data)
{
    // Gaps are not filled: locations "3", "7" and "x" give 8.
    uint32_t last = 0;
    for (auto& contact : data.contacts)
        last = std::max(last, number_of_id(contact.location));
    return last + 1;
}

uint32_t next_calendar_number(const PhoneData& data)
{
    // Events and to-dos share one number space, so a new event never takes a to-do's number.
    uint32_t last = 0;
    for (auto& event : data.events)
        last = std::max(last, number_of_id(event.id));
    for (auto& todo : data.todos)
        last = std::max(last, number_of_id(todo.id));
    return last + 1;
}

// The calendar as the handset sends it: events and to-dos in the order of their times (a to-do
// without a due date last), each in a VCALENDAR of its own.
std::string calendar(const PhoneData& data, int zone)
{
    struct Entry {
        PhoneTime when;
        bool dated;
        std::string text;
    };
    std::vector<Entry> entries;
    for (auto& event : data.events)
        entries.push_back({ event.start, true, SharpVObjects::write_event(event, zone) });
    for (auto& todo : data.todos)
        entries.push_back({ todo.due.value_or(PhoneTime {}), todo.due.has_value(), SharpVObjects::write_todo(todo, zone) });
    // The sort is stable, so entries with equal time text keep events before to-dos, and each list
    // keeps its own order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.dated != b.dated)
            return a.dated;
        return time_text(a.when) < time_text(b.when);
    });
    std::string text;
    for (auto& entry : entries)
        text += entry.text;
    return text;
}

std::optional<std::string> calendar_object(const PhoneData& data, uint32_t number, int zone)
{
    // Events are searched before to-dos, and the first match wins.
    for (auto& event : data.events) {
        if (number_of_id(event.id) == number)
            return SharpVObjects::write_event(event, zone);
    }
    for (auto& todo : data.todos) {
        if (number_of_id(todo.id) == number)
            return SharpVObjects::write_todo(todo, zone);
    }
    return std::nullopt;
}

bool erase_calendar_object(PhoneData& data, uint32_t number)
{
    // Every event and to-do with the number is removed, not only the first.
    auto events = std::erase_if(data.events, [&](const PhoneEvent& event) { return number_of_id(event.id) == number; });
    auto todos = std::erase_if(data.todos, [&](const PhoneTodo& todo) { return number_of_id(todo.id) == number; });
    return events + todos > 0;
}

SharpAnswer put_contact(const SharpModel& model, const SharpRequest& request, uint32_t number, ObexStoreAccess& store)
{
    auto& data = store.data;
    if (!request.has_body) {
        // A PUT with no body deletes. "new" (number 0) matches nothing, so it answers Not Found.
        auto erased = std::erase_if(data.contacts, [&](const PhoneContact& contact) { return number && number_of_id(contact.location) == number; });
        store.data_changed = erased > 0;
        return answer_code(erased ? obex_success : obex_not_found);
    }
    auto fields = SharpVObjects::read_contact({ reinterpret_cast<const char*>(request.body.data()), request.body.size() });
    if (!fields)
        return refused(not_parsed);
    PhoneContact* contact = number ? contact_at(data, number) : nullptr;
    // A numbered PUT only replaces; it never creates a contact at a number that is missing.
    if (number && !contact)
        return answer_code(obex_not_found);
    if (!contact) {
        // Only additions count against the limit, so a replacement still works on a full
        // phonebook.
        if (data.contacts.size() >= SharpStore::max_contacts)
            return refused(phonebook_full);
        number = next_contact_number(data);
        // The location is the decimal number, so later lookups through number_of_id find it.
        contact = &data.contacts.emplace_back(PhoneContact { 1, std::to_string(number), {} });
    }
    contact->fields = std::move(*fields);
    store.data_changed = true;
    // Older handsets give the number as Application Parameters tag 0.
    if (!model.newer_generation())
        return numbered(number);
    // The newer handsets name the object in their answer.
    SharpAnswer done { obex_success };
    done.headers.add_unicode(obex_name, u"telecom/pb/" + to_utf16(std::to_string(number)) + u".vcf");
    return done;
}

SharpAnswer put_calendar_object(const SharpRequest& request, uint32_t number, ObexStoreAccess& store)
{
    auto& data = store.data;
    if (!request.has_body) {
        bool erased = number && erase_calendar_object(data, number);
        store.data_changed = erased;
        return answer_code(erased ? obex_success : obex_not_found);
    }
    auto read = SharpVObjects::read_calendar({ reinterpret_cast<const char*>(request.body.data()), request.body.size() }, store.zone_quarters);
    if (!read)
        return refused(not_parsed);
    // A replacement erases the old object first and appends the new one under the same number, so
    // it moves to the end of its list. A missing number answers Not Found and adds nothing.
    if (number) {
        if (!erase_calendar_object(data, number))
            return answer_code(obex_not_found);
    } else {
        number = next_calendar_number(data);
    }
    std::string id = std::to_string(number);
    // Whichever kind was read goes to its own list, with the number as its id.
    if (read->event) {
        read->event->id = id;
        data.events.push_back(std::move(*read->event));
    } else {
        read->todo->id = id;
        data.todos.push_back(std::move(*read->todo));
    }
    store.data_changed = true;
    return numbered(number);
}

std::optional<SharpAnswer> telecom_get(const SharpModel& model, std::u16string_view name, ObexStoreAccess& store)
{
    auto& data = store.data;
    if (name == u"telecom/devinfo.txt")
        return object(device_information(model, data));
    if (name == u"telecom/pb.vcf") {
        std::string text;
        for (auto& contact : data.contacts)
            text += SharpVObjects::write_contact(contact, model.newer_generation());
        return object(text);
    }
    if (name == u"telecom/cal/info.log") {
        // Last-Used-Index is the highest number in use, not the count. Numbers 2 and 5 give
        // Total-Records 2 and Last-Used-Index 5; an empty calendar gives 0 for both.
        return object("Total-Records:" + std::to_string(data.events.size() + data.todos.size()) + "\r\nLast-Used-Index:"
            + std::to_string(next_calendar_number(data) - 1) + "\r\nMaximum-Records:500\r\n");
    }
    if (name == u"telecom/cal.vcs")
        return object(calendar(data, store.zone_quarters));
    // The *number test sends "new" names to Not Found, since an object still to be added has
    // nothing to send.
    if (auto number = object_number(name, u"telecom/pb/", u".vcf"); number && *number) {
        auto* contact = contact_at(data, *number);
        return contact ? object(SharpVObjects::write_contact(*contact, model.newer_generation())) : answer_code(obex_not_found);
    }
    if (auto number = object_number(name, u"telecom/cal/", u".vcs"); number && *number) {
        auto text = calendar_object(data, *number, store.zone_quarters);
        return text ? object(*text) : answer_code(obex_not_found);
    }
    // Any other telecom name is answered here with Not Found rather than passed to the plain
    // store.
    return answer_code(obex_not_found);
}

// ---- Files -----------------------------------------------------------------------------------------

SharpAnswer listing(const SharpModel& model, const SharpModel::Folder& folder, const ObexStoreAccess& store)
{
    // Newer handsets list times in UTC. The local time is shifted back by the zone's quarter hours
    // times 15, so +36 quarters shifts by -540.
    bool utc = model.newer_generation();
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE folder-listing SYSTEM \"obex-folder-listing.dtd\">\n<folder-listing version=\"1.0\">\n";
    for (auto& item : store.data.files) {
        // Only files directly in the folder are listed; subfolders and anything inside them are
        // left out.
        if (item.folder || item.parent() != folder.path)
            continue;
        PhoneTime modified = utc ? SharpVObjects::shifted(item.modified, -store.zone_quarters * 15) : item.modified;
        xml += "<file name=\"" + ObexServer::xml_escaped(to_utf8(item.name())) + "\"";
        // The size attribute appears only for files marked to list it.
        if (item.size_listed)
            xml += " size=\"" + std::to_string(item.size) + "\"";
        xml += " modified=\"" + listing_time_text(modified, utc) + "\"";
        if (!item.mime.empty())
            xml += " type=\"" + ObexServer::xml_escaped(item.mime) + "\"";
        xml += " regno=\"" + std::to_string(item.regno) + "\"/>\n";
    }
    xml += "</folder-listing>\n";
    return object(xml);
}

bool in_store(const SharpModel& model, const PhoneFileItem& item)
{
    // A file counts only when its parent is one of the model's folders; files elsewhere in the
    // tree are outside the store.
    return !item.folder && model.folder_of_path(item.parent());
}

const PhoneFileItem* file_by_regno(const SharpModel& model, const PhoneData& data, uint32_t regno)
{
    auto found = std::find_if(data.files.begin(), data.files.end(), [&](const PhoneFileItem& item) {
        // Files without a positive registration number cannot be reached this way.
        return in_store(model, item) && item.regno > 0 && static_cast<uint32_t>(item.regno) == regno;
    });
    return found == data.files.end() ? nullptr : &*found;
}

std::u16string last_part(std::u16string_view name)
{
    auto cut = name.rfind(u'/');
    // Returns the leaf after the last slash, or the whole name when there is no slash:
    // "Pictures/a.jpg" gives "a.jpg".
    return std::u16string(cut == std::u16string_view::npos ? name : name.substr(cut + 1));
}

// The file a request names: by its registration number when it has one, else by its name in the
// folder of its path or type.
const PhoneFileItem* requested_file(const SharpModel& model, const SharpRequest& request, const PhoneData& data)
{
    // A registration number outranks the name. The name is used only when there is no number, and
    // it must then be present.
    if (request.regno)
        return file_by_regno(model, data, *request.regno);
    auto file = last_part(*request.name);
    // The match is by leaf name alone, so the first such file in any store folder is taken,
    // whatever folder the request named.
    auto found = std::find_if(data.files.begin(), data.files.end(), [&](const PhoneFileItem& item) { return in_store(model, item) && item.name() == file; });
    return found == data.files.end() ? nullptr : &*found;
}

uint64_t bytes_kept(const SharpModel& model, const PhoneData& data)
{
    uint64_t total = 0;
    for (auto& item : data.files) {
        if (in_store(model, item))
            total += item.size;
    }
    return total;
}

SharpAnswer put_file(const SharpModel& model, const SharpRequest& request, ObexStoreAccess& store)
{
    auto& data = store.data;
    if (!request.has_body) {
        auto* file = requested_file(model, request, data);
        if (!file)
            return answer_code(obex_not_found);
        // The path is copied first, because erasing from data.files invalidates file, which points
        // into that vector.
        std::u16string path = file->path;
        std::erase_if(data.files, [&](const PhoneFileItem& item) { return item.path == path; });
        store.objects.erase(path);
        store.data_changed = true;
        return answer_code(obex_success);
    }
    // The newer handsets name the folder in front of the file; the others keep it by its type.
    std::u16string_view name = *request.name;
    const SharpModel::Folder* folder = nullptr;
    // A name with a slash gives its folder part, made absolute: "Pictures/a.jpg" looks up
    // "/Pictures".
    if (auto slash = name.rfind(u'/'); slash != std::u16string_view::npos)
        folder = model.folder_of_path(u"/" + std::u16string(name.substr(0, slash)));
    else
        folder = model.folder_taking(request.type);
    bool known_type = std::find(std::begin(file_types), std::end(file_types), request.type) != std::end(file_types);
    auto major = std::string_view(request.type).substr(0, request.type.find('/'));
    // The type must be one of the kept types, and its word before the slash must be one the folder
    // takes: "image/jpeg" needs a folder that takes "image".
    if (!known_type || !folder || std::find(folder->takes.begin(), folder->takes.end(), major) == folder->takes.end())
        return refused(type_refused);
    // The larger of the bytes received and a Length header counts, so a Length above the body
    // still counts against the room.
    uint64_t size = std::max<uint64_t>(request.body.size(), request.length.value_or(0));
    // The min keeps the subtraction from wrapping when more is kept than the room; any nonempty
    // file is then refused. With 16 MiB of room and 15 MiB kept, a 2 MiB file is too large.
    if (size > SharpStore::file_room - std::min(SharpStore::file_room, bytes_kept(model, data)))
        return refused(too_large);
    // The number is one past the highest registration number of any file in the data, inside the
    // store or not, and at least 1.
    int regno = 1;
    for (auto& item : data.files)
        regno = std::max(regno, item.regno + 1);
    // The entry's size is the bytes received, not the Length.
    PhoneFileItem item { std::u16string(folder->path) + u"/" + last_part(name), false, static_cast<uint32_t>(request.body.size()), store.now, true, request.type, regno };
    std::u16string path = item.path;
    // A file already at the path is refused with the handset's text, not overwritten.
    if (data.find_file(path))
        return refused(name_taken);
    // A name the tree cannot hold (empty, too long) is no request the handset can act on.
    if (!data.add_file(std::move(item)))
        return answer_code(obex_bad_request);
    // The bytes are kept while the device runs; the phone's data keeps the file's size.
    store.objects[path] = { request.type, request.body };
    store.data_changed = true;
    return numbered(static_cast<uint32_t>(regno));
}

std::u16string without_root(std::u16string_view name)
{
    // Every leading slash goes: "//telecom/pb.vcf" gives "telecom/pb.vcf".
    while (name.starts_with(u'/'))
        name.remove_prefix(1);
    return std::u16string(name);
}

} // namespace

std::optional<SharpAnswer> SharpStore::get(const SharpModel& model, const SharpRequest& request, ObexStoreAccess& store)
{
    // A request without a name is checked as an empty name, which only the listing branch below
    // can take.
    std::u16string name = request.name ? without_root(*request.name) : std::u16string();
    if (name.starts_with(u"telecom/"))
        return telecom_get(model, name, store);
    if (!request.name && request.type.ends_with("/*")) {
        auto* folder = model.folder_of_type_word(std::string_view(request.type).substr(0, request.type.size() - 2));
        return folder ? listing(model, *folder, store) : answer_code(obex_not_found);
    }
    // Without Application Parameters or a Name the request is not the store's, and none passes it
    // to the plain store.
    if (!request.has_parameters || !request.name)
        return std::nullopt;
    auto* file = requested_file(model, request, store.data);
    if (!file)
        return answer_code(obex_not_found);
    // Bytes put during this run are sent back as received; otherwise the content is made from the
    // file entry.
    if (auto kept = store.objects.find(file->path); kept != store.objects.end())
        return SharpAnswer { obex_success, {}, kept->second.bytes };
    return SharpAnswer { obex_success, {}, phone_file_content(*file) };
}

std::optional<SharpAnswer> SharpStore::put(const SharpModel& model, const SharpRequest& request, ObexStoreAccess& store)
{
    // A PUT without a Name is left to the plain store.
    if (!request.name)
        return std::nullopt;
    std::u16string name = without_root(*request.name);
    // Numbered and "new" phonebook and calendar names come first. "0" or any other form falls
    // through to the Forbidden below.
    if (auto number = object_number(name, u"telecom/pb/", u".vcf"))
        return put_contact(model, request, *number, store);
    if (auto number = object_number(name, u"telecom/cal/", u".vcs"))
        return put_calendar_object(request, *number, store);
    if (name.starts_with(u"telecom/"))
        return answer_code(obex_forbidden);
    if (!request.has_parameters)
        return std::nullopt;
    return put_file(model, request, store);
}

} // namespace kivo

/*
 * Turns an item file a plug-in handed over into a phone-link record. item_text refuses an empty or
 * oversized item and gives the item as UTF-8. contact and message then check the item's kind,
 * parse it with SyncmlItems and convert the result with contact_fields or sms_record. Each public
 * method clears `failure` first, and only a failing path sets it, so a returned record always
 * comes with an empty reason.
 */
#include "libraries/zolmanager/SyncItemRecords.h"

#include "libraries/vobject/SyncmlItems.h"
#include "libraries/zolmanager/PhoneDataRecords.h"
#include "platform/include/kernel/WideText.h"

namespace kivo {

namespace {

// The item's text as the reader takes it (UTF-16LE becomes UTF-8); none, with the reason, for an
// empty or oversized item.
std::optional<std::string> item_text(std::string_view item, std::string& failure)
{
    if (item.empty()) {
        failure = "an empty item";
        return std::nullopt;
    }
    if (item.size() > SyncItemRecords::max_item_bytes) {
        failure = "an item of " + std::to_string(item.size()) + " bytes, more than " + std::to_string(SyncItemRecords::max_item_bytes);
        return std::nullopt;
    }
    return SyncmlItems::as_utf8(item);
}

} // namespace

std::optional<std::vector<PhonebookField>> SyncItemRecords::contact(std::string_view item, std::string& failure)
{
    failure.clear();
    auto text = item_text(item, failure);
    if (!text)
        return std::nullopt;
    if (SyncmlItems::kind_of(*text) != SyncmlKind::Contact) {
        failure = "not a vCard";
        return std::nullopt;
    }
    auto contact = SyncmlItems::read_contact(*text);
    if (!contact) {
        failure = "a damaged vCard";
        return std::nullopt;
    }
    auto fields = contact_fields(*contact);
    // A vCard with more fields than a record holds is cut to PHONEBOOK_MAX_FIELDS rather than
    // refused, and the fields past the limit are dropped.
    if (fields.size() > static_cast<size_t>(PHONEBOOK_MAX_FIELDS))
        fields.resize(static_cast<size_t>(PHONEBOOK_MAX_FIELDS));
    return fields;
}

std::optional<SmsRecord> SyncItemRecords::message(std::string_view item, int number, std::string& failure)
{
    failure.clear();
    auto text = item_text(item, failure);
    if (!text)
        return std::nullopt;
    if (SyncmlItems::kind_of(*text) != SyncmlKind::Sms) {
        failure = "not a vMessage";
        return std::nullopt;
    }
    auto sms = SyncmlItems::read_sms(*text);
    if (!sms) {
        failure = "a damaged vMessage";
        return std::nullopt;
    }
    // The caller's item number goes into the parsed message before conversion, so the record
    // carries it as its location.
    sms->location = number;
    return sms_record(*sms);
}

} // namespace kivo

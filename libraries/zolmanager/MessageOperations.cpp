/*
 * Carries out the "sms" operation: it reads every message of the phone, then either turns each
 * into a text item or deletes the one at a given place. Reading and deleting each use the target's
 * handset module export when the module offers it, and otherwise the link's message commands
 * through the target's send function.
 */
#include "libraries/zolmanager/MessageOperations.h"

#include "libraries/zolmanager/HandsetModule.h"
#include "libraries/zolmanager/LinkMessages.h"
#include "platform/include/kernel/WideText.h"

#include <charconv>
#include <cstring>
#include <memory>

namespace kivo {

namespace {

using GetNextSMSMessage_t = int (*)(SmsRecord*, int);
using DeleteSMSMessage_t = int (*)(SmsRecord*);

// Every message of the phone, through the module when it lists them, else over the link.
int read_all(const OperationTarget& target, std::vector<SmsRecord>& records)
{
    // Without a module, or when the module lacks the export, the whole listing falls back to the
    // link.
    auto next = target.module ? reinterpret_cast<GetNextSMSMessage_t>(target.module->find("GetNextSMSMessage")) : nullptr;
    if (!next)
        return LinkMessages::read(target.send, records);
    records.clear();
    auto record = std::make_unique<SmsRecord>();
    // The first call passes 1 to begin the listing and every later call passes 0 to continue it.
    for (int start = 1;; start = 0) {
        *record = {};
        int result = next(record.get(), start);
        // An empty answer ends the listing as a success, keeping what was gathered.
        if (result == DRV_EMPTY)
            return DRV_OK;
        if (result != DRV_OK)
            return result;
        // The end of the listing leaves the record as it was.
        static const SmsRecord none {};
        if (std::memcmp(record.get(), &none, sizeof(none)) == 0)
            return DRV_OK;
        records.push_back(*record);
    }
}

std::string item_of(const SmsRecord& record)
{
    std::string places = std::to_string(record.location);
    // Further places stop at the first zero: location 5 with further places {6, 7, 0} gives
    // "5,6,7".
    for (BYTE place : record.moreLocations) {
        if (!place)
            break;
        places += "," + std::to_string(place);
    }
    std::string date = to_utf8(ReadRecordText(record.date));
    return places + " | " + (record.received ? "in" : "sent") + " | " + to_utf8(ReadRecordText(record.number)) + " | " + (date.empty() ? "-" : date)
        + " | " + to_utf8(ReadRecordText(record.text));
}

} // namespace

std::optional<int> MessageOperations::run(std::string_view name, const std::vector<std::string>& arguments, const OperationTarget& target,
    std::vector<std::string>& items)
{
    if (name != "sms")
        return std::nullopt;
    bool remove = !arguments.empty() && arguments[0] == "delete";
    // Plain "sms" takes no arguments and "delete" takes exactly one more, so ["delete"] or ["x"]
    // is a bad argument.
    if ((!remove && !arguments.empty()) || (remove && arguments.size() != 2))
        return DRV_BAD_ARGUMENT;
    std::vector<SmsRecord> records;
    int result = read_all(target, records);
    // After a failed read the messages already read are still listed, even for a delete, and the
    // failure is returned.
    if (result != DRV_OK || !remove) {
        for (auto& record : records)
            items.push_back(item_of(record));
        return result;
    }
    int place = 0;
    auto& text = arguments[1];
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), place);
    // The whole argument must be a number: "12a" is rejected.
    if (error != std::errc() || end != text.data() + text.size())
        return DRV_BAD_ARGUMENT;
    for (auto& record : records) {
        // Only the first part's place matches, so a further part's place such as 6 deletes
        // nothing.
        if (record.location != place)
            continue;
        auto erase = target.module ? reinterpret_cast<DeleteSMSMessage_t>(target.module->find("DeleteSMSMessage")) : nullptr;
        return erase ? erase(&record) : LinkMessages::remove(target.send, record);
    }
    return DRV_INVALID_LOCATION;
}

} // namespace kivo

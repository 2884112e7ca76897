#pragma once

// The manager's reads behind its exports: a phone's messages, contacts and call lists through the
// connected phone's handset module, its SyncML plug-in, Jexa or the link itself, and its files
// copied to the device; with the progress reports and the buffers handed to the program that the
// exports share. Each runs on the calling process's manager state.

#include "libraries/phonedriver/PhoneDriver.h"
#include "libraries/phonedriver/PhoneRecords.h"
#include "libraries/zolmanager/ManagerState.h"
#include "libraries/zolmanager/ZolManagerU.h"
#include "libraries/zolmanager/ZolRecord.h"
#include "platform/bluetooth/PhoneData.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

// The calling device's record of the manager's calls.
ZolRecord& record();

// A call export of the connected phone's handset module, taking a text or nothing: the manager's
// code of its result, or none when no module offers it (the manager then talks to the phone
// itself).
std::optional<int> module_text_call(ManagerState& state, const char* name, const std::string& text);

std::optional<int> module_plain_call(ManagerState& state, const char* name);

// The phone the device is linked to, when it offers the function.
int connected_phone(ManagerState& state, PhoneFunction function, PhoneData& out);

bool still_connected(ManagerState& state, PhoneAddress address);

// A buffer handed to the program, kept until ZOL_ReleaseMemory; none for nothing. It is a local
// block of the calling process, so the program can ask LocalSize how far its records run.
void* hand_out(const char* entry, const void* bytes, size_t size);

// A progress report; false when the program asks to stop.
bool report_progress(ManagerProgressFn progress, int kind, int done, int total);

void report_end(ManagerProgressFn progress, int kind, int done, int total, int result);

// The messages through the connected phone's handset module: the store's count, then its
// listing one message at a time (the listing reads each message whole). None when no module
// offers the calls.
std::optional<int> module_messages(ManagerState& state, ManagerProgressFn progress, SmsRecord** records, int* count);

// Where a phone's contacts are read from: `prepare` readies a memory and gives its used and free
// locations, `read` then reads one location (DRV_EMPTY for an empty one); none when the source
// lacks the call. Either runs on the manager's thread.
struct ContactSource {
    std::function<std::optional<int>(PhonebookStatus&)> prepare;
    std::function<std::optional<int>(PhonebookEntry&)> read;
};

// The connected phone's handset module: InitPHKGetEx and GetMemory.
ContactSource module_source(ManagerState& state);

// An LG phone: ATgen, which Jexa links, over the link with the manager's send callback (+CPBS,
// +CPBR) in the character set Jexa settled.
ContactSource atgen_source(ManagerState& state);

// The contacts of each memory from the source: a memory is prepared, then read location by
// location until its used locations are read (an empty one is passed over). The text comes in
// ZolCommon's order, high byte first: it goes out in host order.
std::optional<int> read_contacts(const ContactSource& source, const std::vector<int>& memories, int kind, ManagerProgressFn progress,
    BYTE** entries, int* count);

// The phone's contacts through its SyncML plug-in, as packed records: the item number is each
// one's location, in the phone's memory.
std::optional<int> sync_contacts(ManagerState& state, PhoneAddress phone, ManagerProgressFn progress, BYTE** entries, int* count);

// The phone's messages through its SyncML plug-in (Pluvo's; Orbsync keeps none), the item number
// in each record's location.
std::optional<int> sync_messages(ManagerState& state, PhoneAddress phone, ManagerProgressFn progress, SmsRecord** records, int* count);

int memory_type_of(CallList list);

// The phone's contacts ("MT") or one of its call lists read by the manager itself over the link:
// through the phone's Phone Book Access service where it offers one, else through its AT
// phonebooks. A failure on the way fails the download; a card that does not read is passed over,
// as its debug line says.
int link_contacts(ManagerState& state, const PhoneData& phone, std::optional<CallList> list, int kind, ManagerProgressFn progress, BYTE** entries,
    int* count);

// Copies one phone file to a device path: into a file beside it, then put in place in one step.
// Answers MANAGER_OK, a failure code, or 0 when the program asked to stop.
int copy_file(ManagerState& state, PhoneAddress phone, const GetFileRequest& request, ManagerProgressFn progress);

// Copies one phone file through the handset module, as copy_file does; none when no module offers
// the file exports.
std::optional<int> module_copy(ManagerState& state, const GetFileRequest& request, ManagerProgressFn progress);

} // namespace kivo

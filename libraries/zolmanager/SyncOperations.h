#pragma once

#include "libraries/zolmanager/HandsetOperations.h"

namespace kivo {

// The sync-session operations of the simulator's 'handset' command, through the SyncML plug-in the
// connection bound (Orbsync.dll, Pluvo.dll). Each export call writes its own line,
// "handset: EXPORT = RESULT" and what it gave ("maxid CONTACTS CALENDAR"):
// - sync-start [contacts] [calendar]: the sync start (both stores without words) with the
//   manager's anchors of the phone, a new next anchor each; OrbsyncZ_InitSyncPIM for a phone that
//   takes the OrbsyncZ starts, else Orbsync_InitSyncPIM or PLUVO_InitSyncPIM;
// - sync-continue [contacts] [calendar]: Orbsync_ContinueSyncPIM (OrbsyncZ_ContinueSyncPIM), which
//   also answers the phone's first package;
// - sync-end [s40]: Orbsync_TerminateSession, PLUVO_TerminateSession or, with s40,
//   PLUVO_TerminateSessionS40; on 1 the session's next anchors become the last ones.
// The manager never finishes a session itself: the next start or the end does (the plug-in keeps
// the phone's package for them).
//
// The item operations, each export call a line with its result and what it gave, the items as
// "handset: | ITEM" (paths as the plug-in gives them, "Temp\1.vcf"):
// - contacts, calendar, sms: the full reads (InitPhonebookGet, InitCalendarGet, PLUVO_InitSMSGet:
//   "count N", "calendar N todo N"), then the Get export of each item, "NUMBER PATH luid LUID"
//   ("event 1 …", "todo 1 …" for the calendar; a message has no luid);
// - changes [contacts] [calendar]: InitSyncGetData in the session a sync-start opened ("contacts N
//   flag F …"), handing each store the phone's anchor of the last session that ended well; an item
//   per update entry, "contact 3 new|replaced PATH luid LUID" or "contact deleted luid LUID";
// - item contact|event|todo|sms NUMBER: that Get export;
// - contact add NAME NUMBER [...], event add START END TEXT [PLACE], todo add TEXT, sms add NUMBER
//   TEXT FOLDER sent|read: the manager writes the vCard, vCalendar or vMessage to the temporary
//   folder (beside its place first) and hands it to SetMemory, AddCalendar, AddToDo (phase 1, the
//   further contacts 2; phase 3 sends nothing, so none is made) or PLUVO_AddSMS, which deletes it;
//   the item is the number the plug-in gave; contact add-file PATH hands over a device file as it is;
// - contact|event|todo delete NUMBER|luid:LUID: DeleteMemory, DelCalendar, DelToDo with the number
//   as the record's location, or their Ex forms; sms delete NUMBER: PLUVO_DeleteSMS.
// With a module other than a plug-in the shared names (contacts, calendar, contact, event) are
// PimOperations'.
class SyncOperations {
public:
    // The result, or none when the name is not one of these.
    static std::optional<int> run(std::string_view name, const std::vector<std::string>& arguments, const OperationTarget&,
        std::vector<std::string>& items);
};

} // namespace kivo

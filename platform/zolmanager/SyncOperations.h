#pragma once

#include "HandsetOperations.h"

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
class SyncOperations {
public:
    // The result, or none when the name is not one of these.
    static std::optional<int> run(std::string_view name, const std::vector<std::string>& arguments, const OperationTarget&);
};

} // namespace kivo

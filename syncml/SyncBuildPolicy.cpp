#include "syncml/SyncBuildPolicy.h"

const SyncBuildPolicy& SyncBuildPolicy::Orbsync()
{
    static const SyncBuildPolicy policy {
        .pluvo = false,
        .firstMsgId = 0,
        .contactsRemoteStore = "CONTACTS",
        .calendarRemoteStore = "AGENDA",
        .todoRemoteStore = "TASKS",
        .smsRemoteStore = nullptr,
        .targetPrefix = "",
        .singleAlertHasEmptyData = false,
        .sectionStopsAtSyncmlEnd = true,
        .getItemMetaAlways = false,
        .smsDataStore = false,
        .smsAddMarks = false,
        .replaceStatus = 201,
        .nextMessageAlertStatus = 0,
        .lastPartInEndOfBody = false,
        .firstGetFrame = FRAME_GET_FINAL,
        .firstGetTimeout = 8,
        .abortRepeatsConnectionId = false,
        .firstGetAppends = false,
        .todoUsesCalendarStore = false,
        .contactNumberStep = 2,
        .addFullOn420 = true,
        .perItemChangesForG608 = true,
        .itemRetries = 0,
        .retryPauseMs = 0,
        .sentSmsPauseModel = nullptr,
        .sentSmsPauseMs = 0,
    };
    return policy;
}

const SyncBuildPolicy& SyncBuildPolicy::Pluvo()
{
    static const SyncBuildPolicy policy {
        .pluvo = true,
        .firstMsgId = 1,
        .contactsRemoteStore = "Contacts",
        .calendarRemoteStore = "Calendar",
        .todoRemoteStore = nullptr,
        .smsRemoteStore = "sms",
        .targetPrefix = "IMEI:",
        .singleAlertHasEmptyData = true,
        .sectionStopsAtSyncmlEnd = false,
        .getItemMetaAlways = true,
        .smsDataStore = true,
        .smsAddMarks = true,
        .replaceStatus = 200,
        // The handsets this build was tuned on are answered 508 here; kept as they expect it.
        .nextMessageAlertStatus = 508,
        .lastPartInEndOfBody = true,
        .firstGetFrame = FRAME_GET,
        .firstGetTimeout = 14,
        .abortRepeatsConnectionId = true,
        .firstGetAppends = true,
        .todoUsesCalendarStore = true,
        .contactNumberStep = 1,
        .addFullOn420 = false,
        .perItemChangesForG608 = false,
        // The handsets this build was tuned on take a moment before they take an item again, and
        // the "5500" needs time to send a message before it answers the next package.
        .itemRetries = 5,
        .retryPauseMs = 1000,
        .sentSmsPauseModel = u"5500",
        .sentSmsPauseMs = 30000,
    };
    return policy;
}

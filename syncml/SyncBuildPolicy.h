#pragma once

// What tells the engine's two builds apart. Orbsync and Pluvo run the same code; every place where
// they differ asks its build's policy, so the difference is one value here and never a second copy
// of a routine.

#include "libraries/phonedriver/PhoneDriver.h"

struct SyncBuildPolicy {
    // Pluvo: the second build, with the SMS store and without the string-table variant.
    bool pluvo;
    // MsgID of the first package after load.
    int firstMsgId;
    // Own store names the engine starts with (the Source of its Alerts); null where the build keeps
    // no such store (Pluvo's to-do kind uses the calendar's names).
    const char* contactsRemoteStore;
    const char* calendarRemoteStore;
    const char* todoRemoteStore;
    const char* smsRemoteStore;
    // Put before the phone's LocURI in the Target of every SyncHdr ("IMEI:" in Pluvo).
    const char* targetPrefix;
    // The single store Alert also carries an empty Data inside its Item.
    bool singleAlertHasEmptyData;
    // The section finder gives up at the package's end tag when the section is still open.
    bool sectionStopsAtSyncmlEnd;
    // The Get's Item carries its Meta for every model (else not for the model that refuses it).
    bool getItemMetaAlways;
    // The device information lists the SMS store as a third DataStore.
    bool smsDataStore;
    // A vMessage Add names its folder: in the Target with a send or read Mark, or as TargetParent.
    bool smsAddMarks;
    // The response builder's codes: the Status of a Replace the engine took, and the answer to the
    // phone's Alert "222" (next message), 0 where the build answers it by its anchors as any other.
    int replaceStatus;
    int nextMessageAlertStatus;
    // OBEX: the last part of a package goes as End of Body in the final PUT, with no closing frame.
    bool lastPartInEndOfBody;
    // OBEX: the first GET of an answer, its frame type and time-out; its ABORT repeats the
    // Connection Id.
    SendFrameType firstGetFrame;
    int firstGetTimeout;
    bool abortRepeatsConnectionId;
    // OBEX: the first-part GET handler appends to what the record holds.
    bool firstGetAppends;
    // The to-do kind has no store names or anchors of its own: it uses the calendar's.
    bool todoUsesCalendarStore;
    // What an added contact's number moves the contacts counter on by.
    int contactNumberStep;
    // An add the phone did not map gives 26 when the phone answered its Add with 420 (store full);
    // else every unmapped add gives 37.
    bool addFullOn420;
    // The phone's changes come several items to a command from the "SGH-G608", and are read so.
    bool perItemChangesForG608;
    // Runs of a contact add, a contact delete by number and the SMS operations after the first that
    // did not give 1, each after a pause on the device's clock.
    int itemRetries;
    DWORD retryPauseMs;
    // After an SMS added as sent to a phone of this model (any case), a pause on the device's clock;
    // null where the build never pauses.
    const char16_t* sentSmsPauseModel;
    DWORD sentSmsPauseMs;

    static const SyncBuildPolicy& Orbsync();
    static const SyncBuildPolicy& Pluvo();
};

// The session's store bits (m_sessionStores). Bit 4 is the to-do store in the string-table starts
// of Orbsync and the SMS store in Pluvo.
inline constexpr int SYNC_STORE_CONTACTS = 1;
inline constexpr int SYNC_STORE_CALENDAR = 2;
inline constexpr int ORBSYNCZ_STORE_TODO = 4;
inline constexpr int PLUVO_STORE_SMS = 4;

// Store kinds (m_currentStore).
inline constexpr int SYNC_KIND_CONTACTS = 0;
inline constexpr int SYNC_KIND_CALENDAR = 1;
inline constexpr int SYNC_KIND_TODO = 2;
inline constexpr int SYNC_KIND_SMS = 3;

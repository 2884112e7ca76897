#pragma once

// The answer to the phone's package: after the caller has written its reply's head, the builder
// reads the phone's converted package (the XML text) and appends a Status for its header and each of
// its commands, and the device information when the phone asked for it. Answering the phone's
// Alerts it records the phone's store names and anchors in the state and tells the caller, per
// store, whether the manager's anchor still matches the phone's. Every command written takes the
// next command id, which runs on without gaps; a command the builder skips takes none.

#include "libraries/phonedriver/PhoneDriver.h"
#include "syncml/SyncRecords.h"

#include <string>
#include <string_view>

class CSyncEngineApp;
class SyncmlEncoder;

// The manager's anchors (null or empty: none) and the flags the Alerts' answer sets to 1 and
// clears to 0 where the phone's Last anchor equals the manager's (null: not wanted). Pluvo also
// has the SMS store.
struct SyncAlertAnchors {
    const char* contacts = nullptr;
    const char* calendar = nullptr;
    BYTE* contactsFlag = nullptr;
    BYTE* calendarFlag = nullptr;
    const char* sms = nullptr;
    BYTE* smsFlag = nullptr;
};

// The Statuses of the whole package in order (SyncHdr, Alerts, Results, the Syncs with their
// commands, Map, Put, Get and the device information): 1, or 16 when the package has no MsgID, and
// then nothing is written. The Alerts are answered by Pluvo's rule in Pluvo, else by
// `AnswerAlertsAccept` when `m_useAlertVariant` is 1 and by `AnswerAlertsByAnchor` otherwise.
int AnswerPackage(CSyncEngineApp& app, SyncmlEncoder& out, int& nextCmdId, std::string_view package, const SyncAlertAnchors& anchors);
int AnswerPackage(CSyncEngineApp& app, SyncmlEncoder& out, int& nextCmdId, const MessageRecord& phoneXml, const SyncAlertAnchors& anchors);

// The Statuses of every Sync of the package and of its Add, Replace and Delete commands; 1.
int EncodeSyncResponse(CSyncEngineApp& app, SyncmlEncoder& out, int& nextCmdId, std::string_view package, int msgRef);

// The Statuses of the phone's Alerts; 1. Accept answers each with 200, ByAnchor with 200 only when
// this Alert's store anchor matched and 508 otherwise; Pluvo's answers the next-message Alert
// ("222") with its own code and finds its stores, SMS among them, by their names.
int AnswerAlertsAccept(CSyncEngineApp& app, SyncmlEncoder& out, int& nextCmdId, std::string_view package, int msgRef,
    const SyncAlertAnchors& anchors);
int AnswerAlertsByAnchor(CSyncEngineApp& app, SyncmlEncoder& out, int& nextCmdId, std::string_view package, int msgRef,
    const SyncAlertAnchors& anchors);
int AnswerAlertsPluvo(CSyncEngineApp& app, SyncmlEncoder& out, int& nextCmdId, std::string_view package, int msgRef,
    const SyncAlertAnchors& anchors);

// What a reply's SyncHdr echoes of the phone's package: its SessionID as the phone wrote it, and its
// largest message.
struct SyncReplyHead {
    std::string sessionId;
    int maxMsgSize = 0;
};

// 1, or 17 when the SessionID or the MaxMsgSize is missing, or the MaxMsgSize is no decimal number
// above 100 (no reply could carry a command within it).
int ReadReplyHead(std::string_view package, SyncReplyHead& head);

// The converted package's text; empty when the record names no bytes.
std::string_view PackageText(const MessageRecord& phoneXml);

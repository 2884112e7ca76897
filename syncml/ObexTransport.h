#pragma once

// The plug-in's OBEX side: every package goes to the phone as the body of a PUT, and the phone's
// answer comes back as the body of GETs, each frame through the manager's send callback with the
// OBEX reply table, flag 1 and reserved 0. The session is opened through Beamlib, again before each
// package put, which renews the connection id and the largest packet the phone takes.

#include "syncml/CSyncEngineApp.h"

// The type text of every package.
inline constexpr const char* kSyncmlWbxmlType = "application/vnd.syncml+wbxml";

// Keeps the phone's LocURI, the local name, the callback and the log context (Orbsync also the
// phone record), fills the reply table, then readies Beamlib and connects.
DriverResult TransportInitialise(CSyncEngineApp&, const char* phoneLocUri, const char* localName, SendFrameFn send, int log,
    PhoneInfoRecord* phone);
// Puts a package file (UTF-16 device path) in one PUT sequence: 1 when the phone took it whole,
// 28 when the file does not open, the connect's result when connecting fails. A part the phone does
// not take ends the sequence with an ABORT and that part's result; 16 when the phone's packets
// leave no room for a body.
DriverResult PutPackageFile(CSyncEngineApp&, const WCHAR* path, const char* type, SendFrameFn send, int log);
// Puts the next part of a package held in a message record, from *sent bytes on: 1 while parts
// remain, 22 once the phone took the last one. `lastTimeout` is the time-out of the last part's PUT.
DriverResult PutPackagePart(CSyncEngineApp&, const MessageRecord* package, int* sent, const char* type, SendFrameFn send, int log,
    int lastTimeout);
// Gets the phone's package into the receive record, given empty: 22 once the whole package came;
// else the failure (14, 16, 21, 23; 26 with the GET aborted and the record's buffer freed; 16 with
// the GET aborted when eight replies in a row brought no data).
DriverResult GetFilePart(CSyncEngineApp&, MessageRecord* record, const char* type, SendFrameFn send);

#pragma once

// Beamlib, the outside OBEX library of the SyncML plug-ins: it opens the OBEX session with the
// phone through the manager's send callback and builds OBEX headers (OBEXAddBlock). Its exports are
// plain C names, so the plug-ins find them by name as well.

#include "libraries/obex/ObexAddBlock.h"
#include "libraries/phonedriver/PhoneDriver.h"

#define BEAMLIB_API extern "C" __attribute__((visibility("default")))

// The service BEAMLIB_Connect opens: SyncML's OBEX binding, Target "SYNCML-SYNC".
inline constexpr int BEAMLIB_SERVICE_SYNCML = 3;

// What BEAMLIB_Connect writes at the start of the caller's connection state: the connection id as
// the phone sent it, then the largest packet the phone takes.
struct BeamlibConnection {
    BYTE connectionId[4];
    int32_t maxPacket;
};
static_assert(sizeof(BeamlibConnection) == 8);
static_assert(offsetof(BeamlibConnection, maxPacket) == 4);

// 1: the OBEX layer is ready.
BEAMLIB_API DriverResult BEAMLIB_Initialise(int log);
// Sends CONNECT with the service's Target. On 1 the connection state holds the phone's connection
// id and maximum packet length; on any other result it is left as it was: the send's result (14 when
// the phone did not answer), 21 when the phone refuses the service, 16 for a reply that cannot be
// read or opens another service, 37 for an unknown service or a missing state or send callback.
BEAMLIB_API DriverResult BEAMLIB_Connect(int service, void* connectionState, SendFrameFn send, int log);

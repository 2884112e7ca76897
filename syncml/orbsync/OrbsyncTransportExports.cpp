#include "syncml/ObexTransport.h"
#include "syncml/orbsync/COrbsyncApp.h"
#include "syncml/orbsync/Orbsync.h"

namespace {

// The OrbsyncZ starts wait less for the phone to take a package's last part.
constexpr int kOrbsyncZLastPartTimeout = 12;

} // namespace

int Orbsync_Initialise(const char* phoneLocUri, const char* localName, SendFrameFn send, int log, PhoneInfoRecord* phone)
{
    return TransportInitialise(COrbsyncApp::Get(), phoneLocUri, localName, send, log, phone);
}

int Orbsync_GetFilePart(FileEntryEx* record, const char* type, SendFrameFn send, int)
{
    return GetFilePart(COrbsyncApp::Get(), record, type, send);
}

int OrbsyncZ_AddFilePart(FileEntryEx* package, int* sent, const char* type, SendFrameFn send, int log)
{
    return PutPackagePart(COrbsyncApp::Get(), package, sent, type, send, log, kOrbsyncZLastPartTimeout);
}

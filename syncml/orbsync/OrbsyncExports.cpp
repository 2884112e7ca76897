/*
 * Defines Orbsync's encoder, reader and phone-record exports and its library entry point. The
 * encoders forward to the shared SyncEncode writers. The readers forward to the shared readers,
 * and the section reader takes its stop rule from COrbsyncApp's policy rather than from the
 * caller. DllMain hands load and unload to AfxDllMain with COrbsyncApp as the state type.
 */
#include "syncml/SyncmlExportedEncoders.h"
#include "syncml/SyncmlReaders.h"
#include "syncml/orbsync/COrbsyncApp.h"
#include "syncml/orbsync/Orbsync.h"

int Orbsync_GetMobileInfo(PhoneInfoRecord* phone)
{
    // The pointer is kept in the state object; the record it points to is not copied here.
    COrbsyncApp::Get().m_phoneInfo = phone;
    return DRV_OK;
}

void Orbsync_EncodeSyncHdr(BYTE* buffer, int* position, const char* verDtd, const char* verProto, int sessionId, int msgId, int maxMsgSize)
{
    SyncEncodeSyncHdr(buffer, position, verDtd, verProto, sessionId, msgId, maxMsgSize);
}

void Orbsync_EncodeAlert(BYTE* buffer, int* position, int cmdId, int alertCode, const char* source, const char* target, const char* type,
    const char* next, const char* last)
{
    // The exported Alert name maps to AlertWithToDo, while Orbsync_EncodeAlert_2 below maps to the
    // plain Alert.
    SyncEncodeAlertWithToDo(buffer, position, cmdId, alertCode, source, target, type, next, last);
}

void Orbsync_EncodeAlert_2(BYTE* buffer, int* position, int cmdId, int alertCode, const char* source, const char* target, const char* type,
    const char* next, const char* last)
{
    SyncEncodeAlert(buffer, position, cmdId, alertCode, source, target, type, next, last);
}

void Orbsync_EncodeStatus(BYTE* buffer, int* position, int cmdId, int msgRef, int cmdRef, const char* cmd, const char* targetRef,
    const char* sourceRef, int code, const char* last, const char* next)
{
    SyncEncodeStatus(buffer, position, cmdId, msgRef, cmdRef, cmd, targetRef, sourceRef, code, last, next);
}

void Orbsync_EncodeResultCmd(BYTE* buffer, int* position, int cmdId, int msgRef, int cmdRef, const char* type, const char* targetRef)
{
    SyncEncodeResultCmd(buffer, position, cmdId, msgRef, cmdRef, type, targetRef);
}

// The three unnamed ints stand where the shared writer takes no argument.
void Orbsync_EncodeAddCmd(BYTE* buffer, int* position, int cmdId, int, int, int, const char* type, const WCHAR* path, const char* target,
    const char* source, BYTE add)
{
    SyncEncodeAddCmd(buffer, position, cmdId, type, path, target, source, add);
}

void Orbsync_EncodeDeleteCmd(BYTE* buffer, int* position, int cmdId, int, int, int, const char* type, const char* target)
{
    SyncEncodeDeleteCmd(buffer, position, cmdId, type, target);
}

void OrbsyncZ_EncodeMultiSyncAlert(BYTE* buffer, int* position, int cmdId, int, int stores)
{
    SyncEncodeMultiSyncAlert(buffer, position, cmdId, stores);
}

int Orbsync_EncodeSyncResponse(BYTE* buffer, int* position, int* nextCmdId, FileEntryEx package, int msgRef)
{
    // Answers whatever the shared writer answers; with a null command id nothing is written.
    return SyncEncodeSyncResponse(buffer, position, nextCmdId, package, msgRef);
}

int Orbsync_GetKeyValue(const char* text, int length, const char* name, char* value)
{
    return SyncGetKeyValue(text, length, name, value);
}

int Orbsync_GetSpecialSection(const char* text, int length, const char* name, const char** start, int* sectionLength, int* offset)
{
    // The stop rule comes from each plug-in's own policy, so Orbsync and Pluvo can read the same
    // text differently.
    return SyncGetSpecialSection(text, length, name, start, sectionLength, offset, COrbsyncApp::Get().m_policy.sectionStopsAtSyncmlEnd);
}

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    // Load and unload go through AfxDllMain with COrbsyncApp as the state type, and its answer is
    // the library's.
    return AfxDllMain<COrbsyncApp>(instance, reason);
}

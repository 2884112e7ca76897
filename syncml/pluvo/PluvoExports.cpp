/*
 * Defines Pluvo's setup, encoder and reader exports and its library entry point. Most calls
 * forward, through CPluvoApp, to the same shared SyncEncode writers and readers that Orbsync uses.
 * The setup calls write into the state object first. PLUVO_InitialiseEx keeps the phone record
 * pointer and then runs the plain PLUVO_Initialise, and PLUVO_SetHostName overwrites the local
 * name in place.
 */
#include "syncml/SyncmlExportedEncoders.h"
#include "syncml/SyncmlReaders.h"
#include "syncml/pluvo/CPluvoApp.h"
#include "syncml/pluvo/Pluvo.h"

#include <cstring>

int PLUVO_InitialiseEx(PhoneInfoRecord* phone, const char* phoneLocUri, const char* localName, SendFrameFn send, int log)
{
    // The record pointer is stored first; the remaining arguments then go unchanged to the plain
    // PLUVO_Initialise.
    CPluvoApp::Get().m_phoneInfo = phone;
    return PLUVO_Initialise(phoneLocUri, localName, send, log);
}

int PLUVO_SetHostName(const char* name)
{
    CSyncEngineApp& app = CPluvoApp::Get();
    // The copy is cut to leave room for the zero: were m_localName 64 bytes, at most 63 would go
    // in. A null name gives length 0.
    size_t length = name ? strnlen(name, sizeof(app.m_localName) - 1) : 0;
    // For a null name memcpy gets an empty string and length 0, so nothing is copied and the name
    // becomes empty.
    memcpy(app.m_localName, name ? name : "", length);
    app.m_localName[length] = 0;
    return DRV_OK;
}

void PLUVO_EncodeStatus(BYTE* buffer, int* position, int cmdId, int msgRef, int cmdRef, const char* cmd, const char* targetRef,
    const char* sourceRef, int code, const char* last, const char* next)
{
    SyncEncodeStatus(buffer, position, cmdId, msgRef, cmdRef, cmd, targetRef, sourceRef, code, last, next);
}

void PLUVO_EncodeResultCmd(BYTE* buffer, int* position, int cmdId, int msgRef, int cmdRef, const char* type, const char* targetRef)
{
    SyncEncodeResultCmd(buffer, position, cmdId, msgRef, cmdRef, type, targetRef);
}

void PLUVO_EncodeAddCmd(BYTE* buffer, int* position, int cmdId, int, int, int, const char* type, const WCHAR* path, const char* target,
    const char* source, BYTE add)
{
    SyncEncodeAddCmd(buffer, position, cmdId, type, path, target, source, add);
}

void PLUVO_EncodeDeleteCmd(BYTE* buffer, int* position, int cmdId, int, int, int, const char* type, const char* target)
{
    SyncEncodeDeleteCmd(buffer, position, cmdId, type, target);
}

void PLUVO_EncodeGet(BYTE* buffer, int* position, int cmdId, const char* type, const char* target)
{
    SyncEncodeGet(buffer, position, cmdId, type, target);
}

int PLUVO_EncodeChar(BYTE* buffer, int* position, int tag, const char* text)
{
    // Answers the text's length, or 0 when the buffer or position is null and nothing is written.
    return SyncEncodeChar(buffer, position, tag, text);
}

void PLUVO_EncodeInt(BYTE* buffer, int* position, int tag, int value)
{
    SyncEncodeInt(buffer, position, tag, value);
}

int PLUVO_EncodeSyncResponse(BYTE* buffer, int* position, int* nextCmdId, FileEntryEx package, int msgRef)
{
    // DRV_OK whether or not anything was written.
    return SyncEncodeSyncResponse(buffer, position, nextCmdId, package, msgRef);
}

int PLUVO_GetKeyValue(const char* text, int length, const char* name, char* value)
{
    return SyncGetKeyValue(text, length, name, value);
}

int PLUVO_GetSpecialSection(const char* text, int length, const char* name, const char** start, int* sectionLength, int* offset)
{
    // The stop rule comes from Pluvo's policy, not from the caller.
    return SyncGetSpecialSection(text, length, name, start, sectionLength, offset, CPluvoApp::Get().m_policy.sectionStopsAtSyncmlEnd);
}

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    // Load and unload go through AfxDllMain with CPluvoApp as the state type.
    return AfxDllMain<CPluvoApp>(instance, reason);
}

/*
 * Each exported encoder call becomes one SyncmlEncoder run. A fresh encoder is built on the
 * process's state object, the requested command is written into it, and its bytes are copied into
 * the caller's buffer at *position, which then moves on by their count. Every entry point goes
 * through the one helper WriteInto, so all share its rules: a null buffer or position, or a
 * negative position, writes nothing and leaves the position untouched. Since each call starts a
 * new encoder, nothing from an earlier call carries into the next.
 */
#include "syncml/SyncmlExportedEncoders.h"

#include "syncml/CSyncEngineApp.h"
#include "syncml/SyncResponseBuilder.h"
#include "syncml/SyncmlEncoder.h"

#include <cstring>

namespace {

// Example: with *position at 10 and an encoder holding 25 bytes after write runs, the bytes land
// at buffer[10] through buffer[34] and *position becomes 35.
template<typename Write>
void WriteInto(BYTE* buffer, int* position, Write write)
{
    // A negative position is refused along with the null pointers, since adding it to buffer would
    // point before the buffer's start.
    if (!buffer || !position || *position < 0)
        return;
    SyncmlEncoder encoder(CSyncEngineApp::Get());
    write(encoder);
    // An empty encoding skips memcpy, and the position then moves on by zero.
    if (encoder.Size() > 0)
        memcpy(buffer + *position, encoder.Bytes().data(), encoder.Size());
    *position += static_cast<int>(encoder.Size());
}

} // namespace

void SyncEncodeSyncHdr(BYTE* buffer, int* position, const char* verDtd, const char* verProto, int sessionId, int msgId, int maxMsgSize)
{
    WriteInto(buffer, position, [&](SyncmlEncoder& encoder) { encoder.SyncHdr(verDtd, verProto, sessionId, msgId, maxMsgSize); });
}

void SyncEncodeAlert(BYTE* buffer, int* position, int cmdId, int alertCode, const char* source, const char* target, const char* type,
    const char* next, const char* last)
{
    WriteInto(buffer, position, [&](SyncmlEncoder& encoder) { encoder.Alert(cmdId, alertCode, source, target, type, next, last); });
}

void SyncEncodeAlertWithToDo(BYTE* buffer, int* position, int cmdId, int alertCode, const char* source, const char* target,
    const char* type, const char* next, const char* last)
{
    WriteInto(buffer, position, [&](SyncmlEncoder& encoder) { encoder.AlertWithToDo(cmdId, alertCode, source, target, type, next, last); });
}

void SyncEncodeStatus(BYTE* buffer, int* position, int cmdId, int msgRef, int cmdRef, const char* cmd, const char* targetRef,
    const char* sourceRef, int code, const char* last, const char* next)
{
    WriteInto(buffer, position,
        [&](SyncmlEncoder& encoder) { encoder.Status(cmdId, msgRef, cmdRef, cmd, targetRef, sourceRef, code, last, next); });
}

void SyncEncodeResultCmd(BYTE* buffer, int* position, int cmdId, int msgRef, int cmdRef, const char* type, const char* targetRef)
{
    WriteInto(buffer, position, [&](SyncmlEncoder& encoder) { encoder.ResultCmd(cmdId, msgRef, cmdRef, type, targetRef); });
}

void SyncEncodeGet(BYTE* buffer, int* position, int cmdId, const char* type, const char* target)
{
    WriteInto(buffer, position, [&](SyncmlEncoder& encoder) { encoder.Get(cmdId, type, target); });
}

void SyncEncodeDeleteCmd(BYTE* buffer, int* position, int cmdId, const char* type, const char* target)
{
    WriteInto(buffer, position, [&](SyncmlEncoder& encoder) { encoder.DeleteCmd(cmdId, type, target); });
}

void SyncEncodeAddCmd(BYTE* buffer, int* position, int cmdId, const char* type, const WCHAR* path, const char* target, const char* source,
    BYTE add)
{
    WriteInto(buffer, position, [&](SyncmlEncoder& encoder) { encoder.AddCmd(cmdId, type, path, target, source, add); });
}

void SyncEncodeMultiSyncAlert(BYTE* buffer, int* position, int cmdId, int stores)
{
    WriteInto(buffer, position, [&](SyncmlEncoder& encoder) { encoder.MultiSyncAlert(cmdId, stores); });
}

int SyncEncodeChar(BYTE* buffer, int* position, int tag, const char* text)
{
    int length = 0;
    // length stays 0 when WriteInto returns early, because the lambda then never runs.
    WriteInto(buffer, position, [&](SyncmlEncoder& encoder) { length = encoder.EncodeChar(static_cast<BYTE>(tag), text); });
    return length;
}

void SyncEncodeInt(BYTE* buffer, int* position, int tag, int value)
{
    // The tag is cut to one byte on the way in: a tag of 0x1A5 goes out as 0xA5.
    WriteInto(buffer, position, [&](SyncmlEncoder& encoder) { encoder.EncodeInt(static_cast<BYTE>(tag), value); });
}

int SyncEncodeSyncResponse(BYTE* buffer, int* position, int* nextCmdId, const MessageRecord& package, int msgRef)
{
    // Without a command id to carry on from, the Statuses cannot be numbered, so nothing is
    // written and the answer is still DRV_OK.
    if (!nextCmdId)
        return DRV_OK;
    WriteInto(buffer, position,
        [&](SyncmlEncoder& encoder) { EncodeSyncResponse(CSyncEngineApp::Get(), encoder, *nextCmdId, PackageText(package), msgRef); });
    // DRV_OK comes back whether or not anything was written; the only outputs are the buffer, the
    // position and the command id.
    return DRV_OK;
}

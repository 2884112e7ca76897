#pragma once

// The engine's SyncML writer: WBXML tokens, elements and whole commands appended to a buffer that
// grows as needed, so no item, however large, can overrun it. Texts and numbers are written as
// OPAQUE data, never as inline strings. The command writers read the state they need (the phone's
// LocURI, the local name, the store names, the phone's model) from the engine's state object.

#include "libraries/phonedriver/PhoneDriver.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class CSyncEngineApp;

// SyncML code page 0, with the content bit.
inline constexpr BYTE SML_ADD = 0x45;
inline constexpr BYTE SML_ALERT = 0x46;
inline constexpr BYTE SML_CMD = 0x4A;
inline constexpr BYTE SML_CMDID = 0x4B;
inline constexpr BYTE SML_CMDREF = 0x4C;
inline constexpr BYTE SML_DATA = 0x4F;
inline constexpr BYTE SML_DELETE = 0x50;
inline constexpr BYTE SML_GET = 0x53;
inline constexpr BYTE SML_ITEM = 0x54;
inline constexpr BYTE SML_LOCURI = 0x57;
inline constexpr BYTE SML_META = 0x5A;
inline constexpr BYTE SML_MSGID = 0x5B;
inline constexpr BYTE SML_MSGREF = 0x5C;
inline constexpr BYTE SML_REPLACE = 0x60;
inline constexpr BYTE SML_RESULTS = 0x62;
inline constexpr BYTE SML_SESSIONID = 0x65;
inline constexpr BYTE SML_SOURCE = 0x67;
inline constexpr BYTE SML_SOURCEREF = 0x68;
inline constexpr BYTE SML_STATUS = 0x69;
inline constexpr BYTE SML_SYNCBODY = 0x6B;
inline constexpr BYTE SML_SYNCHDR = 0x6C;
inline constexpr BYTE SML_SYNCML = 0x6D;
inline constexpr BYTE SML_TARGET = 0x6E;
inline constexpr BYTE SML_TARGETREF = 0x6F;
inline constexpr BYTE SML_VERDTD = 0x71;
inline constexpr BYTE SML_VERPROTO = 0x72;
// The SyncML 1.2 page-0 token Pluvo writes for a message's folder.
inline constexpr BYTE SML_TARGETPARENT = 0x7A;
// Final, without content.
inline constexpr BYTE SML_FINAL = 0x12;

// MetInf code page 1, with the content bit.
inline constexpr BYTE MINF_ANCHOR = 0x45;
inline constexpr BYTE MINF_LAST = 0x4A;
inline constexpr BYTE MINF_MARK = 0x4B;
inline constexpr BYTE MINF_MAXMSGSIZE = 0x4C;
inline constexpr BYTE MINF_NEXT = 0x4F;
inline constexpr BYTE MINF_TYPE = 0x53;

// WBXML global tokens.
inline constexpr BYTE WBXML_SWITCH_PAGE = 0x00;
inline constexpr BYTE WBXML_END = 0x01;
inline constexpr BYTE WBXML_OPAQUE = 0xC3;

// The code pages SwitchPage takes.
inline constexpr BYTE kSyncMLPage = 0;
inline constexpr BYTE kMetInfPage = 1;

class SyncmlEncoder {
public:
    explicit SyncmlEncoder(CSyncEngineApp& app);

    const std::vector<BYTE>& Bytes() const { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }
    // Drops what was written after `size` bytes (a command that does not fit its package).
    void Truncate(size_t size);

    // Tokens and elements.
    void Token(BYTE token);
    void End();
    void SwitchPage(BYTE page);
    // Tag, OPAQUE text, END; answers the text's length. A null text is written empty.
    int EncodeChar(BYTE tag, const char* text);
    void EncodeInt(BYTE tag, int value);
    void EncodeOpaque(int length);
    void EncodeMbUInt32(uint32_t value);
    void EncodeOpaqueElement(BYTE tag, const BYTE* bytes, int length);
    void Append(std::span<const BYTE> bytes);

    // Document heads: the standard package, the string-table package with `pairs` xmlns pairs and
    // the device-information document.
    void StandardHead();
    void StringTableHead(int pairs);
    void DevInfHead();
    // After the SyncHdr: the SyncBody's start; after the commands: Final when asked, then the ends of
    // SyncBody and SyncML.
    void BodyStart();
    void Tail(bool final);

    // Commands.
    void SyncHdr(const char* verDtd, const char* verProto, int sessionId, int msgId, int maxMsgSize);
    // The same with the SessionID as its text: a reply echoes the phone's own ("0001" stays "0001").
    void SyncHdr(const char* verDtd, const char* verProto, const char* sessionId, int msgId, int maxMsgSize);
    void Alert(int cmdId, int alertCode, const char* source, const char* target, const char* type, const char* next, const char* last);
    void AlertWithToDo(int cmdId, int alertCode, const char* source, const char* target, const char* type, const char* next,
        const char* last);
    void Status(int cmdId, int msgRef, int cmdRef, const char* cmd, const char* targetRef, const char* sourceRef, int code,
        const char* last, const char* next);
    void ResultCmd(int cmdId, int msgRef, int cmdRef, const char* type, const char* targetRef);
    void Get(int cmdId, const char* type, const char* target);
    void DeleteCmd(int cmdId, const char* type, const char* target);
    // Add (add non-zero) or Replace carrying the whole item file; a file that does not open gives an
    // empty Data.
    void AddCmd(int cmdId, const char* type, const WCHAR* path, const char* target, const char* source, BYTE add);
    void MultiSyncAlert(int cmdId, int stores);
    void MultiSyncAlertEx(int cmdId, int stores);
    void SessionAlert(int cmdId, int alertCode, int stores);

private:
    void Element(BYTE tag, std::string_view text);
    void MetaType(const char* type);
    void LocUriElement(BYTE tag, std::string_view locUri);
    void StoreAlertBody(int cmdId, int alertCode, const char* source, const char* target, const char* type, const char* next,
        const char* last, bool emptyData);
    void StoreItem(const char* phoneStore, const char* ownStore, const char* type);
    void DataStore(const char* ownStore, const char* ctType, const char* verCt);
    bool ModelIsG608() const;

    CSyncEngineApp& m_app;
    std::vector<BYTE> m_bytes;
};

/*
 * Builds SyncML packages as WBXML bytes in a vector that grows as needed. Low-level writers
 * (tokens, page switches, multibyte integers, OPAQUE elements) underlie the command writers, which
 * emit whole SyncHdr, Alert, Status, Results, Get, Delete and Add or Replace commands. A package
 * is written in this order: a head, the SyncHdr, BodyStart, the commands, then Tail. Each writer
 * closes every token it opens with End and returns on the SyncML page. Some writers also change
 * engine state: Alert stores its Next anchor, and AlertWithToDo moves the to-do Next into Last.
 */
#include "syncml/SyncmlEncoder.h"

#include "syncml/CSyncEngineApp.h"
#include "syncml/SyncPhoneModels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// DevInf 1.1 code page 0.
constexpr BYTE DI_CTTYPE = 0x46;
constexpr BYTE DI_DATASTORE = 0x47;
constexpr BYTE DI_DEVID = 0x49;
constexpr BYTE DI_DEVINF = 0x4A;
constexpr BYTE DI_DEVTYP = 0x4B;
constexpr BYTE DI_EXT = 0x4E;
constexpr BYTE DI_MAXGUIDSIZE = 0x52;
constexpr BYTE DI_RXPREF = 0x5A;
constexpr BYTE DI_SOURCEREF = 0x5D;
constexpr BYTE DI_SYNCCAP = 0x5F;
constexpr BYTE DI_SYNCTYPE = 0x60;
constexpr BYTE DI_TXPREF = 0x62;
constexpr BYTE DI_VERCT = 0x64;
constexpr BYTE DI_VERDTD = 0x65;
constexpr BYTE DI_XNAM = 0x66;
// Flags without content.
constexpr BYTE DI_UTC = 0x28;
// These two and DI_UTC lack the content bit, so they go out through Token alone, with no End after
// them.
constexpr BYTE DI_SUPPORTNUMBEROFCHANGES = 0x29;
constexpr BYTE DI_SUPPORTLARGEOBJS = 0x2A;

// The string table of the string-table package: the public id, then the pairs the attribute
// references name.
constexpr std::string_view kPublicId { "-//SYNCML//DTD SyncML 1.1//EN\0", 30 };
// The lengths are given explicitly so the views keep their embedded terminators. The public id
// counts its terminator in its 30 bytes, and each pair takes 20.
constexpr std::string_view kXmlnsPair { "xmlns\0syncml:metinf\0", 20 };

// Unlike IsNonEmpty, this accepts an empty text, so callers that test with it still write an empty
// element for "".
bool IsGiven(const char* text)
{
    return text != nullptr;
}

bool IsNonEmpty(const char* text)
{
    return text && text[0];
}

// A null text becomes an empty view, so its element is written with OPAQUE length 0.
std::string_view View(const char* text)
{
    return text ? std::string_view(text) : std::string_view();
}

} // namespace

SyncmlEncoder::SyncmlEncoder(CSyncEngineApp& app)
    : m_app(app)
{
}

// Only shrinks the buffer; a size at or past the current length leaves it unchanged.
void SyncmlEncoder::Truncate(size_t size)
{
    if (size < m_bytes.size())
        m_bytes.resize(size);
}

void SyncmlEncoder::Token(BYTE token)
{
    m_bytes.push_back(token);
}

void SyncmlEncoder::End()
{
    m_bytes.push_back(WBXML_END);
}

void SyncmlEncoder::SwitchPage(BYTE page)
{
    m_bytes.push_back(WBXML_SWITCH_PAGE);
    m_bytes.push_back(page);
}

void SyncmlEncoder::Append(std::span<const BYTE> bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

// Splits the value into 7-bit groups, least significant first. Five groups cover 32 bits. Zero is
// written as the single byte 0x00. Example: 300 splits into 0x2C and 0x02 and is written as 0x82
// 0x2C.
void SyncmlEncoder::EncodeMbUInt32(uint32_t value)
{
    BYTE groups[5];
    int count = 0;
    do {
        groups[count++] = static_cast<BYTE>(value & 0x7F);
        value >>= 7;
    } while (value && count < 5);
    // Writes the most significant group first, each with the continuation bit set; the last group
    // goes without it.
    while (count > 1)
        m_bytes.push_back(groups[--count] | 0x80);
    m_bytes.push_back(groups[0]);
}

// Writes only the OPAQUE token and the length; the caller must append exactly that many bytes.
void SyncmlEncoder::EncodeOpaque(int length)
{
    m_bytes.push_back(WBXML_OPAQUE);
    EncodeMbUInt32(static_cast<uint32_t>(length));
}

// Every text element goes through here: the tag, the OPAQUE length, the raw bytes, then End.
void SyncmlEncoder::Element(BYTE tag, std::string_view text)
{
    Token(tag);
    EncodeOpaque(static_cast<int>(text.size()));
    Append({ reinterpret_cast<const BYTE*>(text.data()), text.size() });
    End();
}

void SyncmlEncoder::EncodeOpaqueElement(BYTE tag, const BYTE* bytes, int length)
{
    // A negative length is clamped to zero, giving an empty element.
    Element(tag, { reinterpret_cast<const char*>(bytes), static_cast<size_t>(length > 0 ? length : 0) });
}

// A null text writes an empty element and returns 0.
int SyncmlEncoder::EncodeChar(BYTE tag, const char* text)
{
    std::string_view view = View(text);
    Element(tag, view);
    return static_cast<int>(view.size());
}

// The number goes out as decimal text inside OPAQUE, so 206 becomes the three bytes "206". Sixteen
// bytes hold any int.
void SyncmlEncoder::EncodeInt(BYTE tag, int value)
{
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    Element(tag, text);
}

void SyncmlEncoder::StandardHead()
{
    Append(std::initializer_list<BYTE> { 0x02, 0x9F, 0x53, 0x6A, 0x00, SML_SYNCML });
}

// A negative pair count is treated as zero. The table length is 30 + 20 × pairs, so 2 pairs give
// 70, written as the single byte 0x46.
void SyncmlEncoder::StringTableHead(int pairs)
{
    pairs = std::max(pairs, 0);
    Append(std::initializer_list<BYTE> { 0x02, 0x00, 0x00, 0x6A });
    EncodeMbUInt32(static_cast<uint32_t>(kPublicId.size() + kXmlnsPair.size() * static_cast<size_t>(pairs)));
    Append({ reinterpret_cast<const BYTE*>(kPublicId.data()), kPublicId.size() });
    for (int i = 0; i < pairs; ++i)
        Append({ reinterpret_cast<const BYTE*>(kXmlnsPair.data()), kXmlnsPair.size() });
    Token(SML_SYNCML);
}

void SyncmlEncoder::DevInfHead()
{
    Append(std::initializer_list<BYTE> { 0x02, 0x9F, 0x54, 0x6A, 0x00, DI_DEVINF });
}

void SyncmlEncoder::BodyStart()
{
    Token(SML_SYNCBODY);
}

// The two Ends close SyncBody and then SyncML. Final therefore sits inside SyncBody, after the
// last command.
void SyncmlEncoder::Tail(bool final)
{
    if (final)
        Token(SML_FINAL);
    End();
    End();
}

// Meta opens on page 0 and Type is written on the MetInf page. The switch back afterwards lets the
// caller's next tokens be read as SyncML tokens.
void SyncmlEncoder::MetaType(const char* type)
{
    Token(SML_META);
    SwitchPage(kMetInfPage);
    EncodeChar(MINF_TYPE, type);
    End();
    SwitchPage(kSyncMLPage);
}

void SyncmlEncoder::LocUriElement(BYTE tag, std::string_view locUri)
{
    Token(tag);
    Element(SML_LOCURI, locUri);
    End();
}

// Gives false while no phone information is held.
bool SyncmlEncoder::ModelIsG608() const
{
    return m_app.m_phoneInfo && ReadRecordText(m_app.m_phoneInfo->model) == kModelG608;
}

// The number is formatted in decimal, so leading zeros cannot survive; the text overload keeps
// them.
void SyncmlEncoder::SyncHdr(const char* verDtd, const char* verProto, int sessionId, int msgId, int maxMsgSize)
{
    char text[16];
    snprintf(text, sizeof(text), "%d", sessionId);
    SyncHdr(verDtd, verProto, text, msgId, maxMsgSize);
}

void SyncmlEncoder::SyncHdr(const char* verDtd, const char* verProto, const char* sessionId, int msgId, int maxMsgSize)
{
    Token(SML_SYNCHDR);
    EncodeChar(SML_VERDTD, verDtd);
    EncodeChar(SML_VERPROTO, verProto);
    EncodeChar(SML_SESSIONID, sessionId);
    EncodeInt(SML_MSGID, msgId);
    // The phone's LocURI goes whole: the phone looks for its own text in the echo.
    std::string target(View(m_app.m_policy.targetPrefix));
    // strnlen bounds the read to the array, so a LocURI that fills it needs no terminator. A null
    // prefix leaves just the LocURI.
    target.append(m_app.m_targetLocUri, strnlen(m_app.m_targetLocUri, sizeof(m_app.m_targetLocUri)));
    LocUriElement(SML_TARGET, target);
    LocUriElement(SML_SOURCE, { m_app.m_localName, strnlen(m_app.m_localName, sizeof(m_app.m_localName)) });
    // A maxMsgSize of 0 leaves out the header's Meta altogether.
    if (maxMsgSize != 0) {
        Token(SML_META);
        SwitchPage(kMetInfPage);
        EncodeInt(MINF_MAXMSGSIZE, maxMsgSize);
        End();
        SwitchPage(kSyncMLPage);
    }
    End();
}

// The Anchor opens only when next or last is non-empty. Inside it, each given one is written even
// if empty: last "" with next "5" writes an empty Last and Next "5".
void SyncmlEncoder::StoreAlertBody(int cmdId, int alertCode, const char* source, const char* target, const char* type, const char* next,
    const char* last, bool emptyData)
{
    Token(SML_ALERT);
    EncodeInt(SML_CMDID, cmdId);
    EncodeInt(SML_DATA, alertCode);
    Token(SML_ITEM);
    if (IsNonEmpty(target))
        LocUriElement(SML_TARGET, target);
    if (IsNonEmpty(source))
        LocUriElement(SML_SOURCE, source);
    Token(SML_META);
    SwitchPage(kMetInfPage);
    if (IsGiven(type))
        EncodeChar(MINF_TYPE, type);
    if (IsNonEmpty(next) || IsNonEmpty(last)) {
        Token(MINF_ANCHOR);
        if (IsGiven(last))
            EncodeChar(MINF_LAST, last);
        if (IsGiven(next)) {
            // Copied before writing: the caller may hand the state's own anchor.
            std::string anchor(next);
            EncodeChar(MINF_NEXT, anchor.c_str());
            // The copy is truncated to leave room for the terminator in the state's anchor buffer.
            size_t length = std::min(anchor.size(), sizeof(m_app.m_lastAlertAnchor) - 1);
            memcpy(m_app.m_lastAlertAnchor, anchor.data(), length);
            m_app.m_lastAlertAnchor[length] = 0;
        }
        End();
    }
    End();
    SwitchPage(kSyncMLPage);
    // emptyData adds an empty Data after the Item, inside the Alert.
    if (emptyData) {
        Token(SML_DATA);
        End();
    }
    // The two Ends close the Item and then the Alert.
    End();
    End();
}

void SyncmlEncoder::Alert(int cmdId, int alertCode, const char* source, const char* target, const char* type, const char* next, const char* last)
{
    StoreAlertBody(cmdId, alertCode, source, target, type, next, last, m_app.m_policy.singleAlertHasEmptyData);
}

// Writes two Alerts with the same CmdID. The first always carries an empty Data, whatever the
// policy says. The second uses the to-do store names and the to-do phone anchors.
void SyncmlEncoder::AlertWithToDo(int cmdId, int alertCode, const char* source, const char* target, const char* type, const char* next,
    const char* last)
{
    StoreAlertBody(cmdId, alertCode, source, target, type, next, last, true);

    Token(SML_ALERT);
    EncodeInt(SML_CMDID, cmdId);
    EncodeInt(SML_DATA, alertCode);
    Token(SML_ITEM);
    if (IsNonEmpty(m_app.m_todoLocalStore))
        LocUriElement(SML_TARGET, m_app.m_todoLocalStore);
    if (IsNonEmpty(m_app.m_todoRemoteStore))
        LocUriElement(SML_SOURCE, m_app.m_todoRemoteStore);
    Token(SML_META);
    SwitchPage(kMetInfPage);
    if (IsGiven(type))
        EncodeChar(MINF_TYPE, type);
    if (IsNonEmpty(m_app.m_todoPhoneLast) || IsNonEmpty(m_app.m_todoPhoneNext)) {
        Token(MINF_ANCHOR);
        // Both anchors are written once either is non-empty; afterwards Next is copied into Last,
        // so the next such Alert's Last equals this Next.
        EncodeChar(MINF_LAST, m_app.m_todoPhoneLast);
        EncodeChar(MINF_NEXT, m_app.m_todoPhoneNext);
        End();
        memcpy(m_app.m_todoPhoneLast, m_app.m_todoPhoneNext, sizeof(m_app.m_todoPhoneLast));
    }
    End();
    SwitchPage(kSyncMLPage);
    Token(SML_DATA);
    End();
    End();
    End();
}

// The code goes in Data. An Item carrying Last and Next is added only when either is given.
void SyncmlEncoder::Status(int cmdId, int msgRef, int cmdRef, const char* cmd, const char* targetRef, const char* sourceRef, int code,
    const char* last, const char* next)
{
    Token(SML_STATUS);
    EncodeInt(SML_CMDID, cmdId);
    EncodeInt(SML_MSGREF, msgRef);
    EncodeInt(SML_CMDREF, cmdRef);
    EncodeChar(SML_CMD, cmd);
    if (IsGiven(targetRef))
        EncodeChar(SML_TARGETREF, targetRef);
    if (IsGiven(sourceRef))
        EncodeChar(SML_SOURCEREF, sourceRef);
    EncodeInt(SML_DATA, code);
    if (IsGiven(last) || IsGiven(next)) {
        Token(SML_ITEM);
        Token(SML_DATA);
        SwitchPage(kMetInfPage);
        Token(MINF_ANCHOR);
        if (IsGiven(last))
            EncodeChar(MINF_LAST, last);
        if (IsGiven(next))
            EncodeChar(MINF_NEXT, next);
        End();
        // The response builder finds these last five bytes again: SWITCH to page 0, END, END, END.
        SwitchPage(kSyncMLPage);
        End();
        End();
    }
    End();
}

// Writes one DevInf DataStore with MaxGUIDSize 6. Rx and Tx preferences use the same type and
// version, and SyncCap lists sync types 1, 2 and 7.
void SyncmlEncoder::DataStore(const char* ownStore, const char* ctType, const char* verCt)
{
    Token(DI_DATASTORE);
    EncodeChar(DI_SOURCEREF, ownStore);
    EncodeInt(DI_MAXGUIDSIZE, 6);
    for (BYTE preference : { DI_RXPREF, DI_TXPREF }) {
        Token(preference);
        EncodeChar(DI_CTTYPE, ctType);
        EncodeChar(DI_VERCT, verCt);
        End();
    }
    Token(DI_SYNCCAP);
    for (int syncType : { 1, 2, 7 })
        EncodeInt(DI_SYNCTYPE, syncType);
    End();
    End();
}

// The DevInf document is built in a separate encoder so its full size is known before the OPAQUE
// length is written. It is then embedded whole as the Item's Data. An empty targetRef leaves out
// both TargetRef and Source.
void SyncmlEncoder::ResultCmd(int cmdId, int msgRef, int cmdRef, const char* type, const char* targetRef)
{
    Token(SML_RESULTS);
    EncodeInt(SML_CMDID, cmdId);
    EncodeInt(SML_MSGREF, msgRef);
    EncodeInt(SML_CMDREF, cmdRef);
    MetaType(type);
    if (IsNonEmpty(targetRef))
        EncodeChar(SML_TARGETREF, targetRef);
    Token(SML_ITEM);
    if (IsNonEmpty(targetRef))
        LocUriElement(SML_SOURCE, targetRef);

    SyncmlEncoder document(m_app);
    document.DevInfHead();
    document.EncodeChar(DI_VERDTD, "1.1");
    document.EncodeChar(DI_DEVID, m_app.m_localName);
    document.EncodeChar(DI_DEVTYP, "server");
    document.Token(DI_UTC);
    document.Token(DI_SUPPORTLARGEOBJS);
    document.Token(DI_SUPPORTNUMBEROFCHANGES);
    // One DataStore per store bit of the session. The SMS store also needs the policy flag to be
    // set.
    if (m_app.m_sessionStores & SYNC_STORE_CONTACTS)
        document.DataStore(m_app.m_contactsRemoteStore, "text/x-vcard", "2.1");
    if (m_app.m_sessionStores & SYNC_STORE_CALENDAR)
        document.DataStore(m_app.m_calendarRemoteStore, "text/x-vcalendar", "1.0");
    if (m_app.m_policy.smsDataStore && (m_app.m_sessionStores & PLUVO_STORE_SMS))
        document.DataStore(m_app.m_smsRemoteStore, "text/x-vMessage", "1.0");
    document.Token(DI_EXT);
    document.EncodeChar(DI_XNAM, "X-EPOCAGENDAENTRYTYPE");
    // These close Ext and then DevInf.
    document.End();
    document.End();
    EncodeOpaqueElement(SML_DATA, document.Bytes().data(), static_cast<int>(document.Size()));

    // These close the Item and then Results.
    End();
    End();
}

void SyncmlEncoder::Get(int cmdId, const char* type, const char* target)
{
    Token(SML_GET);
    EncodeInt(SML_CMDID, cmdId);
    MetaType(type);
    Token(SML_ITEM);
    LocUriElement(SML_TARGET, View(target));
    // The command-level Meta is always written. The Item's own Meta is left out only for a
    // SGH-G608 whose policy does not force it.
    if (m_app.m_policy.getItemMetaAlways || !ModelIsG608())
        MetaType(type);
    Token(SML_DATA);
    End();
    End();
    End();
}

void SyncmlEncoder::DeleteCmd(int cmdId, const char* type, const char* target)
{
    Token(SML_DELETE);
    EncodeInt(SML_CMDID, cmdId);
    MetaType(type);
    Token(SML_ITEM);
    LocUriElement(SML_TARGET, View(target));
    End();
    End();
}

// A message is an item whose type is text/x-vMessage (case-insensitive), sent while SMS marks are
// on and the folder is non-empty. A folder containing "./" is put in front of the target and a
// Mark of "send" or "read" is added; any other folder goes as TargetParent.
void SyncmlEncoder::AddCmd(int cmdId, const char* type, const WCHAR* path, const char* target, const char* source, BYTE add)
{
    Token(add ? SML_ADD : SML_REPLACE);
    EncodeInt(SML_CMDID, cmdId);
    MetaType(type);
    Token(SML_ITEM);

    std::string targetText(View(target));
    std::string_view folder(m_app.m_smsFolder, strnlen(m_app.m_smsFolder, sizeof(m_app.m_smsFolder)));
    bool message = m_app.m_policy.smsAddMarks && type && strcasecmp(type, "text/x-vMessage") == 0 && !folder.empty();
    bool folderInTarget = message && folder.find("./") != std::string_view::npos;
    if (folderInTarget)
        targetText.insert(0, folder);
    LocUriElement(SML_TARGET, targetText);
    LocUriElement(SML_SOURCE, View(source));
    if (folderInTarget) {
        Token(SML_META);
        SwitchPage(kMetInfPage);
        EncodeChar(MINF_MARK, m_app.m_smsSent ? "send" : "read");
        End();
        SwitchPage(kSyncMLPage);
    } else if (message) {
        LocUriElement(SML_TARGETPARENT, folder);
    }

    Token(SML_DATA);
    // The whole file is read into memory in 4096-byte parts, because the length must come before
    // the bytes. A null path or a file that fails to open leaves Data empty, with no OPAQUE.
    if (FILE* file = path ? _wfopen(path, u"rb") : nullptr) {
        std::vector<BYTE> content;
        BYTE part[4096];
        size_t got = 0;
        while ((got = fread(part, 1, sizeof(part), file)) > 0)
            content.insert(content.end(), part, part + got);
        fclose(file);
        EncodeOpaque(static_cast<int>(content.size()));
        Append(content);
    }
    End();
    End();
    End();
}

void SyncmlEncoder::StoreItem(const char* phoneStore, const char* ownStore, const char* type)
{
    Token(SML_ITEM);
    if (IsNonEmpty(phoneStore))
        LocUriElement(SML_TARGET, phoneStore);
    if (IsNonEmpty(ownStore))
        LocUriElement(SML_SOURCE, ownStore);
    MetaType(type);
    End();
}

// The calendar bit brings both the calendar and to-do items plus Data "206". An Alert for contacts
// alone carries no Data.
void SyncmlEncoder::MultiSyncAlert(int cmdId, int stores)
{
    Token(SML_ALERT);
    EncodeInt(SML_CMDID, cmdId);
    if (stores & SYNC_STORE_CONTACTS)
        StoreItem(m_app.m_contactsLocalStore, m_app.m_contactsRemoteStore, "text/x-vcard");
    if (stores & SYNC_STORE_CALENDAR) {
        StoreItem(m_app.m_calendarLocalStore, m_app.m_calendarRemoteStore, "text/x-vcalendar");
        StoreItem(m_app.m_todoLocalStore, m_app.m_todoRemoteStore, "text/x-vcalendar");
        EncodeChar(SML_DATA, "206");
    }
    End();
}

// Here the to-do item depends on its own bit, and no Data is written.
void SyncmlEncoder::MultiSyncAlertEx(int cmdId, int stores)
{
    Token(SML_ALERT);
    EncodeInt(SML_CMDID, cmdId);
    if (stores & SYNC_STORE_CONTACTS)
        StoreItem(m_app.m_contactsLocalStore, m_app.m_contactsRemoteStore, "text/x-vcard");
    if (stores & SYNC_STORE_CALENDAR)
        StoreItem(m_app.m_calendarLocalStore, m_app.m_calendarRemoteStore, "text/x-vcalendar");
    if (stores & ORBSYNCZ_STORE_TODO)
        StoreItem(m_app.m_todoLocalStore, m_app.m_todoRemoteStore, "text/x-vcalendar");
    End();
}

// The alert code is written only for a SGH-G608. The calendar bit brings the to-do item too.
void SyncmlEncoder::SessionAlert(int cmdId, int alertCode, int stores)
{
    Token(SML_ALERT);
    EncodeInt(SML_CMDID, cmdId);
    if (ModelIsG608())
        EncodeInt(SML_DATA, alertCode);
    if (stores & SYNC_STORE_CONTACTS)
        StoreItem(m_app.m_contactsLocalStore, m_app.m_contactsRemoteStore, "text/x-vcard");
    if (stores & SYNC_STORE_CALENDAR) {
        StoreItem(m_app.m_calendarLocalStore, m_app.m_calendarRemoteStore, "text/x-vcalendar");
        StoreItem(m_app.m_todoLocalStore, m_app.m_todoRemoteStore, "text/x-vcalendar");
    }
    End();
}

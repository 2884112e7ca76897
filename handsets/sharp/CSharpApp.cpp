#include "handsets/sharp/CSharpApp.h"

#include "handsets/sharp/SharpModels.h"
#include "handsets/sharp/SharpObex.h"
#include "handsets/sharp/SharpReplies.h"
#include "libraries/atgen/ATgen.h"
#include "libraries/edgekit/Edgekit.h"
#include "libraries/zolcommon/ZolCommon.h"

#include <algorithm>
#include <cstring>

namespace {

kivo::ProcessLocal<CSharpApp*> s_app;

// The 3 bytes of a packet's opcode and length, and of a header's id and length.
constexpr int kPacketHeader = 3;
constexpr int kHeaderHead = 3;
// The largest part a put sends, whatever the packet size.
constexpr int kMaxPart = 1000;

// The CONNECT fields: OBEX 1.0, no flags, packets of at most 800 bytes; the rest of the 200-byte
// block stays zero.
constexpr int kObexPacketSize = 800;
constexpr int kConnectFieldsRoom = 200;

// Time-outs of the link switching, in the manager's seconds.
constexpr int kTimeoutAtCheck = 1;
constexpr int kTimeoutXlnk = 2;
constexpr int kTimeoutLeave = 1;
constexpr int kTimeoutAtAgain = 2;
constexpr int kTimeoutGet = 20;
constexpr int kTimeoutVObjectGet = 150;
constexpr int kTimeoutPut = 20;
constexpr int kTimeoutAbort = 8;

// Waits of the switching, in milliseconds of device time.
constexpr DWORD kWaitBeforeXlnk = 10;
constexpr DWORD kWaitAfterLeaving = 50;
// Around each further part of a phonebook or calendar download.
constexpr DWORD kWaitBetweenParts = 5;

void AppendCachePath(WCHAR* path, const WCHAR* folder, std::u16string_view file)
{
    std::u16string text(folder);
    if (!text.empty() && text.back() != u'\\')
        text += u'\\';
    text += file;
    text.resize(std::min<size_t>(text.size(), MAX_PATH - 1));
    std::copy(text.begin(), text.end(), path);
    path[text.size()] = 0;
}

int GetReplyHandler(ReplyMessage reply)
{
    return CSharpApp::Get().m_get.Take(reply.type, ReplyBytes(reply));
}

int PutReplyHandler(ReplyMessage reply)
{
    CSharpApp& app = CSharpApp::Get();
    return SharpReadPutReply(reply.type, ReplyBytes(reply), app.HasCapability(SHARP_CAP_NEW_VCARD), app.m_objectId);
}

int SimpleReplyHandler(ReplyMessage reply)
{
    return SharpReadSimpleReply(reply.type);
}

void AddType(std::vector<BYTE>& frame, int& length, std::string_view type)
{
    if (type.empty())
        return;
    std::string text(type);
    OBEXAddBlock(frame.data(), &length, kObexType, text.c_str(), static_cast<int>(text.size() + 1));
}

} // namespace

std::vector<BYTE> SharpUnicodeName(std::u16string_view name)
{
    std::vector<BYTE> bytes;
    for (char16_t unit : name) {
        bytes.push_back(static_cast<BYTE>(unit >> 8));
        bytes.push_back(static_cast<BYTE>(unit));
    }
    bytes.insert(bytes.end(), 2, 0);
    return bytes;
}

const ReplyTable& SharpObexReplyTable()
{
    static const ReplyTable table = MakeObexReplyTable();
    return table;
}

CSharpApp::CSharpApp()
{
    WCHAR folder[MAX_PATH] = {};
    ZOLGetTempPath(MAX_PATH, folder);
    AppendCachePath(m_szPhonebookCache, folder, u"zolPhk.tmp");
    AppendCachePath(m_szCalendarCache, folder, u"zolCalendar.tmp");
    AppendCachePath(m_szToDoCache, folder, u"zolToDo.tmp");
    SharpObexReplyTable();
    *s_app = this;
}

CSharpApp::~CSharpApp()
{
    if (*s_app == this)
        *s_app = nullptr;
}

CSharpApp& CSharpApp::Get()
{
    return **s_app;
}

CSharpApp* CSharpApp::Find()
{
    return *s_app;
}

bool CSharpApp::SetFlag(std::atomic<int>& flag)
{
    int expected = 0;
    return flag.compare_exchange_strong(expected, 1);
}

bool CSharpApp::ClearFlag(std::atomic<int>& flag)
{
    int expected = 1;
    return flag.compare_exchange_strong(expected, 0);
}

bool CSharpApp::HasCapability(int id) const
{
    return std::find(m_capabilities.begin(), m_capabilities.end(), id) != m_capabilities.end();
}

void CSharpApp::FillCapabilities(std::string_view model)
{
    if (m_capabilities.empty())
        m_capabilities = SharpCapabilitiesOf(model);
}

DriverResult CSharpApp::SendAt(std::string_view command, std::string_view word, int timeout)
{
    auto table = MakeAtReplyTable({ word });
    return m_pfnSend(reinterpret_cast<const BYTE*>(command.data()), static_cast<int>(command.size()), FRAME_AT, timeout, FRAME_FLAG_AT, 0,
        &table, ATGEN_GenericReply);
}

DriverResult CSharpApp::SendObex(const BYTE* headers, int length, int type, int timeout, ReplyHandlerFn handler)
{
    return m_pfnSend(headers, length, type, timeout, FRAME_FLAG_OBEX, 0, &SharpObexReplyTable(), handler);
}

DriverResult CSharpApp::AbortRequest(int timeout)
{
    return SendObex(nullptr, 0, FRAME_ABORT, timeout, SimpleReplyHandler);
}

DriverResult CSharpApp::SwitchToObex()
{
    SetFlag(m_bTransfer);
    SetFlag(m_bObexLink);
    // Wakes the modem; whatever it answers, the switch is tried.
    SendAt("AT\r", "AT\r", kTimeoutAtCheck);
    Sleep(kWaitBeforeXlnk);
    smprintf(m_nLog, "Changing to OBEX\n");
    // The zero after the command is counted: the handsets expect it.
    static constexpr char kXlnk[] = "AT+XLNK\r";
    auto xlnkTable = MakeAtReplyTable({ "AT+XLNK" });
    DriverResult result = m_pfnSend(reinterpret_cast<const BYTE*>(kXlnk), sizeof(kXlnk), FRAME_AT, kTimeoutXlnk, FRAME_FLAG_AT, 0,
        &xlnkTable, ATGEN_GenericReply);
    if (result == DRV_TIMEOUT) {
        // Some handsets switch without a word.
        result = DRV_OK;
        if (HasCapability(SHARP_CAP_EMPTY_FRAME_LEAVES_OBEX)) {
            ReplyTable none {};
            result = m_pfnSend(nullptr, 0, FRAME_AT, kTimeoutXlnk, FRAME_FLAG_AT, 0, &none, ATGEN_GenericReply);
            if (result == DRV_TIMEOUT)
                result = DRV_OK;
        }
    }
    if (result == DRV_OK) {
        SetFlag(m_bXlnkDone);
        return DRV_OK;
    }
    ClearFlag(m_bXlnkDone);
    SwitchToAt();
    return result;
}

DriverResult CSharpApp::ConnectObexSession()
{
    BYTE fields[kConnectFieldsRoom] = { 0x10, 0x00, kObexPacketSize >> 8, kObexPacketSize & 0xFF };
    DriverResult result = SHARPOBEX_Connect(fields, 4, 0, m_connectionId, m_pfnSend, m_nLog);
    m_nObexPacketSize = kObexPacketSize;
    if (result == DRV_OK) {
        SetFlag(m_bObexSession);
        return DRV_OK;
    }
    SwitchToAt();
    return result;
}

DriverResult CSharpApp::SwitchToAt()
{
    smprintf(m_nLog, "Changing to AT\n");
    if (m_bObexSession) {
        SHARPOBEX_Disconnect(0, m_pfnSend, m_nLog);
        ClearFlag(m_bObexSession);
    }
    if (m_bXlnkDone) {
        // The data mode ends with a break on the link, or with a lone carriage return.
        if (HasCapability(SHARP_CAP_EMPTY_FRAME_LEAVES_OBEX)) {
            m_pfnSend(nullptr, 0, FRAME_AT, kTimeoutLeave, FRAME_FLAG_OBEX, 0, nullptr, nullptr);
        } else {
            static constexpr BYTE kReturn[] = { '\r' };
            m_pfnSend(kReturn, 1, FRAME_AT, kTimeoutLeave, FRAME_FLAG_AT, 0, nullptr, nullptr);
        }
        ClearFlag(m_bXlnkDone);
    }
    Sleep(kWaitAfterLeaving);
    if (m_bObexLink) {
        // The one retry of the switching; its result is not reported.
        if (SendAt("AT\r", "AT\r", kTimeoutAtAgain) != DRV_OK)
            SendAt("AT\r", "AT\r", kTimeoutAtAgain);
        ClearFlag(m_bObexLink);
    }
    ClearFlag(m_bTransfer);
    return DRV_OK;
}

DriverResult CSharpApp::GetOnce(std::u16string_view name, std::string_view type, std::span<const BYTE> parameters, int timeout, DWORD pause,
    ProgressCallbackFn progress)
{
    // A new object: the final flag of the last one must not end this one at its first reply.
    m_get.Reset();
    auto unicode = SharpUnicodeName(name);
    std::vector<BYTE> frame(unicode.size() + type.size() + parameters.size() + 16);
    int length = 0;
    if (!name.empty())
        OBEXHEADER_Name(frame.data(), &length, unicode.data());
    AddType(frame, length, type);
    if (!parameters.empty())
        OBEXAddBlock(frame.data(), &length, kObexAppParameters, parameters.data(), static_cast<int>(parameters.size()));
    DriverResult result = SendObex(frame.data(), length, FRAME_GET_FINAL, timeout, GetReplyHandler);
    // Empty GETs fetch the rest, until the phone's final reply; a phone that goes on without
    // giving data is not asked for ever.
    int idle = 0;
    while (result == DRV_OK && !m_get.Final()) {
        if (idle == kMaxEmptyParts)
            return DRV_OK;
        size_t before = m_get.Size();
        Sleep(pause);
        result = SendObex(nullptr, 0, FRAME_GET_FINAL, timeout, GetReplyHandler);
        Sleep(pause);
        idle = m_get.Size() == before ? idle + 1 : 0;
        if (result == DRV_OK && progress && progress(static_cast<int>(m_get.Size()), -1) == 0)
            return DRV_CANCELED;
    }
    if (result == DRV_OK && m_get.Final())
        result = DRV_EMPTY;
    return result;
}

DriverResult CSharpApp::GetObject(std::u16string_view name, std::string_view type, std::span<const BYTE> parameters)
{
    DriverResult result = GetOnce(name, type, parameters, kTimeoutGet, 0, nullptr);
    return result == DRV_OK ? DRV_UNKNOWN_RESPONSE : result;
}

DriverResult CSharpApp::GetVObject(std::u16string_view name, std::string_view type, std::span<const BYTE> parameters, ProgressCallbackFn progress)
{
    DriverResult result = GetOnce(name, type, parameters, kTimeoutVObjectGet, kWaitBetweenParts, progress);
    // A phone that stalled is asked once more, never without end.
    if (result == DRV_OK)
        result = GetOnce(name, type, parameters, kTimeoutVObjectGet, kWaitBetweenParts, progress);
    return result;
}

DriverResult CSharpApp::PutObject(std::u16string_view name, std::string_view type, const BYTE* data, int size, std::span<const BYTE> firstBlock,
    std::span<const BYTE> secondBlock, ProgressCallbackFn progress, int* sent)
{
    std::string id;
    for (char16_t unit : name)
        id += unit > 0xFF ? '?' : static_cast<char>(unit);
    m_objectId = id;
    size = data ? std::max(size, 0) : 0;
    // Every part carries the second block; its room is kept free in each packet.
    int secondRoom = secondBlock.empty() ? 0 : kHeaderHead + static_cast<int>(secondBlock.size());
    auto unicode = SharpUnicodeName(name);
    int done = 0;
    DriverResult result = DRV_OK;
    while (result == DRV_OK) {
        std::vector<BYTE> frame(unicode.size() + type.size() + firstBlock.size() + secondBlock.size() + kMaxPart + 32);
        int length = 0;
        if (done == 0) {
            OBEXHEADER_Name(frame.data(), &length, unicode.data());
            AddType(frame, length, type);
            OBEXHEADER_Length(frame.data(), &length, size);
            if (!firstBlock.empty())
                OBEXAddBlock(frame.data(), &length, kObexAppParameters, firstBlock.data(), static_cast<int>(firstBlock.size()));
        }
        int part = std::min(m_nObexPacketSize - length - kPacketHeader - kHeaderHead - secondRoom, kMaxPart);
        // Headers that fill the packet leave no room for data: the phone could not take the part.
        if (part < 0)
            return DRV_BAD_ARGUMENT;
        int left = size - done;
        bool last = left < part;
        int chunk = last ? left : part;
        OBEXAddBlock(frame.data(), &length, last ? kObexEndOfBody : kObexBody, data + done, chunk);
        if (!secondBlock.empty())
            OBEXAddBlock(frame.data(), &length, kObexAppParameters, secondBlock.data(), static_cast<int>(secondBlock.size()));
        result = SendObex(frame.data(), length, last ? FRAME_PUT_FINAL : FRAME_PUT, kTimeoutPut, PutReplyHandler);
        if (result != DRV_OK)
            break;
        done += chunk;
        if (sent)
            *sent = done;
        if (last)
            return DRV_EMPTY;
        if (progress && progress(done, -1) == 0) {
            AbortRequest(kTimeoutAbort);
            return DRV_CANCELED;
        }
    }
    return result;
}

DriverResult CSharpApp::DeleteObject(std::u16string_view name, std::string_view type, std::span<const BYTE> block)
{
    auto unicode = SharpUnicodeName(name);
    std::vector<BYTE> frame(unicode.size() + type.size() + block.size() + 16);
    int length = 0;
    OBEXHEADER_Name(frame.data(), &length, unicode.data());
    AddType(frame, length, type);
    if (!block.empty())
        OBEXAddBlock(frame.data(), &length, kObexAppParameters, block.data(), static_cast<int>(block.size()));
    return SendObex(frame.data(), length, FRAME_PUT_FINAL, kTimeoutPut, HasCapability(SHARP_CAP_NEW_VCARD) ? SimpleReplyHandler : PutReplyHandler);
}

DriverResult CSharpApp::ReadDeviceInformation(char* model)
{
    model[0] = 0;
    DriverResult result = SwitchToObex();
    if (result != DRV_OK)
        return result;
    result = ConnectObexSession();
    if (result != DRV_OK)
        return result;
    static constexpr BYTE kDeviceInformation[] = { 0x01, 0x04, 0x00, 0x00, 0x00, 0x01 };
    result = GetObject(u"telecom/devinfo.txt", "text/x-vCard", kDeviceInformation);
    SwitchToAt();
    if (result != DRV_OK && result != DRV_EMPTY) {
        m_get.Reset();
        return result;
    }
    GSM_DecodeSharpDevInfo(reinterpret_cast<const char*>(m_get.Data()), static_cast<int>(m_get.Size()), model, 0);
    m_get.Reset();
    return DRV_OK;
}

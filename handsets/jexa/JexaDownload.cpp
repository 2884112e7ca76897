// Files from the handset over AT+DDLU (the generic download in chunks, G7050's in one answer),
// deletes over AT+DDLD and the free space of "AT+DDLW=?".

#include "handsets/jexa/JexaBase64.h"
#include "handsets/jexa/JexaFiles.h"
#include "handsets/jexa/JexaReplies.h"
#include "kitbase/Kitbase.h"
#include "platform/include/program_services.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

// Appends to the download's collection; false when memory ran out.
bool Collect(CJexaApp& app, std::string_view bytes)
{
    if (!app.m_pCollection)
        return false;
    try {
        app.m_pCollection->insert(app.m_pCollection->end(), bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The kind of a transfer answer, with "NO CARRIER", which some handsets end a piece with, taken
// for OK.
ATGEN_ReplyStatus TransferStatus(CJexaApp& app, std::string_view text)
{
    ATGEN_ReplyStatus status = JexaClassify(text, &app.m_LineTable);
    if (status.kind != AT_REPLY_OK && JexaLastLine(text, &app.m_LineTable) == "NO CARRIER")
        status.kind = AT_REPLY_OK;
    return status;
}

int ErrorKinds(const ATGEN_ReplyStatus& status)
{
    switch (status.kind) {
    case AT_REPLY_ERROR:
        return DRV_INVALID_LOCATION;
    case AT_REPLY_CMS_ERROR:
    case AT_REPLY_CME_ERROR:
        return JexaErrorResult(status);
    }
    return DRV_UNKNOWN_RESPONSE;
}

// "> ", then the piece up to the end of the line before the last line.
int DownloadReply(ReplyMessage reply)
{
    CJexaApp* app = CJexaApp::Current();
    if (!app || reply.type != 0)
        return DRV_UNKNOWN_RESPONSE;
    std::string_view text = ReplyText(reply);
    ATGEN_ReplyStatus status = TransferStatus(*app, text);
    if (status.kind != AT_REPLY_OK)
        return ErrorKinds(status);
    size_t prompt = text.find("> ");
    if (prompt == std::string_view::npos)
        return DRV_UNKNOWN;
    size_t from = prompt + 2;
    size_t end = JexaDataEnd(text, &app->m_LineTable, from);
    return Collect(*app, text.substr(from, end - from)) ? DRV_OK : DRV_FULL;
}

// G7050 answers with its data as comma-separated parameters after "> "; they are appended in turn.
int G7050DownloadReply(ReplyMessage reply)
{
    CJexaApp* app = CJexaApp::Current();
    if (!app || reply.type != 0)
        return DRV_UNKNOWN_RESPONSE;
    std::string_view text = ReplyText(reply);
    // The answer is judged by its end alone, however long its data.
    ATGEN_ReplyStatus status = TransferStatus(*app, text.substr(text.size() - std::min<size_t>(text.size(), 100)));
    if (status.kind != AT_REPLY_OK)
        return ErrorKinds(status);
    size_t prompt = text.find("> ");
    if (prompt == std::string_view::npos)
        return DRV_UNKNOWN;
    size_t from = prompt + 2;
    JexaClassify(text, &app->m_LineTable);
    std::string data(text.substr(from, JexaDataEnd(text, &app->m_LineTable, from) - from));
    std::vector<char> parameter(data.size() + 1);
    for (size_t at = 0; at < data.size();) {
        int consumed = ATGEN_ExtractOneParameter(data.c_str() + at, parameter.data(), static_cast<int>(parameter.size()));
        if (!Collect(*app, parameter.data()))
            return DRV_FULL;
        // A line end inside the data ends no parameter of its own; it is passed over.
        at += consumed > 0 ? static_cast<size_t>(consumed) : 1;
    }
    return DRV_OK;
}

int DeleteReply(ReplyMessage reply)
{
    CJexaApp* app = CJexaApp::Current();
    if (!app || reply.type != 0)
        return DRV_UNKNOWN_RESPONSE;
    std::string_view text = ReplyText(reply);
    ATGEN_ReplyStatus status = JexaClassify(text, &app->m_LineTable);
    switch (status.kind) {
    case AT_REPLY_OK:
    case AT_REPLY_CONNECT:
    case AT_REPLY_ENTERED:
        return DRV_OK;
    case AT_REPLY_ERROR:
        return DRV_UNKNOWN;
    case AT_REPLY_CMS_ERROR:
    case AT_REPLY_CME_ERROR:
        return JexaErrorResult(status);
    }
    return JexaLastLine(text, &app->m_LineTable) == "EXITEND" ? DRV_CANCELED : DRV_UNKNOWN_RESPONSE;
}

// The first number in the text, within an int.
int FirstNumber(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && !(text[at] >= '0' && text[at] <= '9'))
        ++at;
    long long number = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        number = std::min<long long>(number * 10 + (text[at] - '0'), INT_MAX);
    return static_cast<int>(number);
}

int FreeSizeReply(ReplyMessage reply, int skipped)
{
    CJexaApp* app = CJexaApp::Current();
    if (!app || reply.type != 0)
        return DRV_UNKNOWN_RESPONSE;
    std::string text(ReplyText(reply));
    ATGEN_ReplyStatus status = JexaClassify(text, &app->m_LineTable);
    if (status.kind != AT_REPLY_OK)
        return ErrorKinds(status);
    size_t at = text.find("+DDLW:");
    if (at == std::string::npos)
        return DRV_UNKNOWN;
    at += 6;
    std::vector<char> parameter(text.size() + 1);
    for (int i = 0; i < skipped && at < text.size(); ++i)
        at += static_cast<size_t>(ATGEN_ExtractOneParameter(text.c_str() + at, parameter.data(), static_cast<int>(parameter.size())));
    app->m_nFreeSize = FirstNumber(std::string_view(text).substr(std::min(at, text.size())));
    return DRV_OK;
}

int FreeSizeReplyGeneric(ReplyMessage reply)
{
    return FreeSizeReply(reply, 0);
}

int FreeSizeReply7050(ReplyMessage reply)
{
    return FreeSizeReply(reply, 2);
}

int FreeSize(int* free, SendFrameFn send, ReplyHandlerFn handler)
{
    CJexaApp* app = CJexaApp::Current();
    if (!app || !send)
        return DRV_UNKNOWN;
    app->m_nFreeSize = 0;
    int result = app->SendAt(send, "AT+DDLW=?\r", 8, { "AT+DDLW" }, handler);
    LG_EndTxfMode(send);
    if (free)
        *free = app->m_nFreeSize;
    return result;
}

// The download's collection, current while it lives.
class Collection {
public:
    explicit Collection(CJexaApp& app)
        : m_app(app)
    {
        m_app.m_pCollection = &m_bytes;
    }
    ~Collection() { m_app.m_pCollection = nullptr; }

    const std::vector<BYTE>& bytes() const { return m_bytes; }

private:
    CJexaApp& m_app;
    std::vector<BYTE> m_bytes;
};

// A fresh shared buffer of `size` bytes and two zero bytes for the record; null when there is no
// room.
BYTE* AllocateData(FileEntryEx& file, size_t size)
{
    if (size > static_cast<size_t>(INT_MAX) - 2)
        return nullptr;
    HANDLE mapping = nullptr;
    auto view = static_cast<BYTE*>(ReAllocMemory(nullptr, 0, static_cast<DWORD>(size + 2), file.mappingName, &mapping));
    if (!view)
        return nullptr;
    std::memset(view, 0, size + 2);
    file.mapping = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mapping));
    file.file.data = kivo::issue_block_token(view, size + 2);
    return view;
}

} // namespace

int LG_GetFilePart(FileEntryEx* file, ProgressCallbackFn progress, int base64, SendFrameFn send)
{
    CJexaApp* app = CJexaApp::Current();
    if (!app || !send)
        return DRV_UNKNOWN;
    if (!file)
        return DRV_NOT_SUPPORTED;
    int fullSize = file->file.size;
    if (fullSize < 0)
        return DRV_BAD_ARGUMENT;
    file->file.length = 0;
    JexaReleaseData(*file);
    Collection collection(*app);
    long long wanted = base64 ? 4LL * ((fullSize + 2LL) / 3) + 1 : fullSize;
    std::u16string id = JexaRecordText(file->file.id, std::size(file->file.id));
    std::string nameText = JexaNameText(JexaRecordText(file->file.name, std::size(file->file.name)));
    LG_SetTxfMode(send, 1);
    long long count = std::max<long long>(1, (wanted + JEXA_CHUNK_BYTES - 1) / JEXA_CHUNK_BYTES);
    long long fetched = 0;
    bool more = true;
    for (long long i = 1; more && i <= count; ++i) {
        long long n = std::min<long long>(JEXA_CHUNK_BYTES, wanted - fetched);
        std::string command = JexaFormat("AT+DDLU=%d,\"%s\",%lld,%lld,%lld,%d\r", JexaFolderOfId(id), nameText.c_str(), i, count, n, fullSize);
        int result = app->SendAt(send, command, 8, { "AT+DDLU" }, DownloadReply);
        if (result != DRV_OK) {
            LG_EndTxfMode(send);
            return result;
        }
        fetched += n;
        if (progress)
            more = progress(static_cast<int>(std::min<long long>(fetched, INT_MAX)), static_cast<int>(std::min<long long>(wanted, INT_MAX))) != 0;
    }
    if (!more) {
        JexaCancel(*app, send);
        LG_EndTxfMode(send);
        return DRV_CANCELED;
    }
    LG_EndTxfMode(send);

    // The file is what arrived, never more than was asked and never less: a short delivery is no
    // file.
    const auto& bytes = collection.bytes();
    BYTE* view = AllocateData(*file, static_cast<size_t>(fullSize));
    if (!view)
        return DRV_FULL;
    int received = 0;
    if (base64) {
        received = LG_DecryptBuffer(reinterpret_cast<const char*>(bytes.data()), view, static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX)), fullSize);
    } else {
        received = static_cast<int>(std::min<size_t>(bytes.size(), static_cast<size_t>(fullSize)));
        if (received > 0)
            std::memcpy(view, bytes.data(), static_cast<size_t>(received));
    }
    if (received != fullSize) {
        JexaReleaseData(*file);
        return DRV_UNKNOWN;
    }
    file->file.length = fullSize;
    return DRV_OK;
}

int LGG7050_GetFilePart(FileEntryEx* file, ProgressCallbackFn progress, int base64, SendFrameFn send)
{
    CJexaApp* app = CJexaApp::Current();
    if (!app || !send)
        return DRV_UNKNOWN;
    if (!file)
        return DRV_NOT_SUPPORTED;
    std::u16string id = JexaRecordText(file->file.id, std::size(file->file.id));
    size_t comma = id.find(u',');
    if (comma == std::u16string::npos)
        return DRV_UNKNOWN;
    if (!JexaFitsCommand(id))
        return DRV_BAD_ARGUMENT;
    file->file.length = 0;
    JexaReleaseData(*file);
    Collection collection(*app);
    LG_SetTxfMode(send, 1);
    if (progress)
        progress(1, 4);
    int result = app->SendAt(send, JexaFormat("AT+DDLU=%s\r", JexaNarrow(id.substr(comma + 1)).c_str()), 8, { "AT+DDLU" }, G7050DownloadReply);
    LG_EndTxfMode(send);
    if (result != DRV_OK)
        return result;
    if (progress)
        progress(3, 4);
    const auto& bytes = collection.bytes();
    BYTE* view = AllocateData(*file, bytes.size());
    if (!view)
        return DRV_FULL;
    int size = static_cast<int>(bytes.size());
    if (base64) {
        size = LG_DecryptBuffer(reinterpret_cast<const char*>(bytes.data()), view, size, size);
        if (size < 0) {
            JexaReleaseData(*file);
            return DRV_UNKNOWN;
        }
    } else if (!bytes.empty()) {
        std::memcpy(view, bytes.data(), bytes.size());
    }
    file->file.size = size;
    file->file.length = size;
    if (progress)
        progress(4, 4);
    return DRV_OK;
}

int LG_DeleteFile(FileEntry* file, SendFrameFn send)
{
    CJexaApp* app = CJexaApp::Current();
    if (!app || !send)
        return DRV_UNKNOWN;
    if (!file)
        return DRV_NOT_SUPPORTED;
    std::u16string id = JexaRecordText(file->id, std::size(file->id));
    if (!JexaFitsCommand(id))
        return DRV_BAD_ARGUMENT;
    std::string nameText = JexaNameText(JexaRecordText(file->name, std::size(file->name)));
    LG_SetTxfMode(send, 1);
    std::string command;
    if (size_t comma = id.find(u','); comma != std::u16string::npos)
        command = JexaFormat("AT+DDLD=%d,%s\r", JexaFolderOfId(id), JexaNarrow(id.substr(comma + 1)).c_str());
    else
        command = JexaFormat("AT+DDLD=%d,\"%s\"\r", JexaFolderOfId(id), nameText.c_str());
    int result = app->SendAt(send, command, 8, { "AT+DDLD" }, DeleteReply);
    if (result == DRV_CANCELED || result == DRV_TIMEOUT)
        LG_EndTxfMode_MobileCancel(send);
    else
        LG_EndTxfMode(send);
    return result;
}

int LG_GetFreeSize(int* free, SendFrameFn send)
{
    return FreeSize(free, send, FreeSizeReplyGeneric);
}

int LG_GetFreeSize7050(int* free, SendFrameFn send)
{
    return FreeSize(free, send, FreeSizeReply7050);
}

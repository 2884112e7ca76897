// Files to the handset over AT+DDLW: the generic upload, G7050's (one header, 128-byte chunks) and
// C3's (one header, the whole file at once).

#include "handsets/jexa/JexaFiles.h"
#include "handsets/jexa/JexaReplies.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <string_view>
#include <strings.h>

namespace {

enum class UploadForm {
    Generic,
    G7050,
    C3,
};

// The replies that end the wait for a chunk header's prompt and for a chunk.
const std::initializer_list<std::string_view> kUploadReplyWords = { "AT+DDLW", "OK", "ERROR", "+CME ERROR", ">" };

int UploadReply(ReplyMessage reply)
{
    CJexaApp* app = CJexaApp::Current();
    if (!app || reply.type != 0)
        return DRV_UNKNOWN_RESPONSE;
    std::string_view text = ReplyText(reply);
    ATGEN_ReplyStatus status = JexaClassify(text, &app->m_LineTable);
    if (app->m_bWaitingForPrompt) {
        if (status.kind != AT_REPLY_PROMPT)
            return DRV_UNKNOWN;
        app->m_bWaitingForPrompt = 0;
        app->Status(0, 1, 1);
        return DRV_OK;
    }
    switch (status.kind) {
    case AT_REPLY_OK:
        return DRV_OK;
    case AT_REPLY_ERROR:
        return DRV_INVALID_LOCATION;
    case AT_REPLY_CMS_ERROR:
    case AT_REPLY_CME_ERROR:
        return JexaErrorResult(status);
    }
    return JexaLastLine(text, &app->m_LineTable) == "EXITEND" ? DRV_CANCELED : DRV_UNKNOWN_RESPONSE;
}

// The handset's type code of a file by its extension; 0 for one it does not take.
int TypeCode(const std::string& extension, UploadForm form)
{
    auto is = [&](const char* name) { return strcasecmp(extension.c_str(), name) == 0; };
    if (is("jpg"))
        return JEXA_TYPE_JPG;
    if (is("mid") || is("midi") || is("mmf"))
        return form == UploadForm::G7050 ? JEXA_TYPE_MIDI_G7050 : JEXA_TYPE_MIDI;
    if (is("mp3"))
        return JEXA_TYPE_MP3;
    return 0;
}

// A chunk header, and the wait for its prompt.
int SendHeader(CJexaApp& app, const std::string& header, SendFrameFn send)
{
    app.m_bWaitingForPrompt = 1;
    app.Status(1, 1, 1);
    int result = app.SendAt(send, header, 6, kUploadReplyWords, UploadReply);
    app.m_bWaitingForPrompt = 0;
    app.Status(0, 1, 1);
    return result;
}

struct Chunk {
    std::span<const BYTE> bytes; // as sent: the data, or its Base64 text
    size_t covered = 0;          // bytes of the file before this chunk
    size_t size = 0;             // bytes of the file in this chunk
    size_t length = 0;           // bytes of the whole file
    bool base64 = false;
    bool terminate = false; // a Base64 chunk that ends with 0x1A
};

// Hands the chunk over in pieces. A raw chunk's last piece waits for the handset's answer; Base64
// goes without waiting and its answer comes to the terminator.
int SendChunk(CJexaApp& app, const Chunk& chunk, ProgressCallbackFn progress, SendFrameFn send)
{
    Sleep(50);
    int result = DRV_OK;
    size_t total = chunk.bytes.size();
    for (size_t offset = 0; offset < total;) {
        size_t piece = std::min<size_t>(JEXA_PIECE_BYTES, total - offset);
        std::string_view bytes(reinterpret_cast<const char*>(chunk.bytes.data()) + offset, piece);
        offset += piece;
        if (offset == total && !chunk.base64)
            result = app.SendAt(send, bytes, 40, kUploadReplyWords, UploadReply);
        else
            result = app.SendAt(send, bytes, 0, {}, nullptr);
        // Progress goes on while the pieces go; only the chunk's end may stop the upload.
        if (progress)
            progress(static_cast<int>(chunk.covered + offset * chunk.size / total), static_cast<int>(chunk.length));
    }
    Sleep(50);
    if (chunk.terminate)
        result = app.SendAt(send, "\x1a", 40, kUploadReplyWords, UploadReply);
    return result;
}

int Upload(UploadForm form, FileEntryEx* file, ProgressCallbackFn progress, int folder, bool base64, bool newName, SendFrameFn send)
{
    CJexaApp* app = CJexaApp::Current();
    if (!app || !send)
        return DRV_UNKNOWN;
    if (!file)
        return DRV_NOT_SUPPORTED;
    auto data = JexaRecordData(*file);
    if (!data)
        return DRV_BAD_ARGUMENT;
    std::u16string id = JexaRecordText(file->file.id, std::size(file->file.id));
    size_t dot = id.rfind(u'.');
    std::u16string base = id.substr(0, dot);
    std::string extension = dot == std::u16string::npos ? std::string() : JexaNarrow(id.substr(dot + 1));
    int type = TypeCode(extension, form);
    if (!type)
        return DRV_NOT_SUPPORTED;
    // The modification time the handset will give the file is its own; only the zone is kept.
    auto clear_modified = [&] { std::fill_n(reinterpret_cast<BYTE*>(&file->file.modified) + 4, sizeof(PhoneDateTime) - 4, 0); };
    if (form == UploadForm::C3)
        clear_modified();

    std::u16string name = base;
    if (form == UploadForm::G7050 || (form == UploadForm::Generic && base64 && !newName))
        name = id;
    std::string nameText = JexaNameText(name);
    std::string dateName = JexaDateName() + "." + extension;
    std::string command = form == UploadForm::C3 ? JexaFormat("AT+DDLW=%d,\"%s\"", folder, nameText.c_str())
                                                 : JexaFormat("AT+DDLW=%d,\"%s\",\"%s\"", folder, dateName.c_str(), nameText.c_str());

    int echo = DRV_OK;
    if (form == UploadForm::C3) {
        echo = JexaEcho(*app, false, send);
        if (echo == DRV_OK) {
            app->SendAt(send, {}, 1, kUploadReplyWords, ATGEN_GenericReply);
            LG_SetTxfMode(send, 1);
        }
    } else {
        LG_SetTxfMode(send, 1);
        echo = JexaEcho(*app, false, send);
        if (echo == DRV_OK && form == UploadForm::G7050)
            app->SendAt(send, {}, 1, kUploadReplyWords, ATGEN_GenericReply);
    }
    if (echo != DRV_OK) {
        // Never leave the handset taking commands for file data.
        LG_EndTxfMode(send);
        JexaEcho(*app, true, send);
        return echo;
    }

    size_t length = data->size();
    size_t chunkSize = JEXA_CHUNK_BYTES;
    if (form == UploadForm::G7050)
        chunkSize = JEXA_G7050_CHUNK_BYTES;
    else if (form == UploadForm::C3 || (base64 && !newName))
        chunkSize = std::max<size_t>(length, 1);
    size_t count = std::max<size_t>(1, (length + chunkSize - 1) / chunkSize);

    int result = DRV_OK;
    bool headerAccepted = false;
    bool cancelled = false;
    if (form != UploadForm::Generic) {
        result = SendHeader(*app, JexaFormat("%s,%zu,%d,0,0,0,0\r", command.c_str(), length, type), send);
        headerAccepted = result == DRV_OK;
    }
    size_t sent = 0;
    for (size_t i = 1; result == DRV_OK && i <= count; ++i) {
        size_t n = std::min(chunkSize, length - sent);
        std::vector<BYTE> text;
        try {
            if (base64) {
                // The text and the encoder's zero byte; the zero is not sent.
                text.resize(static_cast<size_t>(JexaBase64Room(static_cast<int>(n))));
                LG_EncryptBuffer(data->data() + sent, reinterpret_cast<char*>(text.data()), static_cast<int>(n), static_cast<int>(text.size()));
                text.pop_back();
            }
        } catch (const std::bad_alloc&) {
            result = DRV_FULL;
            break;
        }
        if (form == UploadForm::Generic) {
            result = SendHeader(*app, JexaFormat("%s,%zu,%d,%zu,%zu\r", command.c_str(), n, type, i, count), send);
            if (result != DRV_OK)
                break;
            headerAccepted = true;
        }
        Chunk chunk;
        chunk.bytes = base64 ? std::span<const BYTE>(text) : std::span<const BYTE>(data->subspan(sent, n));
        chunk.covered = sent;
        chunk.size = n;
        chunk.length = length;
        chunk.base64 = base64;
        chunk.terminate = base64 && (form != UploadForm::G7050 || i == count);
        result = SendChunk(*app, chunk, progress, send);
        if (result != DRV_OK)
            break;
        sent += n;
        if (progress && !progress(static_cast<int>(sent), static_cast<int>(length))) {
            JexaCancel(*app, send);
            cancelled = true;
            result = DRV_CANCELED;
        }
    }

    // A failure drops the half-sent file, so that the handset takes nothing more as its data.
    if (result != DRV_OK && headerAccepted && !cancelled)
        JexaCancel(*app, send);
    if (form == UploadForm::C3 && result == DRV_CANCELED)
        LG_EndTxfMode_MobileCancel(send);
    else
        LG_EndTxfMode(send);
    JexaEcho(*app, true, send);

    if (result == DRV_OK && form != UploadForm::C3) {
        std::copy(std::begin(file->file.id), std::end(file->file.id), std::begin(file->file.name));
        if (form == UploadForm::G7050)
            JexaWriteRecordText(file->file.id, std::size(file->file.id), JexaWiden(JexaFormat("%d,\"%s\"", folder, dateName.c_str())));
    }
    if (form != UploadForm::C3)
        clear_modified();
    return result;
}

} // namespace

int LG_AddFilePart(FileEntryEx* file, void*, ProgressCallbackFn progress, int folder, BYTE base64, BYTE newName, SendFrameFn send)
{
    return Upload(UploadForm::Generic, file, progress, folder, base64, newName, send);
}

int LGG7050_AddFilePart(FileEntryEx* file, void*, ProgressCallbackFn progress, int folder, BYTE base64, BYTE, SendFrameFn send)
{
    return Upload(UploadForm::G7050, file, progress, folder, base64, false, send);
}

int LGC3_AddFilePart(FileEntryEx* file, void*, ProgressCallbackFn progress, int folder, BYTE base64, BYTE, SendFrameFn send)
{
    return Upload(UploadForm::C3, file, progress, folder, base64, false, send);
}

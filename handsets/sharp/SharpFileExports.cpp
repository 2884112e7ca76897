// The OBEX_ exports: the handset's folders and files as the manager browses, downloads, uploads
// and deletes them. Names and ids in the records are Unicode text (high byte first); a download's
// data goes to the manager in a Kitbase shared buffer named in the record.

#include "handsets/sharp/CSharpApp.h"
#include "handsets/sharp/Sharp.h"
#include "handsets/sharp/SharpFileTables.h"
#include "handsets/sharp/SharpFolderListing.h"
#include "handsets/sharp/SharpModels.h"
#include "handsets/sharp/SharpObex.h"
#include "handsets/sharp/SharpObjects.h"
#include "handsets/sharp/SharpReplies.h"
#include "kitbase/Kitbase.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Timeouts in the units SendObex and AbortRequest take: for a file GET, for aborting a GET that
// outgrew memory, and for a delete.
constexpr int kTimeoutFileGet = 20;
constexpr int kTimeoutFileAbort = 8;
constexpr int kTimeoutDelete = 24;

// Application parameters sent in place of a registration block when the file record has no id,
// which is when the device information is asked for.
constexpr BYTE kDeviceInformationBlock[] = { 0x01, 0x04, 0x00, 0x00, 0x00, 0x01 };

// A record's Unicode text, read within its field.
template<size_t N>
std::u16string RecordText(const WCHAR (&field)[N])
{
    // Each unit is rebuilt from two bytes, high byte first, whatever the host's order; for
    // example, bytes 0x00 0x41 give 'A'. Reading stops at the first zero unit or at the field's
    // end.
    auto* bytes = reinterpret_cast<const BYTE*>(field);
    std::u16string text;
    for (size_t i = 0; i < N; ++i) {
        char16_t unit = static_cast<char16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
        if (!unit)
            break;
        text += unit;
    }
    return text;
}

// One byte per unit for table lookups and registration ids. A unit above 0xFF becomes '?', so
// U+00E9 survives but U+4E2D does not.
std::string EightBit(std::u16string_view text)
{
    std::string out;
    for (char16_t unit : text)
        out += unit > 0xFF ? '?' : static_cast<char>(unit);
    return out;
}

template<size_t N>
void WriteUnicode(WCHAR (&field)[N], std::u16string_view text)
{
    // The field is zeroed first and at most N - 1 units are written, so a zero unit always ends
    // the text; longer text is cut.
    auto* bytes = reinterpret_cast<BYTE*>(field);
    std::memset(field, 0, sizeof(field));
    for (size_t i = 0; i < text.size() && i < N - 1; ++i) {
        bytes[2 * i] = static_cast<BYTE>(text[i] >> 8);
        bytes[2 * i + 1] = static_cast<BYTE>(text[i]);
    }
}

std::u16string Wide(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

// Which table is used depends on the eight-folder capability, which GetModel fills.
std::span<const SharpFolderRow> FolderTable(const CSharpApp& app)
{
    return SharpFolderTable(app.HasCapability(SHARP_CAP_EIGHT_FOLDERS));
}

// The row of the folder last set by OBEX_SetFolderPath, found by its name; null when that name is
// no table row.
const SharpFolderRow* CurrentRow(const CSharpApp& app)
{
    return SharpFolderRowOf(FolderTable(app), EightBit(RecordText(app.m_currentFolder.name)));
}

int DeleteReplyHandler(ReplyMessage reply)
{
    return SharpReadSimpleReply(reply.type);
}

int GetFileReplyHandler(ReplyMessage reply)
{
    // Handlers receive only the reply, so the collector is reached through CSharpApp::Get, and
    // each reply's type and bytes go to it.
    return CSharpApp::Get().m_file.Take(reply.type, ReplyBytes(reply));
}

// Any data a record still names is released before it is filled again.
void ReleaseData(FileEntryEx& record)
{
    // Only a non-empty block is freed, with the mapping handle and name the record carries. The
    // fields are then cleared in every case, so a second release frees nothing.
    auto block = kivo::block_of_token(record.file.data);
    if (!block.empty()) {
        HANDLE mapping = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(record.mapping));
        FreeMemory(block.data(), &mapping, record.mappingName);
    }
    record.file.data = 0;
    record.mapping = 0;
    record.mappingName[0] = 0;
    record.file.length = 0;
}

// Ends a transfer: the link stays in OBEX mode after success and goes back to AT after a failure.
int EndTransfer(CSharpApp& app, DriverResult result)
{
    // DRV_EMPTY counts as success here, because DownloadFile returns it for a finished download.
    if (result != DRV_OK && result != DRV_EMPTY) {
        app.SwitchToAt();
        return result;
    }
    CSharpApp::ClearFlag(app.m_bTransfer);
    return DRV_OK;
}

// The file's download into the collector: the first GET names the file (or the device
// information), then empty GETs until the final reply, with progress after each.
DriverResult DownloadFile(CSharpApp& app, const FileEntry& file, ProgressCallbackFn progress)
{
    // Reserving the advertised size avoids growing the buffer part by part; a size of zero or less
    // reserves nothing.
    app.m_file.Reset();
    if (file.size > 0)
        app.m_file.Reserve(static_cast<size_t>(file.size));
    std::u16string id = RecordText(file.id);
    // An empty id asks for the device information as a vCard with the fixed block. Otherwise the
    // record's name is used, with the MIME type of its file type and a registration block built
    // from its id.
    std::u16string name = id.empty() ? u"telecom/devinfo.txt" : RecordText(file.name);
    std::string type = id.empty() ? "text/x-vCard" : std::string(SharpMimeOfFileType(file.fileType));
    auto block = SharpRegistrationBlock(EightBit(id));
    std::span<const BYTE> parameters = id.empty() ? std::span<const BYTE>(kDeviceInformationBlock) : std::span<const BYTE>(block);
    auto unicode = SharpUnicodeName(name);
    // The frame has room for the name, the type with its terminator, the parameters, and 16 bytes
    // for the headers' own fields.
    std::vector<BYTE> frame(unicode.size() + type.size() + parameters.size() + 16);
    int length = 0;
    OBEXHEADER_Name(frame.data(), &length, unicode.data());
    OBEXAddBlock(frame.data(), &length, kObexType, type.c_str(), static_cast<int>(type.size() + 1));
    OBEXAddBlock(frame.data(), &length, kObexAppParameters, parameters.data(), static_cast<int>(parameters.size()));
    DriverResult result = app.SendObex(frame.data(), length, FRAME_GET_FINAL, kTimeoutFileGet, GetFileReplyHandler);
    int idle = 0;
    // Each pass sends an empty GET. idle counts replies in a row that added no bytes and resets to
    // 0 when one does; kMaxEmptyParts such replies end the download with DRV_UNKNOWN_RESPONSE.
    while (result == DRV_OK && !app.m_file.Final()) {
        if (idle == kMaxEmptyParts)
            return DRV_UNKNOWN_RESPONSE;
        size_t before = app.m_file.Size();
        result = app.SendObex(nullptr, 0, FRAME_GET_FINAL, kTimeoutFileGet, GetFileReplyHandler);
        if (result != DRV_OK)
            break;
        idle = app.m_file.Size() == before ? idle + 1 : 0;
        // progress gets the bytes so far, with -1 for an unknown total. A zero return aborts the
        // GET on the phone and answers DRV_CANCELED.
        if (progress && progress(static_cast<int>(app.m_file.Size()), -1) == 0) {
            app.AbortRequest(kTimeoutFileGet);
            return DRV_CANCELED;
        }
    }
    // The file outgrew memory: the phone is told to stop sending it.
    if (result == DRV_FULL)
        app.AbortRequest(kTimeoutFileAbort);
    // Leaving the loop with DRV_OK means the final reply came. That is answered as DRV_EMPTY,
    // which OBEX_GetFilePart takes as a finished download.
    if (result == DRV_OK && app.m_file.Final())
        return DRV_EMPTY;
    return result;
}

} // namespace

int OBEX_SetMode()
{
    return DRV_OK;
}

int OBEX_GetNextFileFolder()
{
    return DRV_NOT_IMPLEMENTED;
}

// Keeps a copy of the folder record; OBEX_AddFilePart and OBEX_DeleteFile look up its name in the
// folder table.
int OBEX_SetFolderPath(FileEntry* folder)
{
    return SharpWithApp([&](CSharpApp& app) {
        if (!folder)
            return DRV_BAD_ARGUMENT;
        app.m_currentFolder = *folder;
        return DRV_OK;
    });
}

int OBEX_GetObexFileList(FileEntryEx* folder)
{
    return SharpWithApp([&](CSharpApp& app) {
        if (!folder)
            return DRV_BAD_ARGUMENT;
        FileEntry& record = folder->file;
        // A record with no id is the root, whose listing is built from the folder table without
        // contacting the phone; any other folder must name a table row.
        bool root = RecordText(record.id).empty();
        const SharpFolderRow* row = SharpFolderRowOf(FolderTable(app), EightBit(RecordText(record.name)));
        if (!root && !row)
            return DRV_NOT_FOUND;
        // OBEX mode is entered only for a phone listing, and only when the link is not already in
        // it.
        if (!app.m_bObexLink && !root) {
            if (DriverResult entered = SharpEnterObex(app); entered != DRV_OK)
                return entered;
        }
        record.length = 0;
        // m_fileList always starts with one blank entry; OBEX_GetOBEXFolderListCount and
        // OBEX_GetOBEXSubList both count from the second entry on.
        app.m_fileList.assign(1, FileEntry {});
        if (root) {
            // The folders the model offers, one level below the folder asked.
            for (auto& row : FolderTable(app)) {
                if (row.special)
                    continue;
                // Each child copies the parent record, then gets the row's display name as both
                // name and id, an empty full name, and the next level.
                FileEntry entry = record;
                WriteUnicode(entry.name, Wide(row.displayName));
                WriteUnicode(entry.id, Wide(row.displayName));
                std::memset(entry.fullName, 0, sizeof(entry.fullName));
                entry.level = record.level + 1;
                app.m_fileList.push_back(entry);
            }
            // The root record is answered with length 1; a phone listing leaves its length at 0.
            record.length = 1;
            app.m_nListingLevel = record.level + 1;
            return DRV_OK;
        }
        DriverResult result = app.GetObject(u"", std::string(row->typeWord) + "/*", {});
        // Listings always end in AT mode.
        app.SwitchToAt();
        if (result != DRV_OK && result != DRV_EMPTY)
            return result;
        // An empty reply leaves only the blank entry, so the count becomes 0 and DRV_EMPTY is
        // answered.
        if (app.m_get.Size() == 0)
            return DRV_EMPTY;
        std::string_view xml(reinterpret_cast<const char*>(app.m_get.Data()), app.m_get.Size());
        // Listing times are read as GMT when the model has that capability.
        auto entries = SharpReadFolderListing(xml, record, app.HasCapability(SHARP_CAP_LISTING_TIMES_GMT));
        app.m_fileList.insert(app.m_fileList.end(), entries.begin(), entries.end());
        app.m_nListingLevel = record.level + 1;
        app.m_get.Reset();
        return DRV_OK;
    });
}

int OBEX_GetOBEXFolderListCount(int* count)
{
    return SharpWithApp([&](CSharpApp& app) {
        if (!count)
            return DRV_BAD_ARGUMENT;
        *count = std::max(static_cast<int>(app.m_fileList.size()) - 1, 0);
        return DRV_OK;
    });
}

int OBEX_GetOBEXSubList(FileEntry* entries)
{
    return SharpWithApp([&](CSharpApp& app) {
        // Answers a count, not a driver result: 0 for a null array or no listed entries. Otherwise
        // every entry but the blank first one is copied, so the array must hold as many as
        // OBEX_GetOBEXFolderListCount reported.
        if (!entries || app.m_fileList.size() < 2)
            return 0;
        std::copy(app.m_fileList.begin() + 1, app.m_fileList.end(), entries);
        return static_cast<int>(app.m_fileList.size()) - 1;
    });
}

int OBEX_GetFilePart(FileEntryEx* file, ProgressCallbackFn progress)
{
    return SharpWithApp([&](CSharpApp& app) {
        if (!file)
            return DRV_BAD_ARGUMENT;
        ReleaseData(*file);
        std::fill(std::begin(file->file.flags), std::end(file->file.flags), 0);
        if (DriverResult entered = SharpEnterObex(app); entered != DRV_OK)
            return entered;
        // While m_bTransfer is set, CheckConnectStatus treats an OBEX-mode link as alive and sends
        // nothing.
        CSharpApp::SetFlag(app.m_bTransfer);
        DriverResult result = DownloadFile(app, file->file, progress);
        // Only a finished download hands the collected data over to the record; any other outcome
        // empties the collector.
        if (result == DRV_EMPTY)
            app.m_file.HandOver(*file);
        else
            app.m_file.Reset();
        return EndTransfer(app, result);
    });
}

int OBEX_AddFilePart(FileEntryEx* file, int* sent, ProgressCallbackFn progress)
{
    return SharpWithApp([&](CSharpApp& app) {
        if (!file)
            return DRV_BAD_ARGUMENT;
        FileEntry& record = file->file;
        auto data = kivo::block_of_token(record.data);
        // The length must fit within the block the token names; a negative or larger length is
        // refused before OBEX mode is entered.
        if (record.length < 0 || static_cast<size_t>(record.length) > data.size())
            return DRV_BAD_ARGUMENT;
        std::fill(std::begin(record.flags), std::end(record.flags), 0);
        std::u16string name = RecordText(record.id);
        // On eight-folder models the file goes under the current folder's put prefix; for example,
        // prefix "a" and id "b.jpg" give "a/b.jpg". A folder without a prefix refuses the upload.
        if (app.HasCapability(SHARP_CAP_EIGHT_FOLDERS)) {
            const SharpFolderRow* row = CurrentRow(app);
            if (!row || row->putPrefix.empty())
                return DRV_NOT_SUPPORTED;
            name = Wide(row->putPrefix) + u"/" + name;
        }
        if (DriverResult entered = SharpEnterObex(app); entered != DRV_OK)
            return entered;
        CSharpApp::SetFlag(app.m_bTransfer);
        int done = 0;
        DriverResult result = app.PutObject(name, SharpMimeOfFileType(record.fileType), data.data(), record.length, kSharpFixedIdBlock, {}, progress, &done);
        // sent receives the count PutObject reports, whether the put succeeded or not.
        if (sent)
            *sent = done;
        return EndTransfer(app, result);
    });
}

int OBEX_DeleteFile(FileEntry* file)
{
    return SharpWithApp([&](CSharpApp& app) {
        if (!file)
            return DRV_BAD_ARGUMENT;
        // Eight-folder models also prefix the delete, here with the delete prefix and the record's
        // name, whereas uploads use the id.
        bool prefixed = app.HasCapability(SHARP_CAP_EIGHT_FOLDERS);
        std::u16string name = RecordText(file->name);
        if (prefixed) {
            const SharpFolderRow* row = CurrentRow(app);
            if (!row || row->deletePrefix.empty())
                return DRV_NOT_SUPPORTED;
            name = Wide(row->deletePrefix) + u"/" + name;
        }
        if (DriverResult entered = SharpEnterObex(app); entered != DRV_OK)
            return entered;
        std::string type(SharpMimeOfFileType(file->fileType));
        auto unicode = SharpUnicodeName(name);
        auto block = SharpRegistrationBlock(EightBit(RecordText(file->id)));
        std::vector<BYTE> frame(unicode.size() + type.size() + block.size() + 32);
        int length = 0;
        OBEXHEADER_Name(frame.data(), &length, unicode.data());
        OBEXAddBlock(frame.data(), &length, kObexType, type.c_str(), static_cast<int>(type.size() + 1));
        // Only the prefixed form carries a Length header with the file's size.
        if (prefixed)
            OBEXHEADER_Length(frame.data(), &length, file->size);
        OBEXAddBlock(frame.data(), &length, kObexAppParameters, block.data(), static_cast<int>(block.size()));
        // The delete is a final PUT of these headers with no body; DeleteReplyHandler judges the
        // reply by its type alone.
        DriverResult result = app.SendObex(frame.data(), length, FRAME_PUT_FINAL, kTimeoutDelete, DeleteReplyHandler);
        // A failed delete returns the link to AT mode, while success leaves it in OBEX mode.
        if (result != DRV_OK) {
            app.SwitchToAt();
            return result;
        }
        CSharpApp::ClearFlag(app.m_bTransfer);
        return DRV_OK;
    });
}

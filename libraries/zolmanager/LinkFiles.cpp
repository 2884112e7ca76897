/*
 * Lists and fetches files over the OBEX folder-browsing service. A Session connects with the
 * service's target and keeps the Connection Id it is given. It then moves down one SETPATH per
 * folder name, and its destructor disconnects. fetch repeats GET until a final success, handing
 * each body piece to a callback and aborting when that callback declines or the phone stalls. list
 * gathers the XML folder listing and turns it into FileEntry records; get opens the file's parent
 * folder and fetches the file by name. Each reply reaches its request through a thread-local
 * pointer.
 */
#include "libraries/zolmanager/LinkFiles.h"

#include "libraries/obex/ObexConnectReply.h"
#include "libraries/obex/ObexFolderListing.h"
#include "libraries/obex/ObexFrame.h"
#include "libraries/obex/ObexHeaderWalk.h"
#include "libraries/obex/ObexPacket.h"
#include "libraries/zolmanager/ManagerCodes.h"
#include "platform/include/kernel/ThreadTermination.h"
#include "platform/include/kernel/WideText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>

namespace kivo {

namespace {

// The OBEX File Transfer (folder browsing) service.
constexpr uint8_t folder_browsing[] { 0xF9, 0xEC, 0x7B, 0xC4, 0x95, 0x3C, 0x11, 0xD2, 0x98, 0x4E, 0x52, 0x54, 0x00, 0xDC, 0x9E, 0x09 };
// The largest packet the manager takes.
constexpr uint16_t manager_max_packet = 0x2000;
// What one listing may bring before the manager gives it up.
constexpr size_t max_listing_bytes = 64u << 20;
constexpr std::string_view folder_listing_type = "x-obex/folder-listing";

// One response: its code and what follows its head.
struct ObexAnswer {
    int result = DRV_TIMEOUT;
    uint8_t code = 0;
    std::vector<uint8_t> body;
};

// Set by request only for the length of one send, so one request runs at a time per thread.
thread_local ObexAnswer* t_answer = nullptr;

// The reply's type is the OBEX response code; with no request under way the reply is accepted and
// dropped.
int keep_answer(ReplyMessage reply)
{
    if (!t_answer)
        return DRV_OK;
    t_answer->code = reply.type;
    auto text = ReplyText(reply);
    t_answer->body.assign(text.begin(), text.end());
    return DRV_OK;
}

ObexAnswer request(SendFrameFn send, uint8_t code, const std::vector<uint8_t>& bytes)
{
    auto table = MakeObexReplyTable();
    ObexAnswer answer;
    t_answer = &answer;
    // An empty request passes a null pointer with length 0. answer.result is always replaced by
    // send's result, so its DRV_TIMEOUT default never leaves here.
    answer.result = send(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), code, LinkFiles::timeout_seconds, FRAME_FLAG_OBEX, 0,
        &table, keep_answer);
    t_answer = nullptr;
    return answer;
}

// The result a refusal stands for.
int result_of(uint8_t code)
{
    // Codes are compared with the final bit cleared, so a code matches with or without it; any
    // code not listed is DRV_UNKNOWN_RESPONSE.
    switch (code & ~obex_final) {
    case obex_success & ~obex_final:
        return DRV_OK;
    case obex_not_found & ~obex_final:
        return DRV_NOT_FOUND;
    case obex_bad_request & ~obex_final:
    case obex_forbidden & ~obex_final:
    case obex_service_unavailable & ~obex_final:
        return DRV_NOT_SUPPORTED;
    case obex_database_full & ~obex_final:
        return DRV_FULL;
    default:
        return DRV_UNKNOWN_RESPONSE;
    }
}

// The folder's names from the root: "/A/B" gives "A", "B".
std::vector<std::u16string> folders_of(std::u16string_view path)
{
    std::vector<std::u16string> names;
    size_t at = 0;
    // Empty segments are skipped: "/A//B/" gives "A", "B", while "/" and "" give none, the root.
    while (at < path.size()) {
        size_t slash = path.find(u'/', at);
        size_t end = slash == std::u16string_view::npos ? path.size() : slash;
        if (end > at)
            names.emplace_back(path.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

// A session of the folder-browsing service, standing in the folder; the Connection Id's value.
struct Session {
    SendFrameFn send;
    std::optional<uint32_t> id;
    int result = DRV_OK;

    Session(SendFrameFn link, const std::vector<std::u16string>& folders)
        : send(link)
    {
        ObexFrame connect;
        connect.add_connect_fields(manager_max_packet);
        connect.add(obex_target, folder_browsing);
        auto answer = request(send, obex_connect, connect.bytes());
        // On a failed connect id stays empty, so the destructor sends no disconnect.
        if (answer.result != DRV_OK) {
            result = answer.result;
            return;
        }
        auto reply = ObexConnectReply::read(answer.body);
        if (answer.code != obex_success || !reply || !reply->connection_id) {
            // A success without a Connection Id is an unknown response; a refusal maps through
            // result_of.
            result = answer.code == obex_success ? DRV_UNKNOWN_RESPONSE : result_of(answer.code);
            return;
        }
        auto& bytes = *reply->connection_id;
        // The id is read big-endian from its first four bytes: 00 00 01 02 gives 258.
        id = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 | static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
        // Down from the root, creating nothing.
        for (auto& folder : folders) {
            ObexFrame headers;
            headers.add_number(obex_connection_id, *id);
            headers.add_unicode(obex_name, folder);
            // The flags: no backing up, and no folder made where none is.
            std::vector<uint8_t> setpath { 0x02, 0x00 };
            setpath.insert(setpath.end(), headers.bytes().begin(), headers.bytes().end());
            auto moved = request(send, obex_setpath, setpath);
            // Stops at the first folder the phone refuses. id stays set, so the destructor still
            // disconnects.
            result = moved.result != DRV_OK ? moved.result : result_of(moved.code);
            if (result != DRV_OK)
                return;
        }
    }

    ~Session()
    {
        // Only a session that connected says goodbye; the disconnect's answer is ignored.
        if (!id)
            return;
        // The thread may be ended while the phone answers (its program stopped, the power gone): a
        // destructor must not throw, so the wait then fails and the end comes at the next one.
        DeferredTermination deferred;
        ObexFrame disconnect;
        disconnect.add_number(obex_connection_id, *id);
        request(send, obex_disconnect, disconnect.bytes());
    }

    // GETs the object the headers name, handing on its body across Continue packets.
    int fetch(const ObexFrame& headers, const LinkFiles::Receive& receive)
    {
        ObexFrame first;
        first.add_number(obex_connection_id, *id);
        auto head = headers.bytes();
        std::vector<uint8_t> frame = first.bytes();
        frame.insert(frame.end(), head.begin(), head.end());
        ObexFrame next;
        next.add_number(obex_connection_id, *id);
        // -1 until a Length header arrives, then clamped to int's largest value; each receive call
        // gets the latest total.
        int total = -1;
        bool asked = false;
        int empty = 0;
        for (;;) {
            // The first GET carries the id and the caller's headers; each later one carries the id
            // alone.
            auto answer = request(send, obex_get | obex_final, asked ? next.bytes() : frame);
            asked = true;
            if (answer.result != DRV_OK)
                return answer.result;
            bool more = answer.code == obex_continue;
            if (!more && answer.code != obex_success)
                return result_of(answer.code);
            bool wanted = true;
            bool got = false;
            ObexHeaderWalk walk(answer.body);
            while (auto header = walk.next()) {
                if (header->id == obex_length)
                    total = static_cast<int>(std::min<uint32_t>(header->number(), 0x7FFF'FFFF));
                if (wanted && (header->id == obex_body || header->id == obex_end_of_body)) {
                    got = got || !header->value.empty();
                    // Once receive declines, the rest of that packet's body headers are not handed
                    // on.
                    wanted = receive(header->value, total);
                }
            }
            // Counts Continue packets in a row that bring no bytes. With ZOL_MAX_EMPTY_CONTINUES
            // at 3, the fourth such packet aborts the GET and gives DRV_TIMEOUT.
            empty = more && !got ? empty + 1 : 0;
            bool stalled = empty > ZOL_MAX_EMPTY_CONTINUES;
            if (!wanted || stalled) {
                if (more) {
                    ObexFrame abort;
                    abort.add_number(obex_connection_id, *id);
                    request(send, obex_abort, abort.bytes());
                }
                // A decline on the final packet sends no abort, as nothing is left pending, but
                // still gives DRV_CANCELED.
                return wanted ? DRV_TIMEOUT : DRV_CANCELED;
            }
            if (!more)
                return DRV_OK;
        }
    }
};

PhoneDateTime date_of(std::string_view text, bool& none)
{
    PhoneDateTime date {};
    none = true;
    auto part = [&](size_t at, size_t size, int& value) {
        auto [end, error] = std::from_chars(text.data() + at, text.data() + at + size, value);
        return error == std::errc() && end == text.data() + at + size;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Needs at least 15 characters with 'T' at index 8, YYYYMMDDThhmmss; anything after, such as a
    // trailing zone letter, is ignored. Any bad part gives the zero date with none set.
    if (text.size() < 15 || text[8] != 'T' || !part(0, 4, year) || !part(4, 2, month) || !part(6, 2, day) || !part(9, 2, hour) || !part(11, 2, minute)
        || !part(13, 2, second))
        return date;
    date.year = year;
    date.month = month;
    date.day = day;
    date.hour = hour;
    date.minute = minute;
    date.second = second;
    // A year of 0 counts as no time even though it parsed.
    none = year == 0;
    return date;
}

template<size_t N>
void write_whole(WCHAR (&field)[N], std::u16string_view text)
{
    // Copies at most N units and writes no terminator, so a name that fills the field is left
    // unterminated; the field must start zeroed, as entries_of's records do.
    std::copy_n(text.begin(), std::min(text.size(), N), field);
}

} // namespace

std::vector<FileEntry> LinkFiles::entries_of(std::string_view xml, std::u16string_view folder)
{
    std::vector<FileEntry> entries;
    // Level is one more than the slashes in the base: "/" gives base "" and level 1, "/A" level 2,
    // "/A/B" level 3.
    std::u16string base = folder == u"/" ? u"" : std::u16string(folder);
    int32_t level = static_cast<int32_t>(std::count(base.begin(), base.end(), u'/')) + 1;
    for (auto& item : ObexFolderListing::read(xml)) {
        if (!item.name || item.name->empty())
            continue;
        std::u16string name = to_utf16(*item.name);
        // A name with a zero unit would read cut short, and one with a slash would name another
        // place by its id: neither is a name of the folder's, and the entry is passed over.
        if (name.find_first_of(std::u16string_view(u"\0/", 2)) != std::u16string::npos)
            continue;
        FileEntry entry {};
        int32_t size = -1;
        if (item.size) {
            uint32_t value = 0;
            auto [end, error] = std::from_chars(item.size->data(), item.size->data() + item.size->size(), value);
            // A size that is not a plain number or exceeds int's range stays -1.
            if (error == std::errc() && end == item.size->data() + item.size->size() && value <= 0x7FFF'FFFFu)
                size = static_cast<int32_t>(value);
        }
        // Folders get length 0, size -1 and file type 0. The id joins base and name, so "/A" and
        // "x.jpg" give "/A/x.jpg".
        entry.length = item.folder ? 0 : size;
        write_whole(entry.name, name);
        entry.isFolder = item.folder ? 1 : 0;
        entry.level = level;
        entry.fileType = item.folder ? 0 : 1;
        WriteRecordText(entry.id, base + u"/" + name);
        bool none = true;
        if (item.modified)
            entry.modified = date_of(*item.modified, none);
        entry.noTime = none ? 1 : 0;
        entry.size = item.folder ? -1 : size;
        write_whole(entry.fullName, name);
        entries.push_back(entry);
    }
    return entries;
}

int LinkFiles::list(SendFrameFn send, std::u16string_view folder, std::vector<FileEntry>& entries)
{
    // Cleared first, so any failure leaves no entries.
    entries.clear();
    Session session(send, folders_of(folder));
    if (session.result != DRV_OK)
        return session.result;
    ObexFrame headers;
    headers.add_text(obex_type, folder_listing_type);
    std::vector<uint8_t> xml;
    bool too_long = false;
    int result = session.fetch(headers, [&](std::span<const uint8_t> bytes, int) {
        too_long = xml.size() + bytes.size() > max_listing_bytes;
        if (!too_long)
            xml.insert(xml.end(), bytes.begin(), bytes.end());
        return !too_long;
    });
    // Checked before the result: declining the listing makes fetch return DRV_CANCELED, which
    // too_long turns into DRV_FULL.
    if (too_long)
        return DRV_FULL;
    if (result == DRV_OK)
        entries = entries_of(std::string_view(reinterpret_cast<const char*>(xml.data()), xml.size()), folder);
    return result;
}

int LinkFiles::get(SendFrameFn send, std::u16string_view path, const Receive& receive)
{
    auto names = folders_of(path);
    // A path with no names, such as "/", has no file to fetch.
    if (names.empty())
        return DRV_NOT_FOUND;
    std::u16string name = names.back();
    names.pop_back();
    // "/A/B/c.jpg" opens a session in A then B and GETs "c.jpg" by Name; the session disconnects
    // when this returns.
    Session session(send, names);
    if (session.result != DRV_OK)
        return session.result;
    ObexFrame headers;
    headers.add_unicode(obex_name, name);
    return session.fetch(headers, receive);
}

} // namespace kivo

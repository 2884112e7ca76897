/*
 * Opens a Phone Book Access session over the phone link and pulls phonebook objects through it.
 * When the link is still in AT mode, open() first sends AT+CPROT=0 with ATgen's reply handler. It
 * then connects to the service's Target and keeps the Connection Id. size() and next_part() send
 * GETs carrying that id, and close() disconnects, then breaks back to AT mode if open() switched.
 * The reply handlers are plain functions called by the send routine, so they pass what they read
 * through the thread-local t_reply, which each call clears before sending and after reading.
 * size(), next_part() and abort() need a session whose connection open() set.
 */
#include "libraries/zolmanager/PhonebookLink.h"

#include "libraries/obex/ObexConnectReply.h"
#include "libraries/obex/ObexFrame.h"
#include "libraries/obex/ObexHeader.h"
#include "libraries/obex/ObexHeaderWalk.h"
#include "libraries/zolmanager/ManagerCodes.h"
#include "platform/include/platform.h"

#include <algorithm>
#include <array>

namespace kivo {

namespace {

// The Phone Book Access service's Target.
constexpr std::array<uint8_t, 16> phonebook_access { 0x79, 0x61, 0x35, 0xF0, 0xF0, 0xC5, 0x11, 0xD8, 0x09, 0x66, 0x08, 0x00, 0x20, 0x0C, 0x9A, 0x66 };
constexpr std::string_view phonebook_type = "x-bt/phonebook";
// The largest packet we take from the phone.
constexpr uint16_t our_max_packet = 0x2000;
constexpr int obex_timeout = 8;
constexpr int switch_timeout = 8;
constexpr std::u16string_view atgen_library = u"\\NAND\\App\\BT\\ATgen.dll";

// What the reply handlers read from the phone's answer to the request under way on this thread
// (the manager's).
struct PullReply {
    // Set only by connect_reply, and only from a reply that carries an id.
    std::optional<std::array<uint8_t, 4>> connection_id;
    // True when the phone answered Continue, meaning more of the object follows.
    bool more = false;
    // Body bytes taken from the latest reply alone.
    size_t got = 0;
    // Where body bytes go; while it is null, bodies are skipped and only the size is kept.
    std::string* object = nullptr;
    // PhonebookSize from the application parameters, when the phone sends it.
    std::optional<int> size;
};
thread_local PullReply t_reply;

int connect_reply(ReplyMessage reply)
{
    // A refusal the connect reader recognises means the service is not there; any other
    // non-success is an unknown response.
    if (reply.type != obex_success)
        return ObexConnectReply::refused(static_cast<uint8_t>(reply.type)) ? DRV_NOT_SUPPORTED : DRV_UNKNOWN_RESPONSE;
    auto read = ObexConnectReply::read(ReplyBytes(reply));
    // Without a Connection Id the phone opened its default service, not ours.
    if (!read || !read->connection_id)
        return DRV_UNKNOWN_RESPONSE;
    t_reply.connection_id = read->connection_id;
    return DRV_OK;
}

int get_reply(ReplyMessage reply)
{
    // Continue and Success both carry headers; every other code ends the request with a driver
    // result.
    bool more = reply.type == obex_continue;
    if (!more && reply.type != obex_success) {
        switch (reply.type) {
        case obex_not_found:
            return DRV_NOT_FOUND;
        case obex_service_unavailable:
        case obex_forbidden:
        case obex_bad_request:
            return DRV_NOT_SUPPORTED;
        default:
            return DRV_UNKNOWN;
        }
    }
    ObexHeaderWalk walk(ReplyBytes(reply));
    size_t got = 0;
    while (auto header = walk.find({ obex_body, obex_end_of_body, obex_application_parameters })) {
        if (header->id == obex_application_parameters) {
            // PhonebookSize: tag 8, two bytes.
            auto value = header->value;
            // Parameters are tag, length and value triples, and the bound keeps both the two-byte
            // head and the value inside the header. The bytes 08 02 01 F4 give a size of 500.
            for (size_t at = 0; at + 2 <= value.size() && at + 2 + value[at + 1] <= value.size(); at += 2 + value[at + 1]) {
                if (value[at] == 0x08 && value[at + 1] == 2)
                    t_reply.size = value[at + 2] << 8 | value[at + 3];
            }
            continue;
        }
        if (!t_reply.object)
            continue;
        // The cap counts everything already gathered over all parts of the object, not just this
        // reply.
        if (t_reply.object->size() + header->value.size() > PhonebookLink::max_object_bytes)
            return DRV_INVALID_DATA;
        t_reply.object->append(reinterpret_cast<const char*>(header->value.data()), header->value.size());
        got += header->value.size();
    }
    // Headers that do not parse fail the reply, even after bodies were appended.
    if (walk.malformed())
        return DRV_UNKNOWN_RESPONSE;
    t_reply.more = more;
    t_reply.got = got;
    return DRV_OK;
}

int send_obex(SendFrameFn send, const ObexFrame& frame, SendFrameType type, ReplyHandlerFn handler)
{
    // Built on first use and kept for every later send.
    static const ReplyTable table = MakeObexReplyTable();
    return send(frame.size() ? frame.bytes().data() : nullptr, static_cast<int>(frame.size()), type, obex_timeout, FRAME_FLAG_OBEX, 0, &table, handler);
}

ObexFrame pull_request(const std::array<uint8_t, 4>& connection, std::u16string_view name, bool count_only)
{
    ObexFrame frame;
    frame.add(obex_connection_id, connection);
    frame.add_unicode(obex_name, name);
    frame.add_text(obex_type, phonebook_type);
    if (count_only) {
        // MaxListCount 0: the phone answers with the object's PhonebookSize.
        const uint8_t parameters[] { 0x04, 2, 0, 0 };
        frame.add(obex_application_parameters, parameters);
    }
    return frame;
}

// The link over to OBEX, as +CPROT=0 asks; the phone answers CONNECT.
int link_to_obex(SendFrameFn send, ReplyHandlerFn generic_reply)
{
    auto table = MakeAtReplyTable({ "AT+CPROT" });
    static constexpr char line[] = "AT+CPROT=0\r";
    // sizeof(line) - 1 leaves the terminating zero out of what is sent.
    return send(reinterpret_cast<const BYTE*>(line), sizeof(line) - 1, FRAME_AT, switch_timeout, FRAME_FLAG_AT, 0, &table, generic_reply);
}

// A break takes the link back to AT mode.
void back_to_at(SendFrameFn send)
{
    send(nullptr, 0, FRAME_AT, 0, 1, 0, nullptr, nullptr);
}

} // namespace

int PhonebookLink::open(SendFrameFn send, bool link_in_obex_mode, Session& session)
{
    // A cleared session has neither a connection nor a switch to undo, so a close after an early
    // failure sends nothing.
    session = {};
    if (!link_in_obex_mode) {
        int switched = with_atgen([&](const Atgen& atgen) { return link_to_obex(send, atgen.generic_reply); });
        if (switched != DRV_OK)
            return switched;
        // Recorded so that close() breaks back to AT mode.
        session.switched = true;
    }
    t_reply = {};
    ObexFrame connect;
    connect.add_connect_fields(our_max_packet);
    connect.add(obex_target, phonebook_access);
    int result = send_obex(send, connect, FRAME_CONNECT, connect_reply);
    // A send that answers 1 without a reply read leaves no session to use.
    if (result == DRV_OK && !t_reply.connection_id)
        result = DRV_UNKNOWN_RESPONSE;
    // Copied out before t_reply is cleared, so close() below disconnects any session that got an
    // id.
    session.connection = t_reply.connection_id;
    t_reply = {};
    if (result != DRV_OK)
        close(send, session);
    return result;
}

int PhonebookLink::size(SendFrameFn send, const Session& session, std::u16string_view name, std::optional<int>& cards)
{
    cards.reset();
    t_reply = {};
    // With object null, any body is dropped and only PhonebookSize is read.
    int result = send_obex(send, pull_request(*session.connection, name, true), FRAME_GET_FINAL, get_reply);
    cards = t_reply.size;
    bool more = t_reply.more;
    t_reply = {};
    // A phone that sends more than the count would go on sending: what it started is stopped.
    if (result == DRV_OK && more)
        abort(send, session);
    // A phone without such an object has no cards of it.
    if (result == DRV_NOT_FOUND) {
        cards = 0;
        return DRV_OK;
    }
    return result;
}

int PhonebookLink::next_part(SendFrameFn send, const Session& session, Pull& pull)
{
    t_reply = {};
    t_reply.object = &pull.object;
    ObexFrame frame;
    // The first GET names the object and its type; each later one carries only the Connection Id,
    // which asks for the next part.
    if (pull.started)
        frame.add(obex_connection_id, *session.connection);
    else
        frame = pull_request(*session.connection, pull.name, false);
    // Set before the send, so a call after a failure sends only the id.
    pull.started = true;
    int result = send_obex(send, frame, FRAME_GET_FINAL, get_reply);
    bool more = t_reply.more;
    size_t got = t_reply.got;
    t_reply = {};
    // Cleared before the result is judged, so any failure or a missing object ends the pull.
    pull.more = false;
    if (result == DRV_NOT_FOUND) {
        pull.found = false;
        return DRV_OK;
    }
    if (result != DRV_OK)
        return result;
    pull.more = more;
    // Counts Continue replies in a row that bring no body, and any body resets the count to 0.
    // More such replies in a row than ZOL_MAX_EMPTY_CONTINUES answer DRV_TIMEOUT.
    pull.empty = more && !got ? pull.empty + 1 : 0;
    return pull.empty > ZOL_MAX_EMPTY_CONTINUES ? DRV_TIMEOUT : DRV_OK;
}

void PhonebookLink::abort(SendFrameFn send, const Session& session)
{
    ObexFrame frame;
    frame.add(obex_connection_id, *session.connection);
    // No handler is given, so the answer to the abort is not read.
    send_obex(send, frame, FRAME_ABORT, nullptr);
}

void PhonebookLink::close(SendFrameFn send, Session& session)
{
    // The session ends whatever came of it; its answer changes nothing.
    if (session.connection) {
        ObexFrame disconnect;
        disconnect.add(obex_connection_id, *session.connection);
        send_obex(send, disconnect, FRAME_DISCONNECT, nullptr);
    }
    if (session.switched)
        back_to_at(send);
    // Cleared so that a second close sends nothing.
    session = {};
}

int PhonebookLink::with_atgen(const std::function<int(const Atgen&)>& work)
{
    // The library is loaded for each call and freed once work returns, so the Atgen pointers are
    // only usable inside work.
    HMODULE library = LoadLibrary(std::u16string(atgen_library).c_str());
    if (!library)
        return DRV_NOT_SUPPORTED;
    Atgen atgen;
    atgen.set_charset = reinterpret_cast<decltype(atgen.set_charset)>(GetProcAddress(library, "ATGEN_SetPBKUCS2Charset"));
    atgen.prepare = reinterpret_cast<decltype(atgen.prepare)>(GetProcAddress(library, "ATGEN_InitPBKGetEx"));
    atgen.read = reinterpret_cast<decltype(atgen.read)>(GetProcAddress(library, "ATGEN_GetMemory"));
    atgen.generic_reply = reinterpret_cast<decltype(atgen.generic_reply)>(GetProcAddress(library, "ATGEN_GenericReply"));
    // work runs only when all four exports are found; otherwise the answer is DRV_NOT_SUPPORTED.
    int result = atgen.set_charset && atgen.prepare && atgen.read && atgen.generic_reply ? work(atgen) : DRV_NOT_SUPPORTED;
    FreeLibrary(library);
    return result;
}

} // namespace kivo

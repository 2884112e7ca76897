/*
 * Pulls phonebook objects from a phone over OBEX, using the manager's send callback. pull first
 * takes an AT link to OBEX through an ATgen export, when needed. It then connects with the
 * service's Target, fetches each name with get_object, disconnects, and sends a break back to AT
 * if it made the switch. The reply handlers given to send take no context, so they hand their
 * results back through the thread_local t_reply. connect_reply stores the Connection Id there.
 * get_reply adds body bytes to the string that t_reply.object points at and records Continue and
 * the byte count. pull clears t_reply before and after the session.
 */
#include "PhonebookLink.h"

#include "ObexConnectReply.h"
#include "ObexFrame.h"
#include "ObexHeader.h"
#include "ObexHeaderWalk.h"
#include "platform.h"

#include <algorithm>
#include <array>

namespace kivo {

namespace {

// The Phone Book Access service's Target.
constexpr std::array<uint8_t, 16> phonebook_access { 0x79, 0x61, 0x35, 0xF0, 0xF0, 0xC5, 0x11, 0xD8, 0x09, 0x66, 0x08, 0x00, 0x20, 0x0C, 0x9A, 0x66 };
// Sent as the Type header of each object's first GET.
constexpr std::string_view phonebook_type = "x-bt/phonebook";
// The largest packet we take from the phone.
constexpr uint16_t our_max_packet = 0x2000;
constexpr int obex_timeout = 8;
constexpr int switch_timeout = 8;
// Loaded by with_atgen for each use and freed afterwards.
constexpr std::u16string_view atgen_library = u"\\NAND\\App\\BT\\ATgen.dll";

// What the reply handlers read from the phone's answer to the request under way on this thread
// (the manager's).
struct PullReply {
    // Set only by connect_reply; pull treats a CONNECT without it as failed.
    std::optional<std::array<uint8_t, 4>> connection_id;
    bool more = false;
    size_t got = 0;
    // Points at get_object's local buffer while a GET is under way. get_reply dereferences it, so
    // it must be set before any GET is sent.
    std::string* object = nullptr;
    bool too_large = false;
};
thread_local PullReply t_reply;

int connect_reply(ReplyMessage reply)
{
    // A refusal code becomes DRV_NOT_SUPPORTED, which tells the caller the phone lacks the
    // service. Any other non-success code is an unknown response.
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
    // Continue and Success both carry body bytes. Only Success ends the object.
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
    // The cap is checked before appending, so an object never exceeds max_object_bytes (4 << 20 =
    // 4194304). For example, 4194000 bytes held plus a 400-byte body fails.
    while (auto header = walk.find({ obex_body, obex_end_of_body })) {
        if (t_reply.object->size() + header->value.size() > PhonebookLink::max_object_bytes) {
            t_reply.too_large = true;
            return DRV_INVALID_DATA;
        }
        t_reply.object->append(reinterpret_cast<const char*>(header->value.data()), header->value.size());
        got += header->value.size();
    }
    if (walk.malformed())
        return DRV_UNKNOWN_RESPONSE;
    t_reply.more = more;
    t_reply.got = got;
    return DRV_OK;
}

int send_obex(SendFrameFn send, const ObexFrame& frame, SendFrameType type, ReplyHandlerFn handler)
{
    // Built once, on the first call. An empty frame is sent as a null pointer with length 0.
    static const ReplyTable table = MakeObexReplyTable();
    return send(frame.size() ? frame.bytes().data() : nullptr, static_cast<int>(frame.size()), type, obex_timeout, FRAME_FLAG_OBEX, 0, &table, handler);
}

// One object: the GET with its name and type, then as many more as the phone answers Continue.
int get_object(SendFrameFn send, const std::array<uint8_t, 4>& connection, std::u16string_view name, std::optional<std::string>& object)
{
    // Collected locally and handed to object only when the whole object has arrived. NOT_FOUND
    // resets object, and any other failure leaves it unassigned.
    std::string bytes;
    t_reply.object = &bytes;
    ObexFrame frame;
    frame.add(obex_connection_id, connection);
    frame.add_unicode(obex_name, name);
    frame.add_text(obex_type, phonebook_type);
    int empty = 0;
    for (;;) {
        t_reply.more = false;
        int result = send_obex(send, frame, FRAME_GET_FINAL, get_reply);
        if (result == DRV_NOT_FOUND) {
            object.reset();
            return DRV_OK;
        }
        if (result != DRV_OK)
            return result;
        if (!t_reply.more)
            break;
        // Counts Continues in a row that brought no bytes. The 17th in a row (17 > 16) gives
        // DRV_TIMEOUT, and any bytes reset the count.
        empty = t_reply.got ? 0 : empty + 1;
        if (empty > PhonebookLink::max_empty_continues)
            return DRV_TIMEOUT;
        // Follow-up GETs carry only the Connection Id; the name and type went in the first one.
        frame = ObexFrame();
        frame.add(obex_connection_id, connection);
    }
    object = std::move(bytes);
    return DRV_OK;
}

// The link over to OBEX, as +CPROT=0 asks; the phone answers CONNECT.
int link_to_obex(SendFrameFn send, ReplyHandlerFn generic_reply)
{
    auto table = MakeAtReplyTable({ "AT+CPROT" });
    static constexpr char line[] = "AT+CPROT=0\r";
    // sizeof - 1 leaves out the array's terminating NUL.
    return send(reinterpret_cast<const BYTE*>(line), sizeof(line) - 1, FRAME_AT, switch_timeout, FRAME_FLAG_AT, 0, &table, generic_reply);
}

// A break takes the link back to AT mode.
void back_to_at(SendFrameFn send)
{
    send(nullptr, 0, FRAME_AT, 0, 1, 0, nullptr, nullptr);
}

} // namespace

int PhonebookLink::pull(SendFrameFn send, bool link_in_obex_mode, const std::vector<std::u16string>& names, std::vector<std::optional<std::string>>& objects)
{
    // On failure, objects holds those pulled before the failing name, in the order of names.
    objects.clear();
    if (!link_in_obex_mode) {
        int switched = with_atgen([&](const Atgen& atgen) { return link_to_obex(send, atgen.generic_reply); });
        if (switched != DRV_OK)
            return switched;
    }
    // Cleared so that a Connection Id from an earlier pull cannot be taken for this one.
    t_reply = {};
    ObexFrame connect;
    connect.add_connect_fields(our_max_packet);
    connect.add(obex_target, phonebook_access);
    int result = send_obex(send, connect, FRAME_CONNECT, connect_reply);
    // A send that answers 1 without a reply read leaves no session to use.
    if (result == DRV_OK && !t_reply.connection_id)
        result = DRV_UNKNOWN_RESPONSE;
    if (result == DRV_OK) {
        auto connection = *t_reply.connection_id;
        for (auto& name : names) {
            std::optional<std::string> object;
            result = get_object(send, connection, name, object);
            if (result != DRV_OK)
                break;
            objects.push_back(std::move(object));
        }
        // The session ends whatever came of it; its answer changes nothing.
        ObexFrame disconnect;
        disconnect.add(obex_connection_id, connection);
        send_obex(send, disconnect, FRAME_DISCONNECT, nullptr);
    }
    // Also drops t_reply.object, which points at a buffer of get_object that no longer exists.
    t_reply = {};
    // The break is sent only when this call switched the link. A link that was already in OBEX
    // mode stays in it.
    if (!link_in_obex_mode)
        back_to_at(send);
    return result;
}

// The library is freed once work returns, so no Atgen function pointer may be kept beyond work.
// All four exports must be present, even if work uses only one.
int PhonebookLink::with_atgen(const std::function<int(const Atgen&)>& work)
{
    HMODULE library = LoadLibrary(std::u16string(atgen_library).c_str());
    if (!library)
        return DRV_NOT_SUPPORTED;
    Atgen atgen;
    atgen.set_charset = reinterpret_cast<decltype(atgen.set_charset)>(GetProcAddress(library, "ATGEN_SetPBKUCS2Charset"));
    atgen.prepare = reinterpret_cast<decltype(atgen.prepare)>(GetProcAddress(library, "ATGEN_InitPBKGetEx"));
    atgen.read = reinterpret_cast<decltype(atgen.read)>(GetProcAddress(library, "ATGEN_GetMemory"));
    atgen.generic_reply = reinterpret_cast<decltype(atgen.generic_reply)>(GetProcAddress(library, "ATGEN_GenericReply"));
    int result = atgen.set_charset && atgen.prepare && atgen.read && atgen.generic_reply ? work(atgen) : DRV_NOT_SUPPORTED;
    FreeLibrary(library);
    return result;
}

} // namespace kivo

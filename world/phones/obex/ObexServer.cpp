/*
 * Answers the phone's OBEX request packets one at a time. handle parses a packet, applies any
 * scripted reply, routes it to the session its Connection Id names, then runs CONNECT, DISCONNECT
 * and SETPATH itself and passes PUT, GET and ABORT to the session's bound ObexService or to the
 * local get and put. The session in use is m_session. connect parks it on the bounded m_parked
 * stack, DISCONNECT pops it back, and resume swaps a parked session in. A session's Operation
 * gathers a GET's or PUT's headers (and a PUT's body) until the final packet. A GET's answer then
 * goes out in pieces sized by the device's packet limit through next_get_part.
 */
#include "world/phones/obex/ObexServer.h"

#include "libraries/obex/ObexHeaderWalk.h"
#include "platform/include/kernel/WideText.h"
#include "world/phones/obex/PbapPhonebook.h"
#include "world/phones/obex/SharpStore.h"

#include <algorithm>

namespace kivo {

namespace {

// What one operation may bring before the phone calls its memory full.
constexpr size_t max_object_size = 16u << 20;

// The Phone Book Access service.
constexpr uint8_t phonebook_access[] { 0x79, 0x61, 0x35, 0xF0, 0xF0, 0xC5, 0x11, 0xD8, 0x09, 0x66, 0x08, 0x00, 0x20, 0x0C, 0x9A, 0x66 };

// The OBEX File Transfer (folder browsing) service.
constexpr uint8_t folder_browsing[] { 0xF9, 0xEC, 0x7B, 0xC4, 0x95, 0x3C, 0x11, 0xD2, 0x98, 0x4E, 0x52, 0x54, 0x00, 0xDC, 0x9E, 0x09 };

// A whole response packet; every response the phone makes fits its largest packet.
std::vector<uint8_t> response(uint8_t code, const ObexFrame& headers = {})
{
    // The packet's size is bounded by the callers, not here: next_get_part sizes body pieces by
    // m_max_packet and handle cuts override descriptions, so the framing is expected to succeed.
    return ObexPacket::frame(code, headers.bytes()).value();
}

// A CONNECT response needs these fields whatever its code, so both the normal answer and an
// overridden one to a CONNECT start from them.
ObexFrame connect_fields()
{
    ObexFrame fields;
    fields.add_connect_fields(ObexServer::phone_max_packet);
    return fields;
}

// The pointer refers into `headers`, so it is valid only while that vector lives; null when no
// header has the id, the first one when several do.
const ObexHeader* find(const std::vector<ObexHeader>& headers, uint8_t id)
{
    auto found = std::find_if(headers.begin(), headers.end(), [&](const ObexHeader& header) { return header.id == id; });
    return found == headers.end() ? nullptr : &*found;
}

// A header among those an operation kept; its value lies in the bytes given.
std::optional<ObexHeader> find_kept(std::span<const uint8_t> headers, uint8_t id)
{
    // An Operation keeps headers as raw bytes copied out of several packets, so they are walked
    // again here rather than kept parsed; the first header with the id wins.
    return ObexHeaderWalk(headers).find({ id });
}

// Lists only the direct children of `folder`: an item belongs when its parent() equals `folder`
// exactly. For example, with folder "/Pictures" the item "/Pictures/a.jpg" is listed but
// "/Pictures/x/b.jpg" is not.
std::vector<uint8_t> folder_listing(const PhoneData& data, std::u16string_view folder)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE folder-listing SYSTEM \"obex-folder-listing.dtd\">\n<folder-listing version=\"1.0\">\n";
    // At the root there is no parent to step back to, so the parent-folder element is left out.
    if (folder != u"/")
        xml += "<parent-folder/>\n";
    for (auto& item : data.files) {
        if (item.parent() != folder)
            continue;
        if (item.folder) {
            xml += "<folder name=\"" + ObexServer::xml_escaped(to_utf8(item.name())) + "\" modified=\"" + listing_time_text(item.modified) + "\"/>\n";
            continue;
        }
        xml += "<file name=\"" + ObexServer::xml_escaped(to_utf8(item.name())) + "\"";
        // Size, type and regno are optional attributes, written only when the item has them:
        // size_listed set, a non-empty mime, a non-zero regno.
        if (item.size_listed)
            xml += " size=\"" + std::to_string(item.size) + "\"";
        xml += " modified=\"" + listing_time_text(item.modified) + "\"";
        if (!item.mime.empty())
            xml += " type=\"" + ObexServer::xml_escaped(item.mime) + "\"";
        if (item.regno)
            xml += " regno=\"" + std::to_string(item.regno) + "\"";
        xml += "/>\n";
    }
    xml += "</folder-listing>\n";
    return { xml.begin(), xml.end() };
}

// A request's headers as a Sharp handset's store reads them; Application Parameters are
// tag-length-value triplets, of which tag 0 with four bytes is a registration number.
SharpRequest sharp_request(std::span<const uint8_t> headers)
{
    SharpRequest request;
    ObexHeaderWalk walk(headers);
    while (auto header = walk.next()) {
        if (header->id == obex_name) {
            request.name = header->unicode_text();
        } else if (header->id == obex_type) {
            request.type = header->byte_text();
        } else if (header->id == obex_length) {
            request.length = header->number();
        } else if (header->id == obex_application_parameters) {
            request.has_parameters = true;
            auto value = header->value;
            // Each step needs the tag and length bytes and then `length` value bytes; a truncated
            // triplet ends the loop. For example, 00 04 00 00 00 2A gives number 42 and moves `at`
            // from 0 to 6. A later tag-0 triplet overwrites an earlier one.
            for (size_t at = 0; at + 2 <= value.size() && at + 2 + value[at + 1] <= value.size(); at += 2 + value[at + 1]) {
                if (value[at] != 0 || value[at + 1] != 4)
                    continue;
                uint32_t number = static_cast<uint32_t>(value[at + 2]) << 24 | static_cast<uint32_t>(value[at + 3]) << 16 | static_cast<uint32_t>(value[at + 4]) << 8 | value[at + 5];
                // All ones is taken as no registration number, so request.regno keeps its default.
                if (number != 0xFFFF'FFFFu)
                    request.regno = number;
            }
        }
    }
    return request;
}

// The window of a phonebook pull, from its Application Parameters (tag, length, value triplets);
// a parameter of another length is passed over.
PbapPhonebook::Window pull_window(std::span<const uint8_t> headers)
{
    // With no Application Parameters the window keeps its defaults and the whole object is pulled.
    PbapPhonebook::Window window;
    auto parameters = ObexHeaderWalk(headers).find({ obex_application_parameters });
    if (!parameters)
        return window;
    auto value = parameters->value;
    for (size_t at = 0; at + 2 <= value.size() && at + 2 + value[at + 1] <= value.size(); at += 2 + value[at + 1]) {
        // Both window parameters are two bytes long; a two-byte triplet with another tag is read
        // and ignored. For example, 04 02 00 0A sets max_count to 10.
        if (value[at + 1] != 2)
            continue;
        uint16_t number = static_cast<uint16_t>(value[at + 2] << 8 | value[at + 3]);
        if (value[at] == PbapPhonebook::tag_max_list_count)
            window.max_count = number;
        else if (value[at] == PbapPhonebook::tag_list_start_offset)
            window.start = number;
    }
    return window;
}

std::u16string parent_of(std::u16string_view folder)
{
    auto cut = folder.rfind(u'/');
    // Examples: "/a/b" gives "/a"; "/a" and "/" both cut at index 0 and give "/"; a name with no
    // slash also gives "/".
    return cut == 0 || cut == std::u16string_view::npos ? u"/" : std::u16string(folder.substr(0, cut));
}

} // namespace

// Single quotes pass through unchanged, which is enough only because callers put the text inside
// double-quoted attributes.
std::string ObexServer::xml_escaped(std::string_view text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// The two UUID Targets are their 16 fixed bytes, while the SyncML Target is the ASCII of its own
// name. An unknown name gives nullopt, so connect and service_of never match it.
std::optional<std::vector<uint8_t>> ObexServer::target_bytes(std::string_view name)
{
    if (name == "FOLDER-BROWSING")
        return std::vector<uint8_t>(std::begin(folder_browsing), std::end(folder_browsing));
    if (name == "PBAP")
        return std::vector<uint8_t>(std::begin(phonebook_access), std::end(phonebook_access));
    if (name == "SYNCML-SYNC")
        return std::vector<uint8_t>(name.begin(), name.end());
    return std::nullopt;
}

std::vector<uint8_t> ObexServer::handle(std::span<const uint8_t> packet, ObexStoreAccess& store, const std::vector<std::string>& targets,
    std::optional<ObexReplyOverride> override_reply)
{
    // Either failure, an unparseable frame or unreadable headers, ends in the same bad-request
    // answer below.
    auto request = ObexPacket::parse_request(packet);
    auto headers = request ? request->read_headers() : std::nullopt;
    if (!headers) {
        // A bad packet also drops the GET or PUT under way, so the next request starts a fresh
        // operation.
        m_session.operation.reset();
        return response(obex_bad_request);
    }
    uint8_t code = request->code;
    if (override_reply) {
        // A scripted reply answers any request and ends the operation under way. A CONNECT still
        // gets its connect fields, but no session is opened or switched.
        m_session.operation.reset();
        ObexFrame frame = code == obex_connect ? connect_fields() : ObexFrame();
        // A description longer than the phone's packet is cut to fit it.
        std::u16string_view description = override_reply->description;
        if (!description.empty())
            frame.add_unicode(obex_description, description.substr(0, (phone_max_packet - 16) / 2));
        return response(override_reply->code, frame);
    }
    // A request names its session by its Connection Id; one for no open session reaches nothing
    // here (the session without a Target takes any).
    if (auto* id = find(*headers, obex_connection_id); id && id->number() != m_session.id && !resume(id->number()) && m_session.id)
        return response(obex_service_unavailable);
    switch (code) {
    case obex_connect:
        return connect(*request, *headers, targets, store.services);
    case obex_disconnect:
        // Back to the session the ended one was opened from.
        if (m_parked.empty()) {
            // With nothing parked, DISCONNECT gives a fresh Target-less session at "/", dropping
            // the folder and any operation.
            m_session = {};
        } else {
            // The back of m_parked is the session left most recently.
            m_session = std::move(m_parked.back());
            m_parked.pop_back();
        }
        return response(obex_success);
    case obex_setpath:
        // The phonebook's folders are not browsed: its objects are pulled whole by name.
        if (m_session.pbap)
            return response(obex_forbidden);
        return setpath(*request, *headers, store);
    default:
        break;
    }
    // The session's service answers its PUTs, GETs and ABORTs.
    if (m_session.service)
        return m_session.service->request(*request, store);
    // ABORT answers success even when no operation was under way.
    if (code == obex_abort) {
        m_session.operation.reset();
        return response(obex_success);
    }
    // The final bit is cleared so that both a continuing and a final GET or PUT match.
    uint8_t operation = code & ~obex_final;
    if (operation == obex_get)
        return get(*request, *headers, store);
    if (operation == obex_put) {
        // The phonebook is the phone's to change; its service takes nothing.
        if (m_session.pbap)
            return response(obex_forbidden);
        return put(*request, *headers, store);
    }
    // Any other opcode ends the operation under way.
    m_session.operation.reset();
    return response(obex_bad_request);
}

// Scans the map in name order and returns the first non-null service whose name's Target bytes
// equal `target`; null when the phone has no services.
std::shared_ptr<ObexService> ObexServer::service_of(const ObexServices* services, std::span<const uint8_t> target)
{
    if (!services)
        return nullptr;
    for (auto& [name, service] : *services) {
        auto bytes = target_bytes(name);
        if (service && bytes && std::ranges::equal(*bytes, target))
            return service;
    }
    return nullptr;
}

void ObexServer::park()
{
    // At the limit of 8, the front entry, the session left longest ago, is dropped to make room.
    if (m_parked.size() >= max_parked_sessions)
        m_parked.erase(m_parked.begin());
    m_parked.push_back(std::move(m_session));
    // The moved-from session is reset to defaults: id 0, folder "/", no operation or service.
    m_session = {};
}

bool ObexServer::resume(uint32_t id)
{
    auto parked = std::find_if(m_parked.begin(), m_parked.end(), [&](const Session& session) { return session.id == id; });
    if (parked == m_parked.end())
        return false;
    // The session is moved out and erased before park runs, because park may erase the front of
    // m_parked and invalidate `parked`.
    Session resumed = std::move(*parked);
    m_parked.erase(parked);
    // The session left is kept open, unless it is the store's own, which needs no keeping.
    if (m_session.id)
        park();
    m_session = std::move(resumed);
    return true;
}

std::vector<uint8_t> ObexServer::connect(const ObexPacket& request, const std::vector<ObexHeader>& headers, const std::vector<std::string>& targets,
    const ObexServices* services)
{
    // The device's limit is held between 255 and 1024: an offer of 65535 becomes 1024 and an offer
    // of 100 becomes 255. It is set before the Target check, so a refused CONNECT still changes
    // it.
    m_max_packet = std::clamp<uint16_t>(request.connect->max_packet, 255, phone_max_packet);
    ObexFrame frame = connect_fields();
    auto* target = find(headers, obex_target);
    Session opened;
    if (target) {
        opened.service = service_of(services, target->value);
        auto names = [&](const std::string& name) {
            auto bytes = target_bytes(name);
            return bytes && std::ranges::equal(*bytes, target->value);
        };
        // A Target is offered when a service is bound to it or when the phone's `targets` names
        // it.
        bool offered = opened.service || std::any_of(targets.begin(), targets.end(), names);
        if (!offered)
            return response(obex_service_unavailable, frame);
        // A bound service takes precedence over the PBAP phonebook for the same Target.
        opened.pbap = !opened.service && names("PBAP");
    }
    // The session in use stays open beside the new one; a CONNECT without a Target goes back to
    // the store's own session, afresh.
    if (m_session.id)
        park();
    m_session = std::move(opened);
    if (target) {
        // A service-bound session advertises the service's packet limit instead of the phone's,
        // and the service is told the device's limit and drops what it had under way.
        if (m_session.service) {
            frame = ObexFrame();
            frame.add_connect_fields(m_session.service->max_packet());
            m_session.service->connected(m_max_packet);
        }
        // Ids count up from 1, so 0 keeps meaning the Target-less session, which answers with
        // neither Who nor Connection Id.
        m_session.id = ++m_last_connection_id;
        frame.add(obex_who, target->value);
        frame.add_number(obex_connection_id, m_session.id);
    }
    return response(obex_success, frame);
}

std::u16string ObexServer::path_of(std::u16string_view name) const
{
    if (!name.empty() && name[0] == u'/')
        return std::u16string(name);
    if (name.empty())
        return m_session.folder;
    // Examples: folder "/a" and name "b" give "/a/b"; folder "/" gives "/b"; an absolute "/x" is
    // taken as given.
    return m_session.folder == u"/" ? u"/" + std::u16string(name) : m_session.folder + u"/" + std::u16string(name);
}

std::vector<uint8_t> ObexServer::get(const ObexPacket& request, const std::vector<ObexHeader>& headers, ObexStoreAccess& store)
{
    bool final = request.code & obex_final;
    // Once the answer is being sent, each further GET packet takes the next piece and its headers
    // are ignored.
    if (m_session.operation && m_session.operation->code == obex_get && m_session.operation->answering)
        return next_get_part({});
    if (!m_session.operation || m_session.operation->code != obex_get)
        m_session.operation = Operation { obex_get, {}, {}, false, {}, 0, false };
    auto& operation = *m_session.operation;
    for (auto& header : headers) {
        // The Connection Id is not kept; the other headers are copied as raw bytes from the packet
        // using their offset and size.
        if (header.id != obex_connection_id)
            operation.headers.insert(operation.headers.end(), request.headers.begin() + header.offset, request.headers.begin() + header.offset + header.size);
    }
    // Only the final packet builds the answer; earlier ones only add headers.
    if (!final)
        return response(obex_continue);
    auto name_header = find_kept(operation.headers, obex_name);
    auto type_header = find_kept(operation.headers, obex_type);
    std::u16string path = path_of(name_header ? name_header->unicode_text() : u"");
    std::string_view type = type_header ? type_header->byte_text() : std::string_view();
    // A session without a Target reaches a Sharp handset's own store first.
    auto sharp = m_session.id ? std::nullopt : SharpModel::of(store.data);
    auto sharp_answer = sharp ? SharpStore::get(*sharp, sharp_request(operation.headers), store) : std::nullopt;
    // A non-success answer from SharpStore ends the GET at once. A success answer's object is
    // served below, and PBAP sessions never reach here because they always have an id.
    if (sharp_answer && sharp_answer->code != obex_success) {
        m_session.operation.reset();
        return response(sharp_answer->code, sharp_answer->headers);
    }
    if (m_session.pbap) {
        bool phonebook = type == PbapPhonebook::phonebook_type;
        auto window = pull_window(operation.headers);
        auto cards = phonebook && name_header ? PbapPhonebook::cards(store.data, name_header->unicode_text()) : std::nullopt;
        // MaxListCount 0 asks only for the count. The answer carries PhonebookSize and no body,
        // and an unknown name gets not found (or bad request when the Type is not a phonebook).
        if (!cards || window.max_count == 0) {
            m_session.operation.reset();
            if (!cards)
                return response(phonebook ? obex_not_found : obex_bad_request);
            // The count is capped to fit two bytes: 70000 cards are reported as 65535.
            auto size = static_cast<uint16_t>(std::min<size_t>(cards->size(), 0xFFFF));
            const uint8_t parameters[] { PbapPhonebook::tag_phonebook_size, 2, static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size) };
            ObexFrame answer;
            answer.add(obex_application_parameters, parameters);
            return response(obex_success, answer);
        }
        auto object = PbapPhonebook::object(store.data, name_header->unicode_text(), window);
        operation.pending.assign(object->begin(), object->end());
    } else if (sharp_answer) {
        operation.pending = std::move(sharp_answer->object);
    } else if (type == folder_listing_type) {
        auto* folder = store.data.find_file(path);
        // The root is listable even when the phone's files have no entry for "/".
        if (path != u"/" && (!folder || !folder->folder)) {
            m_session.operation.reset();
            return response(obex_not_found);
        }
        operation.pending = folder_listing(store.data, path);
    } else if (auto stored = store.objects.find(path); stored != store.objects.end()) {
        operation.pending = stored->second.bytes;
    } else if (auto* file = store.data.find_file(path); file && !file->folder) {
        operation.pending = phone_file_content(*file);
    } else {
        m_session.operation.reset();
        return response(obex_not_found);
    }
    ObexFrame first;
    // Length carries the whole object's size and appears only in the first response packet.
    first.add_number(obex_length, static_cast<uint32_t>(operation.pending.size()));
    operation.answering = true;
    return next_get_part(std::move(first));
}

std::vector<uint8_t> ObexServer::next_get_part(ObexFrame headers)
{
    auto& operation = *m_session.operation;
    // The packet's room after its prefix, the headers before the body and the body's own header.
    size_t room = m_max_packet - ObexPacket::prefix_size - headers.size() - obex_header_size(obex_body, 0);
    auto rest = std::span<const uint8_t>(operation.pending).subspan(operation.sent);
    if (rest.size() <= room) {
        headers.add(obex_end_of_body, rest);
        m_session.operation.reset();
        return response(obex_success, headers);
    }
    headers.add(obex_body, rest.first(room));
    // `sent` moves by whole pieces, so the next call starts where this one ended.
    operation.sent += room;
    return response(obex_continue, headers);
}

std::vector<uint8_t> ObexServer::put(const ObexPacket& request, const std::vector<ObexHeader>& headers, ObexStoreAccess& store)
{
    bool final = request.code & obex_final;
    if (!m_session.operation || m_session.operation->code != obex_put)
        m_session.operation = Operation { obex_put, {}, {}, false, {}, 0, false };
    auto& operation = *m_session.operation;
    for (auto& header : headers) {
        if (header.id == obex_body || header.id == obex_end_of_body) {
            // An empty Body or End-of-Body still counts, so it stores an empty object rather than
            // deleting.
            operation.has_body = true;
            // The limit is checked over all packets together; past 16 MiB the operation is dropped
            // and the answer is database full.
            if (operation.body.size() + header.value.size() > max_object_size) {
                m_session.operation.reset();
                return response(obex_database_full);
            }
            operation.body.insert(operation.body.end(), header.value.begin(), header.value.end());
        } else if (header.id != obex_connection_id) {
            operation.headers.insert(operation.headers.end(), request.headers.begin() + header.offset, request.headers.begin() + header.offset + header.size);
        }
    }
    if (!final)
        return response(obex_continue);
    // The operation is moved out first because resetting m_session.operation destroys what
    // `operation` refers to.
    Operation done = std::move(operation);
    m_session.operation.reset();
    if (auto sharp = m_session.id ? std::nullopt : SharpModel::of(store.data)) {
        SharpRequest sharp_put = sharp_request(done.headers);
        sharp_put.has_body = done.has_body;
        sharp_put.body = std::move(done.body);
        if (auto answer = SharpStore::put(*sharp, sharp_put, store))
            return response(answer->code, answer->headers);
        // SharpStore did not answer, so the body it was handed by move is taken back for the store
        // below.
        done.body = std::move(sharp_put.body);
    }
    auto name_header = find_kept(done.headers, obex_name);
    // Storing and deleting both need a non-empty Name.
    if (!name_header || name_header->unicode_text().empty())
        return response(obex_bad_request);
    std::u16string path = path_of(name_header->unicode_text());
    if (done.has_body) {
        auto type_header = find_kept(done.headers, obex_type);
        // An object already at the path is replaced, along with its type.
        store.objects[path] = { type_header ? std::string(type_header->byte_text()) : std::string(), std::move(done.body) };
        return response(obex_success);
    }
    // A PUT without a body deletes: an object put earlier, or a file of the phone.
    if (store.objects.erase(path))
        return response(obex_success);
    auto& files = store.data.files;
    // Only files match, so a folder can never be deleted by a bodiless PUT.
    auto file = std::find_if(files.begin(), files.end(), [&](const PhoneFileItem& item) { return item.path == path && !item.folder; });
    if (file == files.end())
        return response(obex_not_found);
    files.erase(file);
    // The flag tells the caller the phone's data must be stored.
    store.data_changed = true;
    return response(obex_success);
}

std::vector<uint8_t> ObexServer::setpath(const ObexPacket& request, const std::vector<ObexHeader>& headers, ObexStoreAccess& store)
{
    m_session.operation.reset();
    // Flag bit 0 backs up one level first; flag bit 1 forbids creating a missing folder.
    bool backup = request.setpath->flags & 0x01;
    bool may_create = !(request.setpath->flags & 0x02);
    auto* name_header = find(headers, obex_name);
    std::u16string name = name_header ? name_header->unicode_text() : u"";
    std::u16string folder = backup ? parent_of(m_session.folder) : m_session.folder;
    // Without backup, a SETPATH with no Name at all returns to the root. A Name header that is
    // present but empty leaves the folder as it is.
    if (!backup && !name_header) {
        m_session.folder = u"/";
        return response(obex_success);
    }
    if (!name.empty()) {
        // Backup and a name combine: from "/a/b", backup with name "c" moves to "/a/c".
        folder = folder == u"/" ? u"/" + name : folder + u"/" + name;
        auto* existing = store.data.find_file(folder);
        // A file with the name blocks the move, as does a create that is forbidden or fails.
        if (existing && !existing->folder)
            return response(obex_not_found);
        if (!existing) {
            if (!may_create || !store.data.add_file({ folder, true, 0, {} }))
                return response(obex_not_found);
            store.data_changed = true;
        }
    }
    m_session.folder = folder;
    return response(obex_success);
}

} // namespace kivo

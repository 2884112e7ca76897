#include "ObexServer.h"

#include "ObexHeaderWalk.h"
#include "SharpStore.h"
#include "WideText.h"

#include <algorithm>

namespace kivo {

namespace {

// What one operation may bring before the phone calls its memory full.
constexpr size_t max_object_size = 16u << 20;

// The OBEX File Transfer (folder browsing) service.
constexpr uint8_t folder_browsing[] { 0xF9, 0xEC, 0x7B, 0xC4, 0x95, 0x3C, 0x11, 0xD2, 0x98, 0x4E, 0x52, 0x54, 0x00, 0xDC, 0x9E, 0x09 };

// A whole response packet; every response the phone makes fits its largest packet.
std::vector<uint8_t> response(uint8_t code, const ObexFrame& headers = {})
{
    return ObexPacket::frame(code, headers.bytes()).value();
}

ObexFrame connect_fields()
{
    ObexFrame fields;
    fields.add_connect_fields(ObexServer::phone_max_packet);
    return fields;
}

const ObexHeader* find(const std::vector<ObexHeader>& headers, uint8_t id)
{
    auto found = std::find_if(headers.begin(), headers.end(), [&](const ObexHeader& header) { return header.id == id; });
    return found == headers.end() ? nullptr : &*found;
}

// A header among those an operation kept; its value lies in the bytes given.
std::optional<ObexHeader> find_kept(std::span<const uint8_t> headers, uint8_t id)
{
    return ObexHeaderWalk(headers).find({ id });
}

std::vector<uint8_t> folder_listing(const PhoneData& data, std::u16string_view folder)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE folder-listing SYSTEM \"obex-folder-listing.dtd\">\n<folder-listing version=\"1.0\">\n";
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
            for (size_t at = 0; at + 2 <= value.size() && at + 2 + value[at + 1] <= value.size(); at += 2 + value[at + 1]) {
                if (value[at] != 0 || value[at + 1] != 4)
                    continue;
                uint32_t number = static_cast<uint32_t>(value[at + 2]) << 24 | static_cast<uint32_t>(value[at + 3]) << 16 | static_cast<uint32_t>(value[at + 4]) << 8 | value[at + 5];
                if (number != 0xFFFF'FFFFu)
                    request.regno = number;
            }
        }
    }
    return request;
}

std::u16string parent_of(std::u16string_view folder)
{
    auto cut = folder.rfind(u'/');
    return cut == 0 || cut == std::u16string_view::npos ? u"/" : std::u16string(folder.substr(0, cut));
}

} // namespace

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

std::optional<std::vector<uint8_t>> ObexServer::target_bytes(std::string_view name)
{
    if (name == "FOLDER-BROWSING")
        return std::vector<uint8_t>(std::begin(folder_browsing), std::end(folder_browsing));
    if (name == "SYNCML-SYNC")
        return std::vector<uint8_t>(name.begin(), name.end());
    return std::nullopt;
}

std::vector<uint8_t> ObexServer::handle(std::span<const uint8_t> packet, ObexStoreAccess& store, const std::vector<std::string>& targets,
    std::optional<ObexReplyOverride> override_reply)
{
    auto request = ObexPacket::parse_request(packet);
    auto headers = request ? request->read_headers() : std::nullopt;
    if (!headers) {
        m_operation.reset();
        return response(obex_bad_request);
    }
    uint8_t code = request->code;
    if (override_reply) {
        m_operation.reset();
        ObexFrame frame = code == obex_connect ? connect_fields() : ObexFrame();
        // A description longer than the phone's packet is cut to fit it.
        std::u16string_view description = override_reply->description;
        if (!description.empty())
            frame.add_unicode(obex_description, description.substr(0, (phone_max_packet - 16) / 2));
        return response(override_reply->code, frame);
    }
    // A request for another connection's service reaches nothing here.
    if (auto* id = find(*headers, obex_connection_id); id && m_connection_id && id->number() != m_connection_id)
        return response(obex_service_unavailable);
    switch (code) {
    case obex_connect:
        return connect(*request, *headers, targets, store.services);
    case obex_disconnect:
        m_connection_id = 0;
        m_operation.reset();
        m_service.reset();
        return response(obex_success);
    case obex_setpath:
        return setpath(*request, *headers, store);
    default:
        break;
    }
    // The session's service answers its PUTs, GETs and ABORTs.
    if (m_service)
        return m_service->request(*request, store);
    if (code == obex_abort) {
        m_operation.reset();
        return response(obex_success);
    }
    uint8_t operation = code & ~obex_final;
    if (operation == obex_get)
        return get(*request, *headers, store);
    if (operation == obex_put)
        return put(*request, *headers, store);
    m_operation.reset();
    return response(obex_bad_request);
}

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

std::vector<uint8_t> ObexServer::connect(const ObexPacket& request, const std::vector<ObexHeader>& headers, const std::vector<std::string>& targets,
    const ObexServices* services)
{
    m_operation.reset();
    m_folder = u"/";
    m_max_packet = std::clamp<uint16_t>(request.connect->max_packet, 255, phone_max_packet);
    ObexFrame frame = connect_fields();
    m_connection_id = 0;
    m_service.reset();
    if (auto* target = find(headers, obex_target)) {
        m_service = service_of(services, target->value);
        bool offered = m_service || std::any_of(targets.begin(), targets.end(), [&](const std::string& name) {
            auto bytes = target_bytes(name);
            return bytes && std::ranges::equal(*bytes, target->value);
        });
        if (!offered)
            return response(obex_service_unavailable, frame);
        if (m_service) {
            frame = ObexFrame();
            frame.add_connect_fields(m_service->max_packet());
            m_service->connected(m_max_packet);
        }
        m_connection_id = ++m_last_connection_id;
        frame.add(obex_who, target->value);
        frame.add_number(obex_connection_id, m_connection_id);
    }
    return response(obex_success, frame);
}

std::u16string ObexServer::path_of(std::u16string_view name) const
{
    if (!name.empty() && name[0] == u'/')
        return std::u16string(name);
    if (name.empty())
        return m_folder;
    return m_folder == u"/" ? u"/" + std::u16string(name) : m_folder + u"/" + std::u16string(name);
}

std::vector<uint8_t> ObexServer::get(const ObexPacket& request, const std::vector<ObexHeader>& headers, ObexStoreAccess& store)
{
    bool final = request.code & obex_final;
    if (m_operation && m_operation->code == obex_get && m_operation->answering)
        return next_get_part({});
    if (!m_operation || m_operation->code != obex_get)
        m_operation = Operation { obex_get, {}, {}, false, {}, 0, false };
    auto& operation = *m_operation;
    for (auto& header : headers) {
        if (header.id != obex_connection_id)
            operation.headers.insert(operation.headers.end(), request.headers.begin() + header.offset, request.headers.begin() + header.offset + header.size);
    }
    if (!final)
        return response(obex_continue);
    auto name_header = find_kept(operation.headers, obex_name);
    auto type_header = find_kept(operation.headers, obex_type);
    std::u16string path = path_of(name_header ? name_header->unicode_text() : u"");
    std::string_view type = type_header ? type_header->byte_text() : std::string_view();
    // A session without a Target reaches a Sharp handset's own store first.
    auto sharp = m_connection_id ? std::nullopt : SharpModel::of(store.data);
    auto sharp_answer = sharp ? SharpStore::get(*sharp, sharp_request(operation.headers), store) : std::nullopt;
    if (sharp_answer && sharp_answer->code != obex_success) {
        m_operation.reset();
        return response(sharp_answer->code, sharp_answer->headers);
    }
    if (sharp_answer) {
        operation.pending = std::move(sharp_answer->object);
    } else if (type == folder_listing_type) {
        auto* folder = store.data.find_file(path);
        if (path != u"/" && (!folder || !folder->folder)) {
            m_operation.reset();
            return response(obex_not_found);
        }
        operation.pending = folder_listing(store.data, path);
    } else if (auto stored = store.objects.find(path); stored != store.objects.end()) {
        operation.pending = stored->second.bytes;
    } else if (auto* file = store.data.find_file(path); file && !file->folder) {
        operation.pending = phone_file_content(*file);
    } else {
        m_operation.reset();
        return response(obex_not_found);
    }
    ObexFrame first;
    first.add_number(obex_length, static_cast<uint32_t>(operation.pending.size()));
    operation.answering = true;
    return next_get_part(std::move(first));
}

std::vector<uint8_t> ObexServer::next_get_part(ObexFrame headers)
{
    auto& operation = *m_operation;
    // The packet's room after its prefix, the headers before the body and the body's own header.
    size_t room = m_max_packet - ObexPacket::prefix_size - headers.size() - obex_header_size(obex_body, 0);
    auto rest = std::span<const uint8_t>(operation.pending).subspan(operation.sent);
    if (rest.size() <= room) {
        headers.add(obex_end_of_body, rest);
        m_operation.reset();
        return response(obex_success, headers);
    }
    headers.add(obex_body, rest.first(room));
    operation.sent += room;
    return response(obex_continue, headers);
}

std::vector<uint8_t> ObexServer::put(const ObexPacket& request, const std::vector<ObexHeader>& headers, ObexStoreAccess& store)
{
    bool final = request.code & obex_final;
    if (!m_operation || m_operation->code != obex_put)
        m_operation = Operation { obex_put, {}, {}, false, {}, 0, false };
    auto& operation = *m_operation;
    for (auto& header : headers) {
        if (header.id == obex_body || header.id == obex_end_of_body) {
            operation.has_body = true;
            if (operation.body.size() + header.value.size() > max_object_size) {
                m_operation.reset();
                return response(obex_database_full);
            }
            operation.body.insert(operation.body.end(), header.value.begin(), header.value.end());
        } else if (header.id != obex_connection_id) {
            operation.headers.insert(operation.headers.end(), request.headers.begin() + header.offset, request.headers.begin() + header.offset + header.size);
        }
    }
    if (!final)
        return response(obex_continue);
    Operation done = std::move(operation);
    m_operation.reset();
    if (auto sharp = m_connection_id ? std::nullopt : SharpModel::of(store.data)) {
        SharpRequest sharp_put = sharp_request(done.headers);
        sharp_put.has_body = done.has_body;
        sharp_put.body = std::move(done.body);
        if (auto answer = SharpStore::put(*sharp, sharp_put, store))
            return response(answer->code, answer->headers);
        done.body = std::move(sharp_put.body);
    }
    auto name_header = find_kept(done.headers, obex_name);
    if (!name_header || name_header->unicode_text().empty())
        return response(obex_bad_request);
    std::u16string path = path_of(name_header->unicode_text());
    if (done.has_body) {
        auto type_header = find_kept(done.headers, obex_type);
        store.objects[path] = { type_header ? std::string(type_header->byte_text()) : std::string(), std::move(done.body) };
        return response(obex_success);
    }
    // A PUT without a body deletes: an object put earlier, or a file of the phone.
    if (store.objects.erase(path))
        return response(obex_success);
    auto& files = store.data.files;
    auto file = std::find_if(files.begin(), files.end(), [&](const PhoneFileItem& item) { return item.path == path && !item.folder; });
    if (file == files.end())
        return response(obex_not_found);
    files.erase(file);
    store.data_changed = true;
    return response(obex_success);
}

std::vector<uint8_t> ObexServer::setpath(const ObexPacket& request, const std::vector<ObexHeader>& headers, ObexStoreAccess& store)
{
    m_operation.reset();
    bool backup = request.setpath->flags & 0x01;
    bool may_create = !(request.setpath->flags & 0x02);
    auto* name_header = find(headers, obex_name);
    std::u16string name = name_header ? name_header->unicode_text() : u"";
    std::u16string folder = backup ? parent_of(m_folder) : m_folder;
    if (!backup && !name_header) {
        m_folder = u"/";
        return response(obex_success);
    }
    if (!name.empty()) {
        folder = folder == u"/" ? u"/" + name : folder + u"/" + name;
        auto* existing = store.data.find_file(folder);
        if (existing && !existing->folder)
            return response(obex_not_found);
        if (!existing) {
            if (!may_create || !store.data.add_file({ folder, true, 0, {} }))
                return response(obex_not_found);
            store.data_changed = true;
        }
    }
    m_folder = folder;
    return response(obex_success);
}

} // namespace kivo

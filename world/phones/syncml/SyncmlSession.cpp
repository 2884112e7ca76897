/*
 * Turns each SyncML package from the server into the phone's reply package, built as a WBXML tree
 * in a Reply and encoded at the end. answer() decodes and checks the package, opens the session on
 * a first message, and answers the header and each command through answer_alert, answer_sync and
 * its own branches for Status, Get and Put. It then adds the phone's Alerts, a Map, queued
 * changes, a 222 Alert or Final. Between calls the session keeps the joined stores, the server's
 * aliases and the pending changes. Its flags move in order: alerted, prepared after a server
 * Final, all sent, then committed on a later server Final.
 */
#include "world/phones/syncml/SyncmlSession.h"

#include "libraries/vobject/SyncmlItems.h"
#include "platform/include/kernel/WideText.h"
#include "world/phones/syncml/SyncmlWbxml.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace kivo {

namespace {

// Only a phone of this model checks the header's Cred, groups Adds of one type under one command
// and reports Mem in its Alerts.
constexpr std::u16string_view credential_model = u"SGH-G608";
constexpr const char* devinf_type = "application/vnd.syncml-devinf+wbxml";

// Folds ASCII letters byte by byte; the cast to unsigned char keeps bytes above 127 within
// tolower's domain. The result keys m_aliases.
std::string lower(std::string_view text)
{
    std::string folded(text);
    for (auto& c : folded)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// Accepts only a whole unsigned decimal: "4096" gives 4096, while "4096 ", "-1", "" and an
// overflowing value give 0, which callers read as not given.
uint32_t unsigned_or_zero(std::string_view text)
{
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc {} && end == text.data() + text.size() ? value : 0;
}

// Returns the named element rather than its LocURI, so callers can add siblings of the LocURI
// under it.
WbxmlElement& add_uri(WbxmlElement& parent, std::string name, std::string uri)
{
    auto& element = parent.add(WbxmlPage::SyncML, std::move(name));
    element.add_text(WbxmlPage::SyncML, "LocURI", std::move(uri));
    return element;
}

// Meta stays on the SyncML page while its Type goes on the MetInf page.
void add_type(WbxmlElement& parent, std::string type)
{
    parent.add(WbxmlPage::SyncML, "Meta").add_text(WbxmlPage::MetInf, "Type", std::move(type));
}

// The command's type: its own Meta's, else its first Item's.
std::string type_of(const WbxmlElement& command)
{
    auto type = command.text_at("Meta/Type");
    if (type.empty()) {
        if (auto* item = command.child("Item"))
            type = item->text_at("Meta/Type");
    }
    return type;
}

// The text becomes a store's Next anchor. Zero-padded fields give the fixed form while each field
// fits its width, and snprintf truncates within the buffer otherwise.
std::string anchor_text(const PhoneTime& now)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", now.year, now.month, now.day, now.hour, now.minute, now.second);
    return text;
}

} // namespace

// The reply under construction. body points into document and is set by answer() before any
// command or status is added. msg_ref is the server's MsgID, echoed in every Status. map_items
// collects server id and LUID pairs for one Map.
struct SyncmlSession::Reply {
    WbxmlDocument document;
    WbxmlElement* body = nullptr;
    std::string msg_ref;
    // CmdIDs count from 1 within one reply. add_changes steps this back when it removes a command,
    // so the IDs stay consecutive.
    int next_cmd = 1;
    std::vector<std::pair<std::string, std::string>> map_items;

    WbxmlElement& command(std::string name)
    {
        auto& element = body->add(WbxmlPage::SyncML, std::move(name));
        element.add_text(WbxmlPage::SyncML, "CmdID", std::to_string(next_cmd++));
        return element;
    }

    // Empty references are left out rather than sent as empty elements.
    WbxmlElement& status(std::string_view cmd_ref, std::string cmd, std::string_view target_ref, std::string_view source_ref, std::string code)
    {
        auto& element = command("Status");
        element.add_text(WbxmlPage::SyncML, "MsgRef", msg_ref);
        element.add_text(WbxmlPage::SyncML, "CmdRef", std::string(cmd_ref));
        element.add_text(WbxmlPage::SyncML, "Cmd", std::move(cmd));
        if (!target_ref.empty())
            element.add_text(WbxmlPage::SyncML, "TargetRef", std::string(target_ref));
        if (!source_ref.empty())
            element.add_text(WbxmlPage::SyncML, "SourceRef", std::string(source_ref));
        element.add_text(WbxmlPage::SyncML, "Data", std::move(code));
        return element;
    }

    // Encodes the whole document on each call, so every check costs a full encode. A failed encode
    // counts as 0 bytes and so passes any limit.
    size_t size() const
    {
        auto bytes = SyncmlWbxml::encode(document);
        return bytes ? bytes->size() : 0;
    }
};

// The phone's IMEI when it has one, else its identity address as text, both after "IMEI:".
std::string SyncmlSession::phone_uri(const PhoneData& phone) const
{
    auto& imei = phone.identity.imei;
    return "IMEI:" + (imei.empty() ? address_text(phone.identity.address) : std::string(imei.begin(), imei.end()));
}

// Assigning a fresh session clears the stores, aliases, queue, flags and message counter. A new
// opening message therefore drops all state of the one before.
void SyncmlSession::start(const WbxmlElement& header, const std::string& session_id)
{
    *this = SyncmlSession {};
    m_open = true;
    m_session_id = session_id;
    m_server = header.text_at("Source/LocURI");
}

// Looks up in order: the phone's own store name, an alias the server used before (lower-cased,
// relative), then the server name of a joined store, and last the item type. An empty name goes
// straight to the type, and an empty name and type give nullopt.
std::optional<std::string> SyncmlSession::store_named(std::string_view name, std::string_view type, const SyncmlStores& stores) const
{
    if (!name.empty()) {
        if (auto own = stores.by_name(name))
            return own;
        if (auto alias = m_aliases.find(lower(syncml_relative(name))); alias != m_aliases.end())
            return alias->second;
        for (auto& store : m_stores) {
            if (syncml_same_name(syncml_relative(name), syncml_relative(store.server_name)))
                return store.own;
        }
    }
    if (!type.empty())
        return stores.by_type(type);
    return std::nullopt;
}

// The pointer is into m_stores and is valid only until that vector grows. answer_alert uses it
// before its push_back.
SyncmlSession::Store* SyncmlSession::joined(std::string_view own)
{
    auto found = std::find_if(m_stores.begin(), m_stores.end(), [&](const Store& store) { return store.own == own; });
    return found == m_stores.end() ? nullptr : &*found;
}

// A 222 Alert joins nothing and gets 200. For any other code, each Item naming a phone store joins
// it on an opening message, once only because of the joined check. The store is slow for code 201,
// for no anchor with this server, or with forget_anchors. A later 201 makes a joined store slow
// while changes are not yet prepared. The Status echoes the first Item's Target and Source.
void SyncmlSession::answer_alert(const WbxmlElement& alert, Reply& reply, const PhoneData& phone, const SyncmlStores& stores, bool opening)
{
    auto cmd_id = alert.text_at("CmdID");
    auto code = alert.text_at("Data");
    auto* item = alert.child("Item");
    auto target = item ? item->text_at("Target/LocURI") : std::string {};
    auto source = item ? item->text_at("Source/LocURI") : std::string {};
    auto next = item ? item->text_at("Meta/Anchor/Next") : std::string {};
    std::string status_code = "200";
    // 222 is the server asking for the phone's next message, and its Items name no store.
    if (code != "222") {
        bool found_any = false;
        for (auto& each : alert.children) {
            if (each.name != "Item")
                continue;
            auto item_target = each.text_at("Target/LocURI");
            auto item_type = each.text_at("Meta/Type");
            if (item_type.empty())
                item_type = alert.text_at("Meta/Type");
            // Without a Target the server's own name of the store (its Source) may still be the
            // phone's ("TASKS" beside "AGENDA"), before the type, which two stores may share.
            auto own = store_named(item_target, item_target.empty() ? std::string_view {} : item_type, stores);
            if (!own && item_target.empty())
                own = store_named(each.text_at("Source/LocURI"), item_type, stores);
            if (!own)
                continue;
            found_any = true;
            // Keeping the alias lets a later Sync with this Target find the store through
            // m_aliases.
            if (!item_target.empty() && !syncml_same_name(syncml_relative(item_target), *own))
                m_aliases[lower(syncml_relative(item_target))] = *own;
            auto* store = joined(*own);
            if (opening && !store) {
                auto server_name = each.text_at("Source/LocURI");
                auto* anchor = anchor_of(phone, *own);
                bool slow = code == "201" || !anchor || phone.syncml.settings.forget_anchors;
                // Without a Source the server name falls back to the phone's own name. next_anchor
                // stays empty until add_own_alerts.
                m_stores.push_back({ *own, server_name.empty() ? *own : server_name, slow, {}, false });
            } else if (store && code == "201" && !m_prepared) {
                store->slow = true;
            }
        }
        // A session Alert naming none of the phone's stores starts nothing.
        if (opening && !found_any && item)
            status_code = "404";
    }
    // The code is 404 only for an opening Alert that has Items of which none names a store. An
    // opening Alert with no Item keeps 200.
    auto& status = reply.status(cmd_id, "Alert", target, source, status_code);
    // The server's Next anchor is returned in the Status's Item Data.
    if (!next.empty()) {
        auto& data = status.add(WbxmlPage::SyncML, "Item").add(WbxmlPage::SyncML, "Data");
        data.add(WbxmlPage::MetInf, "Anchor").add_text(WbxmlPage::MetInf, "Next", next);
    }
}

// Null when this server never committed an anchor for that store.
const SyncmlAnchor* SyncmlSession::anchor_of(const PhoneData& phone, std::string_view own) const
{
    auto& anchors = phone.syncml.anchors;
    auto found = std::find_if(anchors.begin(), anchors.end(), [&](const SyncmlAnchor& anchor) { return anchor.server == m_server && anchor.store == own; });
    return found == anchors.end() ? nullptr : &*found;
}

void SyncmlSession::answer_sync(const WbxmlElement& sync, Reply& reply, SyncmlStores& stores)
{
    auto target = sync.text_at("Target/LocURI");
    auto source = sync.text_at("Source/LocURI");
    std::string type;
    // The first Add or Replace gives the type; Deletes carry no data to type.
    for (auto& command : sync.children) {
        if (type.empty() && (command.name == "Add" || command.name == "Replace"))
            type = type_of(command);
    }
    auto own = store_named(target, type, stores);
    if (!own && !source.empty())
        own = store_named(source, type, stores);
    // The alias is kept even when the store then turns out not joined.
    if (own && !target.empty() && !syncml_same_name(syncml_relative(target), *own))
        m_aliases[lower(syncml_relative(target))] = *own;
    // A store the session's Alerts did not open takes nothing in it: an add reusing a session of
    // another store is refused, and maps nothing.
    if (own && !joined(*own))
        own.reset();
    auto cmd_id = sync.text_at("CmdID");
    reply.status(cmd_id, "Sync", target, source, own ? "200" : "404");
    for (auto& command : sync.children) {
        bool add = command.name == "Add", replace = command.name == "Replace", remove = command.name == "Delete";
        if (!add && !replace && !remove) {
            // The Sync's own fields are passed over silently. Any other child command gets 406 and
            // nothing is applied.
            if (command.name != "CmdID" && command.name != "Target" && command.name != "Source" && command.name != "Meta" && command.name != "NumberOfChanges" && command.name != "Cred" && command.name != "NoResp")
                reply.status(command.text_at("CmdID"), command.name, {}, {}, "406");
            continue;
        }
        auto command_id = command.text_at("CmdID");
        for (auto& item : command.children) {
            if (item.name != "Item")
                continue;
            auto item_target = item.text_at("Target/LocURI");
            auto item_source = item.text_at("Source/LocURI");
            auto* data = item.child("Data");
            std::string code;
            std::string luid;
            if (!own) {
                code = "404";
            } else if (remove) {
                // A Delete goes by Target, or by Source without one. Every outcome other than
                // Deleted is reported as 211.
                auto outcome = stores.remove(*own, item_target.empty() ? item_source : item_target);
                code = outcome == SyncmlStores::Outcome::Deleted ? "200" : "211";
            } else if (!data) {
                code = "400";
            } else {
                // A Replace without a Target is stored as a new item, so it can get 201 and a Map
                // like an Add.
                auto outcome = add || item_target.empty() ? stores.add(*own, data->text, &luid) : stores.replace(*own, item_target, data->text, &luid);
                code = outcome == SyncmlStores::Outcome::Added   ? "201"
                    : outcome == SyncmlStores::Outcome::Replaced ? "200"
                    : outcome == SyncmlStores::Outcome::Full     ? "420"
                                                                 : "415";
                // A Map entry is needed only when the server gave its own id for the added item.
                if (outcome == SyncmlStores::Outcome::Added && !item_source.empty())
                    reply.map_items.emplace_back(item_source, luid);
                // Only a real Add command is filed into a message box, not a Replace stored as
                // new.
                if (outcome == SyncmlStores::Outcome::Added && add)
                    file_message(command, item, luid, stores);
            }
            // One Status per Item, each carrying the command's CmdID.
            reply.status(command_id, command.name, item_target, item_source, code);
        }
    }
}

void SyncmlSession::file_message(const WbxmlElement& command, const WbxmlElement& item, const std::string& luid, SyncmlStores& stores)
{
    if (SyncmlItems::kind_of(SyncmlItems::as_utf8(item.text_at("Data"))) != SyncmlKind::Sms)
        return;
    // The folder: the item's TargetParent, or what stands before the number in a "./" Target.
    auto folder = item.text_at("TargetParent/LocURI");
    auto target = item.text_at("Target/LocURI");
    // With no TargetParent, a Target "./inbox/12" gives the folder "./inbox/".
    if (folder.empty() && target.find("./") != std::string::npos)
        folder = target.substr(0, target.rfind('/') + 1);
    // The item's Mark wins over the command's.
    auto mark = item.text_at("Meta/Mark");
    if (mark.empty())
        mark = command.text_at("Meta/Mark");
    // Trailing slashes go, then everything up to the last slash: "./inbox/" becomes "./inbox",
    // then "inbox".
    std::string_view box = folder;
    while (!box.empty() && box.back() == '/')
        box.remove_suffix(1);
    if (auto slash = box.rfind('/'); slash != std::string_view::npos)
        box.remove_prefix(slash + 1);
    // Stays empty when neither folder nor Mark decides, so the filing leaves the direction open.
    std::optional<bool> received;
    if (syncml_same_name(box, "inbox"))
        received = true;
    else if (syncml_same_name(box, "sent") || syncml_same_name(box, "sentbox") || syncml_same_name(box, "sendbox") || syncml_same_name(box, "outbox"))
        received = false;
    else if (syncml_same_name(mark, "send"))
        received = false;
    bool read = syncml_same_name(mark, "read") || syncml_same_name(mark, "send");
    stores.file_message(luid, received, read);
}

// Builds the DevInf element sent in the Put of add_own_alerts and the Results of a Get. Each store
// name gets one DataStore, with the content type and version taken from its first kind, the same
// pair for receiving and sending. MaxID is the phone's capacity setting.
WbxmlElement SyncmlSession::device_information(const PhoneData& phone, const SyncmlStores& stores) const
{
    WbxmlElement info;
    info.page = WbxmlPage::DevInf;
    info.name = "DevInf";
    auto text = [&](WbxmlElement& parent, std::string name, std::string value) { parent.add_text(WbxmlPage::DevInf, std::move(name), std::move(value)); };
    text(info, "VerDTD", "1.1");
    text(info, "Man", std::string(phone.identity.maker.begin(), phone.identity.maker.end()));
    text(info, "Mod", std::string(phone.identity.model.begin(), phone.identity.model.end()));
    text(info, "DevID", phone_uri(phone));
    text(info, "DevTyp", "phone");
    for (auto& name : stores.names()) {
        auto& store = info.add(WbxmlPage::DevInf, "DataStore");
        text(store, "SourceRef", name);
        auto kinds = stores.kinds_of(name);
        auto type = SyncmlItems::type_of(kinds.front());
        std::string version = kinds.front() == SyncmlKind::Contact ? "2.1" : kinds.front() == SyncmlKind::Sms ? "1.1"
                                                                                                              : "1.0";
        for (auto* preference : { "Rx-Pref", "Tx-Pref" }) {
            auto& element = store.add(WbxmlPage::DevInf, preference);
            text(element, "CTType", type);
            text(element, "VerCT", version);
        }
        text(store.add(WbxmlPage::DevInf, "DSMem"), "MaxID", std::to_string(phone.syncml.settings.capacity));
        auto& caps = store.add(WbxmlPage::DevInf, "SyncCap");
        for (auto* sync_type : { "1", "2", "7" })
            text(caps, "SyncType", sync_type);
    }
    return info;
}

// Stamps each joined store's next_anchor with now, so the anchor commit() later keeps is the one
// sent here. Adds one Alert per joined store, then a Put of the device information.
void SyncmlSession::add_own_alerts(Reply& reply, const PhoneData& phone, const SyncmlStores& stores, const PhoneTime& now)
{
    bool with_memory = phone.identity.model == credential_model;
    for (auto& store : m_stores) {
        store.next_anchor = anchor_text(now);
        auto& alert = reply.command("Alert");
        alert.add_text(WbxmlPage::SyncML, "Data", store.slow ? "201" : "200");
        auto& item = alert.add(WbxmlPage::SyncML, "Item");
        add_uri(item, "Target", store.server_name);
        add_uri(item, "Source", store.own);
        auto* anchor = anchor_of(phone, store.own);
        auto& meta = item.add(WbxmlPage::SyncML, "Meta");
        // A slow sync has no Last to agree on, but its Next is what the session commits, and what
        // the server keeps for the next session.
        auto& anchors = meta.add(WbxmlPage::MetInf, "Anchor");
        if (!store.slow)
            anchors.add_text(WbxmlPage::MetInf, "Last", anchor ? anchor->last : std::string {});
        anchors.add_text(WbxmlPage::MetInf, "Next", store.next_anchor);
        if (with_memory) {
            // Clamping keeps the subtraction from wrapping. With capacity 500, 520 items give 0
            // free, and 120 items give 380 free IDs and a FreeMem of 194560.
            auto used = static_cast<uint32_t>(std::min<size_t>(stores.count(store.own), phone.syncml.settings.capacity));
            auto free_ids = phone.syncml.settings.capacity - used;
            auto& memory = meta.add(WbxmlPage::MetInf, "Mem");
            // A slot holds an item of at most 512 bytes.
            memory.add_text(WbxmlPage::MetInf, "FreeMem", std::to_string(static_cast<uint64_t>(free_ids) * 512));
            memory.add_text(WbxmlPage::MetInf, "FreeID", std::to_string(free_ids));
        }
    }
    auto& put = reply.command("Put");
    add_type(put, devinf_type);
    auto& item = put.add(WbxmlPage::SyncML, "Item");
    add_uri(item, "Source", "./devinf11");
    auto& data = item.add(WbxmlPage::SyncML, "Data");
    // Data holds an embedded DevInf document rather than text.
    data.content = WbxmlContent::Document;
    data.document_dtd = WbxmlDtd::DevInf11;
    data.children.push_back(device_information(phone, stores));
}

// Runs once, because m_prepared blocks a second run and add_changes. Changes are queued store by
// store in m_stores order, so m_pending stays grouped in the order add_changes walks. A slow store
// or one without an anchor sends every item as Add. Otherwise it sends the changes since the
// anchor's mark for this server.
void SyncmlSession::prepare_changes(const PhoneData& phone, const SyncmlStores& stores)
{
    m_prepared = true;
    for (auto& store : m_stores) {
        auto* anchor = anchor_of(phone, store.own);
        std::vector<SyncmlStores::Change> changes;
        if (store.slow || !anchor) {
            for (auto& item : stores.items(store.own))
                changes.push_back({ SyncmlStores::Operation::Add, item.kind, item.luid, std::move(item.text) });
        } else {
            changes = stores.changes_since(store.own, anchor->mark, m_server);
        }
        for (auto& change : changes)
            m_pending.push_back({ store.own, std::move(change) });
    }
}

// The limit is the smaller of the phone's and the server's MaxMsgSize, less one byte. Settings of
// 4000 and a server's 2000 give 1999. Each store gets its Sync once even with nothing to send. A
// change is removed from the queue only when it fits, so what does not fit waits for the next
// answer.
void SyncmlSession::add_changes(Reply& reply, const PhoneData& phone)
{
    if (!m_prepared)
        return;
    size_t limit = phone.syncml.settings.max_msg_size;
    if (m_server_max_msg_size)
        limit = std::min<size_t>(limit, m_server_max_msg_size);
    // Room for the Final that may close the message.
    limit = limit > 1 ? limit - 1 : 0;
    bool several_items = phone.identity.model == credential_model;
    bool placed = false;
    // The first change of a message always goes, however long, so that every message moves on.
    bool change_placed = false;
    for (auto& store : m_stores) {
        // A store's changes can only be at the front, since the queue is grouped in m_stores order
        // and earlier stores were drained first.
        bool has_pending = !m_pending.empty() && m_pending.front().store == store.own;
        if (store.sync_sent && !has_pending)
            continue;
        auto& sync = reply.command("Sync");
        add_uri(sync, "Target", store.server_name);
        add_uri(sync, "Source", store.own);
        // The first Sync of a message always stays. A later one that overflows is removed, its
        // CmdID returned, and it waits.
        if (placed && reply.size() > limit) {
            reply.body->children.pop_back();
            --reply.next_cmd;
            return;
        }
        store.sync_sent = true;
        placed = true;
        while (!m_pending.empty() && m_pending.front().store == store.own) {
            auto& change = m_pending.front().change;
            const char* name = change.operation == SyncmlStores::Operation::Add ? "Add"
                : change.operation == SyncmlStores::Operation::Replace          ? "Replace"
                                                                                : "Delete";
            auto type = SyncmlItems::type_of(change.kind);
            WbxmlElement* command = nullptr;
            bool grouped = false;
            // Target and Source are always there, so back() is valid. A following Add of the same
            // type joins the last Add as one more Item without a new CmdID.
            if (several_items && change.operation == SyncmlStores::Operation::Add && sync.children.back().name == "Add" && sync.children.back().text_at("Meta/Type") == type) {
                command = &sync.children.back();
                grouped = true;
            } else {
                command = &sync.add(WbxmlPage::SyncML, name);
                command->add_text(WbxmlPage::SyncML, "CmdID", std::to_string(reply.next_cmd++));
                add_type(*command, type);
            }
            auto& item = command->add(WbxmlPage::SyncML, "Item");
            add_uri(item, "Source", change.luid);
            if (change.operation != SyncmlStores::Operation::Delete) {
                // Text holding a NUL byte is sent as opaque data.
                bool binary = change.text.find('\0') != std::string::npos;
                auto& data = item.add_text(WbxmlPage::SyncML, "Data", change.text);
                data.content = binary ? WbxmlContent::Opaque : WbxmlContent::Text;
            }
            // Removing only the Item of a grouped Add, or the whole new command, leaves the change
            // at the front of m_pending.
            if (reply.size() > limit && change_placed) {
                // The change waits for the next message.
                if (grouped) {
                    command->children.pop_back();
                } else {
                    sync.children.pop_back();
                    --reply.next_cmd;
                }
                return;
            }
            m_pending.pop_front();
            change_placed = true;
        }
    }
}

bool SyncmlSession::server_named() const
{
    return !m_server.empty() && is_utf8(m_server) && m_server.find('\0') == std::string::npos;
}

// m_committed is set even when no anchors are kept, so a later message does not commit again as
// due. Each joined store's anchor for this server is inserted or updated. Last becomes the Next
// sent in the phone's Alert, and mark becomes the phone's sync clock, which changes_since later
// compares.
void SyncmlSession::commit(PhoneData& phone)
{
    m_committed = true;
    // A server that gives no usable name of itself gets no anchors: its every sync is slow.
    if (!server_named())
        return;
    for (auto& store : m_stores) {
        auto& anchors = phone.syncml.anchors;
        auto found = std::find_if(anchors.begin(), anchors.end(), [&](const SyncmlAnchor& anchor) { return anchor.server == m_server && anchor.store == store.own; });
        if (found == anchors.end())
            found = anchors.insert(anchors.end(), SyncmlAnchor { m_server, store.own, {}, 0 });
        found->last = store.next_anchor;
        found->mark = phone.syncml.clock;
    }
}

std::optional<SyncmlSession::Answer> SyncmlSession::answer(std::span<const uint8_t> bytes, PhoneData& phone, const PhoneTime& now)
{
    auto document = SyncmlWbxml::decode(bytes);
    // Every rejection returns before any member or data changes.
    if (!document || document->root.name != "SyncML" || (document->dtd != WbxmlDtd::SyncML11 && document->dtd != WbxmlDtd::SyncML12))
        return std::nullopt;
    auto* header = document->root.child("SyncHdr");
    auto* body = document->root.child("SyncBody");
    if (!header || !body)
        return std::nullopt;
    auto has = [&](std::string_view name) { return std::any_of(body->children.begin(), body->children.end(), [&](const WbxmlElement& e) { return e.name == name; }); };
    bool server_final = has("Final");
    // Opens when no session is open, or on an Alert without any Status, which is a server's first
    // message starting over.
    bool opening = !m_open || (has("Alert") && !has("Status"));
    if (opening)
        start(*header, header->text_at("SessionID"));
    // Only a positive whole number replaces the server's size; otherwise the earlier one stays.
    if (auto size = unsigned_or_zero(header->text_at("Meta/MaxMsgSize")))
        m_server_max_msg_size = size;
    SyncmlStores stores(phone, now);
    // Its every sync is slow without a usable name, so its changes need no mark of their own.
    if (server_named())
        stores.set_server(m_server);

    Reply reply;
    reply.document.dtd = WbxmlDtd::SyncML11;
    reply.document.root.name = "SyncML";
    auto& settings = phone.syncml.settings;
    auto& out_header = reply.document.root.add(WbxmlPage::SyncML, "SyncHdr");
    out_header.add_text(WbxmlPage::SyncML, "VerDTD", "1.1");
    out_header.add_text(WbxmlPage::SyncML, "VerProto", "SyncML/1.1");
    // A session_id setting overrides the one the server sent.
    out_header.add_text(WbxmlPage::SyncML, "SessionID", settings.session_id.empty() ? m_session_id : settings.session_id);
    // start() resets the counter, so each session's first reply is MsgID 1.
    out_header.add_text(WbxmlPage::SyncML, "MsgID", std::to_string(++m_msg_id));
    add_uri(out_header, "Target", m_server);
    add_uri(out_header, "Source", phone_uri(phone));
    out_header.add(WbxmlPage::SyncML, "Meta").add_text(WbxmlPage::MetInf, "MaxMsgSize", std::to_string(settings.max_msg_size));
    reply.body = &reply.document.root.add(WbxmlPage::SyncML, "SyncBody");
    reply.msg_ref = header->text_at("MsgID");

    std::string header_code = "200";
    if (opening && phone.identity.model == credential_model) {
        auto credential = header->text_at("Cred/Data");
        // A Cred is needed. When no credential is set, any non-empty one is accepted; otherwise it
        // must match exactly.
        bool accepted = !credential.empty() && (settings.credential.empty() || credential == settings.credential);
        header_code = accepted ? "212" : "401";
    }
    // The header's Status refers to command "0".
    reply.status("0", "SyncHdr", header->text_at("Target/LocURI"), header->text_at("Source/LocURI"), header_code);
    // Only the header's Status and Final go out, and the cleared m_open makes the next message
    // open anew.
    if (header_code == "401") {
        // Refused: no Alerts, and no session.
        m_open = false;
        reply.body->add(WbxmlPage::SyncML, "Final");
        auto package = SyncmlWbxml::encode(reply.document);
        return Answer { package.value_or(std::vector<uint8_t> {}), stores.changed() };
    }

    // LUIDs are handed out only when a session opens.
    if (opening)
        stores.assign_luids();
    // Taken before this message's commands run, from the m_all_sent of an earlier answer. Anchors
    // are committed only on a server Final that follows the message that sent the last change.
    bool commit_due = m_all_sent && server_final && !m_committed;
    for (auto& command : body->children) {
        auto cmd_id = command.text_at("CmdID");
        if (command.name == "Alert") {
            answer_alert(command, reply, phone, stores, opening);
        } else if (command.name == "Sync") {
            answer_sync(command, reply, stores);
        } else if (command.name == "Status") {
            // A refused Alert of the phone (508: refresh required) makes that store's sync slow.
            if (command.text_at("Cmd") == "Alert" && command.text_at("Data") == "508" && !m_prepared) {
                auto own = store_named(command.text_at("SourceRef"), {}, stores);
                if (!own)
                    own = store_named(command.text_at("TargetRef"), {}, stores);
                if (auto* store = own ? joined(*own) : nullptr)
                    store->slow = true;
            }
        } else if (command.name == "Get") {
            auto target = command.text_at("Item/Target/LocURI");
            // Only the devinf11 and devinf12 targets are answered with Results; any other target
            // gets 404 alone.
            bool devinf = syncml_same_name(syncml_relative(target), "devinf11") || syncml_same_name(syncml_relative(target), "devinf12");
            reply.status(cmd_id, "Get", target, {}, devinf ? "200" : "404");
            if (devinf) {
                auto& results = reply.command("Results");
                results.add_text(WbxmlPage::SyncML, "MsgRef", reply.msg_ref);
                results.add_text(WbxmlPage::SyncML, "CmdRef", cmd_id);
                add_type(results, devinf_type);
                auto& item = results.add(WbxmlPage::SyncML, "Item");
                add_uri(item, "Source", target);
                auto& data = item.add(WbxmlPage::SyncML, "Data");
                data.content = WbxmlContent::Document;
                data.document_dtd = WbxmlDtd::DevInf11;
                data.children.push_back(device_information(phone, stores));
            }
        } else if (command.name == "Put") {
            // Every Put is acknowledged with 200 and its content is not read.
            reply.status(cmd_id, "Put", {}, command.text_at("Item/Source/LocURI"), "200");
        } else if (command.name == "Results" || command.name == "Map") {
            reply.status(cmd_id, command.name, command.text_at("Target/LocURI"), command.text_at("Source/LocURI"), "200");
        } else if (command.name != "Final" && !cmd_id.empty()) {
            reply.status(cmd_id, command.name, {}, {}, "406");
        }
    }

    if (opening) {
        add_own_alerts(reply, phone, stores, now);
        m_alerted = true;
    } else if (m_alerted && !m_prepared && server_final) {
        prepare_changes(phone, stores);
    }
    // All Adds of this message that got a server id go into one Map.
    if (!reply.map_items.empty()) {
        auto& map = reply.command("Map");
        add_uri(map, "Target", m_server);
        add_uri(map, "Source", phone_uri(phone));
        for (auto& [server_id, luid] : reply.map_items) {
            auto& item = map.add(WbxmlPage::SyncML, "MapItem");
            add_uri(item, "Target", server_id);
            add_uri(item, "Source", luid);
        }
    }
    bool committed_now = false;
    if (commit_due) {
        commit(phone);
        committed_now = true;
    } else if (m_committed && stores.changed()) {
        // What the server changed after the commit is known to it.
        commit(phone);
        committed_now = true;
    }
    size_t commands_before = reply.body->children.size();
    add_changes(reply, phone);
    // Tells whether add_changes placed any Sync in this reply.
    bool sent_changes = reply.body->children.size() > commands_before;
    // True when the queue is empty and every joined store sent its Sync, and also when no store
    // joined.
    bool nothing_pending = m_pending.empty() && std::all_of(m_stores.begin(), m_stores.end(), [](const Store& s) { return s.sync_sent; });
    if (m_prepared && nothing_pending)
        m_all_sent = true;
    // When the server's package is not finished and the phone adds nothing, a 222 Alert asks for
    // the server's next message.
    if (!server_final && !sent_changes && (nothing_pending || !m_prepared)) {
        // Nothing more to say in the server's package: ask for its next message.
        auto& alert = reply.command("Alert");
        alert.add_text(WbxmlPage::SyncML, "Data", "222");
        auto& item = alert.add(WbxmlPage::SyncML, "Item");
        add_uri(item, "Target", m_server);
        add_uri(item, "Source", phone_uri(phone));
    }
    // Final closes the phone's package once the server's did and nothing waits, unless never_final
    // suppresses it.
    if (server_final && (nothing_pending || !m_prepared) && !settings.never_final)
        reply.body->add(WbxmlPage::SyncML, "Final");
    auto package = SyncmlWbxml::encode(reply.document);
    // data_changed also reports a commit, since the anchors are part of the phone's data.
    return Answer { package.value_or(std::vector<uint8_t> {}), stores.changed() || committed_now };
}

} // namespace kivo

// The simulated phone's SyncML service over any run of PUT bodies: each is put whole and its
// answer fetched. A body the phone refuses changes nothing; an answer always decodes; and what
// the sessions leave in the phone's data is written and read back by its text form unchanged.
// The first byte picks the model, the phone's message size, its capacity and the form of its
// messages; "\n#PUT#\n" separates the bodies.

#include "libraries/obex/ObexFrame.h"
#include "libraries/obex/ObexHeaderWalk.h"
#include "world/phones/PhoneTextForm.h"
#include "world/phones/data/HandsetModels.h"
#include "world/phones/obex/ObexServer.h"
#include "world/phones/syncml/SyncmlService.h"
#include "world/phones/syncml/SyncmlWbxml.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace kivo;

namespace {

std::vector<uint8_t> exchange(SyncmlService& service, uint8_t code, const ObexFrame& headers, PhoneData& phone, bool& changed)
{
    PutObjects objects;
    auto frame = ObexPacket::frame(code, headers.bytes());
    if (!frame)
        std::abort();
    auto packet = ObexPacket::parse_request(*frame);
    ObexStoreAccess access { phone, objects, { 2026, 12, 13, 10, 0, 0 } };
    auto answer = service.request(*packet, access);
    changed = changed || access.data_changed;
    return answer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 60000)
        return 0;
    auto phone = *HandsetModels::phone_of({ u"Fuzz", 0x001A2B3C4D5E, data[0] & 1 ? u"SGH-G608" : u"5500", {}, u"356000000000001" });
    phone.syncml.settings.max_msg_size = data[0] & 2 ? 600 : syncml_default_max_msg_size;
    phone.syncml.settings.capacity = data[0] & 4 ? 4 : syncml_default_capacity;
    phone.syncml.settings.sms_utf16 = data[0] & 8;
    SyncmlService service(phone.syncml.settings.max_packet);
    service.connected(400);
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    constexpr std::string_view separator = "\n#PUT#\n";
    while (true) {
        auto end = rest.find(separator);
        auto body = rest.substr(0, end);
        auto before = phone;
        bool changed = false;
        ObexFrame put;
        put.add(obex_end_of_body, { reinterpret_cast<const uint8_t*>(body.data()), body.size() });
        auto answer = exchange(service, obex_put | obex_final, put, phone, changed);
        auto parsed = ObexPacket::parse(answer, false);
        if (!parsed)
            std::abort();
        if (parsed->code == obex_bad_request) {
            if (!(phone == before) || changed)
                std::abort();
        } else {
            std::vector<uint8_t> package;
            for (int parts = 0;; ++parts) {
                auto part = exchange(service, obex_get | obex_final, {}, phone, changed);
                auto reply = ObexPacket::parse(part, false);
                if (!reply || part.size() > 400 || parts > 10000)
                    std::abort();
                ObexHeaderWalk walk(reply->headers);
                while (auto header = walk.find({ obex_body, obex_end_of_body }))
                    package.insert(package.end(), header->value.begin(), header->value.end());
                if (reply->code == obex_success)
                    break;
                if (reply->code != obex_continue)
                    std::abort();
            }
            if (!SyncmlWbxml::decode(package))
                std::abort();
        }
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + separator.size());
    }
    PhoneData read;
    if (PhoneTextForm::read(PhoneTextForm::write(phone), read) != 0 || !(read == phone))
        std::abort();
    return 0;
}

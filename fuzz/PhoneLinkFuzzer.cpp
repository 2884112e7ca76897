// What the device writes on the link reaches the phone's modem and, after +CPROT=0, its OBEX
// server: any bytes must be read without harm, and every answer must fit what was asked for. The
// input's first byte chooses whether the link starts in OBEX mode, so the packet parser is fuzzed
// from the first byte on as well.

#include "libraries/obex/ObexPacket.h"
#include "world/phones/PhoneLink.h"
#include "world/phones/SimulatedPhones.h"
#include "world/phones/data/HandsetModels.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The phone's side of the link, on a phone of a known model with its sample data.
class FuzzHost final : public kivo::PhoneLinkHost {
public:
    FuzzHost()
        : m_data(*kivo::HandsetModels::phone_of({ u"Fuzz", 1, u"GXT300", {}, u"1" }))
    {
        m_data.obex_targets = { "FOLDER-BROWSING", "SYNCML-SYNC" };
    }
    kivo::PhoneData& data() override { return m_data; }
    kivo::PhoneWorldState& world() override { return m_world; }
    kivo::PutObjects& put_objects() override { return m_objects; }
    const kivo::ObexServices& obex_services() override { return m_services; }
    kivo::PhoneTime now() const override { return { 2026, 12, 31, 23, 59, 30 }; }
    int zone_quarters() const override { return m_world.zone_quarters.value_or(32); }
    void set_clock(const kivo::PhoneTime&, int zone) override { m_world.zone_quarters = zone; }
    kivo::PhoneError dial(std::u16string_view number) override
    {
        m_world.call = { kivo::CallState::Outgoing, std::u16string(number), {}, true, {} };
        return kivo::PhoneError::None;
    }
    kivo::PhoneError answer() override { return m_world.call.state == kivo::CallState::Incoming ? kivo::PhoneError::None : kivo::PhoneError::NoCall; }
    kivo::PhoneError hang_up() override
    {
        m_world.call = {};
        return kivo::PhoneError::None;
    }
    kivo::PhoneError send_tones(std::u16string_view) override { return kivo::PhoneError::NoCall; }
    void data_changed() override { }
    std::optional<std::u16string> take_scripted_reply() override { return std::nullopt; }
    std::optional<kivo::ObexReplyOverride> take_scripted_obex_reply() override { return std::nullopt; }
    bool keeps_silent() override { return false; }
    size_t take_download_shortfall() override { return 0; }
    void log(std::string_view line) override { m_back_to_at += line == "link: AT mode"; }

    // How often the link went back to AT mode.
    int m_back_to_at = 0;

private:
    kivo::PhoneData m_data;
    kivo::PhoneWorldState m_world;
    kivo::PutObjects m_objects;
    kivo::ObexServices m_services; // none: the link's own object store answers
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FuzzHost host;
    kivo::PhoneLink link(host.data(), 0);
    bool obex = data[0] & 1;
    if (obex) {
        std::string enter = "AT+CPROT=0\r";
        link.write({ reinterpret_cast<const uint8_t*>(enter.data()), enter.size() }, host, 0);
        link.take_output(UINT64_MAX);
    }
    link.write({ data + 1, size - 1 }, host, 0);
    auto output = link.take_output(UINT64_MAX);
    // In OBEX mode throughout, every answer is a whole packet no longer than the phone takes.
    if (obex && host.m_back_to_at == 0) {
        std::span<const uint8_t> rest(output);
        while (!rest.empty()) {
            size_t length = kivo::ObexPacket::declared_length(rest);
            if (length < 3 || length > rest.size() || length > kivo::ObexServer::phone_max_packet)
                std::abort();
            rest = rest.subspan(length);
        }
    }
    return 0;
}

// What the device writes to an LG phone in its file-transfer mode reaches the AT+DDL commands and
// the upload data: any bytes, in any frames, must be read without harm, and whatever the phone
// then keeps must write out and read back whole in the phones' text form. The input's first byte
// chooses the model; a zero byte ends one write (raw data ends with the write that brings it).

#include "world/phones/PhoneLink.h"
#include "world/phones/PhoneTextForm.h"
#include "world/phones/SimulatedPhones.h"
#include "world/phones/data/HandsetModels.h"
#include "world/phones/data/LgStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const char16_t* const models[] = { u"KG290", u"G7050", u"C3", u"KU990" };

class FuzzHost final : public kivo::PhoneLinkHost {
public:
    explicit FuzzHost(const char16_t* model)
        : m_data(*kivo::HandsetModels::phone_of({ u"Fuzz", 1, model, u"LG", u"1" }))
    {
    }
    kivo::PhoneData& data() override { return m_data; }
    kivo::PhoneWorldState& world() override { return m_world; }
    kivo::PutObjects& put_objects() override { return m_objects; }
    const kivo::ObexServices& obex_services() override { return m_services; }
    kivo::PhoneTime now() const override { return { 2026, 12, 13, 10, 30, 0 }; }
    int zone_quarters() const override { return 32; }
    void set_clock(const kivo::PhoneTime&, int) override { }
    kivo::PhoneError dial(std::u16string_view) override { return kivo::PhoneError::NoCall; }
    kivo::PhoneError answer() override { return kivo::PhoneError::NoCall; }
    kivo::PhoneError hang_up() override { return kivo::PhoneError::None; }
    kivo::PhoneError send_tones(std::u16string_view) override { return kivo::PhoneError::NoCall; }
    void data_changed() override { }
    std::optional<std::u16string> take_scripted_reply() override { return std::nullopt; }
    std::optional<kivo::ObexReplyOverride> take_scripted_obex_reply() override { return std::nullopt; }
    bool keeps_silent() override { return false; }
    size_t take_download_shortfall() override { return 0; }
    void log(std::string_view) override { }

private:
    kivo::PhoneData m_data;
    kivo::PhoneWorldState m_world;
    kivo::PutObjects m_objects;
    kivo::ObexServices m_services; // none: the link's own object store answers
};

void write(kivo::PhoneLink& link, FuzzHost& host, std::string_view text)
{
    link.write({ reinterpret_cast<const uint8_t*>(text.data()), text.size() }, host, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FuzzHost host(models[data[0] % 4]);
    kivo::PhoneLink link(host.data(), 0);
    write(link, host, "ATE0\r");
    write(link, host, "AT+SBEG\r");
    size_t start = 1;
    for (size_t i = 1; i <= size; ++i) {
        if (i < size && data[i] != 0)
            continue;
        link.write({ data + start, i - start }, host, 0);
        start = i + 1;
    }
    link.take_output(UINT64_MAX);
    if (kivo::LgStore::free_bytes(host.data()) > kivo::LgStore::capacity_bytes)
        std::abort();
    kivo::PhoneData read_back;
    if (kivo::PhoneTextForm::read(kivo::PhoneTextForm::write(host.data()), read_back) != 0 || !(read_back == host.data()))
        std::abort();
    return 0;
}

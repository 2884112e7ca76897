// Feeds arbitrary bytes to cInformation::Read as the channel-list file on a simulated device. A
// file read whole describes a list that, written and read again, comes back the same.
#include "fuzz/FuzzDevice.h"

#include "dvbt/TsPlayer.h"
#include "dvbt/cInformation.h"

#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

namespace {

struct ServiceView {
    DWORD channel, number;
    WORD tsid, serviceId, pmtPid, index;
    BYTE type;
    std::vector<std::pair<BYTE, WORD>> streams;
    std::u16string name;

    bool operator==(const ServiceView& other) const
    {
        return std::tie(channel, number, tsid, serviceId, pmtPid, index, type, streams, name)
            == std::tie(other.channel, other.number, other.tsid, other.serviceId, other.pmtPid, other.index, other.type,
                other.streams, other.name);
    }
};

struct ListView {
    std::vector<ServiceView> services;
    int remembered_tv = -1;
    int remembered_radio = -1;
    DWORD mode = 0;

    bool operator==(const ListView& other) const
    {
        return services == other.services && remembered_tv == other.remembered_tv
            && remembered_radio == other.remembered_radio && mode == other.mode;
    }
};

ListView view_of(const cInformation& info)
{
    ListView view;
    for (const cService* service : info.m_AvailableServices) {
        ServiceView seen { service->m_pTransportStream->m_dwChannel, service->m_dwChannelNumber,
            service->m_pTransportStream->m_wTsid, service->m_wServiceId, service->m_wPmtPid, service->m_wIndex,
            service->m_byType, {}, std::u16string(service->m_szName, 256) };
        for (auto const& stream : service->m_Streams)
            seen.streams.push_back({ stream.m_byType, stream.m_wPid });
        if (service == info.m_pRememberedTvService)
            view.remembered_tv = int(view.services.size());
        if (service == info.m_pRememberedRadioService)
            view.remembered_radio = int(view.services.size());
        view.services.push_back(std::move(seen));
    }
    view.mode = info.m_dwMode;
    return view;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_device();
    static CTsPlayer player;
    static cInformation info(player);
    write_fuzz_file(cInformation::mpszInformationFileName, data, size);
    info.m_dwMode = 1;
    if (info.Read()) {
        ListView first = view_of(info);
        if (info.Write() != 1 || info.Read() != 1 || !(view_of(info) == first))
            std::abort();
    } else if (!info.m_AvailableServices.empty() || info.m_pCurService) {
        std::abort();
    }
    info.Clear();
    return 0;
}

#pragma once

// Scans the default multiplexes channel by channel as the scan screen does, for the tests and the
// tool that need a channel list: each channel tuned, the stream polled once a second at most eleven
// times, its services that `keep` accepts offered to the available list, and the list sorted. The
// graph must be connected for the scan and running, the callback set.

#include "dvbt/cInformation.h"
#include "world/broadcast/DefaultMultiplexes.h"

#include <vector>

template<typename Keep>
void scan_default_multiplexes(cInformation& info, Keep keep)
{
    info.Country(886);
    for (uint32_t channel : kivo::default_multiplex_channels) {
        info.ChannelSelect(static_cast<int>(channel));
        for (int poll = 0; poll < 11 && !info.IsScanned(); ++poll)
            Sleep(1000);
        std::vector<cService*> found;
        {
            cInformation::Lock lock(info);
            if (info.m_pCurTransportStream) {
                for (auto const& service : info.m_pCurTransportStream->m_Services)
                    found.push_back(service.get());
            }
        }
        for (cService* service : found) {
            if (keep(*service))
                info.IsAvailableService(service);
        }
    }
    info.SortAvailableServices();
}

/*
 * Holds the services of one transport stream. Service searches from the newest entry backwards
 * and, when no id matches, appends a new service tied to this stream, so a lookup can grow the
 * list.
 */
#include "dvbt/cTransportStream.h"

#include <new>

cTransportStream::cTransportStream(DWORD channel, unsigned short tsid)
    : m_wTsid(tsid)
    , m_dwChannel(channel)
{
}

cService* cTransportStream::Service(unsigned short serviceId)
{
    for (auto it = m_Services.rbegin(); it != m_Services.rend(); ++it) {
        if ((*it)->m_wServiceId == serviceId)
            return it->get();
    }
    try {
        return m_Services.emplace_back(std::make_unique<cService>(this, serviceId)).get();
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

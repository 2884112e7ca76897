/*
 * Finds or adds a country's transport streams. The two-key lookup appends a new stream to the
 * country's own list when nothing matches. The channel-only lookup searches and never adds.
 */
#include "dvbt/cCountry.h"

#include <new>

cCountry::cCountry(const WCHAR* name, int code)
    : m_pszName(name)
    , m_nCode(code)
{
}

// A match needs both keys. The same channel under another TSID gets a second stream, and the
// channel-only lookup then returns whichever came first.
cTransportStream* cCountry::TransportStream(int channel, unsigned short tsid)
{
    for (auto const& stream : m_TransportStreams) {
        if (stream->m_dwChannel == static_cast<DWORD>(channel) && stream->m_wTsid == tsid)
            return stream.get();
    }
    try {
        return m_TransportStreams.emplace_back(std::make_unique<cTransportStream>(static_cast<DWORD>(channel), tsid)).get();
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

cTransportStream* cCountry::TransportStream(int channel) const
{
    for (auto const& stream : m_TransportStreams) {
        if (stream->m_dwChannel == static_cast<DWORD>(channel))
            return stream.get();
    }
    return nullptr;
}

#include "handsets/sharp/CObexGetCollector.h"

#include "handsets/sharp/SharpObex.h"
#include "handsets/sharp/SharpReplies.h"

#include <algorithm>
#include <new>

CObexGetCollector::CObexGetCollector(size_t nMaxSize)
    : m_nMaxSize(std::min(nMaxSize, kMaxObject))
{
}

void CObexGetCollector::Reset()
{
    m_data.assign(2, 0);
    m_nSize = 0;
    m_bFinal = false;
}

DriverResult CObexGetCollector::Take(BYTE code, std::span<const BYTE> headers)
{
    SharpGetReply reply = SharpReadGetReply(code, headers);
    if (reply.final)
        m_bFinal = true;
    if (reply.result != DRV_OK)
        return reply.result;
    return Append(reply.body);
}

DriverResult CObexGetCollector::Append(std::span<const BYTE> body)
{
    if (body.size() > m_nMaxSize - m_nSize)
        return DRV_FULL;
    try {
        // The two zero bytes after the data move behind the new data.
        m_data.resize(m_nSize);
        m_data.insert(m_data.end(), body.begin(), body.end());
        m_data.insert(m_data.end(), 2, 0);
    } catch (const std::bad_alloc&) {
        m_data.resize(m_nSize + 2, 0);
        return DRV_FULL;
    }
    m_nSize += body.size();
    return DRV_OK;
}

#include "handsets/sharp/CObexFileCollector.h"

#include "handsets/sharp/SharpObex.h"
#include "handsets/sharp/SharpReplies.h"
#include "kitbase/Kitbase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kFirstCapacity = 64 * 1024;
// The most room made for a size a reply announces.
constexpr size_t kMaxAnnounced = 64u << 20;

} // namespace

CObexFileCollector::~CObexFileCollector()
{
    Reset();
}

void CObexFileCollector::Reset()
{
    if (m_pData)
        FreeMemory(m_pData, &m_hMapping, m_szName);
    m_pData = nullptr;
    m_hMapping = nullptr;
    m_szName[0] = 0;
    m_nCapacity = 0;
    m_nSize = 0;
    m_bFinal = false;
}

DriverResult CObexFileCollector::Take(BYTE code, std::span<const BYTE> headers)
{
    SharpGetReply reply = SharpReadGetReply(code, headers);
    if (reply.final)
        m_bFinal = true;
    // The size the phone announces makes the room at once, up to a bound: a phone that claims more
    // is given room as its parts come.
    if (reply.length && m_nSize == 0)
        Reserve(std::min<size_t>(*reply.length, kMaxAnnounced));
    if (reply.result != DRV_OK)
        return reply.result;
    return Append(reply.body);
}

void CObexFileCollector::Reserve(size_t expected)
{
    if (expected <= kMaxObject && expected + 2 > m_nCapacity)
        Grow(expected + 2);
}

bool CObexFileCollector::Grow(size_t capacity)
{
    void* grown = ReAllocMemory(m_pData, static_cast<DWORD>(m_nCapacity), static_cast<DWORD>(capacity), m_szName, &m_hMapping);
    // The old buffer stays as it was.
    if (!grown)
        return false;
    m_pData = static_cast<BYTE*>(grown);
    m_nCapacity = capacity;
    return true;
}

DriverResult CObexFileCollector::Append(std::span<const BYTE> body)
{
    if (body.size() > kMaxObject - m_nSize)
        return DRV_FULL;
    size_t needed = m_nSize + body.size() + 2;
    if (needed > m_nCapacity && !Grow(std::min(std::max({ needed, m_nCapacity * 2, kFirstCapacity }), kMaxObject + 2)))
        return DRV_FULL;
    if (!body.empty())
        std::memcpy(m_pData + m_nSize, body.data(), body.size());
    m_nSize += body.size();
    m_pData[m_nSize] = 0;
    m_pData[m_nSize + 1] = 0;
    return DRV_OK;
}

void CObexFileCollector::HandOver(FileEntryEx& record)
{
    record.file.length = static_cast<int32_t>(m_nSize);
    record.file.data = m_pData ? kivo::issue_block_token(m_pData, m_nSize + 2) : 0;
    std::copy(std::begin(m_szName), std::end(m_szName), record.mappingName);
    record.mapping = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_hMapping));
    m_pData = nullptr;
    m_hMapping = nullptr;
    m_szName[0] = 0;
    m_nCapacity = 0;
    m_nSize = 0;
}

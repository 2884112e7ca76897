#include "platform/com/HGlobalStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kivo {

HGlobalStream::HGlobalStream(GlobalMemory& blocks, DWORD process, HGLOBAL block, GlobalMemory::Bytes memory, bool delete_on_release)
    : m_blocks(blocks)
    , m_process(process)
    , m_block(block)
    , m_memory(std::move(memory))
    , m_delete_on_release(delete_on_release)
{
}

HGlobalStream::~HGlobalStream()
{
    // Already gone when its process ended first.
    if (m_delete_on_release)
        m_blocks.free(m_process, m_block);
}

HRESULT HGlobalStream::Read(void* buffer, ULONG bytes, ULONG* read)
{
    if (!buffer && bytes)
        return E_POINTER;
    uint64_t size = m_memory->size();
    ULONG count = static_cast<ULONG>(std::min<uint64_t>(bytes, size - std::min(m_position, size)));
    if (count)
        std::memcpy(buffer, m_memory->data() + m_position, count);
    m_position += count;
    if (read)
        *read = count;
    return S_OK;
}

HRESULT HGlobalStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position)
{
    int64_t base = 0;
    switch (origin) {
    case STREAM_SEEK_SET:
        break;
    case STREAM_SEEK_CUR:
        base = static_cast<int64_t>(m_position);
        break;
    case STREAM_SEEK_END:
        base = static_cast<int64_t>(m_memory->size());
        break;
    default:
        return E_INVALIDARG;
    }
    // A place before the start (or beyond any place) is refused; one past the end reads nothing.
    if (move.QuadPart < -base || move.QuadPart > INT64_MAX - base)
        return E_INVALIDARG;
    m_position = static_cast<uint64_t>(base + move.QuadPart);
    if (position)
        position->QuadPart = m_position;
    return S_OK;
}

void* HGlobalStream::find_interface(REFIID iid)
{
    if (iid == IID_ISequentialStream)
        return static_cast<ISequentialStream*>(this);
    return ComObject::find_interface(iid);
}

} // namespace kivo

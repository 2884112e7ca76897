#pragma once

#include "platform/com/GlobalMemory.h"
#include "platform/include/com/StreamApi.h"

namespace kivo {

// A stream over a movable block, from its start: CreateStreamOnHGlobal's object. It keeps the
// block's memory alive while it lives and, when asked to, frees the block with its last reference.
class HGlobalStream final : public ComObject<IStream> {
public:
    HGlobalStream(GlobalMemory&, DWORD process, HGLOBAL, GlobalMemory::Bytes memory, bool delete_on_release);
    ~HGlobalStream() override;

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG bytes, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;

    // IStream is asked for as its base too.
    void* find_interface(REFIID) override;

private:
    GlobalMemory& m_blocks;
    DWORD m_process;
    HGLOBAL m_block;
    GlobalMemory::Bytes m_memory;
    bool m_delete_on_release;
    uint64_t m_position = 0;
};

} // namespace kivo

/*
 * Forwards each program service to a component of the calling thread's device, found through
 * Device::current(); only register_program is handed its device. The block-token calls all go to
 * that device's BlockTokens: a lookup resolves the token first and only then bounds the block by
 * its issued size. FrameBufferWrite holds the frame buffer's mutex from construction to
 * destruction.
 */
#include "platform/include/program_services.h"

#include "platform/drivers/FrameBuffer.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/HostMutex.h"
#include "platform/storage/BlockTokens.h"

namespace kivo {

void register_program(Device& device, std::u16string_view image_path, ProgramEntry entry)
{
    device.programs().add(image_path, std::move(entry));
}

bool device_running()
{
    return Device::current().running();
}

HMODULE register_module(std::u16string device_path)
{
    return Device::current().register_module(std::move(device_path));
}

ResourceTable& module_resources(HMODULE module)
{
    return Device::current().component<Gdi>().resources(module);
}

DialogTemplates& dialog_templates()
{
    return Device::current().component<DialogTemplates>();
}

DWORD issue_block_token(void* block, size_t size)
{
    return Device::current().component<BlockTokens>().issue(block, size);
}

std::span<BYTE> block_of_token(DWORD token)
{
    // When resolve finds no block, the result is an empty span, and size_of is not asked about
    // that token.
    auto& tokens = Device::current().component<BlockTokens>();
    auto* block = static_cast<BYTE*>(tokens.resolve(token));
    return block ? std::span<BYTE>(block, tokens.size_of(token)) : std::span<BYTE>();
}

void revoke_block_token(DWORD token)
{
    Device::current().component<BlockTokens>().revoke(token);
}

void revoke_block_token_of(const void* block)
{
    Device::current().component<BlockTokens>().revoke_block(block);
}

// The mutex is looked up once here and kept by reference, so the destructor unlocks the very mutex
// it locked without finding the device again.
FrameBufferWrite::FrameBufferWrite()
    : m_lock(Device::current().component<FrameBuffer>().lock())
{
    m_lock.lock();
}

FrameBufferWrite::~FrameBufferWrite()
{
    m_lock.unlock();
}

} // namespace kivo

#pragma once

// What the system's programs need of the layer beyond the platform's own names: state kept once
// per simulated process, waits in destructors, registering a program on the device, and filling a
// module's resource and dialog tables. The programs reach the layer only through this header and
// platform.h, never through a stand-in's inside.

#include "platform/include/platform.h"

#include "platform/include/gdi/BitmapCanvas.h"
#include "platform/include/gdi/ResourceTable.h"
#include "platform/include/kernel/ProcessLocal.h"
#include "platform/include/kernel/ThreadTermination.h"
#include "platform/include/kernel/WideText.h"
#include "platform/include/mfc/DialogTemplates.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kivo {

class Device;
class HostMutex;

// A program's entry, run on its main thread with its command line; answers the exit code.
using ProgramEntry = std::function<int(std::u16string_view command_line)>;

// Makes a program startable on a device by its image path (the image file is installed apart).
void register_program(Device&, std::u16string_view image_path, ProgramEntry);

// Whether the calling thread's device is on: false once it was powered off or reset.
bool device_running();

// A module handle for a library of the system, known by its device path (GetModuleFileName).
HMODULE register_module(std::u16string device_path);

// The bitmaps, icons and strings of a module, and the dialog templates of the device.
ResourceTable& module_resources(HMODULE);
DialogTemplates& dialog_templates();

// Blocks that a record names in a 32-bit field (where the device kept a pointer): the record holds
// the block's token, and a reader gets the block back bounded by the size it was issued with. A
// token is never 0 and never reused, so a revoked one reads as nothing.
DWORD issue_block_token(void* block, size_t size);
std::span<BYTE> block_of_token(DWORD token);
void revoke_block_token(DWORD token);
// Revokes the token of a block about to be freed, if it has one (a view's token goes with the view
// on its own).
void revoke_block_token_of(const void* block);

// A token for a block that lives only while a call made with it runs (a reply buffer handed to a
// handler, a local buffer handed to a module): revoked when the scope is left, also when the
// thread is ended inside the call, so that no token outlives its block. A null block has token 0.
class ScopedBlockToken {
public:
    ScopedBlockToken(void* block, size_t size)
        : m_token(block ? issue_block_token(block, size) : 0)
    {
    }
    ~ScopedBlockToken()
    {
        if (m_token)
            revoke_block_token(m_token);
    }
    ScopedBlockToken(const ScopedBlockToken&) = delete;
    ScopedBlockToken& operator=(const ScopedBlockToken&) = delete;

    DWORD token() const { return m_token; }

private:
    DWORD m_token;
};

// Held by code that writes the frame buffer through its fixed address (the board's fill routines),
// so that its pixels never land in the middle of another thread's drawing call. Hold it only over
// the writes themselves: no layer call while it is held.
class FrameBufferWrite {
public:
    FrameBufferWrite();
    ~FrameBufferWrite();
    FrameBufferWrite(const FrameBufferWrite&) = delete;
    FrameBufferWrite& operator=(const FrameBufferWrite&) = delete;

private:
    HostMutex& m_lock;
};

} // namespace kivo

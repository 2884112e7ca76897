/*
 * Win32-style resource calls that turn a numbered resource of a module into a bitmap handle, an
 * icon handle or text in the caller's buffer. Each call opens a GdiCall, checks the name through
 * resource_number, then asks that module's resource table and reports a miss with
 * ERROR_RESOURCE_NAME_NOT_FOUND. An icon is the loaded picture wrapped in Icon and put in the
 * device's handle table, which is what DestroyIcon checks for.
 */
#include "platform/include/gdi/GdiApi.h"

#include "platform/gdi/GdiCall.h"
#include "platform/gdi/Icon.h"
#include "platform/include/kernel/WideText.h"

#include <algorithm>

using namespace kivo;

namespace {

// Resources are found by number; a name that is text is refused loudly.
bool resource_number(GdiCall& call, const char* caller, LPCWSTR name, UINT& id)
{
    if (!name || !IS_INTRESOURCE(name)) {
        // FIXME: resources named by text; the programs name theirs by number.
        call.device().write_debug(format_wide(u"%hs: only numbered resources are supported\r\n", caller));
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return false;
    }
    // A numbered name carries its number in the pointer value itself, which IS_INTRESOURCE tests;
    // MAKEINTRESOURCE(101) gives id 101.
    id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
    return true;
}

} // namespace

HBITMAP LoadBitmap(HINSTANCE module, LPCWSTR name)
{
    GdiCall call;
    UINT id = 0;
    if (!resource_number(call, "LoadBitmap", name, id))
        return nullptr;
    // A null module has no table to look in, so it ends as not found.
    auto bitmap = module ? call.gdi().resources(module).load_bitmap(id, call.gdi().fonts()) : nullptr;
    if (!bitmap) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HBITMAP>(call.insert(std::move(bitmap)));
}

HICON LoadIcon(HINSTANCE module, LPCWSTR name)
{
    GdiCall call;
    UINT id = 0;
    if (!resource_number(call, "LoadIcon", name, id))
        return nullptr;
    auto picture = module ? call.gdi().resources(module).load_icon(id, call.gdi().fonts()) : nullptr;
    if (!picture) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HICON>(call.device().handles().insert(std::make_shared<Icon>(std::move(picture)), call.process()));
}

BOOL DestroyIcon(HICON icon)
{
    GdiCall call;
    // Only a handle that resolves as an Icon for the calling process is closed; a bitmap handle
    // fails with ERROR_INVALID_HANDLE.
    if (!call.device().handles().resolve_as<Icon>(icon, call.process())) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    call.device().handles().close(icon, call.process());
    return TRUE;
}

int LoadString(HINSTANCE module, UINT id, LPWSTR buffer, int size)
{
    GdiCall call;
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto text = module ? call.gdi().resources(module).string(id) : std::nullopt;
    if (!text) {
        // The buffer still reads as empty text after a miss.
        buffer[0] = 0;
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // Cut to fit, always terminated.
    size_t length = std::min(text->size(), size_t(size) - 1);
    // With size 8 and a 20-unit string, 7 units are copied and buffer[7] gets the terminator; the
    // count returned leaves the terminator out.
    std::char_traits<char16_t>::copy(buffer, text->data(), length);
    buffer[length] = 0;
    return static_cast<int>(length);
}

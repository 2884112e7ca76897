/*
 * Keeps what each IVideoWindow setter was told in one VideoWindowRecord, and adds a text line per
 * call to a trace whose length the device's TraceLimit bounds. Each method holds m_lock for its
 * whole update and answers without moving any window. record() returns the two joined in a copy.
 */
#include "platform/dshow/VideoWindowRecorder.h"

#include <cstdio>
#include <mutex>

namespace kivo {

namespace {

// Formats a handle or style in lower-case hexadecimal. The cast to unsigned long long shows a
// negative value as its two's-complement bits, never with a minus sign.
std::string hex(LONG_PTR value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

VideoWindowRecorder::VideoWindowRecorder(const TraceLimit& limit)
    : m_calls(limit)
{
}

VideoWindowRecord VideoWindowRecorder::record() const
{
    std::lock_guard guard(m_lock);
    // The calls are kept apart in m_calls, so they are copied into the record under the same lock,
    // and the record matches its trace.
    VideoWindowRecord record = m_record;
    record.calls = m_calls.all();
    return record;
}

HRESULT VideoWindowRecorder::put_WindowStyle(long style)
{
    std::lock_guard guard(m_lock);
    m_record.style = style;
    m_calls.append("put_WindowStyle(" + hex(static_cast<unsigned long>(style)) + ")");
    return S_OK;
}

HRESULT VideoWindowRecorder::put_Visible(long visible)
{
    std::lock_guard guard(m_lock);
    m_record.visible = visible;
    m_calls.append("put_Visible(" + std::to_string(visible) + ")");
    return S_OK;
}

HRESULT VideoWindowRecorder::put_Owner(OAHWND owner)
{
    std::lock_guard guard(m_lock);
    m_record.owner = owner;
    m_calls.append("put_Owner(" + hex(owner) + ")");
    return S_OK;
}

HRESULT VideoWindowRecorder::put_MessageDrain(OAHWND drain)
{
    std::lock_guard guard(m_lock);
    m_record.drain = drain;
    m_calls.append("put_MessageDrain(" + hex(drain) + ")");
    return S_OK;
}

HRESULT VideoWindowRecorder::get_MessageDrain(OAHWND* drain) const
{
    // A null out-pointer is refused before the lock is taken, and the record is left untouched.
    if (!drain)
        return E_POINTER;
    std::lock_guard guard(m_lock);
    *drain = m_record.drain;
    return S_OK;
}

HRESULT VideoWindowRecorder::put_FullScreenMode(long full_screen)
{
    std::lock_guard guard(m_lock);
    m_record.full_screen = full_screen;
    m_calls.append("put_FullScreenMode(" + std::to_string(full_screen) + ")");
    return S_OK;
}

HRESULT VideoWindowRecorder::SetWindowForeground(long focus)
{
    std::lock_guard guard(m_lock);
    m_record.foreground_focus = focus;
    m_calls.append("SetWindowForeground(" + std::to_string(focus) + ")");
    return S_OK;
}

HRESULT VideoWindowRecorder::SetWindowPosition(long left, long top, long width, long height)
{
    std::lock_guard guard(m_lock);
    m_record.left = left;
    m_record.top = top;
    m_record.width = width;
    m_record.height = height;
    // All four arguments go on one line in their order, for example "SetWindowPosition(0, 0, 320,
    // 240)".
    m_calls.append("SetWindowPosition(" + std::to_string(left) + ", " + std::to_string(top) + ", " + std::to_string(width) + ", "
        + std::to_string(height) + ")");
    return S_OK;
}

} // namespace kivo

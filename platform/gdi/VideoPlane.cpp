/*
 * Keeps the single video picture that the screen shows through the frame buffer's key colour, and
 * replaces, empties or reads it only while holding the frame buffer's lock. `present` copies a
 * caller's screen-sized picture and `hand_over` swaps buffers with it. Both clip the area to the
 * screen, black out everything outside it through `black_outside`, and make the caller the owner.
 * `clear` drops the picture only for its owner, `process_ending` drops it when the owner's process
 * ends, and `copy_shown_screen` merges the visible page with the plane for anything that reads the
 * screen.
 */
#include "platform/gdi/VideoPlane.h"

#include "platform/drivers/FrameBuffer.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace kivo {

namespace {

// The area the one-argument `present` shows: the full screen.
constexpr RECT whole_screen { 0, 0, FrameBuffer::width, FrameBuffer::height };

RECT clipped_to_screen(const RECT& area)
{
    // Each edge is clamped separately, so a left edge of -10 becomes 0 and a right edge past the
    // screen becomes `FrameBuffer::width`.
    RECT clipped { std::clamp<LONG>(area.left, 0, FrameBuffer::width), std::clamp<LONG>(area.top, 0, FrameBuffer::height),
        std::clamp<LONG>(area.right, 0, FrameBuffer::width), std::clamp<LONG>(area.bottom, 0, FrameBuffer::height) };
    // An area left empty or inverted by clamping becomes the all-zero rectangle; `black_outside`
    // then treats every row as outside, so the plane is entirely black.
    if (clipped.right <= clipped.left || clipped.bottom <= clipped.top)
        return {};
    return clipped;
}

} // namespace

VideoPlane::VideoPlane(Device& device)
    : m_frame_buffer(device.component<FrameBuffer>())
{
}

VideoPlane::Owner VideoPlane::new_owner()
{
    // The counter is pre-incremented, so the first token has id 1 and the default id 0 is never
    // handed out; the process is the caller's, which `process_ending` later matches.
    return { ++m_last_owner_id, Process::current().id() };
}

void VideoPlane::process_ending(Process& process)
{
    // Only the process is compared, not the id, so any token of the ending process loses the
    // plane.
    std::lock_guard guard(m_frame_buffer.lock());
    if (m_picture && m_picture->owner.process == process.id())
        m_picture.reset();
}

namespace {

// Black (zero bytes) everywhere in a screen-sized picture but `shown`, each row written once, with
// `inside` filling the part of a row inside `shown`.
template<typename Inside>
void black_outside(uint16_t* pixels, const RECT& shown, Inside inside)
{
    // Row by row, rows above or below `shown` are zeroed whole. Other rows have `[0, left)` and
    // `[right, width)` zeroed and `inside` fills the middle; for left 10 and right 30, pixels 10
    // to 29 come from `inside`.
    constexpr size_t pixel = sizeof(uint16_t);
    for (int y = 0; y < FrameBuffer::height; ++y) {
        uint16_t* row = pixels + size_t(y) * FrameBuffer::width;
        if (y < shown.top || y >= shown.bottom) {
            std::memset(row, 0, FrameBuffer::width * pixel);
            continue;
        }
        std::memset(row, 0, size_t(shown.left) * pixel);
        inside(y, row);
        std::memset(row + shown.right, 0, size_t(FrameBuffer::width - shown.right) * pixel);
    }
}

} // namespace

bool VideoPlane::present(Owner owner, std::span<const uint16_t> picture, const RECT& area)
{
    // The size is checked before the lock is taken, so a refused picture never waits on drawing.
    if (picture.size() != FrameBuffer::visible_pixels)
        return false;
    RECT shown = clipped_to_screen(area);
    std::lock_guard guard(m_frame_buffer.lock());
    // The first presentation creates the picture; owner and area are then set the same way whether
    // it is new or reused.
    if (!m_picture)
        m_picture = Picture { owner, shown, {} };
    m_picture->owner = owner;
    m_picture->area = shown;
    // Written row by row in one pass: the area from the picture, the rest black.
    auto& pixels = m_picture->pixels;
    // This allocates only the first time; afterwards the size is already screen-sized and the
    // buffer is reused.
    pixels.resize(FrameBuffer::visible_pixels);
    black_outside(pixels.data(), shown, [&](int y, uint16_t* row) {
        // The source is already in screen coordinates, so the same row and columns are copied.
        const uint16_t* source = picture.data() + size_t(y) * FrameBuffer::width;
        std::memcpy(row + shown.left, source + shown.left, size_t(shown.right - shown.left) * sizeof(uint16_t));
    });
    // Relaxed ordering is enough, because the counter is only read as a count and orders no other
    // data.
    m_presented.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool VideoPlane::hand_over(Owner owner, std::vector<uint16_t>& picture, const RECT& area)
{
    // `picture` must be exactly screen-sized, the same rule `present` applies.
    if (picture.size() != FrameBuffer::visible_pixels)
        return false;
    RECT shown = clipped_to_screen(area);
    // Outside the area the plane is empty whatever the picture held there.
    black_outside(picture.data(), shown, [](int, uint16_t*) {});
    std::lock_guard guard(m_frame_buffer.lock());
    if (!m_picture)
        m_picture = Picture { owner, shown, {} };
    m_picture->owner = owner;
    m_picture->area = shown;
    // The caller gets the previous buffer back, or an empty vector when the plane was created just
    // now.
    std::swap(m_picture->pixels, picture);
    m_presented.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool VideoPlane::present(Owner owner, std::span<const uint16_t> picture)
{
    return present(owner, picture, whole_screen);
}

bool VideoPlane::clear(Owner owner)
{
    std::lock_guard guard(m_frame_buffer.lock());
    // A token that does not own the plane changes nothing, so a renderer that stops late leaves
    // its successor's picture in place.
    if (!m_picture || m_picture->owner != owner)
        return false;
    m_picture.reset();
    return true;
}

std::optional<VideoPlane::Picture> VideoPlane::picture() const
{
    std::lock_guard guard(m_frame_buffer.lock());
    // The copy is made under the lock, so a caller never sees a picture that is being half
    // written.
    return m_picture;
}

void VideoPlane::copy_shown_screen(std::span<uint16_t> out) const
{
    // A short `out` receives only its first `out.size()` pixels.
    size_t count = std::min(out.size(), FrameBuffer::visible_pixels);
    std::lock_guard guard(m_frame_buffer.lock());
    const uint16_t* page = m_frame_buffer.pixels();
    if (!m_picture) {
        // The overlay shows nothing: the key is black.
        for (size_t i = 0; i < count; ++i)
            out[i] = page[i] == Gdi::video_key_565 ? 0 : page[i];
        return;
    }
    const uint16_t* plane = m_picture->pixels.data();
    for (size_t i = 0; i < count; ++i)
        out[i] = page[i] == Gdi::video_key_565 ? plane[i] : page[i];
}

} // namespace kivo

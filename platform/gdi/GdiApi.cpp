/*
 * Implements the platform's drawing calls on DeviceContext objects held in the process handle
 * table. GetDC and BeginPaint make screen contexts from a window's paint target.
 * CreateCompatibleDC makes memory contexts that paint on their selected bitmap. SelectObject, the
 * clip calls and SaveDC/RestoreDC edit a context's State. Each drawing call opens a GdiCall,
 * converts logical coordinates with to_surface, paints clipped by dc->clip() and logs through
 * call.log. Copies go through blit, which also carries a source bitmap's texts to where its pixels
 * land.
 */
#include "platform/include/gdi/GdiApi.h"

#include "platform/gwes/PaintTargets.h"
#include "platform/include/gwes/GwesApi.h"

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Colour.h"
#include "platform/gdi/GdiCall.h"
#include "platform/gdi/Pen.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/RegionObject.h"
#include "platform/include/kernel/WideText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace kivo;

namespace {

// Coordinates beyond this are refused rather than overflowing when a width is added.
constexpr int64_t coordinate_limit = 1 << 28;

// Both bounds are strict. With the limit at 2^28, the sum of two accepted values stays below 2^29
// and fits a 32-bit LONG.
bool in_range(int64_t value)
{
    return value > -coordinate_limit && value < coordinate_limit;
}

// The rectangle at (x, y) of a size, or nothing when it cannot be represented.
std::optional<RECT> rect_of(int64_t x, int64_t y, int64_t width, int64_t height)
{
    if (!in_range(x) || !in_range(y) || !in_range(width) || !in_range(height))
        return std::nullopt;
    return RECT { LONG(x), LONG(y), LONG(x + width), LONG(y + height) };
}

// Maps a region to the platform's kind codes: empty is NULLREGION, a single rectangle is
// SIMPLEREGION, anything else is COMPLEXREGION.
int region_kind(const Region& region)
{
    if (region.empty())
        return NULLREGION;
    return region.rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Only the four plain source operations are mapped. Every other code answers none, and callers
// refuse it as not supported. StretchBlt handles BLACKNESS and WHITENESS itself before reaching
// this.
std::optional<RasterOp> raster_op(DWORD rop)
{
    switch (rop) {
    case SRCCOPY:
        return RasterOp::Copy;
    case SRCAND:
        return RasterOp::And;
    case SRCPAINT:
        return RasterOp::Or;
    case SRCINVERT:
        return RasterOp::Xor;
    default:
        return std::nullopt;
    }
}

// A screen source has no resource number and logs 0; a memory context logs the number of the
// bitmap selected into it.
UINT resource_id_of(const DeviceContext& dc)
{
    return dc.on_screen() ? 0 : dc.state().bitmap.object->resource_id();
}

// The copy behind BitBlt, StretchBlt and the transparent copies, from a context or a bitmap.
// The source's bitmap, whose texts go with its pixels: the one a memory context holds.
const Bitmap* bitmap_of(const DeviceContext& dc)
{
    return dc.on_screen() ? nullptr : dc.state().bitmap.object.get();
}

// The texts of the copied part of `source` logged where the copy put them: on the screen they are
// the screen's text, in another bitmap they go with its pixels.
void log_copied_texts(GdiCall& call, DeviceContext& dc, const char* name, const Bitmap& source, const RECT& from, const RECT& to, bool painted)
{
    // Leaving out empty rectangles also keeps scale's divisions by the source's width and height
    // from dividing by zero.
    if (Region::is_empty(from) || Region::is_empty(to))
        return;
    // Copied in a loop of their own: the target may be the source.
    std::vector<Bitmap::Text> texts = source.texts();
    // Maps a coordinate linearly from the source rectangle to the target, in 64 bits so the
    // product cannot overflow: with source 0–100 and target 200–250, 40 becomes 200 + 40 × 50 /
    // 100 = 220.
    auto scale = [](LONG value, LONG from_origin, LONG from_size, LONG to_origin, LONG to_size) {
        return static_cast<LONG>(to_origin + (int64_t(value) - from_origin) * to_size / from_size);
    };
    // The clip is narrowed to the target, so a text counts as shown only where the copy itself
    // could write.
    Region clip = dc.clip();
    clip.intersect(to);
    for (auto& text : texts) {
        // A text that only partly overlaps the copied part is still logged whole; its rectangle is
        // mapped by the same scale, even past the target's edges.
        if (Region::is_empty(Region::intersection(text.rect, from)))
            continue;
        RECT moved { scale(text.rect.left, from.left, from.right - from.left, to.left, to.right - to.left),
            scale(text.rect.top, from.top, from.bottom - from.top, to.top, to.bottom - to.top),
            scale(text.rect.right, from.left, from.right - from.left, to.left, to.right - to.left),
            scale(text.rect.bottom, from.top, from.bottom - from.top, to.top, to.bottom - to.top) };
        // These entries carry no bitmap number, only text and colour. Each is marked painted only
        // if the copy painted something and the moved rectangle meets the clip.
        call.log(dc, { name, moved, 0, text.text, text.colour, painted && clip.intersects(moved) });
    }
}

// The checks run in order: destination handle, then negative sizes, then whether the rectangles
// can be represented. Pixels are copied and logged only after all of them pass.
BOOL blit(GdiCall& call, const char* name, HDC destination, int x, int y, int width, int height, const Surface& from,
    POINT source_origin, UINT bitmap_id, int source_x, int source_y, int source_width, int source_height, RasterOp op,
    std::optional<uint16_t> key, const Bitmap* source_bitmap)
{
    auto dc = call.dc(destination);
    if (!dc)
        return FALSE;
    if (width < 0 || height < 0 || source_width < 0 || source_height < 0) {
        // FIXME: mirrored copies (negative sizes); no program asks for them.
        call.device().write_debug(format_wide(u"%hs: mirrored copies are not supported\r\n", name));
        return GdiCall::fail(ERROR_NOT_SUPPORTED);
    }
    auto target = rect_of(x, y, width, height);
    // The source is offset by source_origin (a context's origin, or 0, 0 for a bitmap), so it is
    // already in the source surface's coordinates. The target is converted through the
    // destination's to_surface below.
    auto source = rect_of(int64_t(source_x) + source_origin.x, int64_t(source_y) + source_origin.y, source_width, source_height);
    if (!target || !source)
        return GdiCall::fail(ERROR_INVALID_PARAMETER);
    RECT on_surface = dc->to_surface(*target);
    bool painted = copy_pixels(dc->surface(), on_surface, dc->clip(), from, *source, op, key);
    // The copy is logged even when the clip hid all of it, with painted false, so the request
    // still shows in the log.
    call.log(*dc, { name, on_surface, bitmap_id, {}, 0, painted });
    if (source_bitmap)
        log_copied_texts(call, *dc, name, *source_bitmap, *source, on_surface, painted);
    return TRUE;
}

// The fill uses the whole clip. Only afterwards is the clip narrowed to the rectangle, to tell
// whether any pixel landed.
void paint_fill(GdiCall& call, DeviceContext& dc, const char* name, const RECT& logical, COLORREF colour)
{
    RECT on_surface = dc.to_surface(logical);
    Region clip = dc.clip();
    dc.surface().fill(on_surface, rgb565_of_colorref(colour), clip);
    clip.intersect(on_surface);
    call.log(dc, { name, on_surface, 0, {}, colour, !clip.empty() });
}

// A line from the pen's position to (x, y), the end point left out, as the platform draws it.
bool paint_line(DeviceContext& dc, POINT from, POINT to, const Pen& pen)
{
    Surface surface = dc.surface();
    Region clip = dc.clip();
    uint16_t colour = rgb565_of_colorref(pen.colour());
    int dx = std::abs(to.x - from.x);
    int dy = -std::abs(to.y - from.y);
    int step_x = from.x < to.x ? 1 : -1;
    int step_y = from.y < to.y ? 1 : -1;
    // The stepping follows Bresenham. From (0, 0) to (3, 1): dx 3, dy −1, error 2. The loop paints
    // (0, 0), (1, 0) and (2, 1), then stops on reaching (3, 1), which stays unpainted.
    int error = dx + dy;
    // Each point is drawn as a square as wide as the pen. Width 3 gives reach 1, covering one
    // pixel before the point to one after; width 1 is the point alone.
    int reach = pen.width() / 2;
    bool painted = false;
    POINT at = from;
    while (at.x != to.x || at.y != to.y) {
        // Only the centre of each square is tested, so painted stays false when only a square's
        // edges reach into the clip.
        painted = painted || clip.contains(at.x, at.y);
        surface.fill({ at.x - reach, at.y - reach, at.x - reach + pen.width(), at.y - reach + pen.width() }, colour, clip);
        int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            at.x += step_x;
        }
        if (twice <= dx) {
            error += dx;
            at.y += step_y;
        }
    }
    return painted;
}

} // namespace

HDC GetDC(HWND window)
{
    GdiCall call;
    // A null window gives a context on the whole screen, with origin 0, 0 and the screen's bounds
    // as its visible region.
    if (!window) {
        RECT screen = call.gdi().screen().bounds();
        auto dc = std::make_shared<DeviceContext>(call.gdi().screen(), POINT { 0, 0 }, Region(screen), call.gdi().fresh_state());
        return static_cast<HDC>(call.device().handles().insert(std::move(dc), call.process()));
    }
    // Windows have no frame here, so a window's context and its client area's are the same.
    auto target = PaintTargets::of(call.device()).paint_target(window);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The origin and visible region are taken from the window's paint target when the context is
    // made.
    auto dc = std::make_shared<DeviceContext>(call.gdi().screen(), target->origin, std::move(target->visible), call.gdi().fresh_state());
    return static_cast<HDC>(call.device().handles().insert(std::move(dc), call.process()));
}

HDC GetWindowDC(HWND window)
{
    return GetDC(window);
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint)
{
    HDC handle = nullptr;
    RECT bounds {};
    bool erase = false;
    {
        GdiCall call;
        if (!paint) {
            // begin_paint is not called here, so the window stays invalid; the error still tells
            // whether the window exists.
            SetLastError(PaintTargets::of(call.device()).paint_target(window) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // Painting covers what was invalid, and only where the window shows; the window is valid
        // now.
        auto target = PaintTargets::of(call.device()).begin_paint(window);
        if (!target) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        Region invalid = std::move(target->update);
        // The update region is in window coordinates. Adding the origin puts it in the screen
        // coordinates of the visible region before the two are intersected.
        invalid.offset(target->origin.x, target->origin.y);
        invalid.intersect(target->visible);
        bounds = target->update_bounds;
        erase = target->erase;
        auto dc = std::make_shared<DeviceContext>(call.gdi().screen(), target->origin, std::move(invalid), call.gdi().fresh_state());
        handle = static_cast<HDC>(call.device().handles().insert(std::move(dc), call.process()));
    }
    *paint = {};
    // The PAINTSTRUCT is filled only after the GdiCall block has ended. fErase comes out TRUE when
    // WM_ERASEBKGND answers 0, that is, when the handler did not erase.
    paint->hdc = handle;
    paint->rcPaint = bounds;
    // Sent without the drawing lock: the window's handler draws with the context.
    if (erase)
        paint->fErase = SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(handle), 0) == 0;
    return handle;
}

// Releasing the context is all that is left to do; BeginPaint has already made the window valid.
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    if (!paint)
        return FALSE;
    return ReleaseDC(window, paint->hdc) ? TRUE : FALSE;
}

// The window argument is ignored. Only screen contexts are closed here: a memory context answers 0
// and stays open until DeleteDC.
int ReleaseDC(HWND, HDC handle)
{
    GdiCall call;
    auto dc = call.dc(handle);
    if (!dc || !dc->on_screen())
        return 0;
    call.device().handles().close(handle, call.process());
    return 1;
}

HDC CreateCompatibleDC(HDC like)
{
    GdiCall call;
    // `like` is only checked when given. The new memory context is the same whatever `like` is,
    // and null is accepted.
    if (like && !call.dc(like))
        return nullptr;
    auto dc = std::make_shared<DeviceContext>(call.gdi().fresh_state());
    return static_cast<HDC>(call.device().handles().insert(std::move(dc), call.process()));
}

BOOL DeleteDC(HDC handle)
{
    GdiCall call;
    // Any context can be deleted here, screen contexts included.
    if (!call.dc(handle))
        return FALSE;
    call.device().handles().close(handle, call.process());
    return TRUE;
}

// Answers 0 for a bad handle, and otherwise the new nesting level from dc->save().
int SaveDC(HDC handle)
{
    GdiCall call;
    auto dc = call.dc(handle);
    return dc ? dc->save() : 0;
}

BOOL RestoreDC(HDC handle, int saved)
{
    GdiCall call;
    auto dc = call.dc(handle);
    if (!dc)
        return FALSE;
    if (!dc->restore(saved))
        return GdiCall::fail(ERROR_INVALID_PARAMETER);
    return TRUE;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object_handle)
{
    GdiCall call;
    auto dc = call.dc(handle);
    if (!dc)
        return nullptr;
    auto object = call.object<GdiObject>(object_handle);
    if (!object)
        return nullptr;
    auto& state = dc->state();
    // The handle is stored as the caller passed it, stock or not, so the next SelectObject can
    // hand it back. The shared pointer keeps the object alive after DeleteObject closes the
    // handle.
    auto swap = [&](auto& selected, auto new_object) -> HGDIOBJ {
        HGDIOBJ previous = selected.handle;
        selected = { std::move(new_object), object_handle };
        return previous;
    };
    switch (object->type()) {
    case GdiObject::Type::Bitmap:
        // A screen context paints on the frame buffer, so it takes no bitmap.
        if (dc->on_screen()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        return swap(state.bitmap, std::static_pointer_cast<Bitmap>(object));
    case GdiObject::Type::Font:
        return swap(state.font, std::static_pointer_cast<Font>(object));
    case GdiObject::Type::Brush:
        return swap(state.brush, std::static_pointer_cast<Brush>(object));
    case GdiObject::Type::Pen:
        return swap(state.pen, std::static_pointer_cast<Pen>(object));
    case GdiObject::Type::Region: {
        // Selecting a region sets the clip region and answers its kind, as SelectClipRgn does.
        Region clip = std::static_pointer_cast<RegionObject>(object)->region();
        // The region object is in the context's coordinates, while the clip is kept in surface
        // coordinates; hence the offset by the origin.
        clip.offset(dc->origin().x, dc->origin().y);
        state.clip = std::move(clip);
        // The kind is that of the resulting paint region, clip and visible region together. It
        // travels inside the handle value, and SelectClipRgn casts it back to an int.
        return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(region_kind(dc->clip())));
    }
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ handle)
{
    GdiCall call;
    // Stock handles succeed and nothing is closed.
    if (call.gdi().is_stock(handle))
        return TRUE;
    if (!call.object<GdiObject>(handle))
        return FALSE;
    // A context that has the object selected keeps it until it selects another or is deleted.
    call.device().handles().close(handle, call.process());
    return TRUE;
}

HGDIOBJ GetStockObject(int index)
{
    GdiCall call;
    // The default bitmap's slot is refused here, along with any other index outside these.
    bool handed_out = (index >= WHITE_BRUSH && index <= NULL_PEN) || index == SYSTEM_FONT;
    if (!handed_out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Called only for its side effect: for SYSTEM_FONT it opens the faces and fills the slot
    // before the handle is handed out.
    call.gdi().stock_object(index);
    return call.gdi().stock_handle(index);
}

int GetObject(HGDIOBJ handle, int size, LPVOID buffer)
{
    GdiCall call;
    auto object = call.object<GdiObject>(handle);
    if (!object)
        return 0;
    auto answer = [&](const auto& value) -> int {
        int needed = static_cast<int>(sizeof(value));
        // With a null buffer the call answers the size needed, such as sizeof(BITMAP) for a
        // bitmap. With a buffer too small it fails and writes nothing.
        if (!buffer)
            return needed;
        if (size < needed) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(buffer, &value, sizeof(value));
        return needed;
    };
    switch (object->type()) {
    case GdiObject::Type::Bitmap: {
        auto& bitmap = static_cast<Bitmap&>(*object);
        BITMAP info {};
        info.bmWidth = bitmap.width();
        info.bmHeight = bitmap.height();
        info.bmWidthBytes = bitmap.width_bytes();
        info.bmPlanes = 1;
        info.bmBitsPixel = static_cast<WORD>(bitmap.bits_per_pixel());
        // Only a DIB exposes its pixel memory; a compatible bitmap reports none.
        info.bmBits = bitmap.is_dib() ? bitmap.bits() : nullptr;
        return answer(info);
    }
    case GdiObject::Type::Font:
        // A font answers the LOGFONT it was created from, not the style that serves it.
        return answer(static_cast<Font&>(*object).logical());
    case GdiObject::Type::Brush:
    case GdiObject::Type::Pen:
    case GdiObject::Type::Region:
        break;
    }
    // FIXME: the descriptions of brushes, pens and regions; no program reads them back.
    call.device().write_debug(u"GetObject: only bitmaps and fonts are described\r\n");
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
}

HBITMAP CreateCompatibleBitmap(HDC like, int width, int height)
{
    GdiCall call;
    if (!call.dc(like))
        return nullptr;
    if (width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The pixel count is formed in 64 bits: 100000 × 100000 is 10^10, well past 32 bits, and it is
    // refused as out of memory rather than wrapping.
    if (int64_t(width) * height > Bitmap::largest_pixels) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // An empty size gives the one-pixel default bitmap, as on the device.
    if (width == 0 || height == 0)
        return static_cast<HBITMAP>(call.gdi().stock_handle(Gdi::default_bitmap));
    return static_cast<HBITMAP>(call.insert(Bitmap::create_compatible(width, height)));
}

HBITMAP CreateDIBSection(HDC like, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    GdiCall call;
    // *bits is cleared first, so every failure below leaves it null.
    if (bits)
        *bits = nullptr;
    if (like && !call.dc(like))
        return nullptr;
    if (section) {
        // FIXME: DIB sections in a file mapping; no program makes one.
        call.device().write_debug(u"CreateDIBSection: sections in a file mapping are not supported\r\n");
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& header = info->bmiHeader;
    LONG width = header.biWidth;
    // A negative biHeight marks a top-down DIB. The magnitude is taken in 64 bits so the most
    // negative LONG cannot overflow. header.biHeight > 0 then tells create_dib that the rows run
    // bottom-up.
    int64_t height = std::abs(int64_t(header.biHeight));
    if (width <= 0 || height == 0 || header.biPlanes != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // width is a positive LONG, so the product with the 64-bit height is formed in 64 bits.
    if (width * height > Bitmap::largest_pixels) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    bool format_known = false;
    if (header.biBitCount == 24 && header.biCompression == BI_RGB)
        format_known = true;
    if (header.biBitCount == 16 && header.biCompression == BI_BITFIELDS) {
        DWORD masks[3];
        // With BI_BITFIELDS the three colour masks follow the header, biSize bytes in, and only
        // the RGB565 masks are accepted.
        std::memcpy(masks, reinterpret_cast<const uint8_t*>(info) + header.biSize, sizeof(masks));
        format_known = masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F;
    }
    if (!format_known) {
        // FIXME: other DIB formats (palettes, 5-5-5, 32 bits); the programs use RGB565 and 24 bits.
        call.device().write_debug(format_wide(u"CreateDIBSection: %u bits with compression %u are not supported\r\n",
            unsigned(header.biBitCount), unsigned(header.biCompression)));
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto bitmap = Bitmap::create_dib(width, static_cast<int>(height), header.biBitCount, header.biHeight > 0);
    // The caller gets the bitmap's own pixel memory, the same pointer GetObject reports as bmBits.
    if (bits)
        *bits = bitmap->bits();
    return static_cast<HBITMAP>(call.insert(std::move(bitmap)));
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    GdiCall call;
    // The top byte of the COLORREF is masked off, so only red, green and blue make up the brush's
    // colour.
    return static_cast<HBRUSH>(call.insert(std::make_shared<Brush>(colour & 0x00FFFFFF)));
}

HPEN CreatePen(int style, int width, COLORREF colour)
{
    GdiCall call;
    if (style != PS_SOLID && style != PS_NULL) {
        // FIXME: dashed and dotted pens; the programs draw solid lines only.
        call.device().write_debug(format_wide(u"CreatePen: style %d is not supported\r\n", style));
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // PS_NULL makes a null pen, which LineTo skips and Rectangle treats as having no outline; the
    // width is kept as given.
    return static_cast<HPEN>(call.insert(std::make_shared<Pen>(style == PS_NULL, width, colour & 0x00FFFFFF)));
}

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    GdiCall call;
    // The corners are put in order, so (10, 20, 0, 5) makes the rectangle (0, 5, 10, 20).
    RECT rect { std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom) };
    return static_cast<HRGN>(call.insert(std::make_shared<RegionObject>(Region(rect))));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

int CombineRgn(HRGN destination, HRGN first, HRGN second, int mode)
{
    GdiCall call;
    auto target = call.object<RegionObject>(destination);
    auto a = call.object<RegionObject>(first);
    // With RGN_COPY the second handle is never looked up, so it may be null.
    auto b = mode == RGN_COPY ? a : call.object<RegionObject>(second);
    if (!target || !a || !b)
        return RGN_ERROR;
    // The result is built in a copy, so the destination may also be one of the sources; it changes
    // only once the mode has been accepted.
    Region result = a->region();
    switch (mode) {
    case RGN_AND:
        result.intersect(b->region());
        break;
    case RGN_OR:
        result.unite(b->region());
        break;
    // XOR is built as (b − a) united with (a − b).
    case RGN_XOR: {
        Region other = b->region();
        other.subtract(a->region());
        result.subtract(b->region());
        result.unite(other);
        break;
    }
    case RGN_DIFF:
        result.subtract(b->region());
        break;
    case RGN_COPY:
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return RGN_ERROR;
    }
    target->region() = std::move(result);
    return region_kind(target->region());
}

int SetWindowRgn(HWND hwnd, HRGN handle, BOOL redraw)
{
    // A null handle passes no region to the window system, which removes the window's region.
    std::optional<Region> region;
    if (handle) {
        // The region is copied out and the GdiCall ends with this block, before the window system
        // is called.
        GdiCall call;
        auto object = call.object<RegionObject>(handle);
        if (!object)
            return 0;
        region = object->region();
    }
    if (!PaintTargets::of(Device::current()).set_window_region(hwnd, std::move(region), redraw)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The window system owns the region now.
    if (handle)
        DeleteObject(handle);
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN handle)
{
    // The window's region is read before the GdiCall starts. RGN_ERROR covers both a window
    // without a region and a bad region handle.
    auto region = PaintTargets::of(Device::current()).window_region(hwnd);
    GdiCall call;
    auto target = call.object<RegionObject>(handle);
    if (!region || !target)
        return RGN_ERROR;
    target->region() = *region;
    return region_kind(*region);
}

int SelectClipRgn(HDC handle, HRGN region)
{
    // A region goes through SelectObject, whose handle-shaped answer carries the region kind.
    if (region)
        return static_cast<int>(reinterpret_cast<uintptr_t>(SelectObject(handle, region)));
    GdiCall call;
    auto dc = call.dc(handle);
    if (!dc)
        return RGN_ERROR;
    // A null region drops the program's clip and leaves the visible region.
    dc->state().clip.reset();
    return region_kind(dc->clip());
}

namespace {

// Narrows a context's clip region by a rectangle in its own coordinates: keeps only what lies in
// it, or cuts it out.
int narrow_clip(HDC handle, const RECT& rect, bool keep_inside)
{
    GdiCall call;
    auto dc = call.dc(handle);
    if (!dc)
        return RGN_ERROR;
    auto& clip = dc->state().clip;
    // A context with no clip of its own paints the whole visible region, so narrowing starts from
    // a copy of it.
    if (!clip)
        clip = dc->visible();
    // The rectangle is given in the context's coordinates and is moved into surface coordinates,
    // where the clip lives.
    if (keep_inside)
        clip->intersect(dc->to_surface(rect));
    else
        clip->subtract(dc->to_surface(rect));
    return region_kind(dc->clip());
}

} // namespace

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom)
{
    return narrow_clip(handle, RECT { left, top, right, bottom }, true);
}

int ExcludeClipRect(HDC handle, int left, int top, int right, int bottom)
{
    return narrow_clip(handle, RECT { left, top, right, bottom }, false);
}

int GetClipBox(HDC handle, LPRECT box)
{
    GdiCall call;
    auto dc = call.dc(handle);
    if (!dc || !box)
        return RGN_ERROR;
    Region clip = dc->clip();
    // Taking the origin off gives the box in the context's coordinates: clip (110, 60)–(210, 160)
    // with origin (100, 50) gives (10, 10)–(110, 110).
    clip.offset(-dc->origin().x, -dc->origin().y);
    *box = clip.bounds();
    return region_kind(clip);
}

BOOL RectVisible(HDC handle, const RECT* rect)
{
    GdiCall call;
    auto dc = call.dc(handle);
    if (!dc || !rect)
        return FALSE;
    // TRUE when any part of the rectangle lies in the current paint region.
    return dc->clip().intersects(dc->to_surface(*rect));
}

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x, int source_y, DWORD rop)
{
    // A BitBlt is a stretch with equal sizes, which StretchBlt logs under the name "BitBlt".
    return StretchBlt(destination, x, y, width, height, source, source_x, source_y, width, height, rop);
}

BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x, int source_y,
    int source_width, int source_height, DWORD rop)
{
    GdiCall call;
    const char* name = width == source_width && height == source_height ? "BitBlt" : "StretchBlt";
    // These two fill without reading a source, so the source handle is not checked for them.
    if (rop == BLACKNESS || rop == WHITENESS) {
        auto dc = call.dc(destination);
        auto rect = rect_of(x, y, width, height);
        // A bad destination answers FALSE; a rectangle that cannot be represented fails as an
        // invalid parameter.
        if (!dc || !rect)
            return dc ? GdiCall::fail(ERROR_INVALID_PARAMETER) : FALSE;
        paint_fill(call, *dc, name, *rect, rop == BLACKNESS ? RGB(0, 0, 0) : RGB(255, 255, 255));
        return TRUE;
    }
    auto op = raster_op(rop);
    if (!op) {
        // FIXME: raster operations with a pattern or a negated source; no program names one.
        call.device().write_debug(format_wide(u"%hs: raster operation 0x%08X is not supported\r\n", name, unsigned(rop)));
        return GdiCall::fail(ERROR_NOT_SUPPORTED);
    }
    auto from = call.dc(source);
    if (!from)
        return FALSE;
    return blit(call, name, destination, x, y, width, height, from->surface(), from->origin(), resource_id_of(*from),
        source_x, source_y, source_width, source_height, *op, std::nullopt, bitmap_of(*from));
}

BOOL TransparentImage(HDC destination, int x, int y, int width, int height, HANDLE source, int source_x, int source_y,
    int source_width, int source_height, COLORREF key)
{
    GdiCall call;
    // The key is compared in the screen's format, so every colour that becomes the same RGB565
    // value is see-through.
    uint16_t key_565 = rgb565_of_colorref(key);
    // The source may be a context or a bitmap. It is resolved without a type, and its actual type
    // chooses the path.
    auto object = call.device().handles().resolve(source, call.process());
    if (auto from = std::dynamic_pointer_cast<DeviceContext>(object)) {
        return blit(call, "TransparentImage", destination, x, y, width, height, from->surface(), from->origin(),
            resource_id_of(*from), source_x, source_y, source_width, source_height, RasterOp::Copy, key_565, bitmap_of(*from));
    }
    if (auto bitmap = std::dynamic_pointer_cast<Bitmap>(object)) {
        // A bitmap has no origin, so the source coordinates are in its own pixels.
        return blit(call, "TransparentImage", destination, x, y, width, height, bitmap->surface(), POINT { 0, 0 },
            bitmap->resource_id(), source_x, source_y, source_width, source_height, RasterOp::Copy, key_565, bitmap.get());
    }
    return GdiCall::fail(ERROR_INVALID_HANDLE);
}

BOOL TransparentBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x, int source_y,
    int source_width, int source_height, UINT key)
{
    GdiCall call;
    auto from = call.dc(source);
    if (!from)
        return FALSE;
    // The UINT key is read as a COLORREF and reduced to RGB565, like TransparentImage's.
    return blit(call, "TransparentBlt", destination, x, y, width, height, from->surface(), from->origin(),
        resource_id_of(*from), source_x, source_y, source_width, source_height, RasterOp::Copy, rgb565_of_colorref(key), bitmap_of(*from));
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brush_handle)
{
    GdiCall call;
    auto dc = call.dc(handle);
    if (!dc)
        return 0;
    auto brush = call.object<Brush>(brush_handle);
    // A bad brush is an invalid handle. A null rectangle with a good brush is an invalid
    // parameter.
    if (!brush || !rect)
        return GdiCall::fail(brush ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    // A hollow brush succeeds without painting or logging.
    if (!brush->is_hollow())
        paint_fill(call, *dc, "FillRect", *rect, brush->colour());
    return 1;
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom)
{
    GdiCall call;
    auto dc = call.dc(handle);
    if (!dc)
        return FALSE;
    auto& state = dc->state();
    const Pen& pen = *state.pen.object;
    const Brush& brush = *state.brush.object;
    RECT outer { std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom) };
    // Without a pen, (0, 0, 10, 10) fills (0, 0, 9, 9).
    if (pen.is_null()) {
        // Without an outline the filled area is one pixel smaller, as on the device.
        outer.right -= 1;
        outer.bottom -= 1;
        if (!brush.is_hollow())
            paint_fill(call, *dc, "Rectangle", outer, brush.colour());
        return TRUE;
    }
    int thickness = pen.width();
    // With a pen of width 2, (0, 0, 10, 10) gives inner (2, 2, 8, 8). The brush fills the inner
    // rectangle, and the frame (outer minus inner) takes the pen colour.
    RECT inner { outer.left + thickness, outer.top + thickness, outer.right - thickness, outer.bottom - thickness };
    Surface surface = dc->surface();
    Region clip = dc->clip();
    if (!brush.is_hollow() && !Region::is_empty(inner))
        surface.fill(dc->to_surface(inner), rgb565_of_colorref(brush.colour()), clip);
    Region frame(dc->to_surface(outer));
    frame.subtract(dc->to_surface(inner));
    for (auto& piece : frame.rects())
        surface.fill(piece, rgb565_of_colorref(pen.colour()), clip);
    Region painted = clip;
    painted.intersect(dc->to_surface(outer));
    // One entry covers the whole shape, at the outer rectangle and in the pen colour.
    call.log(*dc, { "Rectangle", dc->to_surface(outer), 0, {}, pen.colour(), !painted.empty() });
    return TRUE;
}

BOOL MoveToEx(HDC handle, int x, int y, LPPOINT previous)
{
    GdiCall call;
    auto dc = call.dc(handle);
    if (!dc)
        return FALSE;
    if (previous)
        *previous = dc->state().position;
    // The position is kept in the context's own coordinates without a range check; nothing is
    // drawn or logged.
    dc->state().position = { x, y };
    return TRUE;
}

BOOL LineTo(HDC handle, int x, int y)
{
    GdiCall call;
    auto dc = call.dc(handle);
    if (!dc)
        return FALSE;
    if (!in_range(x) || !in_range(y))
        return GdiCall::fail(ERROR_INVALID_PARAMETER);
    auto& state = dc->state();
    // The start is converted before the position moves. The position then moves to (x, y) even
    // when a null pen draws nothing.
    POINT from = dc->to_surface(state.position);
    POINT to = dc->to_surface(POINT { x, y });
    state.position = { x, y };
    if (state.pen.object->is_null())
        return TRUE;
    bool painted = paint_line(*dc, from, to, *state.pen.object);
    // The end point is not drawn but lies inside span, whose right and bottom are one past the
    // farther corner.
    RECT span { std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1, std::max(from.y, to.y) + 1 };
    call.log(*dc, { "LineTo", span, 0, {}, state.pen.object->colour(), painted });
    return TRUE;
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF colour)
{
    GdiCall call;
    auto dc = call.dc(handle);
    if (!dc)
        return CLR_INVALID;
    POINT at = dc->to_surface(POINT { x, y });
    // Outside the paint region nothing is written and CLR_INVALID is returned. Otherwise the
    // answer is the colour as stored, after the round trip through RGB565.
    if (!dc->clip().contains(at.x, at.y))
        return CLR_INVALID;
    uint16_t value = rgb565_of_colorref(colour);
    dc->surface().set(at.x, at.y, value);
    return colorref_of_565(value);
}

COLORREF GetPixel(HDC handle, int x, int y)
{
    GdiCall call;
    auto dc = call.dc(handle);
    if (!dc)
        return CLR_INVALID;
    POINT at = dc->to_surface(POINT { x, y });
    // Reading is clipped the same way, so a pixel outside the region answers CLR_INVALID even
    // though the surface holds it.
    if (!dc->clip().contains(at.x, at.y))
        return CLR_INVALID;
    return colorref_of_565(dc->surface().get(at.x, at.y));
}

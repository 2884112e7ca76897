/*
 * Takes a snapshot of the simulated phones and paints it as a three-line strip of 8-bit RGB
 * pixels. bluetooth_strip_view copies each phone's identity and world state (range, signal,
 * battery, call) into plain values, and skips phones whose world is gone. BluetoothStrip::paint
 * draws that view with a Painter clipped to the strip's rows: the radio and link first, then the
 * phones, then the calls. window_picture enlarges the shown 16-bit screen by window_scale and
 * paints the strip under it, while strip_picture paints the strip alone from row 0. Every pixel
 * the Painter writes is blended by a coverage: fills use full coverage and glyphs use their own.
 */
#include "sim/BluetoothStrip.h"

#include "libraries/zolmanager/HandsetSessions.h"
#include "platform/drivers/FrameBuffer.h"
#include "platform/gdi/Colour.h"
#include "platform/gdi/VideoPlane.h"
#include "platform/include/gdi/GdiApi.h"
#include "platform/kernel/Device.h"
#include "world/phones/SimulatedPhones.h"

#include <algorithm>

namespace kivo {

namespace {

struct Rgb {
    uint8_t red, green, blue;
};

constexpr Rgb background { 16, 40, 72 };
constexpr Rgb separator { 160, 184, 208 };
constexpr Rgb text_colour { 255, 255, 255 };
constexpr Rgb dim { 128, 140, 156 };
constexpr Rgb empty_bar { 56, 80, 112 };
constexpr Rgb radio_blue { 40, 128, 232 };
constexpr Rgb in_range_green { 48, 176, 72 };
constexpr Rgb ringing_amber { 255, 176, 32 };
constexpr Rgb low_amber { 255, 176, 32 };
constexpr Rgb active_green { 48, 176, 72 };
constexpr Rgb outgoing_blue { 48, 96, 152 };
constexpr Rgb current_frame { 255, 176, 32 };
constexpr Rgb obex_violet { 136, 84, 208 };

// Drawing in one picture, clipped to its rows from top to bottom.
class Painter {
public:
    // The rows are clamped to row 0 and to the picture's height once, here. Each drawing call then
    // clips rows against this range and columns against the width.
    Painter(RgbPicture& picture, FontEngine& fonts, int top, int bottom)
        : m_picture(picture)
        , m_fonts(fonts)
        , m_top(std::max(top, 0))
        , m_bottom(std::min(bottom, picture.height))
    {
    }

    // The rectangle is half-open, so fill(0, 0, 4, 2) paints 4×2 pixels. A rectangle partly or
    // wholly outside the clip is cut down, or paints nothing.
    void fill(int left, int top, int right, int bottom, Rgb colour)
    {
        for (int y = std::max(top, m_top); y < std::min(bottom, m_bottom); ++y) {
            for (int x = std::max(left, 0); x < std::min(right, m_picture.width); ++x)
                put(x, y, colour, 255);
        }
    }

    // The one-pixel outline lies inside the half-open rectangle, so its bottom and right edges
    // fall on rows bottom − 1 and columns right − 1.
    void frame(int left, int top, int right, int bottom, Rgb colour)
    {
        fill(left, top, right, top + 1, colour);
        fill(left, bottom - 1, right, bottom, colour);
        fill(left, top, left + 1, bottom, colour);
        fill(right - 1, top, right, bottom, colour);
    }

    // Text with its baseline at y; answers the x where it ends.
    int text(int x, int baseline, std::u16string_view text, Rgb colour, int em, bool bold = false)
    {
        auto style = font(em, bold);
        for (char32_t character : code_points(text)) {
            const Glyph& glyph = m_fonts.glyph(style, character);
            // Each glyph's coverage bitmap sits glyph.top rows above the baseline and glyph.left
            // columns right of the pen. Pixels outside the clip are skipped, but the pen still
            // moves on.
            for (int row = 0; row < glyph.rows; ++row) {
                int y = baseline - glyph.top + row;
                for (int column = 0; column < glyph.width; ++column) {
                    int px = x + glyph.left + column;
                    if (y >= m_top && y < m_bottom && px >= 0 && px < m_picture.width)
                        put(px, y, colour, glyph.coverage[size_t(row) * size_t(glyph.width) + size_t(column)]);
                }
            }
            // Off-picture glyphs still advance the pen, so the returned x reflects the whole
            // string even when part of it was clipped.
            x += glyph.advance;
        }
        return x;
    }

    // Measures from the font's advances alone, without drawing. paint uses it to right-align the
    // key list against the margin.
    int text_width(std::u16string_view text, int em, bool bold = false)
    {
        auto style = font(em, bold);
        int width = 0;
        for (char32_t character : code_points(text))
            width += m_fonts.advance(style, character);
        return width;
    }

    // A word on a coloured plate; answers the x where the plate ends.
    int plate(int x, int baseline, std::u16string_view word, Rgb plate_colour, int em)
    {
        // Adds 12 pixels of padding, 6 on each side of the bold word. The plate runs from em above
        // the baseline to em / 3 below it, so for em 14 it covers rows baseline − 14 up to
        // baseline + 4.
        int width = text_width(word, em, true) + 12;
        fill(x, baseline - em, x + width, baseline + em / 3 + 1, plate_colour);
        text(x + 6, baseline, word, text_colour, em, true);
        return x + width;
    }

    // Five bars rising to the right, as many lit as the level.
    int signal_bars(int x, int baseline, int level, Rgb lit)
    {
        // Bar n is 4 + 3n pixels high and 3 wide, on a 5-pixel pitch; for example, bar 0 is 4 high
        // and bar 2 is 10. Bars with an index below level take the lit colour, so level 0 lights
        // none.
        for (int bar = 0; bar < phone_max_bars; ++bar) {
            int height = 4 + bar * 3;
            fill(x + bar * 5, baseline - height, x + bar * 5 + 3, baseline, bar < level ? lit : empty_bar);
        }
        return x + phone_max_bars * 5;
    }

    // A battery of five cells, as many full as the level.
    int battery(int x, int baseline, int level, Rgb lit)
    {
        // The body is a 30×14 outline, and a 2-pixel nub sits on its right at mid height.
        frame(x, baseline - 14, x + 30, baseline, separator);
        fill(x + 30, baseline - 10, x + 32, baseline - 4, separator);
        // Cells step by 5 pixels from x + 2. Cell 0 spans x + 2 to x + 6 (4 wide), and later cells
        // start one pixel further in, so cell 1 spans x + 8 to x + 11 (3 wide) with a 2-pixel gap.
        for (int cell = 0; cell < phone_max_bars; ++cell)
            fill(x + 2 + cell * 5 + (cell > 0 ? 1 : 0), baseline - 12, x + 6 + cell * 5, baseline - 2, cell < level ? lit : empty_bar);
        return x + 32;
    }

private:
    // In the LOGFONT convention a negative lfHeight asks for a character height of em pixels. The
    // engine's style_for turns that request into a style.
    FontStyle font(int em, bool bold)
    {
        LOGFONT logical {};
        logical.lfHeight = -em;
        logical.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        return m_fonts.style_for(logical);
    }

    // Blends the colour over the pixel with coverage out of 255, rounding to nearest: 255 replaces
    // the pixel and 0 leaves it. For example, under 0, over 255 and coverage 128 give (32640 +
    // 127) / 255 = 128. There is no bounds check here; each caller clips first.
    void put(int x, int y, Rgb colour, int coverage)
    {
        uint8_t* pixel = &m_picture.bytes[(size_t(y) * size_t(m_picture.width) + size_t(x)) * 3];
        auto mix = [coverage](uint8_t under, uint8_t over) {
            return static_cast<uint8_t>((under * (255 - coverage) + over * coverage + 127) / 255);
        };
        pixel[0] = mix(pixel[0], colour.red);
        pixel[1] = mix(pixel[1], colour.green);
        pixel[2] = mix(pixel[2], colour.blue);
    }

    RgbPicture& m_picture;
    FontEngine& m_fonts;
    int m_top;
    int m_bottom;
};

// Idle gets an empty word; paint skips idle phones, so it never draws one.
std::u16string call_word(CallState state)
{
    switch (state) {
    case CallState::Incoming:
        return u"RINGING";
    case CallState::Active:
        return u"IN CALL";
    case CallState::Outgoing:
        return u"DIALLING";
    case CallState::Idle:
        break;
    }
    return u"";
}

// The default covers Outgoing, and Idle too.
Rgb call_colour(CallState state)
{
    switch (state) {
    case CallState::Incoming:
        return ringing_amber;
    case CallState::Active:
        return active_green;
    default:
        return outgoing_blue;
    }
}

} // namespace

// The connected and current phones come back as addresses. Each listed phone is flagged by
// comparing its own address with them.
BluetoothStripView bluetooth_strip_view(const SimulatedPhones& phones, std::u16string module)
{
    BluetoothStripView view;
    view.radio_on = phones.radio_power();
    view.link_mode = phones.link_mode();
    view.module = std::move(module);
    auto connected = phones.connected_phone();
    auto current = phones.current_phone();
    for (auto& data : phones.phones()) {
        auto address = data.identity.address;
        auto world = phones.world_of(address);
        if (!world)
            continue; // removed meanwhile
        // Aggregate initialisation in BluetoothStripView::Phone's member order. Reordering its
        // fields would silently swap same-typed values, such as the bools or the two ints.
        view.phones.push_back({ data.identity.name, data.paired, world->in_range, world->signal, world->battery,
            connected == address, current == address, world->call.state, world->call.number, world->call.name });
    }
    return view;
}

// Without a session holder the module stays empty, and paint then shows "no module".
BluetoothStripView bluetooth_strip_view(Device& device)
{
    auto session = device.component<HandsetSessions>().holder();
    return bluetooth_strip_view(device.let_in<BluetoothPeers, SimulatedPhones>(), session ? session->handset_module() : std::u16string());
}

// The strip builds its font engine once from the installed font files, and every paint reuses it.
BluetoothStrip::BluetoothStrip()
    : m_fonts(FontEngine::installed_files())
{
}

void BluetoothStrip::paint(const BluetoothStripView& view, RgbPicture& picture, int top)
{
    constexpr int em = 17;
    constexpr int small = 14;
    constexpr int margin = 12;
    // The clip ends at top + height, so the strip never paints over the screen rows above it in
    // window_picture.
    Painter paint(picture, m_fonts, top, top + height);
    // The background goes first, then a 2-pixel separator across the strip's top edge.
    paint.fill(0, top, picture.width, top + height, background);
    paint.fill(0, top, picture.width, top + 2, separator);

    // The device's radio and its link.
    int line = top + 27;
    // Each item starts at the x the previous call returned, plus a gap, so a line flows left to
    // right. Nothing wraps, and anything past the width is clipped away.
    int x = paint.text(margin, line, u"Bluetooth", text_colour, em, true) + 8;
    x = paint.plate(x, line, view.radio_on ? u"ON" : u"OFF", view.radio_on ? radio_blue : empty_bar, small) + 16;
    // Only the first phone flagged as connected is named.
    auto linked = std::find_if(view.phones.begin(), view.phones.end(), [](auto& phone) { return phone.connected; });
    if (linked != view.phones.end()) {
        x = paint.text(paint.text(x, line, u"Connected to ", text_colour, em), line, linked->name, text_colour, em, true) + 12;
        // The link's mode, and the handset module that drives the phone.
        if (view.link_mode)
            x = paint.plate(x, line, *view.link_mode == LinkMode::Obex ? u"OBEX" : u"AT", *view.link_mode == LinkMode::Obex ? obex_violet : radio_blue, small) + 8;
        // The module is drawn whether or not a link mode is known.
        paint.text(x, line, view.module.empty() ? u"no module" : view.module, view.module.empty() ? dim : text_colour, small);
    } else {
        paint.text(x, line, u"No phone connected", dim, em);
    }
    std::u16string keys = u"F6 ring   F7 answer   F8 hang up   F9 SMS   F10 range";
    paint.text(picture.width - margin - paint.text_width(keys, small), line, keys, separator, small);

    // The phones around the device.
    line = top + 58;
    // With no phones the loop below draws nothing, so only "No phones" appears.
    x = margin;
    if (view.phones.empty())
        paint.text(x, line, u"No phones", dim, em);
    for (auto& phone : view.phones) {
        // The item's start is kept so the current phone's frame can surround everything drawn for
        // it.
        int start = x;
        Rgb shade = phone.in_range ? text_colour : dim;
        paint.fill(x, line - 11, x + 8, line - 3, phone.in_range ? in_range_green : empty_bar);
        // The connected phone's name is drawn in bold.
        x = paint.text(x + 14, line, phone.name, shade, em, phone.connected) + 8;
        if (phone.in_range) {
            x = paint.signal_bars(x, line, phone.signal, separator) + 8;
            // A battery about to run out stands out.
            x = paint.battery(x, line, phone.battery, phone.battery <= 1 ? low_amber : in_range_green) + 6;
        } else {
            x = paint.text(x, line, u"out of range", dim, small) + 6;
        }
        if (!phone.paired)
            x = paint.text(x, line, u"not paired", dim, small) + 6;
        // The phone the keys act on is framed.
        if (phone.current)
            paint.frame(start - 5, line - 20, x + 1, line + 7, current_frame);
        // A 24-pixel gap separates phones; the frame above reaches only x + 1, so it stays clear
        // of the next phone.
        x += 24;
    }

    // The calls under way.
    line = top + 89;
    // With no call under way, x stays at the margin, so "No call" starts there.
    x = margin;
    bool any_call = false;
    for (auto& phone : view.phones) {
        if (phone.call == CallState::Idle)
            continue;
        any_call = true;
        // Only non-idle phones reach here, so call_word never yields its empty word.
        x = paint.plate(x, line, call_word(phone.call), call_colour(phone.call), small) + 10;
        x = paint.text(x, line, phone.number, text_colour, em, true) + 8;
        if (!phone.caller.empty())
            x = paint.text(x, line, phone.caller, text_colour, em) + 8;
        // The wide 28-pixel gap keeps one call's phone name apart from the next call's plate.
        x = paint.text(x, line, u"on " + phone.name, dim, small) + 28;
    }
    if (!any_call)
        paint.text(x, line, u"No call", dim, em);
}

// Enlarges by nearest neighbour: each window pixel reads the screen pixel at (x / window_scale, y
// / window_scale). With window_scale 2, window pixels (0..1, 0..1) all read screen pixel 0.
RgbPicture window_picture(Device& device, BluetoothStrip& strip)
{
    RgbPicture picture(FrameBuffer::width * window_scale, FrameBuffer::height * window_scale + BluetoothStrip::height);
    std::vector<uint16_t> screen(FrameBuffer::visible_pixels);
    device.component<VideoPlane>().copy_shown_screen(screen);
    for (int y = 0; y < FrameBuffer::height * window_scale; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            uint16_t pixel = screen[size_t(y / window_scale) * FrameBuffer::width + size_t(x / window_scale)];
            uint8_t* out = &picture.bytes[(size_t(y) * size_t(picture.width) + size_t(x)) * 3];
            out[0] = red_of(pixel);
            out[1] = green_of(pixel);
            out[2] = blue_of(pixel);
        }
    }
    // The strip starts on the first row under the enlarged screen, which the picture's extra
    // BluetoothStrip::height rows hold.
    strip.paint(bluetooth_strip_view(device), picture, FrameBuffer::height * window_scale);
    return picture;
}

RgbPicture strip_picture(Device& device, BluetoothStrip& strip)
{
    // The picture matches the window's width, so the strip's layout and right-aligned keys come
    // out as they do in the window.
    RgbPicture picture(FrameBuffer::width * window_scale, BluetoothStrip::height);
    strip.paint(bluetooth_strip_view(device), picture, 0);
    return picture;
}

} // namespace kivo

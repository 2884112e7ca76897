#pragma once

// Finds what an MPEG-2 video stream (ISO/IEC 13818-2) says of its pictures' shape, in a stream that
// arrives in payloads of any size: each sequence header (the coded size and the aspect ratio
// information), each sequence extension (present in MPEG-2, absent in MPEG-1) and each sequence
// display extension (the size of the part meant to be displayed). One cut between two payloads is
// found once, with the payload that makes it whole; what starts inside one not yet whole is told
// after it, so the items come in stream order.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kivo {

// What one of the three carries.
struct SequenceItem {
    enum class Kind {
        Header,           // width, height: horizontal_size, vertical_size; aspect: aspect_ratio_information
        Extension,        // the sequence extension: nothing read from it
        DisplayExtension, // width, height: display_horizontal_size, display_vertical_size
    };
    Kind kind = Kind::Header;
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t aspect = 0;
    bool operator==(const SequenceItem&) const = default;
};

// The shape of one pixel as numerator / denominator (width over height); 0/0 when the stream does
// not say.
struct PixelAspect {
    int numerator = 0;
    int denominator = 0;
    bool operator==(const PixelAspect&) const = default;
};

// What the last sequence header and its extensions say of the pictures that follow them.
class SequenceShape {
public:
    void take(const SequenceItem&);
    void forget() { *this = SequenceShape(); }

    bool known() const { return m_width != 0; }
    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    // The pixel's aspect from the aspect ratio information: 1 square; 2, 3 and 4 the display
    // aspect 4:3, 16:9 and 2.21:1 of the display size (the display extension's, else the coded
    // size), so the pixel is that aspect × display height / display width. An MPEG-1 stream (no
    // sequence extension) numbers its pixel aspects otherwise, and a reserved code says nothing:
    // both answer 0/0.
    PixelAspect pixel_aspect() const;

private:
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint8_t m_aspect = 0;
    bool m_mpeg2 = false;
    uint32_t m_display_width = 0;
    uint32_t m_display_height = 0;
};

class SequenceHeaderScan {
public:
    static constexpr uint8_t header_code = 0xB3;
    static constexpr uint8_t extension_code = 0xB5;
    // The longest item: a display extension with its colour description, start code included.
    static constexpr size_t longest_item = 12;

    // Each item that becomes whole in `payload` is handed to `found`, in stream order.
    void scan(std::span<const uint8_t> payload, const std::function<void(const SequenceItem&)>& found);
    // What the last payload left is forgotten (the stream jumped).
    void reset() { m_tail.clear(); }

private:
    // The last payload's bytes from the first place that could not yet be told: a start code cut
    // short, or an item of ours not yet whole. Fewer than `longest_item`.
    std::vector<uint8_t> m_tail;
};

} // namespace kivo

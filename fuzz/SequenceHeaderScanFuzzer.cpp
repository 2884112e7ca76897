// The sequence scan over a stream cut into payloads finds exactly what a plain reading of the whole
// stream, bit by bit, finds. The input's first byte says how many of the next bytes are payload
// sizes (taken in turn, 0 to 255); the rest is the stream.
#include "platform/chipfilters/SequenceHeaderScan.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

// Reads bits from the most significant on; past the end it says so.
struct Bits {
    std::span<const uint8_t> bytes;
    size_t bit = 0;
    bool short_of_bytes = false;
    uint32_t read(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++bit) {
            if (bit / 8 >= bytes.size()) {
                short_of_bytes = true;
                return 0;
            }
            value = value << 1 | ((bytes[bit / 8] >> (7 - bit % 8)) & 1);
        }
        return value;
    }
};

std::vector<kivo::SequenceItem> read_whole(std::span<const uint8_t> stream)
{
    using Kind = kivo::SequenceItem::Kind;
    std::vector<kivo::SequenceItem> items;
    for (size_t at = 0; at < stream.size(); ++at) {
        Bits bits { stream.subspan(at) };
        const uint32_t prefix = bits.read(24);
        if (bits.short_of_bytes)
            break;
        if (prefix != 1)
            continue;
        const uint32_t code = bits.read(8);
        kivo::SequenceItem item;
        if (code == 0xB3) {
            item.kind = Kind::Header;
            item.width = bits.read(12);
            item.height = bits.read(12);
            item.aspect = uint8_t(bits.read(4));
        } else if (code == 0xB5) {
            const uint32_t id = bits.read(4);
            if (bits.short_of_bytes)
                break;
            if (id == 1) {
                item.kind = Kind::Extension;
            } else if (id == 2) {
                item.kind = Kind::DisplayExtension;
                bits.read(3); // video_format
                if (bits.read(1))
                    bits.read(24); // colour description
                item.width = bits.read(14);
                bits.read(1); // marker
                item.height = bits.read(14);
                bits.read(3); // to the byte's end: the scan waits for whole bytes
            } else {
                continue;
            }
        } else {
            continue;
        }
        // One cut off by the stream's end is not yet known, nor is anything starting inside it:
        // the scan tells the items in stream order.
        if (bits.short_of_bytes)
            break;
        items.push_back(item);
    }
    return items;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    size_t count = std::min<size_t>(data[0] % 16, size - 1);
    std::vector<uint8_t> sizes(data + 1, data + 1 + count);
    std::span<const uint8_t> stream(data + 1 + count, size - 1 - count);

    const std::vector<kivo::SequenceItem> whole = read_whole(stream);

    kivo::SequenceHeaderScan scan;
    std::vector<kivo::SequenceItem> pieces;
    kivo::SequenceShape shape;
    size_t from = 0;
    for (size_t turn = 0; from < stream.size(); ++turn) {
        size_t length = sizes.empty() ? stream.size() : std::min<size_t>(sizes[turn % sizes.size()], stream.size() - from);
        scan.scan(stream.subspan(from, length), [&](const kivo::SequenceItem& item) {
            pieces.push_back(item);
            shape.take(item);
            // Any header and extensions give a pixel aspect of positive terms, or none.
            const kivo::PixelAspect aspect = shape.pixel_aspect();
            if ((aspect.numerator == 0) != (aspect.denominator == 0) || aspect.numerator < 0 || aspect.denominator < 0)
                std::abort();
        });
        from += length;
        if (turn > stream.size() + sizes.size())
            break; // only empty payloads are left in the cycle
    }
    if (from == stream.size() && pieces != whole)
        std::abort();
    return 0;
}

// The sequence-header scan over a stream cut into payloads finds exactly what one look over the
// whole stream finds. The input's first byte says how many of the next bytes are payload sizes
// (taken in turn, 0 to 255); the rest is the stream.
#include "platform/vendor/SequenceHeaderScan.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    size_t count = std::min<size_t>(data[0] % 16, size - 1);
    std::vector<uint8_t> sizes(data + 1, data + 1 + count);
    std::span<const uint8_t> stream(data + 1 + count, size - 1 - count);

    using Sizes = std::vector<std::pair<uint32_t, uint32_t>>;
    Sizes whole;
    for (size_t at = 0; at + kivo::SequenceHeaderScan::header_bytes <= stream.size(); ++at) {
        if (stream[at] == 0 && stream[at + 1] == 0 && stream[at + 2] == 1 && stream[at + 3] == kivo::SequenceHeaderScan::start_code)
            whole.emplace_back((uint32_t(stream[at + 4]) << 4) | (stream[at + 5] >> 4), (uint32_t(stream[at + 5] & 0x0F) << 8) | stream[at + 6]);
    }

    kivo::SequenceHeaderScan scan;
    Sizes pieces;
    size_t from = 0;
    for (size_t turn = 0; from < stream.size(); ++turn) {
        size_t length = sizes.empty() ? stream.size() : std::min<size_t>(sizes[turn % sizes.size()], stream.size() - from);
        scan.scan(stream.subspan(from, length), [&](uint32_t width, uint32_t height) { pieces.emplace_back(width, height); });
        from += length;
        if (turn > stream.size() + sizes.size())
            break; // only empty payloads are left in the cycle
    }
    if (from == stream.size() && pieces != whole)
        std::abort();
    return 0;
}

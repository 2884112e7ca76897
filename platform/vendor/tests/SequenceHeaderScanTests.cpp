// Sequence headers are found once each, in order, wherever the stream's payloads cut them.
#include "platform/vendor/SequenceHeaderScan.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace kivo;

namespace {

using Sizes = std::vector<std::pair<uint32_t, uint32_t>>;

// 720×480 and 352×288 among bytes that look like headers but are not: a start code one byte short,
// another start code, and a header cut off by the stream's end.
const std::vector<uint8_t> stream {
    0x47, 0x00, 0x00, 0x01, 0xB3, 0x2D, 0x01, 0xE0, 0x24, // 720×480
    0x00, 0x01, 0xB3, 0x11, 0x11, 0x11,                   // one zero short
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0xB3, 0x16, 0x01, 0x20, // a picture start, then 352×288
    0xB3, 0x00, 0x00, 0x01, 0xB3, 0x2D, 0x01,             // cut short
};
const Sizes expected { { 720, 480 }, { 352, 288 } };

Sizes scan_in_pieces(const std::vector<size_t>& cuts)
{
    SequenceHeaderScan scan;
    Sizes found;
    size_t from = 0;
    for (size_t cut : cuts) {
        scan.scan(std::span(stream).subspan(from, cut - from), [&](uint32_t width, uint32_t height) { found.emplace_back(width, height); });
        from = cut;
    }
    return found;
}

} // namespace

TEST(SequenceHeaderScan, EachHeaderIsFoundOnceWhereverThePayloadsCutIt)
{
    EXPECT_EQ(scan_in_pieces({ stream.size() }), expected);
    for (size_t first = 0; first <= stream.size(); ++first) {
        for (size_t second = first; second <= stream.size(); ++second)
            EXPECT_EQ(scan_in_pieces({ first, second, stream.size() }), expected) << "cut at " << first << " and " << second;
    }
    std::vector<size_t> bytewise;
    for (size_t at = 1; at <= stream.size(); ++at)
        bytewise.push_back(at);
    EXPECT_EQ(scan_in_pieces(bytewise), expected);
}

TEST(SequenceHeaderScan, AResetForgetsAHeaderCutBeforeIt)
{
    SequenceHeaderScan scan;
    Sizes found;
    auto keep = [&](uint32_t width, uint32_t height) { found.emplace_back(width, height); };
    scan.scan(std::span(stream).subspan(0, 6), keep);
    scan.reset();
    scan.scan(std::span(stream).subspan(6), keep);
    EXPECT_EQ(found, (Sizes { { 352, 288 } }));
}

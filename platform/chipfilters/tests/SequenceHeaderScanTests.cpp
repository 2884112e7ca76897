// Sequence headers and their extensions are found once each, in order, wherever the stream's
// payloads cut them, and give the pixel aspect ISO/IEC 13818-2 defines.
#include "platform/chipfilters/SequenceHeaderScan.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kivo;

namespace {

using Kind = SequenceItem::Kind;
using Items = std::vector<SequenceItem>;

// 720×480 4:3 with its extension and a display extension of 704×480 (colour description given),
// then 352×288 among bytes that look like ours but are not: a start code one byte short, another
// start code, another extension, and a header cut off by the stream's end.
const std::vector<uint8_t> stream {
    0x47, 0x00, 0x00, 0x01, 0xB3, 0x2D, 0x01, 0xE0, 0x24,                   // 720×480, aspect 2
    0x00, 0x00, 0x01, 0xB5, 0x14, 0x8A,                                     // sequence extension
    0x00, 0x00, 0x01, 0xB5, 0x23, 0x05, 0x05, 0x05, 0x0B, 0x02, 0x0F, 0x00, // display 704×480
    0xFF, 0x00, 0x01, 0xB3, 0x11, 0x11, 0x11,                               // one zero short
    0x00, 0x00, 0x01, 0xB5, 0x8F,                                           // a picture coding extension
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0xB3, 0x16, 0x01, 0x20, 0x13, // a picture start, then 352×288, aspect 1
    0xB3, 0x00, 0x00, 0x01, 0xB3, 0x2D, 0x01, 0xE0,                         // cut short
};
const Items expected {
    { Kind::Header, 720, 480, 2 },
    { Kind::Extension, 0, 0, 0 },
    { Kind::DisplayExtension, 704, 480, 0 },
    { Kind::Header, 352, 288, 1 },
};

Items scan_in_pieces(const std::vector<size_t>& cuts)
{
    SequenceHeaderScan scan;
    Items found;
    size_t from = 0;
    for (size_t cut : cuts) {
        scan.scan(std::span(stream).subspan(from, cut - from), [&](const SequenceItem& item) { found.push_back(item); });
        from = cut;
    }
    return found;
}

} // namespace

TEST(SequenceHeaderScan, EachItemIsFoundOnceWhereverThePayloadsCutIt)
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

TEST(SequenceHeaderScan, AResetForgetsAnItemCutBeforeIt)
{
    SequenceHeaderScan scan;
    Items found;
    auto keep = [&](const SequenceItem& item) { found.push_back(item); };
    scan.scan(std::span(stream).subspan(0, 6), keep);
    scan.reset();
    scan.scan(std::span(stream).subspan(6), keep);
    EXPECT_EQ(found, (Items(expected.begin() + 1, expected.end())));
}

TEST(SequenceShape, ThePixelAspectIsTheDisplayAspectOverTheDisplaySize)
{
    // The display sizes are the active picture of ITU-R BT.601, whose pixels are 12:11 (625 lines)
    // and 10:11 (525 lines) at 4:3.
    struct Case {
        uint32_t width, height;
        uint8_t aspect;
        bool mpeg2;
        uint32_t display_width, display_height; // 0: no display extension
        PixelAspect pixel;
    };
    const Case cases[] = {
        { 720, 576, 2, true, 0, 0, { 16, 15 } },
        { 720, 576, 3, true, 0, 0, { 64, 45 } },
        { 704, 480, 2, true, 0, 0, { 10, 11 } },
        { 704, 480, 3, true, 0, 0, { 40, 33 } },
        { 720, 576, 2, true, 704, 576, { 12, 11 } },
        { 720, 480, 2, true, 704, 480, { 10, 11 } },
        { 720, 576, 3, true, 704, 576, { 16, 11 } },
        { 1920, 1088, 3, true, 1920, 1080, { 1, 1 } },
        { 1440, 1080, 1, true, 0, 0, { 1, 1 } },
        { 720, 576, 0, true, 0, 0, {} },           // forbidden
        { 720, 576, 5, true, 0, 0, {} },           // reserved
        { 352, 288, 2, false, 0, 0, {} },          // MPEG-1 numbers its pixel aspects otherwise
        { 720, 576, 2, true, 0, 576, { 16, 15 } }, // a display size of nothing is no display size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " aspect " << int(c.aspect) << " display " << c.display_width << "x" << c.display_height);
        SequenceShape shape;
        shape.take({ Kind::Header, c.width, c.height, c.aspect });
        if (c.mpeg2)
            shape.take({ Kind::Extension, 0, 0, 0 });
        if (c.display_width || c.display_height)
            shape.take({ Kind::DisplayExtension, c.display_width, c.display_height, 0 });
        EXPECT_EQ(shape.pixel_aspect(), c.pixel);
    }
    // A new header forgets the last one's display extension.
    SequenceShape shape;
    shape.take({ Kind::Header, 720, 576, 2 });
    shape.take({ Kind::Extension, 0, 0, 0 });
    shape.take({ Kind::DisplayExtension, 704, 576, 0 });
    shape.take({ Kind::Header, 720, 576, 2 });
    shape.take({ Kind::Extension, 0, 0, 0 });
    EXPECT_EQ(shape.pixel_aspect(), (PixelAspect { 16, 15 }));
}

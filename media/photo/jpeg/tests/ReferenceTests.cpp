// The decoder against djpeg (libjpeg-turbo's fast integer transform, chroma replicated), both in
// RGB565, over every picture of the corpus: at full size, at each of djpeg's scales N/8 (the
// decoder's block scaling, which must pick the same N and place every pixel as djpeg does) and at
// a size between two scales, fitted from the larger. The table of figures is printed.

#include "media/photo/jpeg/tests/JpegTest.h"

#include <cstdio>
#include <functional>

using namespace jpeg_test;

namespace {

// Where each output pixel comes from, as the decoder maps it: one 16.16 ratio from the axis that
// needs the larger reduction, the other axis centred, nothing written outside.
std::vector<uint16_t> mapped(int picture_width, int picture_height, int width, int height, const std::function<uint16_t(int64_t, int64_t)>& source)
{
    int64_t x_ratio = int64_t(picture_width) * 65536 / width;
    int64_t y_ratio = int64_t(picture_height) * 65536 / height;
    int64_t ratio = std::max(x_ratio, y_ratio);
    int64_t used_width = x_ratio > y_ratio ? width : std::max<int64_t>(1, int64_t(picture_width) * 65536 / ratio);
    int64_t used_height = x_ratio > y_ratio ? std::max<int64_t>(1, int64_t(picture_height) * 65536 / ratio) : height;
    int64_t left = (width - used_width) / 2;
    int64_t top = (height - used_height) / 2;
    std::vector<uint16_t> pixels(size_t(width) * size_t(height), 0);
    for (int64_t y = 0; y < used_height; ++y) {
        for (int64_t x = 0; x < used_width; ++x)
            pixels[size_t((top + y) * width + left + x)] = source(x * ratio, y * ratio);
    }
    return pixels;
}

// djpeg's 1/8 picture as flat blocks: where djpeg scales the blocks of a chroma component sampled
// at half the luminance's rate on both axes to 2 x 2 samples (libjpeg-turbo's DCT scaling), the
// chroma of each 2 x 2 group of pixels is averaged back to the block's DC term.
Reference with_flat_chroma(const Reference& eighth)
{
    Reference flat = eighth;
    auto at = [&](int x, int y) { return &eighth.rgb[(size_t(y) * eighth.width + x) * 3]; };
    for (int gy = 0; gy < eighth.height; gy += 2) {
        for (int gx = 0; gx < eighth.width; gx += 2) {
            double cb = 0, cr = 0;
            int count = 0;
            for (int y = gy; y < std::min(gy + 2, eighth.height); ++y) {
                for (int x = gx; x < std::min(gx + 2, eighth.width); ++x, ++count) {
                    const uint8_t* p = at(x, y);
                    cb += -0.168736 * p[0] - 0.331264 * p[1] + 0.5 * p[2];
                    cr += 0.5 * p[0] - 0.418688 * p[1] - 0.081312 * p[2];
                }
            }
            cb /= count;
            cr /= count;
            for (int y = gy; y < std::min(gy + 2, eighth.height); ++y) {
                for (int x = gx; x < std::min(gx + 2, eighth.width); ++x) {
                    const uint8_t* p = at(x, y);
                    double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
                    double rgb[3] = { luma + 1.402 * cr, luma - 0.344136 * cb - 0.714136 * cr, luma + 1.772 * cb };
                    for (int c = 0; c < 3; ++c)
                        flat.rgb[(size_t(y) * flat.width + x) * 3 + c] = uint8_t(std::clamp(std::lround(rgb[c]), 0L, 255L));
                }
            }
        }
    }
    return flat;
}

// The sizes each picture is decoded at: N/8 of the picture for N = 1 to 8, and 5/16, which the
// decoder makes from its 3/8 scale.
constexpr int size_count = 9;
constexpr int fitted = 8;
constexpr int scale_of_size[size_count] = { 1, 2, 3, 4, 5, 6, 7, 8, 3 };

struct Row {
    std::string name;
    Difference sizes[size_count];
    bool chroma_averaged = false;
};

void print(const std::vector<Row>& rows)
{
    std::printf("\nPSNR (dB) against djpeg -dct fast -nosmooth [-scale N/8], green in RGB565 (6 bits) / the lower "
                "of red and blue (5 bits), and the largest red/green/blue step at 1/8:\n");
    std::printf("%-24s", "picture");
    for (int size = 0; size < size_count; ++size) {
        if (size == fitted)
            std::printf("   5/16");
        else
            std::printf("    %d/8", scale_of_size[size]);
    }
    std::printf("\n");
    for (const Row& row : rows) {
        std::printf("%-24s", row.name.c_str());
        for (const Difference& d : row.sizes)
            std::printf(" %4.1f/%4.1f", d.psnr[1], std::min(d.psnr[0], d.psnr[2]));
        std::printf("   %d %d %d%s\n", row.sizes[0].largest[0], row.sizes[0].largest[1], row.sizes[0].largest[2],
            row.chroma_averaged ? " (1/8 chroma averaged)" : "");
    }
}

} // namespace

TEST(JpegReference, DecodesAsDjpegDoesAtFullSizeAndScaled)
{
    const char* names[] = {
        "sample-1x1",
        "sample-2x1",
        "sample-2x2",
        "sample-1x2",
        "sample-4x1",
        "grey",
        "grey-source",
        "grey-2x2",
        "rgb",
        "quality-5",
        "quality-25",
        "quality-50",
        "quality-75",
        "quality-95",
        "quality-100",
        "optimize",
        "sixteen-bit-tables",
        "progressive",
        "progressive-grey",
        "progressive-2x1",
        "approximation",
        "approximation-separate",
        "restart-rows",
        "restart-3-mcus",
        "restart-progressive",
        "restart-grey",
        "transcoded",
        "small-64x48",
        "scaling",
        "cells",
    };
    std::vector<Row> rows;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const Bytes jpeg = corpus_file(std::string(name) + ".jpg");
        // djpeg's picture at each scale N/8, index N.
        std::vector<Reference> references(9);
        references[8] = read_reference(std::string(name) + ".ref");
        references[1] = read_reference(std::string(name) + "-8.ref");
        for (int n = 2; n < 8; ++n)
            references[size_t(n)] = read_reference(std::string(name) + "-scaled-" + std::to_string(n) + ".ref");
        const int width = references[8].width;
        const int height = references[8].height;
        ASSERT_GT(width, 0);
        const JpegDecInfo info = decode(jpeg, 16, 16).info;
        const uint8_t* sampling = info.sampling;
        bool chroma_halved = sampling[2] && sampling[0] == 2 * sampling[2] && sampling[1] == 2 * sampling[3];
        if (chroma_halved)
            references[1] = with_flat_chroma(references[1]);

        Row row { name, {}, chroma_halved };
        for (int size = 0; size < size_count; ++size) {
            int n = scale_of_size[size];
            int w = size == fitted ? width * 5 / 16 : width * n / 8;
            int h = size == fitted ? height * 5 / 16 : height * n / 8;
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
            Decoded decoded = decode(jpeg, w, h);
            ASSERT_EQ(decoded.init, 0);
            ASSERT_EQ(decoded.result, 0);
            EXPECT_EQ(decoded.scale, n);
            // Output pixel i shows the scaled picture's pixel (i x ratio x N / 8) >> 16.
            const Reference& reference = references[size_t(n)];
            auto source = [&](int64_t x, int64_t y) { return reference.at565(int((x * n) >> 19), int((y * n) >> 19)); };
            row.sizes[size] = compare565(decoded.pixels, mapped(width, height, w, h, source));
            if (references[8].grey) {
                for (uint16_t pixel : decoded.pixels)
                    ASSERT_TRUE((pixel >> 11) == (pixel & 31) && ((pixel >> 5) & 63) >> 1 == (pixel & 31)) << "not grey: " << std::hex << pixel;
            }
        }
        // Green follows luminance closely; red and blue carry the chroma, which djpeg scales at
        // twice the luminance's N where it is sampled at half the rate (the decoder replicates it).
        double chroma_floor = chroma_halved ? 24.0 : 36.0;
        for (int c = 0; c < 3; ++c) {
            EXPECT_LE(row.sizes[0].largest[c], 1) << "channel " << c;
            for (int size = 1; size < size_count; ++size)
                EXPECT_GE(row.sizes[size].psnr[c], c == 1 ? 33.0 : chroma_floor) << "channel " << c << ", size " << size;
            EXPECT_GE(row.sizes[7].psnr[c], 38.0) << "channel " << c;
        }
        // Cells of one colour each with sharp edges, encoded losslessly enough to come out exact at
        // every scale: any pixel placed one off shows.
        if (std::string(name) == "cells") {
            for (const Difference& d : row.sizes)
                EXPECT_EQ(d.largest[0] + d.largest[1] + d.largest[2], 0);
        }
        rows.push_back(row);
    }
    print(rows);
}

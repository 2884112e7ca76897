#include "platform/chipfilters/BilinearScaling.h"

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdlib>
#include <numeric>
#include <vector>

using namespace kivo;

namespace {

struct Plane {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes; // rows without padding, then the padding a scaler may read
};

// Gradients, a checkerboard of soft squares and hard vertical and horizontal edges: a sample out
// of place or weighed wrongly shows.
Plane test_plane(int width, int height)
{
    Plane plane { width, height, std::vector<uint8_t>(size_t(width) * height + AcrossScaler::row_read_padding, 0) };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int value = 16 + (x * 3 + y * 2) % 120 + ((x / 24 + y / 16) % 2) * 60;
            if (x % 97 < 3 || y % 61 < 2)
                value = 235;
            plane.bytes[size_t(y) * width + x] = uint8_t(value);
        }
    }
    return plane;
}

// Down, then across, as the video renderer scales each plane onto the screen.
std::vector<uint8_t> scale_plane(const Plane& in, int width, int height)
{
    const ScalingFilter down(in.height, height, ScalingFilter::down_unit);
    const AcrossScaler across(in.width, width);
    std::vector<uint8_t> blended(size_t(in.width) + AcrossScaler::row_read_padding);
    std::vector<uint8_t> out(size_t(width) * height);
    std::vector<const uint8_t*> rows(size_t(down.taps()));
    for (int row = 0; row < height; ++row) {
        for (int tap = 0; tap < down.taps(); ++tap)
            rows[size_t(tap)] = in.bytes.data() + size_t(down.first(row) + tap) * in.width;
        blend_rows(down, row, rows.data(), in.width, blended.data());
        across.scale(blended.data(), out.data() + size_t(row) * width);
    }
    return out;
}

// libswscale's own bilinear scaling of the plane (as the luma of a grey picture), exactly rounded.
std::vector<uint8_t> swscale_plane(const Plane& in, int width, int height)
{
    SwsContext* context = sws_getContext(in.width, in.height, AV_PIX_FMT_GRAY8, width, height, AV_PIX_FMT_GRAY8,
        SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    std::vector<uint8_t> out(size_t(width) * height + 64);
    if (!context)
        return {};
    const uint8_t* const source[] = { in.bytes.data() };
    const int source_strides[] = { in.width };
    uint8_t* const planes[] = { out.data() };
    const int strides[] = { width };
    sws_scale(context, source, source_strides, 0, in.height, planes, strides);
    sws_freeContext(context);
    out.resize(size_t(width) * height);
    return out;
}

} // namespace

// Each plane scaled as libswscale's bilinear filter scales it: the television's pictures (720 ×
// 576, 720 × 480 and 704 × 480 onto the screen and into a window), their chroma planes, films
// larger and smaller than the screen, and reductions by more than three, which the vector code
// leaves to the plain loop.
TEST(BilinearScaling, PlanesAreScaledAsLibswscalesBilinearFilterScalesThem)
{
    struct Case {
        int from_width, from_height, to_width, to_height;
    };
    const Case cases[] = {
        { 720, 480, 408, 272 },
        { 360, 240, 204, 136 },
        { 720, 576, 480, 270 },
        { 720, 576, 363, 272 },
        { 704, 480, 480, 272 },
        { 720, 576, 267, 200 },
        { 1280, 720, 480, 270 },
        { 1920, 1080, 480, 270 },
        { 1920, 1080, 161, 91 },
        { 320, 240, 363, 272 },
        { 176, 144, 333, 272 },
        { 3, 5, 2, 7 },
        { 1, 1, 480, 272 },
        { 481, 273, 480, 272 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from_width << "x" << c.from_height << " to " << c.to_width << "x" << c.to_height);
        const Plane in = test_plane(c.from_width, c.from_height);
        const std::vector<uint8_t> ours = scale_plane(in, c.to_width, c.to_height);
        const std::vector<uint8_t> reference = swscale_plane(in, c.to_width, c.to_height);
        ASSERT_EQ(ours.size(), reference.size());
        int largest = 0;
        long total = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            const int difference = std::abs(int(ours[i]) - int(reference[i]));
            largest = std::max(largest, difference);
            total += difference;
        }
        // Our weights are 128ths and 256ths where libswscale's are 16384ths, and each direction
        // rounds to a byte: a level or two apart, no more.
        EXPECT_LE(largest, 3);
        EXPECT_LT(double(total) / double(ours.size()), 0.6);
    }
}

// A flat plane stays exactly flat at every size, its edges included: the weights of each output
// add up to the whole.
TEST(BilinearScaling, FlatPlanesKeepTheirExactValue)
{
    const std::pair<int, int> sizes[] = { { 720, 408 }, { 408, 720 }, { 1920, 480 }, { 7, 480 }, { 480, 1 }, { 1, 1 }, { 719, 17 } };
    for (auto [from, to] : sizes) {
        for (const int value : { 16, 128, 235, 255 }) {
            SCOPED_TRACE(testing::Message() << from << " to " << to << " of " << value);
            Plane in { from, 3, std::vector<uint8_t>(size_t(from) * 3 + AcrossScaler::row_read_padding, uint8_t(value)) };
            const std::vector<uint8_t> out = scale_plane(in, to, 5);
            EXPECT_TRUE(std::all_of(out.begin(), out.end(), [&](uint8_t sample) { return sample == value; }));
        }
    }
}

// Each output's weights lie on the inputs next to its centre, fall off with the distance, and add
// up to the whole; no weight reaches past the plane.
TEST(BilinearScaling, WeightsAreATriangleAroundEachCentre)
{
    const ScalingFilter half(720, 360, ScalingFilter::down_unit);
    EXPECT_EQ(half.taps(), 4);
    // Output 10 is centred between inputs 20 and 21: they weigh 3/8 each, 19 and 22 1/8 each.
    EXPECT_EQ(half.first(10), 19);
    EXPECT_EQ(std::vector<int16_t>(half.weights(10), half.weights(10) + 4), (std::vector<int16_t> { 32, 96, 96, 32 }));
    // At the edge the first input stands in for the one before it.
    EXPECT_EQ(half.first(0), 0);
    EXPECT_EQ(std::vector<int16_t>(half.weights(0), half.weights(0) + 4), (std::vector<int16_t> { 128, 96, 32, 0 }));

    const ScalingFilter twice(4, 8, ScalingFilter::down_unit);
    EXPECT_EQ(twice.taps(), 2);
    // Output 3 is centred at 1.25: input 1 weighs 3/4, input 2 1/4.
    EXPECT_EQ(twice.first(3), 1);
    EXPECT_EQ(std::vector<int16_t>(twice.weights(3), twice.weights(3) + 2), (std::vector<int16_t> { 192, 64 }));

    for (auto [from, to] : { std::pair { 720, 408 }, { 1920, 161 }, { 3, 480 }, { 8192, 1 } }) {
        const ScalingFilter filter(from, to, ScalingFilter::across_unit);
        for (int out = 0; out < to; ++out) {
            const int16_t* weights = filter.weights(out);
            EXPECT_EQ(std::accumulate(weights, weights + filter.taps(), 0), filter.unit());
            EXPECT_GE(filter.first(out), 0);
            EXPECT_LE(filter.first(out) + filter.taps(), from);
            // Signed bytes for the host's multiplications.
            if (filter.unit() == ScalingFilter::across_unit && from > 1) {
                EXPECT_LE(*std::max_element(weights, weights + filter.taps()), 127);
            }
        }
    }
}

// A large reduction weighs each of its many inputs: one sample of a plane whose left half is 0
// and right half 200 is their mean, in either direction, not the sample at its centre.
TEST(BilinearScaling, ALargeReductionWeighsEveryInput)
{
    const std::pair<int, int> sizes[] = { { 720, 1 }, { 480, 1 }, { 1920, 3 }, { 64, 1 } };
    for (auto [from, to] : sizes) {
        SCOPED_TRACE(testing::Message() << from << " to " << to);
        Plane across { from, 1, std::vector<uint8_t>(size_t(from) + AcrossScaler::row_read_padding, 0) };
        std::fill_n(across.bytes.begin() + from / 2, from / 2, uint8_t(200));
        EXPECT_NEAR(scale_plane(across, to, 1)[size_t(to / 2)], 100, 2);

        Plane down { 1, from, std::vector<uint8_t>(size_t(from) + AcrossScaler::row_read_padding, 0) };
        std::fill_n(down.bytes.begin() + from / 2, from / 2, uint8_t(200));
        EXPECT_NEAR(scale_plane(down, 1, to)[size_t(to / 2)], 100, 2);
    }
}

#pragma once

// What the tests of the photo view, the slide show and the picture they show share: the pictures
// make-view-pictures.sh writes (VIEW_PICTURES), put onto the device, and the screen's pixels.

#include "platform/kernel/tests/TestDevice.h"
#include "platform/storage/tests/DeviceFileFixtures.h"

#include "platform/drivers/FrameBuffer.h"
#include "platform/gdi/Colour.h"
#include "platform/include/platform.h"
#include "platform/kernel/HostFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

inline void PrintTo(const CRect& rect, std::ostream* out)
{
    *out << "(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << ")";
}
inline void PrintTo(const CPoint& point, std::ostream* out)
{
    *out << "(" << point.x << ", " << point.y << ")";
}

namespace kivo::test {

// The quarters of the 64 x 48 picture "quad": red and green above, blue and white below.
inline constexpr uint16_t quad_red = rgb565_of(255, 0, 0);
inline constexpr uint16_t quad_green = rgb565_of(0, 255, 0);
inline constexpr uint16_t quad_blue = rgb565_of(0, 0, 255);
inline constexpr uint16_t quad_white = rgb565_of(255, 255, 255);

inline std::string view_picture(const std::string& name)
{
    auto bytes = read_host_file(std::filesystem::path(VIEW_PICTURES) / name);
    EXPECT_TRUE(bytes) << name << " was not made";
    return bytes.value_or(std::string());
}

// Copies a picture the script made onto the device.
inline void put_picture(const std::string& name, std::u16string_view device_path)
{
    ASSERT_EQ(write_device_file(device_path, view_picture(name)), 0u) << name;
}

// The same BMP with its rows stored top-down (a negative height), as some programs write them.
inline std::string top_down_bmp(std::string bmp)
{
    auto u32_at = [&](size_t at) { return uint32_t(uint8_t(bmp[at])) | uint32_t(uint8_t(bmp[at + 1])) << 8 | uint32_t(uint8_t(bmp[at + 2])) << 16 | uint32_t(uint8_t(bmp[at + 3])) << 24; };
    uint32_t offset = u32_at(10);
    int32_t width = int32_t(u32_at(18));
    int32_t height = int32_t(u32_at(22));
    size_t bits = uint8_t(bmp[28]) | uint8_t(bmp[29]) << 8;
    size_t stride = (size_t(width) * bits + 31) / 32 * 4;
    std::string rows = bmp.substr(offset, stride * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        bmp.replace(offset + stride * size_t(y), stride, rows, stride * size_t(height - 1 - y), stride);
    int32_t negative = -height;
    for (int i = 0; i < 4; ++i)
        bmp[22 + i] = char(uint32_t(negative) >> (8 * i));
    return bmp;
}

// Two RGB565 colours at most `steps` apart in each channel (JPEG's flat areas come out close).
inline bool near565(uint16_t a, uint16_t b, int steps = 2)
{
    auto near = [&](int shift, int mask) { return std::abs(int((a >> shift) & mask) - int((b >> shift) & mask)) <= steps; };
    return near(11, 31) && near(5, 63) && near(0, 31);
}

inline uint16_t screen_pixel(Device& device, int x, int y)
{
    return device.component<FrameBuffer>().pixel(x, y);
}

// The colours at the centres of the four quarters of a rectangle on the screen: top left, top
// right, bottom left, bottom right.
struct Quarters {
    uint16_t colours[4] {};
};

inline Quarters quarters_of(Device& device, const RECT& rect)
{
    LONG x[2] = { rect.left + (rect.right - rect.left) / 4, rect.left + 3 * (rect.right - rect.left) / 4 };
    LONG y[2] = { rect.top + (rect.bottom - rect.top) / 4, rect.top + 3 * (rect.bottom - rect.top) / 4 };
    Quarters quarters;
    for (int i = 0; i < 4; ++i)
        quarters.colours[i] = screen_pixel(device, int(x[i % 2]), int(y[i / 2]));
    return quarters;
}

inline ::testing::AssertionResult shows_quarters(Device& device, const RECT& rect, uint16_t top_left, uint16_t top_right, uint16_t bottom_left, uint16_t bottom_right)
{
    Quarters found = quarters_of(device, rect);
    const uint16_t expected[4] = { top_left, top_right, bottom_left, bottom_right };
    for (int i = 0; i < 4; ++i) {
        if (!near565(found.colours[i], expected[i]))
            return ::testing::AssertionFailure() << "quarter " << i << " shows " << std::hex << found.colours[i] << " instead of " << expected[i];
    }
    return ::testing::AssertionSuccess();
}

} // namespace kivo::test

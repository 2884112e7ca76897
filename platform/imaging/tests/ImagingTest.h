#pragma once

#include "platform/kernel/tests/TestDevice.h"

#include "platform/com/ComRef.h"
#include "platform/gdi/Colour.h"
#include "platform/imaging/ImagingControls.h"
#include "platform/imaging/ImagingFactory.h"
#include "platform/imaging/PictureCodec.h"
#include "platform/include/platform.h"
#include "platform/kernel/HostFiles.h"
#include "platform/storage/tests/DeviceFileFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace kivo::test {

// A file that make-imaging-media.sh wrote.
inline std::string media(const std::string& name)
{
    auto bytes = read_host_file(std::filesystem::path(IMAGING_MEDIA) / name);
    EXPECT_TRUE(bytes) << name << " was not made";
    return bytes.value_or(std::string());
}

// 8-bit red, green, blue rows in RGB565.
inline std::vector<uint16_t> rgb_to_565(const std::string& rgb)
{
    std::vector<uint16_t> pixels;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        pixels.push_back(rgb565_of(uint8_t(rgb[i]), uint8_t(rgb[i + 1]), uint8_t(rgb[i + 2])));
    return pixels;
}

// ImageMagick's reading of a picture taken at a size, in RGB565.
inline std::vector<uint16_t> reference_565(const std::string& picture, UINT width, UINT height)
{
    return rgb_to_565(media(picture + "." + std::to_string(width) + "x" + std::to_string(height) + ".rgb"));
}

// How many pixels differ by more than `steps` in a channel of RGB565, with the first one that
// does, for a readable failure.
inline ::testing::AssertionResult same_pixels(const std::vector<uint16_t>& actual, const std::vector<uint16_t>& expected, UINT width, int steps = 0)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " pixels, expected " << expected.size();
    auto close = [steps](uint16_t a, uint16_t b) {
        auto near = [&](int shift, int bits) { return std::abs(int((a >> shift) & ((1 << bits) - 1)) - int((b >> shift) & ((1 << bits) - 1))) <= steps; };
        return near(11, 5) && near(5, 6) && near(0, 5);
    };
    size_t wrong = 0, first = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        if (!close(actual[i], expected[i]) && wrong++ == 0)
            first = i;
    }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " of " << actual.size() << " pixels differ, the first at (" << first % width << ", "
                                         << first / width << "): " << std::hex << actual[first] << " instead of " << expected[first];
}

// What a command prints, or nothing when it fails.
inline std::optional<std::string> command_output(const std::string& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string output;
    char buffer[4096];
    for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, read);
    if (::pclose(pipe) != 0)
        return std::nullopt;
    return output;
}

// A device with the imaging components installed and a factory made on the test's thread, as a
// program makes one.
class ImagingTest : public ::testing::Test {
protected:
    ImagingTest()
    {
        install_imaging_classes(*device);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory, factory.put()), S_OK);
    }
    ~ImagingTest() override
    {
        factory = {};
        CoUninitialize();
    }

    // A stream over a movable block that holds the bytes, made as the programs make one.
    ComRef<IStream> stream_of(const std::string& bytes)
    {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        EXPECT_NE(block, nullptr);
        if (!bytes.empty()) {
            void* memory = GlobalLock(block);
            std::memcpy(memory, bytes.data(), bytes.size());
            GlobalUnlock(block);
        }
        ComRef<IStream> stream;
        EXPECT_EQ(CreateStreamOnHGlobal(block, TRUE, reinterpret_cast<LPSTREAM*>(stream.put())), S_OK);
        return stream;
    }

    HRESULT decoder_of(const std::string& bytes, ComRef<IImageDecoder>& decoder)
    {
        return factory->CreateImageDecoder(stream_of(bytes).get(), DecoderInitFlagBuiltIn1st, reinterpret_cast<IImageDecoder**>(decoder.put()));
    }

    // Decodes into a new bitmap of the size and format, as the photo view does: E_PENDING asks for
    // Decode again.
    HRESULT decode_into_bitmap(IImageDecoder* decoder, UINT width, UINT height, PixelFormat format, ComRef<IBitmapImage>& bitmap)
    {
        HRESULT result = factory->CreateNewBitmap(width, height, format, reinterpret_cast<IBitmapImage**>(bitmap.put()));
        if (FAILED(result))
            return result;
        ComRef<IImageSink> sink;
        EXPECT_EQ(bitmap->QueryInterface(IID_IImageSink, sink.put()), S_OK);
        result = decoder->BeginDecode(sink.get(), nullptr);
        if (FAILED(result))
            return result;
        do {
            result = decoder->Decode();
        } while (result == E_PENDING);
        HRESULT ended = decoder->EndDecode(result);
        return FAILED(result) ? result : ended;
    }

    // The pixels of a bitmap, or of an image that is one, in RGB565, row after row.
    static std::vector<uint16_t> pixels_565(IUnknown* image)
    {
        ComRef<IBitmapImage> bitmap;
        EXPECT_EQ(image->QueryInterface(IID_IBitmapImage, bitmap.put()), S_OK);
        if (!bitmap)
            return {};
        BitmapData data {};
        EXPECT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat16bppRGB565, &data), S_OK);
        std::vector<uint16_t> pixels;
        for (UINT y = 0; y < data.Height; ++y) {
            auto* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(data.Scan0) + ptrdiff_t(data.Stride) * y);
            pixels.insert(pixels.end(), row, row + data.Width);
        }
        EXPECT_EQ(bitmap->UnlockBits(&data), S_OK);
        return pixels;
    }

    static SIZE size_of(IUnknown* image)
    {
        ComRef<IBitmapImage> bitmap;
        SIZE size {};
        if (image->QueryInterface(IID_IBitmapImage, bitmap.put()) == S_OK)
            bitmap->GetSize(&size);
        return size;
    }

    std::unique_ptr<Device> device = make_test_device();
    ImagingControls& controls = device->component<ImagingControls>();
    ComRef<IImagingFactory> factory;
};

} // namespace kivo::test

// Pictures come from the card or the flash disk: the imaging components must take any bytes as a
// picture without reading or writing outside them. A decoder either refuses the bytes or describes
// a picture; decoding it into a small bitmap and asking for its stored thumbnail either fail with a
// result or give pixels of the size asked for.

#include "fuzz/FuzzDevice.h"
#include "platform/com/ComRef.h"
#include "platform/imaging/ImagingFactory.h"
#include "platform/include/platform.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace kivo;

namespace {

// Pictures larger than this are only opened: decoding a huge damaged one is slow, not wrong.
constexpr uint64_t largest_decoded_area = 4 * 1024 * 1024;

IImagingFactory& factory()
{
    static IImagingFactory* made = [] {
        install_imaging_classes(fuzz_device());
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        IImagingFactory* factory = nullptr;
        if (CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory, reinterpret_cast<void**>(&factory)) != S_OK)
            std::abort();
        return factory;
    }();
    return *made;
}

ComRef<IStream> stream_of(const uint8_t* data, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (size)
        std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    ComRef<IStream> stream;
    if (CreateStreamOnHGlobal(block, TRUE, reinterpret_cast<LPSTREAM*>(stream.put())) != S_OK)
        std::abort();
    return stream;
}

// Every pixel of the bitmap read once, so that one left unwritten shows to the sanitizers.
void read_all(IUnknown* image, LONG width, LONG height)
{
    ComRef<IBitmapImage> bitmap;
    SIZE size {};
    if (image->QueryInterface(IID_IBitmapImage, bitmap.put()) != S_OK || bitmap->GetSize(&size) != S_OK || size.cx != width || size.cy != height)
        std::abort();
    BitmapData data {};
    if (bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data) != S_OK)
        std::abort();
    uint32_t sum = 0;
    for (UINT y = 0; y < data.Height; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0) + ptrdiff_t(data.Stride) * y);
        for (UINT x = 0; x < data.Width; ++x)
            sum += row[x];
    }
    bitmap->UnlockBits(&data);
    volatile uint32_t kept = sum;
    (void)kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ComRef<IImageDecoder> decoder;
    HRESULT opened = factory().CreateImageDecoder(stream_of(data, size).get(), DecoderInitFlagBuiltIn1st, reinterpret_cast<IImageDecoder**>(decoder.put()));
    if (FAILED(opened) != !decoder)
        std::abort();
    if (!decoder)
        return 0;
    ImageInfo info {};
    if (decoder->GetImageInfo(&info) != S_OK || info.Width == 0 || info.Height == 0)
        std::abort();
    if (uint64_t(info.Width) * info.Height > largest_decoded_area)
        return 0;

    ComRef<IBitmapImage> bitmap;
    if (factory().CreateNewBitmap(48, 32, info.PixelFormat, reinterpret_cast<IBitmapImage**>(bitmap.put())) != S_OK)
        std::abort();
    ComRef<IImageSink> sink;
    bitmap->QueryInterface(IID_IImageSink, sink.put());
    if (decoder->BeginDecode(sink.get(), nullptr) != S_OK)
        std::abort();
    HRESULT decoded = decoder->Decode();
    decoder->EndDecode(decoded);
    if (SUCCEEDED(decoded))
        read_all(bitmap.get(), 48, 32);

    ComRef<IImage> thumbnail;
    HRESULT made = decoder->GetThumbnail(50, 50, reinterpret_cast<IImage**>(thumbnail.put()));
    if (FAILED(made) != !thumbnail)
        std::abort();
    if (thumbnail)
        read_all(thumbnail.get(), 50, 50);
    return 0;
}

/*
 * Creates the imaging objects for the device, each call first answering any failure the controls
 * hold for it. Files and streams are read whole into memory, up to largest_file, and handed to
 * open_picture, which picks the codec. A FileImage or ImageDecoder then owns that codec over the
 * shared bytes. BMP is the single encoder: CreateImageEncoderToFile takes its class alone, and
 * GetInstalledEncoders lists it in one allocated block. install_imaging_classes registers the
 * factory class, so each creation makes a factory over the device's controls.
 */
#include "platform/imaging/ImagingFactory.h"

#include "platform/imaging/BitmapImage.h"
#include "platform/imaging/BmpEncoder.h"
#include "platform/imaging/FileImage.h"
#include "platform/imaging/ImageDecoder.h"
#include "platform/imaging/ImagingControls.h"
#include "platform/imaging/PictureCodec.h"
#include "platform/imaging/PixelFormats.h"

#include "platform/com/ComClassTable.h"
#include "platform/include/com/ComApi.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/kernel/Device.h"
#include "platform/storage/WholeFile.h"

#include <cstring>
#include <new>
#include <string_view>

namespace kivo {

namespace {

// No picture the device shows comes near this; a longer file or stream is not read into memory.
constexpr DWORD largest_file = 64 * 1024 * 1024;

// The rest of the stream, from where it stands.
HRESULT read_stream(IStream* stream, std::vector<uint8_t>& bytes)
{
    // The size is measured by seeking to the end. The stream is then put back where it stood, so
    // reading starts at the caller's position.
    ULARGE_INTEGER start {}, end {};
    LARGE_INTEGER none {};
    HRESULT result = stream->Seek(none, STREAM_SEEK_CUR, &start);
    if (SUCCEEDED(result))
        result = stream->Seek(none, STREAM_SEEK_END, &end);
    if (FAILED(result))
        return result;
    LARGE_INTEGER back {};
    back.QuadPart = static_cast<LONGLONG>(start.QuadPart);
    result = stream->Seek(back, STREAM_SEEK_SET, nullptr);
    if (FAILED(result))
        return result;
    // A position past the end gives size 0 and an empty result.
    uint64_t size = end.QuadPart > start.QuadPart ? end.QuadPart - start.QuadPart : 0;
    if (size > largest_file)
        return E_OUTOFMEMORY;
    bytes.resize(size);
    ULONG read = 0;
    // The size fits a ULONG because it is capped at largest_file just above.
    result = stream->Read(bytes.data(), static_cast<ULONG>(size), &read);
    if (FAILED(result))
        return result;
    // A short read is no failure; the bytes are cut to what arrived.
    bytes.resize(read);
    return S_OK;
}

} // namespace

ImagingFactory::ImagingFactory(Device& device)
    : m_controls(device.component<ImagingControls>())
{
}

HRESULT ImagingFactory::CreateImageFromFile(const WCHAR* file, IImage** image)
{
    if (auto failure = m_controls.failure(ImagingCall::CreateImageFromFile))
        return *failure;
    if (!file || !image)
        return E_POINTER;
    *image = nullptr;
    auto bytes = read_whole_file(file, largest_file);
    // read_whole_file reports failure through the thread's last error, which becomes the HRESULT.
    if (!bytes)
        return HRESULT_FROM_WIN32(GetLastError());
    std::unique_ptr<PictureCodec> codec;
    HRESULT result = open_picture(std::make_shared<const std::vector<uint8_t>>(std::move(*bytes)), codec);
    if (FAILED(result))
        return result;
    *image = new FileImage(m_controls, std::move(codec));
    return S_OK;
}

HRESULT ImagingFactory::CreateNewBitmap(UINT width, UINT height, PixelFormat format, IBitmapImage** bitmap)
{
    if (auto failure = m_controls.failure(ImagingCall::CreateNewBitmap))
        return *failure;
    if (!bitmap)
        return E_POINTER;
    *bitmap = nullptr;
    // Zero sizes and unsupported formats are invalid arguments, while a size too large to decode
    // is answered as out of memory.
    if (width == 0 || height == 0 || !is_supported_format(format))
        return E_INVALIDARG;
    if (!is_decodable_size(width, height))
        return E_OUTOFMEMORY;
    BitmapImage* made = BitmapImage::create(m_controls, width, height, format);
    if (!made)
        return E_OUTOFMEMORY;
    *bitmap = made;
    return S_OK;
}

HRESULT ImagingFactory::CreateImageDecoder(IStream* stream, DecoderInitFlag, IImageDecoder** decoder)
{
    if (auto failure = m_controls.failure(ImagingCall::CreateImageDecoder))
        return *failure;
    if (!stream || !decoder)
        return E_POINTER;
    *decoder = nullptr;
    std::vector<uint8_t> bytes;
    HRESULT result = read_stream(stream, bytes);
    if (FAILED(result))
        return result;
    std::unique_ptr<PictureCodec> codec;
    result = open_picture(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), codec);
    if (FAILED(result))
        return result;
    *decoder = new ImageDecoder(m_controls, std::move(codec));
    return S_OK;
}

HRESULT ImagingFactory::CreateImageEncoderToFile(const CLSID* encoder, const WCHAR* file, IImageEncoder** image_encoder)
{
    if (auto failure = m_controls.failure(ImagingCall::CreateImageEncoderToFile))
        return *failure;
    if (!encoder || !file || !image_encoder)
        return E_POINTER;
    *image_encoder = nullptr;
    // Any other encoder class answers as not registered.
    if (*encoder != BmpEncoder::encoder_class)
        return REGDB_E_CLASSNOTREG;
    return BmpEncoder::create(m_controls, file, image_encoder);
}

HRESULT ImagingFactory::GetInstalledEncoders(UINT* count, ImageCodecInfo** encoders)
{
    if (auto failure = m_controls.failure(ImagingCall::GetInstalledEncoders))
        return *failure;
    if (!count || !encoders)
        return E_POINTER;
    *count = 0;
    *encoders = nullptr;
    // One block holds the list and its texts, so one CoTaskMemFree frees everything.
    constexpr std::u16string_view texts[] = { u"Built-in BMP Encoder", u"BMP", u"*.BMP;*.DIB", u"image/bmp" };
    size_t size = sizeof(ImageCodecInfo);
    for (auto text : texts)
        size += (text.size() + 1) * sizeof(WCHAR);
    // The four texts hold 43 characters, 47 with their terminators, each sizeof(WCHAR) bytes,
    // after the record.
    auto* block = static_cast<uint8_t*>(CoTaskMemAlloc(size));
    if (!block)
        return E_OUTOFMEMORY;
    // Value-initialised in place, so every field not set below is zero.
    auto* info = new (block) ImageCodecInfo {};
    auto* text_at = reinterpret_cast<WCHAR*>(block + sizeof(ImageCodecInfo));
    const WCHAR* placed[std::size(texts)] {};
    // The texts follow the record one after another, each ended by a zero, and the record points
    // into the same block.
    for (size_t i = 0; i < std::size(texts); ++i) {
        std::memcpy(text_at, texts[i].data(), texts[i].size() * sizeof(WCHAR));
        text_at[texts[i].size()] = 0;
        placed[i] = text_at;
        text_at += texts[i].size() + 1;
    }
    info->Clsid = BmpEncoder::encoder_class;
    info->FormatID = ImageFormatBMP;
    info->CodecName = placed[0];
    info->FormatDescription = placed[1];
    info->FilenameExtension = placed[2];
    info->MimeType = placed[3];
    info->Flags = ImageCodecFlagsEncoder | ImageCodecFlagsSupportBitmap | ImageCodecFlagsBuiltin;
    info->Version = 1;
    *count = 1;
    *encoders = info;
    return S_OK;
}

void install_imaging_classes(Device& device)
{
    // The lambda holds the device by reference, so the device must outlive every creation through
    // the class table.
    device.component<ComClassTable>().add(CLSID_ImagingFactory, [&device] { return new ImagingFactory(device); });
}

} // namespace kivo

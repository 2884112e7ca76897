#pragma once

// The platform's imaging components as the device's programs use them: the imaging factory, its
// picture decoders and the BMP encoder, bitmaps in memory, and the sinks through which pictures
// pass from a source to a bitmap or an encoder. Only what the programs call is declared; each
// interface lists its operations in the order the platform gives them.

#include "platform/include/com/ComObject.h"
#include "platform/include/com/ComTypes.h"
#include "platform/include/com/StreamApi.h"
#include "platform/include/kernel/Types.h"

// How a pixel is stored: an index (bits 0-7), the bits a pixel (8-15) and flags.
using PixelFormat = INT;

inline constexpr PixelFormat PixelFormatDontCare = 0;
inline constexpr PixelFormat PixelFormatGDI = 0x00020000;
inline constexpr PixelFormat PixelFormatAlpha = 0x00040000;
inline constexpr PixelFormat PixelFormatCanonical = 0x00200000;
inline constexpr PixelFormat PixelFormat16bppRGB565 = 6 | (16 << 8) | PixelFormatGDI;
inline constexpr PixelFormat PixelFormat24bppRGB = 8 | (24 << 8) | PixelFormatGDI;
inline constexpr PixelFormat PixelFormat32bppRGB = 9 | (32 << 8) | PixelFormatGDI;
// The canonical format, which every sink takes: blue, green, red, alpha in memory order.
inline constexpr PixelFormat PixelFormat32bppARGB = 10 | (32 << 8) | PixelFormatAlpha | PixelFormatGDI | PixelFormatCanonical;

inline constexpr UINT GetPixelFormatSize(PixelFormat format) { return (static_cast<UINT>(format) >> 8) & 0xFF; }

// What a picture is: its file format, pixels, size and flags.
struct ImageInfo {
    GUID RawDataFormat;
    ::PixelFormat PixelFormat;
    UINT Width;
    UINT Height;
    UINT TileWidth;
    UINT TileHeight;
    double Xdpi;
    double Ydpi;
    UINT Flags;
};

// Pixels handed over or locked: rows `Stride` bytes apart from `Scan0` (a negative stride runs
// bottom-up).
struct BitmapData {
    UINT Width;
    UINT Height;
    INT Stride;
    ::PixelFormat PixelFormat;
    void* Scan0;
    UINT_PTR Reserved;
};

// Flags of ImageInfo; a source offers, and a sink answers, in the same bits.
inline constexpr UINT ImageFlagsScalable = 0x0001;
inline constexpr UINT ImageFlagsHasAlpha = 0x0002;
inline constexpr UINT ImageFlagsColorSpaceRGB = 0x0010;
inline constexpr UINT ImageFlagsColorSpaceGRAY = 0x0040;
inline constexpr UINT SinkFlagsScalable = ImageFlagsScalable;
inline constexpr UINT SinkFlagsHasAlpha = ImageFlagsHasAlpha;
inline constexpr UINT SinkFlagsTopDown = 0x00010000;
inline constexpr UINT SinkFlagsFullWidth = 0x00040000;

enum ImageLockMode {
    ImageLockModeRead = 0x0001,
    ImageLockModeWrite = 0x0002,
};

enum InterpolationHint {
    InterpolationHintDefault = 0,
    InterpolationHintNearestNeighbor = 1,
    InterpolationHintBilinear = 2,
    InterpolationHintAveraging = 3,
    InterpolationHintBicubic = 4,
};

enum DecoderInitFlag {
    DecoderInitFlagNone = 0,
    DecoderInitFlagNoBlock = 0x0001,
    DecoderInitFlagBuiltIn1st = 0x0002,
};

// A codec as GetInstalledEncoders lists it; the texts live in the same block as the list.
struct ImageCodecInfo {
    CLSID Clsid;
    GUID FormatID;
    const WCHAR* CodecName;
    const WCHAR* DllName;
    const WCHAR* FormatDescription;
    const WCHAR* FilenameExtension;
    const WCHAR* MimeType;
    DWORD Flags;
    DWORD Version;
    DWORD SigCount;
    DWORD SigSize;
    const BYTE* SigPattern;
    const BYTE* SigMask;
};

inline constexpr DWORD ImageCodecFlagsEncoder = 0x00000001;
inline constexpr DWORD ImageCodecFlagsDecoder = 0x00000002;
inline constexpr DWORD ImageCodecFlagsSupportBitmap = 0x00000004;
inline constexpr DWORD ImageCodecFlagsBuiltin = 0x00010000;

// Properties travel with pictures on the platform; no program reads them.
struct IPropertySetStorage;

// Where a source's pixels go: a bitmap or an encoder. BeginSink agrees on the size (a scalable
// source delivers the size the sink answers) and the pixel format; PushPixelData hands over a
// rectangle of pixels; EndSink closes the transfer with the source's result.
struct IImageSink : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE BeginSink(ImageInfo* info, RECT* subarea) = 0;
    virtual HRESULT STDMETHODCALLTYPE EndSink(HRESULT status) = 0;
    virtual HRESULT STDMETHODCALLTYPE PushPixelData(const RECT* rect, BitmapData* data, BOOL last_pass) = 0;
};

struct IImage : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetImageInfo(ImageInfo* info) = 0;
    // Stretches the picture into the destination; the whole picture without a source rectangle.
    virtual HRESULT STDMETHODCALLTYPE Draw(HDC dc, const RECT* destination, const RECT* source) = 0;
    virtual HRESULT STDMETHODCALLTYPE PushIntoSink(IImageSink* sink) = 0;
    // The whole picture scaled to exactly the size asked for.
    virtual HRESULT STDMETHODCALLTYPE GetThumbnail(UINT width, UINT height, IImage** thumbnail) = 0;
};

struct IBitmapImage : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetSize(SIZE* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPixelFormatID(PixelFormat* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockBits(const RECT* rect, UINT flags, PixelFormat format, BitmapData* data) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockBits(const BitmapData* data) = 0;
};

struct IBasicBitmapOps : IUnknown {
    // A new bitmap turned by the angle (degrees; +90 a quarter turn counter-clockwise).
    virtual HRESULT STDMETHODCALLTYPE Rotate(FLOAT angle, InterpolationHint hint, IBitmapImage** rotated) = 0;
};

struct IImageDecoder : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE BeginDecode(IImageSink* sink, IPropertySetStorage* properties) = 0;
    // E_PENDING: not done yet, call again.
    virtual HRESULT STDMETHODCALLTYPE Decode() = 0;
    virtual HRESULT STDMETHODCALLTYPE EndDecode(HRESULT status) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFrameDimensionsCount(UINT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFrameDimensionsList(GUID* dimensions, UINT count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFrameCount(const GUID* dimension, UINT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE SelectActiveFrame(const GUID* dimension, UINT index) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetImageInfo(ImageInfo* info) = 0;
    // The thumbnail stored in the picture, scaled to exactly the size asked for.
    virtual HRESULT STDMETHODCALLTYPE GetThumbnail(UINT width, UINT height, IImage** thumbnail) = 0;
};

struct IImageEncoder : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE TerminateEncoder() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEncodeSink(IImageSink** sink) = 0;
};

struct IImagingFactory : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateImageFromFile(const WCHAR* file, IImage** image) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateNewBitmap(UINT width, UINT height, PixelFormat format, IBitmapImage** bitmap) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateImageDecoder(IStream* stream, DecoderInitFlag flags, IImageDecoder** decoder) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateImageEncoderToFile(const CLSID* encoder, const WCHAR* file, IImageEncoder** image_encoder) = 0;
    // The list is one block: the caller frees it with CoTaskMemFree.
    virtual HRESULT STDMETHODCALLTYPE GetInstalledEncoders(UINT* count, ImageCodecInfo** encoders) = 0;
};

inline constexpr CLSID CLSID_ImagingFactory = kivo::guid("{327ABDA8-072B-11D3-9D7B-0000F81EF32E}");
inline constexpr IID IID_IImagingFactory = kivo::guid("{327ABDA7-072B-11D3-9D7B-0000F81EF32E}");
inline constexpr IID IID_IImage = kivo::guid("{327ABDA9-072B-11D3-9D7B-0000F81EF32E}");
inline constexpr IID IID_IBitmapImage = kivo::guid("{327ABDAA-072B-11D3-9D7B-0000F81EF32E}");
inline constexpr IID IID_IBasicBitmapOps = kivo::guid("{327ABDAB-072B-11D3-9D7B-0000F81EF32E}");
inline constexpr IID IID_IImageEncoder = kivo::guid("{327ABDAC-072B-11D3-9D7B-0000F81EF32E}");
inline constexpr IID IID_IImageDecoder = kivo::guid("{327ABDAD-072B-11D3-9D7B-0000F81EF32E}");
inline constexpr IID IID_IImageSink = kivo::guid("{327ABDAE-072B-11D3-9D7B-0000F81EF32E}");
KIVO_INTERFACE_ID(IImagingFactory, IID_IImagingFactory);
KIVO_INTERFACE_ID(IImage, IID_IImage);
KIVO_INTERFACE_ID(IBitmapImage, IID_IBitmapImage);
KIVO_INTERFACE_ID(IBasicBitmapOps, IID_IBasicBitmapOps);
KIVO_INTERFACE_ID(IImageEncoder, IID_IImageEncoder);
KIVO_INTERFACE_ID(IImageDecoder, IID_IImageDecoder);
KIVO_INTERFACE_ID(IImageSink, IID_IImageSink);

// File formats (ImageInfo::RawDataFormat, ImageCodecInfo::FormatID).
inline constexpr GUID ImageFormatMemoryBMP = kivo::guid("{B96B3CAA-0728-11D3-9D7B-0000F81EF32E}");
inline constexpr GUID ImageFormatBMP = kivo::guid("{B96B3CAB-0728-11D3-9D7B-0000F81EF32E}");
inline constexpr GUID ImageFormatJPEG = kivo::guid("{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}");
inline constexpr GUID ImageFormatPNG = kivo::guid("{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}");
inline constexpr GUID ImageFormatGIF = kivo::guid("{B96B3CB0-0728-11D3-9D7B-0000F81EF32E}");

// The dimensions along which a picture has frames: pages of a still picture, times of an animation.
inline constexpr GUID FrameDimensionTime = kivo::guid("{6AEDBD6D-3FB5-418A-83A6-7F45229DC872}");
inline constexpr GUID FrameDimensionPage = kivo::guid("{7462DC86-6180-4C7E-8E3F-EE7333A7A483}");

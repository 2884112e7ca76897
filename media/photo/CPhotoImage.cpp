/*
 * Opens and decodes one picture at a time for drawing. Files ending in ".jpg" go through
 * CJpegCodec, and the rest go through the imaging factory's decoder, reading from a stream that
 * holds the whole file in memory. Open and Decode do their slow work outside m_csLock with
 * m_bWorking set, so Draw, IsReady and RoateImage called meanwhile return at once. The order is
 * Open, then Decode, then Draw or RoateImage; Close or the next Open releases everything. The size
 * is the caller's requested one, which a JPEG decoder may replace.
 */
#include "media/photo/CPhotoImage.h"

#include "media/photo/ReleaseInterface.h"
#include "platform/include/SectionLock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Pictures above this many pixels are decoded smaller, to about 1600 pixels on the longer side.
constexpr uint64_t reduce_above = 1'920'000;
// Also the step of the divisor in ReduceSize.
constexpr int reduced_side = 1600;

} // namespace

// Reads the whole file into a moveable global block and wraps it in a stream. On success the
// stream frees the block when released (fDeleteOnRelease is TRUE).
HRESULT CreateStreamOnFile(LPCWSTR path, IStream** stream)
{
    *stream = nullptr;
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        NKDbgPrintfW(u"CreateFile failed with GLE = %d", int(GetLastError()));
        return HRESULT_FROM_WIN32(GetLastError());
    }
    HRESULT result = S_OK;
    HGLOBAL block = nullptr;
    // Only the low 32 bits of the size are asked for.
    DWORD size = GetFileSize(file, nullptr);
    if (size == INVALID_FILE_SIZE) {
        NKDbgPrintfW(u"GetFileSize failed with GLE = %d", int(GetLastError()));
        result = HRESULT_FROM_WIN32(GetLastError());
    } else if (!(block = GlobalAlloc(GMEM_MOVEABLE, size))) {
        NKDbgPrintfW(u"GlobalAlloc failed with GLE = %d", int(GetLastError()));
        result = E_OUTOFMEMORY;
    } else if (size > 0) {
        DWORD read = 0;
        BOOL done = ReadFile(file, GlobalLock(block), size, &read, nullptr);
        GlobalUnlock(block);
        // A short read fails with E_FAIL, since no system error is set.
        if (!done || read != size) {
            NKDbgPrintfW(u"ReadFile failed with GLE = %d", int(GetLastError()));
            result = done ? E_FAIL : HRESULT_FROM_WIN32(GetLastError());
        }
    }
    CloseHandle(file);
    if (SUCCEEDED(result))
        result = CreateStreamOnHGlobal(block, TRUE, stream);
    // Freed here only when no stream took ownership.
    if (FAILED(result) && block)
        GlobalFree(block);
    return result;
}

CPhotoImage::CPhotoImage()
    : m_pJpegCodec(std::make_unique<CJpegCodec>())
{
    InitializeCriticalSection(&m_csLock);
    // On failure the factory stays null, and every non-JPEG open then returns 0.
    HRESULT result = CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
        reinterpret_cast<void**>(&m_pImgFactory));
    if (FAILED(result))
        NKDbgPrintfW(u"CoCreateInstance failed, hr: 0x%08x", unsigned(result));
}

CPhotoImage::~CPhotoImage()
{
    close_picture();
    release_interface(m_pImgFactory);
    m_pJpegCodec.reset();
    DeleteCriticalSection(&m_csLock);
}

bool CPhotoImage::CheckJPGCodec(LPCWSTR path)
{
    SectionLock lock(m_csLock);
    return check_jpg_codec(path);
}

// Runs under m_csLock. It compares the last four characters with ".jpg" ignoring ASCII case, so
// "A.JPG" matches and "a.jpeg" does not.
bool CPhotoImage::check_jpg_codec(LPCWSTR path)
{
    // Only the extension decides: a PNG in a folder named "trip.jpg.d" is no JPEG.
    std::u16string_view name(path);
    constexpr std::u16string_view extension = u".jpg";
    bool jpeg = name.size() >= extension.size();
    for (size_t i = 0; jpeg && i < extension.size(); ++i) {
        char16_t c = name[name.size() - extension.size() + i];
        jpeg = (c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c) == extension[i];
    }
    if (jpeg) {
        // A codec still holding a decoded picture is released before reuse.
        if (m_bJpegDecoded) {
            m_pJpegCodec->Release();
            m_bJpegDecoded = false;
        }
        m_bJpeg = true;
    } else {
        m_bJpeg = false;
        m_bJpegDecoded = false;
    }
    return jpeg;
}

int CPhotoImage::Open(LPCWSTR path, int width, int height)
{
    bool jpeg;
    {
        SectionLock lock(m_csLock);
        // The previous picture is released and m_bWorking is set before the lock is dropped, so
        // drawing stops until this open ends.
        close_picture();
        m_nWidth = width;
        m_nHeight = height;
        jpeg = check_jpg_codec(path);
        m_bWorking = true;
    }
    int frames = 0;
    if (!jpeg) {
        frames = open_with_imaging(path);
    } else {
        OutputDebugString(u"Call CheckJPGCodec : It's JPG\n");
        if (m_pJpegCodec->PrepareImage(path, width, height)) {
            frames = 1;
            // Only a size the decoder had to take from the picture replaces the caller's.
            int decoded_width = 0;
            int decoded_height = 0;
            if (m_pJpegCodec->IsJPGInfoChanged(decoded_width, decoded_height)) {
                width = decoded_width;
                height = decoded_height;
                NKDbgPrintfW(u"[RE]:IsJPGInfoChanged (%d,%d)\n", width, height);
            }
        } else {
            // A JPEG that fails to prepare reports a size of zero.
            width = height = 0;
        }
    }
    SectionLock lock(m_csLock);
    m_bWorking = false;
    if (jpeg) {
        // After a failed JPEG open m_bJpeg is false. Decode then takes the imaging path, which
        // returns 0 because there is no decoder.
        m_bJpeg = frames != 0;
        m_nWidth = width;
        m_nHeight = height;
    }
    // 1 for a prepared JPEG, the frame count for other pictures, 0 on failure.
    return frames;
}

int CPhotoImage::open_with_imaging(LPCWSTR path)
{
    if (!m_pImgFactory)
        return 0;
    // Stream and decoder stay in members for Decode, and each failure below releases both.
    HRESULT result = CreateStreamOnFile(path, &m_pStream);
    if (FAILED(result)) {
        NKDbgPrintfW(u"CreateStreamOnFile failed, hr: 0x%08x\r\n", unsigned(result));
        return 0;
    }
    result = m_pImgFactory->CreateImageDecoder(m_pStream, DecoderInitFlagBuiltIn1st, &m_pDecoder);
    if (FAILED(result)) {
        NKDbgPrintfW(u"CreateImageDecoder failed, hr: 0x%08x", unsigned(result));
        release_decoder();
        return 0;
    }
    result = m_pDecoder->GetImageInfo(&m_ImageInfo);
    if (FAILED(result)) {
        NKDbgPrintfW(u"GetImageInfo failed, hr: 0x%08x", unsigned(result));
        release_decoder();
        return 0;
    }
    m_nDimensions = 0;
    m_nFrameCount = 0;
    if (FAILED(m_pDecoder->GetFrameDimensionsCount(&m_nDimensions)) || m_nDimensions == 0) {
        release_decoder();
        return 0;
    }
    // Capped at max_dimensions before the list is read into m_DimensionIDs. Only the first
    // dimension's frame count is used.
    m_nDimensions = std::min(m_nDimensions, max_dimensions);
    if (FAILED(m_pDecoder->GetFrameDimensionsList(m_DimensionIDs, m_nDimensions))
        || FAILED(m_pDecoder->GetFrameCount(&m_DimensionIDs[0], &m_nFrameCount))) {
        release_decoder();
        return 0;
    }
    return static_cast<int>(m_nFrameCount);
}

void CPhotoImage::Close()
{
    SectionLock lock(m_csLock);
    close_picture();
}

void CPhotoImage::close_picture()
{
    // Runs under m_csLock and releases both paths, whichever holds a picture.
    m_pJpegCodec->Release();
    m_bJpegDecoded = false;
    release_bitmap();
    release_decoder();
}

void CPhotoImage::release_decoder()
{
    release_interface(m_pDecoder);
    release_interface(m_pStream);
}

void CPhotoImage::release_bitmap()
{
    release_interface(m_pImage);
    release_interface(m_pImageSink);
    release_interface(m_pBitmapImage);
}

int CPhotoImage::Decode(int frame)
{
    bool jpeg;
    {
        SectionLock lock(m_csLock);
        // The path is fixed under the lock, and the decode itself runs outside it.
        jpeg = m_bJpeg;
        m_bWorking = true;
    }
    int bytes = 0;
    // A JPEG counts as decoded only when both Decode and EndDecode succeed.
    int decoded = jpeg ? int(m_pJpegCodec->Decode(bytes) && m_pJpegCodec->EndDecode()) : decode_with_imaging(frame);
    SectionLock lock(m_csLock);
    m_bWorking = false;
    if (jpeg) {
        m_bJpegDecoded = decoded != 0;
        // The size set to zero makes FittedRect return an empty rectangle and Draw draw nothing.
        if (!decoded) {
            m_bJpeg = false;
            m_nWidth = m_nHeight = 0;
        }
    }
    return decoded;
}

int CPhotoImage::decode_with_imaging(int frame)
{
    if (!m_pDecoder || !m_pImgFactory)
        return 0;
    // Any earlier bitmap, including a rotated image, is dropped before a new decode.
    release_bitmap();
    HRESULT result = m_pDecoder->SelectActiveFrame(&m_DimensionIDs[0], static_cast<UINT>(frame));
    if (FAILED(result))
        return 0;
    // The bitmap has the size given to Open, so the decoder scales the picture to it.
    result = m_pImgFactory->CreateNewBitmap(static_cast<UINT>(m_nWidth), static_cast<UINT>(m_nHeight), m_ImageInfo.PixelFormat, &m_pBitmapImage);
    if (FAILED(result)) {
        NKDbgPrintfW(u"CreateNewBitmap failed, hr = 0x%08x", unsigned(result));
        release_bitmap();
        return 0;
    }
    result = m_pBitmapImage->QueryInterface(IID_IImageSink, reinterpret_cast<void**>(&m_pImageSink));
    if (FAILED(result)) {
        NKDbgPrintfW(u"QueryInterface for ImageSink from BitmapImage failed, hr: 0x%08x", unsigned(result));
        release_bitmap();
        return 0;
    }
    result = m_pBitmapImage->QueryInterface(IID_IImage, reinterpret_cast<void**>(&m_pImage));
    if (FAILED(result)) {
        NKDbgPrintfW(u"QueryInterface for Image from BitmapImage failed, hr: 0x%08x", unsigned(result));
        release_bitmap();
        return 0;
    }
    result = m_pDecoder->BeginDecode(m_pImageSink, nullptr);
    if (FAILED(result)) {
        NKDbgPrintfW(u"BeginDecode into Bitmap Image failed, hr = 0x%08d", unsigned(result));
        release_bitmap();
        return 0;
    }
    // Decode is polled while it reports E_PENDING, yielding the processor between polls.
    while ((result = m_pDecoder->Decode()) == E_PENDING)
        Sleep(0);
    // EndDecode is always called. Its result counts only when decoding itself succeeded, so the
    // first failure is the one reported.
    HRESULT ended = m_pDecoder->EndDecode(result);
    if (SUCCEEDED(result))
        result = ended;
    if (FAILED(result)) {
        NKDbgPrintfW(u"Decoding failed, hr = 0x%08x", unsigned(result));
        release_bitmap();
        return 0;
    }
    return 1;
}

void CPhotoImage::Draw(HDC dc, const RECT& rect, int)
{
    SectionLock lock(m_csLock);
    // While Open or Decode runs, nothing is drawn.
    if (m_bWorking)
        return;
    if (m_bJpeg) {
        if (m_bJpegDecoded)
            m_pJpegCodec->Draw(dc, rect);
    } else if (m_pImage) {
        m_pImage->Draw(dc, &rect, nullptr);
    }
}

BOOL CPhotoImage::IsReady()
{
    SectionLock lock(m_csLock);
    return !m_bWorking && (m_pImage != nullptr || m_bJpegDecoded);
}

bool CPhotoImage::RoateImage(float angle)
{
    SectionLock lock(m_csLock);
    if (m_bWorking)
        return false;
    if (m_bJpeg)
        return m_pJpegCodec->Rotate(angle);
    if (!m_pBitmapImage || !m_pImage) {
        OutputDebugString(u"RoateImage InitValue failed. ");
        return false;
    }
    IImage* turned_image = nullptr;
    // A whole turn is the decoded bitmap itself.
    if (std::fmod(angle, 360.0f) == 0) {
        m_pBitmapImage->QueryInterface(IID_IImage, reinterpret_cast<void**>(&turned_image));
    } else {
        IBasicBitmapOps* operations = nullptr;
        HRESULT result = m_pBitmapImage->QueryInterface(IID_IBasicBitmapOps, reinterpret_cast<void**>(&operations));
        if (FAILED(result)) {
            NKDbgPrintfW(u"QueryInterface for m_pBasicBitmapOps from m_pBitmapImage failed, hr: 0x%08x", unsigned(result));
        } else {
            IBitmapImage* turned = nullptr;
            // Each call turns the decoded bitmap, not the last turned image, so the angle is taken
            // from the unturned picture.
            result = operations->Rotate(angle, InterpolationHintNearestNeighbor, &turned);
            if (FAILED(result)) {
                NKDbgPrintfW(u"Rotate failed from m_pBasicBitmapOps , hr: 0x%08x", unsigned(result));
            } else {
                result = turned->QueryInterface(IID_IImage, reinterpret_cast<void**>(&turned_image));
                if (FAILED(result))
                    NKDbgPrintfW(u"newBitmap failed from m_pBasicBitmapOps , hr: 0x%08x", unsigned(result));
                // turned_image holds its own reference to the result.
                turned->Release();
            }
            operations->Release();
        }
        if (!turned_image) {
            // The caller counts the picture as unturned after a failure, so it must show so.
            release_interface(m_pImage);
            m_pBitmapImage->QueryInterface(IID_IImage, reinterpret_cast<void**>(&m_pImage));
            return false;
        }
    }
    // The previous image is released and replaced by the turned one.
    release_interface(m_pImage);
    m_pImage = turned_image;
    return true;
}

int CPhotoImage::GetWidth()
{
    SectionLock lock(m_csLock);
    return m_nWidth;
}

int CPhotoImage::GetHeight()
{
    SectionLock lock(m_csLock);
    return m_nHeight;
}

// Works on the sides alone. For example, 4000x3000 is 12,000,000 pixels, so the divisor is
// 4000/1600+1=3 and the result is 1333x1000. For 3200x2400 the width divides by 1600 evenly, so
// the divisor is 2 and the result is 1600x1200. At exactly 1,920,000 pixels, as with 1600x1200,
// nothing changes.
void CPhotoImage::ReduceSize(int& width, int& height)
{
    // Counted in 64 bits: a 32-bit product of a huge picture could wrap below the limit.
    if (uint64_t(uint32_t(width)) * uint32_t(height) <= reduce_above)
        return;
    int longer = width > height ? width : height;
    int divisor = longer / reduced_side + 1;
    // The width's remainder decides, also when the height is the longer side.
    if (width % reduced_side == 0)
        divisor = longer / reduced_side;
    width /= divisor;
    height /= divisor;
}

#pragma once

#include "media/photo/jpeg/CJpegCodec.h"
#include "platform/include/platform.h"

#include <memory>

// Reads a file whole into movable memory and hands it out as a stream that frees the memory with
// its last Release; each failing step is traced with the platform's last error.
HRESULT CreateStreamOnFile(LPCWSTR path, IStream** stream);

// One picture of the photo viewer, decoded at a size the caller chooses: files named ".jpg" (in
// any letter case) through the viewer's own decoder, every other picture through the platform's
// imaging components. The screens' worker threads open and decode it while the interface thread
// draws it: every operation holds the picture's critical section, but opening and decoding do
// their work outside it, so a paint never waits for a decode. Meanwhile the picture is not ready
// and draws nothing; it is opened, decoded and closed by one thread at a time.
class CPhotoImage {
public:
    CPhotoImage();
    virtual ~CPhotoImage();
    CPhotoImage(const CPhotoImage&) = delete;
    CPhotoImage& operator=(const CPhotoImage&) = delete;

    // True for a name ending in ".jpg" in any letter case: the picture goes to the JPEG decoder.
    bool CheckJPGCodec(LPCWSTR path);
    // Opens the picture to be decoded at width x height (for JPEG the decoder's own size when it
    // had to choose one): its frame count, 0 when it does not open.
    int Open(LPCWSTR path, int width, int height);
    void Close();
    // Decodes a frame of the opened picture; non-zero on success.
    int Decode(int frame);
    // Stretches the whole decoded picture into the rectangle; the zoom is not used.
    void Draw(HDC dc, const RECT& rect, int zoom);
    BOOL IsReady();
    // Turns the decoded picture to the angle in degrees (a multiple of 90, +90 a quarter turn
    // counter-clockwise), always from its unturned state. After a failure it shows unturned.
    bool RoateImage(float angle);

    // The size the picture is decoded in, unturned.
    int GetWidth();
    int GetHeight();

    // Large pictures are decoded smaller: above 1,920,000 pixels both sides are divided so that
    // the longer one comes to at most about 1600.
    static void ReduceSize(int& width, int& height);

private:
    bool check_jpg_codec(LPCWSTR path);
    void close_picture();
    void release_decoder();
    void release_bitmap();
    int open_with_imaging(LPCWSTR path);
    int decode_with_imaging(int frame);

    static constexpr UINT max_dimensions = 10;

    CRITICAL_SECTION m_csLock {};
    IImagingFactory* m_pImgFactory = nullptr;
    IStream* m_pStream = nullptr;
    IImageDecoder* m_pDecoder = nullptr;
    ImageInfo m_ImageInfo {};
    GUID m_DimensionIDs[max_dimensions] {};
    UINT m_nDimensions = 0;
    UINT m_nFrameCount = 0;
    IBitmapImage* m_pBitmapImage = nullptr;
    IImageSink* m_pImageSink = nullptr;
    IImage* m_pImage = nullptr;
    std::unique_ptr<CJpegCodec> m_pJpegCodec;
    bool m_bJpeg = false;
    bool m_bJpegDecoded = false;
    // Set while Open or Decode works outside the lock.
    bool m_bWorking = false;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

#pragma once

// A JPEG picture decoded by the photo viewer's own decoder into an RGB565 bitmap of at most
// 1920 x 1088 pixels, stretched onto the screen and turned by quarter turns. Each photo image
// owns one.

#include "media/photo/jpeg/JpegDecoder.h"
#include "platform/include/platform.h"

#include <cstdio>
#include <memory>

class CJpegCodec {
public:
    CJpegCodec();
    ~CJpegCodec();
    CJpegCodec(const CJpegCodec&) = delete;
    CJpegCodec& operator=(const CJpegCodec&) = delete;

    // Opens the file and prepares its decoding at about width x height (the size the caller
    // expects; redone from the picture's own size when both sides differ from it).
    bool PrepareImage(LPCWSTR path, int width, int height);
    // True when PrepareImage redid the size from the picture; gives the output size.
    bool IsJPGInfoChanged(int& width, int& height) const;
    // Decodes the prepared picture: the bitmap's pixels and their byte count, or null and 0.
    void* Decode(int& bytes);
    bool EndDecode();
    void Draw(HDC dc, const RECT& rect);
    // Turns the decoded picture to `angle` degrees (0, 90, 180, 270) from its unturned state;
    // +90 is a quarter turn counter-clockwise.
    bool Rotate(float angle);
    void Release();

private:
    // Fits the size, makes the scaling tables and starts the decoder; `again` for the second try
    // with the picture's own size.
    bool StartDecoder(int width, int height, bool again);
    // A top-down RGB565 DIB section of the given size with its pixel memory.
    HBITMAP CreateBitmap(int width, int height, void** bits);

    FILE* m_pFile = nullptr;
    JpegDecInfo m_DecInfo {};
    std::unique_ptr<JpegDecoder> m_pDecoder;

    // The output size, the bitmap's (swapped by quarter turns) and the output's bytes.
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBitmapWidth = 0;
    int m_nBitmapHeight = 0;
    int m_nOutBytes = 0;
    uint16_t* m_pOutBuf = nullptr; // the bitmap's pixels
    std::unique_ptr<uint8_t[]> m_pWorkBuf;
    std::unique_ptr<uint32_t[]> m_pScaleTable;
    JpegOutputRoutine m_pfnOutput = nullptr;

    float m_fAngle = 0;
    bool m_bInfoChanged = false;
    bool m_bDecoded = false;

    HDC m_hScreenDC = nullptr;
    HDC m_hMemDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldObject = nullptr;
};

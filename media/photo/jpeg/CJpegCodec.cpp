/*
 * Decodes a JPEG file into a 16-bit 5-6-5 DIB section, shrunk so its area is at most 1920 x 1088.
 * It can turn that picture by quarter or half turns and stretch it onto a DC. The calls go in
 * order: PrepareImage opens the file, picks the output size, starts the decoder and makes the work
 * buffer and bitmap. Decode runs the decoder to its end, then frees the work buffer and scale
 * table. EndDecode selects the bitmap into the memory DC, and Draw copies from that DC, so it
 * shows the picture only after EndDecode. Release undoes everything; it runs on every failure, at
 * the start of PrepareImage and in the destructor.
 */
#include "media/photo/jpeg/CJpegCodec.h"

#include "media/photo/jpeg/JpegOutRgb565.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// The largest output: 1920 x 1088 pixels.
constexpr int64_t max_width = 1920;
constexpr int64_t max_height = 1088;
// 2,088,960 pixels.
constexpr int64_t max_area = max_width * max_height;

// A DIB's header followed by its three colour masks.
struct Rgb565Info {
    BITMAPINFOHEADER header;
    // The masks follow the header directly, so the struct can be passed as a BITMAPINFO with
    // BI_BITFIELDS masks where a palette would be.
    DWORD masks[3];
};

float whole_turns_removed(float angle)
{
    // fmod keeps the sign of the angle, so -90 gives -90 and becomes 270; 450 gives 90.
    float remainder = std::fmod(angle, 360.0f);
    return remainder < 0 ? remainder + 360.0f : remainder;
}

} // namespace

CJpegCodec::CJpegCodec()
    : m_pDecoder(std::make_unique<JpegDecoder>())
{
    // Both DCs are held for the codec's whole life; every bitmap is selected into the memory DC.
    m_hScreenDC = GetDC(nullptr);
    m_hMemDC = CreateCompatibleDC(m_hScreenDC);
}

CJpegCodec::~CJpegCodec()
{
    // First, so the bitmap is deselected and deleted before its DC goes.
    Release();
    DeleteDC(m_hMemDC);
    ReleaseDC(nullptr, m_hScreenDC);
}

bool CJpegCodec::PrepareImage(LPCWSTR path, int width, int height)
{
    // Lets go of any earlier picture's file, bitmap and buffers.
    Release();
    m_pFile = _wfopen(path, u"rb");
    if (!m_pFile) {
        OutputDebugString(u"fopen Fail");
        return false;
    }
    NKDbgPrintfW(u"1. JPG SW PrepareImage->Width :%d, Height:%d\r\n", width, height);
    if (!StartDecoder(width, height, false))
        return false;

    // The caller's size came from elsewhere; when it matches the picture in neither side, the
    // picture's own size is used.
    if (m_DecInfo.width != width && m_DecInfo.height != height) {
        OutputDebugString(u"Again PrepareImage because of incorrect MInfo info\n");
        // Kept because the restart overwrites m_DecInfo. With &&, a size matching in either side
        // is used as given: a caller's 800 x 600 for an 800 x 480 picture is not restarted.
        JpegDecInfo header = m_DecInfo;
        Release();
        m_pFile = _wfopen(path, u"rb");
        if (!m_pFile) {
            OutputDebugString(u"fopen Fail");
            return false;
        }
        // Set after Release, which clears it, so IsJPGInfoChanged reports that the picture's own
        // size was used.
        m_bInfoChanged = true;
        if (!StartDecoder(header.width, header.height, true))
            return false;
    }

    // The work buffer's size comes from the decoder's info.
    m_pWorkBuf.reset(new (std::nothrow) uint8_t[size_t(m_DecInfo.work_size)]);
    if (!m_pWorkBuf) {
        Release();
        OutputDebugString(u"[out_callback.Calc_Buf]Not Support!\n");
        return false;
    }

    m_pfnOutput = JpegOutRgb565;
    // Two bytes per pixel.
    m_nOutBytes = m_nWidth * m_nHeight * 2;
    void* bits = nullptr;
    m_hBitmap = CreateBitmap(m_nWidth, m_nHeight, &bits);
    if (!m_hBitmap) {
        NKDbgPrintfW(u"Memory Allocation fail : %d", int(GetLastError()));
        Release();
        return false;
    }
    // The decoder writes straight into the DIB's pixels.
    m_pOutBuf = static_cast<uint16_t*>(bits);
    return true;
}

bool CJpegCodec::StartDecoder(int width, int height, bool again)
{
    // At most 1920 x 1088 pixels in area; the picture keeps its shape.
    int64_t w = width;
    int64_t h = height;
    if (w * h > max_area) {
        // The integer ratios choose the limiting side. For 4000 x 3000, both are 0, so h = 3000 *
        // 1920 / 4000 = 1440 and w = 1920. Since 1440 > 1088, w = 2088960 / 1440 = 1450 and h =
        // 1088. For 1000 x 4000, the ratios are 1 and 0, so w = 1000 * 1088 / 4000 = 272 and h =
        // 1088.
        if (max_width / w <= max_height / h) {
            h = h * max_width / w;
            w = max_width;
            if (h > max_height) {
                w = max_area / h;
                h = max_height;
            }
        } else {
            w = w * max_height / h;
            h = max_height;
            if (w > max_width) {
                h = max_area / w;
                w = max_width;
            }
        }
        NKDbgPrintfW(again ? u"[RE]JPG SW Scaling->Width :%d, Height:%d\r\n" : u"\tJPG SW Scaling->Width :%d, Height:%d\r\n", int(w), int(h));
    }
    // Even sides, and never below 2: a side of 0 would leave nothing to scale to.
    m_nWidth = m_nBitmapWidth = int(std::max<int64_t>(2, w & ~int64_t(1)));
    m_nHeight = m_nBitmapHeight = int(std::max<int64_t>(2, h & ~int64_t(1)));

    // Two entries per pixel of the longer side: 2900 for 1450 x 1088.
    size_t entries = 2 * size_t(std::max(m_nWidth, m_nHeight));
    m_pScaleTable.reset(new (std::nothrow) uint32_t[entries]);
    if (!m_pScaleTable) {
        Release();
        OutputDebugString(again ? u"[RE][lcd_resize_buf]Not Support!\n" : u"[lcd_resize_buf]Not Support!\n");
        return false;
    }
    NKDbgPrintfW(again ? u"[RE]JPG SW Init2 Start->Width :%d, Height:%d\r\n" : u"2. JPG SW Init2 Start->Width :%d, Height:%d\r\n", m_nWidth, m_nHeight);
    // A nonzero result is failure; Release then closes the file. The decoder reads the file
    // through fread.
    if (TCCXXX_JPEGDEC_Init2(*m_pDecoder, m_pFile, m_nWidth, m_nHeight, m_pScaleTable.get(), &m_DecInfo, fread) != 0) {
        Release();
        OutputDebugString(again ? u"[RE][TCCXXX_JPEGDEC_Init2]Not Support!\n" : u"[TCCXXX_JPEGDEC_Init2]Not Support!\n");
        return false;
    }
    return true;
}

HBITMAP CJpegCodec::CreateBitmap(int width, int height, void** bits)
{
    Rgb565Info info {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = -height; // rows from the top
    info.header.biPlanes = 1;
    info.header.biBitCount = 16;
    info.header.biCompression = BI_BITFIELDS;
    info.header.biSizeImage = DWORD(width * height * 2);
    // Red in the top 5 bits, green in the middle 6, blue in the low 5.
    info.masks[0] = 0xF800;
    info.masks[1] = 0x07E0;
    info.masks[2] = 0x001F;
    return CreateDIBSection(m_hMemDC, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, bits, nullptr, 0);
}

bool CJpegCodec::IsJPGInfoChanged(int& width, int& height) const
{
    // The current output size, whose sides are swapped after a quarter Rotate.
    width = m_nWidth;
    height = m_nHeight;
    return m_bInfoChanged;
}

void* CJpegCodec::Decode(int& bytes)
{
    bytes = 0;
    // Decode frees the work buffer on success, so a second call returns null.
    if (m_nWidth == 0 || !m_pOutBuf || !m_pWorkBuf)
        return nullptr;
    OutputDebugString(u"3. JPG SW Decoding Start.\n");
    int result;
    // A positive result means more to do, zero means done and a negative result means failure.
    do
        result = TCCXXX_JPEGDEC_Decode(*m_pDecoder, m_pOutBuf, m_pWorkBuf.get(), m_pfnOutput);
    while (result > 0);
    NKDbgPrintfW(u"4. JPG SW Decoding End.(%d)\n", result);
    if (result < 0) {
        Release();
        return nullptr;
    }
    // Only the bitmap is needed from here on.
    m_pWorkBuf.reset();
    m_pScaleTable.reset();
    m_bDecoded = true;
    bytes = m_nOutBytes;
    return m_pOutBuf;
}

bool CJpegCodec::EndDecode()
{
    // Only the first replaced object is kept: a later call would get back the codec's own bitmap,
    // which Release must not reselect.
    HGDIOBJ replaced = SelectObject(m_hMemDC, m_hBitmap);
    if (!m_hOldObject)
        m_hOldObject = replaced;
    OutputDebugString(u"5. JPG SW EndDecode\r\n");
    return true;
}

void CJpegCodec::Draw(HDC dc, const RECT& rect)
{
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    if (m_hBitmap && m_hMemDC)
        StretchBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, m_hMemDC, 0, 0, m_nBitmapWidth, m_nBitmapHeight, SRCCOPY);
}

bool CJpegCodec::Rotate(float angle)
{
    float target = whole_turns_removed(angle);
    float current = whole_turns_removed(m_fAngle);
    // Nothing is done, and true is returned, when the angle is unchanged or nothing is decoded.
    if (target == current || !m_bDecoded)
        return true;
    // The pixel count is the same for every turn.
    size_t pixels = size_t(m_nOutBytes) / 2;
    std::unique_ptr<uint16_t[]> turned(new (std::nothrow) uint16_t[pixels]);
    if (!turned) {
        NKDbgPrintfW(u"Rotate buffer memory Allocation fail : %d", int(GetLastError()));
        return false;
    }
    NKDbgPrintfW(u"####SW ROTATE Angle : %f, rotateAngle : %f\n", double(target), double(current));

    // The pixel at row r, column c of a W x H picture goes to: row W - 1 - c, column r (+90,
    // counter-clockwise on the screen); row c, column H - 1 - r (-90); row H - 1 - r, column
    // W - 1 - c (a half turn).
    int w = m_nBitmapWidth;
    int h = m_nBitmapHeight;
    // From 0, a target of 90 is quarter_left, 270 (that is, -90) is quarter_right and 180 is the
    // half turn. For a 4 x 2 picture turned +90, the pixel at row 0, column 0 goes to place 3 * 2
    // + 0 = 6: row 3, column 0 of the 2-wide result.
    bool quarter_left = target == whole_turns_removed(current + 90);
    bool quarter_right = target == whole_turns_removed(current - 90);
    for (int r = 0; r < h; ++r) {
        const uint16_t* row = m_pOutBuf + size_t(r) * size_t(w);
        for (int c = 0; c < w; ++c) {
            size_t place;
            if (quarter_left)
                place = size_t(w - 1 - c) * size_t(h) + size_t(r);
            else if (quarter_right)
                place = size_t(c) * size_t(h) + size_t(h - 1 - r);
            else
                place = size_t(h - 1 - r) * size_t(w) + size_t(w - 1 - c);
            turned[place] = row[c];
        }
    }
    // A quarter turn swaps the sides; a half turn keeps them.
    if (quarter_left || quarter_right) {
        std::swap(m_nBitmapWidth, m_nBitmapHeight);
        std::swap(m_nWidth, m_nHeight);
    }

    void* bits = nullptr;
    HBITMAP bitmap = CreateBitmap(m_nBitmapWidth, m_nBitmapHeight, &bits);
    if (!bitmap) {
        NKDbgPrintfW(u"Memory Allocation fail : %d", int(GetLastError()));
        Release();
        return false;
    }
    std::memcpy(bits, turned.get(), pixels * sizeof(uint16_t));
    // Selecting the new bitmap deselects the old one, which can then be deleted.
    HGDIOBJ replaced = SelectObject(m_hMemDC, bitmap);
    if (!m_hOldObject)
        m_hOldObject = replaced;
    DeleteObject(m_hBitmap);
    m_hBitmap = bitmap;
    m_pOutBuf = static_cast<uint16_t*>(bits);
    // Stored with whole turns removed, so later comparisons work from 0 up to 360.
    m_fAngle = target;
    return true;
}

void CJpegCodec::Release()
{
    m_pWorkBuf.reset();
    // The original object goes back first: a bitmap still selected into a DC cannot be deleted.
    if (m_hOldObject) {
        SelectObject(m_hMemDC, m_hOldObject);
        m_hOldObject = nullptr;
    }
    if (m_hBitmap) {
        DeleteObject(m_hBitmap);
        m_hBitmap = nullptr;
    }
    m_pOutBuf = nullptr;
    m_pScaleTable.reset();
    m_fAngle = 0;
    if (m_pFile) {
        fclose(m_pFile);
        m_pFile = nullptr;
    }
    m_bInfoChanged = false;
    // Without its bitmap there is no output to decode into.
    m_bDecoded = false;
    // Zero sizes make Decode refuse until PrepareImage runs again.
    m_nWidth = m_nHeight = m_nBitmapWidth = m_nBitmapHeight = m_nOutBytes = 0;
}

#include "platform/imaging/BmpEncoder.h"

#include "platform/imaging/ImagingControls.h"
#include "platform/imaging/PictureCodec.h"
#include "platform/imaging/PixelFormats.h"

#include "platform/include/kernel/Errors.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/include/storage/FileApi.h"

#include <new>

namespace kivo {

namespace {

constexpr uint32_t file_header_size = 14;
constexpr uint32_t info_header_size = 40;

void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A 24-bit BMP of canonical pixels: rows bottom-up, each padded to whole 32-bit words.
std::vector<uint8_t> bmp_file(UINT width, UINT height, const std::vector<uint32_t>& pixels)
{
    const uint32_t stride = (width * 3 + 3) / 4 * 4;
    const uint32_t pixels_offset = file_header_size + info_header_size;
    std::vector<uint8_t> file;
    file.reserve(pixels_offset + size_t(stride) * height);
    file.push_back('B');
    file.push_back('M');
    put32(file, pixels_offset + stride * height);
    put32(file, 0);
    put32(file, pixels_offset);
    put32(file, info_header_size);
    put32(file, width);
    put32(file, height);
    put16(file, 1);
    put16(file, 24);
    put32(file, 0); // uncompressed
    put32(file, stride * height);
    put32(file, 3780); // 96 dots an inch, in dots a metre
    put32(file, 3780);
    put32(file, 0);
    put32(file, 0);
    std::vector<uint8_t> row(stride, 0);
    for (UINT y = height; y-- > 0;) {
        convert_pixels(reinterpret_cast<const uint8_t*>(pixels.data() + size_t(y) * width), PixelFormat32bppARGB, row.data(),
            PixelFormat24bppRGB, width);
        file.insert(file.end(), row.begin(), row.end());
    }
    return file;
}

// Writes the bytes as a new file; the platform's error on failure, the file then removed.
DWORD write_new_file(const std::u16string& path, const std::vector<uint8_t>& bytes)
{
    HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    DWORD error = ERROR_SUCCESS;
    DWORD written = 0;
    if (!bytes.empty() && !WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        error = GetLastError();
    else if (written != bytes.size())
        error = ERROR_DISK_FULL;
    if (!CloseHandle(file) && error == ERROR_SUCCESS)
        error = GetLastError();
    if (error != ERROR_SUCCESS)
        DeleteFile(path.c_str());
    return error;
}

} // namespace

BmpEncoder::BmpEncoder(ImagingControls& controls, std::u16string file)
    : m_controls(controls)
    , m_file(std::move(file))
    , m_temporary(m_file + u".tmp")
{
}

BmpEncoder::~BmpEncoder()
{
    // Nothing is left beside the file, whether a picture came or not.
    DeleteFile(m_temporary.c_str());
}

HRESULT BmpEncoder::create(ImagingControls& controls, const WCHAR* file, IImageEncoder** encoder)
{
    if (!file || !encoder)
        return E_POINTER;
    *encoder = nullptr;
    std::u16string path(file);
    // A folder or a read-only file is not replaced.
    DWORD attributes = GetFileAttributes(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        return E_ACCESSDENIED;
    // Making the file beside it tells at once whether the folder exists and takes files.
    if (DWORD error = write_new_file(path + u".tmp", {}); error != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(error);
    *encoder = new BmpEncoder(controls, std::move(path));
    return S_OK;
}

HRESULT BmpEncoder::TerminateEncoder()
{
    m_sinking = false;
    m_pixels = {};
    return S_OK;
}

HRESULT BmpEncoder::GetEncodeSink(IImageSink** sink)
{
    if (auto failure = m_controls.failure(ImagingCall::GetEncodeSink))
        return *failure;
    if (!sink)
        return E_POINTER;
    *sink = this;
    AddRef();
    return S_OK;
}

HRESULT BmpEncoder::BeginSink(ImageInfo* info, RECT* subarea)
{
    if (!info)
        return E_POINTER;
    if (m_sinking)
        return E_FAIL;
    // The picture is stored at the size it comes in.
    if (!is_decodable_size(info->Width, info->Height))
        return E_INVALIDARG;
    try {
        m_pixels.assign(size_t(info->Width) * info->Height, opaque_black);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    m_width = info->Width;
    m_height = info->Height;
    info->PixelFormat = PixelFormat32bppARGB;
    if (subarea)
        *subarea = { 0, 0, static_cast<LONG>(m_width), static_cast<LONG>(m_height) };
    m_sinking = true;
    return S_OK;
}

HRESULT BmpEncoder::PushPixelData(const RECT* rect, BitmapData* data, BOOL)
{
    if (!rect || !data)
        return E_POINTER;
    if (!m_sinking)
        return E_FAIL;
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom || UINT(rect->right) > m_width
        || UINT(rect->bottom) > m_height || !data->Scan0 || !is_supported_format(data->PixelFormat)
        || data->Width != UINT(rect->right - rect->left) || data->Height != UINT(rect->bottom - rect->top))
        return E_INVALIDARG;
    for (UINT y = 0; y < data->Height; ++y) {
        const auto* in = static_cast<const uint8_t*>(data->Scan0) + ptrdiff_t(data->Stride) * ptrdiff_t(y);
        auto* out = reinterpret_cast<uint8_t*>(m_pixels.data() + size_t(rect->top + LONG(y)) * m_width + size_t(rect->left));
        convert_pixels(in, data->PixelFormat, out, PixelFormat32bppARGB, data->Width);
    }
    return S_OK;
}

HRESULT BmpEncoder::EndSink(HRESULT status)
{
    if (!m_sinking)
        return E_FAIL;
    m_sinking = false;
    if (FAILED(status))
        return S_OK;
    DWORD error = write_file();
    m_pixels = {};
    return HRESULT_FROM_WIN32(error);
}

DWORD BmpEncoder::write_file() const
{
    if (DWORD error = write_new_file(m_temporary, bmp_file(m_width, m_height, m_pixels)); error != ERROR_SUCCESS)
        return error;
    bool existed = GetFileAttributes(m_file.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (existed ? DeleteAndRenameFile(m_file.c_str(), m_temporary.c_str()) : MoveFile(m_temporary.c_str(), m_file.c_str()))
        return ERROR_SUCCESS;
    DWORD error = GetLastError();
    DeleteFile(m_temporary.c_str());
    return error;
}

} // namespace kivo

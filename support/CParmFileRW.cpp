#include "support/CParmFileRW.h"

#include "support/FileReplace.h"

#include <cstring>

CParmFileRW::CParmFileRW()
    : m_error(CFileException::none, -1)
{
}

int CParmFileRW::CheckSum(const void* data, int bytes)
{
    // Wraps in 32 bits, as the files' sums were made.
    uint32_t sum = 0;
    auto* bytes_of = static_cast<const int8_t*>(data);
    for (int i = 0; i < bytes; ++i)
        sum += static_cast<uint32_t>(static_cast<int32_t>(bytes_of[i]));
    return static_cast<int>(sum);
}

int CParmFileRW::Read(LPCWSTR name, void* data, int maxBytes, int wantBytes)
{
    // A negative length would read without bound into the caller's buffer.
    if (wantBytes > maxBytes || wantBytes < 0) {
        OutputDebugString(u"CParmFileRW: read sz error\r\n");
        return -1;
    }
    if (!m_file.Open(name, CFile::modeRead | CFile::shareDenyNone, &m_error)) {
        std::memset(m_szName, 0, sizeof(m_szName));
        size_t length = 0;
        for (; name && name[length] && length + 1 < name_capacity; ++length)
            m_szName[length] = name[length];
        NKDbgPrintfW(u"CParmFileRW: read fine name error %s\r\n", m_szName);
        return -1;
    }
    std::memset(&hdr, 0, sizeof(hdr));
    UINT header_read = 0;
    UINT data_read = 0;
    try {
        header_read = m_file.Read(&hdr, sizeof(hdr));
        data_read = m_file.Read(data, static_cast<UINT>(wantBytes));
    } catch (CFileException* error) {
        // A failed read counts as a short one below.
        error->Delete();
    }
    m_file.Abort();
    // A file shorter than its header claims is damaged, whatever the rest of the buffer holds.
    bool short_read = header_read != sizeof(hdr) || data_read != static_cast<UINT>(wantBytes);

    if (hdr.dateBytes != wantBytes) {
        OutputDebugString(u"CParmFileRW: hdr.dateBytes != readCount \r\n");
        return -1;
    }
    if (hdr.dateBytes > maxBytes) {
        OutputDebugString(u"CParmFileRW: hdr.dateBytes > maxBufSz\r\n");
        return -1;
    }
    if (short_read || CheckSum(data, hdr.dateBytes) != hdr.chkSum) {
        OutputDebugString(u"CParmFileRW: read chkSum error\r\n");
        return -1;
    }
    return 0;
}

int CParmFileRW::Write(LPCWSTR name, const void* data, int bytes)
{
    if (bytes < 0) {
        OutputDebugString(u"CParmFileRW: write fine name error\r\n");
        return -1;
    }
    bool opened = false;
    FileReplaceResult result = ReplaceFileWith(name, [&](LPCWSTR temporary) {
        if (!m_file.Open(temporary, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &m_error))
            return false;
        opened = true;
        std::memset(&hdr, 0, sizeof(hdr));
        hdr.chkSum = CheckSum(data, bytes);
        hdr.dateBytes = bytes;
        try {
            m_file.Write(&hdr, sizeof(hdr));
            m_file.Write(data, static_cast<UINT>(bytes));
            m_file.Close();
        } catch (CFileException* error) {
            // A full card or a failed write leaves only the temporary file, which goes.
            error->Delete();
            m_file.Abort();
            return false;
        }
        return true;
    });
    if (result == FileReplaceResult::Replaced)
        return 0;
    OutputDebugString(opened ? u"CParmFileRW: write error\r\n" : u"CParmFileRW: write fine name error\r\n");
    return -1;
}

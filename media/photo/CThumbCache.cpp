#include "media/photo/CThumbCache.h"

#include "platform/include/program_services.h"
#include "support/FileReplace.h"

#include <algorithm>
#include <string>

namespace {

kivo::ProcessLocal<CThumbCache> s_cache;

// An index larger than this is no index of ours (a path a line, lines of at most 260 characters,
// is about 120,000 pictures): it is not read.
constexpr DWORD largest_index = 64u << 20;

CString index_path()
{
    return CString(CThumbCache::folder) + CThumbCache::index_name;
}

// Makes the cache's folder when it is not there yet.
void make_folder()
{
    CString name = CString(CThumbCache::folder).Left(CString(CThumbCache::folder).GetLength() - 1);
    if (GetFileAttributes(name) == INVALID_FILE_ATTRIBUTES)
        CreateDirectory(name, nullptr);
}

void trace_error()
{
    NKDbgPrintfW(u"Error code %d", static_cast<int>(GetLastError()));
}

} // namespace

std::string CThumbCache::StoredLine(const CString& line)
{
    std::string bytes;
    bytes.reserve((static_cast<size_t>(line.GetLength()) + 2) * 2);
    auto put = [&](char16_t c) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    };
    for (char16_t c : line.str())
        put(c);
    put(u'\r');
    put(u'\n');
    return bytes;
}

CThumbCache& CThumbCache::Get()
{
    return s_cache.get();
}

void CThumbCache::Load()
{
    m_Lines.clear();
    m_nStoredLines = 0;
    HANDLE file = CreateFile(index_path(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD size = GetFileSize(file, nullptr);
    std::string bytes(size == INVALID_FILE_SIZE || size > largest_index ? 0 : size, '\0');
    DWORD read = 0;
    bool whole = size != INVALID_FILE_SIZE && size <= largest_index
        && (bytes.empty() || (ReadFile(file, bytes.data(), size, &read, nullptr) && read == size));
    if (!whole)
        trace_error();
    CloseHandle(file);
    if (whole)
        LoadIndex(bytes);
}

void CThumbCache::LoadIndex(std::string_view bytes)
{
    m_Lines.clear();
    std::u16string text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) | static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    // Each carriage return ends a line; the line feed after it is skipped unseen, and whatever
    // follows the last carriage return is no line.
    size_t start = 0;
    for (size_t end = text.find(u'\r'); end != std::u16string::npos; end = text.find(u'\r', start)) {
        m_Lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
        if (start >= text.size())
            break;
    }
    m_nStoredLines = m_Lines.size();
}

bool CThumbCache::Save()
{
    make_folder();

    bool whole = false;
    size_t written = 0;
    FileReplaceResult result = ReplaceFileWith(
        index_path(),
        [&](LPCWSTR temporary) {
            HANDLE file = CreateFile(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                trace_error();
                return false;
            }
            whole = true;
            for (const CString& line : m_Lines) {
                std::string bytes = StoredLine(line);
                DWORD done = 0;
                if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) || done != bytes.size()) {
                    trace_error();
                    whole = false;
                    break;
                }
                ++written;
            }
            if (!CloseHandle(file)) {
                trace_error();
                return false;
            }
            // On a full flash the lines that fitted still tell more than a shorter former index.
            return whole || written > m_nStoredLines;
        },
        0);
    if (result != FileReplaceResult::Replaced)
        return false;
    m_nStoredLines = written;
    return whole;
}

void CThumbCache::AddPath(const CString& path)
{
    if (std::find(m_Lines.begin(), m_Lines.end(), path) == m_Lines.end())
        m_Lines.push_back(path);
}

bool CThumbCache::Lookup(const CString& path, CString& cache_file, bool for_writing)
{
    // An emptied line stands for no picture.
    if (path.IsEmpty())
        return false;
    auto line = std::find(m_Lines.begin(), m_Lines.end(), path);
    if (line == m_Lines.end())
        return false;
    cache_file.Format(u"%s%d", folder, static_cast<int>(line - m_Lines.begin()));
    // A thumbnail can be cached in the first run too, before the index was ever saved.
    if (for_writing) {
        make_folder();
        return true;
    }
    if (GetFileAttributes(cache_file) != INVALID_FILE_ATTRIBUTES)
        return true;
    // Its file went behind our back: the line keeps its place but names nothing any more.
    line->Empty();
    return false;
}

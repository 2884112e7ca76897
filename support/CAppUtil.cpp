/*
 * Lists folders and files for the browsers, rewrites paths in place, and reads file sizes, times
 * and versions, keeping no state between calls. Every listing goes through for_each_entry, which
 * calls a lambda for each entry found. The lambda filters by name and by the three-character
 * extension test, adds entries to the caller's array and counts the files. order_listing or a sort
 * then puts the array in order. A compile-time switch gives the video player's build its own
 * length limits and failure answers.
 */
#include "support/CAppUtil.h"

#include <algorithm>
#include <cwctype>
#include <memory>
#include <string>

namespace {

// The video player carries its own build of the limited listing and the file listing.
#ifdef SUPPORT_VIDEO_PLAYER_BUILD
constexpr bool video_player_build = true;
#else
constexpr bool video_player_build = false;
#endif
// The video player's build answers 0 for folder paths of this many characters or more, and lists
// nothing for them.
constexpr size_t video_folder_limit = 249;

std::u16string text_of(LPCWSTR text)
{
    // A null folder becomes the empty string, so the search pattern is just "\\*.*".
    return text ? std::u16string(text) : std::u16string();
}

// The last three characters, upper-cased, equal one of the extensions; the dot is not examined.
bool matches(const std::u16string& name, LPCWSTR const* extensions, int extension_count)
{
    // A name shorter than three characters never matches. For "song.mp3" the tail is "MP3", so the
    // extensions must be given upper-cased; a null entry in the array is passed over.
    if (name.size() < 3)
        return false;
    std::u16string tail = name.substr(name.size() - 3);
    for (auto& c : tail)
        c = static_cast<char16_t>(std::towupper(c));
    for (int i = 0; i < extension_count; ++i) {
        if (extensions[i] && tail == extensions[i])
            return true;
    }
    return false;
}

bool is_skipped_folder(const std::u16string& name)
{
    // True for "." and "..", and also for any other one- or two-character name beginning with a
    // dot, such as ".a".
    return name.size() <= 2 && !name.empty() && name[0] == u'.';
}

bool wants_parent_entry(const std::u16string& folder)
{
    // A one-character folder such as "\\" gets a parent entry. Otherwise a backslash strictly
    // inside the path is needed: "\\Card" and "\\Card\\" get none, "\\Card\\Music" gets one.
    if (folder.size() == 1)
        return true;
    for (size_t i = 1; i + 1 < folder.size(); ++i) {
        if (folder[i] == u'\\')
            return true;
    }
    return false;
}

bool less_ignoring_case(const CString& a, const CString& b)
{
    return a.CompareNoCase(b) < 0;
}

// "<..>" first when it was added, then the folders, then the files, each sorted without case.
void order_listing(CStringArray& list, bool has_parent)
{
    std::vector<CString> folders;
    std::vector<CString> files;
    // The first slot is skipped when it holds "<..>", so the parent stays on top; an entry counts
    // as a folder when its text begins with "<".
    for (INT_PTR i = has_parent ? 1 : 0; i < list.GetSize(); ++i)
        (list[i].GetLength() > 0 && list[i][0] == u'<' ? folders : files).push_back(list[i]);
    // Stable sorts keep names that differ only in case in the order the search found them.
    std::stable_sort(folders.begin(), folders.end(), less_ignoring_case);
    std::stable_sort(files.begin(), files.end(), less_ignoring_case);
    INT_PTR at = has_parent ? 1 : 0;
    for (auto& entry : folders)
        list[at++] = entry;
    for (auto& entry : files)
        list[at++] = entry;
}

// Enumerates a folder's entries; the callback answers false to stop. False when the search
// could not start.
template<typename Visit>
bool for_each_entry(const std::u16string& folder, Visit visit)
{
    std::u16string pattern = folder + u"\\*.*";
    WIN32_FIND_DATA found {};
    HANDLE search = FindFirstFile(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    // The first entry is visited before FindNextFile is called. The handle is closed whether the
    // callback stopped the walk or the entries ran out, and true is answered either way.
    do {
        if (!visit(found))
            break;
    } while (FindNextFile(search, &found));
    FindClose(search);
    return true;
}

bool is_folder(const WIN32_FIND_DATA& found)
{
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

int CAppUtil::ListFolder(LPCWSTR folder, CStringArray& list, LPCWSTR const* extensions, int extension_count)
{
    std::u16string path = text_of(folder);
    // This is the size before anything is added, so the sort below runs only when this call added
    // at least two entries.
    INT_PTR first = list.GetSize();
    bool has_parent = wants_parent_entry(path);
    if (has_parent)
        list.Add(CString(u"<..>"));
    int files = 0;
    for_each_entry(path, [&](const WIN32_FIND_DATA& found) {
        std::u16string name = found.cFileName;
        if (is_folder(found)) {
            if (!is_skipped_folder(name))
                list.Add(CString(u"<" + name + u">"));
        } else if (matches(name, extensions, extension_count)) {
            list.Add(CString(name));
            ++files;
        }
        return true;
    });
    if (list.GetSize() - first > 1)
        order_listing(list, has_parent);
    return files;
}

int CAppUtil::ListFolderLimited(LPCWSTR folder, CStringArray& list, LPCWSTR const* extensions, int extension_count,
    int max_depth, int max_entries)
{
    std::u16string path = text_of(folder);
    if (video_player_build && path.size() >= video_folder_limit)
        return 0;
    bool has_parent = wants_parent_entry(path);
    if (has_parent)
        list.Add(CString(u"<..>"));
    // The depth test runs after "<..>" is added, so a refused folder still leaves that entry in
    // the list. The answer is then 0 in the video player's build and -1 otherwise.
    if (CheckFolderDepth(path.c_str(), max_depth) != 0)
        return video_player_build ? 0 : -1;

    // The video player's build counts the folder's own path into the limit.
    size_t prefix = video_player_build ? path.size() : 0;
    int files = 0;
    int entries = 0;
    for_each_entry(path, [&](const WIN32_FIND_DATA& found) {
        // max_entries counts folders and files alike; answering false ends the walk there.
        if (entries >= max_entries)
            return false;
        std::u16string name = found.cFileName;
        if (is_folder(found)) {
            std::u16string entry = u"<" + name + u">";
            // In the video player's build, a 200-character folder and a 48-character "<name>" give
            // 248, which is not below listing_text_limit, so that folder is left out.
            if (!is_skipped_folder(name) && prefix + entry.size() < size_t(listing_text_limit)) {
                list.Add(CString(entry));
                ++entries;
            }
        } else if (matches(name, extensions, extension_count) && prefix + name.size() < size_t(listing_text_limit)) {
            list.Add(CString(name));
            ++entries;
            ++files;
        }
        return true;
    });
    if (list.GetSize() > 1)
        order_listing(list, has_parent);
    return files;
}

int CAppUtil::ListFiles(LPCWSTR folder, CStringArray& list, LPCWSTR const* extensions, int extension_count)
{
    std::u16string path = text_of(folder);
    if (video_player_build && path.size() >= video_folder_limit)
        return 0;
    int files = 0;
    bool searched = for_each_entry(path, [&](const WIN32_FIND_DATA& found) {
        std::u16string name = found.cFileName;
        if (!is_folder(found) && matches(name, extensions, extension_count)) {
            // The name is appended directly, so "\\Card\\" and "a.mp3" give "\\Card\\a.mp3".
            std::u16string full = path + name;
            if (full.size() < size_t(listing_text_limit)) {
                list.Add(CString(full));
                ++files;
            }
        }
        return true;
    });
    if (!searched)
        return -1;
    // The sort covers the whole array, including entries that were present before the call.
    if (list.GetSize() > 1)
        std::stable_sort(list.GetData(), list.GetData() + list.GetSize(), less_ignoring_case);
    return files;
}

int CAppUtil::SearchFiles(LPCWSTR folder, CStringArray& list, LPCWSTR const* extensions, int extension_count)
{
    std::u16string path = text_of(folder);
    int files = 0;
    for_each_entry(path, [&](const WIN32_FIND_DATA& found) {
        std::u16string name = found.cFileName;
        std::u16string full = path + u"\\" + name;
        // Sub-folders are searched by recursion and their counts added to this one's. Names
        // beginning with "." are passed over, which covers "." and "..". The 4 added to the length
        // is the "\\*.*" that for_each_entry appends.
        if (is_folder(found)) {
            // The sub-folder's search pattern must fit the path buffer.
            if (!name.empty() && name[0] != u'.' && full.size() + 4 < MAX_PATH)
                files += SearchFiles(full.c_str(), list, extensions, extension_count);
        } else if (matches(name, extensions, extension_count) && full.size() < size_t(listing_text_limit)) {
            list.Add(CString(full));
            ++files;
        }
        return true;
    });
    return files;
}

int CAppUtil::CheckFolderDepth(LPCWSTR path, int max_depth)
{
    int backslashes = 0;
    // A null path passes with 0. With max_depth 3, the sixth backslash exceeds 5 and the path
    // answers -1.
    for (size_t i = 0; path && path[i]; ++i) {
        if (path[i] == u'\\' && ++backslashes > max_depth + 2)
            return -1;
    }
    return 0;
}

int CAppUtil::GetFileNamePos(const CString& path)
{
    int length = path.GetLength();
    // Paths of 256 characters or more answer their own length. Otherwise the answer is the index
    // after the last backslash, or 0 without one: "\\Card\\a.mp3" gives 6.
    if (length >= 256)
        return length;
    return path.ReverseFind(u'\\') + 1;
}

int CAppUtil::GetFileTitle(LPWSTR path)
{
    size_t length = std::char_traits<char16_t>::length(path);
    size_t end = length;
    size_t start = 0;
    // Walking back from the end, the first dot seen ends the title and the first backslash starts
    // it, so dots in folder names are never reached. "\\A.B\\song.live.mp3" becomes "song.live".
    for (size_t i = length; i > 0; --i) {
        char16_t c = path[i - 1];
        if (c == u'\\') {
            start = i;
            break;
        }
        if (c == u'.' && end == length)
            end = i - 1;
    }
    // move is used because the title and its new place overlap in one buffer.
    std::char_traits<char16_t>::move(path, path + start, end - start);
    path[end - start] = 0;
    return 0;
}

int CAppUtil::GetFolderName(LPWSTR folder)
{
    size_t length = std::char_traits<char16_t>::length(folder);
    if (length == 0)
        return 0;
    // The last character is left out of the search, so a trailing backslash is not taken as the
    // separator. "\\Card\\Music\\" searches "\\Card\\Music", finds the backslash at 5 and keeps
    // the 5 characters "Music".
    std::u16string_view rest(folder, length - 1);
    size_t slash = rest.rfind(u'\\');
    // A backslash only at the start, as in "\\Card\\", or none at all, empties the buffer.
    if (slash == std::u16string_view::npos || slash == 0) {
        folder[0] = 0;
        return 0;
    }
    size_t count = rest.size() - slash - 1;
    std::char_traits<char16_t>::move(folder, folder + slash + 1, count);
    folder[count] = 0;
    return 0;
}

int CAppUtil::FormatFileSize(CString& text, ULONGLONG size)
{
    // Single precision, as the sizes have always been shown: 2^30 - 1 bytes is "1024.00MB".
    float bytes = static_cast<float>(size);
    // Below 1 MiB, sizes are whole numbers by integer division, so 1536 bytes shows "1KB". 1572864
    // bytes shows "1.50MB".
    if (size < 1024)
        text.Format(u"%dBytes", static_cast<int>(size));
    else if (size < 1048576)
        text.Format(u"%dKB", static_cast<int>(size / 1024));
    else if (size < 1073741824)
        text.Format(u"%2.2fMB", static_cast<double>(bytes * (1.0f / 1048576.0f)));
    else
        text.Format(u"%2.2fGB", static_cast<double>(bytes * (1.0f / 1073741824.0f)));
    return 0;
}

int CAppUtil::GetFileTimes(LPCWSTR path, FileTimes* times)
{
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    // A non-zero high word means 4 GiB or more, which is given as size 0.
    times->Size = high ? 0 : low;
    BY_HANDLE_FILE_INFORMATION information {};
    // When the information cannot be read, both times keep what the caller set, and the answer is
    // still 0.
    if (GetFileInformationByHandle(file, &information)) {
        auto fill = [](const FILETIME& utc, SYSTEMTIME& slots) {
            FILETIME local {};
            SYSTEMTIME time {};
            // Each time is turned from UTC into local time before its date and clock fields are
            // copied.
            FileTimeToLocalFileTime(&utc, &local);
            FileTimeToSystemTime(&local, &time);
            slots.wYear = time.wYear;
            slots.wMonth = time.wMonth;
            slots.wDay = time.wDay;
            slots.wHour = time.wHour;
            slots.wMinute = time.wMinute;
            slots.wSecond = time.wSecond;
        };
        fill(information.ftLastWriteTime, times->LastWrite);
        fill(information.ftCreationTime, times->Creation);
    }
    CloseHandle(file);
    return 0;
}

int CAppUtil::GetFileVersion(LPCWSTR path, int& major, int& minor, int& build, int& revision)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSize(path, &handle);
    // Every failure answers 0 and leaves the four outputs as they were.
    if (size == 0)
        return 0;
    auto block = std::make_unique<BYTE[]>(size);
    std::fill_n(block.get(), size, BYTE(0));
    if (!GetFileVersionInfo(path, handle, size, block.get()))
        return 0;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValue(block.get(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &length) || !fixed || length < sizeof(VS_FIXEDFILEINFO))
        return 0;
    VS_FIXEDFILEINFO info = *fixed;
    // Each 32-bit half holds two numbers: a dwFileVersionMS of 0x00020005 gives major 2 and minor
    // 5.
    major = HIWORD(info.dwFileVersionMS);
    minor = LOWORD(info.dwFileVersionMS);
    build = HIWORD(info.dwFileVersionLS);
    revision = LOWORD(info.dwFileVersionLS);
    return 1;
}

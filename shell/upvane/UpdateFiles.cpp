/*
 * Decides which files make up an update and decodes its checksum file, reading nothing itself.
 * ListUpdateTree walks the folders through the given lister and sorts each entry into files,
 * folders or spared, using IsEnteredFolderName and IsUpdaterFileName. Only the files are then
 * ordered, by CompareUpdatePaths. ReadChecksumValues and AddBytes give the two numbers that are
 * compared for each file in that order.
 */
#include "shell/upvane/UpdateFiles.h"

#include <algorithm>

bool IsUpdaterFileName(std::u16string_view name)
{
    return name == u"Upvane.exe" || name == u"Upvane.ini";
}

bool IsEnteredFolderName(std::u16string_view name)
{
    // An empty name counts as a folder that is entered.
    return name.empty() || name.front() != u'.';
}

int CompareUpdatePaths(std::u16string_view a, std::u16string_view b)
{
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        // For example, "Beta" against "alpha": 'b' is greater than 'a', so "Beta" sorts after
        // "alpha".
        WCHAR x = towlower(a[i]);
        WCHAR y = towlower(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one path is a prefix of the other, the shorter comes first: "ab" sorts before "abc".
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // This is reached only when the paths are equal once folded. The exact units then decide, so
    // "Beta" comes before "beta" because 0x42 is less than 0x62.
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

void SortUpdatePaths(std::vector<std::u16string>& paths)
{
    std::sort(paths.begin(), paths.end(), [](const std::u16string& a, const std::u16string& b) { return CompareUpdatePaths(a, b) < 0; });
}

UpdateTree ListUpdateTree(const std::u16string& root, const FolderLister& list)
{
    UpdateTree tree;
    // Depth first without recursion, so that no depth of folders can exhaust the stack; each
    // folder's entries go on the stack in reverse, so they come off in the lister's order.
    std::vector<std::u16string> pending { root };
    while (!pending.empty()) {
        std::u16string folder = std::move(pending.back());
        pending.pop_back();
        // The root itself never appears in folders.
        if (folder != root)
            tree.folders.push_back(folder);
        auto entries = list(folder);
        std::vector<std::u16string> children;
        for (auto& entry : entries) {
            std::u16string path = folder + u"\\" + entry.name;
            if (entry.folder) {
                if (IsEnteredFolderName(entry.name))
                    children.push_back(std::move(path));
                else
                    tree.spared.push_back(std::move(path));
            } else if (IsUpdaterFileName(entry.name)) {
                tree.spared.push_back(std::move(path));
            } else {
                tree.files.push_back(std::move(path));
            }
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(std::move(*it));
    }
    // Only files are sorted; folders keep their depth-first order and spared keeps the order in
    // which entries were found.
    SortUpdatePaths(tree.files);
    return tree;
}

std::vector<DWORD> ReadChecksumValues(const BYTE* data, size_t size)
{
    // Ten bytes give 10 / 4 = 2 values, and the last two bytes are ignored.
    std::vector<DWORD> values(size / 4);
    for (size_t i = 0; i < values.size(); ++i) {
        const BYTE* at = data + i * 4;
        // The bytes FF 01 00 00 give 0x1FF = 511.
        values[i] = static_cast<DWORD>(at[0]) | static_cast<DWORD>(at[1]) << 8 | static_cast<DWORD>(at[2]) << 16 | static_cast<DWORD>(at[3]) << 24;
    }
    return values;
}

DWORD AddBytes(const BYTE* data, size_t size, DWORD sum)
{
    for (size_t i = 0; i < size; ++i)
        sum += data[i];
    return sum;
}

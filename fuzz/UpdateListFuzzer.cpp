// An update comes on a memory card, as its maker left it or damaged: any checksum file must read as
// its whole values and nothing more, and any tree of names must give an update file list that is
// sorted, holds none of the updater's own files and nothing of a folder that is not entered, with
// its folders listed parents first.
//
// The input: its first two bytes are the checksum file's length (least significant first), so that
// files of hundreds of values are reached too, the bytes after them that file, and the rest the
// tree as UTF-16 units: paths below the card's application folder, one a line, names separated by
// "\", a path ending in "\" a folder.

#include "shell/upvane/UpdateFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const std::u16string root = u"SDMMC\\APP";

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void check_checksums(const uint8_t* data, size_t size)
{
    auto values = ReadChecksumValues(data, size);
    check(values.size() == size / 4);
    for (size_t i = 0; i < values.size(); ++i) {
        for (size_t byte = 0; byte < 4; ++byte)
            check(static_cast<uint8_t>(values[i] >> (8 * byte)) == data[i * 4 + byte]);
    }
}

// The folders of the tree, each with its entries once by name, in the order they came.
using Tree = std::map<std::u16string, std::vector<TreeEntry>>;

void add_entry(Tree& tree, const std::u16string& folder, const std::u16string& name, bool is_folder)
{
    auto& entries = tree[folder];
    for (auto& entry : entries) {
        if (entry.name == name)
            return;
    }
    entries.push_back({ name, is_folder });
}

Tree tree_of(const std::u16string& text)
{
    Tree tree;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string folder = root;
        size_t at = start;
        while (at < end) {
            size_t cut = text.find(u'\\', at);
            bool is_folder = cut != std::u16string::npos && cut < end;
            size_t name_end = is_folder ? cut : end;
            std::u16string name = text.substr(at, name_end - at);
            if (!name.empty()) {
                add_entry(tree, folder, name, is_folder);
                folder += u"\\" + name;
            }
            at = name_end + 1;
        }
        start = end + 1;
    }
    return tree;
}

bool below_a_folder_not_entered(const std::u16string& path)
{
    size_t at = root.size() + 1;
    while (true) {
        size_t cut = path.find(u'\\', at);
        if (cut == std::u16string::npos)
            return false;
        if (!IsEnteredFolderName(path.substr(at, cut - at)))
            return true;
        at = cut + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t checksum_size = std::min<size_t>(data[0] | size_t(data[1]) << 8, size - 2);
    check_checksums(data + 2, checksum_size);

    const uint8_t* names = data + 2 + checksum_size;
    size_t units = (size - 2 - checksum_size) / 2;
    std::u16string text(units, u'\0');
    for (size_t i = 0; i < units; ++i)
        text[i] = static_cast<char16_t>(names[2 * i] | names[2 * i + 1] << 8);
    Tree tree = tree_of(text);

    UpdateTree listed = ListUpdateTree(root, [&](const std::u16string& folder) {
        auto found = tree.find(folder);
        return found == tree.end() ? std::vector<TreeEntry> {} : found->second;
    });
    std::set<std::u16string> seen_folders { root };
    for (auto& folder : listed.folders) {
        check(!below_a_folder_not_entered(folder + u"\\x"));
        check(seen_folders.contains(folder.substr(0, folder.rfind(u'\\'))));
        seen_folders.insert(folder);
    }
    for (size_t i = 0; i < listed.files.size(); ++i) {
        const auto& path = listed.files[i];
        check(path.compare(0, root.size() + 1, root + u"\\") == 0);
        check(!IsUpdaterFileName(path.substr(path.rfind(u'\\') + 1)));
        check(!below_a_folder_not_entered(path));
        if (i > 0) {
            check(CompareUpdatePaths(listed.files[i - 1], path) <= 0);
            check(CompareUpdatePaths(path, listed.files[i - 1]) >= 0);
        }
    }
    return 0;
}

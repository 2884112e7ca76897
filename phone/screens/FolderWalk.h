#pragma once

// The phone's folders as the file manager walks them: the entries of the folder shown, with an
// entry ".." of the walk's own first below the root, and the folders entered from the root down.
// The phone's own "." and ".." are never shown, so the walk goes up only through its own entry,
// and never above the root: the root is no entry of the phone's and cannot be left or freed.

#include "phone/screens/PhoneFiles.h"

#include <functional>
#include <memory>
#include <vector>

class CFolderWalk {
public:
    // Lists a folder of the phone (an entry of zero bytes: the root) into `listed`; answers the
    // manager's result, 1 when the folder was listed.
    using Lister = std::function<int(const FileEntry& folder, FileList& listed)>;

    // Back at the root, showing its entries as listed.
    void ShowRoot(FileList listed);
    // A folder entry of the list was tapped (it may be one of the entries, which this frees):
    // walks down into it, or up for "..". A folder whose listing fails shows ".." alone on the way
    // down and nothing on the way up.
    void Enter(const FileEntry& folder, const Lister& list);
    // Frees the entries; the folders entered stay.
    void ClearEntries() { m_entries.clear(); }

    const FileList& Entries() const { return m_entries; }
    // How many folders below the root the list shows.
    size_t Depth() const { return m_folderStack.size(); }
    // The folder shown: the last one entered, or the root's entry of zero bytes.
    const FileEntry& Shown() const;

private:
    // Appends the entries listed, without the phone's "." and "..".
    void Append(FileList listed);
    void AppendParentEntry();

    FileList m_entries;
    const FileEntry m_rootEntry {};
    // The folders entered below the root, the one shown last; copies owned here.
    std::vector<std::unique_ptr<FileEntry>> m_folderStack;
};

/*
 * Keeps the folder shown and its entries as the user walks down and up. Enter copies the tapped
 * folder first, because clearing the entries may free it. It then pushes the copy, or pops for
 * "..", lists the new folder through the caller's Lister and appends what was listed. Below the
 * root the walk adds a ".." entry of its own.
 */
#include "phone/screens/FolderWalk.h"

#include "libraries/zolmanager/ZolManagerU.h"

void CFolderWalk::ShowRoot(FileList listed)
{
    m_folderStack.clear();
    m_entries.clear();
    Append(std::move(listed));
}

const FileEntry& CFolderWalk::Shown() const
{
    return m_folderStack.empty() ? m_rootEntry : *m_folderStack.back();
}

void CFolderWalk::Enter(const FileEntry& folder, const Lister& list)
{
    // The tapped entry may be one of the list's, which goes now.
    auto copy = std::make_unique<FileEntry>(folder);
    m_entries.clear();
    FileList listed;
    if (ReadRecordText(copy->name) != u"..") {
        m_folderStack.push_back(std::move(copy));
        AppendParentEntry();
        if (list(Shown(), listed) != MANAGER_OK)
            return;
    } else {
        if (m_folderStack.empty())
            return;
        m_folderStack.pop_back();
        if (list(Shown(), listed) != MANAGER_OK)
            return;
        // Back at the root no ".." is added, so the walk cannot go above it.
        if (!m_folderStack.empty())
            AppendParentEntry();
    }
    Append(std::move(listed));
}

void CFolderWalk::Append(FileList listed)
{
    for (auto& entry : listed) {
        if (!IsDotEntry(*entry))
            m_entries.push_back(std::move(entry));
    }
}

void CFolderWalk::AppendParentEntry()
{
    auto parent = std::make_unique<FileEntry>();
    WriteRecordText(parent->name, u"..");
    parent->isFolder = 1;
    m_entries.push_back(std::move(parent));
}

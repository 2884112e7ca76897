#include "phone/screens/FileProgDlg.h"

#include "phone/app/CDialdeckApp.h"
#include "phone/app/DialdeckAccess.h"
#include "phone/core/StoredFiles.h"
#include "phone/screens/PhoneScreenResources.h"
#include "platform/include/program_services.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The open copy as the manager's progress callback finds it: the download record's cancel mark and
// bar, and whether the callback found the card gone.
struct FileCopyProgress : DownloadProgress {
    std::atomic<bool> cardGone { false };
};

kivo::ProcessLocal<FileCopyProgress> g_fileCopy;

struct FileJob final : CProgressJob {
    FileEntry entry {};
    bool cancelled = false;
};

bool CardGone()
{
    int cardState = CDialdeckApp::Get().m_cardState;
    return cardState == 0 || cardState == 2;
}

// A name in the folder that no file has: the copy is made under it, so that nothing of the card is
// touched before the copy is whole. The folder holds finitely many files, so one is always free.
std::u16string TemporaryName(const std::u16string& folder)
{
    for (unsigned number = 0;; ++number) {
        char name[24];
        std::snprintf(name, sizeof(name), "~copy%03u.tmp", number);
        std::u16string path = folder + std::u16string(name, name + std::char_traits<char>::length(name));
        if (GetFileAttributes(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            return path;
    }
}

// What an interrupted copy leaves in the card's folder: its temporary file ("~copy000.tmp", whole
// when the stop came after the manager had put it together) and the manager's part of it
// ("~copy000.tmp.part").
bool IsCopyLeftover(std::u16string_view name)
{
    constexpr std::u16string_view head = u"~copy";
    if (!name.starts_with(head))
        return false;
    name.remove_prefix(head.size());
    size_t digits = 0;
    while (digits < name.size() && name[digits] >= u'0' && name[digits] <= u'9')
        ++digits;
    name.remove_prefix(digits);
    return digits > 0 && (name == u".tmp" || name == u".tmp.part");
}

struct CopyOutcome {
    int result;
    bool cancelled;
};

// Copies the file under a temporary name and puts it in place when the whole copy came.
CopyOutcome CopyToCard(const FileEntry& entry)
{
    std::u16string folder;
    if (!GetStorageCardFolder(&folder))
        return { MANAGER_NO_CARD, false };
    std::u16string target;
    if (!CopyDestination(folder, entry, &target))
        return { MANAGER_COPY_FAILED, false };
    CFileProgDlg::RemoveLeftovers();
    std::u16string temporary = TemporaryName(folder);
    auto request = std::make_unique<GetFileRequest>();
    WriteRecordText(request->destination, temporary);
    request->file = entry;
    GetFileRequest* requests[] = { request.get() };
    int result = Manager().FileTransferGetFile(requests, 1, CFileProgDlg::OnFileGetProgress);
    // The marks as they stood when the manager returned decide, whatever a late tap does.
    bool cancelled = g_fileCopy->cancelled;
    // The card's writes fail as soon as it goes, maybe before the program hears of it: a failed
    // copy whose card folder is gone failed for want of the card.
    std::u16string cardFolder;
    if (g_fileCopy->cardGone || (result != MANAGER_OK && !cancelled && !GetStorageCardFolder(&cardFolder)))
        result = MANAGER_NO_CARD;
    else if (cancelled)
        result = MANAGER_OK;
    bool whole = result == MANAGER_OK && !cancelled;
    if (whole && PutFileInPlace(target, temporary))
        return { result, cancelled };
    // Only the copy goes; a file of that name that was there before stays as it was.
    DeleteFile(temporary.c_str());
    return { whole ? MANAGER_COPY_FAILED : result, cancelled };
}

void FileGetThread(CProgressJob& base)
{
    auto& job = static_cast<FileJob&>(base);
    CopyOutcome outcome = CopyToCard(job.entry);
    job.Finish(outcome.result, [&] { job.cancelled = outcome.cancelled; });
}

} // namespace

CFileProgDlg::CFileProgDlg(CWnd* parent)
    : CDownloadProgressDlg(IDD_PROGRESSDLG_FILE, u"ProgDlg2.ini", parent, *g_fileCopy)
{
}

void CFileProgDlg::RemoveLeftovers()
{
    std::u16string folder = STORAGE_CARD_FOLDER;
    WIN32_FIND_DATA found {};
    HANDLE search = FindFirstFile((folder + u"~copy*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::u16string> leftovers;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsCopyLeftover(found.cFileName))
            leftovers.push_back(found.cFileName);
    } while (FindNextFile(search, &found));
    FindClose(search);
    for (auto& name : leftovers)
        DeleteFile((folder + name).c_str());
}

void CFileProgDlg::SetFile(int mode, const FileEntry* entry)
{
    m_nMode = mode;
    m_pEntry = entry;
}

int CFileProgDlg::OnFileGetProgress(int, int done, int total, int, int final)
{
    FileCopyProgress& copy = *g_fileCopy;
    // A copy the user stopped answers at once, whatever else happened.
    if (copy.cancelled)
        return 0;
    if (CardGone()) {
        copy.cardGone = true;
        return 0;
    }
    return copy.Report(done, total, final);
}

BOOL CFileProgDlg::OnInitDialog()
{
    CDownloadProgressDlg::OnInitDialog();
    if (m_nMode != 0 || !m_pEntry) {
        // No caller asks for anything else; it ends at once rather than waiting for nothing.
        EndDialog(IDOK);
        return TRUE;
    }
    auto job = std::make_shared<FileJob>();
    job->entry = *m_pEntry;
    g_fileCopy->cardGone = false;
    if (!BeginDownload(job, FileGetThread)) {
        m_nResult = MANAGER_TIMEOUT;
        EndDialog(IDOK);
    }
    return TRUE;
}

void CFileProgDlg::OnOK()
{
    if (!WorkerFinished()) {
        // Only the worker ends a copy.
        OnCancel();
        return;
    }
    auto& job = static_cast<FileJob&>(*m_job);
    m_nResult = job.Result(m_nResult);
    SetCancelled(job.cancelled);
    CDownloadProgressDlg::OnOK();
}

void CFileProgDlg::OnCancel()
{
    CDownloadProgressDlg::OnCancel();
    if (m_job)
        EnableCancel(false);
}

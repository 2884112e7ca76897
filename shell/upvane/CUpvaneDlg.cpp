#include "shell/upvane/CUpvaneDlg.h"

#include "shell/upvane/UpdateCopy.h"
#include "shell/upvane/UpdateFiles.h"

#include <algorithm>
#include <vector>

namespace {

// The whole checksum file, read with its count checked; empty when it cannot be read.
std::vector<DWORD> LoadChecksumFile(LPCWSTR path)
{
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::vector<DWORD> values;
    DWORD length = GetFileSize(file, nullptr);
    if (length != INVALID_FILE_SIZE) {
        std::vector<BYTE> bytes(length);
        DWORD read = 0;
        if (ReadFile(file, bytes.data(), length, &read, nullptr) && read == length)
            values = ReadChecksumValues(bytes.data(), bytes.size());
    }
    if (!CloseHandle(file))
        return {};
    return values;
}

// 0 when the checksum file can be deleted once the update is through, else the error that keeps
// it: opening it for writing meets what a deletion would (a write-protected card, a read-only
// file).
DWORD ChecksumFileRefusal(LPCWSTR path)
{
    HANDLE file = CreateFile(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(file);
    return 0;
}

// The path below `root` placed below `destination`.
std::u16string Rebase(const std::u16string& path, const std::u16string& root, const std::u16string& destination)
{
    return destination + path.substr(root.size());
}

} // namespace

CUpvaneDlg::CUpvaneDlg(CWnd* parent)
    : CDialog(IDD_UPVANE, parent)
{
    m_hIcon = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_UPVANE));
}

void CUpvaneDlg::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_UPVANE_PROGRESS, m_ctlProgress);
    DDX_Control(exchange, IDC_UPVANE_TITLE, m_ctlTitle);
    DDX_Control(exchange, IDC_UPVANE_DETAIL, m_ctlDetail);
}

BOOL CUpvaneDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    CenterWindow();
    SetTimer(update_timer, 1000, nullptr);
    return TRUE;
}

void CUpvaneDlg::OnTimer(UINT_PTR id)
{
    if (id != update_timer) {
        CDialog::OnTimer(id);
        return;
    }
    KillTimer(update_timer);
    RunUpdate();
}

void CUpvaneDlg::OnDestroy()
{
    m_pChecksums.reset();
    m_nChecksums = 0;
    CDialog::OnDestroy();
}

BOOL CUpvaneDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    switch (LOWORD(wparam)) {
    case delete_tree_command:
        DeleteTree(u"NAND\\app1");
        return TRUE;
    case copy_tree_command:
        CopyTree(u"SDMMC\\app1", u"NAND\\app1");
        return TRUE;
    default:
        return CDialog::OnCommand(wparam, lparam);
    }
}

void CUpvaneDlg::SetTitleText(LPCWSTR text)
{
    m_ctlTitle.SetWindowText(text);
    m_ctlTitle.UpdateWindow();
}

void CUpvaneDlg::SetDetailText(LPCWSTR text)
{
    m_ctlDetail.SetWindowText(text);
    m_ctlDetail.UpdateWindow();
}

void CUpvaneDlg::ShowProgress(int position)
{
    m_ctlProgress.SetPos(position);
}

void CUpvaneDlg::ReadChecksums()
{
    std::vector<DWORD> values = LoadChecksumFile(checksum_file);
    m_nChecksums = static_cast<int>(values.size());
    m_pChecksums.reset();
    if (!values.empty()) {
        m_pChecksums = std::make_unique<DWORD[]>(values.size());
        std::copy(values.begin(), values.end(), m_pChecksums.get());
    }
}

void CUpvaneDlg::RunUpdate()
{
    // An update that cannot delete its checksum file would run again at every boot, each time
    // replacing the application folder and what the programs keep in it: the card must take the
    // deletion before anything on flash is touched.
    if (DWORD refused = ChecksumFileRefusal(checksum_file)) {
        NKDbgPrintfW(u" checksum file cannot be deleted (%u), no update\r\n ", static_cast<unsigned>(refused));
        SetTitleText(not_updated_title);
        SetDetailText(refused == ERROR_WRITE_PROTECT ? card_protected_detail : checksum_kept_detail);
        Sleep(refusal_shown_ms);
        EndDialog(IDOK);
        return;
    }
    SetTitleText(u"Source file in SDMMC checking !!!!");
    ReadChecksums();
    m_ctlProgress.SetRange32(0, m_nChecksums);
    ShowProgress(0);
    if (VerifySourceFiles() != 0) {
        SetTitleText(u"Source file in SDMMC checking error !!!!");
        Sleep(1000);
    } else {
        // The new tree is made whole beside the old one first: a copy that fails leaves the old
        // programs where the boot launcher finds them, and the checksum file for the next boot.
        SetTitleText(u"Application file updating.....");
        ShowProgress(0);
        DeleteTreeFiles(staging_folder, false);
        int copied = CopyTree(copy_folder, staging_folder, m_pChecksums.get(), m_nChecksums);
        int replaced = copied == 0 ? ReplaceApplicationFolder() : copied;
        if (replaced != 0) {
            SetTitleText(u"Application file update ERROR ...");
            Sleep(1000);
            DeleteTreeFiles(staging_folder, false);
        } else {
            SetTitleText(u"Application file updated finished ,delete source files");
            EndDialog(IDOK);
            if (DeleteFile(checksum_file))
                SetTitleText(u"Source application file deleted");
            else
                NKDbgPrintfW(u" checksum file not deleted (%u), the update runs again at the next boot\r\n ", static_cast<unsigned>(GetLastError()));
        }
    }
    EndDialog(IDOK);
    m_pChecksums.reset();
    m_nChecksums = 0;
}

int CUpvaneDlg::VerifySourceFiles()
{
    UpdateTree tree = ListDeviceTree(source_folder);
    // An empty list would agree with an empty checksum file and then empty the application
    // folder: an update has at least one file.
    if (m_nChecksums == 0 || tree.files.size() != static_cast<size_t>(m_nChecksums))
        return -1;
    for (size_t i = 0; i < tree.files.size(); ++i) {
        const std::u16string& path = tree.files[i];
        DWORD sum = 0;
        if (ComputeByteSum(path.c_str(), sum) != 0 || sum != m_pChecksums[i]) {
            SetDetailText((path + u" check Sum error").c_str());
            return -2;
        }
        SetDetailText(path.c_str());
        ShowProgress(static_cast<int>(i));
    }
    return 0;
}

int CUpvaneDlg::DeleteTree(LPCWSTR root)
{
    DeleteTreeFiles(root, true);
    return 0;
}

void CUpvaneDlg::DeleteTreeFiles(const std::u16string& root, bool show)
{
    UpdateTree tree = ListDeviceTree(root);
    std::u16string dots;
    for (size_t i = 0; i < tree.files.size(); ++i) {
        ClearReadOnly(tree.files[i]);
        DeleteFile(tree.files[i].c_str());
        if (!show)
            continue;
        if (i % 10 == 0) {
            dots += u'.';
            SetDetailText(dots.c_str());
        }
        ShowProgress(static_cast<int>(i));
    }
    SortUpdatePaths(tree.folders);
    for (auto it = tree.folders.rbegin(); it != tree.folders.rend(); ++it) {
        ClearReadOnly(*it);
        RemoveDirectory(it->c_str());
    }
    ClearReadOnly(root);
    RemoveDirectory(root.c_str());
}

int CUpvaneDlg::CopyTree(LPCWSTR source, LPCWSTR destination, const DWORD* checksums, int count)
{
    std::u16string from = source;
    std::u16string to = destination;
    UpdateTree tree = ListDeviceTree(from);
    CreateDirectory(to.c_str(), nullptr);
    for (auto& folder : tree.folders)
        CreateDirectory(Rebase(folder, from, to).c_str(), nullptr);
    // The files changed since they were checked: their checksums no longer say which is which.
    if (checksums && tree.files.size() != static_cast<size_t>(count))
        return -1;
    for (size_t i = 0; i < tree.files.size(); ++i) {
        const std::u16string& path = tree.files[i];
        std::u16string target = Rebase(path, from, to);
        SetDetailText(path.c_str());
        DWORD copied_sum = 0;
        int result = CopyFileWhole(target.c_str(), path.c_str(), &copied_sum);
        if (result == 0) {
            DWORD expected = checksums ? checksums[i] : copied_sum;
            DWORD stored_sum = 0;
            if (ComputeByteSum(target.c_str(), stored_sum) != 0 || stored_sum != expected)
                result = -4;
        }
        if (result != 0) {
            SetDetailText((path + u" file copy err ").c_str());
            return result;
        }
        ShowProgress(static_cast<int>(i));
    }
    return 0;
}

int CUpvaneDlg::ReplaceApplicationFolder()
{
    SetTitleText(u"Remove all application files");
    ShowProgress(0);
    SetDetailText(u"");
    // A folder left aside by an update that stopped half-way holds the programs before it; what
    // it spares belongs to the tree that replaces it.
    if (PathExists(retired_folder)) {
        CarrySpared(retired_folder, staging_folder);
        DeleteTree(retired_folder);
        if (PathExists(retired_folder))
            return -5;
    }
    // The new folder keeps the old one's spelling.
    std::u16string final_name = application_folder;
    WIN32_FIND_DATA found {};
    HANDLE search = FindFirstFile(application_folder, &found);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        final_name = std::u16string(u"NAND\\") + found.cFileName;
        if (!MoveFile(application_folder, retired_folder))
            return -5;
    }
    if (!MoveFile(staging_folder, final_name.c_str())) {
        MoveFile(retired_folder, final_name.c_str());
        return -5;
    }
    if (PathExists(retired_folder)) {
        CarrySpared(retired_folder, final_name);
        DeleteTree(retired_folder);
    }
    return 0;
}

void CUpvaneDlg::CarrySpared(const std::u16string& from, const std::u16string& to)
{
    for (auto& path : ListDeviceTree(from).spared) {
        std::u16string target = Rebase(path, from, to);
        if (PathExists(target))
            continue;
        // The folders on the way, which the new tree may lack.
        for (size_t at = to.size() + 1; (at = target.find(u'\\', at)) != std::u16string::npos; ++at)
            CreateDirectory(target.substr(0, at).c_str(), nullptr);
        MoveFile(path.c_str(), target.c_str());
    }
}

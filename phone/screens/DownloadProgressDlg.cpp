#include "phone/screens/DownloadProgressDlg.h"

#include "phone/core/PhoneMessages.h"
#include "phone/core/StoredFiles.h"
#include "phone/core/ZolManagerAPI.h"

namespace {

// A download is stored only while the card keeps more than this free.
constexpr DWORD DOWNLOAD_SPACE_NEEDED = 0xFFFFF;

// Tells the user that a download meant for the card was not written: the message for 3000 when the
// card is gone, else for 3002.
void ShowNotStored()
{
    std::u16string folder;
    CZolManagerAPI::ShowError(GetStorageCardFolder(&folder) ? MANAGER_CARD_FULL : MANAGER_NO_CARD);
}

} // namespace

void StoreDownload(LPCWSTR settingSection, const std::function<bool(const std::u16string& folder)>& save)
{
    int saveMemory = 1;
    al_GetRegSettingInt(settingSection, u"SaveMemory", 1, &saveMemory);
    if (saveMemory != 1)
        return;
    std::u16string folder;
    if (!GetStorageCardFolder(&folder)) {
        CZolManagerAPI::ShowError(MANAGER_NO_CARD);
        return;
    }
    // The rule's 1 MB is only a first test: the saver measures the whole file against the card and
    // refuses what does not fit, which must not pass for a stored download.
    if (GetFreeDiskSpace(folder) <= DOWNLOAD_SPACE_NEEDED || !save(folder))
        ShowNotStored();
}

int DownloadProgress::Report(int done, int total, int final)
{
    if (cancelled)
        return 0;
    HWND window = bar;
    if (window && final != 1 && total > 0)
        PostMessage(window, PBM_SETPOS, static_cast<WPARAM>(static_cast<int64_t>(done) * 100 / total), 0);
    return 1;
}

CDownloadProgressDlg::CDownloadProgressDlg(UINT templateId, LPCWSTR skinFileName, CWnd* parent, DownloadProgress& progress)
    : CPhoneProgressDlg(templateId, skinFileName, parent)
    , m_progress(progress)
{
}

bool CDownloadProgressDlg::BeginDownload(std::shared_ptr<CProgressJob> job, void (*work)(CProgressJob&))
{
    LayOutFromSkin();
    m_progress.cancelled = false;
    m_progress.bar = m_bar.GetSafeHwnd();
    int textId = 0;
    al_GetSettingInt(u"st_text", u"TextId", m_iniPath.c_str(), &textId);
    job->SetStatus(static_cast<LPCWSTR>(m_statusText.text), textId > 0 ? textId : 0);
    return StartWorker(std::move(job), work);
}

void CDownloadProgressDlg::OnCancel()
{
    if (!m_job) {
        CPhoneProgressDlg::OnCancel();
        return;
    }
    m_progress.cancelled = true;
}

LRESULT CDownloadProgressDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_PHONE_CLOSE) {
        OnCancel();
        WaitForWorker(INFINITE);
        return 0;
    }
    return CPhoneProgressDlg::WindowProc(message, wparam, lparam);
}

void CDownloadProgressDlg::OnDestroy()
{
    HWND mine = m_bar.GetSafeHwnd();
    m_progress.bar.compare_exchange_strong(mine, nullptr);
    CPhoneProgressDlg::OnDestroy();
}

#include "phone/screens/PhoneProgDlg.h"

#include "phone/app/CDialdeckApp.h"
#include "phone/app/DialdeckAccess.h"
#include "phone/core/PhoneMessages.h"
#include "phone/core/SkinControls.h"
#include "phone/screens/DeviceText.h"
#include "phone/screens/PhoneScreenResources.h"
#include "platform/include/SectionLock.h"
#include "platform/include/program_services.h"

namespace {

// What the dialog and its worker share.
struct PhoneProgJob final : CProgressJob {
    ~PhoneProgJob() override
    {
        if (searchMutex)
            CloseHandle(searchMutex);
    }

    DeviceRecord device {};
    std::u16string deviceFile;
    // Held only around the disconnect before a search, so that a cancel never gives the search up
    // in the middle of it.
    HANDLE searchMutex = nullptr;
    // The root folder's entries, handed to the caller's list by the dialog's thread.
    FileList files;
};

// The open dialog as the manager's inquiry callback sees it, on its own thread.
struct OpenDialog {
    HWND window = nullptr;
    int mode = -1;
    int searchNumber = 0;
};

class OpenDialogRef {
public:
    OpenDialogRef() { InitializeCriticalSection(&m_lock); }
    ~OpenDialogRef() { DeleteCriticalSection(&m_lock); }
    OpenDialogRef(const OpenDialogRef&) = delete;
    OpenDialogRef& operator=(const OpenDialogRef&) = delete;

    void Set(const OpenDialog& open)
    {
        SectionLock lock(m_lock);
        m_open = open;
    }
    // Forgets the dialog of that window only, so a late destruction never clears a newer one.
    void Clear(HWND window)
    {
        SectionLock lock(m_lock);
        if (m_open.window == window)
            m_open = {};
    }
    OpenDialog Get()
    {
        SectionLock lock(m_lock);
        return m_open;
    }
    int NextSearchNumber() { return ++m_searches; }

private:
    CRITICAL_SECTION m_lock;
    OpenDialog m_open;
    int m_searches = 0;
};

kivo::ProcessLocal<OpenDialogRef> g_pPhoneProgDlg;

PhoneProgJob& PhoneProgJobOf(CProgressJob& job)
{
    return static_cast<PhoneProgJob&>(job);
}

void SearchThread(CProgressJob& base)
{
    PhoneProgJob& job = PhoneProgJobOf(base);
    job.SetStatus(LanguageText(21007), 21007);
    // The phone is dropped before the radio searches.
    WaitForSingleObject(job.searchMutex, INFINITE);
    Manager().DisconnectMobile();
    ReleaseMutex(job.searchMutex);
    if (job.Abandoned())
        return;
    int result = Manager().DeviceInquiry(CPhoneProgDlg::OnInquiryDevice);
    // A search that started is ended by the callback's finishing call.
    if (result != MANAGER_OK)
        job.Finish(result);
}

void PairThread(CProgressJob& base)
{
    PhoneProgJob& job = PhoneProgJobOf(base);
    job.SetStatus(LanguageText(21005), 21005);
    BYTE out = 0;
    const DeviceRecord& device = job.device;
    int result = Manager().DevicePair(static_cast<int>(device.addressLow), static_cast<int>(device.addressHigh),
        CPhoneProgDlg::PAIRING_PIN, &out);
    if (result != MANAGER_OK) {
        job.Finish(result);
        return;
    }
    if (!job.Commit([&] { AddDeviceToFile(job.deviceFile, &device); }))
        return;
    job.SetStatus(LanguageText(21008), 21008);
    if (job.Abandoned())
        return;
    result = Manager().ActivateMobile(static_cast<int>(device.addressLow), static_cast<int>(device.addressHigh));
    // The paired phone is the current one whatever the activation answered.
    job.Finish(result, [&] { al_SetRegSettingString(u"mobile", u"Address", DeviceAddressText(device).c_str()); });
}

void FileListThread(CProgressJob& base)
{
    PhoneProgJob& job = PhoneProgJobOf(base);
    job.SetStatus(LanguageText(10001), 10001);
    FileEntry root {};
    FileEntry* list = nullptr;
    int count = 0;
    int result = Manager().FileTransferGetFileList(root, &list, &count);
    FileList copies;
    if (result == MANAGER_OK) {
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        // Only as many entries as the buffer holds.
        copies = CopyListedEntries(list, list ? LocalSize(list) : 0, count);
    }
    if (list)
        Manager().ReleaseMemory(list);
    job.Finish(result, [&] { job.files = std::move(copies); });
}

} // namespace

CPhoneProgDlg::CPhoneProgDlg(CWnd* parent)
    : CPhoneProgressDlg(IDD_PROGRESSDLG_PHONE, u"ProgDlg.ini", parent)
    , m_hParent(parent ? parent->GetSafeHwnd() : nullptr)
{
}

void CPhoneProgDlg::SetListMode(int mode, DeviceList* devices)
{
    m_nMode = mode;
    m_pDevices = devices;
}

void CPhoneProgDlg::SetListMode(int mode, FileList* files)
{
    m_nMode = mode;
    m_pFiles = files;
}

void CPhoneProgDlg::SetPairMode(int mode, const DeviceRecord* device)
{
    m_nMode = mode;
    if (device)
        m_device = *device;
}

BOOL CPhoneProgDlg::OnInitDialog()
{
    CPhoneProgressDlg::OnInitDialog();
    LayOutFromSkin();
    void (*work)(CProgressJob&) = nullptr;
    switch (m_nMode) {
    case Search:
        work = SearchThread;
        break;
    case Pair:
        work = PairThread;
        break;
    case FileListing:
        work = FileListThread;
        break;
    default:
        // No caller asks for another mode; it ends at once rather than waiting for nothing.
        EndDialog(IDOK);
        return TRUE;
    }
    auto job = std::make_shared<PhoneProgJob>();
    job->device = m_device;
    job->deviceFile = CDialdeckApp::Get().m_deviceFile;
    if (m_nMode == Search) {
        job->searchMutex = CreateMutex(nullptr, FALSE, SEARCH_MUTEX);
        m_nSearchNumber = g_pPhoneProgDlg->NextSearchNumber();
    }
    g_pPhoneProgDlg->Set({ m_hWnd, m_nMode, m_nSearchNumber });
    if (!StartWorker(job, work)) {
        // Nothing ran, so nothing may be reported as done.
        m_nResult = MANAGER_TIMEOUT;
        EndDialog(IDOK);
        return TRUE;
    }
    SetTimer(BAR_TIMER, BAR_TICK_MS);
    ShowCancel(m_nMode == Search);
    return TRUE;
}

void CPhoneProgDlg::OnOK()
{
    if (m_job && m_job->Finished()) {
        m_nResult = m_job->Result(m_nResult);
        PhoneProgJob& job = PhoneProgJobOf(*m_job);
        if (m_pFiles) {
            for (auto& entry : job.files)
                m_pFiles->push_back(std::move(entry));
            job.files.clear();
        }
    }
    CPhoneProgressDlg::OnOK();
}

void CPhoneProgDlg::GiveUp()
{
    if (m_job && !m_job->Abandon())
        return; // the worker finished: its IDOK ends the dialog
    if (m_nMode == Pair)
        m_nResult = MANAGER_TIMEOUT;
    EndDialog(IDOK);
}

void CPhoneProgDlg::OnCancel()
{
    switch (m_nMode) {
    case Search: {
        Manager().DeviceInquiryStop();
        EnableCancel(false);
        // Given up first, so that a worker inside its disconnect step starts no search after it;
        // the dialog then ends only once that step is over. The result stays: a search cancelled
        // after it started reports 1 and its caller shows what was found so far, and one that
        // failed just now has its code on the way.
        if (m_job && !m_job->Abandon())
            m_nResult = m_job->Result(m_nResult);
        if (HANDLE mutex = m_job ? PhoneProgJobOf(*m_job).searchMutex : nullptr) {
            WaitForSingleObject(mutex, INFINITE);
            ReleaseMutex(mutex);
        }
        EndDialog(IDOK);
        break;
    }
    case Pair:
        // A pairing cannot be cancelled: it ends with its worker or its time limit.
        break;
    case FileListing:
        if (m_job && !m_job->Abandon())
            break;
        EndDialog(IDOK);
        break;
    default:
        EndDialog(IDOK);
        break;
    }
}

void CPhoneProgDlg::OnCloseRequest()
{
    OnCancel();
    if (m_nMode != Pair)
        return;
    // A pairing is waited for, but never past its time limit.
    DWORD left = static_cast<DWORD>(PAIR_TICK_LIMIT - m_nPairTicks) * BAR_TICK_MS;
    if (!WaitForWorker(left))
        GiveUp();
}

LRESULT CPhoneProgDlg::OnFoundDevice(WPARAM searchNumber, DeviceRecord* device)
{
    if (m_nMode != Search || static_cast<int>(searchNumber) != m_nSearchNumber || !m_job || m_job->Abandoned())
        return 0;
    std::u16string name = DeviceName(*device);
    if (m_pDevices) {
        m_pDevices->push_back(std::unique_ptr<DeviceRecord>(device));
        if (m_hParent)
            ::SendMessage(m_hParent, WM_PHONE_RELOAD, 0, 0);
    } else {
        delete device;
    }
    // A name is no language text: a language change leaves it on the line.
    m_job->SetStatus(FoundDeviceText(LanguageText(20001), name), 0);
    return 1;
}

LRESULT CPhoneProgDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PHONE_FOUNDDEVICE:
        return OnFoundDevice(wparam, reinterpret_cast<DeviceRecord*>(lparam));
    case WM_PHONE_CLOSE:
        OnCloseRequest();
        return 0;
    case WM_PHONE_RESUMECLOSE:
        OnCancel();
        GiveUp();
        return 0;
    default:
        return CPhoneProgressDlg::WindowProc(message, wparam, lparam);
    }
}

void CPhoneProgDlg::OnTimer(UINT_PTR id)
{
    if (id != BAR_TIMER) {
        CPhoneProgressDlg::OnTimer(id);
        return;
    }
    m_bar.SendMessage(PBM_SETPOS, static_cast<WPARAM>(m_nBarPos), 0);
    m_nBarPos = m_nBarPos >= 100 ? 0 : m_nBarPos + 1;
    if (m_nMode == Pair && ++m_nPairTicks >= PAIR_TICK_LIMIT) {
        m_nPairTicks = 0;
        GiveUp();
    }
}

void CPhoneProgDlg::OnDestroy()
{
    KillTimer(BAR_TIMER);
    g_pPhoneProgDlg->Clear(m_hWnd);
    CPhoneProgressDlg::OnDestroy();
}

int CPhoneProgDlg::OnInquiryDevice(DeviceRecord device, int, int finished)
{
    OpenDialog open = g_pPhoneProgDlg->Get();
    if (!open.window || open.mode != Search)
        return 0;
    if (finished) {
        ::PostMessage(open.window, WM_COMMAND, IDOK, 0);
        return 0;
    }
    // One thread touches the list: the dialog's, which takes the copy by this synchronous send.
    auto copy = std::make_unique<DeviceRecord>(device);
    if (::SendMessage(open.window, WM_PHONE_FOUNDDEVICE, static_cast<WPARAM>(open.searchNumber), reinterpret_cast<LPARAM>(copy.get())))
        copy.release();
    return 0;
}

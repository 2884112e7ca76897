#include "phone/screens/PBKProgDlg.h"

#include "phone/app/DialdeckAccess.h"
#include "phone/core/PackedRecords.h"
#include "phone/screens/PhoneScreenResources.h"
#include "platform/include/program_services.h"

#include <vector>

namespace {

// What the dialog takes from its worker once the worker has finished.
struct PbkJob final : CProgressJob {
    bool hasList = false;
    // The list's new elements, in their order.
    std::vector<BYTE*> records;
    // Received, missed and dialled calls, or the contacts in the first.
    BYTE* buffers[3] = {};
    bool cancelled = false;
};

kivo::ProcessLocal<DownloadProgress> g_contactsDownload;

PbkJob& PbkJobOf(CProgressJob& job)
{
    return static_cast<PbkJob&>(job);
}

// The packed records of a buffer the manager handed out, within its size.
std::vector<BYTE*> RecordsOf(BYTE* buffer, int count)
{
    return WalkPackedRecords(buffer, buffer ? LocalSize(buffer) : 0, count);
}

void PhoneBookLoadThread(CProgressJob& base)
{
    PbkJob& job = PbkJobOf(base);
    BYTE* buffer = nullptr;
    int count = 0;
    int result = Manager().GetContactsEx("MT", &buffer, &count, CPBKProgDlg::PBKLoadProgress);
    bool cancelled = g_contactsDownload->cancelled;
    if (cancelled)
        result = MANAGER_OK;
    std::vector<BYTE*> records;
    if (job.hasList) {
        records = RecordsOf(buffer, count);
        SortPackedContacts(records, ContactOrder::DisplayName);
    }
    Manager().ConnectMobile();
    job.Finish(result, [&] {
        job.buffers[0] = buffer;
        job.records = std::move(records);
        job.cancelled = cancelled;
    });
}

void CallLogLoadThread(CProgressJob& base)
{
    PbkJob& job = PbkJobOf(base);
    if (!job.hasList) {
        job.Finish(MANAGER_NO_LIST);
        return;
    }
    struct Fetch {
        const char* list;
        int slot;
    };
    static constexpr Fetch fetches[] = { { "RC", 0 }, { "DC", 2 }, { "MC", 1 } };
    BYTE* buffers[3] = {};
    CallLogMerge merge;
    bool cancelled = false;
    // The first failure is the one reported: a later list that arrives does not hide it.
    int failure = 0;
    for (const Fetch& fetch : fetches) {
        if (g_contactsDownload->cancelled) {
            cancelled = true;
            break;
        }
        int count = 0;
        int result = Manager().GetContactsEx(fetch.list, &buffers[fetch.slot], &count, CPBKProgDlg::PBKLoadProgress);
        if (g_contactsDownload->cancelled) {
            cancelled = true;
            result = MANAGER_OK;
        }
        for (BYTE* call : RecordsOf(buffers[fetch.slot], count))
            merge.MergeCallEntry(call);
        if (result != MANAGER_OK && failure == 0)
            failure = result;
    }
    Manager().ConnectMobile();
    job.Finish(cancelled || failure == 0 ? MANAGER_OK : failure, [&] {
        std::copy(std::begin(buffers), std::end(buffers), job.buffers);
        job.records = merge.Records();
        job.cancelled = cancelled;
    });
}

} // namespace

CPBKProgDlg::CPBKProgDlg(CWnd* parent)
    : CDownloadProgressDlg(IDD_PROGRESSDLG_PBK, u"MsgDlg.ini", parent, *g_contactsDownload)
{
}

void CPBKProgDlg::SetJob(int mode, ContactList* list, BYTE** first, BYTE** second, BYTE** third)
{
    m_nMode = mode;
    m_pList = list;
    m_ppBuffers[0] = first;
    m_ppBuffers[1] = second;
    m_ppBuffers[2] = third;
}

int CPBKProgDlg::PBKLoadProgress(int kind, int done, int total, int, int final)
{
    if (kind != ZOL_PROGRESS_CONTACTS && kind != ZOL_PROGRESS_CALLS && kind != ZOL_PROGRESS_CALL_LIST)
        return 0;
    return g_contactsDownload->Report(done, total, final);
}

BOOL CPBKProgDlg::OnInitDialog()
{
    CDownloadProgressDlg::OnInitDialog();
    for (BYTE** out : m_ppBuffers) {
        if (out)
            *out = nullptr;
    }
    void (*work)(CProgressJob&) = nullptr;
    if (m_nMode == Contacts)
        work = PhoneBookLoadThread;
    else if (m_nMode == CallLists)
        work = CallLogLoadThread;
    if (!work) {
        // No caller asks for another mode; it ends at once rather than waiting for nothing.
        EndDialog(IDOK);
        return TRUE;
    }
    auto job = std::make_shared<PbkJob>();
    job->hasList = m_pList != nullptr;
    if (!BeginDownload(job, work)) {
        // Nothing ran, so nothing may be reported as done.
        m_nResult = MANAGER_TIMEOUT;
        EndDialog(IDOK);
    }
    return TRUE;
}

void CPBKProgDlg::OnOK()
{
    if (!WorkerFinished()) {
        // Only the worker ends a download.
        OnCancel();
        return;
    }
    PbkJob& job = PbkJobOf(*m_job);
    m_nResult = job.Result(m_nResult);
    SetCancelled(job.cancelled);
    for (int i = 0; i < 3; ++i) {
        if (m_ppBuffers[i])
            *m_ppBuffers[i] = job.buffers[i];
        else if (job.buffers[i])
            Manager().ReleaseMemory(job.buffers[i]);
        job.buffers[i] = nullptr;
    }
    if (m_pList)
        m_pList->insert(m_pList->end(), job.records.begin(), job.records.end());
    job.records.clear();
    CDownloadProgressDlg::OnOK();
}

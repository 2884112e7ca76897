/*
 * Downloads the phone's messages on a worker thread. OnInitDialog starts SMSLoadThread through
 * BeginDownload. The worker asks the manager for every record, reporting progress through
 * SMSLoadProgress into the process-wide g_smsDownload, copies the records sorted by date into a
 * list of its own, and hands list and result over with Finish. OnOK moves these copies into the
 * caller's list once the worker has finished, and before that acts as a cancel.
 */
#include "phone/screens/SmsProgDlg.h"

#include "phone/app/DialdeckAccess.h"
#include "phone/core/PhoneMessages.h"
#include "phone/core/SmsOrder.h"
#include "phone/screens/PhoneScreenResources.h"
#include "platform/include/program_services.h"

#include <algorithm>
#include <vector>

namespace {

// Carries the worker's list, result and cancel flag back to the dialog; it is filled only inside
// Finish's callback.
struct SmsJob final : CProgressJob {
    bool hasList = false;
    SmsList messages;
    bool cancelled = false;
};

// Shared by the static progress callback and the dialog, since the callback's arguments name no
// dialog.
kivo::ProcessLocal<DownloadProgress> g_smsDownload;

void SMSLoadThread(CProgressJob& base)
{
    auto& job = static_cast<SmsJob&>(base);
    SmsRecord* records = nullptr;
    int count = 0;
    int extra = 0;
    int result = Manager().GetSMSs(&records, &count, &extra, CSMSProgDlg::SMSLoadProgress);
    bool cancelled = g_smsDownload->cancelled;
    // A cancelled download counts as a success, so the records received so far are still handed
    // over.
    if (cancelled)
        result = MANAGER_OK;
    SmsList messages;
    // A job started without a caller's list copies nothing.
    if (job.hasList && records && count > 0) {
        // Only as many records as the buffer holds.
        size_t held = std::min<size_t>(static_cast<size_t>(count), LocalSize(records) / sizeof(SmsRecord));
        std::vector<const SmsRecord*> sorted;
        for (size_t i = 0; i < held; ++i)
            sorted.push_back(records + i);
        SortSmsByDate(sorted);
        for (const SmsRecord* record : sorted)
            messages.push_back(std::make_unique<SmsRecord>(*record));
    }
    if (records)
        Manager().ReleaseMemory(records);
    // The phone is connected again after every download, whether cancelled, failed or not.
    Manager().ConnectMobile();
    job.Finish(result, [&] {
        job.messages = std::move(messages);
        job.cancelled = cancelled;
    });
}

} // namespace

CSMSProgDlg::CSMSProgDlg(CWnd* parent)
    : CDownloadProgressDlg(IDD_PROGRESSDLG_SMS, u"MsgDlg.ini", parent, *g_smsDownload)
{
}

void CSMSProgDlg::SetJob(int mode, SmsList* list)
{
    m_nMode = mode;
    m_pList = list;
}

int CSMSProgDlg::SMSLoadProgress(int kind, int done, int total, int, int final)
{
    // Progress reports of any other kind answer 0 and are not recorded.
    if (kind != ZOL_PROGRESS_SMS)
        return 0;
    return g_smsDownload->Report(done, total, final);
}

BOOL CSMSProgDlg::OnInitDialog()
{
    CDownloadProgressDlg::OnInitDialog();
    // Any mode but 0 ends at once with m_nResult still at its first value, 1.
    if (m_nMode != 0) {
        EndDialog(IDOK);
        return TRUE;
    }
    auto job = std::make_shared<SmsJob>();
    job->hasList = m_pList != nullptr;
    // A worker that cannot be started is reported as MANAGER_TIMEOUT.
    if (!BeginDownload(job, SMSLoadThread)) {
        m_nResult = MANAGER_TIMEOUT;
        EndDialog(IDOK);
    }
    return TRUE;
}

void CSMSProgDlg::OnOK()
{
    if (!WorkerFinished()) {
        OnCancel();
        return;
    }
    auto& job = static_cast<SmsJob&>(*m_job);
    m_nResult = job.Result(m_nResult);
    SetCancelled(job.cancelled);
    if (m_pList) {
        // A message that arrived during the download is in the list already, at its front.
        for (auto& message : job.messages) {
            // Each downloaded message is compared with the whole list, so a message already held
            // is never added twice.
            bool listed = std::any_of(m_pList->begin(), m_pList->end(), [&](const auto& held) { return IsSameSms(*held, *message); });
            if (!listed)
                m_pList->push_back(std::move(message));
        }
    }
    job.messages.clear();
    CDownloadProgressDlg::OnOK();
}

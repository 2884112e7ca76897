#pragma once

#include "libraries/zolmanager/HandsetLink.h"
#include "libraries/zolmanager/HandsetModule.h"
#include "libraries/zolmanager/HandsetSessions.h"
#include "libraries/zolmanager/ZolManagerU.h"
#include "platform/bluetooth/PhoneObserver.h"
#include "platform/include/kernel/Types.h"
#include "platform/kernel/SimCondition.h"
#include "platform/kernel/SimMutex.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kivo {

class Device;
class Process;
class SimThread;
class BluetoothPeers;
class ZolRecord;

// The manager's callbacks that a handset module of the process calls.
struct HandsetCallbacks {
    SendFrameFn send = nullptr;
    RegisterIncomingFn register_incoming = nullptr;
    StatusCallbackFn status = nullptr;
};

// What the manager keeps for one process that loaded it: the program's callbacks, the callbacks'
// thread, which makes every callback that is not a progress report, and the manager's own thread,
// which does the entries' work and, while the process holds the connection to the phone, keeps its
// link, its phone record and its handset module. Made when the library attaches to the process
// and ended, threads included, when it detaches.
class ManagerState final : public std::enable_shared_from_this<ManagerState>
    , public HandsetSession {
public:
    ManagerState(Device&, Process&, HMODULE, HandsetCallbacks);
    ~ManagerState();
    ManagerState(const ManagerState&) = delete;
    ManagerState& operator=(const ManagerState&) = delete;

    // Starts the threads and begins to hear the phones; false when a thread cannot be made.
    bool start();
    // Stops hearing the phones, ends the threads (waiting for each but the caller)
    // and frees the buffers the process still holds.
    void stop();

    Device& device() const { return m_device; }
    BluetoothPeers& phones() const;
    ZolRecord& record() const;
    HMODULE module() const { return m_module; }

    void set_start_callback(ZolStartFn);
    void set_connect_callback(ConnectStatusFn);
    void set_frame_callbacks(CallStatusFn, IncomingSmsFn);
    void set_hands_free(bool on);
    bool hands_free() const;

    // The phones in range reported one by one through the callback, then a finishing call.
    void start_inquiry(InquiryFn);
    // Later reports of the search are dropped; never waits for a callback under way.
    void stop_inquiry();

    // What the device hears from its phone, from whichever thread caused it.
    void heard(const ConnectionChange&);
    void heard(const CallReport&);
    void heard(const SmsReport&);
    void heard_link_output(uint64_t due_ms);
    // The phone whose link this process held and lost out of range came back: it is linked again
    // (after the link's set-up time) and reported connected, as a hands-free unit does, unless the
    // user has since disconnected or forgotten it.
    void heard_in_range(PhoneAddress);
    // Runs a program's own connection; the phone is not linked again by itself meanwhile, so that
    // the program hears the link after its call returns, as from any connection it makes.
    int while_connecting(const std::function<int()>& connect);
    // The phone is no longer to be linked again when it comes back (forgotten as the default).
    void forget_lost_phone(PhoneAddress);
    // An entry of this manager runs on the calling thread, and has returned: the callbacks it
    // caused meanwhile wait until then.
    void entered();
    void left();

    // This process connected the phone: it holds the connection. The phone record is filled and
    // the handset module loaded and bound on the manager's thread while the caller waits.
    void connected(PhoneAddress);
    // This process asked to connect the phone that is linked already (a program started again
    // while the phone stayed linked): it hears what a new link tells, the connection's report and,
    // once it registers its call callback, the call as it stands.
    void linked_already(PhoneAddress);
    // The module goes, on the manager's thread, while the caller waits.
    void disconnected();
    HandsetLink& link() { return m_link; }
    const PhoneInfoRecord& phone_info() const { return m_phone_info; }

    // Runs the work on the manager's thread with Jexa, the module of an LG phone, while the caller
    // waits; none when the connection has no Jexa.
    // The work gets the charset word the handset named when it was bound.
    std::optional<int> with_jexa(std::function<int(const HandsetModule&, SendFrameFn send, const std::string& charset_word)> work);
    // Runs a call of the bound handset module's export on the manager's thread while the caller
    // waits; none when no module is bound or it lacks the export.
    std::optional<int> module_call(const char* export_name, const std::function<int(FARPROC)>& call);
    // Runs work with the bound handset module on the manager's thread while the caller waits; none
    // when no module is bound or the work finds none of the exports it needs.
    std::optional<int> module_work(const std::function<std::optional<int>(const HandsetModule&)>& work);

    // Runs work with the link to the phone in AT mode on the manager's thread while the caller
    // waits: a link a SyncML plug-in holds in OBEX mode is brought back to AT with a break for the
    // work and taken over to OBEX again after it.
    int with_at_link(const std::function<int(SendFrameFn send, int log)>& work);
    // Runs work with the link in OBEX mode, likewise: a link in AT mode is taken over to OBEX
    // ("AT+CPROT=0") for the work and brought back with a break after it; a SyncML plug-in holds it
    // there already.
    int with_obex_link(const std::function<int(SendFrameFn send, int log)>& work);

    // HandsetSession
    int run(std::function<int(SendFrameFn send, int log)> work) override;
    std::optional<int> operation(std::string_view name, const std::vector<std::string>& arguments) override;
    std::u16string handset_module() const override;

private:
    // The manager's thread's queue of work, or the callbacks' thread's of callbacks.
    enum class Queue {
        Work,
        Callbacks,
    };
    // `call` due at the callback's delay from now, made then unless withheld then.
    std::pair<uint64_t, std::function<void()>> knobbed(const char* callback, std::function<void()> call, uint64_t extra_delay_ms);
    // Runs `call` on the manager's thread at the callback's delay from now, unless withheld then.
    void post(const char* callback, std::function<void()> call, uint64_t extra_delay_ms = 0);
    // Makes a program's callback on the callbacks' thread likewise, so that it never waits behind a
    // transfer on the manager's thread; one an entry caused waits until that entry has returned.
    void post_report(const char* callback, std::function<void()> call, uint64_t extra_delay_ms = 0);
    // Runs the job on the manager's thread and waits for it; false when the manager ended first.
    // `queued` runs once the job is in line, before the wait.
    bool call_on_thread(std::function<void()> job, const std::function<void()>& queued = {});
    void bind(PhoneAddress);
    void unbind();
    // The liveness check of a bound module that offers CheckConnectStatus: every
    // ZOL_CHECK_CONNECT_MS of device time without other module calls; ZOL_CHECK_FAILURES failures
    // in a row let the module go and report the connection lost.
    void schedule_check(uint64_t generation, uint64_t due_ms);
    void check_connection(uint64_t generation);
    void report_connect_status(int status);
    // The call of the linked phone, when one is under way, reported as the phone would report it.
    void report_call_as_it_stands(PhoneAddress);
    DWORD run_thread(Queue);

    Device& m_device;
    Process& m_process;
    DWORD m_process_id;
    HMODULE m_module;
    std::shared_ptr<PhoneObserver> m_observer;
    std::shared_ptr<SimThread> m_thread;        // the entries' work and the handset module's
    std::shared_ptr<SimThread> m_report_thread; // the program's callbacks

    mutable SimMutex m_mutex;
    SimCondition m_wake;
    // Guarded by m_mutex. Jobs by due time (device ms); those due together in the order posted.
    std::multimap<uint64_t, std::function<void()>> m_jobs;
    // A callback to make and the thread of the entry whose return it waits for (none: the phone's).
    struct Report {
        SimThread* cause = nullptr;
        std::function<void()> call;
    };
    std::multimap<uint64_t, Report> m_reports;
    std::map<SimThread*, int> m_entries; // threads inside entries of this manager, with their depth
    SimThread* m_working_for = nullptr;  // the entry's thread the manager's thread works for
    bool m_stopping = false;
    ConnectStatusFn m_connect = nullptr;
    CallStatusFn m_call = nullptr;
    IncomingSmsFn m_sms = nullptr;
    // The phone this process held and lost out of range; used on the manager's thread only.
    std::optional<PhoneAddress> m_lost_phone;
    int m_connecting = 0; // programs' connections under way; guarded by m_mutex
    // The phone whose call this process is owed at its next call callback's registration.
    std::optional<PhoneAddress> m_call_owed;
    bool m_hands_free = true;
    uint64_t m_inquiry = 0; // the search under way; a stop moves it on
    std::u16string m_module_name;
    // Jobs the callers of call_on_thread wait for; guarded by m_mutex.
    struct Completion {
        bool done = false;
        bool dropped = false;
    };
    std::vector<std::shared_ptr<Completion>> m_waiting;
    SimCondition m_done;

    HandsetCallbacks m_callbacks;
    HandsetLink m_link;
    // The manager's thread's own.
    std::unique_ptr<HandsetModule> m_handset;
    std::string m_jexa_charset;
    std::optional<PhoneAddress> m_bound;
    PhoneInfoRecord m_phone_info {};
    LogContextRecord m_log_record {};
    DWORD m_log = 0;
    int m_connections = 0;
    // The liveness check's: the binding it belongs to, when the module was last called (device ms)
    // and the failures in a row.
    uint64_t m_check_generation = 0;
    uint64_t m_last_module_call_ms = 0;
    int m_check_failures = 0;
};

// The manager's record forms, as the phone link reads them (a message's: PhoneDataRecords.h).
PhonebookEntry call_party(const std::u16string& number, const std::u16string& name);

} // namespace kivo

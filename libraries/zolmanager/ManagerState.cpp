/*
 * Keeps one process's manager state: a work thread and a report thread, each serving a queue of
 * timed jobs fed by post and post_report. Phone events come in through a Hearing observer that
 * holds the state weakly. Entries use call_on_thread to run their work on the work thread and wait
 * for it, and entered and left mark entry threads so that a report an entry caused waits until
 * that entry returns. bind attaches the link, loads the phone's handset module and checks the
 * connection while idle; unbind undoes all of this. stop unbinds, wakes and waits for both
 * threads, frees the buffers handed out and releases any waiters.
 */
#include "libraries/zolmanager/ManagerState.h"

#include "libraries/zolmanager/HandsetOperations.h"
#include "libraries/zolmanager/JexaLink.h"
#include "libraries/zolmanager/ManagerCodes.h"
#include "libraries/zolmanager/PhoneDataRecords.h"
#include "libraries/zolmanager/ZolRecord.h"
#include "platform/bluetooth/BluetoothPeers.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/SimThread.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kivo {

namespace {

// Hears the phones for one process's manager; the state may be gone by the time an event comes.
class Hearing final : public PhoneObserver {
public:
    // Holds the state only weakly, so the observer never keeps a dropped manager alive.
    explicit Hearing(std::weak_ptr<ManagerState> state)
        : m_state(std::move(state))
    {
    }
    void connection_changed(const ConnectionChange& change) override
    {
        // Each event reaches the state only while it still exists; otherwise it is dropped
        // silently.
        if (auto state = m_state.lock())
            state->heard(change);
    }
    void call_changed(const CallReport& report) override
    {
        if (auto state = m_state.lock())
            state->heard(report);
    }
    void sms_received(const SmsReport& report) override
    {
        if (auto state = m_state.lock())
            state->heard(report);
    }
    // The address is not used; only the due time matters, and it sets when the link's unsolicited
    // output is drained.
    void link_output(PhoneAddress, uint64_t due_ms) override
    {
        if (auto state = m_state.lock())
            state->heard_link_output(due_ms);
    }
    void phone_in_range(PhoneAddress address) override
    {
        if (auto state = m_state.lock())
            state->heard_in_range(address);
    }

private:
    std::weak_ptr<ManagerState> m_state;
};

// Maps a phone connection status to the code given to ConnectStatusFn; Disconnected, and any value
// outside the four cases, gives ZOL_LINK_DROPPED.
int connection_status(ConnectionStatus status)
{
    switch (status) {
    case ConnectionStatus::Connected:
        return MANAGER_OK;
    case ConnectionStatus::OutOfRange:
        return MANAGER_NOT_CONNECTED;
    case ConnectionStatus::RadioOff:
        return ZOL_RADIO_OFF;
    case ConnectionStatus::Disconnected:
        break;
    }
    return ZOL_LINK_DROPPED;
}

} // namespace

// Builds the party handed to CallStatusFn: the name field first, then the number, each only when
// non-empty. For example, number "123" with no name gives a single field of type 1 at index 0, and
// an empty number and name give no fields at all.
PhonebookEntry call_party(const std::u16string& number, const std::u16string& name)
{
    PhonebookEntry party {};
    if (!name.empty()) {
        party.fields[party.fieldCount].type = PHONEBOOK_FIELD_OTHER_NAME;
        WriteRecordText(party.fields[party.fieldCount++].text, name);
    }
    if (!number.empty()) {
        party.fields[party.fieldCount].type = 1; // a telephone number
        WriteRecordText(party.fields[party.fieldCount++].text, number);
    }
    return party;
}

// Only the link is built here; the threads and the observer come later, in start.
ManagerState::ManagerState(Device& device, Process& process, HMODULE module, HandsetCallbacks callbacks)
    : m_device(device)
    , m_process(process)
    , m_process_id(process.id())
    , m_module(module)
    , m_callbacks(callbacks)
    , m_link(device, device.component<ZolRecord>())
{
}

ManagerState::~ManagerState() = default;

BluetoothPeers& ManagerState::phones() const
{
    return bluetooth_peers(m_device);
}

ZolRecord& ManagerState::record() const
{
    return m_device.component<ZolRecord>();
}

// Both threads capture the state weakly, so a thread that runs after the state is gone returns 0
// at once. A false result can leave the work thread created while the report thread or the
// observer is missing.
bool ManagerState::start()
{
    std::weak_ptr<ManagerState> weak = weak_from_this();
    m_thread = m_device.create_thread(m_process, [weak] {
        auto state = weak.lock();
        return state ? state->run_thread(Queue::Work) : DWORD { 0 };
    });
    if (!m_thread)
        return false;
    m_report_thread = m_device.create_thread(m_process, [weak] {
        auto state = weak.lock();
        return state ? state->run_thread(Queue::Callbacks) : DWORD { 0 };
    });
    if (!m_report_thread)
        return false;
    // The observer subscribes only after both threads exist.
    m_observer = std::make_shared<Hearing>(weak);
    phones().subscribe(m_observer);
    return true;
}

void ManagerState::stop()
{
    // The handset module goes first, on the manager's thread while it still runs.
    SimThread* self_thread = SimThread::current();
    // From another thread while the manager's thread is still live, the unbind runs there through
    // disconnected, which also forgets the lost phone. From the manager's thread itself, or once
    // that thread has finished, unbind runs here directly.
    if (m_thread && m_thread.get() != self_thread && m_thread->state() != SimThread::State::Finished)
        disconnected();
    else
        unbind();
    phones().unsubscribe(m_observer.get());
    {
        std::lock_guard guard(m_mutex);
        // m_stopping makes both thread loops return, makes post and post_report drop new jobs, and
        // makes call_on_thread refuse new work. The jobs and reports still queued are discarded
        // without running.
        m_stopping = true;
        m_jobs.clear();
        m_reports.clear();
        m_wake.notify_all();
    }
    SimThread& self = *SimThread::current();
    // Waits for each thread that is not the caller and has not finished, so no job touches the
    // state after stop returns.
    for (auto* thread : { m_thread.get(), m_report_thread.get() }) {
        if (thread && thread != &self && thread->state() != SimThread::State::Finished) {
            auto& scheduler = m_device.scheduler();
            auto guard = scheduler.lock();
            scheduler.wait_regardless(guard, self, *thread);
        }
    }
    // Frees with LocalFree every buffer the record still holds for this process, since hand_out
    // gives out local blocks.
    for (const void* buffer : record().drop_buffers(m_process_id))
        LocalFree(const_cast<void*>(buffer));
    // Who still waits for a job learns that it will not run.
    std::lock_guard guard(m_mutex);
    // A caller waiting in call_on_thread whose job was just cleared wakes with dropped set and
    // gets false.
    for (auto& waiting : m_waiting)
        waiting->dropped = true;
    m_done.notify_all();
}

// Serves one queue until stopping. Each pass takes the earliest job that is due while holding the
// lock, then runs it with the lock released, so a job can post more. When nothing is due it sleeps
// until the next due time or a wake, and a failed wait ends the thread with 0.
DWORD ManagerState::run_thread(Queue queue)
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(m_mutex);
            for (;;) {
                if (m_stopping)
                    return 0;
                uint64_t now = m_device.clock().now_ms();
                std::optional<uint64_t> deadline;
                if (queue == Queue::Work) {
                    // The work queue is keyed by due time, so its first job is the earliest; the
                    // due time 0 that call_on_thread uses puts entry work ahead of every timed
                    // job.
                    if (!m_jobs.empty() && m_jobs.begin()->first <= now) {
                        job = std::move(m_jobs.begin()->second);
                        m_jobs.erase(m_jobs.begin());
                        break;
                    }
                    if (!m_jobs.empty())
                        deadline = m_jobs.begin()->first;
                } else {
                    // A report an entry caused waits for that entry's return; the phone's own
                    // reports go past it.
                    auto due = std::find_if(m_reports.begin(), m_reports.end(), [](const auto& report) { return !report.second.cause; });
                    // Example: with reports due at 10 (caused by a running entry) and 20 (the
                    // phone's), and now at 15, the first is passed over and the thread sleeps
                    // until 20.
                    if (due != m_reports.end() && due->first <= now) {
                        job = std::move(due->second.call);
                        m_reports.erase(due);
                        break;
                    }
                    if (due != m_reports.end())
                        deadline = due->first;
                }
                // With no deadline the wait lasts until a notify, for example the one left() sends
                // when it frees an entry's reports.
                if (m_wake.wait(guard, deadline) == SimCondition::Wake::Failed)
                    return 0;
            }
        }
        job();
    }
}

// Wraps a callback with its test knob: due time is now plus the extra delay plus the knob's delay,
// so now 1000, extra 200 and knob 50 give 1250. The knob is read again when the job runs.
std::pair<uint64_t, std::function<void()>> ManagerState::knobbed(const char* callback, std::function<void()> call, uint64_t extra_delay_ms)
{
    auto knob = record().callback_knob(callback);
    uint64_t due = m_device.clock().now_ms() + extra_delay_ms + knob.delay_ms;
    std::string name = callback;
    return { due, [this, name, call = std::move(call)] {
                // Withheld when it would be made, so a knob set after the event still holds it back.
                if (record().callback_knob(name).withheld) {
                    // A withheld callback is recorded with no result instead of being made.
                    record().record_callback(name, "", std::nullopt);
                    return;
                }
                call();
            } };
}

// Queues work for the manager's thread; once stopping it is dropped without a trace.
void ManagerState::post(const char* callback, std::function<void()> call, uint64_t extra_delay_ms)
{
    auto job = knobbed(callback, std::move(call), extra_delay_ms);
    std::lock_guard guard(m_mutex);
    if (m_stopping)
        return;
    m_jobs.emplace(std::move(job));
    m_wake.notify_all();
}

void ManagerState::post_report(const char* callback, std::function<void()> call, uint64_t extra_delay_ms)
{
    auto [due, job] = knobbed(callback, std::move(call), extra_delay_ms);
    SimThread* self = SimThread::current();
    std::lock_guard guard(m_mutex);
    if (m_stopping)
        return;
    // Caused by an entry when it comes from the entry's own thread, or from the manager's thread
    // while it works for one; anything else is the phone's.
    SimThread* cause = nullptr;
    // For example, a connect status posted inside an entry's call_on_thread job is tied to that
    // entry, and it is not delivered until left() runs for it.
    if (self && m_entries.contains(self))
        cause = self;
    else if (self == m_thread.get() && m_entries.contains(m_working_for))
        cause = m_working_for;
    m_reports.emplace(due, Report { cause, std::move(job) });
    m_wake.notify_all();
}

// Counts nested entries per thread; entered and left must pair.
void ManagerState::entered()
{
    std::lock_guard guard(m_mutex);
    ++m_entries[SimThread::current()];
}

void ManagerState::left()
{
    SimThread* self = SimThread::current();
    std::lock_guard guard(m_mutex);
    auto entry = m_entries.find(self);
    // A thread that never entered, or that is still nested, changes nothing.
    if (entry == m_entries.end() || --entry->second > 0)
        return;
    m_entries.erase(entry);
    // The entry's reports become the phone's, so the report thread can deliver them once they are
    // due.
    for (auto& [due, report] : m_reports) {
        if (report.cause == self)
            report.cause = nullptr;
    }
    m_wake.notify_all();
}

// A null start callback is ignored.
void ManagerState::set_start_callback(ZolStartFn start)
{
    if (!start)
        return;
    // The program learns on the manager's thread that the manager runs.
    post_report("ZolStartFn", [this, start] { record().record_callback("ZolStartFn", "", start()); });
}

void ManagerState::set_connect_callback(ConnectStatusFn callback)
{
    std::lock_guard guard(m_mutex);
    m_connect = callback;
}

// Setting a call callback delivers any call owed since linked_already. The owed address is taken
// under the lock and reported outside it, since heard posts and takes the lock again.
void ManagerState::set_frame_callbacks(CallStatusFn call, IncomingSmsFn sms)
{
    std::optional<PhoneAddress> owed;
    {
        std::lock_guard guard(m_mutex);
        m_call = call;
        m_sms = sms;
        if (call)
            owed = std::exchange(m_call_owed, std::nullopt);
    }
    if (owed)
        report_call_as_it_stands(*owed);
}

// Takes on a phone already linked when the manager starts: it binds it, reports MANAGER_OK, and
// owes a call report until a call callback is set.
void ManagerState::linked_already(PhoneAddress address)
{
    connected(address);
    report_connect_status(MANAGER_OK);
    std::lock_guard guard(m_mutex);
    m_call_owed = address;
}

void ManagerState::report_call_as_it_stands(PhoneAddress address)
{
    auto world = phones().world_of(address);
    // Nothing is reported for an unknown phone, an idle call, or a phone that is no longer the
    // connected one.
    if (!world || world->call.state == CallState::Idle || phones().connected_phone() != address)
        return;
    heard(CallReport { address, world->call.state, world->call.number, world->call.name });
}

void ManagerState::set_hands_free(bool on)
{
    std::lock_guard guard(m_mutex);
    m_hands_free = on;
}

bool ManagerState::hands_free() const
{
    std::lock_guard guard(m_mutex);
    return m_hands_free;
}

// Reports each phone now in range one step apart, then sends a finished report with flag 1 one
// step after the last. For example, two phones give reports at 1, 2 and 3 times
// ZOL_INQUIRY_STEP_MS. Each search takes a new number, so the reports of an older search are
// skipped when they come due.
void ManagerState::start_inquiry(InquiryFn callback)
{
    auto found = phones().phones_in_range();
    uint64_t search;
    {
        std::lock_guard guard(m_mutex);
        search = ++m_inquiry;
    }
    auto still_searching = [this, search] {
        std::lock_guard guard(m_mutex);
        return m_inquiry == search;
    };
    for (size_t i = 0; i < found.size(); ++i) {
        DeviceRecord device {};
        // The 64-bit address is split into two 32-bit halves for the record.
        device.addressLow = static_cast<uint32_t>(found[i].address & 0xFFFF'FFFF);
        device.addressHigh = static_cast<uint32_t>(found[i].address >> 32);
        WriteRecordText(device.name, found[i].name);
        std::string arguments = address_text(found[i].address) + ", " + to_utf8(found[i].name) + ", 0";
        post_report(
            "InquiryFn", [this, callback, device, arguments, still_searching] {
                if (still_searching())
                    record().record_callback("InquiryFn", arguments, callback(device, 0, 0));
            },
            (i + 1) * ZOL_INQUIRY_STEP_MS);
    }
    post_report(
        "InquiryFn", [this, callback, still_searching] {
            if (still_searching())
                record().record_callback("InquiryFn", "finished", callback(DeviceRecord {}, 0, 1));
        },
        (found.size() + 1) * ZOL_INQUIRY_STEP_MS);
}

// Bumping the number makes every pending report of the current search stale.
void ManagerState::stop_inquiry()
{
    std::lock_guard guard(m_mutex);
    ++m_inquiry;
}

void ManagerState::heard(const ConnectionChange& change)
{
    m_link.wake();
    // The link went: the handset module goes with it.
    if (change.status != ConnectionStatus::Connected)
        post("HandsetLink", [this, address = change.address, status = change.status] {
            // Checked again on the manager's thread: the module is unbound only if this process is
            // bound to that phone and the phones no longer report it connected. A phone lost out
            // of range is remembered so that heard_in_range can link it again.
            if (m_bound == address && phones().connected_phone() != address) {
                if (status == ConnectionStatus::OutOfRange)
                    m_lost_phone = address;
                unbind();
            }
        });
    // Every change, whether connected or not, reaches ConnectStatusFn.
    report_connect_status(connection_status(change.status));
}

void ManagerState::heard_in_range(PhoneAddress address)
{
    // The lost phone is linked again after ZOL_CONNECT_MS. This is skipped while a connect runs
    // through while_connecting, when the phone is not the one lost, when a phone is already
    // connected, or when the connect fails.
    post(
        "HandsetLink", [this, address] {
            {
                std::lock_guard guard(m_mutex);
                if (m_connecting)
                    return;
            }
            if (m_lost_phone != address || phones().connected_phone())
                return;
            if (phones().connect(address) != PhoneError::None)
                return;
            // The phones report the new link to every process; this one holds it again.
            connected(address);
        },
        ZOL_CONNECT_MS);
}

// Counts the connects in progress so that heard_in_range stays out of their way; the count drops
// after connect returns.
int ManagerState::while_connecting(const std::function<int()>& connect)
{
    {
        std::lock_guard guard(m_mutex);
        ++m_connecting;
    }
    int result = connect();
    std::lock_guard guard(m_mutex);
    --m_connecting;
    return result;
}

// Cleared on the manager's thread, where m_lost_phone is otherwise read and written.
void ManagerState::forget_lost_phone(PhoneAddress address)
{
    call_on_thread([this, address] {
        if (m_lost_phone == address)
            m_lost_phone.reset();
    });
}

// The callback is read when the report runs, so a later set_connect_callback also applies to
// reports already queued; with none set, nothing is recorded.
void ManagerState::report_connect_status(int status)
{
    post_report("ConnectStatusFn", [this, status] {
        ConnectStatusFn callback;
        {
            std::lock_guard guard(m_mutex);
            callback = m_connect;
        }
        if (callback)
            record().record_callback("ConnectStatusFn", std::to_string(status), callback(status));
    });
}

// The argument text for the record is built when the event is heard, while the program's callback
// is read only when the report runs.
void ManagerState::heard(const CallReport& report)
{
    int state = static_cast<int>(report.state);
    std::string arguments = to_utf8(report.number) + ", " + to_utf8(report.name) + ", " + std::to_string(state);
    post_report("CallStatusFn", [this, report, state, arguments] {
        CallStatusFn callback;
        {
            std::lock_guard guard(m_mutex);
            callback = m_call;
        }
        if (callback)
            record().record_callback("CallStatusFn", arguments, callback(call_party(report.number, report.name), state));
    });
}

void ManagerState::heard(const SmsReport& report)
{
    std::string arguments = to_utf8(report.message.number) + ", " + to_utf8(report.message.text);
    post_report("IncomingSmsFn", [this, message = report.message, arguments] {
        IncomingSmsFn callback;
        {
            std::lock_guard guard(m_mutex);
            callback = m_sms;
        }
        if (callback)
            record().record_callback("IncomingSmsFn", arguments, callback(sms_record(message)));
    });
}

// Runs job on the manager's thread and waits for it. On that thread already, the job runs in
// place, because waiting would block on itself. queued runs after the job is queued but before the
// wait. The result is false when stopping, in which case the job may never have run.
bool ManagerState::call_on_thread(std::function<void()> job, const std::function<void()>& queued)
{
    if (SimThread::current() == m_thread.get()) {
        if (queued)
            queued();
        job();
        return true;
    }
    auto completion = std::make_shared<Completion>();
    {
        std::lock_guard guard(m_mutex);
        if (m_stopping)
            return false;
        m_waiting.push_back(completion);
        // Before the module's own jobs already waiting: the entry that waits for it comes first.
        m_jobs.emplace(0, [this, job = std::move(job), completion, caller = SimThread::current()] {
            {
                // While the job runs, m_working_for names the waiting entry thread, so reports the
                // job posts are tied to that entry.
                std::lock_guard working(m_mutex);
                m_working_for = caller;
            }
            job();
            std::lock_guard done(m_mutex);
            m_working_for = nullptr;
            completion->done = true;
            m_done.notify_all();
        });
        m_wake.notify_all();
    }
    if (queued)
        queued();
    std::unique_lock guard(m_mutex);
    // Waits with no deadline until the job ends or stop drops it.
    m_done.wait(guard, std::nullopt, [&] { return completion->done || completion->dropped; });
    std::erase(m_waiting, completion);
    return completion->done;
}

void ManagerState::connected(PhoneAddress address)
{
    // Held as soon as the binding is queued: an operation asked for meanwhile waits behind it on
    // the manager's thread, rather than finding no holder and making a second manager bind a
    // module to the same phone.
    call_on_thread([this, address] { bind(address); }, [this] { m_device.component<HandsetSessions>().hold(shared_from_this()); });
}

void ManagerState::disconnected()
{
    call_on_thread([this] {
        // The user's disconnection: the phone is not linked again when it comes back.
        m_lost_phone.reset();
        unbind();
    });
}

// Runs on the manager's thread. Binding the address already bound does nothing, and a different
// bound phone is unbound first. A phone the peers do not know leaves nothing bound.
void ManagerState::bind(PhoneAddress address)
{
    // Linked again, whoever asked: nothing is left to link when it comes back.
    m_lost_phone.reset();
    if (m_bound == address)
        return;
    unbind();
    auto phone = phones().phone(address);
    if (!phone)
        return;
    std::u16string module = HandsetModule::module_for(*phone);
    // The phone record of this connection.
    m_phone_info = {};
    WriteRecordText(m_phone_info.name, phone->identity.name);
    WriteRecordText(m_phone_info.maker, phone->identity.maker);
    // Each binding gets a new connection number, counting from 1.
    m_phone_info.connection = ++m_connections;
    WriteRecordText(m_phone_info.model, phone->identity.model);
    for (int feature : phone->features) {
        // Feature numbers outside 0 to PHONE_FEATURE_COUNT - 1 are ignored.
        if (feature >= 0 && feature < PHONE_FEATURE_COUNT)
            m_phone_info.features[feature] = 1;
    }
    m_phone_info.addressLow = static_cast<uint32_t>(address & 0xFFFF'FFFF);
    m_phone_info.addressHigh = static_cast<uint32_t>(address >> 32);
    WriteRecordText(m_phone_info.module, module);
    WriteRecordText(m_phone_info.imei, phone->identity.imei);
    // The log context names the module its lines come from ("Sharp" of "Sharp.dll").
    m_log_record = {};
    // With no dot, rfind gives npos and the whole name is used; a name longer than the field is
    // cut to the field's size.
    std::string log_name = to_utf8(module.substr(0, module.rfind(u'.')));
    std::memcpy(m_log_record.module, log_name.data(), std::min(log_name.size(), sizeof(m_log_record.module)));
    // The log token stands for this record until unbind revokes it.
    m_log = issue_block_token(&m_log_record, sizeof(m_log_record));
    m_link.attach(address);
    m_bound = address;
    // Without a module the phone is still attached and counts as bound, but no module call can be
    // made and no connection check is scheduled.
    if (module.empty())
        return;
    ModuleCallbacks callbacks { &m_phone_info, m_callbacks.send, static_cast<int>(m_log), m_callbacks.status, m_callbacks.register_incoming };
    int bound = DRV_OK;
    m_handset = HandsetModule::load(m_device, module, *phone, callbacks, bound);
    // A bind result other than DRV_OK keeps the module loaded but is only logged; the Jexa
    // character set and the connection check come only after a DRV_OK bind.
    if (m_handset && bound != DRV_OK)
        m_device.write_debug(format_wide(u"zol: %s bound with %d (%d)\r\n", module.c_str(), bound, HandsetModule::manager_code(bound)));
    else if (m_handset && JexaLink::is_jexa(*m_handset))
        m_jexa_charset = JexaLink::discover(m_device, *m_handset, m_phone_info, m_callbacks.send);
    {
        std::lock_guard guard(m_mutex);
        // Set under the lock because handset_module reads the name from other threads.
        m_module_name = m_handset ? module : u"";
    }
    if (m_handset && bound == DRV_OK && m_handset->find("CheckConnectStatus")) {
        m_check_failures = 0;
        m_last_module_call_ms = m_device.clock().now_ms();
        // The new generation makes any checks left from an earlier binding stale.
        schedule_check(++m_check_generation, m_last_module_call_ms + ZOL_CHECK_CONNECT_MS);
    }
}

// Turns an absolute due time into a delay; a time already past runs at once.
void ManagerState::schedule_check(uint64_t generation, uint64_t due_ms)
{
    uint64_t now = m_device.clock().now_ms();
    post(
        "CheckConnectStatus", [this, generation] { check_connection(generation); }, due_ms > now ? due_ms - now : 0);
}

void ManagerState::check_connection(uint64_t generation)
{
    // A stale generation, or no module, ends this chain of checks.
    if (generation != m_check_generation || !m_handset)
        return;
    // Only while idle: a module call since the last check puts the next one off.
    uint64_t due = m_last_module_call_ms + ZOL_CHECK_CONNECT_MS;
    if (m_device.clock().now_ms() < due) {
        schedule_check(generation, due);
        return;
    }
    using CheckConnectStatus_t = int (*)();
    int result = reinterpret_cast<CheckConnectStatus_t>(m_handset->find("CheckConnectStatus"))();
    m_last_module_call_ms = m_device.clock().now_ms();
    m_check_failures = result == DRV_OK ? 0 : m_check_failures + 1;
    // Only failures in a row count, since a DRV_OK resets the count; the module is dropped once
    // the count reaches ZOL_CHECK_FAILURES.
    if (m_check_failures < ZOL_CHECK_FAILURES) {
        schedule_check(generation, m_last_module_call_ms + ZOL_CHECK_CONNECT_MS);
        return;
    }
    m_device.write_debug(format_wide(u"zol: %s lost the phone: %d (%d)\r\n", m_handset->name().c_str(), result, MANAGER_NOT_CONNECTED));
    unbind();
    report_connect_status(MANAGER_NOT_CONNECTED);
}

void ManagerState::unbind()
{
    // Does nothing when no phone is bound; otherwise the generation bump stops pending checks, and
    // the session holder is released last.
    if (!m_bound)
        return;
    ++m_check_generation;
    m_handset.reset();
    m_jexa_charset.clear();
    {
        std::lock_guard guard(m_mutex);
        m_module_name.clear();
    }
    m_link.register_incoming(nullptr, nullptr);
    m_link.attach(std::nullopt);
    revoke_block_token(m_log);
    m_log = 0;
    m_bound.reset();
    m_device.component<HandsetSessions>().release(this);
}

void ManagerState::heard_link_output(uint64_t due_ms)
{
    m_link.wake();
    uint64_t now = m_device.clock().now_ms();
    // The link's unsolicited output is drained on the manager's thread once it is due.
    post(
        "HandsetLink", [this] { m_link.drain_unsolicited(); }, due_ms > now ? due_ms - now : 0);
}

int ManagerState::run(std::function<int(SendFrameFn send, int log)> work)
{
    // DRV_NOT_SUPPORTED comes back when the job never runs, as when the manager is stopping.
    int result = DRV_NOT_SUPPORTED;
    call_on_thread([&] { result = work(m_callbacks.send, static_cast<int>(m_log)); });
    return result;
}

int ManagerState::with_at_link(const std::function<int(SendFrameFn send, int log)>& work)
{
    int result = DRV_TIMEOUT;
    call_on_thread([&] {
        SendFrameFn send = m_callbacks.send;
        // A link the module holds in OBEX gets a break so the work runs in AT, and is switched
        // back afterwards; a failed switch back is only logged, and the work's result stands.
        bool obex = m_handset && m_handset->holds_link_in_obex();
        if (obex) {
            // A break is an AT frame without bytes and with flag 1; nothing answers it.
            send(nullptr, 0, FRAME_AT, 0, 1, 0, nullptr, nullptr);
        }
        result = work(send, static_cast<int>(m_log));
        if (obex) {
            int back = HandsetModule::switch_to_obex(send);
            if (back != DRV_OK)
                m_device.write_debug(format_wide(u"zol: the link did not go back to OBEX: %d\r\n", back));
        }
    });
    return result;
}

int ManagerState::with_obex_link(const std::function<int(SendFrameFn send, int log)>& work)
{
    int result = DRV_TIMEOUT;
    call_on_thread([&] {
        SendFrameFn send = m_callbacks.send;
        // The reverse of with_at_link: a link not in OBEX is switched there first and broken back
        // to AT afterwards. A failed switch returns its code, and the work is skipped.
        bool switched = !(m_handset && m_handset->holds_link_in_obex());
        if (switched) {
            result = HandsetModule::switch_to_obex(send);
            if (result != DRV_OK)
                return;
        }
        result = work(send, static_cast<int>(m_log));
        if (switched)
            send(nullptr, 0, FRAME_AT, 0, 1, 0, nullptr, nullptr);
    });
    return result;
}

std::optional<int> ManagerState::module_call(const char* export_name, const std::function<int(FARPROC)>& call)
{
    std::optional<int> result;
    call_on_thread([&] {
        // None when no module is bound or it lacks the export; a call that is made puts off the
        // idle connection check.
        FARPROC function = m_handset ? m_handset->find(export_name) : nullptr;
        if (!function)
            return;
        result = call(function);
        m_last_module_call_ms = m_device.clock().now_ms();
    });
    return result;
}

std::optional<int> ManagerState::module_work(const std::function<std::optional<int>(const HandsetModule&)>& work)
{
    std::optional<int> result;
    call_on_thread([&] {
        if (!m_handset)
            return;
        result = work(*m_handset);
        // Only a call that gave a result counts as module activity for the idle check.
        if (result)
            m_last_module_call_ms = m_device.clock().now_ms();
    });
    return result;
}

namespace {

// The manager keeps its sync anchors beside itself.
std::u16string sync_anchors_file(HMODULE manager)
{
    WCHAR library[MAX_PATH] = {};
    GetModuleFileName(manager, library, MAX_PATH);
    std::u16string path(library);
    // Keeps the path up to and including the last backslash; with none, npos + 1 is 0 and the file
    // name stands alone.
    return path.substr(0, path.find_last_of(u'\\') + 1) + u"sync_anchors.txt";
}

} // namespace

std::optional<int> ManagerState::operation(std::string_view name, const std::vector<std::string>& arguments)
{
    std::optional<int> result;
    call_on_thread([&] {
        auto phone = m_bound ? phones().phone(*m_bound) : std::nullopt;
        // With no phone bound, the module, model and IMEI texts are empty and the Orbsync flag is
        // false; any operation that runs resets the idle timer.
        OperationTarget target { m_device, m_callbacks.send, static_cast<int>(m_log), m_handset.get(),
            phone ? HandsetModule::module_for(*phone) : u"", phone ? phone->identity.model : u"", phone ? phone->identity.imei : u"",
            sync_anchors_file(m_module), phone && phone->syncml.settings.orbsync_z };
        result = HandsetOperations::run(name, arguments, target);
        m_last_module_call_ms = m_device.clock().now_ms();
    });
    return result;
}

std::optional<int> ManagerState::with_jexa(std::function<int(const HandsetModule&, SendFrameFn send, const std::string& charset_word)> work)
{
    std::optional<int> result;
    call_on_thread([&] {
        // None when no module is bound or it is not a Jexa one; the character set is the one
        // settled at bind.
        if (m_handset && JexaLink::is_jexa(*m_handset))
            result = work(*m_handset, m_callbacks.send, m_jexa_charset);
    });
    return result;
}

std::u16string ManagerState::handset_module() const
{
    std::lock_guard guard(m_mutex);
    // Read under the lock; empty while no module is loaded.
    return m_module_name;
}

} // namespace kivo

/*
 * Keeps the Bluetooth manager's failure knobs and its record of entry calls, callbacks, sent
 * frames and handed-out buffers, with one lock guarding both. The library-presence and export
 * knobs are pushed into the device's LibraryLoader. The per-entry knobs are read back by
 * before_entry, which sleeps any delay, blocks while a hang is set, then answers a failure code.
 * Calls and frames are bracketed by a begin that answers a sequence number into a bounded Trace
 * and an end that finds the record again only if it has not been dropped. Knob changes through
 * clear, clear_all or restore_knobs wake hung callers so they check again.
 */
#include "libraries/zolmanager/ZolRecord.h"

#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/SimThread.h"
#include "platform/storage/LibraryLoader.h"

#include <algorithm>

namespace kivo {

namespace {

// Answers 0 when the caller is not a simulated thread, so records made off the device carry
// process 0.
DWORD calling_process()
{
    auto* thread = SimThread::current();
    return thread ? thread->process().id() : 0;
}

DWORD calling_thread()
{
    auto* thread = SimThread::current();
    return thread ? thread->id() : 0;
}

} // namespace

ZolRecord::ZolRecord(Device& device)
    : m_device(device)
    , m_calls(device.trace_limit())
    , m_callbacks(device.trace_limit())
    , m_buffer_events(device.trace_limit())
    , m_frames(device.trace_limit())
{
}

// m_knobs is only read here; callers store the new knobs afterwards. Exports withheld under the
// old knobs are released before the new set is withheld, so a name in both sets ends withheld and
// a name only in the old set is found again.
void ZolRecord::apply_to_loader(const ZolKnobs& knobs)
{
    auto& loader = m_device.component<LibraryLoader>();
    loader.set_missing(zol_library_file, knobs.missing);
    ZolKnobs before;
    {
        std::lock_guard guard(m_lock);
        before = m_knobs;
    }
    for (auto& name : before.lacking)
        loader.set_withheld(zol_library_file, name, false);
    for (auto& name : knobs.lacking)
        loader.set_withheld(zol_library_file, name, true);
}

void ZolRecord::set_missing(bool missing)
{
    m_device.component<LibraryLoader>().set_missing(zol_library_file, missing);
    std::lock_guard guard(m_lock);
    m_knobs.missing = missing;
}

void ZolRecord::set_lacking(std::string_view entry, bool lacking)
{
    m_device.component<LibraryLoader>().set_withheld(zol_library_file, entry, lacking);
    std::lock_guard guard(m_lock);
    if (lacking)
        m_knobs.lacking.emplace(entry);
    else
        m_knobs.lacking.erase(std::string(entry));
}

// Only the fail fields change; an existing delay or hang on the entry stays. Example:
// fail("ZOL_Dial", 2001, 2) makes the next two ZOL_Dial calls answer 2001, while times none keeps
// answering it until cleared.
void ZolRecord::fail(std::string_view entry, int code, std::optional<int> times)
{
    std::lock_guard guard(m_lock);
    auto& knob = m_knobs.entries[std::string(entry)];
    knob.fail_code = code;
    knob.fail_left = times;
}

void ZolRecord::delay(std::string_view entry, uint64_t ms)
{
    std::lock_guard guard(m_lock);
    m_knobs.entries[std::string(entry)].delay_ms = ms;
}

void ZolRecord::hang(std::string_view entry)
{
    std::lock_guard guard(m_lock);
    m_knobs.entries[std::string(entry)].hang = true;
}

void ZolRecord::clear(std::string_view entry)
{
    {
        std::lock_guard guard(m_lock);
        // Erasing the whole entry drops fail, delay and hang together, so hung() turns false for
        // the woken waiters.
        m_knobs.entries.erase(std::string(entry));
    }
    wake_hung();
}

void ZolRecord::clear_all()
{
    // Must run before m_knobs is reset, because apply_to_loader reads the old lacking set to
    // release those exports.
    apply_to_loader({});
    {
        std::lock_guard guard(m_lock);
        m_knobs = {};
    }
    wake_hung();
}

void ZolRecord::delay_callbacks(std::string_view callback, uint64_t ms)
{
    std::lock_guard guard(m_lock);
    m_knobs.callbacks[std::string(callback)].delay_ms = ms;
}

void ZolRecord::withhold_callbacks(std::string_view callback, bool withheld)
{
    std::lock_guard guard(m_lock);
    m_knobs.callbacks[std::string(callback)].withheld = withheld;
}

ZolKnobs ZolRecord::knobs() const
{
    std::lock_guard guard(m_lock);
    return m_knobs;
}

void ZolRecord::restore_knobs(const ZolKnobs& knobs)
{
    apply_to_loader(knobs);
    {
        std::lock_guard guard(m_lock);
        m_knobs = knobs;
    }
    wake_hung();
}

bool ZolRecord::hung(std::string_view entry) const
{
    std::lock_guard guard(m_lock);
    auto it = m_knobs.entries.find(std::string(entry));
    return it != m_knobs.entries.end() && it->second.hang;
}

// Notifying under m_hang_mutex, which a waiter holds while it checks hung(), keeps a clear from
// falling between that check and its wait.
void ZolRecord::wake_hung()
{
    std::lock_guard guard(m_hang_mutex);
    m_hang_cleared.notify_all();
}

std::optional<int> ZolRecord::before_entry(std::string_view entry)
{
    // The delay is read once under m_lock and slept without it, so a delay set during the sleep
    // does not lengthen this call.
    uint64_t delay_ms = 0;
    {
        std::lock_guard guard(m_lock);
        if (auto it = m_knobs.entries.find(std::string(entry)); it != m_knobs.entries.end())
            delay_ms = it->second.delay_ms;
    }
    if (delay_ms)
        Sleep(static_cast<DWORD>(delay_ms));
    {
        // A kill of the process ends the wait by unwinding the thread.
        std::unique_lock guard(m_hang_mutex);
        // Lock order here is m_hang_mutex, then m_lock inside hung().
        m_hang_cleared.wait(guard, std::nullopt, [&] { return !hung(entry); });
    }
    std::lock_guard guard(m_lock);
    auto it = m_knobs.entries.find(std::string(entry));
    if (it == m_knobs.entries.end() || !it->second.fail_code)
        return std::nullopt;
    int code = *it->second.fail_code;
    // Example with fail_left 2: the first call leaves 1 and fails, the second reaches 0, resets
    // both fields and still fails, the third answers none. A count of 0 or less still fails once.
    if (auto& left = it->second.fail_left) {
        if (--*left <= 0) {
            it->second.fail_code.reset();
            left.reset();
        }
    }
    return code;
}

ZolCallbackKnob ZolRecord::callback_knob(std::string_view callback) const
{
    std::lock_guard guard(m_lock);
    auto it = m_knobs.callbacks.find(std::string(callback));
    // An unset callback gets the default knob: no delay, not withheld.
    return it == m_knobs.callbacks.end() ? ZolCallbackKnob {} : it->second;
}

ZolRecord::Ticket ZolRecord::begin_call(std::string_view entry, std::string arguments)
{
    // The text is built before `arguments` is moved into the record; the ticket keeps it for
    // end_call's debug line.
    std::string text = std::string(entry) + "(" + arguments + ")";
    ZolCall call { calling_process(), calling_thread(), std::string(entry), std::move(arguments), std::nullopt, false,
        m_device.clock().now_ms(), 0 };
    std::lock_guard guard(m_lock);
    return { m_calls.append(std::move(call)), std::move(text) };
}

void ZolRecord::end_call(const Ticket& ticket, int result, bool failed_by_knob)
{
    {
        std::lock_guard guard(m_lock);
        // A sequence below first_sequence means the bounded trace has dropped the record. The
        // debug line is still written from the ticket's text, outside the lock.
        if (ticket.sequence >= m_calls.first_sequence()) {
            auto& call = m_calls.at(ticket.sequence);
            call.result = result;
            call.failed_by_knob = failed_by_knob;
            call.ended_ms = m_device.clock().now_ms();
        }
    }
    m_device.write_debug(to_utf16("zol: " + ticket.text + " = " + std::to_string(result) + "\r\n"));
}

uint64_t ZolRecord::begin_frame(ZolFrame frame)
{
    // The caller's process, thread and start time are overwritten whatever the frame carried.
    frame.process = calling_process();
    frame.thread = calling_thread();
    frame.started_ms = m_device.clock().now_ms();
    std::lock_guard guard(m_lock);
    return m_frames.append(std::move(frame));
}

void ZolRecord::end_frame(uint64_t sequence, std::vector<uint8_t> reply, int result)
{
    std::lock_guard guard(m_lock);
    // A frame already dropped from the bounded trace is ignored without a trace.
    if (sequence < m_frames.first_sequence())
        return;
    auto& frame = m_frames.at(sequence);
    frame.reply = std::move(reply);
    frame.result = result;
    frame.ended_ms = m_device.clock().now_ms();
}

std::vector<ZolFrame> ZolRecord::frames() const
{
    std::lock_guard guard(m_lock);
    return m_frames.all();
}

void ZolRecord::record_callback(std::string_view callback, std::string arguments, std::optional<int> answer)
{
    std::string line = "zol: " + std::string(callback) + "(" + arguments + ") "
        + (answer ? "answered " + std::to_string(*answer) : std::string("withheld")) + "\r\n";
    {
        std::lock_guard guard(m_lock);
        // The withheld flag is derived from the answer being none.
        m_callbacks.append({ calling_process(), calling_thread(), std::string(callback), std::move(arguments), answer, !answer,
            m_device.clock().now_ms() });
    }
    m_device.write_debug(to_utf16(line));
}

void ZolRecord::handed_out(std::string_view entry, const void* buffer, size_t bytes)
{
    auto address = reinterpret_cast<uintptr_t>(buffer);
    DWORD process = calling_process();
    std::lock_guard guard(m_lock);
    // Keyed by address, so handing out the same address again replaces its holder, while each
    // hand-out still adds an event.
    m_live[address] = { process, bytes, std::string(entry) };
    m_buffer_events.append({ ZolBufferEvent::Kind::HandedOut, process, address, bytes, std::string(entry) });
}

bool ZolRecord::release(const void* buffer)
{
    auto address = reinterpret_cast<uintptr_t>(buffer);
    DWORD process = calling_process();
    bool known = false;
    {
        std::lock_guard guard(m_lock);
        auto it = m_live.find(address);
        // Only the holding process may release. Another process, a second release or an unknown
        // address is recorded as ReleaseRefused with 0 bytes and no entry, and the live map is
        // left unchanged.
        known = it != m_live.end() && it->second.process == process;
        if (known) {
            m_buffer_events.append({ ZolBufferEvent::Kind::Released, process, address, it->second.bytes, it->second.entry });
            m_live.erase(it);
        } else {
            m_buffer_events.append({ ZolBufferEvent::Kind::ReleaseRefused, process, address, 0, {} });
        }
    }
    if (!known)
        m_device.write_debug(u"zol: release of an unknown buffer refused\r\n");
    return known;
}

std::vector<const void*> ZolRecord::drop_buffers(DWORD process)
{
    // Every live buffer of the process is removed and recorded as DroppedAtDetach. The addresses
    // are returned for the caller to free, and erase hands back the next iterator so the walk goes
    // on.
    std::vector<const void*> dropped;
    std::lock_guard guard(m_lock);
    for (auto it = m_live.begin(); it != m_live.end();) {
        if (it->second.process != process) {
            ++it;
            continue;
        }
        m_buffer_events.append({ ZolBufferEvent::Kind::DroppedAtDetach, process, it->first, it->second.bytes, it->second.entry });
        dropped.push_back(reinterpret_cast<const void*>(it->first));
        it = m_live.erase(it);
    }
    return dropped;
}

std::vector<ZolCall> ZolRecord::calls() const
{
    std::lock_guard guard(m_lock);
    return m_calls.all();
}

std::vector<ZolCall> ZolRecord::calls_of(std::string_view entry) const
{
    std::lock_guard guard(m_lock);
    // Matches the exact entry name, and only among the records the bounded trace still holds.
    return m_calls.matching([&](const ZolCall& call) { return call.entry == entry; });
}

std::vector<ZolCallback> ZolRecord::callbacks() const
{
    std::lock_guard guard(m_lock);
    return m_callbacks.all();
}

std::vector<ZolCallback> ZolRecord::callbacks_of(std::string_view callback) const
{
    std::lock_guard guard(m_lock);
    return m_callbacks.matching([&](const ZolCallback& call) { return call.callback == callback; });
}

std::vector<ZolBufferEvent> ZolRecord::buffer_events() const
{
    std::lock_guard guard(m_lock);
    return m_buffer_events.all();
}

size_t ZolRecord::live_buffers() const
{
    std::lock_guard guard(m_lock);
    // Counts live buffers across all processes.
    return m_live.size();
}

} // namespace kivo

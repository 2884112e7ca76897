/*
 * Wraps std::mutex with a rank and, in debug builds, records for each host thread the ranks it
 * holds, in a fixed array of 32. lock checks every held rank before it blocks and aborts with a
 * message if the order is broken; try_lock skips that check but still records the rank. unlock
 * removes the latest entry of its rank. The scheduler calls check_no_host_locks_held and
 * check_scheduler_lock_order through the same per-thread record. Release builds keep only the
 * mutex.
 */
#include "platform/kernel/HostMutex.h"

#include "platform/kernel/SimThread.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kivo {

namespace {

#ifndef NDEBUG
// The ranks the calling host thread holds, in the order it took them.
struct HeldLocks {
    // Capacity of 32 ranks; note_taken aborts when a thread tries to hold a 33rd lock.
    std::array<LockRank, 32> ranks {};
    size_t count = 0;
};
// Kept per host thread, so the checks only look at locks taken by the thread that calls them.
thread_local HeldLocks t_held;

[[noreturn]] void lock_fault(const std::string& text)
{
    // The message is written before abort, so it reaches stderr even though the process ends at
    // once.
    std::fputs(("kivo: " + text + "\n").c_str(), stderr);
    std::abort();
}

void note_taken(LockRank rank)
{
    if (t_held.count == t_held.ranks.size())
        lock_fault("too many host locks held at once");
    t_held.ranks[t_held.count++] = rank;
}
#endif

} // namespace

const char* to_string(LockRank rank)
{
    switch (rank) {
    case LockRank::Scheduler:
        return "scheduler";
    case LockRank::Processes:
        return "processes";
    case LockRank::Components:
        return "components";
    case LockRank::WindowPainter:
        return "window painter";
    case LockRank::Gdi:
        return "gdi";
    case LockRank::GdiResources:
        return "gdi resources";
    case LockRank::GdiFonts:
        return "gdi fonts";
    case LockRank::ResourceTable:
        return "resource table";
    case LockRank::FontEngine:
        return "font engine";
    case LockRank::DialogTemplates:
        return "dialog templates";
    case LockRank::MessageBoxes:
        return "message boxes";
    case LockRank::CardListenerLink:
        return "card listener link";
    case LockRank::Registry:
        return "registry";
    case LockRank::Volumes:
        return "volumes";
    case LockRank::FileSystem:
        return "file system";
    case LockRank::AttributeStore:
        return "attribute store";
    case LockRank::StorageManager:
        return "storage manager";
    case LockRank::FileMappings:
        return "file mappings";
    case LockRank::LibraryLoader:
        return "library loader";
    case LockRank::ProgramImages:
        return "program images";
    case LockRank::CrtStreams:
        return "crt streams";
    case LockRank::BlockTokens:
        return "block tokens";
    case LockRank::SoundOutput:
        return "sound output";
    case LockRank::SoundDevice:
        return "sound device";
    case LockRank::PowerNotifications:
        return "power notifications";
    case LockRank::StreamDriver:
        return "stream driver";
    case LockRank::Board:
        return "board";
    case LockRank::SystemRequests:
        return "system requests";
    case LockRank::Navigation:
        return "navigation";
    case LockRank::Phones:
        return "simulated phones";
    case LockRank::Radio:
        return "radio";
    case LockRank::OutsideWindows:
        return "outside windows";
    case LockRank::SoundCallbacks:
        return "sound callbacks";
    case LockRank::SoundLife:
        return "sound life";
    case LockRank::SampleRing:
        return "sample ring";
    case LockRank::MfcHandleMaps:
        return "mfc handle maps";
    case LockRank::ComClasses:
        return "com classes";
    case LockRank::ComApartments:
        return "com apartments";
    case LockRank::GlobalMemory:
        return "global memory";
    case LockRank::ImagingControls:
        return "imaging controls";
    case LockRank::FilterCatalog:
        return "filter catalog";
    case LockRank::FilterGraphs:
        return "filter graphs";
    case LockRank::FilterClock:
        return "filter clock";
    case LockRank::AudioRendererBlocks:
        return "audio renderer blocks";
    case LockRank::VideoWindowRecord:
        return "video window record";
    case LockRank::VendorFilterRecord:
        return "vendor filter record";
    case LockRank::VendorFilterControl:
        return "vendor filter control";
    case LockRank::DemuxerClock:
        return "demultiplexer clock";
    case LockRank::TunerRecord:
        return "tuner record";
    case LockRank::LibraryApps:
        return "library apps";
    case LockRank::SkinBoxes:
        return "skin boxes";
    case LockRank::SkinLayouts:
        return "skin layouts";
    case LockRank::ZolManagers:
        return "bluetooth managers";
    case LockRank::ZolRecord:
        return "bluetooth manager record";
    case LockRank::ProcessLocals:
        return "process locals";
    case LockRank::LocalBlocks:
        return "local blocks";
    case LockRank::ProgramTable:
        return "program table";
    case LockRank::BootLauncher:
        return "boot launcher";
    case LockRank::StreamDriverTable:
        return "stream driver table";
    case LockRank::NamedObjects:
        return "named objects";
    case LockRank::HandleTable:
        return "handle table";
    case LockRank::Modules:
        return "modules";
    case LockRank::DrawLog:
        return "draw log";
    case LockRank::DebugLog:
        return "debug log";
    }
    // Reached only for a value that matches none of the enumerators, for example one built by
    // casting an integer.
    return "?";
}

void HostMutex::lock()
{
#ifndef NDEBUG
    for (size_t i = 0; i < t_held.count; ++i) {
        // The test uses >=, so taking a second lock of the same rank also aborts: holding the gdi
        // lock and taking another gdi lock fails just as taking the gdi lock while holding the
        // font engine lock does.
        if (t_held.ranks[i] >= m_rank)
            lock_fault(std::string("lock order: taking the ") + to_string(m_rank) + " lock while holding the " + to_string(t_held.ranks[i]) + " lock");
    }
#endif
    // The check runs before blocking, so an out-of-order take is reported at once instead of
    // ending in a deadlock.
    m_mutex.lock();
#ifndef NDEBUG
    // The rank is recorded only after the mutex is held, so a lock that is still waiting does not
    // count as held.
    note_taken(m_rank);
#endif
}

bool HostMutex::try_lock()
{
    // A try never waits, so it cannot close a cycle; it is counted all the same.
    if (!m_mutex.try_lock())
        return false;
#ifndef NDEBUG
    note_taken(m_rank);
#endif
    return true;
}

void HostMutex::unlock()
{
#ifndef NDEBUG
    // The latest of this rank: guards may be released out of order.
    for (size_t i = t_held.count; i-- > 0;) {
        // Searches from the most recent entry and shifts the later ones down. For example, held
        // [gdi, font engine, handle table] and releasing font engine leaves [gdi, handle table].
        if (t_held.ranks[i] == m_rank) {
            for (size_t j = i; j + 1 < t_held.count; ++j)
                t_held.ranks[j] = t_held.ranks[j + 1];
            --t_held.count;
            break;
        }
    }
#endif
    m_mutex.unlock();
}

size_t host_locks_held()
{
#ifndef NDEBUG
    return t_held.count;
#else
    return 0;
#endif
}

void check_no_host_locks_held([[maybe_unused]] const SimThread& self)
{
#ifndef NDEBUG
    if (t_held.count)
        lock_fault(self.describe() + ": blocks in the layer holding the " + to_string(t_held.ranks[t_held.count - 1]) + " lock");
#endif
}

void check_scheduler_lock_order()
{
#ifndef NDEBUG
    for (size_t i = 0; i < t_held.count; ++i) {
        // Any held rank at or after Scheduler aborts. A drawing lock such as gdi passes, because
        // it is ranked before the scheduler.
        if (t_held.ranks[i] >= LockRank::Scheduler)
            lock_fault(std::string("lock order: taking the scheduler's lock while holding the ") + to_string(t_held.ranks[i]) + " lock");
    }
#endif
}

} // namespace kivo

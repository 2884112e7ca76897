/*
 * Keeps the simulated phones around a device. Their stored data lives in one text file per phone
 * in the device root, and their live world state covers calls, range and signal. Public calls take
 * the lock and change a phone, gathering debug lines, ring repeats and observer reports in an
 * Outbox; deliver sends these out once the lock is released. At most one phone is connected at a
 * time, and a PhoneLink carries the device's serial traffic to it; a LinkHost lets that link act
 * on the phone for the length of one request. Changes to a phone's data are written through a side
 * file, while its world state stays in memory only.
 */
#include "world/phones/SimulatedPhones.h"

#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/HostFiles.h"
#include "world/phones/PhoneTextForm.h"
#include "world/phones/SyncmlDataText.h"
#include "world/phones/data/HandsetModels.h"
#include "world/phones/data/MessagePlaces.h"
#include "world/phones/modem/AtMessages.h"
#include "world/phones/syncml/SyncmlService.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

namespace kivo {

namespace {

// The OBEX target name of the phones' SyncML service: it is looked for in each phone's
// obex_targets and used as the key in its obex_services.
constexpr std::string_view syncml_target = "SYNCML-SYNC";

} // namespace

// The connected phone as its link sees it while it answers one request, with the phones' lock
// held: its calls act as the device's requests do, and what it changes is stored once the request
// is done.
class SimulatedPhones::LinkHost final : public PhoneLinkHost {
public:
    // Holds references only; it is built on the stack for one request made with the lock held, so
    // the phones, the phone and the outbox all outlive it.
    LinkHost(SimulatedPhones& phones, Phone& phone, Outbox& outbox)
        : m_phones(phones)
        , m_phone(phone)
        , m_outbox(outbox)
    {
    }

    // True once the link called data_changed; on_link then stores the phone after the request.
    bool changed() const { return m_changed; }

    PhoneData& data() override { return m_phone.data; }
    PhoneWorldState& world() override { return m_phone.world; }
    PutObjects& put_objects() override { return m_phone.put_objects; }
    const ObexServices& obex_services() override
    {
        // A phone that offers SyncML answers it with its own service unless a test bound another.
        auto& targets = m_phone.data.obex_targets;
        // The service is made on first use with the phone's max_packet and then kept in
        // obex_services, so later requests reuse it until set_syncml or bind_obex_service removes
        // it.
        if (std::find(targets.begin(), targets.end(), syncml_target) != targets.end() && !m_phone.obex_services.count(syncml_target))
            m_phone.obex_services.emplace(syncml_target, std::make_shared<SyncmlService>(m_phone.data.syncml.settings.max_packet));
        return m_phone.obex_services;
    }
    PhoneTime now() const override { return m_phones.phone_now(m_phone); }
    int zone_quarters() const override { return m_phone.world.zone_quarters.value_or(m_phones.device_zone_quarters()); }

    void set_clock(const PhoneTime& time, int zone_quarters) override
    {
        // Seconds since the FILETIME epoch for a calendar time; FILETIME counts 100 ns units,
        // hence the division by 10,000,000.
        auto seconds = [](const PhoneTime& at) {
            SYSTEMTIME fields { static_cast<WORD>(at.year), static_cast<WORD>(at.month), 0, static_cast<WORD>(at.day),
                static_cast<WORD>(at.hour), static_cast<WORD>(at.minute), static_cast<WORD>(at.second), 0 };
            uint64_t filetime = 0;
            system_time_to_filetime(fields, filetime);
            return static_cast<int64_t>(filetime / 10'000'000);
        };
        // The zone first: the offset then makes the phone's local time the one set.
        m_phone.world.zone_quarters = zone_quarters;
        // The offset grows by the step from the phone's current local time to the one asked: a
        // phone showing 10:00:00 and set to 10:05:00 gets 300 seconds added to whatever offset it
        // had.
        m_phone.world.clock_offset_seconds += seconds(time) - seconds(m_phones.phone_now(m_phone));
    }

    PhoneError dial(std::u16string_view number) override { return m_phones.dial_locked(m_phone, number, m_outbox); }
    PhoneError answer() override { return m_phones.answer_locked(m_phone, m_outbox); }
    PhoneError hang_up() override { return m_phones.hang_up_locked(m_phone, m_outbox); }
    PhoneError send_tones(std::u16string_view tones) override { return m_phones.send_tones_locked(m_phone, tones); }
    void data_changed() override { m_changed = true; }

    std::optional<std::u16string> take_scripted_reply() override { return std::exchange(m_phone.scripted_reply, std::nullopt); }
    std::optional<ObexReplyOverride> take_scripted_obex_reply() override { return std::exchange(m_phone.scripted_obex_reply, std::nullopt); }

    bool keeps_silent() override
    {
        // The counter works three ways: a positive count is the number of requests still to ignore
        // and each one lowers it, zero answers, and a negative count (set_silent with no number)
        // keeps the phone silent until speak.
        if (m_phone.silent_requests > 0)
            --m_phone.silent_requests;
        else if (m_phone.silent_requests == 0)
            return false;
        return true;
    }

    // The shortfall is handed out once and reset to zero, so it applies to a single download.
    size_t take_download_shortfall() override { return std::exchange(m_phone.download_shortfall, 0); }

    bool take_stalled_get() override
    {
        // Each true answer uses up one of the stalls set by set_stalled_gets; at zero the gets go
        // through.
        if (m_phone.stalled_gets == 0)
            return false;
        --m_phone.stalled_gets;
        return true;
    }

    void log(std::string_view line) override
    {
        // Link lines reach the debug output only while the link log is on, each ended with CR LF.
        if (m_phones.m_link_log)
            m_outbox.debug_lines.push_back(to_utf16(line) + u"\r\n");
    }

private:
    SimulatedPhones& m_phones;
    Phone& m_phone;
    Outbox& m_outbox;
    bool m_changed = false;
};

SimulatedPhones::SimulatedPhones(Device& device)
    : m_device(device)
    , m_folder(device.root() / folder_name)
{
    // Loading runs in the constructor, so the phones and their files exist before any other call.
    load();
}

SimulatedPhones::~SimulatedPhones() = default;

void SimulatedPhones::load()
{
    std::error_code error;
    Outbox outbox;
    // A folder that is absent, or whose check fails, is taken as a fresh root and filled with the
    // default phones.
    if (!std::filesystem::exists(m_folder, error)) {
        // A fresh root: the phones every new device finds around it.
        std::filesystem::create_directories(m_folder, error);
        for (auto& data : default_phones()) {
            auto& phone = m_phones[data.identity.address];
            phone.data = std::move(data);
            // Each default phone is stored at once, so the next start reads it back from its own
            // file.
            store(phone, outbox);
        }
    } else {
        std::vector<std::filesystem::path> files;
        // Listing stops at the first error instead of throwing; only regular files ending in
        // file_extension are taken.
        for (auto it = std::filesystem::directory_iterator(m_folder, error); !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            if (it->path().extension() == file_extension && it->is_regular_file(error))
                files.push_back(it->path());
        }
        // Sorted so duplicates end the same way on every start: of two files naming one address,
        // the first by path is loaded.
        std::sort(files.begin(), files.end());
        for (auto& path : files) {
            auto text = read_host_file(path);
            PhoneData data;
            bool has_address = false;
            // A file that cannot be read at all counts as one skipped line; with no address read
            // it is then left alone below.
            size_t skipped = !text ? 1 : PhoneTextForm::read(*text, data, &has_address);
            m_skipped_lines += skipped;
            if (skipped)
                outbox.debug_lines.push_back(format_wide(u"phones: %u lines of %hs skipped\r\n", static_cast<unsigned>(skipped), path.filename().c_str()));
            // A file with no address line, or one repeating an address already loaded, is reported
            // and not loaded; the file itself is not touched.
            if (!has_address || m_phones.count(data.identity.address)) {
                outbox.debug_lines.push_back(format_wide(u"phones: %hs names no phone of its own, left alone\r\n", path.filename().c_str()));
                continue;
            }
            auto& phone = m_phones[data.identity.address];
            phone.data = std::move(data);
            // A phone read with skipped lines has its old file renamed to .bad on its next store
            // instead of being overwritten.
            phone.keep_file_aside = skipped != 0;
        }
    }
    deliver(outbox);
}

std::filesystem::path SimulatedPhones::file_of(PhoneAddress address) const
{
    // A phone's file name comes from its address alone, so a renamed phone keeps its file.
    return m_folder / (address_text(address) + file_extension);
}

// The text goes to a side file first, each write and the close checked, and then replaces the
// old file in one step; a failure keeps the old file and says so in the debug output.
void SimulatedPhones::store(Phone& phone, Outbox& outbox)
{
    auto path = file_of(phone.data.identity.address);
    auto temporary = path;
    temporary += ".new";
    std::string text = PhoneTextForm::write(phone.data);
    std::error_code error;
    bool written = false;
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.close();
        // The stream's state after close tells whether every write and the close itself succeeded.
        written = static_cast<bool>(file);
    }
    if (written && phone.keep_file_aside) {
        // The lines that could not be read stay readable by a person in the file kept aside.
        auto aside = path;
        aside += ".bad";
        // If this rename fails, the flag stays set and the new text is not moved in, so the old
        // file and its unread lines stay as they were until a later store.
        std::filesystem::rename(path, aside, error);
        written = !error;
        if (written)
            phone.keep_file_aside = false;
    }
    if (written) {
        // Renaming over the existing file swaps the whole text in one step; a reader never sees a
        // half-written phone.
        std::filesystem::rename(temporary, path, error);
        written = !error;
    }
    if (!written) {
        // The side file is removed on failure so no stale .new file is left next to the old one.
        std::filesystem::remove(temporary, error);
        outbox.debug_lines.push_back(format_wide(u"phones: cannot store %hs\r\n", path.filename().c_str()));
    }
}

SimulatedPhones::Phone* SimulatedPhones::find(PhoneAddress address)
{
    auto found = m_phones.find(address);
    // Null when no phone has that address; callers hold the lock while they use the pointer.
    return found == m_phones.end() ? nullptr : &found->second;
}

const SimulatedPhones::Phone* SimulatedPhones::find(PhoneAddress address) const
{
    auto found = m_phones.find(address);
    return found == m_phones.end() ? nullptr : &found->second;
}

PhoneTime SimulatedPhones::now() const
{
    auto& clock = m_device.clock();
    // Local time is UTC less the bias, in 100 ns units.
    int64_t local = static_cast<int64_t>(clock.system_time()) - static_cast<int64_t>(clock.time_zone_bias()) * 600'000'000;
    SYSTEMTIME fields {};
    filetime_to_system_time(static_cast<uint64_t>(local), fields);
    return { fields.wYear, fields.wMonth, fields.wDay, fields.wHour, fields.wMinute, fields.wSecond };
}

int SimulatedPhones::device_zone_quarters() const
{
    // The bias is in minutes west of UTC: a bias of -120 gives 8 quarters of an hour east.
    return -m_device.clock().time_zone_bias() / 15;
}

PhoneTime SimulatedPhones::phone_now(const Phone& phone) const
{
    auto& clock = m_device.clock();
    int zone_minutes = phone.world.zone_quarters.value_or(device_zone_quarters()) * 15;
    // The offset is split into whole minutes and leftover seconds: an offset of 125 with zone 4
    // adds (60 + 2) minutes and 5 seconds; -125 gives -2 minutes and -5 seconds, which still sum
    // to -125.
    int64_t local = static_cast<int64_t>(clock.system_time()) + (zone_minutes + phone.world.clock_offset_seconds / 60) * 600'000'000
        + phone.world.clock_offset_seconds % 60 * 10'000'000;
    SYSTEMTIME fields {};
    // A large negative offset is clamped to the FILETIME epoch instead of wrapping round.
    filetime_to_system_time(static_cast<uint64_t>(std::max<int64_t>(local, 0)), fields);
    return { fields.wYear, fields.wMonth, fields.wDay, fields.wHour, fields.wMinute, fields.wSecond };
}

void SimulatedPhones::subscribe(std::shared_ptr<PhoneObserver> observer)
{
    std::lock_guard guard(m_lock);
    // Observers are held shared, so the copy taken in deliver keeps each one alive through a call
    // even if it unsubscribes meanwhile.
    m_observers.push_back(std::move(observer));
}

void SimulatedPhones::unsubscribe(const PhoneObserver* observer)
{
    std::lock_guard guard(m_lock);
    // Matched by pointer, so every entry for that observer goes.
    std::erase_if(m_observers, [&](auto& kept) { return kept.get() == observer; });
}

// Runs without the lock: observers may call back into the phones, and the ring's repeat is
// scheduled with the scheduler, whose lock comes before the phones'.
void SimulatedPhones::deliver(Outbox& outbox)
{
    // Debug lines go out first, then ring repeats are scheduled, then observers are told.
    for (auto& line : outbox.debug_lines)
        m_device.write_debug(line);
    for (auto& [address, generation] : outbox.rings_to_schedule) {
        // Each repeat is due ring_interval_ms from now and carries the ring's generation, so
        // ring_again can tell a repeat from an earlier ring.
        auto when = m_device.clock().now_ms() + ring_interval_ms;
        m_device.scheduler().schedule_at(when, [this, address = address, generation = generation] { ring_again(address, generation); });
    }
    std::vector<std::shared_ptr<PhoneObserver>> observers;
    {
        std::lock_guard guard(m_lock);
        // The list is copied under the lock, so an observer that subscribes or unsubscribes while
        // being told does not disturb this loop.
        observers = m_observers;
    }
    // Each observer gets every report in the outbox, the kinds in this order: connections, calls,
    // messages, link outputs, phones back in range.
    for (auto& observer : observers) {
        for (auto& change : outbox.connections)
            observer->connection_changed(change);
        for (auto& report : outbox.calls)
            observer->call_changed(report);
        for (auto& report : outbox.messages)
            observer->sms_received(report);
        for (auto& [address, due] : outbox.link_outputs)
            observer->link_output(address, due);
        for (PhoneAddress address : outbox.back_in_range)
            observer->phone_in_range(address);
    }
}

void SimulatedPhones::ring_again(PhoneAddress address, uint64_t generation)
{
    Outbox outbox;
    {
        std::lock_guard guard(m_lock);
        auto* phone = find(address);
        // The chain of repeats ends when the phone is gone, the ring was replaced by a newer one
        // (set_call moved the generation on), or the call is no longer incoming.
        if (!phone || phone->ring_generation != generation || phone->world.call.state != CallState::Incoming)
            return;
        report_call(*phone, outbox);
        // Scheduled again with the same generation, so the ring repeats at each interval for as
        // long as the call stays incoming.
        outbox.rings_to_schedule.emplace_back(address, generation);
    }
    deliver(outbox);
}

// With the lock held: the device hears only its connected phone, and a ring also on the link.
void SimulatedPhones::report_call(Phone& phone, Outbox& outbox)
{
    // A phone that is not connected changes its call silently: nothing reaches the observers or
    // the link.
    if (m_connected != phone.data.identity.address)
        return;
    auto& call = phone.world.call;
    // The report carries the state just set with its number and name; set_call clears the call
    // only after this, so an Idle report still names the caller.
    outbox.calls.push_back({ phone.data.identity.address, call.state, call.number, call.name });
    if (call.state == CallState::Incoming && m_link) {
        LinkHost host(*this, phone, outbox);
        // The link writes the ring to the device; note_link_output then tells observers when that
        // output is due.
        m_link->ring(call.number, host, m_device.clock().now_ms());
        note_link_output(outbox);
    }
}

void SimulatedPhones::note_link_output(Outbox& outbox)
{
    // Observers hear of link output only when the link has some pending, with the time it is busy
    // until.
    if (m_connected && m_link && m_link->next_output_ms())
        outbox.link_outputs.emplace_back(*m_connected, m_link->busy_until_ms());
}

void SimulatedPhones::set_call(Phone& phone, CallState state, Outbox& outbox)
{
    auto& call = phone.world.call;
    call.state = state;
    if (state == CallState::Incoming) {
        // Every new incoming call moves the generation on, which stops the repeats scheduled for
        // any earlier ring.
        ++phone.ring_generation;
        outbox.rings_to_schedule.emplace_back(phone.data.identity.address, phone.ring_generation);
    }
    report_call(phone, outbox);
    if (state == CallState::Idle)
        call = {};
}

void SimulatedPhones::log_call(Phone& phone, CallList list, const PhoneCall& call)
{
    auto& calls = phone.data.calls;
    // Inserted at the front so the log runs newest first; redial_on_device relies on this to find
    // the last dialled number. Times come from the device's clock, not the phone's own offset.
    calls.insert(calls.begin(), { list, now(), call.number, call.name });
}

void SimulatedPhones::drop_link(ConnectionStatus status, Outbox& outbox)
{
    if (!m_connected)
        return;
    // Observers hear the drop with the status given; with no phone connected nothing is reported.
    outbox.connections.push_back({ *m_connected, status });
    m_connected.reset();
    m_link.reset();
    // Dial-up belongs to the link, so it closes with it.
    m_dial_up_open = false;
}

std::vector<PhoneData> SimulatedPhones::phones() const
{
    std::lock_guard guard(m_lock);
    std::vector<PhoneData> all;
    for (auto& [address, phone] : m_phones)
        all.push_back(phone.data);
    return all;
}

std::optional<PhoneData> SimulatedPhones::phone(PhoneAddress address) const
{
    std::lock_guard guard(m_lock);
    auto* phone = find(address);
    if (!phone)
        return {};
    return phone->data;
}

std::optional<PhoneAddress> SimulatedPhones::find_by_name(std::u16string_view name) const
{
    std::lock_guard guard(m_lock);
    for (auto& [address, phone] : m_phones) {
        // The first phone whose name matches ignoring case.
        if (equals_ignoring_case(phone.data.identity.name, name))
            return address;
    }
    return {};
}

std::optional<PhoneAddress> SimulatedPhones::current_phone() const
{
    std::lock_guard guard(m_lock);
    // The connected phone comes first, then any phone in a call, then the first paired phone
    // found.
    if (m_connected)
        return m_connected;
    for (auto& [address, phone] : m_phones) {
        if (phone.world.call.state != CallState::Idle)
            return address;
    }
    for (auto& [address, phone] : m_phones) {
        if (phone.data.paired)
            return address;
    }
    return {};
}

std::optional<PhoneWorldState> SimulatedPhones::world_of(PhoneAddress address) const
{
    std::lock_guard guard(m_lock);
    auto* phone = find(address);
    if (!phone)
        return {};
    return phone->world;
}

PhonesWorld SimulatedPhones::world() const
{
    std::lock_guard guard(m_lock);
    PhonesWorld world;
    for (auto& [address, phone] : m_phones)
        world[address] = phone.world;
    return world;
}

void SimulatedPhones::restore_world(const PhonesWorld& world)
{
    Outbox outbox;
    {
        std::lock_guard guard(m_lock);
        for (auto& [address, state] : world) {
            auto* phone = find(address);
            // Addresses with no phone are skipped.
            if (!phone)
                continue;
            phone->world = state;
            // An incoming call in the restored state is rung afresh: a new generation, new
            // repeats, and a report if the phone is connected.
            if (state.call.state == CallState::Incoming)
                set_call(*phone, CallState::Incoming, outbox);
        }
    }
    deliver(outbox);
}

size_t SimulatedPhones::skipped_lines() const
{
    std::lock_guard guard(m_lock);
    return m_skipped_lines;
}

PhoneError SimulatedPhones::add_phone(const PhoneIdentity& identity)
{
    // Name must be 1 to phone_max_name_chars long, the address within phone_address_mask, and
    // model, maker and IMEI within phone_max_field_chars.
    if (identity.name.empty() || identity.name.size() > phone_max_name_chars || identity.address > phone_address_mask
        || identity.model.size() > phone_max_field_chars || identity.maker.size() > phone_max_field_chars
        || identity.imei.size() > phone_max_field_chars)
        return PhoneError::BadValue;
    Outbox outbox;
    {
        std::lock_guard guard(m_lock);
        for (auto& [address, phone] : m_phones) {
            // The same address, or the same name ignoring case, answers PhoneExists and adds
            // nothing.
            if (address == identity.address || equals_ignoring_case(phone.data.identity.name, identity.name))
                return PhoneError::PhoneExists;
        }
        auto& phone = m_phones[identity.address];
        // A handset model known from the identity gives the phone its full model data; otherwise
        // the phone starts from default data with only this identity.
        if (auto known = HandsetModels::phone_of(identity))
            phone.data = std::move(*known);
        else
            phone.data.identity = identity;
        store(phone, outbox);
    }
    deliver(outbox);
    return PhoneError::None;
}

PhoneError SimulatedPhones::remove_phone(PhoneAddress address)
{
    Outbox outbox;
    {
        std::lock_guard guard(m_lock);
        if (!find(address))
            return PhoneError::UnknownPhone;
        // The connected phone is disconnected first, with a Disconnected report, so the link never
        // outlives its phone.
        if (m_connected == address)
            drop_link(ConnectionStatus::Disconnected, outbox);
        m_phones.erase(address);
        std::error_code error;
        std::filesystem::remove(file_of(address), error);
        // A file that cannot be removed is only reported; the phone is gone from memory either
        // way.
        if (error)
            outbox.debug_lines.push_back(format_wide(u"phones: cannot remove %hs\r\n", file_of(address).filename().c_str()));
    }
    deliver(outbox);
    return PhoneError::None;
}

// With the lock held, the phone of that address changed; UnknownPhone when there is none.
template<typename Change>
PhoneError SimulatedPhones::change_phone(PhoneAddress address, Change&& change)
{
    std::lock_guard guard(m_lock);
    auto* phone = find(address);
    if (!phone)
        return PhoneError::UnknownPhone;
    // The change runs under the lock; an unknown address answers UnknownPhone without running it.
    return change(*phone);
}

// A change that reports to the observers (or stores the phone) as it goes: what it gathers is
// delivered after the lock is released.
template<typename Change>
PhoneError SimulatedPhones::change_phone_and_report(PhoneAddress address, Change&& change)
{
    Outbox outbox;
    PhoneError result = change_phone(address, [&](Phone& phone) { return change(phone, outbox); });
    // The outbox lives outside change_phone, so it is delivered after the guard there has released
    // the lock.
    deliver(outbox);
    return result;
}

// A change of the phone's data: once done, the phone is stored.
template<typename Change>
PhoneError SimulatedPhones::change_stored_phone(PhoneAddress address, Change&& change)
{
    return change_phone_and_report(address, [&](Phone& phone, Outbox& outbox) {
        PhoneError done = change(phone);
        // Only a change that succeeded is stored, so a refused one leaves the file as it was.
        if (done == PhoneError::None)
            store(phone, outbox);
        return done;
    });
}

PhoneError SimulatedPhones::pair(PhoneAddress address)
{
    return change_stored_phone(address, [&](Phone& phone) {
        // Pairs without checking radio, range or PIN, unlike pair_with_pin.
        phone.data.paired = true;
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::set_pin(PhoneAddress address, std::u16string_view pin)
{
    // A PIN of 1 to 16 characters.
    if (pin.empty() || pin.size() > 16)
        return PhoneError::BadValue;
    return change_stored_phone(address, [&](Phone& phone) {
        phone.data.pin = pin;
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::ring(PhoneAddress address, std::u16string_view number, std::u16string_view name)
{
    if (number.empty() || number.size() > phone_max_number_chars || name.size() > phone_max_field_chars)
        return PhoneError::BadValue;
    return change_phone_and_report(address, [&](Phone& phone, Outbox& outbox) {
        auto& call = phone.world.call;
        // Any call in progress, in either direction, answers Busy.
        if (call.state != CallState::Idle)
            return PhoneError::Busy;
        call.number = number;
        call.name = name;
        if (name.empty()) {
            // With no name given, the caller is named from the phone's contacts, cut to
            // phone_max_field_chars.
            if (auto* contact = phone.data.find_contact_by_number(number))
                call.name = contact->display_name().substr(0, phone_max_field_chars);
        }
        set_call(phone, CallState::Incoming, outbox);
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::answer(PhoneAddress address)
{
    return change_phone_and_report(address, [&](Phone& phone, Outbox& outbox) {
        auto& call = phone.world.call;
        // Answered on the handset: an incoming call is logged as received with its sound kept
        // there. An outgoing call just becomes active, already logged when dialled, and an idle or
        // active call answers NoCall.
        if (call.state == CallState::Incoming) {
            // Taken on the handset: its sound stays there.
            call.audio_on_device = false;
            log_call(phone, CallList::Received, call);
            store(phone, outbox);
        } else if (call.state != CallState::Outgoing) {
            return PhoneError::NoCall;
        }
        set_call(phone, CallState::Active, outbox);
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::hang_up(PhoneAddress address)
{
    return change_phone_and_report(address, [&](Phone& phone, Outbox& outbox) {
        auto& call = phone.world.call;
        // The same rules as hang_up_locked: an incoming call rejected is logged as missed, and
        // idle answers NoCall.
        if (call.state == CallState::Idle)
            return PhoneError::NoCall;
        if (call.state == CallState::Incoming) {
            log_call(phone, CallList::Missed, call);
            store(phone, outbox);
        }
        set_call(phone, CallState::Idle, outbox);
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::dial(PhoneAddress address, std::u16string_view number)
{
    if (number.empty() || number.size() > phone_max_number_chars)
        return PhoneError::BadValue;
    return change_phone_and_report(address, [&](Phone& phone, Outbox& outbox) {
        auto& call = phone.world.call;
        if (call.state != CallState::Idle)
            return PhoneError::Busy;
        call.number = number;
        call.name.clear();
        if (auto* contact = phone.data.find_contact_by_number(number))
            call.name = contact->display_name().substr(0, phone_max_field_chars);
        // Dialled on the handset: the sound stays there, and m_last_dialled is not set, unlike
        // dial_locked.
        call.audio_on_device = false;
        // Logged and stored before set_call reports the outgoing call.
        log_call(phone, CallList::Dialled, call);
        store(phone, outbox);
        set_call(phone, CallState::Outgoing, outbox);
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::receive_sms(PhoneAddress address, std::u16string_view number, std::u16string_view text)
{
    if (number.empty() || number.size() > phone_max_number_chars || text.size() > phone_max_sms_chars)
        return PhoneError::BadValue;
    return change_phone_and_report(address, [&](Phone& phone, Outbox& outbox) {
        int location = next_sms_location(phone.data, sms_parts(text));
        // A location of zero means no room for a message of that many parts; nothing is kept.
        if (!location)
            return PhoneError::MemoryFull;
        PhoneSms message { true, location, now(), std::u16string(number), std::u16string(text) };
        message.unread = true;
        phone.data.messages.push_back(message);
        store(phone, outbox);
        // Only the connected phone tells the device: the link is given the new message's index,
        // and observers a report.
        if (m_connected == address) {
            if (m_link) {
                LinkHost host(*this, phone, outbox);
                m_link->new_message(AtMessages::message_index(message), host, m_device.clock().now_ms());
                note_link_output(outbox);
            }
            outbox.messages.push_back({ address, std::move(message) });
        }
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::set_in_range(PhoneAddress address, bool in_range)
{
    return change_phone_and_report(address, [&](Phone& phone, Outbox& outbox) {
        // Reported only on the change from out of range to in, so calling this again with true
        // reports nothing new.
        if (in_range && !phone.world.in_range)
            outbox.back_in_range.push_back(address);
        phone.world.in_range = in_range;
        if (!in_range && m_connected == address)
            drop_link(ConnectionStatus::OutOfRange, outbox);
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::set_signal(PhoneAddress address, int bars)
{
    if (bars < 0 || bars > phone_max_bars)
        return PhoneError::BadValue;
    return change_phone(address, [&](Phone& phone) {
        // Signal and battery are world state: changed in memory with no store and no report.
        phone.world.signal = bars;
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::set_battery(PhoneAddress address, int bars)
{
    if (bars < 0 || bars > phone_max_bars)
        return PhoneError::BadValue;
    return change_phone(address, [&](Phone& phone) {
        phone.world.battery = bars;
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::set_lacks(PhoneAddress address, PhoneFunction function, bool lacks)
{
    return change_stored_phone(address, [&](Phone& phone) {
        // An entry of 1 offers the function and 0 lacks it; losing dial-up on the connected phone
        // also closes any open dial-up.
        phone.data.functions[static_cast<size_t>(function)] = lacks ? 0 : 1;
        if (lacks && function == PhoneFunction::DialUp && m_connected == address)
            m_dial_up_open = false;
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::set_obex_targets(PhoneAddress address, std::vector<std::string> targets)
{
    // Any name without target bytes rejects the whole list and changes nothing.
    if (std::any_of(targets.begin(), targets.end(), [](const std::string& name) { return !ObexServer::target_bytes(name); }))
        return PhoneError::BadValue;
    return change_stored_phone(address, [&](Phone& phone) {
        phone.data.obex_targets = std::move(targets);
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::set_data(PhoneAddress address, const PhoneData& data)
{
    return change_stored_phone(address, [&](Phone& phone) {
        // Only these four lists are replaced; identity, PIN, pairing, targets and SyncML settings
        // are kept.
        phone.data.contacts = data.contacts;
        phone.data.calls = data.calls;
        phone.data.messages = data.messages;
        phone.data.files = data.files;
        return PhoneError::None;
    });
}

void SimulatedPhones::set_radio_power(bool on)
{
    Outbox outbox;
    {
        std::lock_guard guard(m_lock);
        m_radio_on = on;
        // Turning the radio off drops the link with RadioOff; turning it on does not reconnect
        // anything.
        if (!on)
            drop_link(ConnectionStatus::RadioOff, outbox);
    }
    deliver(outbox);
}

bool SimulatedPhones::radio_power() const
{
    std::lock_guard guard(m_lock);
    return m_radio_on;
}

std::vector<PhoneIdentity> SimulatedPhones::phones_in_range() const
{
    std::lock_guard guard(m_lock);
    std::vector<PhoneIdentity> found;
    // With the radio off no phone is in range, whatever each phone's own state.
    if (!m_radio_on)
        return found;
    for (auto& [address, phone] : m_phones) {
        if (phone.world.in_range)
            found.push_back(phone.data.identity);
    }
    return found;
}

PhoneError SimulatedPhones::pair_with_pin(PhoneAddress address, std::u16string_view pin)
{
    Outbox outbox;
    {
        std::lock_guard guard(m_lock);
        auto* phone = find(address);
        // Checks run in this order: radio, known phone, range, PIN; the first that fails is the
        // answer.
        if (!m_radio_on)
            return PhoneError::RadioOff;
        if (!phone)
            return PhoneError::UnknownPhone;
        if (!phone->world.in_range)
            return PhoneError::OutOfRange;
        if (pin != phone->data.pin)
            return PhoneError::WrongPin;
        phone->data.paired = true;
        store(*phone, outbox);
    }
    deliver(outbox);
    return PhoneError::None;
}

PhoneError SimulatedPhones::unpair(PhoneAddress address)
{
    return change_phone_and_report(address, [&](Phone& phone, Outbox& outbox) {
        if (m_connected == address)
            drop_link(ConnectionStatus::Disconnected, outbox);
        phone.data.paired = false;
        store(phone, outbox);
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::connect(PhoneAddress address)
{
    Outbox outbox;
    {
        std::lock_guard guard(m_lock);
        auto* phone = find(address);
        if (!m_radio_on)
            return PhoneError::RadioOff;
        if (!phone)
            return PhoneError::UnknownPhone;
        if (!phone->world.in_range)
            return PhoneError::OutOfRange;
        if (!phone->data.paired)
            return PhoneError::NotPaired;
        // Connecting the phone already connected changes nothing and keeps its link.
        if (m_connected == address)
            return PhoneError::None;
        // Any other connected phone is dropped first, so observers hear its Disconnected before
        // the new Connected.
        drop_link(ConnectionStatus::Disconnected, outbox);
        m_connected = address;
        // The link is built fresh from the phone's data at each connect, so its state does not
        // survive a disconnect.
        m_link = std::make_unique<PhoneLink>(phone->data, m_device.clock().now_ms());
        outbox.connections.push_back({ address, ConnectionStatus::Connected });
    }
    deliver(outbox);
    return PhoneError::None;
}

PhoneError SimulatedPhones::disconnect()
{
    Outbox outbox;
    {
        std::lock_guard guard(m_lock);
        if (!m_connected)
            return PhoneError::NotConnected;
        drop_link(ConnectionStatus::Disconnected, outbox);
    }
    deliver(outbox);
    return PhoneError::None;
}

std::optional<PhoneAddress> SimulatedPhones::connected_phone() const
{
    std::lock_guard guard(m_lock);
    return m_connected;
}

// The device's requests on its connected phone; with the lock held, for the wrappers below and
// for the phone's link.
PhoneError SimulatedPhones::answer_locked(Phone& phone, Outbox& outbox)
{
    auto& call = phone.world.call;
    // Answered by the device: only an incoming call, with its sound brought to the device.
    if (call.state != CallState::Incoming)
        return PhoneError::NoCall;
    call.audio_on_device = true;
    log_call(phone, CallList::Received, call);
    store(phone, outbox);
    set_call(phone, CallState::Active, outbox);
    return PhoneError::None;
}

PhoneError SimulatedPhones::hang_up_locked(Phone& phone, Outbox& outbox)
{
    auto& call = phone.world.call;
    if (call.state == CallState::Idle)
        return PhoneError::NoCall;
    // A call turned down is one not taken.
    if (call.state == CallState::Incoming) {
        log_call(phone, CallList::Missed, call);
        store(phone, outbox);
    }
    set_call(phone, CallState::Idle, outbox);
    return PhoneError::None;
}

PhoneError SimulatedPhones::dial_locked(Phone& phone, std::u16string_view number, Outbox& outbox)
{
    // Checked here as well because the link calls this directly, without dial_on_device.
    if (number.empty() || number.size() > phone_max_number_chars)
        return PhoneError::BadValue;
    auto& call = phone.world.call;
    if (call.state != CallState::Idle)
        return PhoneError::Busy;
    call.number = number;
    call.name.clear();
    if (auto* contact = phone.data.find_contact_by_number(number))
        call.name = contact->display_name().substr(0, phone_max_field_chars);
    call.audio_on_device = true;
    // Only dialling by the device records m_last_dialled.
    m_last_dialled = number;
    log_call(phone, CallList::Dialled, call);
    store(phone, outbox);
    set_call(phone, CallState::Outgoing, outbox);
    return PhoneError::None;
}

PhoneError SimulatedPhones::send_tones_locked(Phone& phone, std::u16string_view digits)
{
    bool valid = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char16_t c) {
        // The DTMF symbols: digits, star, hash and A to D; an empty string is refused too.
        return (c >= u'0' && c <= u'9') || c == u'*' || c == u'#' || (c >= u'A' && c <= u'D');
    });
    if (!valid)
        return PhoneError::BadValue;
    if (phone.world.call.state != CallState::Active)
        return PhoneError::NoCall;
    // Tones add up over the call; set_call clears them with the rest of the call when it goes
    // idle.
    phone.world.call.dtmf_heard += digits;
    return PhoneError::None;
}

template<typename Action>
PhoneError SimulatedPhones::on_link(Action&& action)
{
    Outbox outbox;
    PhoneError result = PhoneError::None;
    {
        std::lock_guard guard(m_lock);
        // With no connected phone or no link the action does not run and NotConnected is the
        // answer.
        auto* phone = m_connected ? find(*m_connected) : nullptr;
        if (!phone || !m_link)
            return PhoneError::NotConnected;
        LinkHost host(*this, *phone, outbox);
        result = action(*phone, host, outbox);
        // A request that changed the phone's data is stored before the lock is released.
        if (host.changed())
            store(*phone, outbox);
    }
    deliver(outbox);
    return result;
}

PhoneError SimulatedPhones::answer_on_device()
{
    return on_link([this](Phone& phone, LinkHost&, Outbox& outbox) { return answer_locked(phone, outbox); });
}

PhoneError SimulatedPhones::hang_up_on_device()
{
    return on_link([this](Phone& phone, LinkHost&, Outbox& outbox) { return hang_up_locked(phone, outbox); });
}

PhoneError SimulatedPhones::dial_on_device(std::u16string_view number)
{
    // Checked before the lock is taken; dial_locked checks again under it.
    if (number.empty() || number.size() > phone_max_number_chars)
        return PhoneError::BadValue;
    return on_link([this, number](Phone& phone, LinkHost&, Outbox& outbox) { return dial_locked(phone, number, outbox); });
}

PhoneError SimulatedPhones::redial_on_device()
{
    std::u16string number;
    {
        std::lock_guard guard(m_lock);
        auto* phone = m_connected ? find(*m_connected) : nullptr;
        if (!phone)
            return PhoneError::NotConnected;
        // The phone redials its own last dialled number, whoever dialled it.
        auto dialled = std::find_if(phone->data.calls.begin(), phone->data.calls.end(),
            [](const CallLogEntry& entry) { return entry.list == CallList::Dialled; });
        if (dialled == phone->data.calls.end())
            return PhoneError::NoNumber;
        // Copied out because dial_on_device takes the lock itself, so it is called only after this
        // block releases it.
        number = dialled->number;
    }
    return dial_on_device(number);
}

PhoneError SimulatedPhones::send_dtmf(std::u16string_view digits)
{
    return on_link([this, digits](Phone& phone, LinkHost&, Outbox&) { return send_tones_locked(phone, digits); });
}

PhoneError SimulatedPhones::transfer_audio(bool to_device)
{
    std::lock_guard guard(m_lock);
    auto* phone = m_connected ? find(*m_connected) : nullptr;
    if (!phone)
        return PhoneError::NotConnected;
    if (phone->world.call.state == CallState::Idle)
        return PhoneError::NoCall;
    // Moves the sound only: nothing is reported or stored.
    phone->world.call.audio_on_device = to_device;
    return PhoneError::None;
}

void SimulatedPhones::set_microphone_on(bool on)
{
    std::lock_guard guard(m_lock);
    m_microphone_on = on;
}

bool SimulatedPhones::microphone_on() const
{
    std::lock_guard guard(m_lock);
    return m_microphone_on;
}

void SimulatedPhones::set_speaker_volume(int volume)
{
    std::lock_guard guard(m_lock);
    m_speaker_volume = volume;
    // speaker_volume_set answers whether any volume was set since start.
    m_speaker_volume_set = true;
}

int SimulatedPhones::speaker_volume() const
{
    std::lock_guard guard(m_lock);
    return m_speaker_volume;
}

bool SimulatedPhones::speaker_volume_set() const
{
    std::lock_guard guard(m_lock);
    return m_speaker_volume_set;
}

PhoneError SimulatedPhones::open_dial_up()
{
    std::lock_guard guard(m_lock);
    auto* phone = m_connected ? find(*m_connected) : nullptr;
    if (!phone)
        return PhoneError::NotConnected;
    if (!phone->data.offers(PhoneFunction::DialUp))
        return PhoneError::NotSupported;
    m_dial_up_open = true;
    return PhoneError::None;
}

PhoneError SimulatedPhones::close_dial_up()
{
    std::lock_guard guard(m_lock);
    // Closing dial-up when it is not open answers NotConnected.
    if (!m_dial_up_open)
        return PhoneError::NotConnected;
    m_dial_up_open = false;
    return PhoneError::None;
}

bool SimulatedPhones::dial_up_open() const
{
    std::lock_guard guard(m_lock);
    return m_dial_up_open;
}

PhoneError SimulatedPhones::link_write(std::span<const uint8_t> bytes)
{
    return on_link([&](Phone&, LinkHost& host, Outbox&) {
        // What the link does with the bytes is stored by on_link if the phone's data changed.
        m_link->write(bytes, host, m_device.clock().now_ms());
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::link_break()
{
    return on_link([&](Phone&, LinkHost& host, Outbox& outbox) {
        m_link->line_break(host, m_device.clock().now_ms());
        // The break's reply is noted for observers, with its due time.
        note_link_output(outbox);
        return PhoneError::None;
    });
}

std::vector<uint8_t> SimulatedPhones::link_read()
{
    std::lock_guard guard(m_lock);
    // Output due by now is taken from the link; with no link the answer is empty.
    return m_link ? m_link->take_output(m_device.clock().now_ms()) : std::vector<uint8_t>();
}

std::optional<uint64_t> SimulatedPhones::link_next_output() const
{
    std::lock_guard guard(m_lock);
    return m_link ? m_link->next_output_ms() : std::nullopt;
}

std::optional<LinkMode> SimulatedPhones::link_mode() const
{
    std::lock_guard guard(m_lock);
    return m_link ? std::optional(m_link->mode()) : std::nullopt;
}

std::optional<bool> SimulatedPhones::link_echo() const
{
    std::lock_guard guard(m_lock);
    return m_link ? std::optional(m_link->settings().echo) : std::nullopt;
}

std::optional<bool> SimulatedPhones::link_transfer_mode() const
{
    std::lock_guard guard(m_lock);
    return m_link ? std::optional(m_link->transfer_mode()) : std::nullopt;
}

void SimulatedPhones::set_link_log(bool on)
{
    std::lock_guard guard(m_lock);
    m_link_log = on;
}

bool SimulatedPhones::link_log() const
{
    std::lock_guard guard(m_lock);
    return m_link_log;
}

PhoneError SimulatedPhones::set_scripted_reply(PhoneAddress address, std::u16string text)
{
    return change_phone(address, [&](Phone& phone) {
        // The link takes this reply once through take_scripted_reply; it then answers normally
        // again.
        phone.scripted_reply = std::move(text);
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::set_scripted_obex_reply(PhoneAddress address, ObexReplyOverride reply)
{
    return change_phone(address, [&](Phone& phone) {
        phone.scripted_obex_reply = std::move(reply);
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::set_silent(PhoneAddress address, std::optional<int> requests)
{
    // A count must be at least 1; none stored as -1 keeps the phone silent until speak.
    if (requests && *requests < 1)
        return PhoneError::BadValue;
    return change_phone(address, [&](Phone& phone) {
        phone.silent_requests = requests.value_or(-1);
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::set_download_shortfall(PhoneAddress address, size_t bytes)
{
    return change_phone(address, [&](Phone& phone) {
        // Taken once by the next download, through take_download_shortfall.
        phone.download_shortfall = bytes;
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::set_stalled_gets(PhoneAddress address, int gets)
{
    // A count of zero stops stalling; negative counts are refused.
    if (gets < 0)
        return PhoneError::BadValue;
    return change_phone(address, [&](Phone& phone) {
        phone.stalled_gets = gets;
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::bind_obex_service(PhoneAddress address, std::string target, std::shared_ptr<ObexService> service)
{
    if (!ObexServer::target_bytes(target))
        return PhoneError::BadValue;
    return change_phone(address, [&](Phone& phone) {
        // A null service unbinds the target; for SYNCML-SYNC, obex_services then makes the phone's
        // own service again when the phone offers it.
        if (service)
            phone.obex_services[std::move(target)] = std::move(service);
        else
            phone.obex_services.erase(target);
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::set_module(PhoneAddress address, std::u16string_view module, bool orbsync_z)
{
    auto stores = HandsetModels::syncml_stores(module);
    // A module with no known SyncML stores, or too long a name, is refused.
    if (stores == SyncmlStoreNames {} || module.size() > phone_max_module_chars)
        return PhoneError::BadValue;
    return change_stored_phone(address, [&](Phone& phone) {
        phone.data.module = module;
        phone.data.syncml.stores = stores;
        phone.data.syncml.settings.orbsync_z = orbsync_z;
        auto& targets = phone.data.obex_targets;
        // The SyncML target is added once, however often the module is set.
        if (std::find(targets.begin(), targets.end(), syncml_target) == targets.end())
            targets.emplace_back(syncml_target);
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::set_syncml(PhoneAddress address, std::string_view setting, std::string_view value)
{
    return change_stored_phone(address, [&](Phone& phone) {
        // An unknown setting or a value it refuses answers BadValue, and the phone is not stored.
        if (!SyncmlDataText::set(phone.data.syncml.settings, setting, value))
            return PhoneError::BadValue;
        // The phone's own service offers its new packet size from the next CONNECT on.
        auto bound = phone.obex_services.find(syncml_target);
        // Only a bound SyncmlService is dropped, a test's service of another type stays, so
        // obex_services builds a new one with the new max_packet.
        if (setting == "max-packet" && bound != phone.obex_services.end() && std::dynamic_pointer_cast<SyncmlService>(bound->second))
            phone.obex_services.erase(bound);
        return PhoneError::None;
    });
}

PhoneError SimulatedPhones::edit_item(PhoneAddress address, SyncmlKind kind, SyncmlStores::Operation operation, std::u16string_view name,
    std::u16string_view value, SyncmlStores::Outcome* outcome)
{
    SyncmlStores::Outcome done = SyncmlStores::Outcome::NotFound;
    PhoneError found = change_phone_and_report(address, [&](Phone& phone, Outbox& outbox) {
        // The stores are edited with the phone's own clock, and the phone is stored only when they
        // report a change.
        SyncmlStores stores(phone.data, phone_now(phone));
        done = stores.edit(kind, operation, name, value);
        if (stores.changed())
            store(phone, outbox);
        return PhoneError::None;
    });
    if (found != PhoneError::None)
        return found;
    if (outcome)
        *outcome = done;
    // Any other outcome, such as NotFound, is written to outcome and answered with BadValue.
    bool edited = done == SyncmlStores::Outcome::Added || done == SyncmlStores::Outcome::Replaced || done == SyncmlStores::Outcome::Deleted;
    return edited ? PhoneError::None : PhoneError::BadValue;
}

PhoneError SimulatedPhones::speak(PhoneAddress address)
{
    return change_phone(address, [&](Phone& phone) {
        // Zero makes keeps_silent answer false, ending both counted and open-ended silence.
        phone.silent_requests = 0;
        return PhoneError::None;
    });
}

} // namespace kivo

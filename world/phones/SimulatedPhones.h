#pragma once

#include "platform/bluetooth/BluetoothPeers.h"
#include "platform/bluetooth/PhoneData.h"
#include "platform/bluetooth/PhoneObserver.h"
#include "platform/bluetooth/PhoneWorld.h"
#include "platform/include/kernel/DeviceComponent.h"
#include "platform/kernel/HostMutex.h"
#include "world/phones/PhoneLink.h"
#include "world/phones/obex/ObexServer.h"
#include "world/phones/syncml/SyncmlStores.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kivo {

class Device;

// The simulated phones around the device: what the Bluetooth manager stand-in talks to, and what a
// test or the simulator plays the phones' side of. Two kinds of requests:
// - the phones' side, named after the simulator's `phone` commands (add_phone, remove_phone, pair,
//   ring, answer, hang_up, dial, receive_sms, set_in_range, set_signal, set_battery, set_lacks);
// - the device's side, what the manager asks of them (set_radio_power, pair_with_pin, connect,
//   disconnect, answer_on_device, hang_up_on_device, dial_on_device, send_dtmf …).
// Identity, data and pairing are kept in the device root, under "phones/", one text file per
// phone; range, signal, battery and calls are the phones' world, which outlives the device
// (world(), restore_world()). The link, the radio and the audio settings are the device's and
// start afresh with it.
class SimulatedPhones final : public DeviceComponent
    , public BluetoothPeers {
public:
    static constexpr const char* folder_name = "phones";
    static constexpr const char* file_extension = ".phone";
    // A ring is reported at once and again at this interval of device time while it lasts.
    static constexpr uint64_t ring_interval_ms = 5000;
    static constexpr int default_speaker_volume = 5;

    explicit SimulatedPhones(Device&);
    ~SimulatedPhones() override;

    // Observers hear the connected phone (see PhoneObserver for the threads).
    void subscribe(std::shared_ptr<PhoneObserver>) override;
    void unsubscribe(const PhoneObserver*) override;

    // Every phone's data, in the order of their addresses.
    std::vector<PhoneData> phones() const;
    std::optional<PhoneData> phone(PhoneAddress) const override;
    // A phone by name, without regard to case.
    std::optional<PhoneAddress> find_by_name(std::u16string_view name) const;
    // The phone a command without a phone's name means: the connected one, else the first with a
    // call, else the first paired one.
    std::optional<PhoneAddress> current_phone() const;
    std::optional<PhoneWorldState> world_of(PhoneAddress) const override;
    PhonesWorld world() const;
    // Takes up the world kept from an earlier device: phones it does not know keep the default
    // world, and a phone still ringing rings on.
    void restore_world(const PhonesWorld&);
    // Lines of the phones' files that could not be read, since the device started.
    size_t skipped_lines() const;

    // The phones' side.
    PhoneError add_phone(const PhoneIdentity&);
    PhoneError remove_phone(PhoneAddress);
    // The phone accepts the device as paired (as the user would on the handset).
    PhoneError pair(PhoneAddress);
    PhoneError set_pin(PhoneAddress, std::u16string_view pin);
    // A call comes in; name empty: the phone's own contact for the number, if any.
    PhoneError ring(PhoneAddress, std::u16string_view number, std::u16string_view name = {});
    // Answered on the handset, or, for a call dialled, the called party picks up.
    PhoneError answer(PhoneAddress);
    // The call ends on the phone or on the far side; a call never answered counts as missed.
    PhoneError hang_up(PhoneAddress);
    // A number dialled on the handset.
    PhoneError dial(PhoneAddress, std::u16string_view number);
    PhoneError receive_sms(PhoneAddress, std::u16string_view number, std::u16string_view text);
    PhoneError set_in_range(PhoneAddress, bool);
    PhoneError set_signal(PhoneAddress, int bars);
    PhoneError set_battery(PhoneAddress, int bars);
    PhoneError set_lacks(PhoneAddress, PhoneFunction, bool lacks = true);
    // The OBEX services the phone offers by their Target names ("FOLDER-BROWSING", "PBAP"); BadValue
    // for a name the phones do not know.
    PhoneError set_obex_targets(PhoneAddress, std::vector<std::string> targets);
    // The phone's phonebook, call lists, messages and file tree become those of `data`; its
    // identity, PIN, pairing and functions stay.
    PhoneError set_data(PhoneAddress, const PhoneData& data);
    // What the phone does on the device's next requests over the link: answer the next AT line
    // with this text (its lines inside CR LF pairs, "> " a prompt) or the next OBEX request with
    // this response code and description; or answer nothing to the next n requests (none: until
    // it speaks again).
    PhoneError set_scripted_reply(PhoneAddress, std::u16string text);
    PhoneError set_scripted_obex_reply(PhoneAddress, ObexReplyOverride);
    PhoneError set_silent(PhoneAddress, std::optional<int> requests);
    PhoneError speak(PhoneAddress);
    // An LG phone's next download delivers this many bytes fewer than it announces.
    PhoneError set_download_shortfall(PhoneAddress, size_t bytes);
    // The phone answers its next `gets` OBEX GET requests with Continue and no header, as a phone
    // that goes on without giving data.
    PhoneError set_stalled_gets(PhoneAddress, int gets);
    // Binds a service to one of the phone's OBEX Targets by its name ("SYNCML-SYNC"), which the
    // phone then offers; a null service unbinds it. Bound while the device runs.
    PhoneError bind_obex_service(PhoneAddress, std::string target, std::shared_ptr<ObexService>);
    // The handset module the phone needs ("Orbsync.dll", "Pluvo.dll"; `orbsync_z`: through the
    // OrbsyncZ starts): it offers "SYNCML-SYNC" then, with that module's SyncML stores.
    PhoneError set_module(PhoneAddress, std::u16string_view module, bool orbsync_z);
    // One setting of the phone's SyncML service by its name and text (see SyncmlDataText::set).
    PhoneError set_syncml(PhoneAddress, std::string_view setting, std::string_view value);
    // A contact, event or to-do added, changed or removed on the handset, as a person would
    // (SyncmlStores::edit); the phone's next sync delivers the change. BadValue when the edit is
    // refused, with the reason in `outcome`.
    PhoneError edit_item(PhoneAddress, SyncmlKind, SyncmlStores::Operation, std::u16string_view name, std::u16string_view value,
        SyncmlStores::Outcome* outcome = nullptr);

    // The device's side.
    void set_radio_power(bool on) override;
    bool radio_power() const override;
    // What a device search finds: the phones in range, with the radio on.
    std::vector<PhoneIdentity> phones_in_range() const override;
    PhoneError pair_with_pin(PhoneAddress, std::u16string_view pin) override;
    PhoneError unpair(PhoneAddress);
    // Links the device to a paired phone in range (dropping another link first).
    PhoneError connect(PhoneAddress) override;
    PhoneError disconnect() override;
    std::optional<PhoneAddress> connected_phone() const override;
    PhoneError answer_on_device() override;
    PhoneError hang_up_on_device() override;
    PhoneError dial_on_device(std::u16string_view number) override;
    PhoneError redial_on_device() override;
    // Tones sent during an active call: 0-9, *, #, A-D.
    PhoneError send_dtmf(std::u16string_view digits) override;
    // Moves the call's sound to the device (true) or to the handset.
    PhoneError transfer_audio(bool to_device) override;
    void set_microphone_on(bool) override;
    bool microphone_on() const;
    void set_speaker_volume(int) override;
    int speaker_volume() const;
    // Whether the device has set the speaker's volume since it started (else it is the default).
    bool speaker_volume_set() const;
    PhoneError open_dial_up() override;
    PhoneError close_dial_up() override;
    bool dial_up_open() const;

    // The serial link to the connected phone: bytes written to it, a break on it, what the phone
    // has sent by now and when more will have crossed; its mode. Each answers NotConnected (or
    // nothing) without a link. A link starts in AT mode when the phone connects and goes with it.
    PhoneError link_write(std::span<const uint8_t>) override;
    PhoneError link_break() override;
    std::vector<uint8_t> link_read() override;
    std::optional<uint64_t> link_next_output() const override;
    std::optional<LinkMode> link_mode() const;
    // Whether the connected phone echoes command lines, and whether an LG phone is in its
    // file-transfer mode; nothing without a link.
    std::optional<bool> link_echo() const;
    std::optional<bool> link_transfer_mode() const;
    // Each AT line and OBEX packet on the link to the debug output.
    void set_link_log(bool on);
    bool link_log() const;

    // The phones a fresh device root starts with: a paired default phone with contacts, calls,
    // messages and files, and an unpaired one in range.
    static std::vector<PhoneData> default_phones();

private:
    struct Phone {
        PhoneData data;
        PhoneWorldState world;
        // Counts rings, so that a repeat scheduled for an earlier ring does nothing.
        uint64_t ring_generation = 0;
        // Lines skipped when the file was read: the file is kept aside before it is rewritten.
        bool keep_file_aside = false;
        // Objects put to it over OBEX, kept while the device runs.
        PutObjects put_objects;
        ObexServices obex_services;
        std::optional<std::u16string> scripted_reply;
        std::optional<ObexReplyOverride> scripted_obex_reply;
        // Requests left to answer with silence; -1: all until it speaks.
        int silent_requests = 0;
        size_t download_shortfall = 0;
        int stalled_gets = 0;
    };
    class LinkHost;
    // Events and follow-ups gathered under the lock, delivered and done after it is released.
    struct Outbox {
        std::vector<ConnectionChange> connections;
        std::vector<CallReport> calls;
        std::vector<SmsReport> messages;
        std::vector<std::pair<PhoneAddress, uint64_t>> rings_to_schedule;
        std::vector<std::u16string> debug_lines;
        // Unsolicited output on the link, by the time it has crossed.
        std::vector<std::pair<PhoneAddress, uint64_t>> link_outputs;
        std::vector<PhoneAddress> back_in_range;
    };

    Phone* find(PhoneAddress);
    const Phone* find(PhoneAddress) const;
    void load();
    // With the lock held.
    void store(Phone&, Outbox&);
    void drop_link(ConnectionStatus, Outbox&);
    void report_call(Phone&, Outbox&);
    void set_call(Phone&, CallState, Outbox&);
    void log_call(Phone&, CallList, const PhoneCall&);
    PhoneError dial_locked(Phone&, std::u16string_view number, Outbox&);
    PhoneError answer_locked(Phone&, Outbox&);
    PhoneError hang_up_locked(Phone&, Outbox&);
    PhoneError send_tones_locked(Phone&, std::u16string_view digits);
    // Runs a request on the connected phone's link with its host.
    template<typename Action>
    PhoneError on_link(Action&&);
    // Runs a change on the phone of that address, with the lock held; the others deliver what it
    // reports after, and store the phone once the change is done (see the definitions).
    template<typename Change>
    PhoneError change_phone(PhoneAddress, Change&&);
    template<typename Change>
    PhoneError change_phone_and_report(PhoneAddress, Change&&);
    template<typename Change>
    PhoneError change_stored_phone(PhoneAddress, Change&&);
    // Unsolicited output of the link: the observers hear when it has crossed.
    void note_link_output(Outbox&);
    PhoneTime now() const;
    PhoneTime phone_now(const Phone&) const;
    int device_zone_quarters() const;
    std::filesystem::path file_of(PhoneAddress) const;
    // Without the lock.
    void deliver(Outbox&);
    void ring_again(PhoneAddress, uint64_t generation);

    Device& m_device;
    std::filesystem::path m_folder;
    mutable HostMutex m_lock { LockRank::Phones };
    std::map<PhoneAddress, Phone> m_phones;
    std::vector<std::shared_ptr<PhoneObserver>> m_observers;
    bool m_radio_on = false;
    std::optional<PhoneAddress> m_connected;
    bool m_microphone_on = true;
    int m_speaker_volume = default_speaker_volume;
    bool m_speaker_volume_set = false;
    bool m_dial_up_open = false;
    std::u16string m_last_dialled;
    size_t m_skipped_lines = 0;
    std::unique_ptr<PhoneLink> m_link;
    bool m_link_log = false;
};

} // namespace kivo

#pragma once

#include "platform/bluetooth/PhoneData.h"
#include "platform/bluetooth/PhoneObserver.h"
#include "platform/bluetooth/PhoneWorld.h"
#include "platform/include/kernel/DeviceComponent.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kivo {

class Device;

// Why a request to the phones was refused.
enum class PhoneError {
    None,
    RadioOff,     // the device's Bluetooth is off
    UnknownPhone, // no phone with that address (or name)
    PhoneExists,  // add: the address or name is taken
    BadValue,     // a name, number, text or level out of bounds
    OutOfRange,
    NotPaired,
    WrongPin,
    NotConnected, // no phone connected to the device
    Busy,         // the phone has a call already
    NoCall,       // no call in the state the request needs
    NotSupported, // the phone lacks the function
    NoNumber,     // redial with nothing dialled yet
    MemoryFull,   // a message finds no room in the phone's message memory
};
const char* to_string(PhoneError);

// The phones in Bluetooth range as the device's Bluetooth side reaches them: what the manager's
// stand-in asks of them and nothing else. Whoever runs the device lets the world's phones in under
// this interface (Device::let_in); a device with none let in has no phone around it.
//
// Two kinds of requests are here. What a real link carries: the device's radio, the search for
// the phones in range and their names, pairing, connecting and disconnecting, the serial channel
// (AT lines, and OBEX frames once the phone has switched to them), the dial-up route and the
// call's sound. And what the device asks a phone's call control for (answer, hang up, dial,
// redial, tones), which a real link would carry as AT lines on a hands-free channel: here the
// phone does them at once. The phone's data (phone()) and its call (world_of()) are read as the
// pairing and the hands-free channel would have told them.
class BluetoothPeers {
public:
    virtual ~BluetoothPeers() = default;

    // Observers hear the connected phone (see PhoneObserver for the threads).
    virtual void subscribe(std::shared_ptr<PhoneObserver>) = 0;
    virtual void unsubscribe(const PhoneObserver*) = 0;

    virtual void set_radio_power(bool on) = 0;
    virtual bool radio_power() const = 0;
    // What a device search finds: the phones in range, with the radio on.
    virtual std::vector<PhoneIdentity> phones_in_range() const = 0;
    virtual std::optional<PhoneData> phone(PhoneAddress) const = 0;
    virtual std::optional<PhoneWorldState> world_of(PhoneAddress) const = 0;
    virtual PhoneError pair_with_pin(PhoneAddress, std::u16string_view pin) = 0;
    // Links the device to a paired phone in range (dropping another link first).
    virtual PhoneError connect(PhoneAddress) = 0;
    virtual PhoneError disconnect() = 0;
    virtual std::optional<PhoneAddress> connected_phone() const = 0;

    // The connected phone's call control.
    virtual PhoneError answer_on_device() = 0;
    virtual PhoneError hang_up_on_device() = 0;
    virtual PhoneError dial_on_device(std::u16string_view number) = 0;
    virtual PhoneError redial_on_device() = 0;
    // Tones sent during an active call: 0-9, *, #, A-D.
    virtual PhoneError send_dtmf(std::u16string_view digits) = 0;

    // The audio route: the call's sound to the device (true) or to the handset, the device's
    // microphone and speaker.
    virtual PhoneError transfer_audio(bool to_device) = 0;
    virtual void set_microphone_on(bool) = 0;
    virtual void set_speaker_volume(int) = 0;

    // The dial-up route through the connected phone.
    virtual PhoneError open_dial_up() = 0;
    virtual PhoneError close_dial_up() = 0;

    // The serial channel to the connected phone: bytes written to it, a break on it, what the
    // phone has sent by now and when more will have crossed. Each answers NotConnected (or
    // nothing) without a link.
    virtual PhoneError link_write(std::span<const uint8_t>) = 0;
    virtual PhoneError link_break() = 0;
    virtual std::vector<uint8_t> link_read() = 0;
    virtual std::optional<uint64_t> link_next_output() const = 0;
};

// The Bluetooth side of a device with no phone around it: searches find nothing, and every
// request to a phone finds none. Its radio switches on and off all the same.
class NoBluetoothPeers final : public DeviceComponent
    , public BluetoothPeers {
public:
    explicit NoBluetoothPeers(Device&) { }

    void subscribe(std::shared_ptr<PhoneObserver>) override { }
    void unsubscribe(const PhoneObserver*) override { }
    void set_radio_power(bool on) override;
    bool radio_power() const override;
    std::vector<PhoneIdentity> phones_in_range() const override { return {}; }
    std::optional<PhoneData> phone(PhoneAddress) const override { return std::nullopt; }
    std::optional<PhoneWorldState> world_of(PhoneAddress) const override { return std::nullopt; }
    PhoneError pair_with_pin(PhoneAddress, std::u16string_view) override { return no_phone(); }
    PhoneError connect(PhoneAddress) override { return no_phone(); }
    PhoneError disconnect() override { return PhoneError::NotConnected; }
    std::optional<PhoneAddress> connected_phone() const override { return std::nullopt; }
    PhoneError answer_on_device() override { return PhoneError::NotConnected; }
    PhoneError hang_up_on_device() override { return PhoneError::NotConnected; }
    PhoneError dial_on_device(std::u16string_view) override { return PhoneError::NotConnected; }
    PhoneError redial_on_device() override { return PhoneError::NotConnected; }
    PhoneError send_dtmf(std::u16string_view) override { return PhoneError::NotConnected; }
    PhoneError transfer_audio(bool) override { return PhoneError::NotConnected; }
    void set_microphone_on(bool) override { }
    void set_speaker_volume(int) override { }
    PhoneError open_dial_up() override { return PhoneError::NotConnected; }
    PhoneError close_dial_up() override { return PhoneError::NotConnected; }
    PhoneError link_write(std::span<const uint8_t>) override { return PhoneError::NotConnected; }
    PhoneError link_break() override { return PhoneError::NotConnected; }
    std::vector<uint8_t> link_read() override { return {}; }
    std::optional<uint64_t> link_next_output() const override { return std::nullopt; }

private:
    PhoneError no_phone() const;

    // Set from the manager's threads.
    std::atomic<bool> m_radio_on { false };
};

// The phones the device's Bluetooth reaches: those let in, else none.
BluetoothPeers& bluetooth_peers(Device&);

} // namespace kivo

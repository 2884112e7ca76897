#include "platform/bluetooth/BluetoothPeers.h"

#include "platform/kernel/Device.h"

namespace kivo {

const char* to_string(CallState state)
{
    switch (state) {
    case CallState::Idle:
        return "idle";
    case CallState::Incoming:
        return "ringing";
    case CallState::Active:
        return "active";
    case CallState::Outgoing:
        return "outgoing";
    }
    return "";
}

const char* to_string(ConnectionStatus status)
{
    switch (status) {
    case ConnectionStatus::Connected:
        return "connected";
    case ConnectionStatus::Disconnected:
        return "disconnected";
    case ConnectionStatus::OutOfRange:
        return "out of range";
    case ConnectionStatus::RadioOff:
        return "radio off";
    }
    return "";
}

const char* to_string(PhoneError error)
{
    switch (error) {
    case PhoneError::None:
        return "done";
    case PhoneError::RadioOff:
        return "Bluetooth is off";
    case PhoneError::UnknownPhone:
        return "no such phone";
    case PhoneError::PhoneExists:
        return "a phone of that name or address exists";
    case PhoneError::BadValue:
        return "value out of bounds";
    case PhoneError::OutOfRange:
        return "the phone is out of range";
    case PhoneError::NotPaired:
        return "the phone is not paired";
    case PhoneError::WrongPin:
        return "wrong PIN";
    case PhoneError::NotConnected:
        return "no phone connected";
    case PhoneError::Busy:
        return "the phone has a call";
    case PhoneError::NoCall:
        return "no such call";
    case PhoneError::NotSupported:
        return "the phone lacks the function";
    case PhoneError::NoNumber:
        return "nothing dialled yet";
    case PhoneError::MemoryFull:
        return "the phone's message memory is full";
    }
    return "";
}

void NoBluetoothPeers::set_radio_power(bool on)
{
    m_radio_on = on;
}

bool NoBluetoothPeers::radio_power() const
{
    return m_radio_on;
}

PhoneError NoBluetoothPeers::no_phone() const
{
    return m_radio_on ? PhoneError::UnknownPhone : PhoneError::RadioOff;
}

BluetoothPeers& bluetooth_peers(Device& device)
{
    if (auto* peers = device.peer<BluetoothPeers>())
        return *peers;
    return device.component<NoBluetoothPeers>();
}

} // namespace kivo

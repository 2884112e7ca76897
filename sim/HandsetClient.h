#pragma once

#include "platform/bluetooth/PhoneData.h"
#include "platform/include/kernel/DeviceComponent.h"
#include "platform/include/kernel/Types.h"

#include <optional>
#include <string>

namespace kivo {

class Device;

// The Bluetooth manager "ZolManagerU.dll" as the device's system process holds it, for the script
// commands that act as a program of the phone family would: making a phone the default
// ('phone default') and connecting it for the handset operations ('handset') when no program holds
// the connection. Loaded once for each device, on first use; it goes with the device.
class HandsetClient final : public DeviceComponent {
public:
    explicit HandsetClient(Device&) { }

    // Why the manager could not be loaded, if it could not.
    std::optional<std::string> load();
    // ZOL_ActivateMobile of the phone.
    int activate(PhoneAddress);
    // The radio on (ZOL_DeviceInitial), then ZOL_ConnectMobile of the default phone.
    int connect();

private:
    HMODULE m_module = nullptr;
};

} // namespace kivo

#include "platform/drivers/StreamDrivers.h"

#include "platform/drivers/BacklightDriver.h"
#include "platform/drivers/BatteryDriver.h"
#include "platform/drivers/BluetoothCardDriver.h"
#include "platform/drivers/DiskDriver.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"

namespace kivo {

void install_stream_drivers(Device& device)
{
    stream_drivers(device);
}

std::vector<StreamDriver*> stream_drivers(Device& device)
{
    return { &device.component<BacklightDriver>(), &device.component<BatteryDriver>(), &device.component<DiskDriver>(),
        &device.component<BluetoothCardDriver>() };
}

StreamDriver* find_stream_driver(Device& device, std::u16string_view name)
{
    for (auto* driver : stream_drivers(device)) {
        if (equals_ignoring_case(driver->name(), name))
            return driver;
    }
    return nullptr;
}

} // namespace kivo

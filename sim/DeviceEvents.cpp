/*
 * Acts out the simulator's hardware events on the device: card, USB, mains, battery, tuner, keys,
 * and suspend and resume. raise checks the name and value and records any hardware change in the
 * simulator's Hardware record. With a device running, it also pushes the change into the matching
 * component and posts the driver's notification to the home screen window, and for some events to
 * the phone link window. Before boot, hardware events only update the record (applied at once to a
 * prepared device), and message-only events are refused. The free-space events and restore_size
 * change the volumes directly, preparing the simulator first when no device runs.
 */
#include "sim/DeviceEvents.h"

#include "platform/drivers/BatteryDriver.h"
#include "platform/drivers/Board.h"
#include "platform/drivers/PowerNotifications.h"
#include "platform/include/platform.h"
#include "platform/storage/Volumes.h"
#include "shell/notify/KivoNotify.h"
#include "sim/Simulator.h"

#include <utility>

namespace kivo {

namespace {

// The partition type the card-unsupported event gives the card. It is stored in the hardware
// record and, on a running device, in the volumes.
constexpr BYTE not_fat_partition = 0x07;

// Finds a top-level window by its title and posts without waiting. If no window has that title,
// the message is dropped without an error.
void post_to(const char16_t* title, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (HWND window = FindWindow(nullptr, title))
        PostMessage(window, message, wparam, lparam);
}

// The driver code goes in wparam and its value in lparam. The home screen always gets the
// notification; the phone link gets it only when asked.
void notify(DWORD code, LPARAM value = 0, bool phone_link_too = false)
{
    post_to(HOME_WINDOW_TITLE, WM_KIVO_NOTIFY, code, value);
    if (phone_link_too)
        post_to(PHONELINK_WINDOW_TITLE, WM_KIVO_NOTIFY, code, value);
}

} // namespace

// A name and help text for each event, built on first use. raise never reads this list, so a new
// event must be added both here and there.
const std::vector<DeviceEvents::Description>& DeviceEvents::all()
{
    static const std::vector<Description> events {
        { "card-in", "the memory card goes in (WM_APP + 11, to the home screen and the phone link)" },
        { "card-out", "the memory card comes out (WM_APP + 12, to the home screen and the phone link)" },
        { "card-protect", "the card's write-protect switch on" },
        { "card-unprotect", "the card's write-protect switch off" },
        { "card-unsupported", "a card whose partition is not FAT (code 22)" },
        { "usb-on", "the USB cable connected (code 29)" },
        { "usb-off", "the USB cable removed (code 30)" },
        { "usb-busy", "USB data transfer under way (WM_APP + 21; only with the cable in)" },
        { "usb-idle", "USB data transfer ended (WM_APP + 22; only with the cable in)" },
        { "mains-on", "the mains adapter connected (code 27 with 1)" },
        { "mains-off", "the mains adapter removed (code 27 with 0, then code 28 with the battery state)" },
        { "battery N", "the battery at state N, 0 to 7 (code 28 with N)" },
        { "card-free BYTES", "the memory card's free space set to BYTES; 'actual' gives the card its own size back (no message)" },
        { "flash-free BYTES", "the flash's free space set to BYTES; 'actual' gives the flash its own size back (no message)" },
        { "card-slow MS", "every read from the card takes MS of device time, 0 none (a slow card; no message)" },
        { "tuner-out", "the TV tuner taken out (the board's tuner bit; no message)" },
        { "tuner-in", "the TV tuner fitted again (the board's tuner bit; no message)" },
        { "hard-key", "the hardware key (code 25)" },
        { "power-key", "the power key (code 24)" },
        { "suspend", "the device is about to suspend (the power notification of the transition)" },
        { "resume", "the device has resumed (the power notification of the resume)" },
    };
    return events;
}

// The error text for a missing, extra or out-of-range value. Any other name falls through to
// "takes no value", including an unknown name given with a value.
std::string DeviceEvents::usage(const std::string& name)
{
    if (name == "battery")
        return "usage: event battery N (N from 0 to 7)";
    if (name == "card-free")
        return "usage: event card-free BYTES|actual (the card's free space, a number of bytes from 0, or what its files leave)";
    if (name == "flash-free")
        return "usage: event flash-free BYTES|actual (the flash's free space, a number of bytes from 0, or what its files leave)";
    if (name == "card-slow")
        return "usage: event card-slow MS (how long each read from the card takes, 0 to 60000)";
    return "event " + name + " takes no value";
}

// Does nothing while a device runs; otherwise it prepares the simulator and returns its error text
// on failure. Success is nullopt, so callers can write `if (auto error = ...) return error;`.
std::optional<std::string> DeviceEvents::prepare_volumes()
{
    if (m_simulator.booted() && m_simulator.device().running())
        return std::nullopt;
    std::string error;
    if (!m_simulator.prepare(&error))
        return error;
    return std::nullopt;
}

namespace {

// The volume whose free space an event sets, and where the hardware keeps its size across boots.
std::optional<std::pair<VolumeId, std::optional<uint64_t> Simulator::Hardware::*>> sized_volume(const std::string& name)
{
    // The member pointer lets raise and restore_size write the right capacity field of the
    // hardware through one code path.
    if (name == "card-free")
        return std::pair { VolumeId::Card, &Simulator::Hardware::card_capacity };
    if (name == "flash-free")
        return std::pair { VolumeId::Nand, &Simulator::Hardware::flash_capacity };
    return std::nullopt;
}

} // namespace

// Sets the volume back to its standard capacity and clears the kept capacity, so later boots stop
// forcing a size. Any name other than card-free or flash-free gets its usage text.
std::optional<std::string> DeviceEvents::restore_size(const std::string& name)
{
    auto sized = sized_volume(name);
    if (!sized)
        return usage(name);
    if (auto error = prepare_volumes())
        return error;
    m_simulator.device().component<Volumes>().set_capacity(sized->first, Volumes::standard_capacity(sized->first));
    (m_simulator.hardware().*sized->second).reset();
    return std::nullopt;
}

std::optional<std::string> DeviceEvents::raise(const std::string& name, std::optional<long long> value)
{
    auto sized = sized_volume(name);
    bool takes_value = name == "battery" || sized || name == "card-slow";
    // Only battery, the two free-space events and card-slow take a value. The range tests
    // dereference value only after the first test has shown one exists, because || stops at the
    // first true term. For example, "battery 8" and a bare "card-slow" both return their usage
    // text.
    if (takes_value != value.has_value() || (name == "battery" && (*value < 0 || *value > 7)) || (sized && *value < 0)
        || (name == "card-slow" && (*value < 0 || *value > 60000)))
        return usage(name);
    auto& hardware = m_simulator.hardware();
    if (sized) {
        // The volume's size follows from what it holds now, so the device is prepared when none
        // runs; the size outlives a boot, so the free space changes only with the files.
        if (auto error = prepare_volumes())
            return error;
        auto& volumes = m_simulator.device().component<Volumes>();
        volumes.set_free_bytes(sized->first, static_cast<uint64_t>(*value));
        // The capacity is read back after setting the free space, so the hardware keeps the size
        // that leaves that much free with the files present now.
        hardware.*sized->second = volumes.capacity(sized->first);
        return std::nullopt;
    }
    bool changes_hardware = true;
    // These branches only record the new state; a running device learns of it further down.
    if (name == "card-in" || name == "card-out")
        hardware.card_present = name == "card-in";
    else if (name == "card-protect" || name == "card-unprotect")
        hardware.card_write_protected = name == "card-protect";
    else if (name == "card-unsupported")
        hardware.card_partition_type = not_fat_partition;
    else if (name == "tuner-in" || name == "tuner-out")
        hardware.tuner_fitted = name == "tuner-in";
    else if (name == "usb-on" || name == "usb-off")
        hardware.usb_connected = name == "usb-on";
    else if (name == "mains-on" || name == "mains-off")
        hardware.mains_connected = name == "mains-on";
    else if (name == "battery")
        hardware.battery_state = static_cast<DWORD>(*value);
    else if (name == "card-slow")
        hardware.card_read_delay_ms = static_cast<DWORD>(*value);
    else if (name == "usb-busy" || name == "usb-idle" || name == "hard-key" || name == "power-key" || name == "suspend"
        || name == "resume")
        changes_hardware = false;
    else
        return "unknown event '" + name + "' (see kivo-sim --help)";

    // Before the device is switched on an event only sets up the hardware it will start with.
    if (!m_simulator.booted() || !m_simulator.device().running()) {
        // A message-only event has nothing to record, so without a running device it can only be
        // refused.
        if (!changes_hardware)
            return "event " + name + " needs a running device (use 'boot' first)";
        // An unprepared simulator keeps the change in the record alone.
        if (m_simulator.prepared())
            m_simulator.apply_hardware();
        return std::nullopt;
    }
    Device& device = m_simulator.device();
    auto& volumes = device.component<Volumes>();
    auto& battery = device.component<BatteryDriver>();
    // On the mains adapter the battery driver answers 7 whatever the cell's state.
    DWORD battery_answer = hardware.mains_connected ? 7 : hardware.battery_state;

    if (name == "card-in" || name == "card-out") {
        // The volumes change before the posts, so a window handling either message finds the
        // card's new state.
        volumes.set_card_present(hardware.card_present);
        // The phone link keeps the card's state too: its screens refuse a card that is gone.
        UINT message = hardware.card_present ? WM_SD_INSERTED : WM_SD_REMOVED;
        post_to(HOME_WINDOW_TITLE, message, 0, 0);
        post_to(PHONELINK_WINDOW_TITLE, message, 0, 0);
    } else if (name == "card-protect" || name == "card-unprotect") {
        volumes.set_card_write_protected(hardware.card_write_protected);
    } else if (name == "card-slow") {
        // The card's read delay changes; no message is sent.
        volumes.set_read_delay(VolumeId::Card, hardware.card_read_delay_ms);
    } else if (name == "card-unsupported") {
        // The partition type is set before the notification is sent.
        volumes.set_card_partition_type(not_fat_partition);
        notify(DRV_SD_FORMAT_NOTSUPPORT2FMTNOSUPPORT);
    } else if (name == "tuner-in" || name == "tuner-out") {
        device.component<Board>().set_tuner_fitted(hardware.tuner_fitted);
    } else if (name == "usb-on" || name == "usb-off") {
        // Cable events go only to the home screen, as code 29 or 30 with value 0.
        notify(hardware.usb_connected ? DRV_USB_CONNECT : DRV_USB_REMOVE);
    } else if (name == "usb-busy" || name == "usb-idle") {
        // The driver reports transfers only over a connected cable.
        if (!hardware.usb_connected)
            return "event " + name + " needs the USB cable in (event usb-on)";
        // Transfer messages are posted to the home screen alone.
        post_to(HOME_WINDOW_TITLE, name == "usb-busy" ? WM_USB_BUSY : WM_USB_IDLE, 0, 0);
    } else if (name == "mains-on" || name == "mains-off") {
        // The driver takes battery_answer, 7 while the adapter is in, while the messages carry the
        // mains flag and, off the mains, the cell's own state.
        battery.set_state(battery_answer);
        notify(DRV_AC_CHANGE, hardware.mains_connected ? 1 : 0, true);
        // Off the mains the driver reports the battery's own level at once, so the indicators
        // leave the mains picture.
        if (!hardware.mains_connected)
            notify(DRV_BATT_CHANGE, static_cast<LPARAM>(hardware.battery_state), true);
    } else if (name == "battery") {
        // On the mains the driver still answers 7, but the notification carries the cell's own
        // state; for example, with the adapter in, battery 3 sets the driver to 7 and sends code
        // 28 with 3.
        battery.set_state(battery_answer);
        notify(DRV_BATT_CHANGE, static_cast<LPARAM>(hardware.battery_state), true);
    } else if (name == "hard-key") {
        notify(DRV_HARDKEY);
    } else if (name == "power-key") {
        notify(DRV_POWER_OFF);
    } else if (name == "suspend") {
        // Suspend and resume go through the power notification component rather than a window
        // message.
        device.component<PowerNotifications>().raise_suspend();
    } else if (name == "resume") {
        device.component<PowerNotifications>().raise_resume();
    }
    return std::nullopt;
}

} // namespace kivo

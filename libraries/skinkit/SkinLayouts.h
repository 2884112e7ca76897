#pragma once

#include "platform/include/kernel/DeviceComponent.h"
#include "platform/include/platform.h"
#include "platform/kernel/HostMutex.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kivo {

class Device;

// One button of a layout as it stands: what a simulator script taps and checks by name.
struct SkinButtonState {
    std::u16string name;
    std::u16string second_name; // empty: none
    RECT rect {};               // in the owner's client coordinates
    int value = 0;
    bool disabled = false;
    std::u16string caption;
};

// The buttons of one initialised layout and the window that owns it.
struct SkinLayoutState {
    HWND owner = nullptr;
    DWORD process_id = 0;
    // Layouts are numbered as they are initialised, across the device.
    uint64_t order = 0;
    std::vector<SkinButtonState> buttons;
};

// A copy of every initialised layout's buttons, kept by the library as its layouts change, so
// that the simulator (another thread than the layouts' own) reads their state without touching a
// program's objects. The library writes a layout's copy when it is initialised and each time one
// of its buttons changes through its methods, and drops it when the layout is cleared or
// destroyed, when its process ends, and once its owner window is gone.
class SkinLayouts final : public DeviceComponent {
public:
    explicit SkinLayouts(Device&) { }

    // For the library, on the layout's thread. The layout is only a key here.
    void initialised(const void* layout, HWND owner, std::vector<SkinButtonState>);
    void button_changed(const void* layout, size_t index, SkinButtonState);
    void forget(const void* layout);

    // Every layout whose owner window still exists, in the order they were initialised.
    std::vector<SkinLayoutState> layouts();

    void process_ending(Process&) override;

private:
    // Drops the copies of layouts whose owner window was destroyed while the layout lived on;
    // called without the lock, as it asks the window system.
    void forget_lost_owners();

    mutable HostMutex m_lock { LockRank::SkinLayouts };
    uint64_t m_next_order = 0;
    std::map<const void*, SkinLayoutState> m_layouts;
};

} // namespace kivo

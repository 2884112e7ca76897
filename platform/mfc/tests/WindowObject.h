#pragma once

// The object behind one of a program's windows, for tests that drive a program's screens. The
// handle maps answer only inside the process that made the window, so the look-up runs on a thread
// of that process.

#include "platform/include/platform.h"
#include "platform/kernel/Device.h"
#include "platform/mfc/HandleMaps.h"

#include <string_view>

namespace kivo::test {

template<typename Object = CWnd>
Object* window_object(Device& device, std::u16string_view image_path, HWND window)
{
    auto process = device.find_process(image_path);
    if (!window || !process)
        return nullptr;
    Object* object = nullptr;
    device.create_thread(*process, [&] {
        object = dynamic_cast<Object*>(device.component<HandleMaps>().window(window, true));
        return DWORD { 0 };
    });
    device.run_until_idle();
    return object;
}

} // namespace kivo::test

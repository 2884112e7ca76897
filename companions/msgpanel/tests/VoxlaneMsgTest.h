#pragma once

// What the panel's tests share: the panel started on a device, its buttons tapped where they show
// on the screen, and the message boxes it showed.

#include "companions/msgpanel/CVoxlaneMsgApp.h"
#include "companions/msgpanel/CVoxlaneMsgDlg.h"
#include "companions/msgpanel/VoxlaneMsgResources.h"

#include "platform/gwes/MessageBoxes.h"
#include "platform/gwes/TouchInput.h"
#include "platform/include/kernel/WideText.h"
#include "platform/include/platform.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace voxlanemsg::test {

// Starts the panel (registered on the device already) and runs until every thread waits.
inline std::shared_ptr<kivo::Process> start_panel(kivo::Device& device)
{
    DWORD error = 0;
    auto process = device.create_process(voxlanemsg_image_path, u"", error);
    EXPECT_TRUE(process) << error;
    device.run_until_idle();
    return process;
}

inline HWND msg_panel_window()
{
    return FindWindow(nullptr, VOXLANEMSG_WINDOW_TITLE);
}

// A tap in the middle of one of the panel's buttons, as a finger gives it.
inline void tap_button(kivo::Device& device, int id)
{
    HWND button = GetDlgItem(msg_panel_window(), id);
    ASSERT_NE(button, nullptr) << id;
    RECT place {};
    GetWindowRect(button, &place);
    device.component<kivo::TouchInput>().tap((place.left + place.right) / 2, (place.top + place.bottom) / 2);
    device.run_until_idle();
}

// The texts of the message boxes shown so far, oldest first.
inline std::vector<std::string> box_texts(kivo::Device& device)
{
    std::vector<std::string> texts;
    for (auto& box : device.component<kivo::MessageBoxes>().shown())
        texts.push_back(kivo::to_utf8(box.text));
    return texts;
}

// Every box is answered with OK as soon as it shows.
inline void answer_boxes(kivo::Device& device)
{
    device.component<kivo::MessageBoxes>().set_responder([](const kivo::MessageBoxRecord&) { return IDOK; });
}

} // namespace voxlanemsg::test

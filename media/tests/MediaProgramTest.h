#pragma once

#include "platform/kernel/tests/TestDevice.h"
#include "platform/mfc/tests/WindowObject.h"

#include "media/tests/FakeHomeScreen.h"
#include "platform/audio/SoundDevice.h"
#include "platform/drivers/BacklightDriver.h"
#include "platform/gdi/Gdi.h"
#include "platform/gwes/TouchInput.h"
#include "platform/include/platform.h"
#include "shell/notify/KivoNotify.h"
#include "support/CImgBtn.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string_view>

namespace kivo::test {

// A device for a media program's tests: the program registered with what it needs, a fake home
// screen that takes its readiness message, the draw log recorded; and the program driven as a
// user and the home screen do it. `Dialog` is the program's main screen, found by its window's
// title.
template<typename Dialog, UINT ReadyMessage>
class MediaProgramTest : public ::testing::Test {
public:
    // A new device for each case of a table, set up as the test's first one.
    void start_over()
    {
        device.reset();
        device = make_test_device();
        set_up_device();
    }
    void set_up_device()
    {
        g_home = {};
        install_program(*device);
        device->programs().add(fake_home_image, [](std::u16string_view) { return run_fake_home<ReadyMessage>(); });
        device->component<Gdi>().draw_log().set_recording(true);
    }

    void start_program(const char16_t* image)
    {
        DWORD error = 0;
        ASSERT_TRUE(device->create_process(image, u"", error)) << error;
        device->run_until_idle();
    }
    void start_home() { start_program(fake_home_image); }
    // Starts the program and answers its main screen, or null when it did not come up.
    Dialog* start()
    {
        start_program(m_image.data());
        return test::window_object<Dialog>(*device, m_image, FindWindow(nullptr, m_title));
    }

    void pass(uint64_t ms)
    {
        device->advance(ms);
        device->run_until_idle();
    }
    void tap(int x, int y)
    {
        device->component<TouchInput>().tap(x, y);
        settle();
    }
    // A tap on the middle of one of the main screen's buttons.
    template<typename Button>
    void tap(Dialog& dialog, Button button)
    {
        const CImgBtn& b = dialog.m_Buttons[button];
        tap((b.m_nLeft + b.m_nRight) / 2, (b.m_nTop + b.m_nBottom) / 2);
    }
    // Two taps at a point, a double tap.
    void double_tap(int x, int y)
    {
        tap(x, y);
        tap(x, y);
    }
    void notify(WPARAM code, LPARAM value = 0)
    {
        PostMessage(FindWindow(nullptr, m_title), WM_KIVO_NOTIFY, code, value);
        settle();
    }
    // Closes the program by a notify code and lets its exit run to the end.
    void close_by(WPARAM code)
    {
        notify(code);
        pass(1000);
        EXPECT_EQ(device->find_process(m_image), nullptr);
    }

    // For a player: lets the current file play to its end, and half a second further: the next
    // one has begun by then, or the player has stopped.
    void play_to_end()
    {
        auto& sound = device->component<SoundDevice>();
        size_t runs = sound.stream_plays().size();
        device->run_until([&] {
            auto plays = sound.stream_plays();
            return plays.size() > runs || (!plays.empty() && plays.back().stop_ms);
        },
            10000);
        pass(500);
    }

    static int state(Dialog& dialog) { return dialog.m_Player.Getsts(); }
    BacklightDriver::State backlight() { return device->component<BacklightDriver>().state(); }

    std::unique_ptr<Device> device = make_test_device();

protected:
    // `settle_ms`: how long a tap or a notify is let run on the clock; 0 runs until all is idle
    // without moving the clock.
    MediaProgramTest(std::u16string_view image, const char16_t* title, uint64_t settle_ms)
        : m_image(image)
        , m_title(title)
        , m_settle_ms(settle_ms)
    {
    }

    // The layer's parts the program needs, its registration and any neighbour programs.
    virtual void install_program(Device&) = 0;

private:
    void settle()
    {
        if (m_settle_ms != 0)
            pass(m_settle_ms);
        else
            device->run_until_idle();
    }

    const std::u16string_view m_image;
    const char16_t* const m_title;
    const uint64_t m_settle_ms;
};

} // namespace kivo::test

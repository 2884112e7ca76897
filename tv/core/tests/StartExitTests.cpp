// The program's start and end as the platform and the home screen see them: one copy at a time,
// the platform prepared while it runs and restored after, the screen size, the DirectShow thread
// priorities only while it runs.

#include "tv/core/tests/TelvixTest.h"

#include "platform/gwes/WindowManager.h"

#include <algorithm>

namespace telvix_test {
namespace {

using kivo::BacklightDriver;
using kivo::Board;
using kivo::SoundDevice;

// The priority key sits under DIRECTSHOW_KEY, so the tests can check that the program removes the
// sub key on exit while the parent key may remain.
constexpr const char16_t* PRIORITY_KEY = u"SOFTWARE\\Microsoft\\DirectShow\\ThreadPriority";
constexpr const char16_t* DIRECTSHOW_KEY = u"SOFTWARE\\Microsoft\\DirectShow";
constexpr UINT TV_AUDIO_MESSAGE = 1052;

class StartExit : public TelvixTest {
public:
    BacklightDriver::State holds() { return device->component<BacklightDriver>().state(); }
    bool tuner_powered() { return device->component<Board>().tuner_powered(); }
    // Keeps only TV_AUDIO_MESSAGE from the sound device's log, with both parameters in arrival
    // order, so comparing the whole vector checks both the count and the order of these messages.
    std::vector<std::pair<DWORD_PTR, DWORD_PTR>> audio_driver_messages()
    {
        std::vector<std::pair<DWORD_PTR, DWORD_PTR>> result;
        for (auto& m : device->component<SoundDevice>().messages()) {
            if (m.message == TV_AUDIO_MESSAGE)
                result.emplace_back(m.first, m.second);
        }
        return result;
    }
    // Walks every top-level window and keeps those whose title, read into a zero-filled
    // 64-character buffer, equals TELVIX_WINDOW_TITLE exactly.
    std::vector<HWND> telvix_windows()
    {
        std::vector<HWND> found;
        for (HWND top : device->component<kivo::WindowManager>().top_level_windows()) {
            WCHAR title[64] {};
            GetWindowText(top, title, 64);
            if (std::u16string(title) == TELVIX_WINDOW_TITLE)
                found.push_back(top);
        }
        return found;
    }
    // Returns 0 when the priority key will not open, or when the value is missing or not a
    // REG_DWORD (type stays 0 after a failed query). None of the expected priorities is 0, so each
    // check also proves that the value exists.
    DWORD priority(const char16_t* name)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, PRIORITY_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return 0;
        DWORD value = 0, type = 0, size = sizeof value;
        RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        return type == REG_DWORD ? value : 0;
    }
};

TEST_F(StartExit, PreparesThePlatformWhileRunningAndRestoresItAfter)
{
    DtvParm muted = DtvParm::defaults();
    muted.mute = 1;
    write_parm(muted);
    // The home screen starts before Telvix so that it has a window to log the APP_CLOSED notice
    // sent on exit.
    start_home();
    start();
    ASSERT_TRUE(window());

    EXPECT_TRUE(tuner_powered());
    EXPECT_FALSE(holds().auto_off_allowed);
    EXPECT_FALSE(holds().backlight_off_allowed);
    // While the program runs there is exactly one audio message, with first parameter 1 and second
    // 0.
    EXPECT_EQ(audio_driver_messages(), (std::vector<std::pair<DWORD_PTR, DWORD_PTR>> { { 1, 0 } }));
    const std::pair<const char16_t*, DWORD> priorities[] = { { u"Highest", 249 }, { u"AboveNormal", 250 },
        { u"Normal", 250 }, { u"BelowNormal", 250 }, { u"Video", 249 } };
    for (auto& [name, value] : priorities)
        EXPECT_EQ(priority(name), value) << kivo::to_utf8(name);

    close();
    EXPECT_FALSE(tuner_powered());
    EXPECT_TRUE(holds().auto_off_allowed);
    EXPECT_TRUE(holds().backlight_off_allowed);
    // Closing adds a second message with 0 and keeps the first one, so the full history reads
    // running first, then stopped.
    EXPECT_EQ(audio_driver_messages(), (std::vector<std::pair<DWORD_PTR, DWORD_PTR>> { { 1, 0 }, { 0, 0 } }));
    // The whole DirectShow key goes because this test put nothing else under it.
    EXPECT_FALSE(key_exists(DIRECTSHOW_KEY));
    auto closed = home_messages(WM_KIVO_NOTIFY, APP_CLOSED);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].lparam, APPID_TV);
    EXPECT_EQ(read_parm().mute, 0) << "mute is never stored";
}

TEST_F(StartExit, ASecondStartTouchesNothing)
{
    start_home();
    start();
    ASSERT_TRUE(window());
    auto messages_before = audio_driver_messages();

    HWND first_window = window();
    DWORD error = 0;
    // The second copy is created by hand rather than through start(), so the loop below can sample
    // the windows at each idle point until that process ends, for up to 2000 ms.
    auto second = device->create_process(telvix_image_path, u"", error);
    ASSERT_TRUE(second);
    // Each time the device goes idle on the way: the windows titled "Telvix" then.
    size_t most_windows = 0;
    device->run_until(
        [&] {
            most_windows = std::max(most_windows, telvix_windows().size());
            return second->ended();
        },
        2000);
    EXPECT_TRUE(second->ended());
    // Taking the maximum over all samples also catches a second window that appeared and was
    // destroyed before the second process ended.
    EXPECT_EQ(most_windows, 1u) << "no second window";
    EXPECT_EQ(telvix_windows(), std::vector<HWND> { first_window });

    EXPECT_TRUE(running());
    EXPECT_TRUE(tuner_powered()) << "the running copy keeps its tuner";
    EXPECT_FALSE(holds().auto_off_allowed);
    EXPECT_FALSE(holds().backlight_off_allowed);
    EXPECT_EQ(audio_driver_messages(), messages_before);
    EXPECT_TRUE(home_messages(WM_KIVO_NOTIFY, APP_CLOSED).empty()) << "the home screen still knows the television runs";
    EXPECT_TRUE(key_exists(PRIORITY_KEY));
    close();
}

// A value named Other is placed under the DirectShow key before the run. After the run the
// priority sub key must be gone, but the parent key stays because it still holds that value.
TEST_F(StartExit, OtherDirectShowSettingsSurviveTheRun)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, DIRECTSHOW_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition), ERROR_SUCCESS);
    DWORD value = 7;
    RegSetValueEx(key, u"Other", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);

    start();
    close();
    EXPECT_FALSE(key_exists(PRIORITY_KEY));
    EXPECT_TRUE(key_exists(DIRECTSHOW_KEY));
}

TEST_F(StartExit, TakesTheScreenSizeFromTheFirstDisplayKeyThatOpens)
{
    struct Case {
        const char* name;
        const char16_t* key; // null: no display key
        bool width;
        bool height;
        DWORD expected_width;
        DWORD expected_height;
    };
    // Both values present gives 800 by 480, under either display key. No key gives the 480 by 272
    // default. A height alone, with no width, leaves both dimensions at the default, so neither
    // value is taken on its own.
    const Case cases[] = {
        { "ZEZ78X", u"Drivers\\Display\\ZEZ78X\\CONFIG", true, true, 800, 480 },
        { "only ZEZ79X", u"Drivers\\Display\\ZEZ79X\\CONFIG", true, true, 800, 480 },
        { "neither", nullptr, false, false, 480, 272 },
        { "no width keeps both", u"Drivers\\Display\\ZEZ78X\\CONFIG", false, true, 480, 272 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.key) {
            HKEY key = nullptr;
            DWORD disposition = 0;
            ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, c.key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition), ERROR_SUCCESS);
            DWORD width = 800, height = 480;
            if (c.width)
                RegSetValueEx(key, u"LCD_Width", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&width), sizeof width);
            if (c.height)
                RegSetValueEx(key, u"LCD_Height", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&height), sizeof height);
            RegCloseKey(key);
        }
        start();
        DWORD width = 0, height = 0;
        // The screen size lives in the program's process-wide values, so it must be read from a
        // thread inside Telvix's process.
        in_program([&] {
            width = g_nScreenWidth();
            height = g_nScreenHeight();
        });
        EXPECT_EQ(width, c.expected_width);
        EXPECT_EQ(height, c.expected_height);
        close();
        // The display keys are deleted after each case; the "neither" case depends on no key being
        // left over from earlier cases.
        RegDeleteKey(HKEY_LOCAL_MACHINE, u"Drivers\\Display");
    }
}

// A stored mode of 0 comes out as 1 in three places: the running info, the dialog's copy of the
// parameters, and the file rewritten on exit.
TEST_F(StartExit, AModeOfZeroPlaysTelevisionAndIsSavedAsOne)
{
    DtvParm parm = DtvParm::defaults();
    parm.mode = 0;
    write_parm(parm);
    start();
    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->m_Info.m_dwMode, 1u);
    EXPECT_EQ(main->m_DtvParm.mode, 1);
    close();
    EXPECT_EQ(read_parm().mode, 1);
}

} // namespace
} // namespace telvix_test

#pragma once

// The phone link running shown on a fresh device, with its screens found, tapped and read by the
// names of their skin buttons.

#include "phone/app/tests/DialdeckTest.h"

#include "phone/core/PhoneMessages.h"
#include "phone/core/SearchPairDlg.h"
#include "phone/screens/PairListDlg.h"
#include "phone/screens/PhoneManagerDlg.h"
#include "phone/screens/PhoneProgDlg.h"
#include "platform/drivers/BluetoothCardDriver.h"
#include "platform/mfc/tests/WindowObject.h"

#include <string>

namespace dialdeck::test {

inline constexpr kivo::PhoneAddress kestrel = 0x00224466880Aull;

// A moment of 8 January 2009, the day the tests' calls and messages fall on.
inline constexpr kivo::PhoneTime jan8(int hour, int minute) { return { 2009, 1, 8, hour, minute, 0 }; }

// The characters a CString holds.
inline std::u16string text_of(const CString& text) { return static_cast<LPCWSTR>(text); }

class ScreensTest : public DialdeckTest {
public:
    // A device set to English before the phone link's install (which keeps the setting).
    static void english()
    {
        DWORD lcid = 0x0409;
        set_value(u"nls", u"DefaultLCID", REG_DWORD, &lcid, sizeof(lcid));
    }
    void start_over_in_english() { start_over(english); }
    // Whether the text was shown on the screen, at or after the draw log's sequence number `from`.
    bool shown(const char16_t* text, uint64_t from = 0) { return draw_log().find_shown_text(text, from).has_value(); }

    // The phone link shown, its phone connected.
    std::shared_ptr<kivo::Process> start_shown()
    {
        auto process = start(u"-type:2");
        settle();
        return process;
    }

    HWND front() { return GetForegroundWindow(); }
    // The object of one of the phone link's windows, known by its window only inside its process.
    CWnd* object_of(HWND window)
    {
        return kivo::test::window_object(*device, dialdeck_image_path, window);
    }
    template<typename Screen>
    Screen* front_as()
    {
        return dynamic_cast<Screen*>(object_of(front()));
    }
    // The screen of that class in front or under the dialogs it runs, found through their owners.
    template<typename Screen>
    Screen* find_screen()
    {
        for (HWND window = front(); window; window = GetWindow(window, GW_OWNER)) {
            if (auto* screen = dynamic_cast<Screen*>(object_of(window)))
                return screen;
        }
        return nullptr;
    }
    // The progress dialog while one is open.
    HWND progress_window()
    {
        HWND window = front();
        return front_as<CPhoneProgDlg>() ? window : nullptr;
    }

    void tap_at(POINT at)
    {
        device->component<kivo::TouchInput>().tap(at.x, at.y);
        device->run_until_idle();
    }
    // The n-th button of that name on the screen in front.
    CLayoutBtn* button(const char16_t* name, int nth = 1)
    {
        auto* screen = front_as<CPhoneScreen>();
        return screen ? screen->FindScreenButton(name, nth) : nullptr;
    }
    void tap_button(const char16_t* name, int nth = 1)
    {
        CLayoutBtn* found = button(name, nth);
        ASSERT_NE(found, nullptr) << kivo::to_utf8(name);
        RECT rect = found->GetRect();
        POINT centre { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
        ClientToScreen(front(), &centre);
        tap_at(centre);
    }
    // The captions of the front screen's "data" rows, in layout order.
    std::vector<std::u16string> captions()
    {
        std::vector<std::u16string> shown;
        for (int n = 1; CLayoutBtn* row = button(u"data", n); ++n)
            shown.push_back(row->GetCaption());
        return shown;
    }
    bool enabled(const char16_t* name, int nth = 1)
    {
        CLayoutBtn* found = button(name, nth);
        return found && !found->m_bDisabled;
    }
    // The last page counter drawn ("1/2", "1 / 2").
    std::u16string last_page_text()
    {
        auto entries = draw_log().entries();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->call == "DrawText" && it->text.find(u'/') != std::u16string::npos && it->text.size() <= 9)
                return it->text;
        }
        return u"";
    }
    // The message dialog in front shows this skin file.
    bool asking(const char16_t* file)
    {
        auto* dialog = front_as<CSearchPairDlg>();
        return dialog && std::u16string_view(dialog->SkinFileName()) == file;
    }
    // Taps the panel's button of that name.
    void tap_panel(kivo::Process& process, const char16_t* name)
    {
        CLayoutBtn* found = panel(process).FindButton(name);
        ASSERT_NE(found, nullptr);
        RECT rect = found->GetRect();
        tap_at({ (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 });
    }
    // The pair list from the panel, then "Search" and the question answered: the device manager
    // searching under its progress dialog.
    void open_device_manager(kivo::Process& process)
    {
        tap_panel(process, u"Pairlist");
        ASSERT_NE(front_as<CPairListDlg>(), nullptr);
        tap_button(u"Search");
        ASSERT_TRUE(asking(u"Search.ini"));
        tap_button(u"OK");
    }
    // New phones in range, not paired: "Phone 1" ... with addresses 0x0010000000n.
    void add_phones(int count)
    {
        for (int i = 1; i <= count; ++i) {
            std::u16string name = u"Phone " + kivo::to_utf16(std::to_string(i));
            ASSERT_EQ(phones().add_phone({ name, 0x001000000000ull + static_cast<kivo::PhoneAddress>(i), u"Model", u"Maker", u"35000000000000" + kivo::to_utf16(std::to_string(i)) }),
                kivo::PhoneError::None);
        }
    }
    std::vector<kivo::DriverCall> card_calls() { return device->component<kivo::BluetoothCardDriver>().calls(); }
    // The device file's records' names, in order.
    std::vector<std::u16string> stored_devices()
    {
        DeviceList devices;
        LoadDeviceFile(u"\\NAND\\My Documents\\Deviceinfo", devices);
        std::vector<std::u16string> names;
        for (auto& record : devices)
            names.push_back(record->name);
        return names;
    }
    static std::u16string skin_setting_text(const char16_t* section, const char16_t* key)
    {
        WCHAR text[64] = {};
        al_GetRegSettingString(section, key, u"", text, 64);
        return text;
    }
};

// The phone link running shown in English, begun again by a test that wants another set-up.
class RunningLinkTest : public ScreensTest {
public:
    std::shared_ptr<kivo::Process> process;

    void SetUp() override { begin(english); }

    void begin(const std::function<void()>& before_install)
    {
        start_over(before_install);
        process = start_shown();
    }

    kivo::ZolRecord& record() { return device->component<kivo::ZolRecord>(); }
};

} // namespace dialdeck::test

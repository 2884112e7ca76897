#pragma once

// A fresh device with the phone link installed as a fresh root has it (its files, the default
// phones, the manager beside it), its watchdog ZolDog beside it and a fake home screen; the phone
// link started with a command line and watched through the manager's record, the registry and its
// panel.

#include "platform/gdi/tests/ScreenshotPixels.h"
#include "platform/kernel/tests/TestDevice.h"
#include "platform/kernel/tests/WindowProgram.h"

#include "companions/watchdog/CZolDogApp.h"
#include "libraries/zolmanager/ZolRecord.h"
#include "phone/app/CDialdeckApp.h"
#include "phone/app/CDialdeckDlg.h"
#include "phone/app/DialdeckInstall.h"
#include "phone/skin/PhoneSkinTree.h"
#include "platform/drivers/StreamDrivers.h"
#include "platform/gdi/Colour.h"
#include "platform/gdi/DrawLog.h"
#include "platform/gdi/Gdi.h"
#include "platform/gwes/TouchInput.h"
#include "platform/include/kernel/WideText.h"
#include "platform/include/platform.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"
#include "platform/storage/ProgramImages.h"
#include "shell/notify/KivoNotify.h"
#include "world/phones/SimulatedPhones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dialdeck::test {

inline constexpr kivo::PhoneAddress dana = 0x001A2B3C4D5Eull;
inline constexpr const char16_t* home_image = u"\\NAND\\App\\FakeHome.exe";
inline constexpr const char16_t* settings_path = u"\\NAND\\App\\BT\\mobile_setting.ini";
// Where the call screens' skins put the button that answers a ring.
inline constexpr POINT answer_button { 130, 226 };

// What the fake home screen heard.
struct Neighbours {
    std::vector<std::pair<WPARAM, LPARAM>> home_notifies;
};
inline Neighbours g_heard;

inline LRESULT CALLBACK neighbour_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_KIVO_NOTIFY) {
        g_heard.home_notifies.emplace_back(wparam, lparam);
        return 0;
    }
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProc(window, message, wparam, lparam);
}

// A program with one hidden window of a title, ending when the window is closed.
inline int neighbour_program(const char16_t* title)
{
    return kivo::test::run_window_program(u"DialdeckNeighbour", neighbour_window, title);
}

// Work handed to the panel's thread: a timer message with a procedure runs it there.
inline std::function<void()> g_panel_work;
inline void CALLBACK run_panel_work(HWND, UINT, UINT_PTR, DWORD)
{
    g_panel_work();
}

class DialdeckTest : public ::testing::Test {
public:
    std::unique_ptr<kivo::Device> device;

    DialdeckTest() { start_over(); }
    ~DialdeckTest() override
    {
        if (device)
            device->run_until_idle();
    }

    // A new device, set up as a fresh root: for each case of a table. `before_install` writes what
    // the install is to keep.
    void start_over(const std::function<void()>& before_install = {}, bool with_drivers = true)
    {
        g_heard = {};
        device.reset();
        device = kivo::test::make_test_device();
        set_up_device(with_drivers);
        if (before_install)
            before_install();
        std::string error;
        ASSERT_TRUE(install_dialdeck(*device, &error)) << error;
    }

    // The device booted again on the test's root, as when its power comes back: the files stay as
    // they were left, whatever the programs held in memory is gone.
    void boot_again()
    {
        g_heard = {};
        device.reset();
        device = std::make_unique<kivo::Device>(kivo::Device::Options { kivo::test::test_root(), {}, false });
        set_up_device(true);
    }

    // Writes a skin file of the install (a path under the skin's folder) as the default skin has
    // it, changed by `edit`, before the install, which keeps it: for a skin other than the default.
    static void install_changed_skin_file(std::u16string_view relative, const std::function<void(std::string&)>& edit)
    {
        std::u16string path = u"skin\\default\\" + std::u16string(relative);
        std::string text;
        for (auto& file : kivo::phone_tree_texts())
            if (std::u16string(file.path) == path)
                text = file.utf8;
        ASSERT_FALSE(text.empty()) << kivo::to_utf8(path);
        edit(text);
        std::u16string folder = u"\\NAND\\App\\BT";
        CreateDirectory(u"\\NAND\\App", nullptr);
        CreateDirectory(folder.c_str(), nullptr);
        for (size_t at = path.find(u'\\'); at != std::u16string::npos; at = path.find(u'\\', at + 1))
            CreateDirectory((folder + u"\\" + path.substr(0, at)).c_str(), nullptr);
        HANDLE file = CreateFile((folder + u"\\" + path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD done = 0;
        EXPECT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &done, nullptr));
        CloseHandle(file);
    }

    // A main panel with every button the panel keeps a state for, "callLog", "dialpad", "gprs",
    // "PhoneManager" and "BT" too (the default skin leaves them out, since a tap on them does
    // nothing), in a row along the bottom with "HF" (which the default skin keeps out of sight),
    // for the rules that enable them and relabel them.
    static void install_panel_with_every_button()
    {
        install_changed_skin_file(u"Mainskin\\panel.ini", [](std::string& text) {
            auto count = text.find("count=7\r\nButton1=btn_Phonebook");
            if (count == std::string::npos)
                count = text.find("count=7\nButton1=btn_Phonebook");
            ASSERT_NE(count, std::string::npos);
            text.replace(count, 7, "count=12");
            auto hf = text.find("Button7=btn_HF");
            ASSERT_NE(hf, std::string::npos);
            text.insert(hf, "Button8=btn_callLog\nButton9=btn_dialpad\nButton10=btn_gprs\nButton11=btn_PhoneManager\nButton12=btn_BT\n");
            // The "Connect" toggle where the pair list's row ends, "HF" in the bottom row.
            auto connect = text.find("rect=0,0,0,0", text.find("name=Connect"));
            ASSERT_NE(connect, std::string::npos);
            text.replace(connect, 12, "rect=332,166,437,228\nPic=Mainskin\\toggle.bmp\nFontSize=16");
            auto hidden = text.find("rect=0,0,0,0", text.find("name=HF"));
            ASSERT_NE(hidden, std::string::npos);
            text.replace(hidden, 12, "rect=397,240,473,270");
            const char* const extra[][3] = { { "callLog", "2", "30503" }, { "dialpad", "81", "30505" },
                { "gprs", "160", "30506" }, { "PhoneManager", "239", "30508" }, { "BT", "318", "30011" } };
            for (auto& [name, left, text_id] : extra) {
                text += std::string("\n[btn_") + name + "]\nname=" + name + "\nrect=" + left + ",240," + std::to_string(std::stoi(left) + 76)
                    + ",270\nTextId=" + text_id + "\nFontSize=12\n";
                if (std::string_view(name) == "BT")
                    text += "Values=2\nValue=0\n";
            }
        });
    }

    // A dial pad with the volume buttons "less" and "more", which the pad only enables and
    // disables (the default skin leaves them out), at the bottom of its right column.
    static void install_dial_pad_with_volume_buttons()
    {
        install_changed_skin_file(u"PhoneBook\\DialPad.ini", [](std::string& text) {
            auto count = text.find("count=20");
            ASSERT_NE(count, std::string::npos);
            text.replace(count, 8, "count=22");
            auto exit = text.find("Button20=btn_exit");
            ASSERT_NE(exit, std::string::npos);
            text.replace(exit, 17, "Button20=btn_less\nButton21=btn_more\nButton22=btn_exit");
            text += "\n[btn_less]\nname=less\nrect=308,226,384,266\nPic=PhoneBook\\dialside.bmp\nTextId=30527\n"
                    "\n[btn_more]\nname=more\nrect=392,226,468,266\nPic=PhoneBook\\dialside.bmp\nTextId=30528\n";
        });
    }

    // The phones around the device, from the start as on a real one, and the programs it has.
    void set_up_device(bool with_drivers)
    {
        device->let_in<kivo::BluetoothPeers, kivo::SimulatedPhones>();
        if (with_drivers)
            kivo::install_stream_drivers(*device);
        register_dialdeck(*device);
        register_zoldog(*device);
        device->programs().add(home_image, [](std::u16string_view) { return neighbour_program(u"hubscreen"); });
        device->component<kivo::ProgramImages>().install();
        device->component<kivo::Gdi>().draw_log().set_recording(true);
    }

    // Starts the phone link and runs until every thread waits.
    std::shared_ptr<kivo::Process> start(std::u16string_view command_line)
    {
        DWORD error = 0;
        auto process = device->create_process(dialdeck_image_path, command_line, error);
        EXPECT_TRUE(process) << error;
        device->run_until_idle();
        return process;
    }

    void start_home()
    {
        DWORD error = 0;
        EXPECT_TRUE(device->create_process(home_image, u"", error));
        device->run_until_idle();
    }

    // Runs `work` on the panel's thread, as a screen opened there would, and waits until every
    // thread waits (a modal loop it starts is then running).
    void run_on_panel_thread(std::function<void()> work)
    {
        g_panel_work = std::move(work);
        PostMessage(panel_window(), WM_TIMER, 0, reinterpret_cast<LPARAM>(&run_panel_work));
        device->run_until_idle();
    }

    // Lets the manager's connection (1.5 s) and its reports run.
    void settle() { device->advance(3000); }

    HWND panel_window() { return FindWindow(nullptr, u"ZOL_VOXLANE"); }
    // The watchdogs running now.
    std::vector<std::shared_ptr<kivo::Process>> watchdogs()
    {
        std::vector<std::shared_ptr<kivo::Process>> running;
        for (auto& process : device->processes()) {
            if (process->image_path() == zoldog_image_path)
                running.push_back(process);
        }
        return running;
    }
    CDialdeckApp& app(kivo::Process& process) { return *dialdeck_app_of(process); }
    CDialdeckDlg& panel(kivo::Process& process) { return *static_cast<CDialdeckDlg*>(app(process).m_pMainWnd); }

    bool enabled(kivo::Process& process, const char16_t* button)
    {
        CLayoutBtn* found = panel(process).FindButton(button);
        EXPECT_NE(found, nullptr) << kivo::to_utf8(button);
        return found && !found->m_bDisabled;
    }

    // A text value under HKLM "Software\ZOLSOFT\Voxlane", "absent" when there is none.
    static std::string voxlane_value(const char16_t* name)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, VOXLANE_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return "absent";
        WCHAR text[16] = {};
        DWORD size = sizeof(text) - sizeof(WCHAR);
        LONG read = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(key);
        return read == ERROR_SUCCESS ? kivo::to_utf8(text) : "absent";
    }

    static void set_value(const char16_t* subkey, const char16_t* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, subkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition), ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // A Skinkit setting of the phone link (a number).
    static void set_setting(const char16_t* section, const char16_t* key, DWORD value)
    {
        set_value((u"Software\\ZOLSOFT\\Skinkit\\" + std::u16string(section)).c_str(), key, REG_DWORD, &value, sizeof(value));
    }

    // The settings file, written before the install so that it is kept.
    static void write_settings(const std::string& text)
    {
        CreateDirectory(u"\\NAND\\App", nullptr);
        CreateDirectory(u"\\NAND\\App\\BT", nullptr);
        HANDLE file = CreateFile(settings_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD done = 0;
        EXPECT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &done, nullptr));
        CloseHandle(file);
    }

    // The entries the phone link's process called, in order, as "ZOL_X(arguments)".
    std::vector<std::string> manager_calls(kivo::Process& process)
    {
        std::vector<std::string> calls;
        for (auto& call : device->component<kivo::ZolRecord>().calls())
            if (call.process == process.id())
                calls.push_back(call.entry + "(" + call.arguments + ")");
        return calls;
    }

    kivo::SimulatedPhones& phones() { return device->let_in<kivo::BluetoothPeers, kivo::SimulatedPhones>(); }
    kivo::DrawLog& draw_log() { return device->component<kivo::Gdi>().draw_log(); }
    kivo::test::DecodedPng shot(const std::string& name) { return kivo::test::review_screenshot(*device, name); }

    bool debug_has(const std::string& text)
    {
        auto lines = kivo::test::debug_lines(*device);
        return std::any_of(lines.begin(), lines.end(), [&](auto& line) { return line.find(text) != std::string::npos; });
    }
};

} // namespace dialdeck::test

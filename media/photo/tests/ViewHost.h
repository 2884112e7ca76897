#pragma once

// A program standing in for the browser: it lists the folder "\SDMMC\Pics\" and opens the photo
// view or the slide show over it, as its command line says ("view" or "show", then the start
// index, the first picture index and the last index), with the browser's player, key clicks and
// picture. The tests drive the screen it opens and read its state through the record.

#include "media/photo/tests/PhotoViewTest.h"

#include "platform/kernel/tests/WindowProgram.h"

#include "media/photo/CPhotoImage.h"
#include "media/photo/CSshowDlg.h"
#include "media/photo/CThumbCache.h"
#include "media/photo/CThumbList.h"
#include "media/photo/CViewDlg.h"
#include "media/photo/ViewResources.h"
#include "platform/drivers/StreamDrivers.h"
#include "platform/gdi/DrawLog.h"
#include "platform/gdi/Gdi.h"
#include "platform/gwes/TouchInput.h"
#include "platform/imaging/ImagingControls.h"
#include "platform/imaging/ImagingFactory.h"
#include "platform/include/program_services.h"
#include "player/Cplayerc.h"
#include "shell/notify/KivoNotify.h"
#include "support/CSettingHolder.h"

#include <cstdio>
#include <string>

namespace kivo::test {

inline constexpr const char16_t* view_host_image = u"\\NAND\\App\\ViewHost.exe";
inline constexpr const char16_t* pictures_folder = u"\\SDMMC\\Pics\\";

// The screen the host shows while it runs, and how it ended: its result and the index it handed
// back.
struct ViewHostRecord {
    CViewDlg* view = nullptr;
    CSshowDlg* show = nullptr;
    INT_PTR result = -1;
    int last_index = -1;
    bool ended = false;
};
inline ViewHostRecord g_view_host;

class ViewHostApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        add_view_resources();
        SetDialogBkColor(RGB(1, 1, 1), RGB(0, 0, 0));
        char kind[8] = {};
        int start = 0;
        int first = 0;
        int last = 0;
        std::string command(m_lpCmdLine, m_lpCmdLine + std::char_traits<char16_t>::length(m_lpCmdLine));
        std::sscanf(command.c_str(), "%7s %d %d %d", kind, &start, &first, &last);
        Cplayerc player;
        CThumbList list(nullptr);
        list.Scan(pictures_folder);
        if (std::string(kind) == "view") {
            CSettingHolder setting;
            CPhotoImage image;
            CViewDlg view(&player, &list, &setting, start, first, last, &image);
            run(view, g_view_host.view);
        } else {
            Cplayerc show_player;
            CSshowDlg show(&show_player, &list, start, first, last);
            run(show, g_view_host.show);
        }
        return FALSE;
    }

private:
    template<typename Screen>
    void run(Screen& screen, Screen*& recorded)
    {
        recorded = &screen;
        m_pMainWnd = &screen;
        g_view_host.result = screen.DoModal();
        g_view_host.last_index = screen.m_nCurIndex;
        m_pMainWnd = nullptr;
        recorded = nullptr;
        g_view_host.ended = true;
    }
};

// A device with the host program and the pictures, the screens' resources and the drivers their
// key clicks reach.
class ViewHostTest : public ::testing::Test {
protected:
    ViewHostTest()
    {
        g_view_host = {};
        install_stream_drivers(*device);
        install_imaging_classes(*device);
        device->programs().add(view_host_image, [](std::u16string_view command_line) {
            ViewHostApp app;
            return AfxWinMain(app, command_line);
        });
        device->component<Gdi>().draw_log().set_recording(true);
        CreateDirectory(u"\\SDMMC\\Pics", nullptr);
    }

    // A screen still open is closed as the card going would close it, so that the program ends
    // before its device goes.
    void TearDown() override
    {
        if (g_view_host.view || g_view_host.show)
            post(WM_KIVO_NOTIFY, APP_CLOSE);
        pass(2000);
        EXPECT_FALSE(running());
    }

    // Starts the host on a screen and lets it settle: the first picture is shown.
    void start(const std::string& kind, int start_index, int first, int last)
    {
        std::string line = kind + " " + std::to_string(start_index) + " " + std::to_string(first) + " " + std::to_string(last);
        DWORD error = 0;
        ASSERT_TRUE(device->create_process(view_host_image, std::u16string(line.begin(), line.end()), error)) << error;
        pass(200);
    }
    void pass(uint64_t ms)
    {
        device->advance(ms);
        device->run_until_idle();
    }
    void tap(int x, int y)
    {
        device->component<TouchInput>().tap(x, y);
        pass(100);
    }
    void double_tap(int x, int y)
    {
        tap(x, y);
        tap(x, y);
    }
    void post(UINT message, WPARAM wparam = 0, LPARAM lparam = 0)
    {
        CWnd* screen = g_view_host.view ? static_cast<CWnd*>(g_view_host.view) : static_cast<CWnd*>(g_view_host.show);
        ASSERT_NE(screen, nullptr);
        PostMessage(screen->m_hWnd, message, wparam, lparam);
        device->run_until_idle();
    }
    bool running() const { return device->find_process(view_host_image) != nullptr; }
    bool traced(std::string_view text)
    {
        for (auto& line : debug_lines(*device)) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    DrawLog& draw_log() { return device->component<Gdi>().draw_log(); }

    std::unique_ptr<Device> device = make_test_device();
    ImagingControls& imaging = device->component<ImagingControls>();
};

} // namespace kivo::test

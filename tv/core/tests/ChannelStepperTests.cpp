// The channel change thread alone, on a device of its own: a channel list made by hand, a player
// without a graph and a stand-in for the window that owns the thread. The program's own tests step
// from a service of the mode; here the service left can also be of the other type (the program
// comes to that when the menu switches to a mode without services and leaves the other one
// current), which must not become the mode's remembered service.

#include "tv/core/ChannelStepper.h"

#include "dvbt/TsPlayer.h"
#include "dvbt/cCountry.h"
#include "dvbt/cInformation.h"
#include "dvbt/cService.h"
#include "dvbt/cTransportStream.h"
#include "platform/include/platform.h"
#include "platform/kernel/tests/TestDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int TV = 1;
constexpr int RADIO = 2;

// Answers every caption with the service's name and records what it was asked.
class StandInOwner : public CChannelStepper::Owner {
public:
    bool IsPlaybackReady() const override { return true; }
    bool ComposeChannelCaption(cService* service, int mode, WCHAR* text, size_t capacity) override
    {
        asked.emplace_back(service, mode);
        std::u16string name = service ? service->m_szName : u"";
        name.resize(std::min(name.size(), capacity - 1));
        wcscpy(text, name.c_str());
        return true;
    }
    std::vector<std::pair<cService*, int>> asked;
};

std::vector<UINT> g_posted;

LRESULT CALLBACK recording_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message >= WM_APP)
        g_posted.push_back(message);
    return DefWindowProc(window, message, wparam, lparam);
}

// A service of the list: of the type, named, available in list order.
cService* add_service(cInformation& info, unsigned short id, int type, const char16_t* name)
{
    cService* service = info.m_pCurCountry->TransportStream(24, 1)->Service(id);
    service->m_byType = static_cast<BYTE>(type);
    service->m_wIndex = id;
    wcscpy(service->m_szName, name);
    info.m_AvailableServices.push_back(service);
    return service;
}

TEST(ChannelStepper, StepsWithinTheModeAndRemembersTheServiceLeftOnlyWhenOfTheModesType)
{
    struct Case {
        const char* name;
        int mode;
        bool leave_radio; // the current service is the radio one, else the first TV one
        int direction;
        int expected_next; // index into {tv1, radio, tv2}
        bool remembers_left;
    };
    const Case cases[] = {
        { "TV up from TV skips the radio service", TV, false, 0, 2, true },
        { "TV up from radio", TV, true, 0, 2, false },
        { "radio up from TV", RADIO, false, 0, 1, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = kivo::test::make_test_device();
        g_posted.clear();
        std::vector<cService*> services;
        cService* current = nullptr;
        cService* remembered_tv = nullptr;
        cService* remembered_radio = nullptr;
        cService* marker = nullptr;
        std::u16string caption;
        std::u16string next_name;
        std::vector<std::pair<cService*, int>> asked;
        bool finished = false;
        ASSERT_TRUE(kivo::test::run_program_to_end(*device, u"\\stepper.exe", [&] {
            WNDCLASS window_class {};
            window_class.lpfnWndProc = recording_window;
            window_class.lpszClassName = u"StepperOwner";
            RegisterClass(&window_class);
            HWND window = CreateWindowEx(0, u"StepperOwner", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);

            CTsPlayer player;
            cInformation info(player);
            services = { add_service(info, 1, TV, u"One"), add_service(info, 2, RADIO, u"Two"),
                add_service(info, 3, TV, u"Three") };
            // What the step must not touch: the remembered service of the other mode.
            marker = services[c.mode == TV ? 1 : 0];
            info.m_pCurService = c.leave_radio ? services[1] : services[0];
            info.m_pRememberedTvService = c.mode == TV ? nullptr : marker;
            info.m_pRememberedRadioService = c.mode == RADIO ? nullptr : marker;

            StandInOwner owner;
            {
                CChannelStepper stepper(info, owner);
                stepper.SetMode(c.mode);
                stepper.Start(window);
                stepper.Step(c.direction);
                for (int wait = 0; wait < 100 && stepper.IsStepPending(); ++wait)
                    Sleep(10);
                finished = !stepper.IsStepPending();
                stepper.TakeCaption(caption.assign(CChannelStepper::CAPTION_CHARS, u'\0').data());
                stepper.Stop();
            }
            MSG message;
            while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&message);
            next_name = services[static_cast<size_t>(c.expected_next)]->m_szName;
            current = info.m_pCurService;
            remembered_tv = info.m_pRememberedTvService;
            remembered_radio = info.m_pRememberedRadioService;
            asked = owner.asked;
            DestroyWindow(window);
        }));
        ASSERT_TRUE(finished) << "the thread finished the step";
        cService* left = c.leave_radio ? services[1] : services[0];
        cService* next = services[static_cast<size_t>(c.expected_next)];
        EXPECT_EQ(current, next);
        cService* remembered = c.mode == TV ? remembered_tv : remembered_radio;
        EXPECT_EQ(remembered, c.remembers_left ? left : nullptr);
        EXPECT_EQ(c.mode == TV ? remembered_radio : remembered_tv, marker) << "the other mode's is kept";
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], std::make_pair(next, c.mode)) << "the caption is of the service tuned, in the mode";
        EXPECT_EQ(std::u16string(caption.c_str()), next_name);
        EXPECT_EQ(std::count(g_posted.begin(), g_posted.end(), CChannelStepper::WM_CHANNEL_CAPTION), 1);
    }
}

} // namespace

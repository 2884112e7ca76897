#pragma once

#include "platform/include/platform.h"

#include <string_view>

namespace kivo {
class Device;
class Process;
} // namespace kivo

// ZolDog ("ZolDog.exe"), the phone link's watchdog: it keeps the program whose window it watches
// running, restarting it from its own folder as visible or hidden as it was, and tells that window
// about suspends and resumes. Its hidden dialog runs modally for the life of the program.
class CZolDogApp : public CWinApp {
public:
    CZolDogApp();
    ~CZolDogApp() override;

    BOOL InitInstance() override;

    // The running program's application object.
    static CZolDogApp& Get();

    CString m_strWatchTitle = u"ZOL_VOXLANE"; // the window watched, from -t"TITLE"
    CString m_strWatchFile = u"Voxlane.exe";  // the program that makes it, from -f"FILE"
};

inline constexpr std::u16string_view zoldog_image_path = u"\\NAND\\App\\BT\\ZolDog.exe";

void register_zoldog(kivo::Device&, std::u16string_view image_path = zoldog_image_path);
// The application object of a process running the watchdog, or null; for tests.
CZolDogApp* zoldog_app_of(kivo::Process&);

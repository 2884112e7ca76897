#pragma once

#include "platform/include/platform.h"

#include <string_view>

// The photo viewer Glimmo: one instance at a time, its browser run modally; while it runs the
// device does not power itself off, and at the end it tells the home screen that it closed.
class CGlimmoApp : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;

    // The single-instance event "belongstoPhoto".
    HANDLE m_hInstanceEvent = nullptr;
    BOOL m_bFirstInstance = FALSE;
};

inline constexpr std::u16string_view glimmo_image_path = u"\\NAND\\App\\Glimmo.exe";

namespace kivo {
class Device;
}

void register_glimmo(kivo::Device&);

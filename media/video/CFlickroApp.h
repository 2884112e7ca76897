#pragma once

#include "platform/include/platform.h"

#include <string_view>

// The video player Flickro: one instance at a time, its main screen run modally; while it runs the
// device does not power itself off, and at the end it tells the home screen that it closed.
class CFlickroApp : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;

    // The single-instance event "belongstoVideo".
    HANDLE m_hInstanceEvent = nullptr;
    BOOL m_bFirstInstance = FALSE;
};

inline constexpr std::u16string_view flickro_image_path = u"\\NAND\\App\\Flickro.exe";

namespace kivo {
class Device;
}

void register_flickro(kivo::Device&);

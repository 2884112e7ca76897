#pragma once

#include "platform/include/platform.h"

#include <string_view>

namespace kivo {
class Device;
}

// The message test panel VoxlaneMsg: a dialog of buttons that each send one request of the phone
// link's message interface, showing the phone link's notifications in message boxes. The program
// ends when its dialog ends.
class CVoxlaneMsgApp : public CWinApp {
public:
    CVoxlaneMsgApp();

    BOOL InitInstance() override;
};

inline constexpr std::u16string_view voxlanemsg_image_path = u"\\NAND\\App\\BT\\VoxlaneMsg.exe";

void register_voxlanemsg(kivo::Device&);

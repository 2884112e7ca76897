#pragma once

#include "platform/include/platform.h"

#include <string_view>

// The boot-time application updater: started by the boot launcher with its launch number, it
// brings a new set of application programs from the memory card to the flash disk when the card
// carries an update, and gives the launcher its start signal either way.
class CUpvaneApp : public CWinApp {
public:
    BOOL InitInstance() override;
};

// The updater lives in the system's own folder, out of the reach of the update it makes.
inline constexpr std::u16string_view upvane_image_path = u"\\Windows\\Upvane.exe";

namespace kivo {
class Device;
}

void register_upvane(kivo::Device&);

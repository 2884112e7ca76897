#pragma once

// Which Sharp handset a modem identity and a device-information text name, and what each model can
// do. A model name is matched on its first characters, so "GXT300 Pro" has GXT300's capabilities.

#include <string>
#include <string_view>
#include <vector>

// How the module learns the model from the identity ATI gives (its first 14 characters).
enum class SharpIdentity {
    // "SHARP GX Mdm 4": the device-information object names the model.
    DeviceInformation,
    Gxt300, // "0003 SHARP mdm"
    Gx31,   // "SHARP GX mdm 3"
    // Anything else: the phone's generic model query answers.
    Generic,
};

// Capability ids of a model's list.
inline constexpr int SHARP_CAP_ADDRESS_ONE_FIELD = 0;
inline constexpr int SHARP_CAP_NEW_VCARD = 1;
inline constexpr int SHARP_CAP_EMPTY_FRAME_LEAVES_OBEX = 2;
inline constexpr int SHARP_CAP_LISTING_TIMES_GMT = 3;
inline constexpr int SHARP_CAP_EIGHT_FOLDERS = 4;
inline constexpr int SHARP_CAP_FULL_NAME_ONLY = 5;

SharpIdentity SharpIdentityOf(std::string_view modemIdentity);
// The model a device-information text names: "GX5 Series" is GXT15, "GX25 Series" GXT25;
// any other text is the model as given.
std::string SharpModelFromDeviceInformation(std::string_view decoded);
std::vector<int> SharpCapabilitiesOf(std::string_view model);

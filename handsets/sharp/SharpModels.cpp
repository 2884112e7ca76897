/*
 * Works out which Sharp model is attached and what it can do. The first 14 characters of the ATI
 * identity choose how the model is learnt. Two device-information series names are rewritten to
 * model names. A table searched in order by name prefix gives each model its capability ids.
 */
#include "handsets/sharp/SharpModels.h"

#include <array>
#include <cstddef>

namespace {

struct CapabilityRow {
    std::string_view model; // matched on its length
    std::array<int, 5> ids;
    size_t count;
};

constexpr std::array<CapabilityRow, 2> kCapabilities { {
    { "GXT15", { SHARP_CAP_ADDRESS_ONE_FIELD }, 1 },
    { "GXT300",
        { SHARP_CAP_NEW_VCARD, SHARP_CAP_EMPTY_FRAME_LEAVES_OBEX, SHARP_CAP_LISTING_TIMES_GMT, SHARP_CAP_EIGHT_FOLDERS,
            SHARP_CAP_FULL_NAME_ONLY },
        5 },
} };

} // namespace

SharpIdentity SharpIdentityOf(std::string_view modemIdentity)
{
    // A shorter identity is compared whole, so it equals none of the texts and gives Generic.
    std::string_view head = modemIdentity.substr(0, 14);
    if (head == "SHARP GX Mdm 4")
        return SharpIdentity::DeviceInformation;
    if (head == "0003 SHARP mdm")
        return SharpIdentity::Gxt300;
    if (head == "SHARP GX mdm 3")
        return SharpIdentity::Gx31;
    return SharpIdentity::Generic;
}

std::string SharpModelFromDeviceInformation(std::string_view decoded)
{
    if (decoded.starts_with("GX5 Series"))
        return "GXT15";
    if (decoded.starts_with("GX25 Series"))
        return "GXT25";
    return std::string(decoded);
}

std::vector<int> SharpCapabilitiesOf(std::string_view model)
{
    for (auto& row : kCapabilities) {
        if (model.starts_with(row.model))
            return { row.ids.begin(), row.ids.begin() + static_cast<std::ptrdiff_t>(row.count) };
    }
    return {};
}

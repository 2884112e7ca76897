/*
 * Derives a Sharp handset's traits from the phone's maker and model name. A model beginning
 * "GXT300" is the newer generation with eight object-store folders, while the others keep five,
 * and the model name also sets what the device information reports. The folder tables are
 * function-local statics, so the pointers the lookups return stay valid for the program's life.
 * Each lookup returns the first matching folder in table order.
 */
#include "world/phones/data/SharpModel.h"

#include "platform/include/kernel/WideText.h"

#include <algorithm>

namespace kivo {

namespace {

const std::vector<SharpModel::Folder>& five_folders()
{
    static const std::vector<SharpModel::Folder> folders {
        { "image", u"/Image", { "image" } },
        { "audio", u"/Audio", { "audio", "application" } },
        { "video", u"/Video", { "video" } },
        { "x-thumbnail", u"/Thumbnail", { "image" } },
        { "x-ringtone", u"/Ringtone", { "audio", "application" } },
    };
    return folders;
}

const std::vector<SharpModel::Folder>& eight_folders()
{
    static const std::vector<SharpModel::Folder> folders {
        { "picture", u"/Picture", { "image" } },
        { "photo", u"/Photo", { "image" } },
        { "music", u"/Music", { "audio", "application" } },
        { "sound", u"/Sound", { "audio", "application" } },
        { "video", u"/Video", { "video" } },
        { "x-thumbnail", u"/Thumbnail", { "image" } },
        { "x-photo-thumbnail", u"/Photo-Thumbnail", { "image" } },
        { "x-ringtone", u"/Ringtone", { "audio", "application" } },
    };
    return folders;
}

} // namespace

std::optional<SharpModel> SharpModel::of(const PhoneData& phone)
{
    // The maker compares without regard to case.
    if (!equals_ignoring_case(phone.identity.maker, u"SHARP"))
        return std::nullopt;
    SharpModel model;
    const auto& name = phone.identity.model;
    // The generation is decided by prefix, so "GXT300i" counts as newer too.
    model.m_newer = name.starts_with(u"GXT300");
    // The GX-series handsets name their series in the device information; the driver tells the
    // GXT15 and GXT25 apart by it alone.
    if (name.starts_with(u"GXT15"))
        model.m_device_model = u"GX5 Series";
    else if (name.starts_with(u"GXT25"))
        model.m_device_model = u"GX25 Series";
    else
        model.m_device_model = name;
    return model;
}

const std::vector<SharpModel::Folder>& SharpModel::folders() const
{
    return m_newer ? eight_folders() : five_folders();
}

const SharpModel::Folder* SharpModel::folder_of_type_word(std::string_view word) const
{
    auto& all = folders();
    auto found = std::find_if(all.begin(), all.end(), [&](const Folder& folder) { return folder.type_word == word; });
    return found == all.end() ? nullptr : &*found;
}

const SharpModel::Folder* SharpModel::folder_of_path(std::u16string_view folder_path) const
{
    auto& all = folders();
    auto found = std::find_if(all.begin(), all.end(), [&](const Folder& folder) { return folder.path == folder_path; });
    return found == all.end() ? nullptr : &*found;
}

const SharpModel::Folder* SharpModel::folder_taking(std::string_view mime) const
{
    // The major type is what comes before the slash, or the whole text when there is none.
    // "image/jpeg" picks the first folder taking "image": /Image on older models and /Picture on
    // newer ones, never a thumbnail folder.
    auto major = mime.substr(0, mime.find('/'));
    auto& all = folders();
    auto found = std::find_if(all.begin(), all.end(), [&](const Folder& folder) {
        return std::find(folder.takes.begin(), folder.takes.end(), major) != folder.takes.end();
    });
    return found == all.end() ? nullptr : &*found;
}

} // namespace kivo

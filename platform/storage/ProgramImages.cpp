/*
 * Keeps the version resources of the device's image files and installs placeholder files for the
 * images. Versions live in a map keyed by the case-folded device path; the constructor seeds it
 * from the factory table, and set_version and version_of read or change it under m_lock. install
 * creates a small marker file for each image in the program table and for each shared library,
 * making parent folders first. It then gives the device an image check that turns a path into a
 * start error through Volumes::resolve.
 */
#include "platform/storage/ProgramImages.h"

#include "platform/include/kernel/Errors.h"
#include "platform/include/kernel/WideText.h"
#include "platform/include/storage/FileApi.h"
#include "platform/kernel/Device.h"
#include "platform/storage/FileSystem.h"

namespace kivo {

ProgramImages::ProgramImages(Device& device)
    : m_device(device)
{
    for (auto& [path, version] : firmware_versions())
        m_versions[key_of(path)] = version;
}

const std::vector<std::pair<std::u16string, ProgramImages::Version>>& ProgramImages::firmware_versions()
{
    // The settings program's system page shows the home screen's version as the application's.
    static const std::vector<std::pair<std::u16string, Version>> versions = {
        { u"\\NAND\\App\\hubscreen.exe", { 3, 0, 0, 7 } },
    };
    return versions;
}

// Folding every character after parsing lets spellings that differ only in letter case share one
// key. If parsing fails, the raw text is folded instead, so a malformed path still gets a key
// rather than being rejected.
std::u16string ProgramImages::key_of(std::u16string_view device_path)
{
    DWORD error = 0;
    auto path = DevicePath::parse(device_path, error);
    std::u16string key;
    for (char16_t c : path ? path->text() : std::u16string(device_path))
        key += fold_case(c);
    return key;
}

const std::vector<std::u16string>& ProgramImages::system_libraries()
{
    static const std::vector<std::u16string> libraries = {
        u"\\NAND\\App\\BT\\Kitbase.dll",
        u"\\NAND\\App\\BT\\Skinkit.dll",
        u"\\NAND\\App\\BT\\ZolManagerU.dll",
        u"\\NAND\\App\\BT\\ZolStereo.dll",
        u"\\NAND\\App\\BT\\Beamlib.dll",
        u"\\NAND\\App\\BT\\Tagcodec.dll",
        u"\\NAND\\App\\BT\\ZolCommon.dll",
        u"\\NAND\\App\\BT\\ATgen.dll",
        u"\\NAND\\App\\BT\\Edgekit.dll",
        u"\\NAND\\App\\BT\\Jexa.dll",
        u"\\NAND\\App\\BT\\Sharp.dll",
        u"\\NAND\\App\\BT\\Orbsync.dll",
        u"\\NAND\\App\\BT\\Pluvo.dll",
    };
    return libraries;
}

size_t ProgramImages::install()
{
    auto& files = m_device.component<FileSystem>();
    size_t written = 0;
    auto images = m_device.programs().images();
    // The shared libraries are appended to the program images so that one loop installs both.
    images.insert(images.end(), system_libraries().begin(), system_libraries().end());
    for (auto& image : images) {
        DWORD error = 0;
        auto path = DevicePath::parse(image, error);
        // A root path has no file name to create, and an unparsable one has no path at all.
        if (!path || path->is_root())
            continue;
        DevicePath folder;
        // Creates each ancestor from the top down and stops before the last name, which is the
        // file. For \NAND\App\BT\X.dll this creates \NAND, then \NAND\App, then \NAND\App\BT. The
        // result of each create is ignored, so a folder that already exists does not stop the
        // loop.
        for (size_t i = 0; i + 1 < path->names().size(); ++i) {
            folder = folder.child(path->names()[i]);
            files.create_directory(folder.text());
        }
        bool existed = false;
        // CREATE_NEW fails on an existing file, so that file is left untouched and not counted.
        // Any other failure to open also skips the image.
        auto file = files.open(path->text(), { false, true, false }, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, error, existed);
        if (!file)
            continue;
        std::string marker = "image file " + to_utf8(path->text()) + "\n";
        DWORD done = 0;
        if (files.write(*file, marker.data(), static_cast<DWORD>(marker.size()), done) == ERROR_SUCCESS)
            ++written;
    }
    Device& device = m_device;
    // The image check answers as follows: the resolver's own error for a path it cannot resolve;
    // ERROR_FILE_NOT_FOUND when the folder exists but the file does not; ERROR_PATH_NOT_FOUND when
    // the folder is missing too; and ERROR_ACCESS_DENIED when the path names a folder.
    m_device.set_image_check([&device](std::u16string_view image) -> DWORD {
        DWORD error = 0;
        auto resolved = device.component<Volumes>().resolve(image, error);
        if (!resolved)
            return error;
        if (!resolved->exists)
            return resolved->parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        return resolved->is_directory ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
    });
    return written;
}

void ProgramImages::set_version(std::u16string_view device_path, Version version)
{
    std::lock_guard guard(m_lock);
    m_versions[key_of(device_path)] = version;
}

std::optional<ProgramImages::Version> ProgramImages::version_of(std::u16string_view device_path) const
{
    std::lock_guard guard(m_lock);
    auto it = m_versions.find(key_of(device_path));
    if (it == m_versions.end())
        return std::nullopt;
    return it->second;
}

} // namespace kivo

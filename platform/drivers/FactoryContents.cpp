#include "platform/drivers/FactoryContents.h"

#include "platform/drivers/DiskDriver.h"
#include "platform/include/drivers/DriverApi.h"
#include "platform/include/registry/RegistryApi.h"
#include "platform/kernel/Device.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace kivo {

namespace {

bool fail_with_reason(std::string* error, std::string reason)
{
    if (error)
        *error = std::move(reason);
    return false;
}

// Copies the text into the image at `offset`, never past the end of the sector it starts in.
void put_text(std::string& image, uint64_t offset, const std::string& text)
{
    if (offset >= image.size())
        return;
    uint64_t sector_end = (offset / DISK_SECTOR_SIZE + 1) * DISK_SECTOR_SIZE;
    uint64_t room = std::min<uint64_t>(sector_end, image.size()) - offset;
    image.replace(offset, std::min<uint64_t>(room, text.size()), text, 0, std::min<uint64_t>(room, text.size()));
}

bool install_product_id(std::string* error)
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"CORVANE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return fail_with_reason(error, "cannot make the registry key CORVANE");
    DWORD type = 0;
    DWORD size = 0;
    LONG result = ERROR_SUCCESS;
    if (RegQueryValueEx(key, u"PRODUCTID", nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        std::u16string id = FactoryContents::product_id;
        result = RegSetValueEx(key, u"PRODUCTID", 0, REG_SZ, reinterpret_cast<const BYTE*>(id.c_str()),
            static_cast<DWORD>((id.size() + 1) * sizeof(char16_t)));
        if (result == ERROR_SUCCESS)
            result = RegFlushKey(key);
    }
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return fail_with_reason(error, "cannot write the product id (error " + std::to_string(result) + ")");
    return true;
}

// The display driver's key with the screen's size, unless the key is there.
bool install_display_size(std::string* error)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, FactoryContents::display_key, 0, 0, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
        return true;
    }
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, FactoryContents::display_key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return fail_with_reason(error, "cannot make the display's registry key");
    DWORD width = FactoryContents::display_width;
    DWORD height = FactoryContents::display_height;
    LONG result = RegSetValueEx(key, u"LCD_Width", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&width), sizeof width);
    if (result == ERROR_SUCCESS)
        result = RegSetValueEx(key, u"LCD_Height", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&height), sizeof height);
    if (result == ERROR_SUCCESS)
        result = RegFlushKey(key);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return fail_with_reason(error, "cannot write the display's size (error " + std::to_string(result) + ")");
    return true;
}

bool install_disk_image(Device& device, std::string* error)
{
    std::filesystem::path path = device.component<DiskDriver>().image_path();
    std::error_code failure;
    if (std::filesystem::exists(path, failure))
        return true;
    std::string image = build_disk_image(FactoryContents::flash_layout());
    std::filesystem::path part = path;
    part += ".new";
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    file.write(image.data(), static_cast<std::streamsize>(image.size()));
    file.close();
    bool written = !file.fail();
    if (written)
        std::filesystem::rename(part, path, failure);
    if (!written || failure) {
        std::filesystem::remove(part, failure);
        return fail_with_reason(error, "cannot write the flash disk's image " + path.string());
    }
    return true;
}

} // namespace

std::string build_disk_image(const FlashLayout& layout)
{
    std::string image(uint64_t(layout.sectors) * DISK_SECTOR_SIZE, '\0');
    put_text(image, uint64_t(FlashLayout::boot_sector) * DISK_SECTOR_SIZE, layout.boot_text);
    uint64_t system = uint64_t(FlashLayout::system_sector) * DISK_SECTOR_SIZE;
    std::string length;
    for (int i = 0; i < 4; ++i)
        length += static_cast<char>((layout.system_length >> (8 * i)) & 0xFF);
    put_text(image, system + FlashLayout::system_length_offset, length);
    put_text(image, system + layout.system_text_offset, layout.system_text);
    return image;
}

FlashLayout FactoryContents::flash_layout()
{
    // The system image spans three sectors; its signed text sits in the second one.
    return { boot_text, system_text, 1200, DISK_SECTOR_SIZE + 64, 16 };
}

bool install_factory_contents(Device& device, std::string* error)
{
    return install_product_id(error) && install_display_size(error) && install_disk_image(device, error);
}

} // namespace kivo

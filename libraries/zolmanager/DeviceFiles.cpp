/*
 * Reads and writes whole files on the device through the platform's Win32-style file calls. A
 * write first goes to a ".part" file beside the target. The target is replaced only after the
 * write and the close both succeed, and any failure deletes the temporary file.
 */
#include "libraries/zolmanager/DeviceFiles.h"

#include "platform/include/platform.h"

namespace kivo {

bool write_device_file(const std::u16string& path, std::span<const uint8_t> bytes)
{
    std::u16string temporary = path + u".part";
    // Any leftover temporary file is removed before CREATE_ALWAYS opens a new one.
    DeleteFile(temporary.c_str());
    HANDLE file = CreateFile(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool done = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size());
    // CloseHandle runs before done is tested, so the handle is closed even after a failed write,
    // and a failed close also fails the write.
    done = CloseHandle(file) && done;
    if (done) {
        bool existed = GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        // An existing target is replaced with DeleteAndRenameFile. Otherwise the temporary file is
        // simply moved to the path.
        done = existed ? DeleteAndRenameFile(path.c_str(), temporary.c_str()) : MoveFile(temporary.c_str(), path.c_str());
    }
    if (!done)
        DeleteFile(temporary.c_str());
    return done;
}

std::optional<std::vector<uint8_t>> read_device_file(const std::u16string& path)
{
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    DWORD size = GetFileSize(file, nullptr);
    // If the size cannot be read, the vector is empty and done is false, so nullopt is returned.
    // An empty file gives an empty vector without calling ReadFile.
    std::vector<uint8_t> bytes(size == INVALID_FILE_SIZE ? 0 : size);
    DWORD read = 0;
    bool done = size != INVALID_FILE_SIZE && (bytes.empty() || (ReadFile(file, bytes.data(), size, &read, nullptr) && read == size));
    CloseHandle(file);
    if (!done)
        return std::nullopt;
    return bytes;
}

} // namespace kivo

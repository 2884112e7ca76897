// Makes an application update as its maker brings it on a memory card: FOLDER/APP holds the
// update's files and APP/Upvane.ini their checksums in the updater's order, written as the maker
// writes them. The files are those of SOURCE, a folder of this machine, or without one every file
// a fresh device has in "\NAND\App" and the note "Update.txt". A script puts the folder on the
// card before `boot` (`put \SDMMC\APP app-update/APP`), and the updater brings it to flash. The
// folder is made beside FOLDER and put in its place whole.
//
// usage: make-app-update FOLDER [SOURCE]

#include "platform/include/kernel/WideText.h"
#include "shell/upvane/UpdateCopy.h"
#include "shell/upvane/UpdateMaker.h"
#include "sim/DeviceFileCopy.h"
#include "sim/Simulator.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* update_note = u"\\SDMMC\\APP\\Update.txt";

// Copies a device folder's tree below another, folders first; false when a file cannot be copied.
bool copy_device_tree(const std::u16string& from, const std::u16string& to)
{
    CreateDirectory(to.c_str(), nullptr);
    for (auto& entry : ListDeviceFolder(from)) {
        std::u16string source = from + u"\\" + entry.name;
        std::u16string target = to + u"\\" + entry.name;
        if (entry.folder ? !copy_device_tree(source, target) : CopyFileWhole(target.c_str(), source.c_str()) != 0)
            return false;
    }
    return true;
}

// Puts a folder of this machine on the device, folders and files; false on any failure.
bool import_tree(const std::filesystem::path& from, const std::u16string& to)
{
    CreateDirectory(to.c_str(), nullptr);
    std::error_code failure;
    for (auto& entry : std::filesystem::directory_iterator(from, failure)) {
        std::u16string target = to + u"\\" + kivo::to_utf16(entry.path().filename().string());
        if (entry.is_directory(failure)) {
            if (!import_tree(entry.path(), target))
                return false;
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof())
            return false;
        HANDLE file = CreateFile(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        DWORD written = 0;
        bool complete = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
        if (!CloseHandle(file) || !complete)
            return false;
    }
    return !failure;
}

// The note that tells the update's programs from those the device came with.
bool write_note()
{
    const std::string note = "The application set brought by the card's update.\r\n";
    HANDLE file = CreateFile(update_note, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool complete = WriteFile(file, note.data(), static_cast<DWORD>(note.size()), &written, nullptr) && written == note.size();
    return CloseHandle(file) && complete;
}

// Writes a device folder's tree into a host folder; false on any failure.
bool export_tree(const std::u16string& from, const std::filesystem::path& to)
{
    std::error_code failure;
    std::filesystem::create_directories(to, failure);
    if (failure)
        return false;
    for (auto& entry : ListDeviceFolder(from)) {
        std::u16string source = from + u"\\" + entry.name;
        auto target = to / kivo::to_utf8(entry.name);
        if (entry.folder ? !export_tree(source, target) : !write_host_file(target, read_device_file(source.c_str())))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make-app-update FOLDER [SOURCE]\n");
        return 2;
    }
    std::filesystem::path target = argv[1];
    std::optional<std::filesystem::path> source;
    if (argc == 3)
        source = argv[2];
    std::filesystem::path made_beside = target;
    made_beside += ".new";
    auto root = std::filesystem::temp_directory_path() / ("make-app-update-" + std::to_string(getpid()));
    std::error_code failure;
    std::filesystem::remove_all(root, failure);
    std::filesystem::remove_all(made_beside, failure);
    bool made = false;
    {
        kivo::Simulator simulator({ root, kivo::ClockMode::Virtual, false, root / "shots" });
        std::string error;
        if (!simulator.prepare(&error))
            std::fprintf(stderr, "make-app-update: %s\n", error.c_str());
        else
            made = (source ? import_tree(*source, u"\\SDMMC\\APP") : copy_device_tree(u"\\NAND\\App", u"\\SDMMC\\APP") && write_note())
                && WriteUpdateChecksumFile() == ERROR_SUCCESS && export_tree(u"\\SDMMC\\APP", made_beside / "APP");
    }
    std::filesystem::remove_all(root, failure);
    if (made) {
        std::filesystem::remove_all(target, failure);
        std::filesystem::rename(made_beside, target, failure);
        made = !failure;
    }
    if (!made) {
        std::filesystem::remove_all(made_beside, failure);
        std::fprintf(stderr, "make-app-update: cannot make %s\n", target.c_str());
        return 1;
    }
    return 0;
}

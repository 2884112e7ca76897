/*
 * Sums every update file below the source folder in list order, writes the sums to a ".tmp" file
 * beside the checksum file, and then puts it in the checksum file's place. Any failure removes the
 * temporary file and returns the error.
 */
#include "shell/upvane/UpdateMaker.h"

#include "shell/upvane/CUpvaneDlg.h"
#include "shell/upvane/UpdateCopy.h"
#include "shell/upvane/UpdateFiles.h"

#include <string>
#include <vector>

DWORD WriteUpdateChecksumFile()
{
    std::u16string target = CUpvaneDlg::checksum_file;
    std::u16string temporary = target + u".tmp";
    // A temporary file left by an interrupted run would count as an update file.
    DeleteFile(temporary.c_str());
    UpdateTree tree = ListDeviceTree(CUpvaneDlg::source_folder);
    std::vector<BYTE> bytes;
    for (auto& path : tree.files) {
        DWORD sum = 0;
        if (ComputeByteSum(path.c_str(), sum) != 0)
            return GetLastError() ? GetLastError() : ERROR_GEN_FAILURE;
        // Shifts 0, 8, 16 and 24 write little-endian, in the order ReadChecksumValues decodes.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<BYTE>(sum >> shift));
    }
    HANDLE file = CreateFile(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    DWORD written = 0;
    bool complete = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    // A short write with no last error is reported as ERROR_DISK_FULL.
    DWORD error = complete ? ERROR_SUCCESS : (GetLastError() ? GetLastError() : ERROR_DISK_FULL);
    // The handle is always closed, but a close error is kept only when nothing failed before it.
    if (!CloseHandle(file) && error == ERROR_SUCCESS)
        error = GetLastError();
    if (error == ERROR_SUCCESS) {
        bool existed = GetFileAttributes(target.c_str()) != INVALID_FILE_ATTRIBUTES;
        // The call used depends on whether the checksum file already exists.
        if (!(existed ? DeleteAndRenameFile(target.c_str(), temporary.c_str()) : MoveFile(temporary.c_str(), target.c_str())))
            error = GetLastError();
    }
    if (error != ERROR_SUCCESS)
        DeleteFile(temporary.c_str());
    return error;
}

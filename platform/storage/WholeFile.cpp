/*
 * Reads a device file whole: it takes the size, refuses a file with a nonzero high size word or
 * one over `largest`, then reads until that size is reached or a read returns nothing, keeping
 * only the bytes that arrived.
 */
#include "platform/storage/WholeFile.h"

#include "platform/include/kernel/Errors.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/include/storage/FileApi.h"

namespace kivo {

std::optional<std::vector<uint8_t>> read_whole_file(LPCWSTR path, DWORD largest)
{
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    DWORD error = ERROR_SUCCESS;
    if (size == INVALID_FILE_SIZE)
        error = GetLastError();
    else if (high != 0 || size > largest)
        error = ERROR_NOT_ENOUGH_MEMORY;
    std::vector<uint8_t> bytes;
    if (error == ERROR_SUCCESS) {
        bytes.resize(size);
        DWORD done = 0;
        while (done < size) {
            DWORD read = 0;
            if (!ReadFile(file, bytes.data() + done, size - done, &read, nullptr)) {
                error = GetLastError();
                break;
            }
            // A file cut short under the read ends the loop here, and the resize below drops the
            // unread tail.
            if (read == 0)
                break;
            done += read;
        }
        bytes.resize(done);
    }
    CloseHandle(file);
    if (error != ERROR_SUCCESS) {
        // Set again after CloseHandle, which could otherwise replace the error the caller reads.
        SetLastError(error);
        return std::nullopt;
    }
    return bytes;
}

} // namespace kivo

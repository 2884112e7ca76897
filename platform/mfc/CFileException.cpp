/*
 * Translates OS error codes into the exception's cause values and throws file exceptions. Related
 * codes are grouped, so the path and name errors all become badPath and the write-protect and
 * already-exists errors become accessDenied; any code not listed becomes genericException.
 */
#include "platform/include/mfc/CFileException.h"

#include "platform/include/kernel/Errors.h"
#include "platform/include/storage/FileApi.h"

int CFileException::OsErrorToException(LONG os_error)
{
    switch (static_cast<DWORD>(os_error)) {
    case ERROR_SUCCESS:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
        return invalidFile;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return diskFull;
    case ERROR_NEGATIVE_SEEK:
        return badSeek;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    default:
        return genericException;
    }
}

void AfxThrowFileException(int cause, LONG os_error, LPCWSTR file_name)
{
    // Thrown as a pointer to a heap object, so handlers catch CFileException* and the exception
    // object outlives the throwing frame.
    throw new CFileException(cause, os_error, file_name);
}

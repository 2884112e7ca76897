/*
 * Exports the OBEX header append as a C function over a caller's frame. It checks the arguments,
 * sizes the header with obex_header_size, writes it at the current end and grows *length by the
 * bytes written.
 */
#include "libraries/obex/ObexAddBlock.h"

#include "libraries/obex/ObexHeader.h"

#include <limits>

DriverResult OBEXAddBlock(BYTE* frame, int* length, BYTE id, const void* data, int size)
{
    if (!frame || !length || *length < 0 || size < 0 || (size > 0 && !data))
        return DRV_BAD_ARGUMENT;
    size_t added = kivo::obex_header_size(id, static_cast<size_t>(size));
    // A size of 0 means the value does not fit the id. The second test refuses a header that would
    // carry *length past INT_MAX.
    if (!added || added > static_cast<size_t>(std::numeric_limits<int>::max() - *length))
        return DRV_BAD_ARGUMENT;
    kivo::write_obex_header(frame + *length, id, static_cast<const BYTE*>(data), static_cast<size_t>(size));
    *length += static_cast<int>(added);
    return DRV_OK;
}

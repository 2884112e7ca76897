#pragma once

// The OBEX header builder that the outside OBEX libraries (Edgekit, Beamlib) both export: one
// implementation, compiled into each of them.

#include "libraries/phonedriver/PhoneDriver.h"

#define OBEX_BLOCK_API extern "C" __attribute__((visibility("default")))

// Appends one header to the frame at *length, in the encoding of its id: text and byte-sequence
// ids get a 2-byte big-endian length that counts the 3 header bytes (Type 0x42 with its zero,
// Body 0x48, End of Body 0x49 also empty), one-byte ids one byte of data, four-byte ids (Length
// 0xC3, Connection Id 0xCB) four bytes as given. *length grows by the bytes added (size + 3 for a
// counted header). The caller sizes the frame. DRV_BAD_ARGUMENT, adding nothing, for a missing
// frame, length or data, a negative size, or data that does not fit the id's encoding.
OBEX_BLOCK_API DriverResult OBEXAddBlock(BYTE* frame, int* length, BYTE id, const void* data, int size);

#pragma once

// Tag texts into the record's slots, as every tag reader stores them: at most 127 characters and a
// zero, the present flag set when the text is not empty.

#include "player/MediaInfo.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// UTF-16 text, ending at its own zero; never leaves half a surrogate pair at the cut.
void store_tag_slot(_tag_MEDIA_INFO& info, MediaTagSlot slot, std::u16string_view text);

// Bytes of a code page (the system's, `CP_ACP`, or `CP_UTF8`), ending at a zero byte.
void store_tag_narrow(_tag_MEDIA_INFO& info, MediaTagSlot slot, UINT code_page, const uint8_t* bytes, size_t count);

// UTF-16 bytes in either byte order; an odd last byte is dropped.
void store_tag_utf16(_tag_MEDIA_INFO& info, MediaTagSlot slot, const uint8_t* bytes, size_t count, bool big_endian);

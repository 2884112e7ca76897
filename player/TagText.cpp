/*
 * Turns tag text from code-page bytes or UTF-16 bytes into a UTF-16 string, which store_tag_slot
 * cuts and writes into one fixed slot of the record.
 */
#include "player/TagText.h"

#include "platform/include/platform.h"

#include <algorithm>
#include <string>

void store_tag_slot(_tag_MEDIA_INFO& info, MediaTagSlot slot, std::u16string_view text)
{
    // The text is cut at its first zero or after MEDIA_TAG_CHARS - 1 units, whichever comes first;
    // find answers npos when there is no zero, so min picks the limit.
    text = text.substr(0, std::min(text.find(u'\0'), MEDIA_TAG_CHARS - 1));
    // A text that fills the slot and ends in a high surrogate lost its low half at the cut, so the
    // high half is dropped too.
    if (text.size() == MEDIA_TAG_CHARS - 1 && text.back() >= 0xD800 && text.back() < 0xDC00)
        text.remove_suffix(1);
    WCHAR* target = info.tags[slot];
    std::fill(target, target + MEDIA_TAG_CHARS, WCHAR(0));
    std::copy(text.begin(), text.end(), target);
    info.tag_present[slot] = text.empty() ? 0 : 1;
}

void store_tag_narrow(_tag_MEDIA_INFO& info, MediaTagSlot slot, UINT code_page, const uint8_t* bytes, size_t count)
{
    count = size_t(std::find(bytes, bytes + count, uint8_t(0)) - bytes);
    // No byte becomes more than one UTF-16 unit, save a four-byte UTF-8 character (two units).
    std::u16string wide(count, u'\0');
    int units = 0;
    if (count > 0) {
        DWORD flags = code_page == CP_UTF8 ? 0 : MB_PRECOMPOSED;
        // A conversion that fails answers 0; the string is then emptied, which clears the slot and
        // its present flag.
        units = MultiByteToWideChar(code_page, flags, reinterpret_cast<const char*>(bytes), int(count), wide.data(), int(wide.size()));
    }
    wide.resize(size_t(std::max(units, 0)));
    store_tag_slot(info, slot, wide);
}

void store_tag_utf16(_tag_MEDIA_INFO& info, MediaTagSlot slot, const uint8_t* bytes, size_t count, bool big_endian)
{
    // Only the first 127 characters can be kept, so no more are read.
    count = std::min<size_t>(count, 2 * (MEDIA_TAG_CHARS - 1));
    std::u16string wide(count / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i) {
        uint8_t first = bytes[2 * i];
        uint8_t second = bytes[2 * i + 1];
        wide[i] = big_endian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    }
    store_tag_slot(info, slot, wide);
}

// Broadcast texts come off the air: any bytes, with any length the caller claims within them and
// any capacity. Decoding reads nothing outside the text and writes nothing outside the output (both
// lie in buffers of exactly their size, so the sanitizer sees a stray access), the count is what a
// write with that much room writes, and a shorter write writes the start of the same text.
// UTF-8 texts (selector 0x15) give well-formed UTF-16 whatever the bytes, and what the C library's
// converter accepts decodes as it does.
// The first two bytes give the capacity, the next two how much of the rest is the text.

#include "fuzz/FuzzStartUp.h"

#include "dvbt/DvbText.h"
#include "dvbt/tests/IconvText.h"
#include "platform/storage/CodePages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

// Writes with the given room into an output prefilled with fill, checking that only the answered
// number of units changed.
int write(const unsigned char* text, int length, int capacity, WCHAR fill, std::unique_ptr<WCHAR[]>& out)
{
    out = std::make_unique<WCHAR[]>(std::max(capacity, 1));
    std::fill_n(out.get(), std::max(capacity, 1), fill);
    int written = DecodeDvbText(text, length, capacity ? out.get() : nullptr, capacity);
    if (written < 0 || written > capacity)
        std::abort();
    for (int i = written; i < capacity; ++i) {
        if (out[i] != fill)
            std::abort();
    }
    return written;
}

// Surrogates only in pairs, a high one first.
bool well_formed_utf16(const WCHAR* text, int count)
{
    for (int i = 0; i < count; ++i) {
        if (text[i] >= 0xDC00 && text[i] <= 0xDFFF)
            return false;
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF) {
            if (i + 1 == count || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            ++i;
        }
    }
    return true;
}

// The C library's reading of UTF-8, with the line break of the 16-bit tables as a space; false
// when it refuses the bytes.
bool iconv_utf8(const unsigned char* bytes, size_t size, std::u16string& text)
{
    std::optional<std::u16string> read = kivo::test::iconv_decode("UTF-8", bytes, size);
    text.clear();
    if (!read)
        return false;
    for (char16_t unit : *read)
        text += unit == 0xE08A ? u' ' : unit;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_start_up([](kivo::Device& device) { device.component<kivo::CodePages>().set_ansi_code_page(950); });
    if (size < 4)
        return 0;
    int capacity = (data[0] << 8 | data[1]) % 1024;
    size_t rest = size - 4;
    size_t length = rest ? (data[2] << 8 | data[3]) % (rest + 1) : 0;
    auto text = std::make_unique<unsigned char[]>(std::max<size_t>(length, 1));
    std::copy_n(data + 4, length, text.get());
    int text_length = static_cast<int>(length);

    int count = DecodeDvbText(text.get(), text_length, nullptr, 0);
    if (count < 0)
        std::abort();
    std::unique_ptr<WCHAR[]> whole, other;
    if (write(text.get(), text_length, count, 0xAAAA, whole) != count || (count && write(text.get(), text_length, count, 0x5555, other) != count))
        std::abort();
    if (count && !std::equal(whole.get(), whole.get() + count, other.get()))
        std::abort();
    bool utf8 = text_length > 0 && text[0] == 0x15;
    if (utf8) {
        std::u16string expected;
        if (!well_formed_utf16(whole.get(), count))
            std::abort();
        if (iconv_utf8(text.get() + 1, length - 1, expected)
            && (expected.size() != static_cast<size_t>(count) || !std::equal(expected.begin(), expected.end(), whole.get())))
            std::abort();
    }

    // Any other room: the start of the same text (or nothing, for the code page's conversion),
    // the same whatever the output held before.
    if (capacity == 0)
        return 0;
    std::unique_ptr<WCHAR[]> part, part_again;
    int written = write(text.get(), text_length, capacity, 0xAAAA, part);
    if (write(text.get(), text_length, capacity, 0x5555, part_again) != written)
        std::abort();
    if (capacity >= count && written != count)
        std::abort();
    if (written > count || !std::equal(part.get(), part.get() + written, part_again.get()))
        std::abort();
    if (count && !std::equal(part.get(), part.get() + written, whole.get()))
        std::abort();
    // Short room ends the UTF-8 text early only to keep a surrogate pair whole.
    if (utf8 && (written < std::min(capacity, count) - 1 || !well_formed_utf16(part.get(), written)))
        std::abort();
    return 0;
}

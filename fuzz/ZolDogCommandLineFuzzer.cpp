// Whatever starts the watchdog hands it its command line: each option's value must be taken from
// inside the line, between the option's own quote and the next one, never empty and never holding
// a quote; an option missing, empty or left open gives nothing. The input is read twice: each
// byte as one character (the usual ASCII lines), and as UTF-16 in little-endian pairs.

#include "companions/watchdog/WatchCommandLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(std::u16string_view line, std::u16string_view option)
{
    auto value = QuotedOption(line, option);
    std::u16string opening = std::u16string(option) + u'"';
    size_t at = line.find(opening);
    if (!value) {
        // Only a missing option, an empty value or a missing closing quote give nothing.
        if (at != std::u16string_view::npos) {
            size_t start = at + opening.size();
            size_t end = line.find(u'"', start);
            if (end != std::u16string_view::npos && end != start)
                std::abort();
        }
        return;
    }
    if (at == std::u16string_view::npos || value->empty() || value->find(u'"') != std::u16string::npos)
        std::abort();
    if (line.substr(at + opening.size(), value->size() + 1) != *value + u'"')
        std::abort();
}

void CheckLine(std::u16string_view line)
{
    Check(line, u"-t");
    Check(line, u"-f");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string bytes(data, data + size);
    CheckLine(bytes);
    std::u16string pairs(size / 2, u'\0');
    for (size_t i = 0; i < pairs.size(); ++i)
        pairs[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    CheckLine(pairs);
    return 0;
}

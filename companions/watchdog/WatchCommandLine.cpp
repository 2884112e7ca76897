/*
 * Pulls a quoted option's value from the command line where the option first appears.
 */
#include "companions/watchdog/WatchCommandLine.h"

std::optional<std::u16string> QuotedOption(std::u16string_view commandLine, std::u16string_view option)
{
    std::u16string opening = std::u16string(option) + u'"';
    size_t at = commandLine.find(opening);
    if (at == std::u16string_view::npos)
        return std::nullopt;
    size_t start = at + opening.size();
    size_t end = commandLine.find(u'"', start);
    if (end == std::u16string_view::npos || end == start)
        return std::nullopt;
    // From x -t"ZOL" y, start lies just past -t", end at the closing quote, giving ZOL.
    return std::u16string(commandLine.substr(start, end - start));
}

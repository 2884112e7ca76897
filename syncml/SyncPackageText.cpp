/*
 * Reads the converted package through the key reader and the section finder, one value or section
 * at a time. A value comes back as its own string, and a section as a view into the same text, so
 * that section can be searched again as a package of its own.
 */
#include "syncml/SyncPackageText.h"

#include "syncml/CSyncEngineApp.h"
#include "syncml/SyncmlReaders.h"

std::string PackageValue(std::string_view text, const char* name)
{
    char value[260] = {};
    if (text.empty() || !SyncGetKeyValue(text.data(), static_cast<int>(text.size()), name, value))
        return {};
    std::string found(value);
    // A value that starts with "</" is the element's end tag, so the element was empty.
    if (found.rfind("</", 0) == 0)
        return {};
    return found;
}

std::optional<std::string_view> PackageSection(const CSyncEngineApp& app, std::string_view text, const char* name)
{
    const char* start = nullptr;
    int length = 0;
    // Empty text yields no section without calling the finder.
    if (text.empty()
        || !SyncGetSpecialSection(text.data(), static_cast<int>(text.size()), name, &start, &length, nullptr,
            app.m_policy.sectionStopsAtSyncmlEnd))
        return std::nullopt;
    return std::string_view(start, static_cast<size_t>(length));
}

bool PackageHasFinal(const CSyncEngineApp& app, std::string_view text)
{
    return PackageSection(app, text, "Final").has_value();
}

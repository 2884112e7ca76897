#pragma once

// Reading the phone's converted package by its elements: the key reader and the section finder
// over views of the text, so that a section can be read further as a package of its own.

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

class CSyncEngineApp;

// The value of the element `name` in the text: the line after its start tag, empty when the
// element is absent or empty (the line is then its end tag).
std::string PackageValue(std::string_view text, const char* name);

// The first section `name` in the text, as the build's section finder finds it.
std::optional<std::string_view> PackageSection(const CSyncEngineApp& app, std::string_view text, const char* name);

// Calls `each` for every section `name` in the text, one after the other, until it answers false;
// false then. A section found is stepped over by its start tag, so a nested one is found next.
template<typename Each>
bool ForEachPackageSection(const CSyncEngineApp& app, std::string_view text, const char* name, Each each)
{
    size_t step = strlen(name) + 2;
    while (auto section = PackageSection(app, text, name)) {
        if (!each(*section))
            return false;
        text.remove_prefix(static_cast<size_t>(section->data() - text.data()) + step);
    }
    return true;
}

// Whether the package holds the Final of the phone's last message.
bool PackageHasFinal(const CSyncEngineApp& app, std::string_view text);

/*
 * Merges a phone's identity into an INI-style settings text and writes it back to the device.
 * merge_mobile_settings splits the old text into lines and walks them, tracking whether it is
 * inside the first [mobile] section. In that section it puts the phone's value in the first
 * occurrence of each of the four keys and drops later ones, then adds the keys not found just
 * before the blank lines that close the section. A text with no [mobile] section gets one
 * appended. write_mobile_settings reads the current file, if there is one, merges it and writes
 * the whole result.
 */
#include "MobileSettings.h"

#include "DeviceFiles.h"
#include "platform.h"

#include "WideText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace kivo {

namespace {

// Takes the text by value so it can blank the line breaks in its own copy. The first conversion
// call only measures and the second fills; a failed measure gives 0, so the result is empty.
std::string ansi_of(std::u16string text)
{
    // A line break inside a value would start a new line of the file.
    std::replace_if(
        text.begin(), text.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');
    if (text.empty())
        return {};
    int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(std::max(length, 0)), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), narrow.data(), length, nullptr, nullptr);
    return narrow;
}

// Trims only spaces and tabs, for example "  a b\t" gives "a b"; a line of nothing else gives an
// empty string.
std::string trimmed(std::string_view text)
{
    auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Compares ASCII letters without case; the unsigned char cast keeps bytes above 0x7F valid for
// tolower.
bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

std::string merge_mobile_settings(const std::string& old_text, const PhoneIdentity& phone)
{
    // This order is also the order in which missing keys are added: name, phone, company, IMEI.
    std::array<std::pair<std::string, std::string>, 4> keys { {
        { "name", ansi_of(phone.name) },
        { "phone", ansi_of(phone.model) },
        { "company", ansi_of(phone.maker) },
        { "IMEI", ansi_of(phone.imei) },
    } };
    // Marks each key once its first occurrence in the section has been output.
    std::array<bool, 4> written {};
    std::vector<std::string> lines;
    size_t start = 0;
    // "a\r\n\r\nb\n" splits into "a", "" and "b"; a final newline adds no empty line because the
    // loop stops at the end of the text.
    while (start < old_text.size()) {
        size_t end = old_text.find('\n', start);
        std::string line = old_text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end == std::string::npos ? old_text.size() : end + 1;
    }
    std::vector<std::string> out;
    bool in_mobile = false;
    bool found_section = false;
    auto add_missing = [&] {
        // After the section's last key, before the blank lines that part it from the next.
        size_t at = out.size();
        // With out = ["[mobile]", "name=x", "", ""], at stops at 2, so the missing keys go between
        // "name=x" and the blanks, in key order.
        while (at > 0 && trimmed(out[at - 1]).empty())
            --at;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!written[i])
                out.insert(out.begin() + static_cast<long>(at++), keys[i].first + "=" + keys[i].second);
        }
    };
    for (auto& line : lines) {
        std::string bare = trimmed(line);
        // A line whose trimmed form starts with '[' is a header, and it closes a [mobile] section
        // that is still open.
        if (!bare.empty() && bare.front() == '[') {
            if (in_mobile)
                add_missing();
            auto close = bare.find(']');
            // "[ Mobile ]" matches, because the name between the brackets is trimmed. A header
            // without ']' never matches. A second [mobile] section is passed through as it stands.
            in_mobile = close != std::string::npos && same_name(trimmed(bare.substr(1, close - 1)), "mobile") && !found_section;
            found_section = found_section || in_mobile;
            out.push_back(line);
            continue;
        }
        if (in_mobile) {
            auto equals = line.find('=');
            // A line without '=' gets an empty key, which matches none of the four, so the line is
            // kept.
            std::string key = equals == std::string::npos ? std::string() : trimmed(line.substr(0, equals));
            auto known = std::find_if(keys.begin(), keys.end(), [&](auto& pair) { return same_name(pair.first, key); });
            if (known != keys.end()) {
                size_t index = static_cast<size_t>(known - keys.begin());
                if (!written[index]) {
                    // The key keeps the file's spelling, for example "Imei", and only its value is
                    // replaced.
                    out.push_back(key + "=" + known->second);
                    written[index] = true;
                }
                continue;
            }
        }
        out.push_back(line);
    }
    // A section still open at the end of the text is completed here. A section that closed earlier
    // was completed at the next header.
    if (in_mobile) {
        add_missing();
    } else if (!found_section) {
        out.push_back("[mobile]");
        add_missing();
    }
    std::string text;
    // Every line ends in CRLF, the last one too, whatever endings the old text had.
    for (auto& line : out)
        text += line + "\r\n";
    return text;
}

// A file that does not exist is merged from empty text, so it gets only the [mobile] section.
bool write_mobile_settings(const std::u16string& path, const PhoneIdentity& phone)
{
    std::string old_text;
    if (GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        auto old_bytes = read_device_file(path);
        // A file that cannot be read whole is not replaced: its other keys would be lost.
        if (!old_bytes)
            return false;
        old_text.assign(old_bytes->begin(), old_bytes->end());
    }
    std::string text = merge_mobile_settings(old_text, phone);
    return write_device_file(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

} // namespace kivo

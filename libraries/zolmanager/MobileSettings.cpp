#include "libraries/zolmanager/MobileSettings.h"

#include "libraries/zolmanager/DeviceFiles.h"
#include "platform/include/platform.h"

#include "platform/include/kernel/WideText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

namespace kivo {

namespace {

// The UTF-8 mark that begins a settings file in UTF-8 (Kitbase's INI files, AnsiText.h).
constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";

std::u16string one_line(std::u16string text)
{
    // A line break inside a value would start a new line of the file.
    std::replace_if(
        text.begin(), text.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');
    return text;
}

std::string narrow_of(UINT page, const std::u16string& text)
{
    if (text.empty())
        return {};
    int length = WideCharToMultiByte(page, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(std::max(length, 0)), '\0');
    WideCharToMultiByte(page, 0, text.c_str(), static_cast<int>(text.size()), narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::u16string wide_of(UINT page, const std::string& text)
{
    if (text.empty())
        return {};
    int length = MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string wide(static_cast<size_t>(std::max(length, 0)), u'\0');
    MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// Whether the ANSI code page holds the text: taken there and back, it comes out the same.
bool ansi_holds(const std::u16string& text)
{
    return wide_of(CP_ACP, narrow_of(CP_ACP, text)) == text;
}

std::string trimmed(std::string_view text)
{
    auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

std::string merge_mobile_settings(const std::string& given_text, const PhoneIdentity& phone)
{
    const std::array<std::u16string, 4> values { one_line(phone.name), one_line(phone.model), one_line(phone.maker), one_line(phone.imei) };
    // The file stays in the ANSI code page, as every earlier one was, while the page holds what it
    // keeps; a name it cannot hold ("张伟的手机", "Renée" on a Big5 device) turns the whole file
    // into UTF-8 behind its mark, which the phone link's readers take, rather than into '?'.
    std::string old_text = given_text;
    bool utf8 = old_text.starts_with(utf8_mark);
    if (utf8) {
        // The mark and the end of its line: written again below.
        old_text.erase(0, utf8_mark.size());
        if (old_text.starts_with("\r\n"))
            old_text.erase(0, 2);
        else if (old_text.starts_with("\n"))
            old_text.erase(0, 1);
    } else if (!std::all_of(values.begin(), values.end(), ansi_holds)) {
        utf8 = true;
        old_text = narrow_of(CP_UTF8, wide_of(CP_ACP, old_text));
    }
    auto text_of = [&](const std::u16string& value) { return narrow_of(utf8 ? CP_UTF8 : CP_ACP, value); };
    std::array<std::pair<std::string, std::string>, 4> keys { {
        { "name", text_of(values[0]) },
        { "phone", text_of(values[1]) },
        { "company", text_of(values[2]) },
        { "IMEI", text_of(values[3]) },
    } };
    std::array<bool, 4> written {};
    std::vector<std::string> lines;
    size_t start = 0;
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
        while (at > 0 && trimmed(out[at - 1]).empty())
            --at;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!written[i])
                out.insert(out.begin() + static_cast<long>(at++), keys[i].first + "=" + keys[i].second);
        }
    };
    for (auto& line : lines) {
        std::string bare = trimmed(line);
        if (!bare.empty() && bare.front() == '[') {
            if (in_mobile)
                add_missing();
            auto close = bare.find(']');
            in_mobile = close != std::string::npos && same_name(trimmed(bare.substr(1, close - 1)), "mobile") && !found_section;
            found_section = found_section || in_mobile;
            out.push_back(line);
            continue;
        }
        if (in_mobile) {
            auto equals = line.find('=');
            std::string key = equals == std::string::npos ? std::string() : trimmed(line.substr(0, equals));
            auto known = std::find_if(keys.begin(), keys.end(), [&](auto& pair) { return same_name(pair.first, key); });
            if (known != keys.end()) {
                size_t index = static_cast<size_t>(known - keys.begin());
                if (!written[index]) {
                    out.push_back(key + "=" + known->second);
                    written[index] = true;
                }
                continue;
            }
        }
        out.push_back(line);
    }
    if (in_mobile) {
        add_missing();
    } else if (!found_section) {
        out.push_back("[mobile]");
        add_missing();
    }
    // The mark on a line of its own: a reader that knows no mark takes it for a comment line.
    std::string text = utf8 ? std::string(utf8_mark) + "\r\n" : std::string();
    for (auto& line : out)
        text += line + "\r\n";
    return text;
}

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

std::optional<std::string> mobile_settings_imei(const std::u16string& path)
{
    auto bytes = read_device_file(path);
    if (!bytes)
        return std::nullopt;
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    bool in_mobile = false;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line = trimmed(std::string_view(line).substr(0, line.size() - 1));
        if (!line.empty() && line.front() == '[') {
            auto close = line.find(']');
            // Only the first section "mobile" counts, as for the writer.
            if (in_mobile)
                return std::nullopt;
            in_mobile = close != std::string::npos && same_name(trimmed(std::string_view(line).substr(1, close - 1)), "mobile");
            continue;
        }
        auto equals = line.find('=');
        if (in_mobile && equals != std::string::npos && same_name(trimmed(std::string_view(line).substr(0, equals)), "IMEI"))
            return trimmed(std::string_view(line).substr(equals + 1));
    }
    return std::nullopt;
}

} // namespace kivo

#include "libraries/zolmanager/SyncAnchors.h"

#include "libraries/zolmanager/DeviceFiles.h"
#include "platform/include/platform.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace kivo {

namespace {

// An anchor file larger than this is not one of ours.
constexpr DWORD largest_file = 1 << 20;
// The longest anchor a store record carries, less its zero.
constexpr size_t longest_anchor = 259;
constexpr const char* no_anchor = "-";

std::string word_or_none(const std::string& anchor)
{
    return anchor.empty() ? no_anchor : anchor;
}

std::string none_or_word(const std::string& word)
{
    return word == no_anchor ? std::string() : word;
}

} // namespace

SyncAnchors::SyncAnchors(std::u16string path)
    : m_path(std::move(path))
{
}

SyncAnchors::Table SyncAnchors::read() const
{
    Table table;
    HANDLE file = CreateFile(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return table;
    DWORD size = GetFileSize(file, nullptr);
    std::string text(size == INVALID_FILE_SIZE || size > largest_file ? 0 : size, '\0');
    DWORD got = 0;
    bool whole = ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr) && got == text.size();
    CloseHandle(file);
    if (!whole)
        return table;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string imei, store;
        Anchor anchor;
        if (!(words >> imei >> store >> anchor.last >> anchor.next))
            continue;
        imei = none_or_word(imei);
        // A file of before the phone's anchors were kept has none.
        std::string phone_last, phone_next;
        if (words >> phone_last >> phone_next) {
            anchor.phone_last = none_or_word(phone_last);
            anchor.phone_next = none_or_word(phone_next);
        }
        table[{ imei, store }] = anchor;
    }
    return table;
}

bool SyncAnchors::write(const Table& table) const
{
    std::string text;
    for (auto& [key, anchor] : table)
        // A phone that gave no IMEI still has its line.
        text += word_or_none(key.first) + " " + key.second + " " + anchor.last + " " + anchor.next + " " + word_or_none(anchor.phone_last) + " "
            + word_or_none(anchor.phone_next) + "\n";
    return write_device_file(m_path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

SyncAnchors::Anchor SyncAnchors::begin(const std::string& imei, const std::string& store)
{
    Table table = read();
    Anchor& anchor = table[{ imei, store }];
    // A store never synchronised has "0" for its last anchor in the file and none toward the phone.
    long long last = anchor.last.empty() ? 0 : std::strtoll(anchor.last.c_str(), nullptr, 10);
    anchor.last = std::to_string(last);
    anchor.next = std::to_string(last + 1);
    // The phone keeps a new Last only from a session in which it sent its changes, which is a
    // change read: a session without one leaves the phone's anchor where it was.
    anchor.phone_next = anchor.phone_last;
    write(table);
    return { last == 0 ? std::string() : anchor.last, anchor.next, {}, {} };
}

bool SyncAnchors::commit(const std::string& imei)
{
    Table table = read();
    for (auto& [key, anchor] : table) {
        if (key.first == imei) {
            anchor.last = anchor.next;
            anchor.phone_last = anchor.phone_next;
        }
    }
    return write(table);
}

bool SyncAnchors::abandon(const std::string& imei)
{
    Table table = read();
    for (auto& [key, anchor] : table) {
        if (key.first == imei) {
            anchor.next = anchor.last;
            anchor.phone_next = anchor.phone_last;
        }
    }
    return write(table);
}

std::string SyncAnchors::phone_anchor(const std::string& imei, const std::string& store) const
{
    Table table = read();
    auto found = table.find({ imei, store });
    return found == table.end() ? std::string() : found->second.phone_last;
}

bool SyncAnchors::phone_next(const std::string& imei, const std::string& store, const std::string& anchor)
{
    bool one_word = !anchor.empty() && anchor.size() <= longest_anchor && anchor != no_anchor
        && std::all_of(anchor.begin(), anchor.end(), [](unsigned char c) { return c > 0x20 && c != 0x7F; });
    Table table = read();
    auto found = table.find({ imei, store });
    // A store the session did not begin has no line to keep it in.
    if (found == table.end())
        return false;
    found->second.phone_next = one_word ? anchor : std::string();
    return write(table);
}

} // namespace kivo

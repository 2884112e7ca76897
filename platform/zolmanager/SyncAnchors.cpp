/*
 * Keeps sync anchors per phone IMEI and store in a text file. Each public call reads the whole
 * file into a map keyed by (IMEI, store), changes it and writes all of it back; only the path is
 * kept between calls. A missing, unreadable or oversized file gives an empty table, and a line
 * without four words is skipped.
 */
#include "SyncAnchors.h"

#include "DeviceFiles.h"
#include "platform.h"

#include <cstdlib>
#include <sstream>

namespace kivo {

namespace {

// An anchor file larger than this is not one of ours.
constexpr DWORD largest_file = 1 << 20;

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
    // An unknown size, or one past the cap, reads zero bytes. That read succeeds, so the table
    // comes out empty.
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
        // Words are split on whitespace and extra words are ignored. A later line for the same
        // IMEI and store replaces an earlier one.
        if (words >> imei >> store >> anchor.last >> anchor.next)
            table[{ imei, store }] = anchor;
    }
    return table;
}

bool SyncAnchors::write(const Table& table) const
{
    std::string text;
    // The map's order keeps the file sorted by IMEI, then by store.
    for (auto& [key, anchor] : table)
        text += key.first + " " + key.second + " " + anchor.last + " " + anchor.next + "\n";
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
    write(table);
    return { last == 0 ? std::string() : anchor.last, anchor.next };
}

bool SyncAnchors::commit(const std::string& imei)
{
    Table table = read();
    // Moves every store of the IMEI, including those that no session began.
    for (auto& [key, anchor] : table) {
        if (key.first == imei)
            anchor.last = anchor.next;
    }
    return write(table);
}

bool SyncAnchors::abandon(const std::string& imei)
{
    Table table = read();
    for (auto& [key, anchor] : table) {
        if (key.first == imei)
            anchor.next = anchor.last;
    }
    return write(table);
}

} // namespace kivo

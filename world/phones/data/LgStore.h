#pragma once

#include "platform/bluetooth/PhoneData.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// An LG handset's file store over the phone's file tree: its numbered folders are the top folders
// that carry a folder number (their `regno`), its files those directly in them, each with the
// handset's name (the file's name), size, type code and the name it shows (`title`). Files count
// from 1 in the order the phone keeps them. The store holds `capacity_bytes`; what the files take
// is not free.
class LgStore {
public:
    static constexpr uint64_t capacity_bytes = 8'000'000;

    struct Folder {
        int number = 0;
        std::u16string path;
    };

    static std::vector<Folder> folders(const PhoneData&);
    static std::optional<Folder> folder(const PhoneData&, int number);
    // The folder's files, in order; nothing for a folder that is not there.
    static std::vector<const PhoneFileItem*> files(const PhoneData&, int number);
    // A file of the folder by its place (from 1), or by its name or the name it shows.
    static const PhoneFileItem* file_at(const PhoneData&, int number, int index);
    static const PhoneFileItem* file_named(const PhoneData&, int number, std::u16string_view name);
    // A file named so in any numbered folder.
    static const PhoneFileItem* file_anywhere(const PhoneData&, std::u16string_view name);
    static uint64_t free_bytes(const PhoneData&);
    // Stores a file in the folder under its name, taking the place of one of that name; false when
    // the folder is not there, the name cannot be a file's, or the store has no room.
    static bool add(PhoneData&, int number, std::u16string_view name, std::u16string_view title, int type_code,
        std::vector<uint8_t> bytes, const PhoneTime& time);
    static bool remove(PhoneData&, const PhoneFileItem&);
    // The type code a file has: the one it was given, else the one its kind of file has.
    static int type_code_of(const PhoneFileItem&);
};

} // namespace kivo

// Makes the audio player's play list of a fresh simulated card: its bookmark "bmkAud.rom" and list
// "listAud.lst" in FOLDER (which stands for the card's root), holding the songs given, in order,
// as paths under the card. They are the player's own records in its parameter files, so that a
// newcomer's first start finds the songs listed and the first one current, stopped at its start.
// As the player's writer leaves them, they are hidden, and the attribute goes where the device's
// volumes keep it on this machine.
//
// usage: make-card-playlist FOLDER SONG...   (SONG as "Music/tone.mp3")

#include "media/audio/AudioBookmark.h"
#include "platform/include/kernel/WideText.h"
#include "sim/CardParameterFile.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* tool = "make-card-playlist";

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make-card-playlist FOLDER SONG...\n");
        return 2;
    }
    std::filesystem::path card = argv[1];
    std::vector<std::u16string> songs;
    for (int i = 2; i < argc; ++i) {
        std::u16string path = u"\\SDMMC\\" + kivo::to_utf16(argv[i]);
        for (auto& unit : path) {
            if (unit == u'/')
                unit = u'\\';
        }
        if (path.size() > max_path_units) {
            std::fprintf(stderr, "make-card-playlist: %s is too long for a list slot\n", argv[i]);
            return 1;
        }
        songs.push_back(path);
    }
    if (songs.size() > static_cast<size_t>(max_list_entries)) {
        std::fprintf(stderr, "make-card-playlist: more than %d songs\n", max_list_entries);
        return 1;
    }

    // The first start of a new device: the first song current, stopped at its start, the
    // player's default settings.
    AudioBookmark bookmark;
    bookmark.list_count = static_cast<int32_t>(songs.size());
    bookmark.list_bytes = bookmark.list_count * static_cast<int32_t>(list_slot_bytes);
    bookmark.current_path = songs.front();
    auto record = encode_bookmark(bookmark);
    auto slots = encode_list(songs);

    std::error_code made;
    std::filesystem::create_directories(card, made);
    const auto bookmark_file = card / "bmkAud.rom";
    const auto list_file = card / "listAud.lst";
    if (!write_card_parameter_file(tool, bookmark_file, record) || !write_card_parameter_file(tool, list_file, slots))
        return 1;
    kivo::AttributeStore attributes;
    for (const auto& file : { bookmark_file, list_file }) {
        if (!hide_card_file(tool, attributes, file))
            return 1;
    }
    attributes.flush();
    return 0;
}

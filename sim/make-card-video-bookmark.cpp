// Makes the video player's bookmark of a fresh simulated card: "bmkVid.rom" in FOLDER (which stands
// for the card's root), naming a folder of the card and its film to resume, stopped at its start
// with the player's default mode and volume. It is the player's own record in its parameter file,
// so that a newcomer's first start finds that folder listed and its film loaded. As the player's
// writer leaves it, it is hidden, and the attribute goes where the device's volumes keep it on this
// machine.
//
// usage: make-card-video-bookmark FOLDER VIDEO_FOLDER FILM   (VIDEO_FOLDER as "Video")

#include "media/video/VideoBookmark.h"
#include "platform/include/kernel/WideText.h"
#include "sim/CardParameterFile.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    constexpr const char* tool = "make-card-video-bookmark";
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FOLDER VIDEO_FOLDER FILM\n", tool);
        return 2;
    }
    std::filesystem::path card = argv[1];
    VideoBookmark bookmark;
    bookmark.state = 0; // stopped
    bookmark.folder = u"\\SDMMC\\" + kivo::to_utf16(argv[2]) + u"\\";
    bookmark.file_name = kivo::to_utf16(argv[3]);
    for (auto& unit : bookmark.folder) {
        if (unit == u'/')
            unit = u'\\';
    }
    if (bookmark.folder.size() > max_bookmark_units || bookmark.file_name.size() > max_bookmark_units) {
        std::fprintf(stderr, "%s: the folder or the film's name is too long for the bookmark\n", tool);
        return 1;
    }
    auto record = encode_video_bookmark(bookmark);

    std::error_code made;
    std::filesystem::create_directories(card, made);
    const auto bookmark_file = card / "bmkVid.rom";
    if (!write_card_parameter_file(tool, bookmark_file, record))
        return 1;
    kivo::AttributeStore attributes;
    if (!hide_card_file(tool, attributes, bookmark_file))
        return 1;
    attributes.flush();
    return 0;
}

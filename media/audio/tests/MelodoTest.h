#pragma once

#include "platform/gdi/tests/ScreenshotPixels.h"
#include "platform/kernel/tests/TestDevice.h"
#include "platform/storage/tests/DeviceFileFixtures.h"
#include "world/card/TestClips.h"

#include "media/audio/AudioBookmark.h"
#include "media/audio/CMelodoApp.h"
#include "media/audio/CMelodoDlg.h"
#include "media/tests/MediaProgramTest.h"
#include "platform/chipfilters/VendorFilters.h"
#include "platform/drivers/StreamDrivers.h"
#include "platform/dshow/MediaClasses.h"
#include "platform/gdi/DrawLog.h"
#include "platform/gdi/Gdi.h"
#include "platform/include/platform.h"
#include "platform/storage/Volumes.h"
#include "shell/notify/KivoNotify.h"
#include "support/CParmFileRW.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kivo::test {

inline constexpr const char16_t* fake_navi_image = u"\\NAND\\App\\FakeNavi.exe";
inline constexpr const char16_t* bookmark_path = u"\\SDMMC\\bmkAud.rom";
inline constexpr const char16_t* list_path = u"\\SDMMC\\listAud.lst";

// The songs the fixture script made: one, two and three (4, 5 and 6 whole seconds), long (a long
// title) and damaged (text named like a song).
inline std::filesystem::path song_source(const std::string& name)
{
    return std::filesystem::path(MELODO_SONGS) / (name + ".mp3");
}

inline std::u16string song_path(const std::string& name)
{
    return u"\\SDMMC\\Music\\" + std::u16string(name.begin(), name.end()) + u".mp3";
}

// Whether the log holds the picture painted with its top left corner at (x, y).
inline bool bitmap_at(const std::vector<DrawLog::Entry>& entries, UINT id, LONG x, LONG y)
{
    return std::any_of(entries.begin(), entries.end(),
        [&](auto& e) { return e.bitmap_id == id && e.rect.left == x && e.rect.top == y && e.painted; });
}

class MelodoTest : public MediaProgramTest<CMelodoDlg, MSG_AUDIO_READY> {
public:
    MelodoTest()
        : MediaProgramTest(melodo_image_path, u"audio", 0)
    {
        set_up_device();
    }
    void install_program(Device& target) override
    {
        install_stream_drivers(target);
        install_media_classes(target);
        install_vendor_filters(target);
        register_melodo(target);
        target.programs().add(fake_navi_image, [](std::u16string_view) { return run_fake_home<MSG_AUDIO_READY>(NAVI_WINDOW_TITLE); });
    }

    void add_song(const std::string& name)
    {
        auto host = host_path_in(device->root(), song_path(name));
        std::filesystem::create_directories(host.parent_path());
        std::filesystem::copy_file(song_source(name), host, std::filesystem::copy_options::overwrite_existing);
    }

    // A bookmark and list as the player writes them, for the songs named.
    void write_state(const std::vector<std::string>& songs, AudioBookmark bookmark)
    {
        std::vector<std::u16string> paths;
        for (auto& song : songs) {
            add_song(song);
            paths.push_back(song_path(song));
        }
        bookmark.list_count = static_cast<int32_t>(paths.size());
        bookmark.list_bytes = bookmark.list_count * 512;
        auto record = encode_bookmark(bookmark);
        auto slots = encode_list(paths);
        CParmFileRW file;
        ASSERT_EQ(file.Write(bookmark_path, record.data(), static_cast<int>(record.size())), 0);
        ASSERT_EQ(file.Write(list_path, slots.data(), static_cast<int>(slots.size())), 0);
    }
    void write_list(const std::vector<std::string>& songs, int mode = 0)
    {
        AudioBookmark bookmark;
        bookmark.play_mode = mode;
        bookmark.current_path = song_path(songs.front());
        write_state(songs, bookmark);
    }

    // Whether the player's window is there.
    bool running() const { return FindWindow(nullptr, u"audio") != nullptr; }

    std::vector<DrawLog::Entry> drawn() const { return device->component<Gdi>().draw_log().entries(); }
    void forget_drawing() { device->component<Gdi>().draw_log().clear(); }
    // The last list position written ("2/3"), empty when none was.
    std::u16string last_position() const
    {
        auto entries = drawn();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            // Centred text is logged where its line went, inside the place (25, 155, 85, 35).
            if (it->call == "DrawText" && it->rect.left >= 25 && it->rect.left < 110 && it->rect.top >= 155 && it->rect.top < 190)
                return it->text;
        }
        return {};
    }
    bool wrote(std::u16string_view text) const { return device->component<Gdi>().draw_log().last_text(text).has_value(); }

    // The list number of the current song, as the position text gives it.
    static int current_song(CMelodoDlg& dialog) { return dialog.m_Order[static_cast<size_t>(dialog.m_nCurPos)] + 1; }
};

} // namespace kivo::test

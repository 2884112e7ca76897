#pragma once

#include "platform/gdi/tests/ScreenshotPixels.h"
#include "platform/kernel/tests/TestDevice.h"
#include "platform/storage/tests/DeviceFileFixtures.h"
#include "world/card/TestClips.h"

#include "media/tests/MediaProgramTest.h"
#include "media/video/CFlickroApp.h"
#include "media/video/CFlickroDlg.h"
#include "media/video/VideoBookmark.h"
#include "platform/chipfilters/VendorFilters.h"
#include "platform/drivers/StreamDrivers.h"
#include "platform/dshow/FilterGraphs.h"
#include "platform/dshow/MediaClasses.h"
#include "platform/gdi/DrawLog.h"
#include "platform/gdi/Gdi.h"
#include "platform/include/platform.h"
#include "platform/storage/Volumes.h"
#include "shell/notify/KivoNotify.h"
#include "support/CParmFileRW.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kivo::test {

inline constexpr const char16_t* bookmark_path = u"\\SDMMC\\bmkVid.rom";
inline constexpr const char16_t* video_folder = u"\\SDMMC\\Video\\";

// A film the fixture script made: one (3.5 s), two (4.5 s), three (5.5 s, WMV), damaged (an MP4
// cut in half), sparse (10.5 s, key frames 4 s apart), single (14.5 s, its only key frame at
// the start), wide (30.5 s, 640 by 360, 25 pictures a second) and standard (3.5 s, 320 by 240).
struct Film {
    std::string source;  // the fixture's file
    std::u16string name; // the name on the card
};

inline std::filesystem::path film_source(const std::string& source)
{
    return std::filesystem::path(FLICKRO_CLIPS) / source;
}

class FlickroTest : public MediaProgramTest<CFlickroDlg, MSG_VIDEO_READY> {
public:
    // A tap or a notify is given a tenth of a second for what it set off (the worker's stop waits
    // for the film's threads, which go on with the clock).
    FlickroTest()
        : MediaProgramTest(flickro_image_path, u"video", 100)
    {
        set_up_device();
    }
    void install_program(Device& target) override
    {
        install_stream_drivers(target);
        install_media_classes(target);
        install_vendor_filters(target);
        register_flickro(target);
    }

    void add_film(const Film& film, std::u16string_view folder = video_folder)
    {
        auto host = host_path_in(device->root(), std::u16string(folder) + film.name);
        std::filesystem::create_directories(host.parent_path());
        std::filesystem::copy_file(film_source(film.source), host, std::filesystem::copy_options::overwrite_existing);
    }

    // The films in the video folder, and a bookmark as the player writes it naming the film
    // `current` of them.
    void write_films(const std::vector<Film>& films, size_t current = 0, VideoBookmark bookmark = bookmark_stopped())
    {
        for (const Film& film : films)
            add_film(film);
        bookmark.folder = video_folder;
        bookmark.file_name = films.at(current).name;
        write_bookmark(bookmark);
    }
    static VideoBookmark bookmark_stopped()
    {
        VideoBookmark bookmark;
        bookmark.state = State_Stopped;
        return bookmark;
    }
    void write_bookmark(const VideoBookmark& bookmark)
    {
        auto record = encode_video_bookmark(bookmark);
        ASSERT_EQ(CParmFileRW().Write(bookmark_path, record.data(), static_cast<int>(record.size())), 0);
    }
    // Three films of the fixture, a b c in the list's order.
    static std::vector<Film> three_films()
    {
        return { { "one.mp4", u"a.mp4" }, { "two.mp4", u"b.mp4" }, { "three.wmv", u"c.wmv" } };
    }

    bool running() const { return device->find_process(flickro_image_path) != nullptr; }

    // The message's X: the message stands at (55, 40), its X at (260, 155) within it.
    void close_message() { tap(55 + 260 + 31, 40 + 155 + 19); }

    // The device time of the last debug line holding the text.
    uint64_t last_debug_time(std::string_view text)
    {
        uint64_t time = 0;
        for (auto& line : device->debug_log().lines()) {
            if (line.text.find(text) != std::string::npos)
                time = line.time_ms;
        }
        return time;
    }

    DrawLog& draw_log() { return device->component<Gdi>().draw_log(); }
    bool wrote(std::u16string_view text) { return draw_log().last_text(text).has_value(); }
    bool shown(UINT bitmap) { return draw_log().last_bitmap(bitmap).has_value(); }
    // The texts written at a place since the log was last cleared, in order.
    std::vector<std::u16string> texts_at(LONG x, LONG y)
    {
        std::vector<std::u16string> texts;
        for (auto& entry : draw_log().entries()) {
            if (entry.call == "DrawText" && entry.rect.left == x && entry.rect.top == y && !entry.text.empty())
                texts.push_back(entry.text);
        }
        return texts;
    }
    // The last file name written over the film, empty when none was or it was cleared since.
    std::u16string shown_name()
    {
        auto texts = texts_at(100, 210);
        if (texts.empty() || texts.back().find_first_not_of(u' ') == std::u16string::npos)
            return {};
        return texts.back();
    }
    std::u16string time_shown()
    {
        auto texts = texts_at(330, 255);
        return texts.empty() ? std::u16string() : texts.back();
    }
    // Where the screen shows the video key, as left, top, right, bottom (zeros for nowhere).
    using Bounds = std::array<LONG, 4>;
    Bounds video_bounds()
    {
        auto bounds = device->component<Gdi>().video_key_bounds();
        return bounds ? Bounds { bounds->left, bounds->top, bounds->right, bounds->bottom } : Bounds {};
    }

    // The name of the file the player's graph reads, empty without a graph.
    std::u16string graph_film()
    {
        auto graphs = device->component<FilterGraphs>().graphs();
        if (graphs.empty() || graphs.back().files.empty())
            return {};
        const std::u16string& path = graphs.back().files.front();
        return path.substr(path.rfind(u'\\') + 1);
    }
    // The browser's cells: four a row, two rows; its buttons pre_folder, pre_page, next_page,
    // file_info and X along the bottom.
    static POINT cell_point(int cell) { return { 68 + 115 * (cell % 4), cell < 4 ? 81 : 160 }; }
    void tap_cell(int cell)
    {
        POINT at = cell_point(cell);
        tap(at.x, at.y);
    }
    enum class ListButton { pre_folder,
        pre_page,
        next_page,
        file_info,
        x };
    void tap_list(ListButton button) { tap(58 + 90 * static_cast<int>(button), 242); }

    static bool enabled(CFlickroDlg& dialog, CFlickroDlg::Button button) { return dialog.m_Buttons[button].m_bEnabled != 0; }
    // The film the player has loaded, by its name on the card.
    static std::u16string current_film(CFlickroDlg& dialog)
    {
        const CString& path = dialog.m_strCurPath;
        return path.Mid(path.ReverseFind(u'\\') + 1).str();
    }
};

} // namespace kivo::test

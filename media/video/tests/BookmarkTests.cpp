// The bookmark on the card: its bytes, resuming from it in each state, what the player makes of a
// damaged or stale one, and when it writes none.

#include "media/video/tests/FlickroTest.h"

#include <functional>

namespace kivo::test {
namespace {

using FlickroBookmark = FlickroTest;

std::string le32(uint32_t v)
{
    return { char(v), char(v >> 8), char(v >> 16), char(v >> 24) };
}

// A text field of 256 UTF-16 units, zero-filled.
std::string field(std::u16string_view text)
{
    std::string bytes;
    for (char16_t unit : text)
        bytes += { char(unit), char(unit >> 8) };
    bytes.resize(512, '\0');
    return bytes;
}

// A parameter file by hand: checksum of the data's bytes taken as signed, data length, 8 zeros.
std::string parm_file(const std::string& data)
{
    int32_t sum = 0;
    for (char byte : data)
        sum += static_cast<int8_t>(byte);
    return le32(static_cast<uint32_t>(sum)) + le32(static_cast<uint32_t>(data.size())) + std::string(8, '\0') + data;
}

std::string file_bytes()
{
    return read_device_file(bookmark_path).value_or("(missing)");
}

// The record the player wrote, after the file's header.
VideoBookmark saved_bookmark()
{
    auto bytes = file_bytes();
    EXPECT_EQ(bytes.size(), 16u + video_bookmark_bytes);
    bytes.resize(16 + video_bookmark_bytes);
    return decode_video_bookmark(std::span<const uint8_t, video_bookmark_bytes>(
        reinterpret_cast<const uint8_t*>(bytes.data() + 16), video_bookmark_bytes));
}

TEST_F(FlickroBookmark, ExitWritesTheRecordAsTheFileLaysItOut)
{
    write_films(three_films());
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    tap(*dialog, CFlickroDlg::btn_next);
    tap(*dialog, CFlickroDlg::btn_play);
    tap(*dialog, CFlickroDlg::btn_mode);
    tap(*dialog, CFlickroDlg::btn_mode);
    tap(*dialog, CFlickroDlg::btn_volume_up);
    pass(2300);
    ASSERT_EQ(dialog->m_Slider.GetPos(), 500) << "2 s of 4";
    close_by(APP_CLOSE);
    std::string record = le32(500) + le32(2) + le32(13) + le32(State_Running) + field(u"\\SDMMC\\Video\\") + field(u"b.mp4");
    EXPECT_EQ(file_bytes(), parm_file(record));
}

TEST_F(FlickroBookmark, EachSavedStateResumesAsItWas)
{
    struct Case {
        int state;
        int player_state;
        bool name_shown;
        bool pause_enabled;
        bool stop_enabled;
        bool backlight_held;
    };
    const Case cases[] = {
        { State_Running, State_Running, false, true, true, true },
        { State_Paused, State_Paused, true, false, true, false },
        { State_Stopped, State_Paused, true, false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        start_over();
        VideoBookmark bookmark;
        bookmark.state = c.state;
        bookmark.seek_pos = 500;
        bookmark.volume = 20;
        bookmark.play_mode = 2;
        write_films(three_films(), 1, bookmark);
        CFlickroDlg* dialog = start();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(current_film(*dialog), u"b.mp4");
        EXPECT_EQ(state(*dialog), c.player_state);
        EXPECT_EQ(dialog->m_Slider.GetPos(), 500);
        EXPECT_EQ(dialog->m_nVolume, 20);
        EXPECT_EQ(dialog->m_nPlayMode, 2);
        EXPECT_EQ(shown_name(), c.name_shown ? u"b.mp4" : u"");
        EXPECT_EQ(enabled(*dialog, CFlickroDlg::btn_play), c.state != State_Running);
        EXPECT_EQ(enabled(*dialog, CFlickroDlg::btn_pause), c.pause_enabled);
        EXPECT_EQ(enabled(*dialog, CFlickroDlg::btn_stop), c.stop_enabled);
        EXPECT_EQ(backlight().backlight_off_allowed, !c.backlight_held);
        if (c.state == State_Paused)
            review_screenshot(*device, "flickro-paused");
        // Play goes on from the middle.
        tap(*dialog, CFlickroDlg::btn_play);
        pass(1000);
        EXPECT_EQ(state(*dialog), State_Running);
        EXPECT_GE(dialog->m_Slider.GetPos(), 500);
    }
}

// A saved place the film cannot reach (its key frames lie 4 s apart and the next one passes its
// end): the bar shows where the film stands, and a running film's bar goes on from there.
TEST_F(FlickroBookmark, APlaceTheFilmCannotReachLeavesTheBarWhereTheFilmIs)
{
    for (int saved_state : { State_Paused, State_Running }) {
        SCOPED_TRACE(saved_state);
        start_over();
        VideoBookmark bookmark;
        bookmark.state = saved_state;
        bookmark.seek_pos = 950;
        write_films({ { "one.mp4", u"a.mp4" }, { "sparse.mp4", u"b.mp4" } }, 1, bookmark);
        CFlickroDlg* dialog = start();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(current_film(*dialog), u"b.mp4");
        int seconds = 0;
        int length = 0;
        dialog->m_Player.GetCurTime(&seconds);
        dialog->m_Player.GetTolTime(&length);
        ASSERT_EQ(length, 10);
        EXPECT_LT(seconds, 9) << "the film stands short of the saved place";
        if (saved_state == State_Paused) {
            EXPECT_EQ(dialog->m_Slider.GetPos(), seconds * 100);
        } else {
            pass(1000);
            dialog->m_Player.GetCurTime(&seconds);
            EXPECT_EQ(dialog->m_Slider.GetPos(), seconds * 100) << "the bar follows the film";
        }
    }
}

// A film whose only key frame is its start: a seek to its middle plays it on from 0, and the
// bookmark keeps where the film is, not where the bar was put; a bookmark that names its middle
// resumes it from its start with the bar there.
TEST_F(FlickroBookmark, TheBookmarkKeepsWhereTheFilmIsAfterASeekThatLandedBack)
{
    write_films({ { "single.mp4", u"a.mp4" } });
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    tap(*dialog, CFlickroDlg::btn_play);
    pass(2000);
    tap(51 + 378 / 2, 25);
    pass(1000);
    close_by(APP_CLOSE);
    EXPECT_EQ(saved_bookmark().seek_pos, 1000 / 14) << "1 s of 14";

    for (int saved_state : { State_Paused, State_Running }) {
        SCOPED_TRACE(saved_state);
        start_over();
        VideoBookmark bookmark;
        bookmark.state = saved_state;
        bookmark.seek_pos = 500;
        write_films({ { "single.mp4", u"a.mp4" } }, 0, bookmark);
        dialog = start();
        ASSERT_NE(dialog, nullptr);
        int seconds = -1;
        dialog->m_Player.GetCurTime(&seconds);
        EXPECT_EQ(seconds, 0);
        EXPECT_EQ(dialog->m_Slider.GetPos(), 0);
    }
}

TEST_F(FlickroBookmark, WithoutAFilmToResumeTheTransportWaitsForAFolder)
{
    struct Case {
        const char* name;
        std::function<void(FlickroTest&)> prepare;
    };
    const Case cases[] = {
        { "no bookmark", [](FlickroTest& test) { test.add_film({ "one.mp4", u"a.mp4" }); } },
        { "saved with an empty list", [](FlickroTest& test) {
             test.add_film({ "one.mp4", u"a.mp4" });
             VideoBookmark bookmark;
             bookmark.state = bookmark_state_empty;
             bookmark.volume = 7;
             test.write_bookmark(bookmark);
         } },
        { "wrong checksum", [](FlickroTest& test) {
             test.write_films(test.three_films());
             auto bytes = read_device_file(bookmark_path).value();
             bytes[40] ^= 0x20;
             ASSERT_EQ(write_device_file(bookmark_path, bytes), 0u);
         } },
        { "record of another size", [](FlickroTest& test) {
             test.add_film({ "one.mp4", u"a.mp4" });
             ASSERT_EQ(write_device_file(bookmark_path, parm_file(std::string(1039, '\0'))), 0u);
         } },
        { "folder gone", [](FlickroTest& test) {
             VideoBookmark bookmark = test.bookmark_stopped();
             bookmark.folder = u"\\SDMMC\\Gone\\";
             bookmark.file_name = u"a.mp4";
             test.write_bookmark(bookmark);
         } },
        { "film gone", [](FlickroTest& test) {
             test.write_films(test.three_films(), 1);
             DeleteFile(u"\\SDMMC\\Video\\b.mp4");
         } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_over();
        c.prepare(*this);
        CFlickroDlg* dialog = start();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->m_PlayList.GetSize(), 0);
        EXPECT_EQ(state(*dialog), State_Stopped);
        for (auto button : { CFlickroDlg::btn_play, CFlickroDlg::btn_pause, CFlickroDlg::btn_stop, CFlickroDlg::btn_previous,
                 CFlickroDlg::btn_next })
            EXPECT_FALSE(enabled(*dialog, button)) << button;
        EXPECT_FALSE(dialog->m_Slider.IsWindowEnabled());
        EXPECT_TRUE(enabled(*dialog, CFlickroDlg::btn_browse));
        tap(*dialog, CFlickroDlg::btn_play);
        EXPECT_EQ(state(*dialog), State_Stopped);
        close_by(APP_CLOSE);
        // What the next start finds: nothing to resume either, and the settings kept.
        EXPECT_EQ(saved_bookmark().state, bookmark_state_empty);
    }
}

TEST_F(FlickroBookmark, NumbersOutOfRangeTakeTheirDefaultsAndTextsStayWithinTheirFields)
{
    write_films(three_films());
    auto record = read_device_file(bookmark_path).value().substr(16);
    record.replace(0, 4, le32(1001));
    record.replace(4, 4, le32(3));
    record.replace(8, 4, le32(26));
    ASSERT_EQ(write_device_file(bookmark_path, parm_file(record)), 0u);
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->m_Slider.GetPos(), 0);
    EXPECT_EQ(dialog->m_nPlayMode, 0);
    EXPECT_EQ(dialog->m_nVolume, 12);
    EXPECT_EQ(current_film(*dialog), u"a.mp4") << "the film itself is still resumed";

    for (int32_t state : { -1, 4 }) {
        SCOPED_TRACE(state);
        VideoBookmark bookmark = bookmark_stopped();
        bookmark.state = state;
        auto bytes = encode_video_bookmark(bookmark);
        EXPECT_EQ(decode_video_bookmark(bytes).state, bookmark_state_empty);
    }
    // Fields full to their last unit, with no zero to end them, give at most 255 units.
    std::array<uint8_t, video_bookmark_bytes> full {};
    std::fill(full.begin() + 16, full.end(), uint8_t { 'x' });
    auto decoded = decode_video_bookmark(full);
    EXPECT_EQ(decoded.folder.size(), max_bookmark_units);
    EXPECT_EQ(decoded.file_name.size(), max_bookmark_units);
    VideoBookmark long_names;
    long_names.folder = std::u16string(300, u'f');
    long_names.file_name = std::u16string(300, u'n');
    auto encoded = encode_video_bookmark(long_names);
    EXPECT_EQ(encoded[16 + 2 * 255], 0) << "the folder's last unit stays zero";
    EXPECT_EQ(encoded[528 + 2 * 255], 0) << "the name's last unit stays zero";
}

TEST_F(FlickroBookmark, NothingIsWrittenAfterTheCardWentOrOnAProtectedOrFullCard)
{
    struct Case {
        const char* name;
        std::function<void(FlickroTest&)> trouble;
        WPARAM code;
    };
    const Case cases[] = {
        { "card trouble", [](FlickroTest&) {}, DRV_SD_RMV2 },
        { "write-protected", [](FlickroTest& test) { test.device->component<Volumes>().set_card_write_protected(true); }, APP_CLOSE },
        { "full", [](FlickroTest& test) { test.device->component<Volumes>().set_free_bytes(VolumeId::Card, 100); }, APP_CLOSE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_over();
        write_films(three_films());
        std::string old_bookmark = file_bytes();
        CFlickroDlg* dialog = start();
        ASSERT_NE(dialog, nullptr);
        tap(*dialog, CFlickroDlg::btn_volume_up);
        tap(*dialog, CFlickroDlg::btn_next);
        c.trouble(*this);
        close_by(c.code);
        device->component<Volumes>().set_card_write_protected(false);
        EXPECT_EQ(file_bytes(), old_bookmark);
    }
}

TEST_F(FlickroBookmark, ACloseThatReachesTheFullScreenTooSavesOnceWhatWasPlaying)
{
    write_films(three_films());
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    tap(*dialog, CFlickroDlg::btn_play);
    pass(1000);
    double_tap(240, 140);
    ASSERT_EQ(video_bounds(), (Bounds { 0, 0, 480, 272 }));
    // The home screen's close reaches every window: the main screen inside the full screen's loop,
    // then the full screen, whose 34 closes the main screen once more.
    PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, APP_CLOSE, 0);
    device->run_until([&] { return !running(); }, 5000);
    ASSERT_FALSE(running());
    VideoBookmark saved = saved_bookmark();
    EXPECT_EQ(saved.state, State_Running) << "written before the player stopped, and not again after";
    EXPECT_EQ(saved.file_name, u"a.mp4");
}

} // namespace
} // namespace kivo::test

// Playback on the virtual clock: the order of the play modes, failing songs, seeking, volume,
// the time display and the notify codes.

#include "media/audio/tests/MelodoTest.h"

#include <algorithm>
#include <set>

namespace kivo::test {
namespace {

using MelodoPlayback = MelodoTest;

// Each case starts from song 1 of a three-song list and plays it to its end three times. Mode 0
// goes 2, 3, then wraps to 1 and stops there. Mode 1 stays on song 1 and keeps running. Mode 2
// follows the same order as mode 0 but is still running after the wrap.
TEST_F(MelodoPlayback, EachModeGoesOnAfterASongAsItSays)
{
    struct Case {
        int mode;
        std::vector<int> songs_after_each_end; // the list numbers, as the position text shows them
        int state_at_last;
    };
    const Case cases[] = {
        { 0, { 2, 3, 1 }, State_Stopped },
        { 1, { 1, 1, 1 }, State_Running },
        { 2, { 2, 3, 1 }, State_Running },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Called before each case's write_list and start, so every mode begins from its own new
        // list and dialog.
        start_over();
        write_list({ "one", "two", "three" }, c.mode);
        CMelodoDlg* dialog = start();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(last_position(), u"1/3");
        tap(*dialog, CMelodoDlg::btn_play);
        std::vector<int> songs;
        for (size_t i = 0; i < c.songs_after_each_end.size(); ++i) {
            play_to_end();
            songs.push_back(current_song(*dialog));
            // The expected text is built from one digit, so song 3 gives u"3/3". This holds only
            // for lists of fewer than ten songs.
            EXPECT_EQ(last_position(), std::u16string(1, char16_t(u'0' + songs.back())) + u"/3");
        }
        EXPECT_EQ(songs, c.songs_after_each_end);
        EXPECT_EQ(state(*dialog), c.state_at_last);
    }
}

// Mode 2 plays from song 1 to song 2. The mode button then moves on to mode 3, and song 2 is
// expected to stay current and running rather than restart.
TEST_F(MelodoPlayback, ShuffleKeepsTheCurrentSongOnEntryAndShufflesAgainAtTheWrap)
{
    write_list({ "one", "two", "three" }, 2);
    CMelodoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    tap(*dialog, CMelodoDlg::btn_play);
    play_to_end();
    ASSERT_EQ(current_song(*dialog), 2);
    tap(*dialog, CMelodoDlg::btn_mode);
    ASSERT_EQ(dialog->m_nPlayMode, 3);
    EXPECT_EQ(current_song(*dialog), 2) << "the song playing stays current";
    EXPECT_EQ(state(*dialog), State_Running);
    // Only the first three entries of m_Order are checked. A repeated entry would shrink the set,
    // so equality with {0, 1, 2} means each index appears exactly once.
    auto is_permutation = [&] {
        std::set<int> entries(dialog->m_Order.begin(), dialog->m_Order.begin() + 3);
        return entries == std::set<int> { 0, 1, 2 };
    };
    EXPECT_TRUE(is_permutation());
    // Play on to the end of the order and one song past it.
    int songs_left = 3 - dialog->m_nCurPos;
    // Each song end moves m_nCurPos one place along the order. From position 1 it takes two ends
    // to reach 0: position 1 ends into 2, and position 2 wraps to 0. So 3 - m_nCurPos ends always
    // lands on the wrap.
    for (int i = 0; i < songs_left; ++i) {
        play_to_end();
        // The text shows current_song, the song's number in the list, and not its place in the
        // shuffled order.
        EXPECT_EQ(last_position(), std::u16string(1, char16_t(u'0' + current_song(*dialog))) + u"/3")
            << "the position text gives the song's list number";
    }
    EXPECT_EQ(dialog->m_nCurPos, 0);
    EXPECT_TRUE(is_permutation());
    EXPECT_EQ(state(*dialog), State_Running);
}

TEST_F(MelodoPlayback, PreviousAtTheFirstSongWrapsToTheLast)
{
    write_list({ "one", "two", "three" });
    CMelodoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    // Previous at the first song wraps to song 3 and leaves the player running. The next tap wraps
    // back from 3 to 1. Each pass(300) lets the virtual clock run long enough for the position
    // text to be drawn.
    tap(*dialog, CMelodoDlg::btn_previous);
    pass(300);
    EXPECT_EQ(last_position(), u"3/3");
    EXPECT_EQ(state(*dialog), State_Running);
    tap(*dialog, CMelodoDlg::btn_next);
    pass(300);
    EXPECT_EQ(last_position(), u"1/3");
}

// In the first three cases, next skips the bad second song and goes on to the third, so the
// position is u"3/3" and play stays enabled. The missing case does the same with the other text.
// In "all bad", next tries the damaged song, then the removed "two", then wraps to the removed
// "one". With every song failed, the player stops at position 0 with play disabled.
TEST_F(MelodoPlayback, SongsThatDoNotLoadAreSkippedWithTheirReason)
{
    struct Case {
        const char* name;
        std::vector<std::string> songs;
        std::vector<std::string> removed_after_start;
        std::u16string text;
        bool plays;
    };
    // The bad song comes second: the first is loaded at start, and next goes to the second.
    const Case cases[] = {
        { "damaged", { "one", "damaged", "two" }, {}, u"檔案毀損", true },
        { "noise", { "one", "noise", "two" }, {}, u"檔案毀損", true },
        { "noise under a tag", { "one", "tagged-noise", "two" }, {}, u"檔案毀損", true },
        { "missing", { "one", "two", "three" }, { "two" }, u"受保護檔案", true },
        { "all bad", { "one", "damaged", "two" }, { "one", "two" }, u"受保護檔案", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_over();
        write_list(c.songs);
        CMelodoDlg* dialog = start();
        ASSERT_NE(dialog, nullptr);
        // The files are removed only after start, because the first song must still load for the
        // dialog to open. In "all bad", the last failure is a missing file, so its text is the one
        // expected.
        for (auto& song : c.removed_after_start)
            std::filesystem::remove(host_path_in(device->root(), song_path(song)));
        tap(*dialog, CMelodoDlg::btn_next);
        pass(300);
        EXPECT_TRUE(wrote(c.text));
        if (c.plays) {
            EXPECT_EQ(state(*dialog), State_Running);
            EXPECT_EQ(last_position(), u"3/3");
            EXPECT_EQ(dialog->m_Buttons[CMelodoDlg::btn_play].m_bEnabled, 1);
        } else {
            EXPECT_EQ(state(*dialog), State_Stopped);
            EXPECT_EQ(dialog->m_nCurPos, 0) << "each song was tried once, the last one the first";
            EXPECT_EQ(dialog->m_Buttons[CMelodoDlg::btn_play].m_bEnabled, 0);
            // The drawing log is cleared first, so wrote sees only what the disabled play tap
            // draws.
            forget_drawing();
            tap(*dialog, CMelodoDlg::btn_play);
            pass(300);
            EXPECT_FALSE(wrote(c.text)) << "a disabled play button does nothing";
        }
        // c.name is a const char*, so it is compared through std::string; comparing the pointers
        // would not compare the text.
        if (c.name == std::string("all bad"))
            review_screenshot(*device, "melodo-load-error");
    }
}

// The digit last drawn at a place of the time display, -1 when none was.
int digit_at(const std::vector<DrawLog::Entry>& entries, LONG x)
{
    // Every entry is scanned and the last match wins, so the result is the digit now showing at
    // that place. Row 70 is the time display's height.
    int digit = -1;
    for (auto& entry : entries) {
        // The ten digit pictures are taken as consecutive ids, so the offset from IDB_DIGIT_FIRST
        // is the digit itself.
        if (entry.bitmap_id >= IDB_DIGIT_FIRST && entry.bitmap_id <= IDB_DIGIT_FIRST + 9 && entry.rect.left == x && entry.rect.top == 70)
            digit = static_cast<int>(entry.bitmap_id - IDB_DIGIT_FIRST);
    }
    return digit;
}

TEST_F(MelodoPlayback, SeekingWhileStoppedStartsThereAndWhilePausedOrRunningSeeks)
{
    write_list({ "three" });
    CMelodoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    tap(*dialog, CMelodoDlg::btn_stop);
    // The bar runs from x 20 to 406: a tap at its middle is about 500 per mille, 3 s of 6.5.
    tap(20 + 193, 25);
    EXPECT_EQ(state(*dialog), State_Stopped);
    EXPECT_NEAR(dialog->m_nSeekPos, 500, 3);
    tap(*dialog, CMelodoDlg::btn_play);
    pass(1000);
    // x 366 is the place of the seconds' units digit, the only one redrawn when the clock ticks
    // from 1 s to 2 s.
    EXPECT_EQ(digit_at(drawn(), 366), 4) << "play began at 3.2 s";

    tap(*dialog, CMelodoDlg::btn_play); // pause
    ASSERT_EQ(state(*dialog), State_Paused);
    tap(20 + 39, 25); // about 100 per mille
    EXPECT_EQ(state(*dialog), State_Paused);
    EXPECT_EQ(digit_at(drawn(), 366), 0);
    tap(*dialog, CMelodoDlg::btn_play);
    pass(1000);
    EXPECT_EQ(digit_at(drawn(), 366), 1);

    tap(20 + 290, 25); // about 750 per mille, running
    EXPECT_EQ(state(*dialog), State_Running);
    pass(1000);
    EXPECT_EQ(digit_at(drawn(), 366), 5);
}

// Playback is paused at about 1 s, and a drag to 900 per mille is held there. Resuming for 2 s
// keeps the song near 3 s, below 900. So the timer must neither seek nor pull the bar back to the
// song's place while the thumb is held.
TEST_F(MelodoPlayback, TheTimerNeverMovesTheBarBack)
{
    write_list({ "three" });
    CMelodoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    tap(*dialog, CMelodoDlg::btn_play);
    pass(1000);
    tap(*dialog, CMelodoDlg::btn_play); // pause
    int bar_before = dialog->m_Slider.GetPos();
    // A finger held on the bar at 900 per mille: remembered, not yet sought.
    HWND bar = dialog->m_Slider.GetSafeHwnd();
    // The high word carries the thumb position, and lParam names the bar, so the dialog can tell
    // which scroll bar is being dragged.
    PostMessage(FindWindow(nullptr, u"audio"), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 900), reinterpret_cast<LPARAM>(bar));
    // run_until_idle delivers the posted message before play is tapped, so the drag is remembered
    // first.
    device->run_until_idle();
    tap(*dialog, CMelodoDlg::btn_play);
    pass(2000);
    EXPECT_EQ(state(*dialog), State_Running);
    EXPECT_EQ(dialog->m_nSeekPos, 900);
    EXPECT_EQ(dialog->m_Slider.GetPos(), bar_before) << "the ticks, behind 900, left the bar alone";
}

TEST_F(MelodoPlayback, VolumeStopsAtNoneAndFull)
{
    write_list({ "one" });
    CMelodoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    auto& sound = device->component<SoundDevice>();
    // More taps than the limit allows are sent, so the last ones land on the disabled button and
    // must leave the volume at 0.
    for (int i = 0; i < 14; ++i)
        tap(*dialog, CMelodoDlg::btn_volume_down);
    EXPECT_EQ(dialog->m_nVolume, 0);
    // The last value sent to the sound device is checked: 0 at no volume, and all bits set at
    // volume 25.
    EXPECT_EQ(sound.volume_changes().back().second, 0u);
    EXPECT_EQ(dialog->m_Buttons[CMelodoDlg::btn_volume_down].m_bEnabled, 0);
    EXPECT_TRUE(device->component<Gdi>().draw_log().last_bitmap(IDB_SPEAKER_MUTED).has_value());
    for (int i = 0; i < 27; ++i)
        tap(*dialog, CMelodoDlg::btn_volume_up);
    EXPECT_EQ(dialog->m_nVolume, 25);
    EXPECT_EQ(sound.volume_changes().back().second, 0xFFFFFFFFu);
    EXPECT_EQ(dialog->m_Buttons[CMelodoDlg::btn_volume_up].m_bEnabled, 0);
    EXPECT_TRUE(wrote(u"25"));
}

TEST_F(MelodoPlayback, OnlyTheTimeDigitsThatChangeAreRedrawn)
{
    write_list({ "three" });
    CMelodoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    tap(*dialog, CMelodoDlg::btn_play);
    pass(1000);
    forget_drawing();
    // Only the seconds' units digit changes between 00:00:01 and 00:00:02, so only place 366 is
    // redrawn. Both colons are drawn again on the tick.
    pass(1000); // 00:00:01 becomes 00:00:02
    std::vector<LONG> places;
    int colons = 0;
    for (auto& entry : drawn()) {
        if (entry.bitmap_id >= IDB_DIGIT_FIRST && entry.bitmap_id <= IDB_DIGIT_FIRST + 9)
            places.push_back(entry.rect.left);
        colons += entry.bitmap_id == IDB_COLON;
    }
    EXPECT_EQ(places, std::vector<LONG> { 366 });
    EXPECT_EQ(colons, 2);
}

// The clock's tick redraws digits, colons and the scrolling title every second of a song: the
// pictures it draws are loaded once, not on every tick.
TEST_F(MelodoPlayback, TheSecondTickLoadsNoPicture)
{
    write_list({ "three" });
    CMelodoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    tap(*dialog, CMelodoDlg::btn_play);
    pass(1000);
    // Loads are counted after the first tick, so the pictures loaded at start and by the first
    // drawing are not counted.
    const uint64_t loads = device->component<Gdi>().resource_loads();
    forget_drawing();
    pass(4000);
    int digits = 0;
    for (auto& entry : drawn())
        digits += entry.bitmap_id >= IDB_DIGIT_FIRST && entry.bitmap_id <= IDB_DIGIT_FIRST + 9 && entry.painted;
    EXPECT_EQ(digits, 4) << "the clock ticked every second";
    EXPECT_EQ(device->component<Gdi>().resource_loads(), loads);
}

TEST_F(MelodoPlayback, ALongTitleScrollsByACharacterASecond)
{
    write_list({ "long" });
    CMelodoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    tap(*dialog, CMelodoDlg::btn_play);
    pass(2000);
    forget_drawing();
    std::vector<std::u16string> shown;
    // Each tick's title text at (135, 155) is collected, and the log is cleared after each one so
    // the two ticks stay apart.
    for (int tick = 0; tick < 2; ++tick) {
        pass(1000);
        for (auto& entry : drawn()) {
            if (!entry.text.empty() && entry.rect.top == 155 && entry.rect.left == 135)
                shown.push_back(entry.text);
        }
        forget_drawing();
    }
    const std::u16string title = u"A title far too long to fit beside the icon on the screen";
    ASSERT_EQ(shown.size(), 2u);
    // Each tick starts the shown part one character further into the title, cut to the width.
    size_t first = title.find(shown[0]);
    ASSERT_NE(first, std::u16string::npos);
    // After the first two seconds the title has already scrolled past its first character.
    EXPECT_GT(first, 0u);
    EXPECT_EQ(title.find(shown[1]), first + 1);
    // The shown part is shorter than the rest of the title from that point, so the part drawn is
    // cut to the width.
    EXPECT_LT(shown[0].size(), title.size() - first);
}

TEST_F(MelodoPlayback, BacklightIsHeldWhilePlayingAndLetGoWhenPausedOrStopped)
{
    write_list({ "three" });
    CMelodoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(backlight().backlight_off_allowed);
    tap(*dialog, CMelodoDlg::btn_play);
    EXPECT_FALSE(backlight().backlight_off_allowed);
    // A tap while running keeps the backlight held. A pause lets it go, play takes it again, and
    // stop lets it go.
    tap(*dialog, CMelodoDlg::btn_volume_up);
    EXPECT_FALSE(backlight().backlight_off_allowed) << "a tap while playing keeps it held";
    tap(*dialog, CMelodoDlg::btn_play);
    EXPECT_TRUE(backlight().backlight_off_allowed);
    tap(*dialog, CMelodoDlg::btn_play);
    EXPECT_FALSE(backlight().backlight_off_allowed);
    tap(*dialog, CMelodoDlg::btn_stop);
    EXPECT_EQ(state(*dialog), State_Stopped);
    EXPECT_TRUE(backlight().backlight_off_allowed);
}

TEST_F(MelodoPlayback, RunAndPauseCodesActOnlyOnceTheScreenWasHandedToNavigation)
{
    // The home screen runs, but no navigation program does, so the player is not in navigation
    // mode. Here APP_MEDIA_PAUSE is ignored, and the navigation button is disabled, so tapping it
    // leaves the dialog on screen.
    start_home();
    write_list({ "three" });
    CMelodoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    tap(*dialog, CMelodoDlg::btn_play);
    notify(APP_MEDIA_PAUSE);
    EXPECT_EQ(state(*dialog), State_Running) << "on screen, the player is not paused from outside";

    tap(*dialog, CMelodoDlg::btn_navigation);
    EXPECT_TRUE(dialog->m_Buttons[CMelodoDlg::btn_navigation].m_bEnabled == 0) << "off outside navigation mode";
    tap(*dialog, CMelodoDlg::btn_play);
    EXPECT_EQ(state(*dialog), State_Paused);
    tap(*dialog, CMelodoDlg::btn_play);
    ASSERT_EQ(state(*dialog), State_Running);
}

TEST_F(MelodoPlayback, NavigationModeHandsTheScreenOverAndFollowsTheHomeScreensCodes)
{
    start_home();
    // With the navigation program started first, the player opens in navigation mode. The
    // backlight is held from the start, both volume buttons are off, and the navigation button is
    // on.
    start_program(fake_navi_image);
    write_list({ "three" });
    CMelodoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(backlight().backlight_off_allowed) << "held from the start";
    EXPECT_EQ(dialog->m_Buttons[CMelodoDlg::btn_volume_down].m_bEnabled, 0);
    EXPECT_EQ(dialog->m_Buttons[CMelodoDlg::btn_volume_up].m_bEnabled, 0);
    EXPECT_EQ(dialog->m_Buttons[CMelodoDlg::btn_navigation].m_bEnabled, 1);
    tap(*dialog, CMelodoDlg::btn_play);
    tap(*dialog, CMelodoDlg::btn_play);
    EXPECT_EQ(state(*dialog), State_Paused);
    EXPECT_FALSE(backlight().backlight_off_allowed) << "left held in navigation mode";
    tap(*dialog, CMelodoDlg::btn_play);

    // The tap hides the window and sends APP_SHOW_NAVI with 0 to the home screen. From then on the
    // run and pause codes take effect.
    tap(*dialog, CMelodoDlg::btn_navigation);
    HWND window = FindWindow(nullptr, u"audio");
    EXPECT_FALSE(IsWindowVisible(window));
    ASSERT_FALSE(g_home.notifies.empty());
    EXPECT_EQ(g_home.notifies.back(), (std::pair<WPARAM, LPARAM> { APP_SHOW_NAVI, 0 }));

    notify(APP_MEDIA_PAUSE);
    EXPECT_EQ(state(*dialog), State_Paused);
    notify(APP_MEDIA_RUN);
    EXPECT_EQ(state(*dialog), State_Running);
    // APP_SWITCH_AUDIO brings the window back, after which pause is ignored. APP_MEDIA_STOP still
    // stops the player after the clock runs.
    notify(APP_SWITCH_AUDIO);
    EXPECT_TRUE(IsWindowVisible(window));
    notify(APP_MEDIA_PAUSE);
    EXPECT_EQ(state(*dialog), State_Running) << "back on screen, the codes do nothing";
    notify(APP_MEDIA_STOP);
    pass(300);
    EXPECT_EQ(state(*dialog), State_Stopped);
    review_screenshot(*device, "melodo-navigation");
}

} // namespace
} // namespace kivo::test

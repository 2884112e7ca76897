// Playback on the virtual clock: the play modes at the end of a film, seeking, films that do not
// load, the time and the seek bar, volume, the backlight, the full screen and the notify codes.

#include "media/video/tests/FlickroTest.h"

namespace kivo::test {
namespace {

using FlickroPlayback = FlickroTest;

// The seek bar runs from x 51 to 429: the point of a position per mille.
int bar_x(int per_mille)
{
    // Multiplication comes before the integer division, so the fraction is truncated only once:
    // bar_x(300) is 51 + 113400 / 1000 = 51 + 113 = 164, and bar_x(950) is 51 + 359 = 410.
    return 51 + 378 * per_mille / 1000;
}

// Mode 0 goes on to the next film and wraps from the last to the first, mode 1 stops on the film
// that ended, and mode 2 plays the same film again.
TEST_F(FlickroPlayback, EachModeGoesOnAtTheEndOfAFilmAsItSays)
{
    struct Case {
        int mode;
        // The length of this list sets how many ends each case plays through, and it names the
        // film loaded after each one.
        std::vector<std::u16string> films_after_each_end;
        int state_at_last;
    };
    const Case cases[] = {
        { 0, { u"b.mp4", u"a.mp4" }, State_Running },
        { 1, { u"a.mp4" }, State_Stopped },
        { 2, { u"a.mp4", u"a.mp4" }, State_Running },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        start_over();
        // The play mode travels in the bookmark, so the player reads it when it starts and no mode
        // button is tapped.
        VideoBookmark bookmark = bookmark_stopped();
        bookmark.play_mode = c.mode;
        write_films({ { "one.mp4", u"a.mp4" }, { "two.mp4", u"b.mp4" } }, 0, bookmark);
        CFlickroDlg* dialog = start();
        ASSERT_NE(dialog, nullptr);
        tap(*dialog, CFlickroDlg::btn_play);
        ASSERT_EQ(state(*dialog), State_Running);
        std::vector<std::u16string> films;
        // The log is cleared before each end, so shown_name sees only what was drawn after the
        // last end.
        for (size_t i = 0; i < c.films_after_each_end.size(); ++i) {
            draw_log().clear();
            play_to_end();
            films.push_back(current_film(*dialog));
        }
        EXPECT_EQ(films, c.films_after_each_end);
        EXPECT_EQ(state(*dialog), c.state_at_last);
        // Only a stop at the end leaves the buttons as a stopped player has them, so only mode 1
        // checks them.
        if (c.mode == 1) {
            EXPECT_EQ(shown_name(), u"a.mp4") << "a stop at the end shows the film's name";
            EXPECT_TRUE(enabled(*dialog, CFlickroDlg::btn_play));
            EXPECT_FALSE(enabled(*dialog, CFlickroDlg::btn_pause));
            EXPECT_FALSE(enabled(*dialog, CFlickroDlg::btn_stop));
        }
    }
}

// With three_films the list is a, b, c: previous from a lands on c, and next from c lands on a
// again.
TEST_F(FlickroPlayback, PreviousAndNextWrapAroundTheList)
{
    write_films(three_films());
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    tap(*dialog, CFlickroDlg::btn_play);
    tap(*dialog, CFlickroDlg::btn_previous);
    EXPECT_EQ(current_film(*dialog), u"c.wmv");
    EXPECT_EQ(state(*dialog), State_Running);
    tap(*dialog, CFlickroDlg::btn_next);
    EXPECT_EQ(current_film(*dialog), u"a.mp4");
    EXPECT_EQ(state(*dialog), State_Running);
    // Paused, next loads the next film without playing it and names it.
    tap(*dialog, CFlickroDlg::btn_pause);
    tap(*dialog, CFlickroDlg::btn_next);
    EXPECT_EQ(current_film(*dialog), u"b.mp4");
    // Only that the film does not run is checked; whether the player counts as paused or stopped
    // is left open.
    EXPECT_NE(state(*dialog), State_Running);
    EXPECT_EQ(shown_name(), u"b.mp4");
}

TEST_F(FlickroPlayback, ReleasingTheSeekBarPastItsEndWhilePlayingGoesToTheNextFilm)
{
    write_films(three_films());
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    tap(*dialog, CFlickroDlg::btn_play);
    auto& touch = device->component<TouchInput>();
    // The press starts inside the bar at 164, the move drags to x 470, past the bar's end at 429,
    // and the release there counts as past the end. Row 25 is the bar's row for every tap on it.
    touch.press(bar_x(300), 25);
    device->run_until_idle();
    touch.move(470, 25);
    device->run_until_idle();
    touch.release(470, 25);
    device->run_until_idle();
    EXPECT_EQ(current_film(*dialog), u"b.mp4");
    EXPECT_EQ(state(*dialog), State_Running);
    // The seek past the end must not leave m_bSeekFailed set, or the film after it would be
    // skipped on its next play.
    EXPECT_FALSE(dialog->m_bSeekFailed) << "the next film owes nothing to the seek at the end of the last";
}

TEST_F(FlickroPlayback, AFailedSeekMakesTheNextPlaySkipToTheNextFilm)
{
    // sparse.mp4 is 10.5 s long with key frames 4 s apart, so a seek late in it can only fall back
    // to the key frame at 8 s.
    write_films({ { "sparse.mp4", u"a.mp4" }, { "one.mp4", u"b.mp4" } });
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    tap(*dialog, CFlickroDlg::btn_play);
    pass(1000);
    tap(*dialog, CFlickroDlg::btn_pause);
    // 950 per mille is 10 s; its key frame is at 8 s, and 3 s further passes the end.
    tap(bar_x(950), 25);
    EXPECT_EQ(current_film(*dialog), u"a.mp4");
    EXPECT_EQ(state(*dialog), State_Paused);
    // The seek failed while paused, so the player does not play a from its key frame. Play skips
    // to b instead.
    tap(*dialog, CFlickroDlg::btn_play);
    EXPECT_EQ(current_film(*dialog), u"b.mp4");
    EXPECT_EQ(state(*dialog), State_Running);
}

TEST_F(FlickroPlayback, TheTimeShowsPositionAndLengthAndTheBarFollowsTheFilm)
{
    write_films({ { "sparse.mp4", u"a.mp4" } });
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    // The length of 10.5 s is shown in whole seconds, so it reads 10.
    EXPECT_EQ(time_shown(), u"00:00:00/00:00:10");
    tap(*dialog, CFlickroDlg::btn_play);
    pass(2000);
    EXPECT_EQ(time_shown(), u"00:00:02/00:00:10");
    // The bar counts per mille, so two seconds into this film is 200.
    EXPECT_EQ(dialog->m_Slider.GetPos(), 200);
    // Running, the seek to 950 per mille fails: the film goes on from its key frame at 8 s, and
    // the bar shows that instead of the place it was put, then follows the film.
    tap(bar_x(950), 25);
    EXPECT_EQ(state(*dialog), State_Running);
    // 800 is the key frame at 8 s, not the 950 the bar was put at.
    EXPECT_EQ(dialog->m_Slider.GetPos(), 800);
    pass(1000);
    EXPECT_EQ(time_shown(), u"00:00:09/00:00:10");
    // One second further on, at 9 s, the time reads 9 and the bar reads 900.
    EXPECT_EQ(dialog->m_Slider.GetPos(), 900);
}

// A seek whose second try lands back on the film's only key frame counts as done: the film plays
// on from its start, and the bar and the time show that at once instead of where the bar was put.
TEST_F(FlickroPlayback, ASeekThatLandsBackOnTheOnlyKeyFrameShowsTheFilmAtItsStart)
{
    write_films({ { "single.mp4", u"a.mp4" } });
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    tap(*dialog, CFlickroDlg::btn_play);
    pass(2000);
    // bar_x(500) is 51 + 189 = 240, the middle of the bar, about 7 s into single.mp4.
    tap(bar_x(500), 25);
    EXPECT_EQ(state(*dialog), State_Running);
    EXPECT_FALSE(dialog->m_bSeekFailed);
    EXPECT_EQ(dialog->m_Slider.GetPos(), 0);
    EXPECT_EQ(time_shown(), u"00:00:00/00:00:14");
    pass(1000);
    EXPECT_EQ(time_shown(), u"00:00:01/00:00:14");
    // One second of a length shown as 14 s: 1000 / 14 truncates to 71.
    EXPECT_EQ(dialog->m_Slider.GetPos(), 1000 / 14);
}

TEST_F(FlickroPlayback, AFilmThatDoesNotLoadShowsTheMessageAndTheListStays)
{
    // The damaged film stands between two good ones, so both next and previous must pass through
    // it.
    write_films({ { "one.mp4", u"a.mp4" }, { "damaged.mp4", u"b.mp4" }, { "two.mp4", u"c.mp4" } });
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    tap(*dialog, CFlickroDlg::btn_play);
    const CImgBtn& next = dialog->m_Buttons[CFlickroDlg::btn_next];
    // The touch goes straight to the input and not through the tap helper. run_until can then stop
    // the clock the moment the message appears, so its time can be compared with the load's debug
    // line.
    device->component<TouchInput>().tap((next.m_nLeft + next.m_nRight) / 2, (next.m_nTop + next.m_nBottom) / 2);
    device->run_until([&] { return shown(IDB_VIDEO_MESSAGE); }, 2000);
    ASSERT_TRUE(shown(IDB_VIDEO_MESSAGE));
    EXPECT_EQ(device->clock().now_ms(), last_debug_time("--LoadFile") + 1) << "shown by the screen's timer at 1 ms";
    review_screenshot(*device, "flickro-message");
    close_message();
    EXPECT_TRUE(enabled(*dialog, CFlickroDlg::btn_play));
    EXPECT_FALSE(enabled(*dialog, CFlickroDlg::btn_pause));
    EXPECT_FALSE(enabled(*dialog, CFlickroDlg::btn_stop));
    // The list keeps all three films, and the current index stays 1, the damaged film, counted
    // from 0.
    EXPECT_EQ(dialog->m_PlayList.GetSize(), 3);
    EXPECT_EQ(dialog->m_nCurIndex, 1);
    // Play tries the film again; next goes on to the film after it.
    draw_log().clear();
    tap(*dialog, CFlickroDlg::btn_play);
    EXPECT_TRUE(shown(IDB_VIDEO_MESSAGE));
    close_message();
    tap(*dialog, CFlickroDlg::btn_next);
    EXPECT_EQ(current_film(*dialog), u"c.mp4");
    EXPECT_EQ(state(*dialog), State_Running);
    // Back to the first, which the player held before the damaged one: it is loaded again.
    tap(*dialog, CFlickroDlg::btn_previous);
    // The first previous from c lands on the damaged b, whose message is closed; the second one
    // reaches a.
    close_message();
    tap(*dialog, CFlickroDlg::btn_previous);
    EXPECT_EQ(current_film(*dialog), u"a.mp4");
    EXPECT_EQ(state(*dialog), State_Running);
}

TEST_F(FlickroPlayback, VolumeStopsAtNoneAndFull)
{
    write_films(three_films());
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    auto& sound = device->component<SoundDevice>();
    // The bookmark's volume of 12 is the value written to the sound device as 0x404D404D.
    EXPECT_EQ(sound.volume_changes().back().second, 0x404D404Du) << "volume 12 from the bookmark";
    // Fourteen taps are two more than the 12 steps to silence. The last taps must change nothing
    // once the button is disabled at 0.
    for (int i = 0; i < 14; ++i)
        tap(*dialog, CFlickroDlg::btn_volume_down);
    EXPECT_EQ(dialog->m_nVolume, 0);
    EXPECT_EQ(sound.volume_changes().back().second, 0u);
    EXPECT_FALSE(enabled(*dialog, CFlickroDlg::btn_volume_down));
    EXPECT_TRUE(shown(IDB_SPEAKER_MUTED));
    review_screenshot(*device, "flickro-volume-0");
    // 27 taps pass the 25 steps from 0 to full, so the volume must stop at 25, written to the
    // device as 0xFFFFFFFF.
    for (int i = 0; i < 27; ++i)
        tap(*dialog, CFlickroDlg::btn_volume_up);
    EXPECT_EQ(dialog->m_nVolume, 25);
    EXPECT_EQ(sound.volume_changes().back().second, 0xFFFFFFFFu);
    EXPECT_FALSE(enabled(*dialog, CFlickroDlg::btn_volume_up));
    EXPECT_TRUE(enabled(*dialog, CFlickroDlg::btn_volume_down));
    EXPECT_TRUE(wrote(u"25"));
}

TEST_F(FlickroPlayback, TheBacklightIsHeldOnlyWhilePlaying)
{
    write_films(three_films());
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    // Stopped after start, the player lets the backlight go off. Only the running state holds it
    // on, and pause or stop lets it go again.
    EXPECT_TRUE(backlight().backlight_off_allowed);
    tap(*dialog, CFlickroDlg::btn_play);
    EXPECT_FALSE(backlight().backlight_off_allowed);
    tap(*dialog, CFlickroDlg::btn_volume_up);
    EXPECT_FALSE(backlight().backlight_off_allowed) << "a tap while playing keeps it held";
    tap(*dialog, CFlickroDlg::btn_pause);
    EXPECT_TRUE(backlight().backlight_off_allowed);
    tap(*dialog, CFlickroDlg::btn_play);
    EXPECT_FALSE(backlight().backlight_off_allowed);
    tap(*dialog, CFlickroDlg::btn_stop);
    EXPECT_EQ(state(*dialog), State_Stopped);
    EXPECT_TRUE(backlight().backlight_off_allowed);
}

TEST_F(FlickroPlayback, ADoubleTapOnTheFilmOpensTheFullScreenOnlyWhilePlaying)
{
    // The film's window inside the 480 by 272 screen; the full screen takes all of it.
    const Bounds video { 62, 38, 419, 250 };
    const Bounds screen { 0, 0, 480, 272 };
    write_films(three_films());
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(video_bounds(), video);
    // Before play, the video key keeps its window size: a double tap there is ignored.
    double_tap(240, 140);
    EXPECT_EQ(video_bounds(), video) << "paused, a double tap does nothing";

    tap(*dialog, CFlickroDlg::btn_play);
    pass(1000);
    double_tap(240, 140);
    EXPECT_EQ(video_bounds(), screen);
    pass(1000);
    EXPECT_EQ(state(*dialog), State_Running);
    review_screenshot(*device, "flickro-full-screen");
    tap(240, 140);
    EXPECT_EQ(video_bounds(), screen) << "one tap leaves it open";
    pass(1000);
    // Any place on the full screen closes it with a double tap, and the film goes on running.
    double_tap(100, 100);
    EXPECT_EQ(video_bounds(), video);
    EXPECT_EQ(state(*dialog), State_Running);
}

TEST_F(FlickroPlayback, MediaCodesStopPauseAndRunThePlayerAlone)
{
    struct Case {
        const char* name;
        bool pause_first;
        WPARAM code;
        int state_after_code;
        int state_after_run;
    };
    // A run code brings playback back only where the user had it running: state_after_run is
    // Running only in the cases not paused first.
    const Case cases[] = {
        { "stopped while running", false, APP_MEDIA_STOP, State_Stopped, State_Running },
        { "stopped while paused", true, APP_MEDIA_STOP, State_Stopped, State_Stopped },
        { "paused while running", false, APP_MEDIA_PAUSE, State_Paused, State_Running },
        { "paused while paused", true, APP_MEDIA_PAUSE, State_Paused, State_Paused },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_over();
        write_films(three_films());
        CFlickroDlg* dialog = start();
        ASSERT_NE(dialog, nullptr);
        tap(*dialog, CFlickroDlg::btn_play);
        if (c.pause_first)
            tap(*dialog, CFlickroDlg::btn_pause);
        // m_bWantPlay is read after any pause, so it holds the user's choice. The code must leave
        // it as it was.
        BYTE wanted = dialog->m_bWantPlay;
        notify(c.code);
        EXPECT_EQ(state(*dialog), c.state_after_code);
        EXPECT_EQ(dialog->m_bWantPlay, wanted) << "the code acts on the player alone";
        notify(APP_MEDIA_RUN);
        EXPECT_EQ(state(*dialog), c.state_after_run);
    }
}

TEST_F(FlickroPlayback, MuteSilencesWithoutChangingTheVolumeAndItsEndBringsItBack)
{
    write_films(three_films());
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    auto& sound = device->component<SoundDevice>();
    // Mute writes 0 to the device but keeps m_nVolume at 12, so unmute can write 0x404D404D again.
    notify(APP_MEDIA_MUTE);
    EXPECT_EQ(sound.volume_changes().back().second, 0u);
    EXPECT_EQ(dialog->m_nVolume, 12);
    EXPECT_TRUE(shown(IDB_SPEAKER_MUTED));
    draw_log().clear();
    notify(APP_MEDIA_UNMUTE);
    EXPECT_EQ(sound.volume_changes().back().second, 0x404D404Du);
    EXPECT_TRUE(shown(IDB_SPEAKER)) << "the speaker comes back with the sound";
    EXPECT_TRUE(enabled(*dialog, CFlickroDlg::btn_volume_down));
    // Volume down after unmute starts from the kept 12 and gives 11, not a step up from 0.
    tap(*dialog, CFlickroDlg::btn_volume_down);
    EXPECT_EQ(dialog->m_nVolume, 11);
}

} // namespace
} // namespace kivo::test

// The folder browser: its pages, folders and the way up, choosing a film by a double tap on the
// selected cell, and the list the main screen makes of the chosen film's folder.

#include "media/video/tests/FlickroTest.h"

namespace kivo::test {
namespace {

class FlickroBrowser : public FlickroTest {
public:
    // "\SDMMC\Video": the parent entry, two folders and seven films, ten entries on two pages.
    void write_folder_of_ten()
    {
        std::vector<Film> films;
        for (int i = 1; i <= 7; ++i)
            films.push_back({ "one.mp4", u"f" + std::u16string(1, char16_t(u'0' + i)) + u".mp4" });
        write_films(films);
        add_film({ "two.mp4", u"m1.mp4" }, u"\\SDMMC\\Video\\More\\");
        add_film({ "three.wmv", u"o1.wmv" }, u"\\SDMMC\\Video\\Old\\");
    }
    // The last texts written as the folder's name and the page.
    std::u16string folder_shown() { return last_text_at(8, 10); }
    std::u16string page_shown() { return last_text_at(360, 10); }
    std::u16string last_text_at(LONG x, LONG y)
    {
        auto texts = texts_at(x, y);
        return texts.empty() ? std::u16string() : texts.back();
    }
    // The names written under the cells since the log was cleared, by cell.
    std::vector<std::u16string> cell_names()
    {
        std::vector<std::u16string> names;
        for (auto& entry : draw_log().entries()) {
            if (entry.call == "DrawText" && (entry.rect.top == 117 - 20 || entry.rect.top == 196 - 20) && !entry.text.empty())
                names.push_back(entry.text);
        }
        return names;
    }
    size_t icons_drawn()
    {
        size_t icons = 0;
        for (auto& entry : draw_log().entries())
            icons += entry.bitmap_id >= IDB_FOLDER_ICON && entry.bitmap_id < IDB_FOLDER_ICON + 4 && entry.painted;
        return icons;
    }
    void open_browser(CFlickroDlg& dialog)
    {
        draw_log().clear();
        tap(dialog, CFlickroDlg::btn_browse);
    }
    // The browser waits a second as it closes.
    void after_close() { pass(1200); }
};

TEST_F(FlickroBrowser, PagesOfEightAndTheWayUpOnlyFromThePageThatBeginsWithIt)
{
    write_folder_of_ten();
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    open_browser(*dialog);
    EXPECT_EQ(folder_shown(), u"Video");
    EXPECT_EQ(page_shown(), u"1/2");
    EXPECT_EQ(cell_names(), (std::vector<std::u16string> { u"<..>", u"<More>", u"<Old>", u"f1.mp4", u"f2.mp4", u"f3.mp4", u"f4.mp4", u"f5.mp4" }));
    tap_list(ListButton::pre_page);
    EXPECT_EQ(page_shown(), u"1/2") << "no page before the first";
    draw_log().clear();
    tap_list(ListButton::next_page);
    EXPECT_EQ(page_shown(), u"2/2");
    EXPECT_EQ(cell_names(), (std::vector<std::u16string> { u"f6.mp4", u"f7.mp4" }));
    EXPECT_EQ(icons_drawn(), 2u) << "six cells stay empty";
    draw_log().clear();
    tap_list(ListButton::next_page);
    tap_list(ListButton::pre_folder);
    EXPECT_TRUE(texts_at(360, 10).empty()) << "neither a page after the last nor the way up from a page without <..>";
    EXPECT_TRUE(texts_at(8, 10).empty());
    tap_list(ListButton::pre_page);
    tap_list(ListButton::pre_folder);
    EXPECT_EQ(folder_shown(), u"\\") << "the card's top";
    EXPECT_EQ(page_shown(), u"1/1");
    // Into a folder by a double tap on it: the first cell holds "<Video>", selected at once.
    tap_cell(0);
    tap_cell(0);
    EXPECT_EQ(folder_shown(), u"Video");
    tap_list(ListButton::x);
    after_close();
    EXPECT_EQ(state(*dialog), State_Paused) << "the film that stood still stays so";
    EXPECT_EQ(current_film(*dialog), u"f1.mp4");
}

TEST_F(FlickroBrowser, ADoubleTapActsOnTheSelectedCellAndTheChosenFolderBecomesTheList)
{
    write_folder_of_ten();
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    tap(*dialog, CFlickroDlg::btn_play);
    open_browser(*dialog);
    EXPECT_EQ(state(*dialog), State_Paused) << "the browser pauses the film";
    // A tap on f4, then one on f3 in the double-tap time: f3 is only selected.
    tap_cell(6);
    tap_cell(5);
    pass(500);
    // A tap after the double-tap time only selects again; the next one chooses.
    tap_cell(5);
    EXPECT_EQ(dialog->m_PlayList.GetSize(), 7) << "the list stays until a film is chosen";
    tap_cell(5);
    after_close();
    // f3 is the sixth entry; three folder entries stood before it.
    EXPECT_EQ(dialog->m_PlayList.GetSize(), 7);
    EXPECT_EQ(dialog->m_nCurIndex, 2);
    EXPECT_EQ(current_film(*dialog), u"f3.mp4");
    EXPECT_EQ(state(*dialog), State_Running);
    EXPECT_EQ(dialog->m_PlayList[0], u"\\SDMMC\\Video\\f1.mp4");

    // A film in a subfolder: its folder's one film is the list.
    open_browser(*dialog);
    tap_cell(1);
    tap_cell(1);
    EXPECT_EQ(folder_shown(), u"More");
    tap_cell(1);
    tap_cell(1);
    after_close();
    EXPECT_EQ(dialog->m_PlayList.GetSize(), 1);
    EXPECT_EQ(dialog->m_nCurIndex, 0);
    EXPECT_EQ(current_film(*dialog), u"m1.mp4");
    EXPECT_EQ(state(*dialog), State_Running);
}

TEST_F(FlickroBrowser, ClosedWithoutAChoiceTheFilmItPausedPlaysOn)
{
    write_films(three_films());
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    tap(*dialog, CFlickroDlg::btn_play);
    pass(1000);
    open_browser(*dialog);
    ASSERT_EQ(state(*dialog), State_Paused);
    tap_list(ListButton::x);
    after_close();
    EXPECT_EQ(state(*dialog), State_Running);
    EXPECT_EQ(current_film(*dialog), u"a.mp4");
}

TEST_F(FlickroBrowser, WithoutABookmarkTheBrowserOpensTheCardAndAChosenFilmBringsTheTransport)
{
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    ASSERT_FALSE(enabled(*dialog, CFlickroDlg::btn_play));
    // An empty card: eight empty cells, one page of none, no way up and no information to show.
    open_browser(*dialog);
    EXPECT_EQ(folder_shown(), u"\\");
    EXPECT_EQ(page_shown(), u"1/0");
    EXPECT_EQ(icons_drawn(), 0u);
    auto& sound = device->component<SoundDevice>();
    size_t volume_changes = sound.volume_changes().size();
    tap_cell(2);
    tap_list(ListButton::file_info);
    tap_list(ListButton::pre_folder);
    EXPECT_FALSE(shown(IDB_INFO_BACKGROUND));
    EXPECT_EQ(sound.volume_changes().size(), volume_changes);
    EXPECT_EQ(folder_shown(), u"\\");
    tap_list(ListButton::x);
    after_close();
    EXPECT_FALSE(enabled(*dialog, CFlickroDlg::btn_play)) << "nothing was chosen";

    // With films on the card: into Video, where the second is chosen.
    add_film({ "one.mp4", u"a.mp4" });
    add_film({ "two.mp4", u"b.mp4" });
    open_browser(*dialog);
    tap_cell(0);
    tap_cell(0);
    EXPECT_EQ(folder_shown(), u"Video");
    tap_cell(2);
    tap_cell(2);
    after_close();
    EXPECT_EQ(current_film(*dialog), u"b.mp4");
    EXPECT_EQ(state(*dialog), State_Running);
    for (auto button : { CFlickroDlg::btn_pause, CFlickroDlg::btn_stop, CFlickroDlg::btn_previous, CFlickroDlg::btn_next })
        EXPECT_TRUE(enabled(*dialog, button)) << button;
    EXPECT_TRUE(dialog->m_Slider.IsWindowEnabled());
}

} // namespace
} // namespace kivo::test

// Installing the phone link's skin and language trees into a device.

#include "phone/core/tests/PhoneCoreTest.h"

#include "phone/core/ZolManagerAPI.h"
#include "platform/storage/CodePages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

using namespace phone::test;

namespace {

class PhoneSkinTreeTest : public PhoneCoreTest { };

std::u16string texts_path(const kivo::PhoneTreeText& text) { return std::u16string(kivo::phone_link_folder) + text.path; }

constexpr std::u16string_view skin_prefix = u"skin\\default\\";

// The sections of an INI source and their keys, names in lower case as Skinkit matches them; the
// first of a repeated key counts.
using IniSections = std::map<std::string, std::map<std::string, std::string>>;

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

IniSections parse_ini(std::string_view source)
{
    IniSections sections;
    std::map<std::string, std::string>* current = nullptr;
    while (!source.empty()) {
        size_t end = std::min(source.find('\n'), source.size());
        std::string line(source.substr(0, end));
        source.remove_prefix(std::min(end + 1, source.size()));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        size_t equals = line.find('=');
        if (line[0] == '[')
            current = &sections[lower(line.substr(1, line.find(']') - 1))];
        else if (current && equals != std::string::npos)
            current->emplace(lower(line.substr(0, equals)), line.substr(equals + 1));
    }
    return sections;
}

std::optional<RECT> rect_of(const std::map<std::string, std::string>& keys)
{
    auto found = keys.find("rect");
    int left = 0, top = 0, right = 0, bottom = 0;
    if (found == keys.end() || std::sscanf(found->second.c_str(), "%d,%d,%d,%d", &left, &top, &right, &bottom) != 4)
        return std::nullopt;
    return RECT { left, top, right, bottom };
}

const kivo::PhoneSkinPicture* picture_named(std::string_view name)
{
    for (auto& picture : kivo::phone_skin_pictures())
        if (kivo::equals_ignoring_case(picture.path, kivo::to_utf16(name)))
            return &picture;
    return nullptr;
}

const kivo::PhoneTreeText* skin_text_named(std::string_view name)
{
    std::u16string path = std::u16string(skin_prefix) + kivo::to_utf16(name);
    for (auto& text : kivo::phone_tree_texts())
        if (kivo::equals_ignoring_case(text.path, path))
            return &text;
    return nullptr;
}

// The language texts the skin files name.
std::set<int> skin_text_ids()
{
    std::set<int> ids;
    for (auto& text : kivo::phone_tree_texts()) {
        if (!std::u16string_view(text.path).starts_with(skin_prefix))
            continue;
        for (auto& [section, keys] : parse_ini(text.utf8)) {
            if (auto id = keys.find("textid"); id != keys.end())
                ids.insert(std::stoi(id->second));
        }
    }
    return ids;
}

} // namespace

TEST_F(PhoneSkinTreeTest, EveryTextReadsBackInCodePage950AndEveryPictureAtItsSize)
{
    auto& code_pages = device->component<kivo::CodePages>();
    for (auto& text : kivo::phone_tree_texts()) {
        SCOPED_TRACE(kivo::to_utf8(text.path));
        auto bytes = kivo::test::read_device_file(texts_path(text));
        ASSERT_TRUE(bytes.has_value());
        auto wide = code_pages.to_wide(950, *bytes);
        ASSERT_TRUE(wide.has_value());
        EXPECT_FALSE(wide->replaced);
        EXPECT_EQ(wide->text, kivo::to_utf16(text.utf8));
    }
    for (auto& picture : kivo::phone_skin_pictures()) {
        SCOPED_TRACE(kivo::to_utf8(picture.path));
        auto bytes = kivo::test::read_device_file(std::u16string(kivo::phone_skin_folder) + picture.path);
        ASSERT_TRUE(bytes.has_value());
        DWORD error = 0;
        auto bitmap = kivo::decode_bmp(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()), error);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->width(), picture.width);
        EXPECT_EQ(bitmap->height(), picture.height);
        EXPECT_STRNE(picture.what, "");
    }
    // Nothing is left half written beside its place.
    WIN32_FIND_DATA found {};
    HANDLE search = FindFirstFile((std::u16string(kivo::phone_skin_folder) + u"PhoneManager\\*.part").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

// Every picture a skin file names is in the tree at the size it is shown at: a layout's picture or
// a panel's the size of its rectangle, a button's strip frames of the button's size (three for each
// of its values), a progress bar's filling at least as large as the well it fills. A layout's
// buttons and the layout files a screen names are there too.
TEST_F(PhoneSkinTreeTest, EveryPictureAndLayoutASkinNamesIsThereAtItsSize)
{
    for (auto& text : kivo::phone_tree_texts()) {
        if (!std::u16string_view(text.path).starts_with(skin_prefix))
            continue;
        auto sections = parse_ini(text.utf8);
        for (auto& [section, keys] : sections) {
            SCOPED_TRACE(kivo::to_utf8(text.path) + " [" + section + "]");
            auto rect = rect_of(keys);
            int width = rect ? rect->right - rect->left : 0;
            int height = rect ? rect->bottom - rect->top : 0;
            // The message dialog's "Static" counts the statics "Static1" on; any other count is a
            // layout's.
            bool statics = section == "static";
            bool layout = keys.contains("count") && !statics;
            // The icons a screen draws before a row's text, named in its section "Button", and a
            // button's own icon, have no rectangle of their own to be sized by.
            for (const char* key : { "meimage", "smimage", "norimage", "rcimage", "dcimage", "mcimage", "icon" }) {
                if (auto name = keys.find(key); name != keys.end()) {
                    EXPECT_NE(picture_named(name->second), nullptr) << key << "=" << name->second;
                }
            }
            for (const char* key : { "pic", "bkimage", "barimage", "picname" }) {
                auto name = keys.find(key);
                if (name == keys.end())
                    continue;
                SCOPED_TRACE(std::string(key) + "=" + name->second);
                auto* picture = picture_named(name->second);
                ASSERT_NE(picture, nullptr);
                if (!rect)
                    continue;
                if (std::string_view(key) == "barimage") {
                    EXPECT_GE(picture->width, width - 2);
                    EXPECT_GE(picture->height, 18);
                } else if (std::string_view(key) == "pic" && !layout) {
                    int values = keys.contains("values") ? std::stoi(keys.at("values")) : 1;
                    EXPECT_EQ(picture->height, height);
                    EXPECT_EQ(picture->width % width, 0);
                    EXPECT_GE(picture->width / width, 3 * values);
                } else {
                    EXPECT_EQ(picture->width, width);
                    EXPECT_EQ(picture->height, height);
                }
            }
            if (keys.contains("count")) {
                for (int i = 1; i <= std::stoi(keys.at("count")); ++i) {
                    std::string part = "static" + std::to_string(i);
                    if (layout) {
                        auto button = keys.find("button" + std::to_string(i));
                        ASSERT_NE(button, keys.end()) << "Button" << i;
                        part = lower(button->second);
                    }
                    ASSERT_TRUE(sections.contains(part)) << part;
                    EXPECT_TRUE(rect_of(sections.at(part)).has_value()) << part;
                }
            }
            if (auto file = keys.find("file"); file != keys.end()) {
                auto* named = skin_text_named(file->second);
                ASSERT_NE(named, nullptr) << file->second;
                EXPECT_TRUE(parse_ini(named->utf8).contains("layout")) << file->second;
            }
        }
    }
}

TEST_F(PhoneSkinTreeTest, FilesAlreadyThereAreKept)
{
    const std::u16string own_language = u"\\NAND\\App\\BT\\Lang\\Lang.ini";
    const std::u16string own_picture = std::u16string(kivo::phone_skin_folder) + u"PhoneManager\\button.bmp";
    ASSERT_EQ(kivo::test::write_device_file(own_language, "[Text]\n14024=Own words\n"), 0u);
    ASSERT_EQ(kivo::test::write_device_file(own_picture, "mine"), 0u);
    ASSERT_EQ(DeleteFile(u"\\NAND\\App\\BT\\Lang\\Lang_0404.ini"), TRUE);
    std::string error;
    ASSERT_TRUE(kivo::install_phone_skin(*device, &error)) << error;
    EXPECT_EQ(kivo::test::read_device_file(own_language), "[Text]\n14024=Own words\n");
    EXPECT_EQ(kivo::test::read_device_file(own_picture), "mine");
    EXPECT_TRUE(kivo::test::read_device_file(u"\\NAND\\App\\BT\\Lang\\Lang_0404.ini").has_value());
}

TEST_F(PhoneSkinTreeTest, EveryTextReadsInEachLanguage)
{
    // The skin's captions and titles, the dialogs' button captions, the progress dialog's status
    // lines (reading the files, a device found, pairing, searching, connecting), the kinds of call
    // the call detail shows as its title, the labels of a message's party (received, sent), the
    // incoming-message popup's question, and the settings screens' text for no phone and their
    // toggle's caption when on.
    std::set<int> ids = skin_text_ids();
    ids.insert({ 14100, 14101, 14102, 10001, 20001, 21005, 21007, 21008, 27001, 27002, 27003, 17001, 17002, 30018, 10005, 30010 });
    struct Language {
        const char16_t* file;
        std::u16string text_14024;
        // What follows the year, the month and the day of a date (30100 to 30102): nothing in
        // English, whose dates read "2009-1-8", though the texts are there.
        std::vector<std::u16string> date_units;
    } languages[] = {
        { u"\\NAND\\App\\BT\\Lang\\Lang.ini", u"Bluetooth manager not loaded", { u"", u"", u"" } },
        { u"\\NAND\\App\\BT\\Lang\\Lang_0409.ini", u"Bluetooth manager not loaded", { u"", u"", u"" } },
        { u"\\NAND\\App\\BT\\Lang\\Lang_0404.ini", u"藍牙管理程式未載入", { u"年", u"月", u"日" } },
    };
    for (auto& language : languages) {
        SCOPED_TRACE(kivo::to_utf8(language.file));
        std::u16string text_14024;
        std::u16string found_device;
        std::vector<std::u16string> date_units;
        std::vector<int> without_text;
        size_t log_start = device->debug_log().end_sequence();
        start(
            [&] {
                WCHAR text[256];
                LoadStringFromRC(text, 256, 14024);
                text_14024 = text;
                for (int id : { 30100, 30101, 30102 }) {
                    LoadStringFromRC(text, 256, id);
                    date_units.push_back(text);
                }
                // Every code the wrapper can be given, and the texts above.
                for (int code = -1; code <= 10000; ++code) {
                    int id = CZolManagerAPI::ErrorStringId(code);
                    if (id && LoadStringFromRC(text, 256, id) == 0)
                        without_text.push_back(code);
                }
                for (int id : ids)
                    if (LoadStringFromRC(text, 256, id) == 0)
                        without_text.push_back(id);
                LoadStringFromRC(text, 256, 20001);
                found_device = text;
            },
            language.file);
        EXPECT_EQ(text_14024, language.text_14024);
        EXPECT_EQ(date_units, language.date_units);
        EXPECT_FALSE(device->debug_log().contains("no text 3010", log_start));
        // The device's name is formatted into it: one "%s" and no other conversion.
        EXPECT_EQ(std::count(found_device.begin(), found_device.end(), u'%'), 1) << kivo::to_utf8(found_device);
        EXPECT_NE(found_device.find(u"%s"), std::u16string::npos) << kivo::to_utf8(found_device);
        EXPECT_TRUE(without_text.empty()) << without_text.size() << " without a text, the first " << without_text.front();
    }
}

TEST_F(PhoneSkinTreeTest, TheQuestionBoxOfTheSkinAnswersRetryOrCancel)
{
    std::u16string answer;
    start([&] {
        WCHAR pressed[16] = {};
        ZolMessageBoxEx(pressed, 16, (std::u16string(kivo::phone_skin_folder) + u"YesNoMsg.ini").c_str(), u"Dial-up failed. Retry?", nullptr);
        answer = pressed;
    });
    auto png = shot("phone-question-box");
    EXPECT_TRUE(draw_log().find_shown_text(u"Retry", 0).has_value());
    EXPECT_TRUE(draw_log().find_shown_text(u"Cancel", 0).has_value());
    EXPECT_EQ(png.pixel_565(80 + 50, 66 + 100), c565(kivo::BitmapCanvas::Palette::panel_light));
    tap(80 + 225, 66 + 108);
    EXPECT_EQ(answer, u"Cancel");
}

namespace {

// A screen of the phonebook and the call log as its screen lays it out: its statics (the first is
// its title) and its layouts in the order they are painted, a layout from a section of the screen's
// file or, with `named_file`, from section "layout" of the file that section names.
struct ListScreenSkin {
    struct Layout {
        const char16_t* section;
        bool named_file;
        std::vector<std::u16string> buttons; // in the layout's order
    };
    // What the screen puts on a static or on the n-th button of a name: a text (a language text
    // when `text_id` is set), a list row's icon by its key of section "Button", and whether the
    // button is enabled for it.
    struct Fill {
        const char16_t* name;
        int nth = 1;
        const char16_t* text = u"";
        int text_id = 0;
        const char16_t* icon_key = nullptr;
        bool enable = false;
    };
    const char* shot;
    const char16_t* file;
    std::vector<const char16_t*> statics;
    std::vector<Layout> layouts;
    std::vector<Fill> fills;
    // The buttons whose picture carries a sign at its left, and how far from the button's left edge
    // the sign ends.
    std::map<std::u16string, int> signs;
    // The section of the text box the screen lays on that static's rectangle, and a text to show in
    // it; none when the screen has no text box.
    const char16_t* text_box = nullptr;
    const char16_t* text_box_text = u"";
};

// A text as the screen shows it, and where it has to stay: its static's or button's rectangle,
// right of the button's sign.
struct PlacedText {
    std::u16string owner;
    std::u16string text;
    RECT room;
};

// The buttons of one layout as Skinkit read them, before the screen changed any.
struct ReadButton {
    std::u16string name;
    bool disabled;
};

// The text box as the screen skins it: its rectangle and font, whether the skin gave its colours,
// its margins, and the whole lines of its font it shows.
struct ReadTextBox {
    StaticInfo info;
    bool coloured = false;
    COLORREF background = 0;
    COLORREF text = 0;
    int left_margin = 0;
    int right_margin = 0;
    int lines = 0;
};

struct LaidOutScreen {
    RECT screen {};
    RECT panel {};
    std::vector<BOOL> initialised;
    std::vector<std::vector<ReadButton>> layouts;
    std::vector<RECT> button_rects;
    std::vector<PlacedText> texts;
    // The statics that fill their background before their text, on the screen, and the fill.
    std::vector<std::pair<RECT, COLORREF>> filled_statics;
    std::optional<ReadTextBox> text_box;
    HWND window = nullptr;
};

std::vector<CLayoutBtn*> buttons_of(CLayout& layout)
{
    std::vector<CLayoutBtn*> buttons;
    CPtrList* list = layout.GetAllbtnList();
    for (POSITION at = list->GetHeadPosition(); at;)
        buttons.push_back(static_cast<CLayoutBtn*>(list->GetNext(at)));
    return buttons;
}

LRESULT CALLBACK review_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return message == WM_ERASEBKGND ? 0 : DefWindowProc(window, message, wparam, lparam);
}

// Reads a text box's section as the screen skins its box, and shows `text` in it as the box does:
// the background filled, the text wrapped between the margins in the font's whole lines, from the
// top.
ReadTextBox show_text_box(HDC dc, LPCWSTR section, LPCWSTR file, std::u16string_view text)
{
    ReadTextBox box;
    GetStaticCtlInfoFromSetting(box.info, section, file);
    box.coloured = al_GetSettingColor(section, u"bg_color", file, &box.background) && al_GetSettingColor(section, u"font_color", file, &box.text);
    al_GetSettingInt(section, u"left_mg", file, &box.left_margin);
    al_GetSettingInt(section, u"Right_mg", file, &box.right_margin);
    HFONT font = CreateFont(box.info.fontSize, 0, 0, 0, box.info.bold ? 700 : 400, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    HGDIOBJ previous = SelectObject(dc, font);
    // A line is as high as the font's capital letter box, as the edit control measures it.
    SIZE letter {};
    GetTextExtentPoint32(dc, u"X", 1, &letter);
    const RECT& rect = box.info.rect;
    box.lines = letter.cy > 0 ? (rect.bottom - rect.top) / letter.cy : 0;
    HBRUSH brush = CreateSolidBrush(box.background);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    RECT lines { rect.left + box.left_margin, rect.top, rect.right - box.right_margin, rect.top + box.lines * letter.cy };
    int saved = SaveDC(dc);
    IntersectClipRect(dc, lines.left, lines.top, lines.right, lines.bottom);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, box.text);
    std::u16string copy(text);
    DrawText(dc, copy.c_str(), static_cast<int>(copy.size()), &lines, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    RestoreDC(dc, saved);
    SelectObject(dc, previous);
    DeleteObject(font);
    return box;
}

// A rectangle of the window's client area on the screen, where the draw log places it.
RECT on_screen(HWND window, RECT rect)
{
    POINT origin {};
    ClientToScreen(window, &origin);
    return { rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y };
}

// Runs on the program's thread: lays the screen out on a window of its panel's rectangle, puts in
// what the screen would, paints it as the screen does and waits for WM_CLOSE.
void lay_out_and_show(const ListScreenSkin& skin, LaidOutScreen& out)
{
    std::u16string folder = kivo::phone_skin_folder;
    std::u16string file = folder + skin.file;
    RECT panel = DEFAULT_SCREEN_RECT;
    al_GetSettingRect(u"panel", u"rect", file.c_str(), &panel);
    out.panel = panel;
    out.screen = { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    WNDCLASS description {};
    description.lpfnWndProc = review_window_proc;
    description.lpszClassName = u"SkinReview";
    RegisterClass(&description);
    HWND window = CreateWindowEx(0, u"SkinReview", u"", WS_POPUP, panel.left, panel.top, panel.right - panel.left, panel.bottom - panel.top,
        nullptr, nullptr, nullptr, nullptr);
    out.window = window;

    std::vector<StaticInfo> statics(skin.statics.size());
    for (size_t i = 0; i < statics.size(); ++i)
        GetStaticCtlInfoFromSetting(statics[i], skin.statics[i], file.c_str());
    std::vector<std::unique_ptr<CLayout>> layouts;
    for (auto& layout : skin.layouts) {
        std::u16string layout_file = file;
        std::u16string section = layout.section;
        if (layout.named_file) {
            WCHAR name[MAX_PATH] = {};
            al_GetSettingString(layout.section, u"file", file.c_str(), name, MAX_PATH);
            layout_file = folder + name;
            section = u"layout";
        }
        auto& laid_out = layouts.emplace_back(std::make_unique<CLayout>());
        out.initialised.push_back(laid_out->InitLayout(layout_file.c_str(), section.c_str(), window));
        auto& read = out.layouts.emplace_back();
        for (auto* button : buttons_of(*laid_out)) {
            read.push_back({ static_cast<LPCWSTR>(button->m_strName), button->m_bDisabled != FALSE });
            out.button_rects.push_back(button->GetRect());
        }
    }

    for (auto& fill : skin.fills) {
        WCHAR text[256] = {};
        if (fill.text_id)
            LoadStringFromRC(text, 256, fill.text_id);
        std::u16string value = fill.text_id ? std::u16string(text) : std::u16string(fill.text);
        for (size_t i = 0; i < statics.size(); ++i) {
            if (kivo::equals_ignoring_case(skin.statics[i], fill.name))
                statics[i].text = value.c_str();
        }
        int seen = 0;
        for (auto& layout : layouts) {
            for (auto* button : buttons_of(*layout)) {
                if (!kivo::equals_ignoring_case(static_cast<LPCWSTR>(button->m_strName), fill.name) || ++seen != fill.nth)
                    continue;
                WCHAR icon[MAX_PATH] = {};
                if (fill.icon_key)
                    al_GetSettingString(u"Button", fill.icon_key, file.c_str(), icon, MAX_PATH);
                if (fill.icon_key || !value.empty())
                    button->UpdateBtnInfo(icon, value.c_str(), FALSE);
                if (fill.enable)
                    button->EnableWindow(TRUE);
            }
        }
    }

    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    HDC dc = GetDC(window);
    for (auto& layout : layouts)
        layout->DrawLayout(dc);
    for (size_t i = 0; i < statics.size(); ++i) {
        if (i == 0)
            DrawStaticText2(dc, statics[i]);
        else
            DrawStaticText(dc, statics[i], 0);
        if (!statics[i].text.IsEmpty())
            out.texts.push_back({ skin.statics[i], static_cast<LPCWSTR>(statics[i].text), on_screen(window, statics[i].rect) });
        if (statics[i].bkColour)
            out.filled_statics.push_back({ on_screen(window, statics[i].rect), statics[i].bkColour });
    }
    if (skin.text_box)
        out.text_box = show_text_box(dc, skin.text_box, file.c_str(), skin.text_box_text);
    ReleaseDC(window, dc);
    for (auto& layout : layouts) {
        for (auto* button : buttons_of(*layout)) {
            std::u16string name = static_cast<LPCWSTR>(button->m_strName);
            RECT room = button->GetRect();
            if (auto sign = skin.signs.find(name); sign != skin.signs.end())
                room.left += sign->second;
            if (*button->GetCaption())
                out.texts.push_back({ name, button->GetCaption(), on_screen(window, room) });
        }
    }

    MSG message;
    while (GetMessage(&message, nullptr, 0, 0) > 0 && message.message != WM_CLOSE)
        DispatchMessage(&message);
    DestroyWindow(window);
}

} // namespace

// The phonebook, the number chooser, the call log, the call detail, the message list, the message
// view, the incoming-message popup, the settings screen and its option pages read their buttons by
// name and their statics by section: each file gives every one, in the layout the screen looks in,
// the list rows and the page buttons disabled until the screen fills them, and each text, in either
// language, inside its static or its button and clear of the button's sign. Each screen lies on the
// screen; a static that fills its background matches what lies around it; the message view's text
// box has its colours, shows a few whole lines and covers no button. Each screen is shot with rows
// and values put in, for review.
TEST_F(PhoneSkinTreeTest, TheScreensSkinsGiveTheirScreensEveryNameAndRoomForEveryText)
{
    using Layout = ListScreenSkin::Layout;
    const std::vector<std::u16string> rows(5, u"data");
    const std::map<std::u16string, int> column_signs { { u"sortType", 40 }, { u"refresh", 32 }, { u"calllog", 32 }, { u"dial", 32 } };
    // The settings screen's buttons carry a sign of 20 at 8 from their left.
    std::map<std::u16string, int> setting_signs;
    for (auto name : { u"Pairlist", u"PhoneManager", u"disconnect", u"PhonebookSet", u"SMSSet", u"HFSet", u"closeap", u"exit" })
        setting_signs[name] = 30;
    const ListScreenSkin screens[] = {
        { "phone-phonebook", u"PhoneBook\\panel.ini", { u"st_Title", u"st_PageCount" },
            { Layout { u"Title_layout", true, { u"exit" } }, Layout { u"Status_layout", false, { u"pageup", u"pagedn", u"sortType", u"refresh", u"calllog", u"dial" } },
                Layout { u"Button_layout", true, rows } },
            { { .name = u"data", .nth = 1, .text = u"Alice Chen", .icon_key = u"MEimage", .enable = true },
                { .name = u"data", .nth = 2, .text = u"Bartholomew Richardson-Smythe", .icon_key = u"SMimage", .enable = true },
                { .name = u"data", .nth = 3, .text = u"陳小明", .icon_key = u"MEimage", .enable = true },
                { .name = u"data", .nth = 4, .icon_key = u"Norimage" }, { .name = u"data", .nth = 5, .icon_key = u"Norimage" },
                { .name = u"st_PageCount", .text = u"1/2" }, { .name = u"pagedn", .enable = true } },
            column_signs },
        { "phone-number-chooser", u"PhoneBook\\Number.ini", { u"st_Title" },
            { Layout { u"Title_layout", true, { u"exit" } }, Layout { u"Button_layout", false, { u"mobile", u"office", u"fax", u"home", u"normal" } } },
            { { .name = u"st_Title", .text = u"Alice Chen" }, { .name = u"mobile", .text = u"+886 912 345 678 901" },
                { .name = u"office", .text = u"02 2345 6789" }, { .name = u"home", .text = u"03 456 7890" } },
            { { u"mobile", 32 }, { u"office", 32 }, { u"fax", 32 }, { u"home", 32 }, { u"normal", 32 } } },
        { "phone-call-log", u"PhoneBook\\CallLog.ini", { u"st_Title", u"st_PageCount" },
            { Layout { u"Title_layout", true, { u"exit" } }, Layout { u"Status_layout", false, { u"pageup", u"pagedn", u"refresh" } },
                Layout { u"Button_layout", true, rows } },
            { { .name = u"data", .nth = 1, .text = u"0912345678", .icon_key = u"RCimage", .enable = true },
                { .name = u"data", .nth = 2, .text = u"0223456789", .icon_key = u"MCimage", .enable = true },
                { .name = u"data", .nth = 3, .text = u"+886912345678", .icon_key = u"DCimage", .enable = true },
                { .name = u"st_PageCount", .text = u"1/1" } },
            { { u"refresh", 32 } } },
        { "phone-call-detail", u"PhoneBook\\Callloginfo.ini",
            { u"st_Title", u"st_Name", u"st_Number", u"st_Date", u"st_Time", u"st_NameInfo", u"st_NumberInfo", u"st_DateInfo", u"st_TimeInfo" },
            { Layout { u"Title_layout", true, { u"exit" } }, Layout { u"Info_layout", false, { u"Dial" } } },
            { { .name = u"st_Title", .text_id = 27003 }, { .name = u"st_NameInfo", .text = u"Alice Chen" },
                { .name = u"st_NumberInfo", .text = u"+886912345678" }, { .name = u"st_DateInfo", .text = u"2009-1-8" },
                { .name = u"st_TimeInfo", .text = u"01:05 PM" } },
            {} },
        { "phone-sms-list", u"SMS\\panel.ini", { u"st_Title", u"st_PageCount" },
            { Layout { u"Title_layout", true, { u"exit" } }, Layout { u"Status_layout", false, { u"pageup", u"pagedn", u"refresh" } },
                Layout { u"Button_layout", true, rows } },
            { { .name = u"data", .nth = 1, .text = u"0912345678", .enable = true },
                { .name = u"data", .nth = 2, .text = u"+886 912 345 678 901", .enable = true },
                { .name = u"data", .nth = 3, .text = u"Chunghwa Telecom", .enable = true },
                { .name = u"data", .nth = 4, .text = u"0223456789", .enable = true },
                { .name = u"st_PageCount", .text = u"2 / 2" }, { .name = u"pageup", .enable = true } },
            { { u"data", 44 }, { u"refresh", 32 } } },
        { "phone-sms-view", u"SMS\\View.ini", { u"st_Title", u"st_From", u"st_Date", u"st_SMSFrom", u"st_SMSDate" },
            { Layout { u"Title_layout", true, { u"exit" } }, Layout { u"Info_layout", false, {} },
                Layout { u"Status_layout", false, { u"pageup", u"pagedn", u"last", u"next" } } },
            { { .name = u"st_From", .text_id = 17002 }, { .name = u"st_SMSFrom", .text = u"+886 912 345 678 901" },
                { .name = u"st_SMSDate", .text = u"2009/01/08 10:00:00" }, { .name = u"pageup", .enable = true },
                { .name = u"pagedn", .enable = true }, { .name = u"next", .enable = true } },
            {}, u"st_SMSText",
            u"Meeting moved to 3 pm tomorrow, in the small room on the second floor. Please bring the signed "
            u"contract, both copies of the plan and the keys of the van. 明天下午三點開會，地點改在二樓的小會議室，"
            u"請帶已簽好的合約和兩份計畫書。Call me if the train is late; I will wait at the north gate until "
            u"half past three." },
        { "phone-sms-popup", u"Mainskin\\inSMS.ini", { u"st_Title", u"st_From", u"st_Date", u"st_SMSFrom", u"st_SMSDate", u"st_SMSText" },
            { Layout { u"Info_layout", false, { u"read", u"exit" } } },
            { { .name = u"st_SMSFrom", .text = u"Bartholomew Richardson" }, { .name = u"st_SMSDate", .text = u"2009/01/08 10:00:00" } },
            {} },
        { "phone-settings", u"Mainskin\\setting.ini", { u"st_Title", u"st_Mobile", u"st_BTVersion" },
            { Layout { u"Title_layout", true, {} },
                Layout { u"btn_layout", false,
                    { u"Pairlist", u"PhoneManager", u"disconnect", u"PhonebookSet", u"SMSSet", u"HFSet", u"closeap", u"exit" } },
                Layout { u"Status_layout", true, {} } },
            { { .name = u"st_Mobile", .text = u"Bartholomew Richardson" }, { .name = u"st_BTVersion", .text = u"V01.09.01.10" },
                { .name = u"disconnect", .text_id = 30009 } },
            setting_signs },
        { "phone-settings-phonebook", u"Mainskin\\PhonebookSet.ini", { u"st_Title", u"st_Mobile" },
            { Layout { u"btn_layout", false, { u"exit", u"SaveMemory", u"LoadWhenLanuch" } } },
            { { .name = u"st_Mobile", .text = u"Bartholomew Richardson" } }, {} },
        { "phone-settings-sms", u"Mainskin\\SMSSet.ini", { u"st_Title", u"st_Mobile" },
            { Layout { u"btn_layout", false, { u"exit", u"SaveMemory", u"LoadWhenLanuch", u"ImcomingSMS" } } },
            { { .name = u"st_Mobile", .text = u"Bartholomew Richardson" } }, {} },
        { "phone-settings-hands-free", u"Mainskin\\HFSet.ini", { u"st_Title", u"st_Mobile" },
            { Layout { u"btn_layout", false, { u"exit", u"OnWhenLanuch" } } },
            { { .name = u"st_Mobile", .text = u"Bartholomew Richardson" } }, {} },
    };
    const std::pair<const char16_t*, const char*> languages[] = { { english, "english" }, { chinese, "chinese" } };
    for (auto& screen : screens) {
        for (auto& [language, language_name] : languages) {
            std::string shot_name = std::string(screen.shot) + "-" + language_name;
            SCOPED_TRACE(shot_name);
            draw_log().clear();
            LaidOutScreen laid_out;
            start([&] { lay_out_and_show(screen, laid_out); }, language);
            ASSERT_NE(laid_out.window, nullptr);
            ASSERT_EQ(laid_out.layouts.size(), screen.layouts.size());
            RECT on_screen {};
            EXPECT_TRUE(IntersectRect(&on_screen, &laid_out.panel, &laid_out.screen) && EqualRect(&on_screen, &laid_out.panel));
            for (size_t i = 0; i < screen.layouts.size(); ++i) {
                SCOPED_TRACE(kivo::to_utf8(screen.layouts[i].section));
                EXPECT_TRUE(laid_out.initialised[i]);
                std::vector<std::u16string> names;
                for (auto& button : laid_out.layouts[i]) {
                    names.push_back(button.name);
                    bool waits_to_be_filled = button.name == u"data" || button.name == u"pageup" || button.name == u"pagedn"
                        || button.name == u"last" || button.name == u"next";
                    EXPECT_EQ(button.disabled, waits_to_be_filled) << kivo::to_utf8(button.name);
                }
                EXPECT_EQ(names, screen.layouts[i].buttons);
            }
            if (laid_out.text_box) {
                auto& box = *laid_out.text_box;
                EXPECT_TRUE(box.coloured);
                EXPECT_NE(box.background, box.text);
                // A few lines: enough to read a message by, and pages for "last" and "next" to turn.
                EXPECT_GE(box.lines, 5);
                EXPECT_LE(box.lines, 6);
                EXPECT_GT(box.left_margin, 0);
                EXPECT_GT(box.right_margin, 0);
                // The box is a window over the screen: a button under it could not be tapped.
                for (auto& button : laid_out.button_rects) {
                    RECT overlap {};
                    EXPECT_FALSE(IntersectRect(&overlap, &box.info.rect, &button));
                }
            }
            auto png = shot(shot_name);
            // A static that fills its background before its text (one drawn again over itself) fills
            // it in the colour around it, so the fill shows no box.
            for (auto& [rect, fill] : laid_out.filled_statics) {
                int middle = (rect.top + rect.bottom) / 2;
                EXPECT_EQ(png.pixel_565(rect.left - 2, middle), c565(fill));
                EXPECT_EQ(png.pixel_565(rect.right + 2, middle), c565(fill));
            }
            for (auto& placed : laid_out.texts) {
                SCOPED_TRACE(kivo::to_utf8(placed.owner) + " \"" + kivo::to_utf8(placed.text) + "\"");
                auto drawn = draw_log().last_text(placed.text);
                ASSERT_TRUE(drawn.has_value());
                EXPECT_TRUE(drawn->painted);
                EXPECT_GE(drawn->rect.left, placed.room.left);
                EXPECT_LE(drawn->rect.right, placed.room.right);
                EXPECT_GE(drawn->rect.top, placed.room.top);
                EXPECT_LE(drawn->rect.bottom, placed.room.bottom);
            }
            PostMessage(laid_out.window, WM_CLOSE, 0, 0);
            device->run_until_idle();
        }
    }
}

// Installing the phone link's skin and language trees into a device.

#include "PhoneCoreTest.h"

#include "CodePages.h"
#include "ZolManagerAPI.h"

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
    // The skin's captions and titles, the dialogs' button captions, and the progress dialog's status
    // lines (reading the files, a device found, pairing, searching, connecting).
    std::set<int> ids = skin_text_ids();
    ids.insert({ 14100, 14101, 14102, 10001, 20001, 21005, 21007, 21008 });
    struct Language {
        const char16_t* file;
        std::u16string text_14024;
    } languages[] = {
        { u"\\NAND\\App\\BT\\Lang\\Lang.ini", u"Bluetooth manager not loaded" },
        { u"\\NAND\\App\\BT\\Lang\\Lang_0409.ini", u"Bluetooth manager not loaded" },
        { u"\\NAND\\App\\BT\\Lang\\Lang_0404.ini", u"藍牙管理程式未載入" },
    };
    for (auto& language : languages) {
        SCOPED_TRACE(kivo::to_utf8(language.file));
        std::u16string text_14024;
        std::u16string found_device;
        std::vector<int> without_text;
        start(
            [&] {
                WCHAR text[256];
                LoadStringFromRC(text, 256, 14024);
                text_14024 = text;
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

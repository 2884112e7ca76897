// Skin and language files, settings in the registry and the library's paths.

#include "libraries/skinkit/SkinkitState.h"

#include "libraries/skinkit/SkinIni.h"
#include "platform/include/program_services.h"

#include <algorithm>

namespace skinkit {

namespace {

constexpr const char16_t* module_path = u"\\NAND\\App\\BT\\Skinkit.dll";
constexpr const char16_t* registry_root = u"Software\\ZOLSOFT\\Skinkit\\";
constexpr const char16_t* language_section = u"Text";
constexpr const char16_t* click_file = u"touch.wav";

// The state is separate for each process. state() registers the module on the first call a process
// makes.
kivo::ProcessLocal<ProcessState> s_state;

// A name in the ANSI code page, as the file holds it; empty when it cannot be converted.
std::string ansi(std::u16string_view text)
{
    // Empty text gets length 0, and so does a failed conversion. Either way the name searched for
    // becomes empty.
    int length = text.empty() ? 0 : WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string converted(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), converted.data(), length, nullptr, nullptr) != length)
        return {};
    return converted;
}

// A name or value of the file in its code page: the ANSI one, or UTF-8 in a file that begins with
// the UTF-8 mark, which holds text the ANSI code page cannot. It ends at a zero byte.
std::u16string wide(const std::string& text, UINT codePage = CP_ACP)
{
    // A length of -1 counts the terminating zero, so "abc" gives 4. A result of 1 or less means
    // empty text or a failed conversion.
    int length = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 1)
        return {};
    std::u16string converted(static_cast<size_t>(length), u'\0');
    if (MultiByteToWideChar(codePage, 0, text.c_str(), -1, converted.data(), length) != length)
        return {};
    // This drops the terminator that was counted. In the "abc" example the string of 4 shrinks to
    // 3.
    converted.pop_back();
    return converted;
}

std::u16string folder_of(const std::u16string& path)
{
    // The trailing backslash is kept: "\\NAND\\App\\x.exe" gives "\\NAND\\App\\". A path without
    // any backslash falls back to the root "\\".
    auto slash = path.find_last_of(u'\\');
    return slash == std::u16string::npos ? std::u16string(u"\\") : path.substr(0, slash + 1);
}

std::u16string module_folder(HINSTANCE instance)
{
    WCHAR path[MAX_PATH] = {};
    // The length is 0 when the call fails, which gives the root folder.
    DWORD length = GetModuleFileName(instance, path, MAX_PATH);
    return folder_of(std::u16string(path, length));
}

std::u16string skin_folder(HINSTANCE instance)
{
    return module_folder(instance) + u"skin\\default\\";
}

// The registry key of a section, opened or made; null on failure.
HKEY section_key(LPCWSTR section, bool create)
{
    std::u16string path = std::u16string(registry_root) + std::u16string(text_of(section));
    HKEY key = nullptr;
    // The getters open without creating, so reading a setting never makes its key. The setters
    // create the key.
    LONG result = create ? RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr)
                         : RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key);
    return result == ERROR_SUCCESS ? key : nullptr;
}

// Sets one value and flushes its key, so that the setting is on the flash disk at once.
BOOL set_registry_value(LPCWSTR section, LPCWSTR key, DWORD type, const BYTE* data, DWORD size)
{
    HKEY handle = section_key(section, true);
    if (!handle)
        return FALSE;
    // The key is flushed only when the write succeeded. It is closed in every case.
    bool done = RegSetValueEx(handle, key, 0, type, data, size) == ERROR_SUCCESS && RegFlushKey(handle) == ERROR_SUCCESS;
    RegCloseKey(handle);
    return done;
}

} // namespace

ProcessState& state()
{
    ProcessState& state = s_state.get();
    if (!state.module)
        state.module = kivo::register_module(module_path);
    return state;
}

SkinFile::SkinFile(const WCHAR* path)
{
    // An unreadable file leaves no entries and m_readable false, so every lookup answers nothing.
    auto file = SkinIni::read(path);
    if (!file)
        return;
    m_readable = true;
    for (auto& key : file->keys())
        m_entries.push_back({ key.section, key.key, wide(key.value, file->utf8() ? CP_UTF8 : CP_ACP) });
}

const SkinFile::Entry* SkinFile::find(std::u16string_view section, std::u16string_view key) const
{
    // The wanted names are turned into ANSI bytes so they can be compared with the raw names. When
    // a key is repeated, the first one in file order wins.
    std::string wanted_section = ansi(section);
    std::string wanted_key = ansi(key);
    for (auto& entry : m_entries) {
        if (SkinIni::same_name(entry.section, wanted_section) && SkinIni::same_name(entry.key, wanted_key))
            return &entry;
    }
    return nullptr;
}

std::optional<std::u16string> SkinFile::value(std::u16string_view section, std::u16string_view key) const
{
    const Entry* entry = find(section, key);
    if (!entry)
        return std::nullopt;
    return entry->value;
}

std::optional<int> SkinFile::integer(std::u16string_view section, std::u16string_view key) const
{
    auto text = value(section, key);
    if (!text)
        return std::nullopt;
    // The whole value must be exactly one number: "12 " gives 12, but "12,3" or "12x" answers
    // nothing.
    auto numbers = integers(*text, 1);
    if (!numbers)
        return std::nullopt;
    return numbers->front();
}

std::optional<RECT> SkinFile::rect(std::u16string_view section, std::u16string_view key) const
{
    auto text = value(section, key);
    auto numbers = text ? integers(*text, 4) : std::nullopt;
    if (!numbers)
        return std::nullopt;
    auto& n = *numbers;
    return RECT { n[0], n[1], n[2], n[3] };
}

std::optional<COLORREF> SkinFile::colour(std::u16string_view section, std::u16string_view key) const
{
    auto text = value(section, key);
    // "255,102,255" gives the skin key colour. Any part outside 0 to 255 rejects the whole value.
    auto numbers = text ? integers(*text, 3) : std::nullopt;
    if (!numbers)
        return std::nullopt;
    for (int part : *numbers) {
        if (part < 0 || part > 255)
            return std::nullopt;
    }
    auto& n = *numbers;
    return RGB(BYTE(n[0]), BYTE(n[1]), BYTE(n[2]));
}

std::vector<std::pair<std::u16string, std::u16string>> SkinFile::section(std::u16string_view section) const
{
    std::string wanted = ansi(section);
    std::vector<std::pair<std::u16string, std::u16string>> result;
    for (auto& entry : m_entries) {
        if (SkinIni::same_name(entry.section, wanted))
            result.emplace_back(wide(entry.key), entry.value);
    }
    return result;
}

// Parses exactly count integers separated by commas, with optional blanks and a sign. With count
// 2, " 10 , -3" gives {10, -3}. "10" (too few parts) and "10,-3,4" (trailing text) both answer
// nothing.
std::optional<std::vector<int>> integers(std::u16string_view text, size_t count)
{
    std::vector<int> result;
    size_t at = 0;
    auto skip_blanks = [&] {
        while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
            ++at;
    };
    while (result.size() < count) {
        skip_blanks();
        bool negative = at < text.size() && text[at] == u'-';
        if (negative || (at < text.size() && text[at] == u'+'))
            ++at;
        size_t digits = at;
        long long number = 0;
        // At most 10 digits are read, so the number fits in long long. The check below rejects an
        // 11th digit and any value above 2147483647, which also rejects -2147483648.
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9' && at - digits < 10)
            number = number * 10 + (text[at++] - u'0');
        if (at == digits || (at < text.size() && text[at] >= u'0' && text[at] <= u'9') || number > 0x7FFFFFFF)
            return std::nullopt;
        result.push_back(static_cast<int>(negative ? -number : number));
        skip_blanks();
        if (result.size() < count) {
            if (at >= text.size() || text[at] != u',')
                return std::nullopt;
            ++at;
        }
    }
    if (at != text.size())
        return std::nullopt;
    return result;
}

int copy_to(LPWSTR buffer, int chars, std::u16string_view text)
{
    if (!buffer || chars <= 0)
        return 0;
    // The text is cut to leave room for the terminator. With chars 4, "hello" becomes "hel" and
    // the call answers 3. A null buffer or a non-positive size writes nothing.
    size_t length = std::min(text.size(), static_cast<size_t>(chars - 1));
    std::char_traits<char16_t>::copy(buffer, text.data(), length);
    buffer[length] = 0;
    return static_cast<int>(length);
}

std::u16string picture_path(std::u16string_view name)
{
    // A name starting with a backslash is taken as absolute. An empty name is returned as it is.
    // Any other name is joined to the program's skin folder.
    if (name.empty() || name.front() == u'\\')
        return std::u16string(name);
    return skin_folder(nullptr) + std::u16string(name);
}

std::u16string language_text(int id)
{
    auto& texts = state().texts;
    if (auto found = texts.find(id); found != texts.end())
        return found->second;
    // A missing id gives an empty text and a debug line naming the current language file.
    OutputDebugString(kivo::format_wide(u"Skinkit: no text %d in the language file \"%s\"\r\n", id, state().languageFile.c_str()).c_str());
    return {};
}

void touch_click()
{
    if (!state().touchSound)
        return;
    // The click sound comes from the library's own folder, found through its registered module.
    // SND_ASYNC returns at once, and SND_NOSTOP leaves a sound that is already playing alone.
    std::u16string file = module_folder(reinterpret_cast<HINSTANCE>(state().module)) + click_file;
    PlaySound(file.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NOSTOP);
}

} // namespace skinkit

using namespace skinkit;

BOOL al_GetSettingString(LPCWSTR section, LPCWSTR key, LPCWSTR file, LPWSTR buffer, int bufferChars)
{
    // Each call opens and parses the whole file again. No file is cached between calls.
    auto text = SkinFile(file).value(text_of(section), text_of(key));
    if (!text)
        return FALSE;
    copy_to(buffer, bufferChars, *text);
    return TRUE;
}

BOOL al_GetSettingInt(LPCWSTR section, LPCWSTR key, LPCWSTR file, int* value)
{
    auto number = SkinFile(file).integer(text_of(section), text_of(key));
    // A null output pointer answers FALSE even when the key was found.
    if (!number || !value)
        return FALSE;
    *value = *number;
    return TRUE;
}

BOOL al_GetSettingRect(LPCWSTR section, LPCWSTR key, LPCWSTR file, RECT* rect)
{
    auto found = SkinFile(file).rect(text_of(section), text_of(key));
    if (!found || !rect)
        return FALSE;
    *rect = *found;
    return TRUE;
}

BOOL al_GetSettingColor(LPCWSTR section, LPCWSTR key, LPCWSTR file, COLORREF* colour)
{
    auto found = SkinFile(file).colour(text_of(section), text_of(key));
    if (!found || !colour)
        return FALSE;
    *colour = *found;
    return TRUE;
}

BOOL al_GetRegSettingInt(LPCWSTR section, LPCWSTR key, int defaultValue, int* value)
{
    if (!value)
        return FALSE;
    *value = defaultValue;
    HKEY handle = section_key(section, false);
    if (!handle)
        return FALSE;
    DWORD type = 0;
    DWORD stored = 0;
    DWORD size = sizeof(stored);
    // Only a REG_DWORD of exactly four bytes counts as found. Any other type or size leaves the
    // default and answers FALSE.
    bool found = RegQueryValueEx(handle, key, nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size) == ERROR_SUCCESS
        && type == REG_DWORD && size == sizeof(stored);
    RegCloseKey(handle);
    if (found)
        *value = static_cast<int>(stored);
    return found;
}

BOOL al_SetRegSettingInt(LPCWSTR section, LPCWSTR key, int value)
{
    // A negative int is stored as its 32-bit pattern, and al_GetRegSettingInt casts it back.
    DWORD stored = static_cast<DWORD>(value);
    return set_registry_value(section, key, REG_DWORD, reinterpret_cast<const BYTE*>(&stored), sizeof(stored));
}

BOOL al_GetRegSettingString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, LPWSTR buffer, int bufferChars)
{
    std::u16string text(text_of(defaultText));
    bool found = false;
    if (HKEY handle = section_key(section, false)) {
        DWORD type = 0;
        DWORD size = 0;
        // The first query only learns the size.
        if (RegQueryValueEx(handle, key, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
            // The extra character keeps the buffer terminated even when the stored string lacks
            // its zero. The resize below then cuts at the first zero.
            std::u16string stored(size / sizeof(WCHAR) + 1, u'\0');
            size = static_cast<DWORD>(stored.size() * sizeof(WCHAR));
            if (RegQueryValueEx(handle, key, nullptr, &type, reinterpret_cast<BYTE*>(stored.data()), &size) == ERROR_SUCCESS) {
                stored.resize(std::char_traits<char16_t>::length(stored.c_str()));
                text = stored;
                found = true;
            }
        }
        RegCloseKey(handle);
    }
    // The caller's buffer receives the default text whenever no string was read.
    copy_to(buffer, bufferChars, text);
    return found;
}

BOOL al_SetRegSettingString(LPCWSTR section, LPCWSTR key, LPCWSTR text)
{
    std::u16string value(text_of(text));
    // The size given to the registry counts the terminating zero.
    return set_registry_value(section, key, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
        static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
}

BOOL al_GetModulePath(HINSTANCE instance, LPWSTR buffer, int bufferChars)
{
    // This answers TRUE even when the module's path could not be read, in which case the buffer
    // gets the root folder.
    copy_to(buffer, bufferChars, module_folder(instance));
    return TRUE;
}

BOOL al_GetSkinPath(HINSTANCE instance, LPWSTR buffer, int bufferChars)
{
    copy_to(buffer, bufferChars, skin_folder(instance));
    return TRUE;
}

BOOL SetLanguageFile(LPCWSTR path)
{
    // The file is read before the state is touched, so an unreadable file keeps the current
    // language and its texts.
    SkinFile file(path);
    if (!file.readable())
        return FALSE;
    auto& process = state();
    process.languageFile = text_of(path);
    process.texts.clear();
    for (auto& [key, value] : file.section(language_section)) {
        // A key that is not wholly one integer is skipped, so "12" is accepted and "12a" is not.
        auto id = integers(key, 1);
        if (id)
            process.texts.emplace(id->front(), value);
    }
    return TRUE;
}

int LoadStringFromRC(LPWSTR text, int textChars, int id)
{
    // The answer is the number of characters copied, which is 0 for an unknown id.
    return copy_to(text, textChars, language_text(id));
}

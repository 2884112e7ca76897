// Profile strings read and written directly in an INI file, through the INI document.

#include "kitbase/IniDocument.h"
#include "kitbase/Kitbase.h"
#include "kitbase/ProfileText.h"
#include "platform/include/program_services.h"

using namespace kitbase;

DWORD GetPrivateProfileString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultText, WCHAR* buffer, DWORD size,
    const WCHAR* iniPath)
{
    if (section && key && iniPath) {
        std::string file = to_ansi(iniPath);
        std::string value = IniDocument::GetValue(to_ansi(key), to_ansi(section), file);
        std::u16string text = from_file_text(value.c_str(), IniDocument::IsUtf8(file));
        // A value that does not fit is refused, as the registry path refuses it, rather than cut.
        if (!text.empty() && text.size() < size / sizeof(WCHAR)) {
            copy_bounded(buffer, size, text);
            return 1;
        }
    }
    copy_bounded(buffer, size, text_or_empty(defaultText));
    return 0;
}

int GetPrivateProfileInt(const WCHAR* section, const WCHAR* key, int defaultValue, const WCHAR* iniPath)
{
    std::u16string fallback = kivo::format_wide(u"%d", defaultValue);
    WCHAR text[MAX_PATH] = {};
    GetPrivateProfileString(section, key, fallback.c_str(), text, MAX_PATH, iniPath);
    return static_cast<int>(wcstol(text, nullptr, 10));
}

int WritePrivateProfileString(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* iniPath)
{
    if (!section || !key || !value || !iniPath)
        return 0;
    std::string file = to_ansi(iniPath);
    return IniDocument::SetValue(to_ansi(key), to_file_text(value, IniDocument::IsUtf8(file)), to_ansi(section), file) ? 1 : 0;
}

#include "handsets/jexa/JexaFiles.h"

#include "handsets/jexa/JexaReplies.h"
#include "kitbase/Kitbase.h"
#include "platform/include/program_services.h"

#include <vector>

std::u16string JexaRecordText(const WCHAR* field, size_t units)
{
    auto bytes = reinterpret_cast<const unsigned char*>(field);
    std::u16string text;
    for (size_t i = 0; i < units; ++i) {
        char16_t unit = static_cast<char16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
        if (!unit)
            break;
        text += unit;
    }
    return text;
}

void JexaWriteRecordText(WCHAR* field, size_t units, std::u16string_view text)
{
    auto bytes = reinterpret_cast<unsigned char*>(field);
    size_t length = std::min(text.size(), units - 1);
    for (size_t i = 0; i < units; ++i) {
        char16_t unit = i < length ? text[i] : u'\0';
        bytes[2 * i] = static_cast<unsigned char>(unit >> 8);
        bytes[2 * i + 1] = static_cast<unsigned char>(unit);
    }
}

std::string JexaNarrow(std::u16string_view units)
{
    std::string text;
    for (char16_t unit : units)
        text += unit > 0xFF ? '?' : static_cast<char>(unit);
    return text;
}

std::u16string JexaWiden(std::string_view text)
{
    std::u16string units;
    for (char c : text)
        units += static_cast<char16_t>(static_cast<unsigned char>(c));
    return units;
}

int JexaFolderOfId(std::u16string_view id)
{
    std::u16string_view number = id;
    if (size_t comma = id.find(u','); comma != std::u16string_view::npos) {
        number = id.substr(0, comma);
    } else {
        if (!number.empty() && number.back() == u'\\')
            number.remove_suffix(1);
        if (size_t slash = number.find_last_of(u'\\'); slash != std::u16string_view::npos)
            number = number.substr(slash + 1);
    }
    int folder = 0;
    for (size_t i = 0; i < number.size() && i < 9 && number[i] >= u'0' && number[i] <= u'9'; ++i)
        folder = folder * 10 + (number[i] - u'0');
    return folder;
}

bool JexaFitsCommand(std::u16string_view text)
{
    for (char16_t unit : text) {
        if (unit < 0x20 || unit == 0x7F)
            return false;
    }
    return true;
}

std::string JexaNameText(std::u16string_view units)
{
    // In ZolCommon's order, as LG_EncryptText takes it, into the 3,201 bytes the handset's names
    // are given.
    std::vector<unsigned char> unicode((units.size() + 1) * 2, 0);
    for (size_t i = 0; i < units.size(); ++i) {
        unicode[2 * i] = static_cast<unsigned char>(units[i] >> 8);
        unicode[2 * i + 1] = static_cast<unsigned char>(units[i]);
    }
    std::vector<char> text(3201, 0);
    LG_EncryptText(unicode.data(), text.data(), static_cast<int>(text.size()));
    return text.data();
}

std::string JexaDateName()
{
    PhoneDateTime now {};
    GSM_GetCurrentDateTime(&now);
    return JexaFormat("%02d%02d%02d%02d%02d", now.month, now.day, now.hour, now.minute, now.second);
}

int JexaEcho(CJexaApp& app, bool on, SendFrameFn send)
{
    const char* word = on ? "ATE1" : "ATE0";
    return app.SendAt(send, JexaFormat("%s\r", word), 6, { word, "OK" }, ATGEN_GenericReply);
}

int JexaCancel(CJexaApp& app, SendFrameFn send)
{
    return app.SendAt(send, "AT+CANCEL\r", 8, { "AT+CANCEL", "OK" }, ATGEN_GenericReply);
}

std::optional<std::span<BYTE>> JexaRecordData(const FileEntryEx& file)
{
    if (file.file.length < 0)
        return std::nullopt;
    size_t length = static_cast<size_t>(file.file.length);
    if (length == 0)
        return std::span<BYTE>();
    auto block = kivo::block_of_token(file.file.data);
    if (block.size() < length)
        return std::nullopt;
    return block.first(length);
}

void JexaReleaseData(FileEntryEx& file)
{
    // Only a block of the record's own mapping is the record's to free; a token alone names memory
    // that its issuer keeps.
    HANDLE mapping = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(file.mapping));
    if (mapping) {
        auto block = kivo::block_of_token(file.file.data);
        FreeMemory(block.empty() ? nullptr : block.data(), &mapping, file.mappingName);
    }
    file.mappingName[0] = 0;
    file.file.data = 0;
    file.mapping = 0;
}

/*
 * Runs the named LG operations for the 'handset' command through the Jexa module that the target
 * carries. run accepts only its seven names and hands each to a helper. A helper looks up its
 * export by name, with a model-specific one for some models, calls it with the target's send
 * callback and returns the library's result. Results are written as text items. File paths name a
 * numbered folder and a file, and get finds the file by listing that folder through JexaLink. When
 * the module is not Jexa, the file operations are declined so another handler can take them, and
 * the rest fail as unsupported.
 */
#include "libraries/zolmanager/JexaOperations.h"

#include "libraries/phonedriver/JexaExports.h"
#include "libraries/zolmanager/DeviceFiles.h"
#include "libraries/zolmanager/HandsetModule.h"
#include "libraries/zolmanager/JexaLink.h"
#include "libraries/zolmanager/ModuleRecords.h"
#include "platform/include/kernel/WideText.h"
#include "platform/include/platform.h"
#include "platform/kernel/Device.h"

#include <algorithm>
#include <cstring>

namespace kivo {

namespace {

template<typename Function>
Function export_of(const OperationTarget& target, const char* name)
{
    // A target without a module gives a null pointer, which every helper tests.
    return target.module ? reinterpret_cast<Function>(target.module->find(name)) : nullptr;
}

bool is_model(const OperationTarget& target, std::u16string_view model)
{
    return equals_ignoring_case(target.model, model);
}

bool has_word(const std::vector<std::string>& arguments, size_t from, std::string_view word)
{
    // Only arguments from index from on are searched, and an index past the end finds nothing.
    // Matching is exact and case-sensitive, so "Base64" is not a flag.
    return std::find(arguments.begin() + static_cast<std::ptrdiff_t>(std::min(from, arguments.size())), arguments.end(), word) != arguments.end();
}

// "1/sunset.jpg": the folder's number and the file's name.
std::optional<std::pair<std::string, std::u16string>> phone_path(const std::string& text)
{
    auto slash = text.find('/');
    // Splits at the first slash: "1/sunset.jpg" gives "1" and "sunset.jpg", and "a/b/c" gives "a"
    // and "b/c". "/x", "1/" and a text without a slash are refused.
    if (slash == std::string::npos || slash == 0 || slash + 1 == text.size())
        return std::nullopt;
    return std::pair { text.substr(0, slash), to_utf16(text.substr(slash + 1)) };
}

// The listed file of that folder and name.
std::optional<FileEntry> listed_file(const OperationTarget& target, const std::string& folder, std::u16string_view name, int& result)
{
    std::vector<FileEntry> entries;
    // A listing failure is passed out in result. A name listed by no entry gives DRV_NOT_FOUND,
    // and names are compared exactly.
    result = JexaLink::list(*target.module, target.send, to_utf16(folder), entries);
    if (result != DRV_OK)
        return std::nullopt;
    for (auto& entry : entries) {
        if (ReadRecordText(entry.name) == name)
            return entry;
    }
    result = DRV_NOT_FOUND;
    return std::nullopt;
}

int words(const OperationTarget& target, std::vector<std::string>& items)
{
    auto info = export_of<LG_GetCommandInfo_t>(target, "LG_GetCommandInfo");
    if (!info)
        return DRV_NOT_SUPPORTED;
    // Only the model is filled in; the three words are listed even when the call fails, empty
    // where the library wrote nothing.
    PhoneInfoRecord phone {};
    WriteRecordText(phone.model, target.model);
    char begin[JEXA_WORD_BYTES] = {};
    char end[JEXA_WORD_BYTES] = {};
    char charset[JEXA_WORD_BYTES] = {};
    int result = info(&phone, begin, end, charset, target.send);
    items = { std::string("begin ") + begin, std::string("end ") + end, std::string("charset ") + charset };
    return result;
}

int charset(const std::vector<std::string>& arguments, const OperationTarget& target, std::vector<std::string>& items)
{
    auto negotiate = export_of<LG_SetPBKCharset_t>(target, "LG_SetPBKCharset");
    if (!negotiate)
        return DRV_NOT_SUPPORTED;
    JexaCharsetState state {};
    char word[JEXA_WORD_BYTES] = {};
    // "force" anywhere among the arguments passes 1, else 0; the word buffer starts empty, and the
    // charset item is added only if the library wrote one.
    int result = negotiate(has_word(arguments, 0, "force") ? 1 : 0, &state, word, target.send);
    items = { "mode " + std::to_string(state.mode) };
    if (word[0])
        items.push_back(std::string("charset ") + word);
    return result;
}

int jexa_files(const std::vector<std::string>& arguments, const OperationTarget& target, std::vector<std::string>& items)
{
    std::vector<FileEntry> entries;
    // No argument lists the root folders. A folder reads "name id", a file "name id size type n",
    // and nothing is listed when JexaLink::list fails.
    int result = JexaLink::list(*target.module, target.send, arguments.empty() ? u"" : to_utf16(arguments[0]), entries);
    for (auto& entry : entries) {
        std::string item = to_utf8(ReadRecordText(entry.name)) + " " + to_utf8(ReadRecordText(entry.id));
        if (!entry.isFolder)
            item += " " + std::to_string(entry.size) + " type " + std::to_string(entry.fileType);
        items.push_back(item);
    }
    return result;
}

int jexa_get(const std::vector<std::string>& arguments, const OperationTarget& target, std::vector<std::string>& items)
{
    // Needs a phone path and a device file; flags are looked for from the third argument on.
    auto path = arguments.size() >= 2 ? phone_path(arguments[0]) : std::nullopt;
    if (!path)
        return DRV_BAD_ARGUMENT;
    int result = DRV_OK;
    auto file = listed_file(target, path->first, path->second, result);
    if (!file)
        return result;
    std::vector<uint8_t> bytes;
    // The G7050 check ignores case. No progress callback is given, so the transfer cannot be
    // stopped from here.
    result = JexaLink::get_file(*target.module, target.send, *file, is_model(target, u"G7050"), has_word(arguments, 2, "base64"), nullptr, bytes);
    if (result != DRV_OK)
        return result;
    if (!write_device_file(to_utf16(arguments[1]), bytes))
        return DRV_CANT_OPEN_FILE;
    items.push_back(std::to_string(bytes.size()) + " bytes");
    return result;
}

int jexa_put(const std::vector<std::string>& arguments, const OperationTarget& target, std::vector<std::string>& items)
{
    if (arguments.size() < 2)
        return DRV_BAD_ARGUMENT;
    // atoi gives 0 for a non-number, so a bad folder, like a device file that cannot be read, is
    // refused as DRV_BAD_ARGUMENT.
    auto folder = std::atoi(arguments[1].c_str());
    std::u16string source = to_utf16(arguments[0]);
    auto bytes = read_device_file(source);
    if (!bytes || folder < 1)
        return DRV_BAD_ARGUMENT;
    // Each model has its own upload.
    const char* name = is_model(target, u"G7050") ? "LGG7050_AddFilePart" : is_model(target, u"C3") ? "LGC3_AddFilePart"
                                                                                                    : "LG_AddFilePart";
    auto upload = export_of<LG_AddFilePart_t>(target, name);
    if (!upload)
        return DRV_NOT_SUPPORTED;
    FileEntryEx record {};
    // The name after the last slash or backslash: "\data\a.jpg" gives "a.jpg". Without either,
    // npos + 1 wraps to 0 and the whole path is kept.
    std::u16string file_name = source.substr(source.find_last_of(u"\\/") + 1);
    WriteRecordText(record.file.id, file_name);
    WriteRecordText(record.file.name, file_name);
    record.file.length = static_cast<int32_t>(bytes->size());
    int result;
    {
        // The file's bytes are lent as a block token only for the upload; the texts are turned
        // into the library's order before it and turned back after, so the id it leaves reads
        // correctly.
        ScopedBlockToken data(bytes->data(), bytes->size());
        record.file.data = data.token();
        ModuleRecords::turn(record.file);
        result = upload(&record, nullptr, nullptr, folder, has_word(arguments, 2, "base64") ? 1 : 0, has_word(arguments, 2, "newname") ? 1 : 0, target.send);
    }
    ModuleRecords::turn(record.file);
    // The id is listed whatever the upload's result.
    items.push_back(to_utf8(ReadRecordText(record.file.id)));
    return result;
}

int jexa_remove(const std::vector<std::string>& arguments, const OperationTarget& target)
{
    auto path = arguments.empty() ? std::nullopt : phone_path(arguments[0]);
    auto erase = export_of<LG_DeleteFile_t>(target, "LG_DeleteFile");
    if (!path)
        return DRV_BAD_ARGUMENT;
    if (!erase)
        return DRV_NOT_SUPPORTED;
    // The G7050 names its files quoted; the others take the name as it is.
    bool g7050 = is_model(target, u"G7050");
    FileEntry file {};
    // For folder 1 and sunset.jpg the id is `1,"sunset.jpg"` on the G7050 and 1,sunset.jpg on the
    // others.
    WriteRecordText(file.id, to_utf16(path->first) + (g7050 ? u",\"" + path->second + u"\"" : u"," + path->second));
    WriteRecordText(file.name, path->second);
    ModuleRecords::turn(file);
    return erase(&file, target.send);
}

int free_size(const OperationTarget& target, std::vector<std::string>& items)
{
    auto query = export_of<LG_GetFreeSize_t>(target, is_model(target, u"G7050") ? "LG_GetFreeSize7050" : "LG_GetFreeSize");
    if (!query)
        return DRV_NOT_SUPPORTED;
    // The handset answers its file commands in its transfer mode only, which the query leaves.
    auto begin = export_of<LG_SetTxfMode_t>(target, "LG_SetTxfMode");
    // A missing LG_SetTxfMode counts as unsupported, and a failure to enter the mode is returned
    // before the query.
    if (int entered = begin ? begin(target.send, 1) : DRV_NOT_SUPPORTED; entered != DRV_OK)
        return entered;
    int free = 0;
    int result = query(&free, target.send);
    // The count is listed even when the query fails, then as 0 unless the library wrote it.
    items.push_back(std::to_string(free) + " bytes free");
    return result;
}

} // namespace

std::optional<int> JexaOperations::run(std::string_view name, const std::vector<std::string>& arguments, const OperationTarget& target, std::vector<std::string>& items)
{
    static constexpr std::string_view names[] = { "words", "charset", "files", "get", "put", "delete", "free" };
    // A name outside the seven is not Jexa's, and the caller may try another handler.
    if (std::find(std::begin(names), std::end(names), name) == std::end(names))
        return std::nullopt;
    bool jexa = target.module && JexaLink::is_jexa(*target.module);
    // The file operations are also another module's.
    if (!jexa && (name == "files" || name == "get" || name == "put" || name == "delete"))
        return std::nullopt;
    // Words, charset and free have no other handler, so they are logged and refused here.
    if (!jexa) {
        target.device.write_debug(u"zol: no handset module Jexa.dll for " + target.model + u"\r\n");
        return DRV_NOT_SUPPORTED;
    }
    if (name == "words")
        return words(target, items);
    if (name == "charset")
        return charset(arguments, target, items);
    if (name == "files")
        return jexa_files(arguments, target, items);
    if (name == "get")
        return jexa_get(arguments, target, items);
    if (name == "put")
        return jexa_put(arguments, target, items);
    if (name == "delete")
        return jexa_remove(arguments, target);
    // Only "free" remains once the six names above are taken.
    return free_size(target, items);
}

} // namespace kivo

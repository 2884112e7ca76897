/*
 * Drives an LG handset through Jexa's exports, each looked up by name in the loaded module; an
 * export the module lacks turns into DRV_NOT_SUPPORTED, or an empty word in discover. Listing is
 * the longest path. list enters the transfer mode and sends "AT+DDLR=<n>". A thread-local pointer
 * lets the reply callback store the text, and the mode is then left. The reply is split into lines
 * and each one is classified by the library. Its comma fields become FileEntry records, and names
 * are decoded by the library. get_file hands a listed entry back to the library and copies the
 * bytes out of the shared mapping it fills.
 */
#include "libraries/zolmanager/JexaLink.h"

#include "libraries/phonedriver/JexaExports.h"
#include "libraries/zolmanager/HandsetModule.h"
#include "libraries/zolmanager/ModuleRecords.h"
#include "libraries/zolmanager/ReplyCollector.h"
#include "platform/include/kernel/WideText.h"
#include "platform/include/storage/MappingApi.h"
#include "platform/kernel/Device.h"

#include <charconv>
#include <cstring>
#include <utility>

namespace kivo {

namespace {

// The reply of the listing under way; the manager's thread runs one request at a time.
thread_local std::string* t_listing_reply = nullptr;

// Reply callback for the listing: only a reply of type 0 is accepted. Its text goes to the string
// that list points t_listing_reply at, and it is dropped when no listing is under way.
int keep_listing_reply(ReplyMessage reply)
{
    if (reply.type != 0)
        return DRV_UNKNOWN_RESPONSE;
    if (t_listing_reply)
        t_listing_reply->assign(ReplyText(reply));
    return DRV_OK;
}

// Casts whatever address module.find gives. Callers test the pointer before use, except data_lines
// and name_of, whose two exports list checks before it calls them.
template<typename Function>
Function jexa_export(const HandsetModule& module, const char* name)
{
    return reinterpret_cast<Function>(module.find(name));
}

// The comma-separated fields after "+DDLR: ", quotes taken off.
std::vector<std::string> fields_of(std::string_view line)
{
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    // Skips the first six characters, the "+DDLR:" prefix, whatever they hold. Quotes toggle a
    // state and are dropped, commas inside quotes stay, and spaces outside quotes are dropped: `
    // 1,"a b",5` gives "1", "a b", "5".
    for (char c : line.substr(std::min(line.size(), std::string_view("+DDLR:").size()))) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.push_back(std::exchange(field, {}));
        else if (c != ' ' || quoted)
            field += c;
    }
    // The last field is always pushed, so a line with nothing after the prefix gives one empty
    // field.
    fields.push_back(field);
    return fields;
}

std::optional<int> number_of(const std::string& text)
{
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must parse: "", "12a" and a value past int's range all give none.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

PhoneDateTime date_of_stamp(const std::string& stamp)
{
    PhoneDateTime date {};
    auto part = [&](size_t at, size_t size) { return number_of(stamp.substr(at, size)).value_or(0); };
    // Only a 14-digit stamp is read, as year in digits 0–3 and then two digits each for month,
    // day, hour, minute and second. Any other length gives an all-zero date, and a part that is
    // not numeric reads as 0.
    if (stamp.size() == 14) {
        date.year = part(0, 4);
        date.month = part(4, 2);
        date.day = part(6, 2);
        date.hour = part(8, 2);
        date.minute = part(10, 2);
        date.second = part(12, 2);
    }
    return date;
}

// The lines of the reply that Jexa's classifier calls data (kind 8).
std::vector<std::string> data_lines(const HandsetModule& module, const std::string& reply)
{
    auto classify = jexa_export<LG_GetReplyStatue_t>(module, "LG_GetReplyStatue");
    std::vector<std::string> found;
    size_t start = 0;
    // Runs to i == size so a last line without CR or LF is still taken; the empty piece between CR
    // and LF is skipped.
    for (size_t i = 0; i <= reply.size(); ++i) {
        if (i < reply.size() && reply[i] != '\r' && reply[i] != '\n')
            continue;
        std::string line = reply.substr(start, i - start);
        start = i + 1;
        if (line.empty())
            continue;
        ReplyMessage message {};
        message.length = static_cast<int32_t>(line.size());
        ATGEN_ReplyStatus status {};
        ZolLineTable lines {};
        {
            // The line is lent to the classifier as a block token only for this call; the token's
            // scope closes before the next line.
            ScopedBlockToken buffer(line.data(), line.size());
            message.buffer = buffer.token();
            classify(&message, &status, &lines);
        }
        if (status.kind == 8)
            found.push_back(line);
    }
    return found;
}

// The name a listing line carries, Base64 of UTF-16LE, as the library decodes it.
std::u16string name_of(const HandsetModule& module, const std::string& text)
{
    auto decrypt = jexa_export<LG_DecryptText_t>(module, "LG_DecryptText");
    // 400 units plus one more, zeroed, so the decoded name stays terminated. The library is given
    // the size in bytes, not in units.
    WCHAR name[400 + 1] = {};
    decrypt(text.c_str(), reinterpret_cast<unsigned char*>(name), sizeof(name));
    return ModuleRecords::text(name, std::size(name));
}

// ATgen's number of a character set Jexa settled on by name.
int atgen_charset(std::string_view name)
{
    // Matched case-insensitively; "none" or a word outside these four gives ATGEN_CHARSET_UNKNOWN,
    // which set_charset does not pass on.
    static constexpr std::pair<std::string_view, int> sets[] = {
        { "UTF-8", ATGEN_CHARSET_UTF8 },
        { "HEX", ATGEN_CHARSET_HEX },
        { "GSM", ATGEN_CHARSET_GSM },
        { "UCS2", ATGEN_CHARSET_UCS2 },
    };
    for (auto& [set, number] : sets) {
        if (equals_ignoring_case(to_utf16(set), to_utf16(name)))
            return number;
    }
    return ATGEN_CHARSET_UNKNOWN;
}

} // namespace

bool JexaLink::is_jexa(const HandsetModule& module)
{
    // The module's name decides, case-insensitively, so "JEXA.DLL" counts too.
    return equals_ignoring_case(module.name(), u"Jexa.dll");
}

std::string JexaLink::discover(Device& device, const HandsetModule& module, const PhoneInfoRecord& phone, SendFrameFn send)
{
    auto info = jexa_export<LG_GetCommandInfo_t>(module, "LG_GetCommandInfo");
    if (!info)
        return {};
    char begin[JEXA_WORD_BYTES] = {};
    char end[JEXA_WORD_BYTES] = {};
    char charset[JEXA_WORD_BYTES] = {};
    // The result is only logged. The charset word is returned even when the call failed: whatever
    // the library wrote, or empty, as the buffers start zeroed.
    int result = info(&phone, begin, end, charset, send);
    device.write_debug(to_utf16("zol: Jexa words " + std::string(begin) + " " + end + " " + charset + (result == DRV_OK ? "" : " (" + std::to_string(result) + ")") + "\r\n"));
    return charset;
}

int JexaLink::set_charset(Device& device, const HandsetModule& module, SendFrameFn send, std::string_view charset_word)
{
    auto negotiate = jexa_export<LG_SetPBKCharset_t>(module, "LG_SetPBKCharset");
    if (!negotiate)
        return DRV_NOT_SUPPORTED;
    JexaCharsetState state {};
    // The word the handset named, which the library replaces when it settles on UTF-8 instead.
    char charset[JEXA_WORD_BYTES] = {};
    // Copies at most JEXA_WORD_BYTES - 1 bytes, so the last byte stays zero and a longer word is
    // cut short but terminated.
    charset_word.copy(charset, std::min<size_t>(charset_word.size(), JEXA_WORD_BYTES - 1));
    // The handset's own word first, as the phonebook's texts are best read in it.
    int result = negotiate(1, &state, charset, send);
    std::string name;
    // The mode the library settled on picks the name. For JEXA_CHARSET_WORD it is the word left in
    // the buffer, which may differ from the word passed in.
    switch (state.mode) {
    case JEXA_CHARSET_HEX:
        name = "HEX";
        break;
    case JEXA_CHARSET_GSM:
        name = "GSM";
        break;
    case JEXA_CHARSET_WORD:
        name = charset;
        break;
    case JEXA_CHARSET_UTF8:
        name = "UTF-8";
        break;
    default:
        name = "none";
    }
    device.write_debug(to_utf16("zol: Jexa charset " + name + " (mode " + std::to_string(state.mode) + ") = " + std::to_string(result) + "\r\n"));
    // ATgen keeps the set per process, and a phone read before may have left it another: it is
    // given the set settled as its first choice, which the handset takes again. A set ATgen cannot
    // name is not passed on.
    auto tell_atgen = jexa_export<decltype(&ATGEN_SetPBKUCS2Charset)>(module, "ATGEN_SetPBKUCS2Charset");
    int settled = atgen_charset(name);
    // ATgen is told only after a successful negotiation and only a set it can name; the set number
    // goes by address, with a log context of 0.
    if (result == DRV_OK && tell_atgen && settled != ATGEN_CHARSET_UNKNOWN)
        tell_atgen(&settled, send, 0);
    return result;
}

int JexaLink::prepare_memory(const HandsetModule& module, SendFrameFn send, PhonebookStatus& status)
{
    auto prepare = jexa_export<decltype(&ATGEN_InitPBKGetEx)>(module, "ATGEN_InitPBKGetEx");
    // A null pointer is passed where the call takes a second argument.
    return prepare ? prepare(&status, nullptr, send, 0) : DRV_NOT_SUPPORTED;
}

int JexaLink::read_entry(const HandsetModule& module, SendFrameFn send, PhonebookEntry& entry)
{
    auto read = jexa_export<decltype(&ATGEN_GetMemory)>(module, "ATGEN_GetMemory");
    return read ? read(&entry, send, 0) : DRV_NOT_SUPPORTED;
}

int JexaLink::list(const HandsetModule& module, SendFrameFn send, std::u16string_view folder_id, std::vector<FileEntry>& entries)
{
    auto begin = jexa_export<LG_SetTxfMode_t>(module, "LG_SetTxfMode");
    auto end = jexa_export<LG_EndTxfMode_t>(module, "LG_EndTxfMode");
    // All four exports are checked up front, as data_lines and name_of call theirs without
    // testing.
    if (!begin || !end || !module.find("LG_GetReplyStatue") || !module.find("LG_DecryptText"))
        return DRV_NOT_SUPPORTED;
    // An empty id lists the root folders (0). "2" sends "AT+DDLR=2\r", while a non-number or a
    // negative id is refused before the transfer mode is entered.
    std::optional<int> folder = folder_id.empty() ? std::optional(0) : number_of(to_utf8(folder_id));
    if (!folder || *folder < 0)
        return DRV_BAD_ARGUMENT;
    if (int entered = begin(send, 1); entered != DRV_OK)
        return entered;
    std::string command = "AT+DDLR=" + std::to_string(*folder) + "\r";
    auto table = MakeAtReplyTable({ "AT+DDLR" });
    std::string reply;
    // The pointer is set only around the send, which calls keep_listing_reply on this thread. The
    // mode is ended even when the send failed, and end's own result is ignored.
    t_listing_reply = &reply;
    int result = send(reinterpret_cast<const BYTE*>(command.data()), static_cast<int>(command.size()), FRAME_AT, 8, 0, 0, &table, keep_listing_reply);
    t_listing_reply = nullptr;
    end(send);
    if (result != DRV_OK)
        return result;
    auto lines = ReplyCollector::lines(reply);
    std::string_view last = lines.empty() ? std::string_view() : lines.back();
    // The last line decides: "ERROR" means no such folder; anything else that is not "OK", or an
    // empty reply, is DRV_UNKNOWN.
    if (last != "OK")
        return last == "ERROR" ? DRV_NOT_FOUND : DRV_UNKNOWN;
    for (auto& line : data_lines(module, reply)) {
        auto fields = fields_of(line);
        FileEntry entry {};
        // A root line carries id then name, and becomes a level-1 folder with id "<id>". A
        // folder's line carries folder, index, name, size, type and stamp: with folder 1 and index
        // 3 it becomes id "1,3". Lines with fewer fields are skipped.
        if (*folder == 0 && fields.size() >= 2) {
            WriteRecordText(entry.name, name_of(module, fields[1]));
            WriteRecordText(entry.fullName, ReadRecordText(entry.name));
            WriteRecordText(entry.id, to_utf16(fields[0]));
            entry.isFolder = 1;
            entry.level = 1;
            entry.size = -1;
            entry.noTime = 1;
        } else if (*folder != 0 && fields.size() >= 6) {
            auto size = number_of(fields[3]);
            WriteRecordText(entry.name, name_of(module, fields[2]));
            WriteRecordText(entry.fullName, ReadRecordText(entry.name));
            WriteRecordText(entry.id, to_utf16(fields[0] + "," + fields[1]));
            entry.length = size.value_or(-1);
            entry.size = size.value_or(-1);
            entry.level = 2;
            entry.fileType = number_of(fields[4]).value_or(0);
            entry.modified = date_of_stamp(fields[5]);
        } else {
            continue;
        }
        entries.push_back(entry);
    }
    return DRV_OK;
}

int JexaLink::get_file(const HandsetModule& module, SendFrameFn send, const FileEntry& file, bool g7050, bool base64, ProgressCallbackFn progress, std::vector<uint8_t>& bytes)
{
    auto get = jexa_export<LG_GetFilePart_t>(module, g7050 ? "LGG7050_GetFilePart" : "LG_GetFilePart");
    if (!get)
        return DRV_NOT_SUPPORTED;
    FileEntryEx record {};
    record.file = file;
    // The data token is cleared so the library fills its own buffer rather than reading the listed
    // one.
    record.file.data = 0;
    std::u16string id = ReadRecordText(file.id);
    // The G7050 finds a file by the handset's own name, quoted after the folder.
    if (g7050)
        WriteRecordText(record.file.id, id.substr(0, id.find(u',')) + u",\"" + ReadRecordText(file.name) + u"\"");
    // The library reads and writes texts in ZolCommon's order.
    ModuleRecords::turn(record.file);
    int result = get(&record, progress, base64 ? 1 : 0, send);
    if (result != DRV_OK)
        return result;
    auto data = block_of_token(record.file.data);
    // A negative length counts as 0. A block shorter than the stated length gives DRV_UNKNOWN, but
    // the mapping is still released.
    size_t length = record.file.length > 0 ? static_cast<size_t>(record.file.length) : 0;
    if (data.size() < length)
        result = DRV_UNKNOWN;
    else
        bytes.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
    // The record's buffer is a shared mapping the caller lets go of.
    if (!data.empty())
        UnmapViewOfFile(data.data());
    // The mapping handle comes as a number in the record and is closed only when nonzero.
    if (record.mapping)
        CloseHandle(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(record.mapping)));
    return result;
}

} // namespace kivo

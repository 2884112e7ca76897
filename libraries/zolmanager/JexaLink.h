#pragma once

#include "libraries/phonedriver/PhoneDriver.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

class Device;
class HandsetModule;

// What the manager does through Jexa, the library it loads for LG phones: at the connection, the
// handset's command words (written to the debug output as "zol: Jexa words +SBEG +SEND UTF-8");
// before the phonebook and call lists are read, the phonebook's character set, which ATgen (that
// Jexa links) then reads them in over +CPBS and +CPBR; and the file list and file copies. The handset lists its store inside its file-transfer mode: "AT+DDLR=0" gives a
// "+DDLR:" line per numbered folder, "AT+DDLR=<n>" one per file of folder n (docs/handsets.md);
// each line that Jexa's classifier calls data becomes a FileEntry, a folder with the id "<n>", a
// file with "<n>,<index>". Everything runs on the manager's thread with its send callback.
class JexaLink {
public:
    static bool is_jexa(const HandsetModule&);
    // The handset's command words, written to the debug output; answers its charset word.
    static std::string discover(Device&, const HandsetModule&, const PhoneInfoRecord&, SendFrameFn);
    // Negotiates the phonebook's character set, the handset's own word first, and writes it as
    // "zol: Jexa charset UTF-8 (mode 3) = 1"; the library's result. ATgen is told the set settled.
    static int set_charset(Device&, const HandsetModule&, SendFrameFn, std::string_view charset_word);
    // Through ATgen: selects the status's memory and reads it whole, giving its used and free
    // locations; then one location of it, DRV_EMPTY when it holds nothing.
    static int prepare_memory(const HandsetModule&, SendFrameFn, PhonebookStatus&);
    static int read_entry(const HandsetModule&, SendFrameFn, PhonebookEntry&);
    // The numbered folders (folder id empty) or the files of one, in the phone link's text order.
    static int list(const HandsetModule&, SendFrameFn, std::u16string_view folder_id, std::vector<FileEntry>&);
    // A listed file's bytes, raw or in Base64; the G7050 finds it by the file's name. Progress goes
    // to the callback, whose 0 stops the transfer (the library's 38).
    static int get_file(const HandsetModule&, SendFrameFn, const FileEntry&, bool g7050, bool base64, ProgressCallbackFn, std::vector<uint8_t>&);
};

} // namespace kivo

#pragma once

#include "world/phones/modem/PhoneLinkHost.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// How an LG model moves files: the generic way (a header per chunk of at most 50,000 bytes), the
// G7050's (one header for the file, 128-byte chunks, names as quoted handset names, downloads as
// comma-separated Base64) or the C3's (one header, the file at once).
enum class LgForm {
    Generic,
    G7050,
    C3,
};

struct LgProfile {
    LgForm form = LgForm::Generic;
    // Answers "AT+DDLI=?" with its command words (the KG290 stays silent).
    bool answers_info = true;
    // What the begin word is answered with.
    std::string_view begin_answer = "OK";
    // A download ends with NO CARRIER in place of OK.
    bool download_ends_without_carrier = false;
};

// An LG handset's side of its AT link: the AT+DDL file commands, which work in the handset's
// file-transfer mode (entered with the begin word, left with the end word), over its store
// (LgStore). An upload header ("AT+DDLW=…") is answered with the prompt "\r\n> "; the data follows,
// raw (the announced count) or in Base64 (ended by 0x1A), and is answered OK once taken (EXITEND
// when the store has no room for it); chunks gather into one file. Two ESC bytes before a command
// drop what is pending. Commands that are not the handset's own go to the modem (AtCommands).
class LgHandset {
public:
    static constexpr std::string_view begin_word = "+SBEG";
    static constexpr std::string_view end_word = "+SEND";
    static constexpr std::string_view charset_word = "UTF-8";
    static constexpr size_t chunk_bytes = 50000;
    static constexpr size_t g7050_chunk_bytes = 128;
    // The characters of one Base64 parameter in a G7050 download.
    static constexpr size_t g7050_parameter_chars = 128;

    static bool is_lg(const PhoneData&);
    static LgProfile profile_of(const PhoneData&);

    explicit LgHandset(LgProfile);

    bool transfer_mode() const { return m_transfer; }
    // Upload data is awaited: every byte goes to read_data.
    bool receiving() const { return m_receive.has_value(); }

    // A command line without its carriage return: the answer (empty: the handset stays silent), or
    // nothing when the line is not the handset's to answer.
    std::optional<std::string> command(std::string_view line, const AtSettings&, PhoneLinkHost&);
    // A byte of upload data, and the end of what one write brought: an answer once the data is
    // whole.
    std::optional<std::string> read_data(uint8_t, const AtSettings&, PhoneLinkHost&);
    std::optional<std::string> end_of_write(const AtSettings&, PhoneLinkHost&);
    // ESC ESC: the half-received file and the awaited data are dropped.
    void drop_pending(PhoneLinkHost&);

private:
    struct Upload {
        int folder = 0;
        std::u16string name;
        std::u16string title;
        int type_code = 0;
        // Generic: the chunks announced and taken; the G7050 and C3: the file's length.
        int chunk_count = 1;
        int chunks_taken = 0;
        size_t length = 0;
        std::vector<uint8_t> bytes;
    };
    struct Receive {
        // The raw bytes the header announced for this chunk.
        size_t expected = 0;
        std::string gathered;
        int escapes = 0;
    };

    std::string upload_header(std::string_view arguments, const AtSettings&, PhoneLinkHost&);
    std::string download(std::string_view arguments, const AtSettings&, PhoneLinkHost&);
    std::string remove(std::string_view arguments, const AtSettings&, PhoneLinkHost&);
    std::string listing(std::string_view arguments, const AtSettings&, PhoneLinkHost&);
    std::string free_space(const AtSettings&, PhoneLinkHost&);
    // The chunk's data is whole: raw bytes, or Base64 text.
    std::string take_chunk(std::string data, bool base64, size_t expected, const AtSettings&, PhoneLinkHost&);
    std::string finish_file(const AtSettings&, PhoneLinkHost&);
    void drop(PhoneLinkHost&, std::string_view why);

    LgProfile m_profile;
    bool m_transfer = false;
    std::optional<Upload> m_upload;
    std::optional<Receive> m_receive;
};

} // namespace kivo

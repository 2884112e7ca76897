/*
 * Serves the LG file commands on the handset's AT link. command finds the "AT" in a line, answers
 * the begin and end words, the cancel and the info query itself, and passes each AT+DDL command to
 * its handler; outside transfer mode those commands get ERROR. An upload header sets m_upload, the
 * file being built, and m_receive, the data awaited for one chunk. The link then feeds bytes to
 * read_data and calls end_of_write after each write; either path hands a whole chunk to
 * take_chunk, which appends it and, once the file is complete, lets finish_file store it.
 * Downloads, deletions and listings read LgStore and answer at once, and drop clears both pending
 * states.
 */
#include "world/phones/LgHandset.h"

#include "platform/include/kernel/WideText.h"
#include "world/phones/data/LgStore.h"
#include "world/phones/modem/AtText.h"
#include "world/phones/vobject/Base64Text.h"

#include <algorithm>
#include <cctype>

namespace kivo {

namespace {

// A result code as the link's settings write it: verbose inside CR LF pairs, else the V.250
// number of the four codes that have one.
std::string final_code(std::string_view code, const AtSettings& settings)
{
    // With verbose off, only these four codes become a digit and a CR. Any other code, such as
    // ENTERED or EXITEND, falls through and is still written in its verbose form.
    if (!settings.verbose) {
        if (code == "OK")
            return "0\r";
        if (code == "CONNECT")
            return "1\r";
        if (code == "NO CARRIER")
            return "3\r";
        if (code == "ERROR")
            return "4\r";
    }
    return "\r\n" + std::string(code) + "\r\n";
}

// An information line is framed by CR LF whatever the verbose setting, unlike final_code.
std::string information(std::string_view line)
{
    return "\r\n" + std::string(line) + "\r\n";
}

// A name as LG handsets carry it: Base64 of its UTF-16LE units and a zero unit.
std::string name_text(std::u16string_view name)
{
    // Each unit is written low byte first, then a zero unit is added: u"Ab" becomes the six bytes
    // 41 00 62 00 00 00 before encoding.
    std::vector<uint8_t> bytes;
    for (char16_t unit : name) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return Base64Text::encode(bytes);
}

std::optional<std::u16string> name_of_text(std::string_view text)
{
    // Text that is not Base64, or that has fewer than two bytes or an odd byte count, is refused.
    // The name ends at the first zero unit, and any bytes after it are ignored.
    auto bytes = Base64Text::decode(text);
    if (!bytes || bytes->size() < 2 || bytes->size() % 2 != 0)
        return std::nullopt;
    std::u16string name;
    for (size_t i = 0; i + 1 < bytes->size(); i += 2) {
        auto unit = static_cast<char16_t>((*bytes)[i] | (*bytes)[i + 1] << 8);
        if (unit == 0)
            return name;
        name += unit;
    }
    // The zero unit is missing.
    return std::nullopt;
}

// A name the handset can keep: well-formed text without control characters, which the phones'
// text form writes and reads back the same.
bool keepable(std::u16string_view name)
{
    // An empty name, or one with any unit below 0x20, is refused. The round trip through UTF-8
    // then refuses any name that does not come back as the same units.
    if (name.empty() || std::any_of(name.begin(), name.end(), [](char16_t c) { return c < 0x20; }))
        return false;
    return to_utf16(to_utf8(name)) == name;
}

std::string two_digits(int value)
{
    std::string text = std::to_string(value);
    // Only a single digit is padded: 7 becomes "07", while 12 stays "12".
    return text.size() < 2 ? "0" + text : text;
}

// A file's time in a +DDLR line: "YYYYMMDDhhmmss".
std::string file_list_time(const PhoneTime& time)
{
    // The year is written as its plain number without padding; every other field is padded to two
    // digits.
    return std::to_string(time.year) + two_digits(time.month) + two_digits(time.day) + two_digits(time.hour)
        + two_digits(time.minute) + two_digits(time.second);
}

std::optional<int> number_argument(const std::vector<AtArgument>& arguments, size_t at)
{
    // A missing argument and one that does not read as a number both give nullopt.
    return at < arguments.size() ? AtText::number_of(arguments[at]) : std::nullopt;
}

// The file's extension after the last dot, nothing when it has none.
std::u16string_view extension_of(std::u16string_view name)
{
    // Only the part after the last dot counts: "a.b.jpg" gives "jpg", and "name." gives an empty
    // view, so a trailing dot counts as no extension.
    auto dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? std::u16string_view() : name.substr(dot + 1);
}

const char16_t* extension_of_code(int type_code)
{
    // Codes not listed here return nullptr, and upload_header then adds no extension.
    switch (type_code) {
    case 8:
        return u"jpg";
    case 11:
    case 20:
        return u"mid";
    case 42:
        return u"mp3";
    default:
        return nullptr;
    }
}

// Where a download's data stands in the file: the bytes or Base64 characters of chunk i of count
// when the whole to fetch is `total`.
struct Plan {
    size_t total = 0;

    // The count rounds up and is at least one, even for an empty file: a total of 120,000 gives
    // (120,000 + 49,999) / 50,000 = 3 chunks, and a total of 0 gives 1.
    int count() const { return static_cast<int>(std::max<size_t>(1, (total + LgHandset::chunk_bytes - 1) / LgHandset::chunk_bytes)); }
    size_t size_of(int chunk) const
    {
        // Chunks are numbered from 1. For 120,000, chunk 3 starts at 100,000 and holds 20,000; a
        // chunk past the end holds 0.
        size_t offset = static_cast<size_t>(chunk - 1) * LgHandset::chunk_bytes;
        return offset >= total ? 0 : std::min(LgHandset::chunk_bytes, total - offset);
    }
    bool fits(int chunk, int chunks, int size) const
    {
        // All four must agree: for a total of 120,000, chunk 3 of 3 with size 20,000 fits, but
        // chunk 3 of 3 with size 50,000 or chunk 1 of 2 does not.
        return chunks == count() && chunk >= 1 && chunk <= chunks && size >= 0 && static_cast<size_t>(size) == size_of(chunk);
    }
};

} // namespace

bool LgHandset::is_lg(const PhoneData& data)
{
    return equals_ignoring_case(data.identity.maker, u"LG");
}

LgProfile LgHandset::profile_of(const PhoneData& data)
{
    // Any other model gets the default profile: the generic form, an answer to the info query, OK
    // to the begin word and OK after a download.
    auto& model = data.identity.model;
    if (equals_ignoring_case(model, u"KG290"))
        return { LgForm::Generic, false, "OK", false };
    if (equals_ignoring_case(model, u"G7050"))
        return { LgForm::G7050, true, "CONNECT", false };
    if (equals_ignoring_case(model, u"C3"))
        return { LgForm::C3, true, "ENTERED", true };
    return {};
}

LgHandset::LgHandset(LgProfile profile)
    : m_profile(profile)
{
}

std::optional<std::string> LgHandset::command(std::string_view line, const AtSettings& settings, PhoneLinkHost& host)
{
    size_t start = 0;
    // Anything before the first "AT", in either case, is skipped. A line with no "AT" at all is
    // not the handset's, so it goes on to the modem.
    while (start + 1 < line.size() && !(std::toupper(static_cast<unsigned char>(line[start])) == 'A' && std::toupper(static_cast<unsigned char>(line[start + 1])) == 'T'))
        ++start;
    if (start + 1 >= line.size())
        return std::nullopt;
    std::string_view rest = line.substr(start + 2);
    // Matching uses the uppercase copy, but the handlers get the arguments from rest in their own
    // case, because Base64 name text is case-sensitive.
    std::string upper = AtText::upper(rest);
    auto takes = [&](std::string_view name) { return upper.starts_with(name); };

    if (upper == begin_word) {
        m_transfer = true;
        host.log("link: file transfer mode");
        return final_code(m_profile.begin_answer, settings);
    }
    // The end word always answers OK and drops any pending upload, even outside transfer mode.
    if (upper == end_word) {
        if (m_transfer)
            host.log("link: file transfer mode ends");
        m_transfer = false;
        drop(host, "the transfer mode ended");
        return final_code("OK", settings);
    }
    if (upper == "+CANCEL") {
        drop(host, "cancelled");
        return final_code("OK", settings);
    }
    // The info query is answered even outside transfer mode. The KG290's empty answer still counts
    // as the handset's own, so the line does not reach the modem and nothing is sent.
    if (upper == "+DDLI=?") {
        if (!m_profile.answers_info)
            return std::string();
        return information("+DDLI: 1,1,1,\"" + std::string(begin_word) + "\",\"" + std::string(end_word) + "\",\"" + std::string(charset_word) + "\"")
            + final_code("OK", settings);
    }
    // Lines outside the +DDL family go to the modem; +DDL lines are refused with ERROR until the
    // begin word has been seen.
    if (!takes("+DDL"))
        return std::nullopt;
    if (!m_transfer)
        return final_code("ERROR", settings);
    // The exact "=?" query must be tested before the "+DDLW=" prefix, which would also match it.
    if (upper == "+DDLW=?")
        return free_space(settings, host);
    if (takes("+DDLW="))
        return upload_header(rest.substr(6), settings, host);
    if (takes("+DDLU="))
        return download(rest.substr(6), settings, host);
    if (takes("+DDLD="))
        return remove(rest.substr(6), settings, host);
    if (takes("+DDLR="))
        return listing(rest.substr(6), settings, host);
    return final_code("ERROR", settings);
}

std::string LgHandset::free_space(const AtSettings& settings, PhoneLinkHost& host)
{
    std::string free = std::to_string(LgStore::free_bytes(host.data()));
    // The G7050's answer puts two zero fields before the free byte count.
    if (m_profile.form == LgForm::G7050)
        return information("+DDLW: 0,0," + free) + final_code("OK", settings);
    return information("+DDLW: " + free) + final_code("OK", settings);
}

std::string LgHandset::upload_header(std::string_view text, const AtSettings& settings, PhoneLinkHost& host)
{
    auto arguments = AtText::split_arguments(text);
    if (!arguments)
        return final_code("ERROR", settings);
    auto& args = *arguments;
    Upload upload;
    size_t expected = 0;
    std::optional<std::u16string> name;
    std::u16string stored;
    auto folder = number_argument(args, 0);
    // Every form needs an existing folder number as its first argument.
    if (!folder || !LgStore::folder(host.data(), *folder))
        return final_code("ERROR", settings);
    if (m_profile.form == LgForm::C3) {
        // folder, name text, length, type code, 0, 0, 0, 0
        auto length = number_argument(args, 2);
        auto code = number_argument(args, 3);
        // The C3 header must have exactly eight arguments, with the name text quoted.
        name = args.size() == 8 && args[1].quoted ? name_of_text(args[1].text) : std::nullopt;
        if (!name || !keepable(*name) || !length || !code || *length < 1 || *code < 1)
            return final_code("ERROR", settings);
        stored = *name;
        // The handset names the file with the extension of its kind when the name has none.
        if (extension_of(stored).empty() && extension_of_code(*code))
            stored += u"." + std::u16string(extension_of_code(*code));
        upload.length = static_cast<size_t>(*length);
        upload.type_code = *code;
        expected = upload.length;
    } else {
        // folder, date name, name text, then the generic chunk's size, type code, number and count,
        // or the G7050's length, type code and four zeros.
        bool g7050 = m_profile.form == LgForm::G7050;
        auto size = number_argument(args, 3);
        auto code = number_argument(args, 4);
        // The generic header has seven arguments and the G7050's has nine. The quoted date name in
        // the second argument becomes the stored name, and the decoded name text becomes the
        // title.
        name = args.size() == (g7050 ? 9u : 7u) && args[1].quoted && args[2].quoted ? name_of_text(args[2].text) : std::nullopt;
        if (!name || !keepable(*name) || !size || !code || *size < 1 || *code < 1)
            return final_code("ERROR", settings);
        stored = to_utf16(args[1].text);
        if (to_utf8(stored) != args[1].text || !keepable(stored))
            return final_code("ERROR", settings);
        upload.type_code = *code;
        if (g7050) {
            upload.length = static_cast<size_t>(*size);
            // The G7050 announces the whole file, but the first chunk awaits at most 128 bytes: a
            // 300-byte file first awaits 128.
            expected = std::min(upload.length, g7050_chunk_bytes);
        } else {
            auto chunk = number_argument(args, 5);
            auto count = number_argument(args, 6);
            // A file sent as one chunk (Base64 without a new name) may be larger than a chunk.
            if (!chunk || !count || *chunk < 1 || *count < *chunk || (*count > 1 && static_cast<size_t>(*size) > chunk_bytes))
                return final_code("ERROR", settings);
            upload.chunk_count = *count;
            expected = static_cast<size_t>(*size);
            // Later chunks carry on the file the first began.
            if (*chunk > 1) {
                // A later chunk must match the first chunk's folder and count and follow on
                // directly: chunk 3 is taken only after exactly 2 chunks. Only m_receive is
                // renewed, so the bytes already gathered in m_upload are kept.
                if (!m_upload || m_upload->folder != *folder || m_upload->chunk_count != *count || m_upload->chunks_taken != *chunk - 1)
                    return final_code("ERROR", settings);
                m_receive = Receive { expected, {}, 0 };
                return "\r\n> ";
            }
        }
    }
    upload.folder = *folder;
    upload.name = stored;
    upload.title = *name;
    m_upload = std::move(upload);
    // A first chunk replaces any earlier m_upload and discards its bytes.
    m_receive = Receive { expected, {}, 0 };
    return "\r\n> ";
}

std::optional<std::string> LgHandset::read_data(uint8_t byte, const AtSettings& settings, PhoneLinkHost& host)
{
    // This is called only while m_receive is set, because the link tests receiving() first.
    auto& receive = *m_receive;
    // Past the announced count the data can only be Base64, which 0x1A ends and ESC ESC drops.
    if (receive.gathered.size() >= receive.expected) {
        if (byte == at_ctrl_z) {
            // The text is moved out before the reset, because take_chunk may set m_receive again
            // for the G7050's next chunk.
            std::string text = std::move(receive.gathered);
            size_t expected = receive.expected;
            m_receive.reset();
            return take_chunk(std::move(text), true, expected, settings, host);
        }
        if (byte == at_escape) {
            if (++receive.escapes == 2)
                drop(host, "escaped");
            return std::nullopt;
        }
        // Any other byte clears the count, so only two ESC bytes in a row drop the upload. A
        // single ESC is neither kept nor acted on.
        receive.escapes = 0;
    }
    receive.gathered += static_cast<char>(byte);
    return std::nullopt;
}

std::optional<std::string> LgHandset::end_of_write(const AtSettings& settings, PhoneLinkHost& host)
{
    // Raw data ends with the write that brings the announced count. FIXME: Base64 data one of
    // whose pieces ends exactly there is taken as raw; the header does not say which comes.
    if (!m_receive || m_receive->gathered.size() != m_receive->expected)
        return std::nullopt;
    std::string data = std::move(m_receive->gathered);
    size_t expected = m_receive->expected;
    m_receive.reset();
    return take_chunk(std::move(data), false, expected, settings, host);
}

std::string LgHandset::take_chunk(std::string data, bool base64, size_t expected, const AtSettings& settings, PhoneLinkHost& host)
{
    if (!m_upload)
        return final_code("ERROR", settings);
    auto& upload = *m_upload;
    std::vector<uint8_t> bytes;
    if (!base64) {
        bytes.assign(data.begin(), data.end());
    } else {
        // The G7050 encodes each 128-byte chunk apart; the others a chunk at once.
        size_t piece = m_profile.form == LgForm::G7050 ? (g7050_chunk_bytes + 2) / 3 * 4 : data.size();
        for (size_t at = 0; at < data.size(); at += piece) {
            auto decoded = Base64Text::decode(std::string_view(data).substr(at, piece));
            if (!decoded) {
                drop(host, "its Base64 data cannot be read");
                return final_code("ERROR", settings);
            }
            bytes.insert(bytes.end(), decoded->begin(), decoded->end());
        }
        // A chunk of one text holds the bytes its header announced.
        if (m_profile.form != LgForm::G7050 && bytes.size() != expected) {
            drop(host, "its Base64 data does not hold the bytes announced");
            return final_code("ERROR", settings);
        }
    }
    upload.bytes.insert(upload.bytes.end(), bytes.begin(), bytes.end());
    // The whole file gathered so far is checked, not only this chunk. When it exceeds the free
    // space, the upload is dropped and EXITEND is answered.
    if (upload.bytes.size() > LgStore::free_bytes(host.data())) {
        drop(host, "the store is full");
        return final_code("EXITEND", settings);
    }
    // The generic form counts chunks, not bytes: the file is stored when the chunk_count-th chunk
    // arrives.
    if (m_profile.form == LgForm::Generic) {
        if (++upload.chunks_taken < upload.chunk_count)
            return final_code("OK", settings);
        return finish_file(settings, host);
    }
    if (upload.bytes.size() > upload.length) {
        drop(host, "more data came than announced");
        return final_code("ERROR", settings);
    }
    if (upload.bytes.size() == upload.length)
        return finish_file(settings, host);
    if (base64) {
        // Base64 comes whole before its 0x1A.
        drop(host, "less data came than announced");
        return final_code("ERROR", settings);
    }
    // The G7050's next raw chunk.
    m_receive = Receive { std::min(g7050_chunk_bytes, upload.length - upload.bytes.size()), {}, 0 };
    return final_code("OK", settings);
}

std::string LgHandset::finish_file(const AtSettings& settings, PhoneLinkHost& host)
{
    // The upload is moved out and m_upload cleared before storing, so a failed add also leaves
    // nothing pending. The file is timestamped with host.now().
    Upload upload = std::move(*m_upload);
    m_upload.reset();
    if (!LgStore::add(host.data(), upload.folder, upload.name, upload.title, upload.type_code, std::move(upload.bytes), host.now())) {
        host.log("link: the file cannot be stored");
        return final_code("ERROR", settings);
    }
    host.data_changed();
    host.log("link: file " + to_utf8(upload.name) + " stored in folder " + std::to_string(upload.folder));
    return final_code("OK", settings);
}

std::string LgHandset::download(std::string_view text, const AtSettings& settings, PhoneLinkHost& host)
{
    auto arguments = AtText::split_arguments(text);
    if (!arguments)
        return final_code("ERROR", settings);
    auto& args = *arguments;
    auto& data = host.data();
    // The shortfall is taken from the host once per download, and cut removes that many trailing
    // characters, at most the whole payload: a shortfall of 3 on 10 characters keeps 7.
    size_t shortfall = host.take_download_shortfall();
    auto cut = [&](std::string payload) {
        payload.resize(payload.size() - std::min(shortfall, payload.size()));
        return payload;
    };
    // The G7050's form: the handset's own name of the file, quoted; the file comes whole in
    // Base64, as comma-separated parameters.
    if (args.size() == 1 && args[0].quoted) {
        auto* file = LgStore::file_anywhere(data, to_utf16(args[0].text));
        if (!file)
            return final_code("ERROR", settings);
        std::string encoded = cut(Base64Text::encode(phone_file_content(*file)));
        std::string joined;
        // The Base64 text is cut into 128-character parameters: 300 characters go out as 128, 128
        // and 44, joined by commas.
        for (size_t at = 0; at < encoded.size(); at += g7050_parameter_chars)
            joined += (at ? "," : "") + encoded.substr(at, g7050_parameter_chars);
        // This form always ends with OK, whatever download_ends_without_carrier says.
        return "\r\n> " + joined + final_code("OK", settings);
    }
    // folder, name text, chunk, count, size, full size
    auto folder = number_argument(args, 0);
    auto name = args.size() == 6 && args[1].quoted ? name_of_text(args[1].text) : std::nullopt;
    auto chunk = number_argument(args, 2);
    auto count = number_argument(args, 3);
    auto size = number_argument(args, 4);
    auto full = number_argument(args, 5);
    auto* file = folder && name ? LgStore::file_named(data, *folder, *name) : nullptr;
    // The full size given must equal the stored file's size, or the request is refused.
    if (!file || !chunk || !count || !size || !full || static_cast<uint32_t>(*full) != file->size || *full < 0)
        return final_code("ERROR", settings);
    // Raw or Base64 by the chunks asked for: raw fetches the file's bytes, Base64 its text and one
    // more. Where the two plans ask alike, the bytes are raw.
    auto bytes = phone_file_content(*file);
    Plan raw { bytes.size() };
    // The text plan asks for the Base64 length plus one: 100 bytes give (100 + 2) / 3 * 4 + 1 =
    // 137.
    Plan text_plan { (bytes.size() + 2) / 3 * 4 + 1 };
    std::string payload;
    size_t offset = static_cast<size_t>(*chunk - 1) * chunk_bytes;
    if (raw.fits(*chunk, *count, *size)) {
        payload.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.begin() + static_cast<std::ptrdiff_t>(offset + static_cast<size_t>(*size)));
    } else if (text_plan.fits(*chunk, *count, *size)) {
        std::string encoded = Base64Text::encode(bytes);
        // A chunk starting past the encoded text yields an empty payload, and substr gives at most
        // what remains.
        payload = offset < encoded.size() ? encoded.substr(offset, static_cast<size_t>(*size)) : std::string();
    } else {
        return final_code("ERROR", settings);
    }
    return "\r\n> " + cut(std::move(payload)) + final_code(m_profile.download_ends_without_carrier ? "NO CARRIER" : "OK", settings);
}

std::string LgHandset::remove(std::string_view text, const AtSettings& settings, PhoneLinkHost& host)
{
    auto arguments = AtText::split_arguments(text);
    if (!arguments || arguments->size() != 2)
        return final_code("ERROR", settings);
    auto& args = *arguments;
    auto folder = AtText::number_of(args[0]);
    if (!folder)
        return final_code("ERROR", settings);
    auto& data = host.data();
    const PhoneFileItem* file = nullptr;
    // An unquoted argument that reads as a number picks a file by its place; any other unquoted
    // argument is taken as the name as it stands.
    if (!args[1].quoted) {
        // The file's place in the folder, or the handset's own name of it.
        auto index = AtText::number_of(args[1]);
        file = index ? LgStore::file_at(data, *folder, *index) : LgStore::file_named(data, *folder, to_utf16(args[1].text));
    } else if (m_profile.form == LgForm::G7050) {
        file = LgStore::file_named(data, *folder, to_utf16(args[1].text));
    } else if (auto name = name_of_text(args[1].text)) {
        file = LgStore::file_named(data, *folder, *name);
    }
    if (!file)
        return final_code("ERROR", settings);
    // The name is copied before the removal, for the log line.
    std::string name = to_utf8(file->name());
    LgStore::remove(data, *file);
    host.data_changed();
    host.log("link: file " + name + " deleted from folder " + std::to_string(*folder));
    return final_code("OK", settings);
}

std::string LgHandset::listing(std::string_view text, const AtSettings& settings, PhoneLinkHost& host)
{
    auto arguments = AtText::split_arguments(text);
    // A listing takes exactly one numeric argument.
    auto folder = arguments && arguments->size() == 1 ? AtText::number_of(arguments->front()) : std::nullopt;
    if (!folder)
        return final_code("ERROR", settings);
    int number = *folder;
    auto& data = host.data();
    std::string lines;
    // Folder 0 lists the folders themselves: each folder's number, the last part of its path as
    // name text, and its file count.
    if (number == 0) {
        for (auto& place : LgStore::folders(data)) {
            // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is
            // used.
            auto slash = place.path.rfind(u'/');
            lines += information("+DDLR: " + std::to_string(place.number) + ",\"" + name_text(place.path.substr(slash + 1)) + "\","
                + std::to_string(LgStore::files(data, place.number).size()));
        }
        return lines + final_code("OK", settings);
    }
    if (!LgStore::folder(data, number))
        return final_code("ERROR", settings);
    int index = 0;
    // Files are numbered from 1 in the order LgStore::files returns them.
    for (auto* file : LgStore::files(data, number)) {
        lines += information("+DDLR: " + std::to_string(number) + "," + std::to_string(++index) + ",\"" + name_text(file->name()) + "\","
            + std::to_string(file->size) + "," + std::to_string(LgStore::type_code_of(*file)) + ",\"" + file_list_time(file->modified) + "\"");
    }
    return lines + final_code("OK", settings);
}

void LgHandset::drop_pending(PhoneLinkHost& host)
{
    drop(host, "escaped");
}

void LgHandset::drop(PhoneLinkHost& host, std::string_view why)
{
    // A log line is written only when something was pending, but both states are cleared either
    // way.
    if (m_upload || m_receive)
        host.log("link: the file being received is dropped: " + std::string(why));
    m_upload.reset();
    m_receive.reset();
}

} // namespace kivo

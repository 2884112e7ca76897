/*
 * Holds a checked transport stream in one buffer, read from a file or taken from memory.
 * from_bytes refuses anything that is not whole packets each starting with the sync byte, and only
 * then does the private constructor run. It measures the rate from the PCRs, walking every packet
 * once and keeping the default whenever the measured rate falls outside the allowed range. read
 * loads the whole file with POSIX calls and adds the file's name to any error from from_bytes.
 */
#include "world/broadcast/TsRecording.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace kivo {

namespace {

struct Pcr {
    uint16_t pid;
    uint64_t ticks; // 27 MHz
};

std::optional<Pcr> pcr_of(const uint8_t* packet)
{
    bool has_adaptation = packet[3] & 0x20;
    // A PCR needs the adaptation field, a field length of at least 7 (the flags byte plus six PCR
    // bytes) and the PCR flag in the flags byte.
    if (!has_adaptation || packet[4] < 7 || !(packet[5] & 0x10))
        return std::nullopt;
    const uint8_t* p = packet + 6;
    // The 33-bit base runs over four bytes and the top bit of the fifth; the 9-bit extension
    // counts 27 MHz ticks within one 90 kHz base tick, hence base times 300 plus extension.
    uint64_t base = (uint64_t(p[0]) << 25) | (uint64_t(p[1]) << 17) | (uint64_t(p[2]) << 9) | (uint64_t(p[3]) << 1) | (p[4] >> 7);
    uint64_t extension = (uint64_t(p[4] & 1) << 8) | p[5];
    return Pcr { static_cast<uint16_t>(((packet[1] & 0x1F) << 8) | packet[2]), base * 300 + extension };
}

// Reads the whole file into `bytes`, sized once from the file's size; the reason when it cannot.
std::optional<std::string> read_whole(const std::filesystem::path& path, std::vector<uint8_t>& bytes)
{
    const std::string name = path.filename().string();
    int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return "cannot read " + name + " (" + std::strerror(errno) + ")";
    std::optional<std::string> failure;
    off_t size = ::lseek(file, 0, SEEK_END);
    // A size the file cannot report, or a failed seek back to the start, is taken to mean the path
    // is no regular file.
    if (size < 0 || ::lseek(file, 0, SEEK_SET) != 0)
        failure = "cannot read " + name + " (not a file)";
    else if (static_cast<uint64_t>(size) > TsRecording::largest_file)
        failure = name + " is larger than a looped recording may be";
    if (!failure) {
        bytes.resize(static_cast<size_t>(size));
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t got = ::read(file, bytes.data() + done, bytes.size() - done);
            // An interrupted read is retried; a read of zero bytes before the expected size means
            // the file got shorter.
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                failure = "cannot read " + name + (got < 0 ? " (" + std::string(std::strerror(errno)) + ")" : " (it shrank while read)");
                break;
            }
            done += static_cast<size_t>(got);
        }
    }
    ::close(file);
    return failure;
}

} // namespace

TsRecording::TsRecording(std::vector<uint8_t> bytes)
    : m_bytes(std::move(bytes))
{
    uint64_t rate = rate_from_pcrs();
    // A zero rate (no pair of PCRs found) also fails this test, so the default stays.
    if (rate >= lowest_bits_per_second && rate <= highest_bits_per_second)
        m_bits_per_second = rate;
}

std::shared_ptr<const TsRecording> TsRecording::read(const std::filesystem::path& path, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (auto failure = read_whole(path, bytes)) {
        error = *failure;
        return nullptr;
    }
    auto recording = from_bytes(std::move(bytes), error);
    if (!recording)
        error = path.filename().string() + ": " + error;
    return recording;
}

std::shared_ptr<const TsRecording> TsRecording::from_bytes(std::vector<uint8_t> bytes, std::string& error)
{
    if (bytes.empty()) {
        error = "not a transport stream (the file is empty)";
        return nullptr;
    }
    if (bytes.size() % ts_packet_size != 0) {
        error = "not a transport stream (not whole 188-byte packets: " + std::to_string(bytes.size() % ts_packet_size) + " bytes left over)";
        return nullptr;
    }
    for (size_t at = 0; at < bytes.size(); at += ts_packet_size) {
        if (bytes[at] != ts_sync_byte) {
            error = "not a transport stream (no sync byte in packet " + std::to_string(at / ts_packet_size) + ")";
            return nullptr;
        }
    }
    // The constructor is private, so the recording is made with new here rather than with
    // make_shared.
    return std::shared_ptr<const TsRecording>(new TsRecording(std::move(bytes)));
}

uint64_t TsRecording::rate_from_pcrs() const
{
    std::optional<Pcr> first;
    size_t first_at = 0;
    uint64_t rate = 0;
    for (size_t index = 0; index < packet_count(); ++index) {
        auto pcr = pcr_of(&m_bytes[index * ts_packet_size]);
        if (!pcr)
            continue;
        if (!first) {
            first = pcr;
            first_at = index;
        } else if (pcr->pid == first->pid && pcr->ticks > first->ticks) {
            uint64_t bits = uint64_t(index - first_at) * ts_packet_size * 8;
            rate = bits * 27'000'000 / (pcr->ticks - first->ticks);
        }
    }
    return rate;
}

} // namespace kivo

#pragma once

#include "platform/chipfilters/TransportPacket.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kivo {

// A recorded transport stream, read and checked once and then shared by every tune that plays it:
// reading and checking a recording of some hundred megabytes costs seconds, and each copy as much
// memory again.
// Only a file of whole 188-byte packets, each starting with the sync byte, is taken: anything else
// is no multiplex a receiver could lock on. Its rate is the one its PCRs say (the first and the
// last PCR of one PID), or `default_bits_per_second` when it carries none or when its PCRs say a
// rate no broadcast has (beyond `lowest_bits_per_second` to `highest_bits_per_second`): such PCRs
// are damaged, and played at their word a recording would flood the receiver or hardly move.
class TsRecording {
public:
    static constexpr uint64_t default_bits_per_second = 2'000'000;
    static constexpr uint64_t lowest_bits_per_second = 10'000;
    static constexpr uint64_t highest_bits_per_second = 100'000'000;
    static constexpr uint64_t largest_file = 512ull << 20;

    // The file read straight into the recording's one buffer; null with the reason when it cannot
    // be read or is no transport stream.
    static std::shared_ptr<const TsRecording> read(const std::filesystem::path&, std::string& error);
    // The same from bytes in memory.
    static std::shared_ptr<const TsRecording> from_bytes(std::vector<uint8_t>, std::string& error);

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    size_t packet_count() const { return m_bytes.size() / ts_packet_size; }
    uint64_t bits_per_second() const { return m_bits_per_second; }

private:
    explicit TsRecording(std::vector<uint8_t> bytes);
    uint64_t rate_from_pcrs() const;

    std::vector<uint8_t> m_bytes;
    uint64_t m_bits_per_second = default_bits_per_second;
};

} // namespace kivo

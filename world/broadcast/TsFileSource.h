#pragma once

#include "platform/chipfilters/MultiplexSource.h"
#include "world/broadcast/TsRecording.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kivo {

// A recording played in a loop as recorded, at its rate (TsRecording), the loop reported where it
// restarts. Each tune plays from the start of the recording, which the tunes share.
class TsFileSource final : public MultiplexSource {
public:
    explicit TsFileSource(std::shared_ptr<const TsRecording>);

    // Null with the reason when the file cannot be read or is no transport stream.
    static std::unique_ptr<TsFileSource> open(const std::filesystem::path&, std::string& error);
    // The same from bytes in memory.
    static std::unique_ptr<TsFileSource> from_bytes(std::vector<uint8_t>, std::string& error);

    uint64_t bits_per_second() const override { return m_recording->bits_per_second(); }
    bool read(size_t count, const SYSTEMTIME& utc_now, std::vector<uint8_t>& out) override;

    size_t packet_count() const { return m_recording->packet_count(); }

private:
    std::shared_ptr<const TsRecording> m_recording;
    size_t m_next = 0; // the next packet
};

} // namespace kivo

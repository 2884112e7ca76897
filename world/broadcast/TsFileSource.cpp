/*
 * Plays a shared recording packet by packet from a cursor that wraps to the first packet, copying
 * 188-byte packets into the caller's buffer; the time argument is ignored, and the recording
 * always holds at least one packet, because TsRecording refuses empty input.
 */
#include "world/broadcast/TsFileSource.h"

namespace kivo {

TsFileSource::TsFileSource(std::shared_ptr<const TsRecording> recording)
    : m_recording(std::move(recording))
{
}

std::unique_ptr<TsFileSource> TsFileSource::open(const std::filesystem::path& path, std::string& error)
{
    auto recording = TsRecording::read(path, error);
    return recording ? std::make_unique<TsFileSource>(std::move(recording)) : nullptr;
}

std::unique_ptr<TsFileSource> TsFileSource::from_bytes(std::vector<uint8_t> bytes, std::string& error)
{
    auto recording = TsRecording::from_bytes(std::move(bytes), error);
    return recording ? std::make_unique<TsFileSource>(std::move(recording)) : nullptr;
}

bool TsFileSource::read(size_t count, const SYSTEMTIME&, std::vector<uint8_t>& out)
{
    const std::vector<uint8_t>& bytes = m_recording->bytes();
    bool looped = false;
    out.reserve(out.size() + count * ts_packet_size);
    while (count--) {
        // The wrap is checked before each copy, so a call that ends exactly at the last packet
        // reports the loop on the next call: with 10 packets, the cursor at 8 and a count of 5,
        // packets 8, 9, 0, 1 and 2 go out, the cursor ends at 3 and the call returns true.
        if (m_next == packet_count()) {
            m_next = 0;
            looped = true;
        }
        auto at = bytes.begin() + static_cast<std::ptrdiff_t>(m_next * ts_packet_size);
        out.insert(out.end(), at, at + ts_packet_size);
        ++m_next;
    }
    return looped;
}

} // namespace kivo

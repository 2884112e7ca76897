// A recorded transport stream is a file someone put on the card: any bytes must be refused with a
// reason or taken whole. A recording taken is whole 188-byte packets, each with the sync byte; it
// plays at a rate a receiver can keep up with, and its packets come out exactly as recorded, in a
// loop, the restart reported where it happens.

#include "world/broadcast/TsFileSource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using kivo::ts_packet_size;
using kivo::TsFileSource;
using kivo::TsRecording;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte chooses how many packets each read asks for.
    if (size == 0)
        return 0;
    const size_t per_read = 1 + data[0] % 7;
    const std::vector<uint8_t> bytes(data + 1, data + size);

    bool transport_stream = !bytes.empty() && bytes.size() % ts_packet_size == 0;
    for (size_t at = 0; transport_stream && at < bytes.size(); at += ts_packet_size)
        transport_stream = bytes[at] == 0x47;

    std::string error;
    auto source = TsFileSource::from_bytes(bytes, error);
    if (!source) {
        if (error.empty() || transport_stream)
            std::abort();
        return 0;
    }
    if (!transport_stream || source->packet_count() != bytes.size() / ts_packet_size)
        std::abort();
    const uint64_t rate = source->bits_per_second();
    if (rate < TsRecording::lowest_bits_per_second || rate > TsRecording::highest_bits_per_second)
        std::abort();

    // Twice round the loop and a little more, in reads of `per_read` packets.
    const size_t packets = source->packet_count();
    const size_t total = 2 * packets + 3;
    SYSTEMTIME now {};
    size_t played = 0;
    std::vector<uint8_t> out;
    while (played < total) {
        const size_t count = std::min(per_read, total - played);
        out.clear();
        const bool looped = source->read(count, now, out);
        if (out.size() != count * ts_packet_size)
            std::abort();
        bool restarts = false;
        for (size_t index = 0; index < count; ++index) {
            const size_t packet = (played + index) % packets;
            if (packet == 0 && played + index > 0)
                restarts = true;
            if (std::memcmp(&out[index * ts_packet_size], &bytes[packet * ts_packet_size], ts_packet_size) != 0)
                std::abort();
        }
        if (looped != restarts)
            std::abort();
        played += count;
    }
    return 0;
}

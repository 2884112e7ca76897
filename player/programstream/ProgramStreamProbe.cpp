#include "player/programstream/ProgramStreamProbe.h"

#include "player/ProbeFile.h"
#include "player/programstream/ProgramStreamParser.h"

#include <memory>
#include <new>
#include <optional>

namespace {

constexpr uint32_t last_first_pack = 251;
// Anything smaller is too short for the clock references at both ends to mean a length.
constexpr uint64_t smallest_stream = 256 * 1024;

// The offset of the first pack start code near the start of the file.
std::optional<uint32_t> first_pack_in(const uint8_t (&head)[probe_head_size])
{
    for (uint32_t at = 0; at <= last_first_pack; ++at) {
        if (head[at] == 0 && head[at + 1] == 0 && head[at + 2] == 1 && head[at + 3] == 0xBA)
            return at;
    }
    return std::nullopt;
}

} // namespace

int ProbeMpegProgramStream(_tag_MEDIA_INFO& info, HANDLE file)
{
    uint8_t head[probe_head_size];
    const auto size = probe_file_head(file, head, probe_head_size);
    if (!size)
        return 0;
    const auto first_pack = first_pack_in(head);
    if (!first_pack || *size < smallest_stream)
        return 0;

    info.file_size = recorded_file_size(*size);
    // A stream that cannot be read to the end leaves the record as it was: the chain ends without
    // a result.
    if (auto parser = std::unique_ptr<ProgramStreamParser>(new (std::nothrow) ProgramStreamParser(file, *first_pack, *size)))
        parser->Parse(info);
    return 1;
}

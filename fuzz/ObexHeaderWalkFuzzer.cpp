// OBEX replies come from the phone, and requests reach the simulated phones' server: the header walk
// must keep every header within the bytes, move on with each one, stop only at the end or at a
// header that does not fit, and read a header the way the encoder writes it. A request whose
// headers read builds back to the same bytes, and a packet's description for the link log reads
// the same bytes.

#include "libraries/obex/ObexFrame.h"
#include "libraries/obex/ObexHeader.h"
#include "libraries/obex/ObexHeaderWalk.h"
#include "libraries/obex/ObexPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> headers(data, size);
    kivo::ObexHeaderWalk walk(headers);
    size_t position = 0;
    std::vector<uint8_t> encoded;
    while (auto header = walk.next()) {
        if (header->offset != position || header->size == 0 || header->offset + header->size > size)
            std::abort();
        if (header->value.data() < data || header->value.data() + header->value.size() > data + size)
            std::abort();
        encoded.resize(header->size);
        if (kivo::write_obex_header(encoded.data(), header->id, header->value.data(), header->value.size()) != header->size
            || std::memcmp(encoded.data(), data + header->offset, header->size) != 0)
            std::abort();
        position += header->size;
    }
    if (walk.position() != position || (!walk.malformed() && position != size))
        std::abort();

    for (bool connect : { false, true }) {
        if (auto packet = kivo::ObexPacket::parse(headers, connect)) {
            if (packet->describe().empty())
                std::abort();
        }
    }
    if (auto request = kivo::ObexPacket::parse_request(headers)) {
        if (auto read = request->read_headers()) {
            kivo::ObexFrame rebuilt;
            std::vector<uint8_t> body(request->body.begin(), request->body.end() - static_cast<ptrdiff_t>(request->headers.size()));
            for (auto& header : *read) {
                if (!rebuilt.add(header.id, header.value))
                    std::abort();
            }
            body.insert(body.end(), rebuilt.bytes().begin(), rebuilt.bytes().end());
            auto packet = kivo::ObexPacket::frame(request->code, body);
            if (!packet || *packet != std::vector<uint8_t>(data, data + size))
                std::abort();
        }
    }
    return 0;
}

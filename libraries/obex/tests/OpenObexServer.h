#pragma once

#include <openobex/obex.h>

#include <cstdint>
#include <span>
#include <vector>

namespace kivo::test {

// libopenobex as an independent reader of the requests we build: a server instance over a custom
// transport, fed whole packets, which keeps each request it completes as libopenobex parsed it.
class OpenObexServer {
public:
    struct Header {
        uint8_t id = 0;
        // Text and byte-sequence values; one- and four-byte values go into number.
        std::vector<uint8_t> bytes;
        uint32_t number = 0;
    };
    struct Request {
        int command = 0;
        // What precedes the headers (a CONNECT's version, flags and packet size).
        std::vector<uint8_t> fields;
        std::vector<Header> headers;
    };

    OpenObexServer();
    ~OpenObexServer();
    OpenObexServer(const OpenObexServer&) = delete;
    OpenObexServer& operator=(const OpenObexServer&) = delete;

    // Hands libopenobex one packet and lets it work until it has taken all of it; false when it
    // would not take it all.
    bool feed(std::span<const uint8_t> packet);
    const std::vector<Request>& requests() const { return m_requests; }
    // The first byte of each packet libopenobex answered with.
    const std::vector<uint8_t>& responses() const { return m_responses; }

private:
    static void on_event(obex_t*, obex_object_t*, int mode, int event, int command, int response);
    static int on_read(obex_t*, void* self, uint8_t* buffer, int size);
    static int on_write(obex_t*, void* self, uint8_t* buffer, int length);
    static int on_input(obex_t*, void* self, int timeout);

    obex_t* m_obex = nullptr;
    std::vector<uint8_t> m_input;
    std::vector<Request> m_requests;
    std::vector<uint8_t> m_responses;
};

} // namespace kivo::test

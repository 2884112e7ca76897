/*
 * Runs libopenobex as a server over an in-memory custom transport. feed appends bytes to m_input
 * and drives OBEX_Work. The library pulls those bytes through on_read, asks on_input whether any
 * are waiting, writes responses through on_write, and hands each finished request to on_event,
 * which stores the command, its non-header fields and its decoded headers in m_requests. Every
 * callback finds the server through the this pointer set in the constructor, so the object must
 * stay at one address while the library holds it.
 */
#include "libraries/obex/tests/OpenObexServer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

// libopenobex never frees the body buffer of a request that spans packets (its buffered body's
// own record): a leak inside the library, which the leak checker of the sanitized builds is told of.
extern "C" const char* __lsan_default_suppressions()
{
    // Tells the leak checker to ignore leaks from that shared library.
    return "leak:libopenobex.so\n";
}

namespace kivo::test {

OpenObexServer::OpenObexServer()
{
    // A failed start or registration throws, so a constructed server always holds a working
    // handle.
    m_obex = OBEX_Init(OBEX_TRANS_CUSTOM, &OpenObexServer::on_event, 0);
    if (!m_obex)
        throw std::runtime_error("libopenobex would not start");
    OBEX_SetUserData(m_obex, this);
    obex_ctrans_t transport {};
    transport.read = &OpenObexServer::on_read;
    transport.write = &OpenObexServer::on_write;
    transport.handleinput = &OpenObexServer::on_input;
    // The custom transport has nothing to listen on, so listen succeeds at once.
    transport.listen = [](obex_t*, void*) { return 0; };
    transport.customdata = this;
    if (OBEX_RegisterCTransport(m_obex, &transport) < 0 || OBEX_ServerRegister(m_obex, nullptr, 0) < 0)
        throw std::runtime_error("libopenobex would not take the custom transport");
}

OpenObexServer::~OpenObexServer()
{
    OBEX_Cleanup(m_obex);
}

bool OpenObexServer::feed(std::span<const uint8_t> packet)
{
    m_input.insert(m_input.end(), packet.begin(), packet.end());
    // Each turn of work reads at most one packet's prefix or rest; a few turns take a packet whole,
    // and one more sends the response.
    for (int turn = 0; turn < 8 && !m_input.empty(); ++turn) {
        if (OBEX_Work(m_obex) < 0)
            return false;
    }
    // Bytes still left after eight turns count as failure. Otherwise one more turn must succeed,
    // and that turn sends the response.
    return m_input.empty() && OBEX_Work(m_obex) >= 0;
}

void OpenObexServer::on_event(obex_t* handle, obex_object_t* object, int, int event, int, int)
{
    auto& self = *static_cast<OpenObexServer*>(OBEX_GetUserData(handle));
    if (event == OBEX_EV_REQHINT) {
        // The library goes on with the request, answering Continue to the packets before the last
        // and Success to the last.
        OBEX_ObjectSetRsp(object, OBEX_RSP_CONTINUE, OBEX_RSP_SUCCESS);
        return;
    }
    if (event != OBEX_EV_REQ)
        return;
    Request request;
    request.command = OBEX_ObjectGetCommand(handle, object);
    uint8_t* fields = nullptr;
    int field_count = OBEX_ObjectGetNonHdrData(object, &fields);
    if (field_count > 0)
        request.fields.assign(fields, fields + field_count);
    uint8_t id = 0;
    obex_headerdata_t value;
    uint32_t length = 0;
    // The header type in the id picks the form: one-byte and four-byte values become numbers, and
    // anything else is copied as bytes. value.bs is read only when the length is nonzero.
    while (OBEX_ObjectGetNextHeader(handle, object, &id, &value, &length)) {
        Header header;
        header.id = id;
        switch (id & OBEX_HDR_TYPE_MASK) {
        case OBEX_HDR_TYPE_UINT8:
            header.number = value.bq1;
            break;
        case OBEX_HDR_TYPE_UINT32:
            header.number = value.bq4;
            break;
        default:
            if (length)
                header.bytes.assign(value.bs, value.bs + length);
            break;
        }
        request.headers.push_back(std::move(header));
    }
    self.m_requests.push_back(std::move(request));
}

int OpenObexServer::on_read(obex_t*, void* self, uint8_t* buffer, int size)
{
    auto& input = static_cast<OpenObexServer*>(self)->m_input;
    // A negative size counts as 0. The bytes handed over are removed from the front of m_input, so
    // the next read continues where this one stopped.
    size_t count = std::min(input.size(), static_cast<size_t>(std::max(size, 0)));
    std::memcpy(buffer, input.data(), count);
    input.erase(input.begin(), input.begin() + static_cast<ptrdiff_t>(count));
    return static_cast<int>(count);
}

int OpenObexServer::on_write(obex_t*, void* self, uint8_t* buffer, int length)
{
    // Only the first byte of each write is kept. The whole length is reported as written.
    if (length > 0)
        static_cast<OpenObexServer*>(self)->m_responses.push_back(buffer[0]);
    return length;
}

int OpenObexServer::on_input(obex_t*, void* self, int)
{
    // 1 while bytes wait in m_input, 0 once it is empty.
    return static_cast<OpenObexServer*>(self)->m_input.empty() ? 0 : 1;
}

} // namespace kivo::test

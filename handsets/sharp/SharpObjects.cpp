/*
 * Helpers the phonebook and calendar exports share around the OBEX session and object ids.
 * SharpEnterObex and SharpLeaveObex switch the application object's link between AT and OBEX mode.
 * The other helpers turn a location into an id and write back the id the last put produced.
 */
#include "handsets/sharp/SharpObjects.h"

#include <algorithm>
#include <cstring>

DriverResult SharpEnterObex(CSharpApp& app)
{
    // A batch keeps OBEX mode across its calls, so a later call finds the session open.
    if (app.m_bObexSession)
        return DRV_OK;
    DriverResult result = app.SwitchToObex();
    if (result != DRV_OK)
        return result;
    return app.ConnectObexSession();
}

void SharpLeaveObex(CSharpApp& app)
{
    if (app.m_bObexLink)
        app.SwitchToAt();
}

std::string SharpObjectId(const char* location, size_t room)
{
    // Reads at most room bytes, so a location without a terminator still stops.
    std::string id(location, strnlen(location, room));
    if (id.find_first_of("/\\") != std::string::npos)
        return {};
    return id;
}

std::string SharpNewObjectId(const CSharpApp& app)
{
    std::string_view name = app.m_objectId;
    size_t slash = name.find_last_of('/');
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    // Example: "telecom/pb/17.vcf" gives "17".
    return std::string(name.substr(0, name.find('.')));
}

void SharpWriteLocation(char* location, size_t room, DriverResult put, const CSharpApp& app)
{
    std::string id = put == DRV_EMPTY ? SharpNewObjectId(app) : std::string();
    std::string_view written = id.empty() ? std::string_view("0") : std::string_view(id);
    std::memset(location, 0, room);
    // The memset plus room - 1 keep the last byte zero, so room must be at least 1.
    std::memcpy(location, written.data(), std::min(written.size(), room - 1));
}

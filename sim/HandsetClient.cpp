/*
 * Loads the Bluetooth manager from a fixed device path once and calls its entries through
 * GetProcAddress, looking them up again on each call. activate and connect use m_module as load
 * left it, so load must have succeeded first.
 */
#include "sim/HandsetClient.h"

#include "libraries/zolmanager/ZolManagerU.h"
#include "platform/include/platform.h"

namespace kivo {

namespace {

constexpr const char16_t* manager_path = u"\\NAND\\App\\BT\\ZolManagerU.dll";

} // namespace

std::optional<std::string> HandsetClient::load()
{
    // A second load keeps the module already held.
    if (m_module)
        return std::nullopt;
    m_module = LoadLibrary(manager_path);
    if (!m_module)
        return "cannot load ZolManagerU.dll (error " + std::to_string(GetLastError()) + ")";
    return std::nullopt;
}

int HandsetClient::activate(PhoneAddress address)
{
    auto activate = reinterpret_cast<ZOL_ActivateMobile_t>(GetProcAddress(m_module, "ZOL_ActivateMobile"));
    if (!activate)
        return MANAGER_ENTRY_MISSING;
    // The 64-bit address is passed as its low 32 bits, then its high 32 bits.
    return activate(static_cast<int>(address & 0xFFFF'FFFF), static_cast<int>(address >> 32));
}

int HandsetClient::connect()
{
    auto initial = reinterpret_cast<ZOL_DeviceInitial_t>(GetProcAddress(m_module, "ZOL_DeviceInitial"));
    auto connect = reinterpret_cast<ZOL_ConnectMobile_t>(GetProcAddress(m_module, "ZOL_ConnectMobile"));
    if (!initial || !connect)
        return MANAGER_ENTRY_MISSING;
    initial();
    return connect();
}

} // namespace kivo

/*
 * Answers success to the two card function codes and not-supported to any other code, without
 * reading input or writing output.
 */
#include "platform/drivers/BluetoothCardDriver.h"

#include "platform/include/kernel/Errors.h"

namespace kivo {

DWORD BluetoothCardDriver::answer(DWORD code, std::span<const uint8_t>, std::span<uint8_t>, DWORD&)
{
    if (code == card_function_1_code || code == card_function_2_code)
        return ERROR_SUCCESS;
    return ERROR_NOT_SUPPORTED;
}

} // namespace kivo

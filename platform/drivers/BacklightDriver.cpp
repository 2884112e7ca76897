/*
 * Answers the backlight's control codes by taking one value from the input and storing it in the
 * matching field of the driver's state, which state() returns under the lock.
 */
#include "platform/drivers/BacklightDriver.h"

#include "platform/include/kernel/Errors.h"

namespace kivo {

BacklightDriver::State BacklightDriver::state() const
{
    std::lock_guard guard(m_lock);
    return m_state;
}

DWORD BacklightDriver::answer(DWORD code, std::span<const uint8_t> in, std::span<uint8_t>, DWORD&)
{
    DWORD value = 0;
    // Every code takes a value, so input that read_value cannot take one from is refused before
    // the code is looked at.
    if (!read_value(in, value))
        return ERROR_INVALID_PARAMETER;
    switch (code) {
    case set_brightness_code:
        // Brightness is a percentage: 100 is kept, while 101 is refused and the state is left
        // unchanged.
        if (value > 100)
            return ERROR_INVALID_PARAMETER;
        m_state.brightness_percent = value;
        return ERROR_SUCCESS;
    case set_auto_off_time_code:
        m_state.auto_off_seconds = value;
        return ERROR_SUCCESS;
    case set_backlight_off_time_code:
        m_state.backlight_off_seconds = value;
        return ERROR_SUCCESS;
    case allow_auto_off_code:
        m_state.auto_off_allowed = value != 0;
        return ERROR_SUCCESS;
    case allow_backlight_off_code:
        m_state.backlight_off_allowed = value != 0;
        return ERROR_SUCCESS;
    default:
        return ERROR_NOT_SUPPORTED;
    }
}

} // namespace kivo

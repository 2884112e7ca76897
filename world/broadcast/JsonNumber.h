#pragma once

// The one reading of a whole number from the broadcast's JSON files (descriptions, the stream
// table, the radio's stations): an integer within bounds, whatever JSON kept it as. A number past
// what a signed 64-bit integer holds is out of bounds, never read as a negative one.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace kivo {

// The value as a whole number from `low` to `high`; none for a fraction, text or any other kind,
// or a number outside the bounds.
inline std::optional<int64_t> json_whole_number(const nlohmann::json& value, int64_t low, int64_t high)
{
    if (value.is_number_unsigned()) {
        uint64_t number = value.get<uint64_t>();
        if (high < 0 || number > static_cast<uint64_t>(high) || (low > 0 && number < static_cast<uint64_t>(low)))
            return std::nullopt;
        return static_cast<int64_t>(number);
    }
    if (value.is_number_integer()) {
        int64_t number = value.get<int64_t>();
        if (number < low || number > high)
            return std::nullopt;
        return number;
    }
    return std::nullopt;
}

} // namespace kivo

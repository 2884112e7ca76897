#pragma once

#include "libraries/zolmanager/HandsetOperations.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// The operations of an LG phone's Jexa, which the simulator's 'handset' command runs on the
// manager's thread (docs/handsets.md): words, charset [force], files [FOLDER], get PHONEPATH FILE
// [base64], put FILE FOLDER [base64] [newname] (the model's own upload), delete PHONEPATH, free. A
// PHONEPATH is the folder's number and the file's name, "1/sunset.jpg"; FILE a device path. Each
// answers the library's result and fills the items; none for another operation.
class JexaOperations {
public:
    static std::optional<int> run(std::string_view name, const std::vector<std::string>& arguments, const OperationTarget&, std::vector<std::string>& items);
};

} // namespace kivo

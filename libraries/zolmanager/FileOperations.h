#pragma once

#include "libraries/zolmanager/HandsetOperations.h"

namespace kivo {

// The file operations of the simulator's 'handset' command, run through the handset module's
// OBEX_ exports (ModuleFiles). A phone path is "FOLDER/NAME", the folder as the root lists it:
// - files [FOLDER]: the root's folders ("NAME/"), or the folder's files, an item each:
//   "NAME | SIZE | MODIFIED | ID" (SIZE -1 when the phone gave none, MODIFIED "YYYYMMDDThhmmss" or
//   "-");
// - get PHONEPATH FILE: downloads the file into the device file FILE; the item is its size;
// - put FILE FOLDER: uploads the device file FILE into the folder under its own name;
// - delete PHONEPATH: deletes the file on the phone.
// A folder or file not listed answers 23 (not found).
class FileOperations {
public:
    // The result, or none when the name is not one of these.
    static std::optional<int> run(std::string_view name, const std::vector<std::string>& arguments, const OperationTarget&,
        std::vector<std::string>& items);
};

} // namespace kivo

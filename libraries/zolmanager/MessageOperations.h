#pragma once

#include "libraries/zolmanager/HandsetOperations.h"

namespace kivo {

// The message operations of the simulator's 'handset' command on a phone without a SyncML plug-in
// (a plug-in's are SyncOperations'): through the handset module when it offers GetNextSMSMessage
// and DeleteSMSMessage (Sharp's, over Edgekit), else over the link's message commands
// (LinkMessages), as ZOL_GetSMSs and ZOL_DeleteSMS read and delete them.
// - sms: every message, an item each: "PLACES | in|sent | NUMBER | DATE | TEXT", PLACES the place
//   of its first part and those of a long message's further parts ("5,6,7"), DATE "-" when the
//   message carries none;
// - sms delete PLACE: the message listed at that place is deleted whole; 24 (invalid location)
//   when none is.
class MessageOperations {
public:
    // The result, or none when the name is not one of these.
    static std::optional<int> run(std::string_view name, const std::vector<std::string>& arguments, const OperationTarget&,
        std::vector<std::string>& items);
};

} // namespace kivo

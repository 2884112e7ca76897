#pragma once

// The reply handlers of the plug-in's OBEX requests. The manager calls a ReplyHandlerFn inside the
// send; each reaches the process's engine state and reads the reply through the functions below,
// which take the state, the response code and the reply's header bytes, so that they can be fed any
// bytes. The GET handlers fill the receive record the state names (m_getRecord): the data of every
// Body and End of Body header, exactly, in a Kitbase buffer that always keeps two zero bytes after
// the data. Headers are stepped over by their class; one whose length is below 3 or runs past the
// reply ends the reading with 16. A Length header makes room for the size it announces, up to a
// bound, and never drops what came. When the buffer cannot grow, the record's buffer is freed and
// the handler answers 26.

#include "syncml/CSyncEngineApp.h"

#include <span>

// Continue or any success code: 1; Bad Request: 21; else 16.
int PutReply(BYTE code);
// Continue and Success: 1; Bad Request: 21; else 16.
int AbortReply(CSyncEngineApp&, BYTE code);
// The first GET's reply: Continue with data or without gives 1 (a Count first ends the GET with
// 22); Success sets the finished flag and gives 22 with data, 16 without.
int FirstGetReply(CSyncEngineApp&, BYTE code, std::span<const BYTE> headers);
// A following GET's reply: Continue gives 1; Success gives 1 with the finished flag set; Forbidden
// 21, Not Found 23.
int NextGetReply(CSyncEngineApp&, BYTE code, std::span<const BYTE> headers);

int PutReplyHandler(ReplyMessage reply);
int AbortReplyHandler(ReplyMessage reply);
int FirstGetReplyHandler(ReplyMessage reply);
int NextGetReplyHandler(ReplyMessage reply);

// Frees the record's buffer (when it has one) and empties the record.
void ReleasePackage(MessageRecord* record);

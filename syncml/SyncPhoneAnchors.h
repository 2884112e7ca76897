#pragma once

// The phone keeps a session's Next anchor as its Last once the server has answered, with Final, the
// phone's package that ended its changes; the next change read agrees with the phone only when the
// manager's anchor of the store is that Last. The manager learns the phone's Next from a change
// read alone, so the engine follows the sessions the phone commits without one: a full read (the
// manager then holds the store as the phone committed it) and a single-item session that Pluvo's S40
// end finishes whole (the manager's own write). A change read whose manager's anchor lies on that
// trail is compared with the trail's last anchor, the phone's Last since, instead of a slow sync of
// every item. The trail lives as long as the connection: `Initialise` starts it afresh.

#include "syncml/CSyncEngineApp.h"

#include <string>
#include <string_view>

// What the open session commits, by the phone's anchors its Alert gave: every item of the kind's
// store read through the phone's Final;
void ExpectWholeReadCommit(CSyncEngineApp&, int kind);
// the changes of the stores (store bits) read through it;
void ExpectChangeReadCommit(CSyncEngineApp&, int stores);
// a single-item session of the stores, `refreshed` when the phone's Alert in it was answered 508.
void ExpectItemSessionCommit(CSyncEngineApp&, int stores, bool refreshed);
// An item the open single-item session wrote, by the phone's identifier of it.
void NoteOwnItem(CSyncEngineApp&, std::string_view luid);
// A package the phone sent towards the end of the open session: where it carries an Add, a Replace
// or a Delete of an item other than those the session wrote, a single-item session's commit leaves
// the trails as they were.
void NotePhonePackage(CSyncEngineApp&, std::string_view package);

// The phone's package that carried Final was answered with Final and put: the phone committed the
// session, and its trails follow.
void PhoneCommitted(CSyncEngineApp&);
// The open session ends or is left without the phone committing it.
void ForgetExpectedCommits(CSyncEngineApp&);
// A new connection: no trail.
void ForgetAnchorTrails(CSyncEngineApp&);

// The anchor a change read compares with the phone's Last for the store (store bit): the last
// anchor of its trail when the manager's lies on it (or the trail began with a full read), else the
// manager's own.
std::string ChangeReadAnchor(const CSyncEngineApp&, int store, std::string_view managerAnchor);

// The anchor a single-item session compares with the phone's Last for the store (store bit): the
// last anchor of its trail where there is one, else the session's own. The phone in step with the
// trail has its Alert answered 200 and, at an end that finishes the session whole, sends only what
// changed since rather than its whole store.
std::string ItemSessionAnchor(const CSyncEngineApp&, int store, std::string_view sessionAnchor);

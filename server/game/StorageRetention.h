#pragma once

// What the server lets go of so that free requests cannot grow its storage without end: guests
// who never played and have not logged in for a while. (Tracking reports are the tracking
// module's; it adds them to the sweep.)

#include "server/game/Database.h"

#include <QDateTime>
#include <QSet>

#include <cstdint>

namespace pavonex::server {

struct HttpRequest;

// Removes the guest accounts last logged in (or created, for none) before idleSince that are not
// in `keep` (the users online) and that nothing else holds on to: a match, running or ended, a
// purchase or a spin of the wheel refers to its players without letting them go, so their removal
// fails and they stay. Everything that is only the user's own (logins, counters, items, friends,
// names) goes with them. Returns how many went.
int removeIdleGuests(Database &db, const QDateTime &idleSince, const QSet<std::int64_t> &keep);

// The HTTP routes whose requests add to storage for anyone who asks (tracking reports, Facebook
// test sign-ins): limited per address like new guest accounts.
bool writesStorage(const HttpRequest &request);

} // namespace pavonex::server

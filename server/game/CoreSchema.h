#pragma once

#include "server/game/Database.h"

namespace pavonex::server {

// Creates or updates the tables of the server's core (module "core"): users and their stats, rented
// items, news banners, system messages, the login journal, daily counters and the server switches.
// The first version also seeds the banners and the welcome messages.
void migrateCoreSchema(Database &db);

} // namespace pavonex::server

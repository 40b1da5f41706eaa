#pragma once

// Where the login finds a user's running match, so a client that reconnects resumes it. The match
// feature implements it and hands it to GameServer::setMatchDirectory; without one nobody is playing.

#include "net/records/Records.h"

#include <cstdint>
#include <optional>

namespace pavonex::server {

class MatchDirectory
{
public:
    virtual ~MatchDirectory() = default;
    // The match the user is playing right now, as the login answer carries it, or nothing.
    virtual std::optional<net::DomainMatch> runningMatch(std::int64_t userId) = 0;
};

} // namespace pavonex::server

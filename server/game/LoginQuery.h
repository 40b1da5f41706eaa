#pragma once

// The login form of a hub address, read from the query of the connection.

#include "server/game/ActivityLog.h"
#include "server/hub/HttpMessage.h"

#include <QString>

#include <optional>

namespace pavonex::server {

enum class LoginForm {
    Guest,        // "anon"
    HubToken,     // "gtoken": the token of an earlier login answer
    IdentityHash, // "token": an identity-server user hash
};

struct LoginQuery
{
    LoginForm form = LoginForm::Guest;
    QString credential; // the token or the hash; never logged
    LoginFacts facts;   // form, platform, reconnect, code, campaign, channel, version (peer left empty)
    bool versionSupported = false;
};

// The first of "anon", "gtoken", "token" in the query decides the form; nothing when none is there.
std::optional<LoginQuery> readLoginQuery(const QueryItems &query);

} // namespace pavonex::server

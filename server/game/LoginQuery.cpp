/*
 * Turns the query of a hub address into a login form, its credential and the facts for the login
 * journal. One pass over the pairs settles the form; the facts are then looked up by key, so they
 * may stand before or after it.
 */
#include "server/game/LoginQuery.h"

#include "server/game/GameConstants.h"

namespace pavonex::server {

std::optional<LoginQuery> readLoginQuery(const QueryItems &query)
{
    std::optional<LoginQuery> login;
    for (const auto &[key, value] : query) {
        if (key == u"anon")
            login = LoginQuery{LoginForm::Guest, QString(), {}, false};
        else if (key == u"gtoken")
            login = LoginQuery{LoginForm::HubToken, value, {}, false};
        else if (key == u"token")
            login = LoginQuery{LoginForm::IdentityHash, value, {}, false};
        // Stops at the first form key: "token=x&anon=" logs in by hash, and the later "anon" is
        // ignored.
        if (login) {
            login->facts.form = key;
            break;
        }
    }
    if (!login)
        return std::nullopt;
    LoginFacts &facts = login->facts;
    facts.platform = queryValue(query, u"p");
    facts.reconnect = queryValue(query, u"rc") == QStringLiteral("true");
    facts.code = queryValue(query, u"code");
    facts.campaign = queryValue(query, u"c");
    facts.channel = queryValue(query, u"channel");
    facts.version = queryValue(query, u"version");
    // Compared as text, so "09" does not pass for "9".
    login->versionSupported = facts.version == QString::number(kProtocolVersion);
    return login;
}

} // namespace pavonex::server

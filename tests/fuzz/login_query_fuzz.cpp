// The login form in the query of a hub connection's address, as the game server reads it before
// anything else happens on the connection.
//
// Property: a form is read exactly when the query names one of "anon", "gtoken" and "token", and
// the credential is that key's value.

#include "FuzzSupport.h"

#include "server/game/LoginQuery.h"

using namespace pavonex;
using namespace pavonex::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLogs();
    const QueryItems query =
        decodeQuery(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    const std::optional<LoginQuery> login = readLoginQuery(query);
    const bool named =
        queryValue(query, u"anon") || queryValue(query, u"gtoken") || queryValue(query, u"token");
    FUZZ_CHECK(login.has_value() == named);
    if (!login)
        return 0;
    if (login->form == LoginForm::HubToken)
        FUZZ_CHECK(login->credential == queryValue(query, u"gtoken"));
    if (login->form == LoginForm::IdentityHash)
        FUZZ_CHECK(login->credential == queryValue(query, u"token"));
    return 0;
}

#pragma once

// The address of a hub connection, which carries the login form in its query. Built in a fixed
// order: the hub endpoint, the form's key, the platform, the reconnect mark, an empty code, the
// attribution campaign and channel when known, and the protocol version.

#include "platform/device/Device.h"

#include <QString>

#include <cstdint>

namespace pavonex::net {

// The protocol version every request envelope and every hub address carries.
inline constexpr std::int32_t kClientProtocolVersion = 9;

enum class LoginForm {
    Anon,  // "?anon=anon": a guest
    Token, // "?gtoken=" + the stored hub token
    PlxId, // "?token=" + the identity server's user hash
};

struct HubAddressParts
{
    QString hubUrl;
    LoginForm form = LoginForm::Anon;
    QString credential; // the hub token or the user hash; unused for a guest
    platform::PlatformKind platform = platform::PlatformKind::Other;
    bool reconnect = false; // a login after the lobby or the match screen was shown in this run
    QString campaign;
    QString channel;
};

// Values are percent-encoded (letters, digits and "-._~" pass unchanged), so a token, hash or
// attribution text can never add or change a query key.
QString buildHubAddress(const HubAddressParts &parts);

} // namespace pavonex::net

#pragma once

// The client's command-line options of the account subsystem, and the services it starts
// before the first screen:
//   --facebook-test-user NAME   the Facebook layer asks the test provider for NAME's token
//                               directly instead of opening the sign-in page in the browser
//   --device-platform KIND      android, ios or other (default: this machine's): the platform the
//                               device reports, so the desktop build can run a phone's install
//                               report and first-link reading
//   pavonex://...               a dynamic link (positional); when a client already runs on the same
//                               data folder, the link is handed to it and this one quits
//
// Also: the HTTP client, the "LOGIN" report of every hub login, and the link channel for later
// launches.

#include <QStringList>

namespace pavonex::account {

struct AccountOptions
{
    QStringList links;        // pavonex:// links of the command line
    QString facebookTestUser; // empty: the sign-in page in the browser
    QString devicePlatform;   // "android", "ios", "other"; empty: this machine's
};

struct AccountStartup
{
    bool handedOver = false; // the link went to the running client: quit now
};

// Starts the services with the options; call after the application and the settings exist.
AccountStartup startAccountServices(const AccountOptions &options);

} // namespace pavonex::account

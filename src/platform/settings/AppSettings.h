#pragma once

// The build-time configuration of the client in one object: the game hub, the identity server,
// the partner number and key, the tracking endpoint, the attribution SDK's key and callback
// receiver, and the support page. The defaults point at the local server on 127.0.0.1:50001.
//
// Each value can be overridden, in increasing priority, by
//   - a JSON config file: "--config PATH", else "pavonex.json" in the app config folder,
//     e.g. {"hubUrl": "http://127.0.0.1:6000/main", "partnerNumber": 8};
//   - the environment: PAVONEX_HUB_URL, PAVONEX_IDENTITY_URL, ...;
//   - the command line: --hub URL (or --hub=URL), --identity URL, ...
// (the table in AppSettings.cpp lists every name). A hub given without the identity, tracking
// and support addresses moves them to the hub's host. A value that is not valid for its setting is
// ignored with an error log line; the partner key's and the dev store key's values are never logged.

#include "platform/store/DevReceipt.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace pavonex::platform {

struct AppSettings
{
    QString hubUrl = QStringLiteral("http://127.0.0.1:50001/main");
    // Identity server base addresses (scheme and host, no trailing slash). The client uses the
    // production one (identityHost()); the development one is kept for builds that switch.
    QString identityProductionHost = QStringLiteral("http://127.0.0.1:50001");
    QString identityDevHost = QStringLiteral("http://127.0.0.1:50001");
    int partnerNumber = 8;
    // The local server's partner key; a real build supplies its own through the config file.
    QString partnerKey = QStringLiteral("pavonexlocal");
    QString trackingBaseUrl = QStringLiteral("http://127.0.0.1:50001");
    QString attributionDevKey = QStringLiteral("PavonexLocalAttrKey001");
    QString attributionReceiver = QStringLiteral("SignalRController");
    QString supportPageUrl = QStringLiteral("http://127.0.0.1:50001/support");
    // The seed of the desktop dev store's Ed25519 signing key (64 hexadecimal digits, secret: never
    // logged). The default is the development key whose public half the local server holds.
    QString devStoreSeed = QString::fromLatin1(store::kDefaultDevStoreSeedHex);

    QString identityHost() const { return identityProductionHost; }

    // Defaults, then the config file, the environment and the arguments (arguments[0] is the
    // program). defaultConfigFile is used when no --config is given; it may be absent.
    static AppSettings load(const QStringList &arguments, const QProcessEnvironment &environment,
                            const QString &defaultConfigFile);
    // load() with the program's own arguments, environment and app config folder.
    static AppSettings loadForThisProgram();

    // The settings the program uses: the installed ones, else the defaults.
    static const AppSettings &instance();
    static void setInstance(const AppSettings &settings);

    // The command-line options of the settings ("hub", "identity", ...), each with a line of help
    // that names its config-file key and environment variable; for the program's --help.
    struct Option
    {
        QString name;
        QString help;
    };
    static QList<Option> commandLineOptions();

    // One line per setting for the log, the partner key masked.
    QStringList describe() const;
};

} // namespace pavonex::platform

#pragma once

// Blocking access to the system keychain for the preference store's key. Each call waits for the
// keychain's answer (on a headless machine it fails within milliseconds) and gives up after a
// few seconds. The insecure plain-text fallback of the keychain library is never used.

#include <QByteArray>
#include <QString>

namespace pavonex::platform {

struct KeychainRead
{
    enum Result { Found, NotFound, Unavailable };
    Result result = Unavailable;
    QByteArray data;
};

KeychainRead readKeychain(const QString &service, const QString &name);
bool writeKeychain(const QString &service, const QString &name, const QByteArray &data);

} // namespace pavonex::platform

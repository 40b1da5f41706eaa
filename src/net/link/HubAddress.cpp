/*
 * Appends the query to the hub endpoint piece by piece. A guest on Android without attribution, on
 * a first login, gets "?anon=anon&p=android&code=&version=9" after the endpoint.
 */
#include "net/link/HubAddress.h"

#include <QUrl>

namespace pavonex::net {

namespace {

QString encoded(const QString &value)
{
    // Percent-encoded output is pure ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString buildHubAddress(const HubAddressParts &parts)
{
    QString address = parts.hubUrl;
    // Each form opens the query with "?", which lets all later parts start with "&". A new login
    // form needs a case here that does the same.
    switch (parts.form) {
    case LoginForm::Anon:
        address += QStringLiteral("?anon=anon");
        break;
    case LoginForm::Token:
        address += QStringLiteral("?gtoken=") + encoded(parts.credential);
        break;
    case LoginForm::PlxId:
        address += QStringLiteral("?token=") + encoded(parts.credential);
        break;
    }
    switch (parts.platform) {
    case platform::PlatformKind::Android:
        address += QStringLiteral("&p=android");
        break;
    case platform::PlatformKind::IOS:
        address += QStringLiteral("&p=ios");
        break;
    case platform::PlatformKind::Other:
        break;
    }
    if (parts.reconnect)
        address += QStringLiteral("&rc=true");
    address += QStringLiteral("&code=");
    if (!parts.campaign.isEmpty())
        address += QStringLiteral("&c=") + encoded(parts.campaign);
    if (!parts.channel.isEmpty())
        address += QStringLiteral("&channel=") + encoded(parts.channel);
    address += QStringLiteral("&version=") + QString::number(kClientProtocolVersion);
    return address;
}

} // namespace pavonex::net

#pragma once

// The identity server's requests: login, registration and the Facebook token exchange, each a
// plain HTTP GET whose answer is one XRegisterData, plus the forgot-password page opened in the
// browser. The login and registration requests carry a token: the MD5 of the request's own values,
// the partner number, the millisecond part of the current time (`timestamp`) and the partner key,
// which itself never leaves the client.
//
// runIdentityRequest() is the exchange every caller shares (the entry screen's panels, the
// Facebook button, the settings panel's link popup, the shop's link panel): it sends the request,
// logs the answer without its user hash, and reports one outcome. Callers decide what a success
// does and where the toast goes.

#include "platform/clock/Routine.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace pavonex::account {

struct IdentitySettings
{
    QString baseUrl; // scheme and host, no trailing slash
    int partnerNumber = 8;
    QString partnerKey; // secret: never sent, logged or shown

    // From the app settings.
    static IdentitySettings fromApp();
};

class IdentityRequests
{
public:
    explicit IdentityRequests(IdentitySettings settings);
    // From the app settings.
    IdentityRequests();

    // The millisecond part of the current local time, 0..999; tests install a fixed source.
    static void setMillisecondSource(std::function<int()> source);
    static int currentMillisecond();

    // The tokens over the raw user name and the password digests, with t in decimal.
    QString loginToken(const QString &username, const QString &passwordMd5, int t) const;
    QString registrationToken(const QString &username, const QString &passwordMd5,
                              const QString &confirmationMd5, int t) const;

    // The requests; t is read once per request (or given, for tests).
    QUrl loginUrl(const QString &username, const QString &password) const;
    QUrl loginUrl(const QString &username, const QString &password, int t) const;
    QUrl registrationUrl(const QString &username, const QString &password, const QString &confirmation) const;
    QUrl registrationUrl(const QString &username, const QString &password, const QString &confirmation,
                         int t) const;
    QUrl facebookExchangeUrl(const QString &accessToken) const;
    QUrl forgotPasswordUrl() const;

    const IdentitySettings &settings() const { return settings_; }

private:
    IdentitySettings settings_;
};

struct IdentityOutcome
{
    enum class Kind {
        Success, // status "success" with a user hash
        Refused, // another status: text is the server's message
        Failed,  // no usable answer (network, HTTP status, time-out, unreadable body): text says why
    };
    Kind kind = Kind::Failed;
    QString text;     // what the toast shows (empty on success)
    QString userHash; // on success only; a credential: never log or show it
};

// Sends the GET, waits, logs, and hands the outcome to done (on the UI thread). Start it on the
// clock scope of the element whose life bounds the exchange: destroying it cancels the request.
platform::Routine runIdentityRequest(QUrl uri, std::function<void(const IdentityOutcome &)> done);

} // namespace pavonex::account

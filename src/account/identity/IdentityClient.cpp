#include "account/identity/IdentityClient.h"

#include "net/records/RecordJson.h"
#include "platform/http/HttpClient.h"
#include "platform/log/LogCategories.h"
#include "platform/settings/AppSettings.h"
#include "services/format/Utils.h"

#include <QTime>

namespace pavonex::account {

using format::Utils;
using platform::lcAccount;

namespace {

// The source lives in a function-local static, so it is constructed on first use whatever the
// initialisation order of other files. Returning a reference lets the setter assign to it.
std::function<int()> &millisecondSource()
{
    static std::function<int()> source;
    return source;
}

// Shown when the identity server's answer is not an XRegisterData.
const QString kUnreadableAnswer = QStringLiteral("Máy chủ trả lời không hợp lệ, vui lòng thử lại sau");
// What the player sees when no answer came (the HTTP client's own text goes to the log).
const QString kNoConnection =
    QStringLiteral("Không kết nối được máy chủ tài khoản, vui lòng kiểm tra mạng rồi thử lại");
const QString kServerFault = QStringLiteral("Máy chủ tài khoản đang lỗi (mã %1), vui lòng thử lại sau");

} // namespace

// Takes a snapshot: settings changed later do not reach an IdentityRequests object that already
// exists.
IdentitySettings IdentitySettings::fromApp()
{
    const platform::AppSettings &app = platform::AppSettings::instance();
    return IdentitySettings{app.identityHost(), app.partnerNumber, app.partnerKey};
}

IdentityRequests::IdentityRequests(IdentitySettings settings) : settings_(std::move(settings)) {}

IdentityRequests::IdentityRequests() : IdentityRequests(IdentitySettings::fromApp()) {}

void IdentityRequests::setMillisecondSource(std::function<int()> source)
{
    millisecondSource() = std::move(source);
}

// An empty source means the real clock, so installing an empty function restores the normal
// behaviour.
int IdentityRequests::currentMillisecond()
{
    if (millisecondSource())
        return millisecondSource()();
    return QTime::currentTime().msec();
}

// The parts are joined without separators, and their order is part of the result. For user "ann",
// digest D, partner 8, t 45 and key K the hashed text is "ann" + D + "8" + "45" + K. The
// millisecond is not padded: 45 stays "45", not "045".
QString IdentityRequests::loginToken(const QString &username, const QString &passwordMd5, int t) const
{
    return Utils::CreateMD5(username + passwordMd5 + QString::number(settings_.partnerNumber) +
                            QString::number(t) + settings_.partnerKey);
}

// Same scheme as loginToken(), with the confirmation's digest placed between the password's digest
// and the partner number.
QString IdentityRequests::registrationToken(const QString &username, const QString &passwordMd5,
                                            const QString &confirmationMd5, int t) const
{
    return Utils::CreateMD5(username + passwordMd5 + confirmationMd5 +
                            QString::number(settings_.partnerNumber) + QString::number(t) +
                            settings_.partnerKey);
}

// Reads the millisecond once and passes it on; reading it separately for the timestamp and the
// token could give two different values.
QUrl IdentityRequests::loginUrl(const QString &username, const QString &password) const
{
    return loginUrl(username, password, currentMillisecond());
}

QUrl IdentityRequests::loginUrl(const QString &username, const QString &password, int t) const
{
    // The digest serves both as the password parameter and as token input, so the plain password
    // does not enter the URL.
    const QString digest = Utils::CreateMD5(password);
    return platform::buildUrl(settings_.baseUrl, QStringLiteral("/api/api_game/login"),
                              {{QStringLiteral("username"), username},
                               {QStringLiteral("password"), digest},
                               {QStringLiteral("partner"), QString::number(settings_.partnerNumber)},
                               {QStringLiteral("timestamp"), QString::number(t)},
                               {QStringLiteral("token"), loginToken(username, digest, t)}});
}

QUrl IdentityRequests::registrationUrl(const QString &username, const QString &password,
                                       const QString &confirmation) const
{
    return registrationUrl(username, password, confirmation, currentMillisecond());
}

QUrl IdentityRequests::registrationUrl(const QString &username, const QString &password,
                                       const QString &confirmation, int t) const
{
    // The two digests are made independently and both are sent. Differing passwords are not
    // detected here, so such a request still goes out.
    const QString digest = Utils::CreateMD5(password);
    const QString confirmationDigest = Utils::CreateMD5(confirmation);
    return platform::buildUrl(
        settings_.baseUrl, QStringLiteral("/api/api_game/register"),
        {{QStringLiteral("username"), username},
         {QStringLiteral("password"), digest},
         {QStringLiteral("confirm_password"), confirmationDigest},
         {QStringLiteral("partner"), QString::number(settings_.partnerNumber)},
         {QStringLiteral("timestamp"), QString::number(t)},
         {QStringLiteral("token"), registrationToken(username, digest, confirmationDigest, t)}});
}

// Carries neither timestamp nor token; the Facebook access token itself sits in the query, one
// more reason to log these URLs through withoutQuery().
QUrl IdentityRequests::facebookExchangeUrl(const QString &accessToken) const
{
    return platform::buildUrl(settings_.baseUrl, QStringLiteral("/api/api_user/fb_login"),
                              {{QStringLiteral("access_token"), accessToken},
                               {QStringLiteral("partner"), QString::number(settings_.partnerNumber)}});
}

QUrl IdentityRequests::forgotPasswordUrl() const
{
    // Plain concatenation, which relies on the base URL having no trailing slash.
    return QUrl(settings_.baseUrl + QStringLiteral("/forgot-password"));
}

platform::Routine runIdentityRequest(QUrl uri, std::function<void(const IdentityOutcome &)> done)
{
    const platform::HttpResult result = co_await platform::HttpClient::instance().fetch(uri);
    IdentityOutcome outcome;
    if (!result.ok) {
        qCCritical(lcAccount).noquote()
            << "Identity request to" << platform::withoutQuery(uri) << "failed:" << result.errorText;
        outcome.text = result.status >= 400 ? kServerFault.arg(result.status)
                       : result.status == 0 ? kNoConnection
                                            : kUnreadableAnswer;
        done(outcome);
        co_return;
    }
    std::string error;
    const std::optional<net::XRegisterData> answer = net::readRecord<net::XRegisterData>(
        std::string_view(result.body.constData(), result.body.size()), &error);
    if (!answer) {
        qCCritical(lcAccount).noquote() << "Identity answer from" << platform::withoutQuery(uri)
                                        << "does not read:" << QString::fromStdString(error);
        outcome.text = kUnreadableAnswer;
        done(outcome);
        co_return;
    }
    const QString status = QString::fromStdString(answer->status.value_or(std::string()));
    const QString message = QString::fromStdString(answer->message.value_or(std::string()));
    const QString hash = QString::fromStdString(answer->user_hash.value_or(std::string()));
    qCDebug(lcAccount).noquote() << "Identity answer: status" << status << "error_code" << answer->error_code
                                 << "message" << message;
    if (status == QLatin1String("success")) {
        if (hash.trimmed().isEmpty()) {
            qCCritical(lcAccount) << "Identity answer says success without a user hash";
            outcome.text = kUnreadableAnswer;
        } else {
            outcome.kind = IdentityOutcome::Kind::Success;
            outcome.userHash = hash;
        }
    } else {
        outcome.kind = IdentityOutcome::Kind::Refused;
        outcome.text = message;
    }
    done(outcome);
}

} // namespace pavonex::account

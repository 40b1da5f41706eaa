/*
 * Sends GET requests through one QNetworkAccessManager and turns the outcome of each into an
 * HttpResult that reaches the caller's callback from the event loop. The shared Pending handle
 * keeps a request alive: the handlers inside hold it only weakly, so when the caller drops it, it
 * is destroyed and aborts the reply. Its finished_ flag is set by whichever comes first, the
 * answer or cancel(), and silences the other. The coroutine awaiter is a thin layer over the same
 * get().
 */
#include "platform/http/HttpClient.h"

#include "platform/log/LogCategories.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace pavonex::platform {

namespace {

// Not owned. Null until instance() or setInstance() fills it, and null again once the client it
// points to is destroyed.
HttpClient *installedClient = nullptr;

// Qt's own texts name the address (with its query) for HTTP errors; ours never do.
QString networkErrorText(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Connection refused");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("Connection closed by the server");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Host not found");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("Connection timed out");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Secure connection failed");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("Network unavailable");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("Invalid answer from the server");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("Too many redirects");
    default:
        return QStringLiteral("Network error %1").arg(int(error));
    }
}

// Fills in the scheme's default port before comparing, so an http address without a port matches
// the same one with port 80.
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

QUrl buildUrl(const QString &base, const QString &path, const std::vector<std::pair<QString, QString>> &query)
{
    // Only values are encoded: the pair q, "a&b" becomes ?q=a%26b, and later pairs start with &.
    // base and path go in as they are, so neither may already hold a query.
    QByteArray text = base.toUtf8() + path.toUtf8();
    char separator = '?';
    for (const auto &[key, value] : query) {
        text += separator;
        text += key.toUtf8();
        text += '=';
        text += QUrl::toPercentEncoding(value);
        separator = '&';
    }
    // Strict parsing does not repair malformed text; the result is then an invalid address, which
    // get() reports.
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

QString withoutQuery(const QUrl &url)
{
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

HttpClient::HttpClient() : HttpClient(Options()) {}

HttpClient::HttpClient(Options options, QObject *parent)
    : QObject(parent), options_(options), manager_(new QNetworkAccessManager(this))
{}

HttpClient::~HttpClient()
{
    if (installedClient == this)
        installedClient = nullptr;
}

HttpClient &HttpClient::instance()
{
    if (!installedClient) {
        // Made once and never deleted, so clearing the installed client later brings back this
        // same object.
        static HttpClient *fallback = new HttpClient();
        installedClient = fallback;
    }
    return *installedClient;
}

void HttpClient::setInstance(HttpClient *client)
{
    installedClient = client;
}

std::shared_ptr<HttpClient::Pending> HttpClient::get(const QUrl &url, std::function<void(HttpResult)> done)
{
    auto pending = std::make_shared<Pending>();
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        // Reported on the next pass of the event loop, like any answer.
        std::weak_ptr<Pending> weak = pending;
        // Queued so that the caller already holds the handle when done runs; if the handle is
        // dropped before then, lock() fails and nothing is reported.
        QMetaObject::invokeMethod(
            this,
            [weak, done = std::move(done)] {
                const std::shared_ptr<Pending> owner = weak.lock();
                if (!owner || owner->finished_)
                    return;
                owner->finished_ = true;
                done(HttpResult{false, 0, {}, QStringLiteral("Invalid address")});
            },
            Qt::QueuedConnection);
        return pending;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(options_.timeoutMs);
    QNetworkReply *reply = manager_->get(request);
    pending->reply_ = reply;

    struct State
    {
        QString refusal; // set when we aborted the reply ourselves
    };
    auto state = std::make_shared<State>();
    const QUrl original = url;
    const qint64 maxBody = options_.maxBodyBytes;

    connect(reply, &QNetworkReply::redirected, reply, [reply, original, state](const QUrl &target) {
        if (sameOrigin(original, original.resolved(target))) {
            emit reply->redirectAllowed();
            return;
        }
        // Set before abort(), which can run the finished handler before it returns; that handler
        // needs the refusal to tell this from a time-out.
        state->refusal = QStringLiteral("Redirect to another host refused");
        reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBody, state](qint64 received, qint64) {
        // With the default cap, 1048576 bytes pass and 1048577 abort. The first refusal is kept.
        if (received > maxBody && state->refusal.isEmpty()) {
            state->refusal = QStringLiteral("Answer too large");
            reply->abort();
        }
    });
    std::weak_ptr<Pending> weak = pending;
    connect(reply, &QNetworkReply::finished, this, [reply, state, weak, done = std::move(done)] {
        reply->deleteLater();
        const std::shared_ptr<Pending> owner = weak.lock();
        if (!owner || owner->finished_)
            return; // cancelled
        // Set before done runs, because done may drop the handle, whose destructor calls cancel();
        // owner keeps the Pending alive until this handler returns.
        owner->finished_ = true;
        HttpResult result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Checked first, because our own aborts also end as OperationCanceledError. The status is
        // zeroed so that a refused redirect does not report its 3xx.
        if (!state->refusal.isEmpty()) {
            result.errorText = state->refusal;
            result.status = 0;
        } else if (reply->error() == QNetworkReply::OperationCanceledError) {
            // Only the transfer time-out cancels a reply we did not abort ourselves.
            result.timedOut = true;
            result.errorText = QStringLiteral("Request timed out");
        } else {
            result.body = reply->readAll();
            // Checked before reply->error(), since Qt also flags 4xx and 5xx as errors; this way a
            // 404 keeps its body and reads "HTTP error 404 Not Found".
            if (result.status >= 400) {
                const QString reason =
                    reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
                result.errorText = QStringLiteral("HTTP error %1%2")
                                       .arg(result.status)
                                       .arg(reason.isEmpty() ? QString() : QStringLiteral(" ") + reason);
            } else if (reply->error() != QNetworkReply::NoError) {
                result.errorText = networkErrorText(reply->error());
                result.body.clear();
            } else if (result.status < 200 || result.status >= 300) {
                result.errorText = QStringLiteral("Unexpected HTTP status %1").arg(result.status);
            } else {
                result.ok = true;
            }
        }
        done(std::move(result));
    });
    return pending;
}

void HttpClient::Pending::cancel()
{
    if (finished_)
        return;
    // Set before abort(), so a finished handler that runs inside it returns without calling done.
    finished_ = true;
    if (reply_) {
        reply_->abort();
        reply_->deleteLater();
    }
}

void HttpClient::GetAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    // The resumed routine can destroy this awaiter, so the callback writes through its own share
    // of the result. get() never calls back before it returns, so pending is set by then.
    std::shared_ptr<HttpResult> slot = result;
    pending = client->get(url, [slot, handle](HttpResult r) {
        *slot = std::move(r);
        handle.resume();
    });
}

HttpClient::GetAwaiter::~GetAwaiter()
{
    // A routine cancelled while it waits destroys its awaiter: the request goes with it.
    if (pending)
        pending->cancel();
}

} // namespace pavonex::platform

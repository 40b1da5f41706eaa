#pragma once

// Our HTTP client for the plain GET requests outside the hub (identity server, tracking
// endpoint, the Facebook test provider): one QNetworkAccessManager, a transfer time-out, a cap on
// the body, and redirects followed only within the same scheme, host and port (a redirect to
// another host is refused, so a request carrying credentials in its query never leaves the server
// it was meant for).
//
// The error texts never contain the address: request addresses carry passwords' digests and
// tokens in their query, and callers show the texts as toasts and write them to the log. For the
// same reason the client itself logs nothing about an address.
//
// Routines await a request with `HttpResult r = co_await client.get(url);`. The request is
// aborted when the awaiting routine is cancelled (its screen destroyed).

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace pavonex::platform {

struct HttpResult
{
    bool ok = false;       // an answer with a 2xx status arrived and was read whole
    int status = 0;        // the HTTP status, 0 when no answer arrived
    QByteArray body;       // the answer's body (also for error statuses)
    QString errorText;     // why it is not ok; never contains the address
    bool timedOut = false; // no answer within the time-out
};

// Builds "base + path?k1=v1&k2=v2" with every value percent-encoded (UTF-8, only the unreserved
// characters A-Z a-z 0-9 - . _ ~ left as they are). Keys are written as given.
QUrl buildUrl(const QString &base, const QString &path,
              const std::vector<std::pair<QString, QString>> &query);

// The address without its query, for log lines that name the server asked.
QString withoutQuery(const QUrl &url);

class HttpClient : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        int timeoutMs = 15000;
        qint64 maxBodyBytes = 1 << 20;
    };

    HttpClient();
    explicit HttpClient(Options options, QObject *parent = nullptr);
    ~HttpClient() override;

    // The client the program uses: the installed one, else one made on first use.
    static HttpClient &instance();
    static void setInstance(HttpClient *client);

    const Options &options() const { return options_; }
    void setTimeoutMs(int ms) { options_.timeoutMs = ms; }

    // Sends the GET now; done runs once on this thread with the result. Keep the returned handle
    // while waiting: dropping it (or cancel()) aborts the request and done never runs.
    class Pending;
    std::shared_ptr<Pending> get(const QUrl &url, std::function<void(HttpResult)> done);

    // Awaitable form for routines.
    struct GetAwaiter
    {
        HttpClient *client;
        QUrl url;
        std::shared_ptr<Pending> pending;
        std::shared_ptr<HttpResult> result = std::make_shared<HttpResult>();

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle);
        HttpResult await_resume() { return std::move(*result); }
        ~GetAwaiter();
    };
    GetAwaiter fetch(const QUrl &url) { return GetAwaiter{this, url, nullptr}; }

private:
    Options options_;
    QNetworkAccessManager *manager_;
};

// A request in flight; cancel() aborts it without calling its callback.
class HttpClient::Pending
{
public:
    ~Pending() { cancel(); }
    void cancel();
    bool finished() const { return finished_; }

private:
    friend class HttpClient;
    QPointer<QNetworkReply> reply_;
    bool finished_ = false;
};

} // namespace pavonex::platform

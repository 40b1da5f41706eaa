/*
 * Runs a game server inside the test process and talks to it through hub connections and plain
 * HTTP requests. The blocking calls rest on waitUntil, which keeps Qt's event loop turning while
 * it polls a condition. A client's handlers append what arrives to its lists of notifies,
 * responses and completions, and the waits look there by operation code or position. Nothing here
 * empties those lists, so a test keeps its own count of what it has seen.
 */
#include "game_Support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

#include <gtest/gtest.h>

namespace pavonex::server::testing {

// The condition is checked before the clock, so it is asked at least once, and once more when the
// limit has passed. It runs in every round, so it should be cheap and bear repeating.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

ServerFixture::ServerFixture(std::function<void(GameServerOptions &)> adjust) : m_adjust(std::move(adjust))
{
    startServer();
}

ServerFixture::~ServerFixture() = default;

void ServerFixture::startServer()
{
    GameServerOptions options;
    options.dataDir = m_dir.path();
    // Port 0 lets the system pick a free port, so tests take their addresses from the running
    // server.
    options.port = 0;
    options.control = true;
    // Runs last and may override the settings above; it is stored so that a restart applies it
    // again.
    if (m_adjust)
        m_adjust(options);
    m_server = std::make_unique<GameServer>(options);
    EXPECT_TRUE(m_server->start()) << m_server->errorString().toStdString();
}

void ServerFixture::restart()
{
    // The old server has to be gone before the new one opens the same data directory; assigning
    // the new one straight away would build it while the old one still existed.
    m_server.reset();
    startServer();
}

QString ServerFixture::hubUrl(const QString &query) const
{
    return m_server->hubUrl() + QLatin1Char('?') + query;
}

GameClient::GameClient(const QString &url)
    : m_hub(std::make_unique<hub::HubConnection>(QUrl(url, QUrl::TolerantMode)))
{
    // Handlers are in place before connect starts the connection, so no early message is missed. A
    // message that does not read fails the test and is not stored, so it takes up no index.
    m_hub->on("NOTIFY", [this](const hub::HubMessage &message) {
        if (auto read = net::readServerMessage(message.arguments.at(0)))
            notifies.push_back(std::move(*read));
        else
            ADD_FAILURE() << "NOTIFY that does not read: " << message.arguments.at(0);
    });
    m_hub->on("RESPONSE", [this](const hub::HubMessage &message) {
        if (auto read = net::readServerMessage(message.arguments.at(0)))
            responses.push_back(std::move(*read));
        else
            ADD_FAILURE() << "RESPONSE that does not read: " << message.arguments.at(0);
    });
    QObject::connect(m_hub.get(), &hub::HubConnection::error,
                     [this](const QString &text) { errors << text; });
    QObject::connect(m_hub.get(), &hub::HubConnection::closed, [this] { closed = true; });
}

GameClient::~GameClient() = default;

bool GameClient::connect(int timeoutMs)
{
    m_hub->start();
    return waitUntil([&] { return m_hub->state() == hub::HubConnection::State::Connected || closed; },
                     timeoutMs) &&
           !closed;
}

bool GameClient::logIn(int timeoutMs)
{
    return connect(timeoutMs) && waitNotify(net::OperationCode::NOTIFY_RETURN_TOKEN).has_value();
}

bool GameClient::waitClosed(int timeoutMs)
{
    return waitUntil([&] { return closed; }, timeoutMs);
}

void GameClient::request(std::string_view operationCode, std::optional<std::string> dataJson)
{
    net::ClientRequest envelope = net::makeRequest(operationCode);
    envelope.Data = std::move(dataJson);
    requestRaw(net::writeRecord(envelope));
}

void GameClient::requestRaw(const std::string &argumentJson)
{
    // The completion of the call and the RESPONSE message are separate: a completion only tells
    // how the invocation ended.
    m_hub->invoke("ClientRequest", {argumentJson}, [this](const hub::InvocationResult &result) {
        completions.push_back(result.ok() ? result.result.value_or("(void)") : "(error)");
    });
}

std::optional<net::ServerMessage> GameClient::waitNotify(std::string_view operationCode, std::size_t from)
{
    std::optional<net::ServerMessage> found;
    waitUntil([&] {
        // The list is searched before closed is looked at, so a message that came in before the
        // connection closed is still found.
        for (std::size_t i = from; i < notifies.size(); ++i)
            if (notifies[i].OperationCode == operationCode) {
                found = notifies[i];
                return true;
            }
        return closed;
    });
    return found;
}

std::optional<net::ServerMessage> GameClient::waitResponse(std::size_t index)
{
    // A closed connection ends the wait as well, so the size is checked again before indexing.
    if (!waitUntil([&] { return responses.size() > index || closed; }) || responses.size() <= index)
        return std::nullopt;
    return responses[index];
}

std::optional<net::ReturnTokenData> GameClient::loginAnswer()
{
    const auto message = waitNotify(net::OperationCode::NOTIFY_RETURN_TOKEN);
    if (!message)
        return std::nullopt;
    std::string error;
    auto answer = net::readPayload<net::ReturnTokenData>(*message, &error);
    EXPECT_TRUE(answer) << error;
    return answer;
}

std::int64_t userIdOf(const net::ReturnTokenData &answer)
{
    return answer.User ? answer.User->Id : 0;
}

HttpResult httpRequest(const QByteArray &method, const QString &url, const QByteArray &body)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    // A custom request lets a GET carry a body, which the partner point route reads its hash from.
    QNetworkReply *reply = network.sendCustomRequest(request, method, body);
    waitUntil([&] { return reply->isFinished(); });
    HttpResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    result.body = reply->readAll();
    reply->deleteLater();
    return result;
}

} // namespace pavonex::server::testing

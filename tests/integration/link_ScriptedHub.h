/*
 * Runs a real hub server on a loopback port and turns its callbacks into lists that a test polls.
 * Each login and each request is appended as it arrives, and pushes go to the connection that
 * logged in last, so a test waits for a login before it calls notify or respond. The free
 * functions build what is pushed: a filled login answer, and the envelope that carries such a
 * record as text.
 */
#pragma once

// A hub server whose game side is the test: it records every login and every "ClientRequest"
// and answers the calls; what it pushes is up to the test. With the login answer it pushes.

#include "net/records/RecordJson.h"
#include "server/hub/HubServer.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pavonex::testing {

// Data is JSON text within the envelope's JSON, so a caller serialises its record first and this
// serialises the result again.
inline std::string notifyJson(std::string_view code, std::optional<std::string> data)
{
    net::ServerMessage message;
    message.OperationCode = std::string(code);
    message.Data = std::move(data);
    return net::writeRecord(message);
}

class ScriptedHub
{
public:
    ScriptedHub()
    {
        // Port 0 lets the system pick a free one, so hubUrl() is asked for only after the start. A
        // constructor cannot use ASSERT_TRUE, so the result is kept for the fixture to check.
        started = server.start(QHostAddress::LocalHost, 0);
        server.setRequestHandler(
            [this](const QString &, const std::string &argument, server::HubServer::Completion completion) {
                requests.push_back(argument);
                completion.sendVoid();
            });
        QObject::connect(&server, &server::HubServer::connectionEstablished,
                         [this](const QString &id, const server::QueryItems &query) {
                             // Both are stored before the hook runs, so onLogin can already push
                             // through notify and read the new login.
                             lastConnection = id;
                             logins.push_back(query);
                             if (onLogin)
                                 onLogin(id);
                         });
    }

    QString hubUrl() const { return server.hubUrl(); }
    bool notify(std::string_view json) { return server.sendNotify(lastConnection, json); }
    bool respond(std::string_view json) { return server.sendResponse(lastConnection, json); }
    std::optional<QString> loginValue(std::size_t index, const QString &key) const
    {
        return server::queryValue(logins.at(index), key);
    }

    server::HubServer server;
    bool started = false;
    QString lastConnection;
    std::vector<server::QueryItems> logins;
    std::vector<std::string> requests;
    std::function<void(const QString &connectionId)> onLogin;
};

inline net::ReturnTokenData loginAnswer(const std::string &token,
                                        net::PlayerStatus status = net::PlayerStatus::Waiting)
{
    net::ReturnTokenData data;
    net::DomainUser user;
    user.Id = 4711;
    user.DisplayName = "Khách 4711";
    user.Gold = 5000;
    user.Status = status;
    user.Token = token;
    data.User = user;
    data.News = std::vector<net::DomainNews>{{"http://127.0.0.1/b1.png", "http://a"},
                                             {"http://127.0.0.1/b2.png", {}}};
    data.SystemNews = std::vector<net::DomainSystemNews>{{3, "Chào", "Mô tả"}};
    data.Items = std::vector<net::DomainUserItem>{};
    net::DomainUserStat stats;
    stats.Win = 12;
    data.Stats = stats;
    net::OtherUserInfo other;
    other.FriendRequests = 2;
    data.OtherInfo = other;
    net::ClientConfig config;
    config.WheelPrice = 300;
    config.CTMode02 = false;
    data.Config = config;
    data.Token = token;
    return data;
}

} // namespace pavonex::testing

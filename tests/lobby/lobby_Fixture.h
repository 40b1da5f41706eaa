#pragma once

// A client in the lobby against a scripted hub: the entry screen logs in, the hub answers with a
// login answer of the test's making and records every request; pushes and answers go through the
// real connection into the real controllers. The frame clock is ticked by hand, the browser is a
// recording fake, and remote pictures are cached in the client's own folder.

#include "integration/link_Environment.h"
#include "integration/link_ScriptedHub.h"
#include "lobby/HomeScene.h"
#include "net/OperationCode.h"
#include "platform/browser/Browser.h"
#include "platform/clock/FrameClock.h"
#include "services/imagecache/ImageManager.h"

#include <gtest/gtest.h>

namespace pavonex::testing {

class RecordingBrowser : public platform::Browser
{
public:
    QStringList opened;

protected:
    bool open(const QUrl &url) override
    {
        opened << url.toString();
        return opens;
    }

public:
    bool opens = true; // false: as a phone without a browser
};

class LobbyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hub.started);
        env.useHub(hub.hubUrl());
        imagecache::ImageManager::setInstance(&images);
        platform::Browser::setInstance(&browser);
        // The client state's read list goes to this client's store, not the machine's.
        platform::PreferenceStore::setInstance(&env.store());
    }
    void TearDown() override
    {
        platform::PreferenceStore::setInstance(nullptr);
        imagecache::ImageManager::setInstance(nullptr);
        platform::Browser::setInstance(nullptr);
    }

    // Logs in and waits for the lobby.
    lobby::HomeScene *enter(const net::ReturnTokenData &answer)
    {
        if (!env.openEntryScreen())
            return nullptr;
        env.controller()->AnonLogin();
        if (!waitFor([&] { return !hub.logins.empty(); }))
            return nullptr;
        countMessages();
        hub.notify(notifyJson(net::OperationCode::NOTIFY_RETURN_TOKEN, net::writeRecord(answer)));
        if (!env.waitForScreen(QStringLiteral("HomeScene")))
            return nullptr;
        return home();
    }
    lobby::HomeScene *home() const { return qobject_cast<lobby::HomeScene *>(env.host.activeScene()); }

    // Counts what reaches the controller, so a test can wait for its push to be handled.
    void countMessages()
    {
        env.controller()->OnServerNotify.subscribe([this](const net::ServerMessage &) { ++notifies; });
        env.controller()->OnServerResponse.subscribe([this](const net::ServerMessage &) { ++responses; });
    }
    void push(std::string_view code, std::optional<std::string> data)
    {
        const int before = notifies;
        ASSERT_TRUE(hub.notify(notifyJson(code, std::move(data))));
        ASSERT_TRUE(waitFor([&] { return notifies > before; }));
    }
    template <class Payload>
    requires(!std::is_convertible_v<Payload, std::optional<std::string>>) void push(std::string_view code,
                                                                                    const Payload &payload)
    {
        push(code, std::optional<std::string>(net::writeRecord(payload)));
    }
    void reply(std::string_view code, std::string_view result, std::optional<std::string> data = std::nullopt)
    {
        net::ServerMessage message;
        message.OperationCode = std::string(code);
        message.ErrorCode = std::string(result);
        message.Data = std::move(data);
        const int before = responses;
        ASSERT_TRUE(hub.respond(net::writeRecord(message)));
        ASSERT_TRUE(waitFor([&] { return responses > before; }));
    }

    // The requests of one operation code the hub received, as their envelopes' Data.
    std::vector<std::string> requestsOf(std::string_view code) const
    {
        std::vector<std::string> found;
        for (const std::string &argument : hub.requests) {
            const auto request = net::readRecord<net::ClientRequest>(argument);
            if (request && request->OperationCode == std::string(code))
                found.push_back(request->Data.value_or(""));
        }
        return found;
    }

    // The texts of the toasts under an element (the lobby when none is given).
    QStringList toasts(ui::UiElement *parent = nullptr) const
    {
        QStringList texts;
        for (ui::UiElement *popup : (parent ? parent : home())->popups())
            if (auto *toast = qobject_cast<popups::Toast *>(popup))
                texts << toast->text->text();
        return texts;
    }

    static void tick(double seconds, double step = 0.05)
    {
        for (double t = 0; t < seconds - 1e-9; t += step)
            platform::FrameClock::main().tick(step);
    }

    ScriptedHub hub;
    LinkEnvironment env;
    imagecache::ImageManager images{imagecache::ImageManager::Options{env.folder(), nullptr, 1 << 20}};
    RecordingBrowser browser;
    int notifies = 0;
    int responses = 0;
};

// A login answer: the given gold, no news unless given.
inline net::ReturnTokenData lobbyAnswer(std::int64_t gold = 5000)
{
    net::ReturnTokenData answer = loginAnswer("tok-lobby");
    answer.User->Gold = gold;
    answer.News = std::vector<net::DomainNews>{};
    answer.Config = net::ClientConfig(); // every level offered
    return answer;
}

} // namespace pavonex::testing

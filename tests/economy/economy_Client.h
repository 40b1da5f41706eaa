#pragma once

// What the economy's client tests run on: the real game server in process (its economy module with
// a wheel draw the test may fix and a partner-point account), a client logged in as a guest through
// the entry screen, a stand-in lobby element that offers what the lobby offers the popups (the shop
// page, the bottom bar, SetupUserInfo), and the dev store on the client's data folder with a
// purchase dialog the test answers.

#include <QObject>

#include "economy/EconomyResources.h"
#include "integration/link_Environment.h"
#include "platform/settings/AppSettings.h"
#include "server/economy/EconomyModule.h"
#include "server/game/GameServer.h"
#include "server/identity/IdentityModule.h"
#include "services/popups/Toast.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace pavonex::testing {

using server::Sql;

class TestLobby : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(int shopPage MEMBER shopPage)
public:
    explicit TestLobby(ui::UiElement *parent)
        : ui::UiElement(parent, QStringLiteral("TestLobby")),
          bottomBar(new ui::UiElement(this, QStringLiteral("bottomBar")))
    {}
    Q_INVOKABLE void SetupUserInfo();
    int shopPage = 0;
    int infoBarRedraws = 0;
    ui::UiElement *const bottomBar;
};

inline const QString kPartnerHash = QStringLiteral("partner-user-hash-42");

class EconomyClient
{
public:
    explicit EconomyClient(platform::PlatformKind kind = platform::PlatformKind::Other)
    {
        startServer();
        startClient(kind);
    }
    ~EconomyClient()
    {
        stopClient();
        economy::IAPManager::Discard();
    }

    void startServer()
    {
        server::GameServerOptions options;
        options.dataDir = serverDir.path();
        options.port = serverPort;
        options.control = true;
        options.featureModules = false;
        server = std::make_unique<server::GameServer>(options);
        server::EconomyOptions economyOptions;
        economyOptions.draw = [this](std::int64_t total) {
            return ticket ? *ticket : server::economy::secureDraw(total);
        };
        economyOptions.seedXPoints = {{kPartnerHash, 600}};
        auto identity = std::make_unique<server::IdentityModule>();
        economyOptions.identityAccount = [accounts = identity.get()](const QString &hash) {
            return accounts->accountOfHash(hash).has_value();
        };
        auto module = std::make_unique<server::EconomyModule>(economyOptions);
        economyModule = module.get();
        server->addModule(std::move(module));
        server->addModule(std::move(identity));
        EXPECT_TRUE(server->start()) << server->errorString().toStdString();
        serverPort = server->port();
        // The client's identity requests go to this server.
        platform::AppSettings settings = platform::AppSettings::instance();
        settings.identityProductionHost = server->baseUrl();
        settings.identityDevHost = server->baseUrl();
        platform::AppSettings::setInstance(settings);
    }

    // A client on the same data folder, as after a restart of the program: a new store and manager.
    void startClient(platform::PlatformKind kind = platform::PlatformKind::Other)
    {
        economy::IAPManager::Discard();
        env = std::make_unique<LinkEnvironment>(clientDir.path(), kind);
        economy::registerEconomyResources();
        economy::IAPManager::InstallStore([this]() -> std::unique_ptr<store::StoreService> {
            auto devStore = std::make_unique<store::DevStore>(
                QString::fromLatin1(store::kDefaultDevStoreSeedHex), clientDir.path(),
                [this](const store::StoreProduct &, std::function<void(bool)> answer) {
                    ++dialogs;
                    answer(payInDialog);
                });
            devStorePtr = devStore.get();
            return devStore;
        });
        env->useHub(server->hubUrl());
        account::LoginScene *scene = env->openEntryScreen();
        EXPECT_TRUE(scene);
        if (!scene)
            return;
        // A stored hub token logs the same user in at once, as the phone does after a restart.
        if (!env->store().HasKey(QStringLiteral("HubToken")))
            scene->btnPlaynow->click();
        EXPECT_TRUE(env->waitForScreen(QStringLiteral("HomeScene")));
        lobby = new TestLobby(env->host.activeScene());
        user = env->controller()->User.Id;
    }

    void stopClient()
    {
        env.reset();
        lobby = nullptr;
    }

    economy::ShopController *openShop(int page = 0)
    {
        lobby->shopPage = page;
        auto *shop =
            ui::UiResources::instantiate<economy::ShopController>(QStringLiteral("ShopPopup"), lobby);
        shop->setActive(false);
        shop->setActive(true);
        return shop;
    }

    net::SignalRController &link() { return *env->controller(); }
    std::int64_t userId() const { return user; }

    std::int64_t balance(Sql sqlOfOneUser)
    {
        auto q = server->database().query(sqlOfOneUser);
        q.bind(1, userId());
        return q.next() ? q.integer(0) : -1;
    }
    std::int64_t gold() { return balance("SELECT gold FROM users WHERE id = ?1"); }
    std::int64_t gem() { return balance("SELECT gem FROM users WHERE id = ?1"); }
    void setBalances(std::int64_t goldValue, std::int64_t gemValue)
    {
        server->database()
            .query("UPDATE users SET gold = ?2, gem = ?3 WHERE id = ?1")
            .bindAll(userId(), goldValue, gemValue)
            .run();
    }

    // The texts of the toasts shown on an element, oldest first.
    static QStringList toasts(ui::UiElement *on)
    {
        QStringList texts;
        for (ui::UiElement *popup : on->popups())
            if (auto *toast = qobject_cast<popups::Toast *>(popup))
                texts << toast->text->text();
        return texts;
    }
    static popups::DialogPopup *dialog(ui::UiElement *on)
    {
        for (ui::UiElement *popup : on->popups())
            if (auto *found = qobject_cast<popups::DialogPopup *>(popup))
                return found;
        return nullptr;
    }

    QTemporaryDir serverDir;
    QTemporaryDir clientDir;
    quint16 serverPort = 0;
    std::unique_ptr<server::GameServer> server;
    server::EconomyModule *economyModule = nullptr;
    std::optional<std::int64_t> ticket;
    std::int64_t user = 0; // the user of the last client that logged in
    std::unique_ptr<LinkEnvironment> env;
    TestLobby *lobby = nullptr;
    store::DevStore *devStorePtr = nullptr;
    bool payInDialog = true;
    int dialogs = 0;
};

} // namespace pavonex::testing

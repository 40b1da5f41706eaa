#pragma once

// A local game server with its identity API and tracking endpoint, the client settings pointing
// at it, and a client environment (its own data folder) on which the entry screen runs.

#include "integration/link_Environment.h"

#include "platform/links/SystemBrowser.h"
#include "platform/settings/AppSettings.h"
#include "server/game/GameServer.h"
#include "services/popups/Toast.h"

#include <QTemporaryDir>

#include <memory>

namespace pavonex::testing {

// Records the addresses the program asks the browser to open.
class RecordingBrowser : public platform::SystemBrowser
{
public:
    bool open(const QUrl &url) override
    {
        opened.push_back(url);
        if (onOpen)
            onOpen(url);
        return opens;
    }
    std::vector<QUrl> opened;
    bool opens = true; // false: as a phone without a browser
    std::function<void(const QUrl &)> onOpen;
};

// The texts of the toasts under an element, oldest first.
inline QStringList toastTexts(const ui::UiElement *element)
{
    QStringList texts;
    for (ui::UiElement *popup : element->popups()) {
        if (auto *toast = qobject_cast<popups::Toast *>(popup))
            texts << toast->text->text();
    }
    return texts;
}

class AccountServer
{
public:
    explicit AccountServer(std::function<void(server::GameServerOptions &)> adjust = {})
    {
        server::GameServerOptions options;
        options.dataDir = dir.path();
        options.port = 0;
        options.control = true;
        if (adjust)
            adjust(options);
        game = std::make_unique<server::GameServer>(options);
        started = game->start();
        previous = platform::AppSettings::instance();
        platform::AppSettings settings = previous;
        settings.identityProductionHost = game->baseUrl();
        settings.trackingBaseUrl = game->baseUrl();
        platform::AppSettings::setInstance(settings);
        platform::SystemBrowser::setInstance(&browser);
    }
    ~AccountServer()
    {
        platform::SystemBrowser::setInstance(nullptr);
        platform::AppSettings::setInstance(previous);
    }

    QTemporaryDir dir;
    std::unique_ptr<server::GameServer> game;
    bool started = false;
    platform::AppSettings previous;
    RecordingBrowser browser;
};

} // namespace pavonex::testing

#pragma once

// What a client under test runs on: its own data folder with a preference store, a device, the
// attribution layer, a scene host with the three screens, a quit hook that counts, and a login
// tracker that keeps the reports. The controller comes from the entry screen, as in the app.

#include "account/login/ClientScenes.h"
#include "net/OperationCode.h"
#include "net/link/SignalRController.h"
#include "net/state/GameStateManager.h"
#include "platform/attribution/InstallAttribution.h"
#include "platform/device/Device.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scenes/SceneHost.h"
#include "services/popups/Extension.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace pavonex::testing {

// Spins the event loop until done() (real time, but only as long as the loopback exchange takes).
inline bool waitFor(const std::function<bool()> &done, int timeoutMs = 5000)
{
    return QTest::qWaitFor(done, timeoutMs);
}

class LinkEnvironment
{
public:
    // folder: the client's data folder; empty for a fresh temporary one.
    explicit LinkEnvironment(const QString &folder = {},
                             platform::PlatformKind kind = platform::PlatformKind::Other)
        : folder_(folder.isEmpty() ? temporary_.path() : folder),
          store_(std::make_unique<platform::PreferenceStore>(
              platform::PreferenceStore::Options{folder_, false})),
          device(platform::Device::Options{folder_, kind, QStringLiteral("1.2")}), attribution(*store_)
    {
        account::registerClientScenes();
        popups::Extension::RegisterResources();
        device.setQuitHook([this] { ++quits; });
        // The client state lives for the whole run; each client under test starts it afresh.
        net::GameStateManager &state = net::GameStateManager::Instance();
        state.IsReconnect = false;
        state.IsResume = false;
        state.MatchInfo.reset();
        state.GameType = std::uint8_t(net::GameTypes::NORMAL);
        state.TimeType = 0;
    }

    ~LinkEnvironment()
    {
        net::SignalRController::Discard();
        if (host.activeScene())
            host.activeScene()->destroy();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        net::SignalRController::setDefaultOptions({});
    }

    platform::PreferenceStore &store() { return *store_; }
    QString folder() const { return folder_; }

    // The options every controller made by the entry screen uses from now on.
    void useHub(const QString &hubUrl)
    {
        net::SignalRController::Options options;
        options.hubUrl = hubUrl;
        options.preferences = store_.get();
        options.device = &device;
        options.attribution = &attribution;
        options.sceneHost = &host;
        options.watchInput = false;
        options.loginTracker = [this](net::SignalRController &, const net::TrackingReport &report) {
            reports.push_back(report);
        };
        net::SignalRController::setDefaultOptions(options);
    }

    // Loads the entry screen, which makes the controller of this visit and starts.
    account::LoginScene *openEntryScreen()
    {
        return qobject_cast<account::LoginScene *>(host.load(QStringLiteral("LoginScene")));
    }

    net::SignalRController *controller() const { return net::SignalRController::Instance(); }
    QString screenName() const { return host.activeSceneName(); }
    bool waitForScreen(const QString &name, int timeoutMs = 5000)
    {
        return waitFor([&] { return screenName() == name; }, timeoutMs);
    }

    // The dialog popups on the active screen, oldest first.
    std::vector<popups::DialogPopup *> dialogs() const
    {
        std::vector<popups::DialogPopup *> found;
        if (scenes::IScene *scene = host.activeScene()) {
            for (ui::UiElement *popup : scene->popups()) {
                if (auto *dialog = qobject_cast<popups::DialogPopup *>(popup))
                    found.push_back(dialog);
            }
        }
        return found;
    }
    QStringList dialogTexts() const
    {
        QStringList texts;
        for (popups::DialogPopup *dialog : dialogs())
            texts << dialog->descriptionText->text();
        return texts;
    }

    // Keeps, at every login answer of the current controller, the dialogs on the screen then:
    // the answer replaces the screen, and its popups with it, right after.
    void watchLoginAnswers()
    {
        controller()->OnServerNotify.subscribe([this](const net::ServerMessage &message) {
            if (message.OperationCode == net::OperationCode::NOTIFY_RETURN_TOKEN)
                dialogsAtLoginAnswers.push_back(dialogTexts());
        });
    }
    std::vector<QStringList> dialogsAtLoginAnswers;

private:
    QTemporaryDir temporary_;
    QString folder_;
    std::unique_ptr<platform::PreferenceStore> store_;

public:
    platform::Device device;
    platform::InstallAttribution attribution;
    scenes::SceneHost host;
    int quits = 0;
    std::vector<net::TrackingReport> reports;
};

} // namespace pavonex::testing

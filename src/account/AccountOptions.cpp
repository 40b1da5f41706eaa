/*
 * Prepares the account side of the client before the first screen appears. A link from the command
 * line is first offered to a client that is already running, and if that one takes it, the
 * function returns before starting anything else. Otherwise this process listens for later links,
 * delivers its own, and installs the device override, the HTTP client and the hub defaults.
 */
#include "account/AccountOptions.h"

#include "account/tracking/Tracking.h"
#include "net/link/SignalRController.h"
#include "platform/device/Device.h"
#include "platform/facebook/DesktopFacebookLogin.h"
#include "platform/http/HttpClient.h"
#include "platform/links/DynamicLinks.h"
#include "platform/links/LinkChannel.h"
#include "platform/log/LogCategories.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <memory>

namespace pavonex::account {

using platform::lcAccount;

AccountStartup startAccountServices(const AccountOptions &given)
{
    AccountStartup startup;
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);

    // When several links are given, the last one wins.
    const QString link = given.links.isEmpty() ? QString() : given.links.last();
    auto *channel =
        new platform::LinkChannel(platform::LinkChannel::nameFor(dataFolder), QCoreApplication::instance());
    // Without a link no handover is tried, so a second client started plainly goes on to the steps
    // below.
    if (!link.isEmpty() && channel->handOver(link)) {
        qCDebug(lcAccount) << "Dynamic link handed to the running client";
        startup.handedOver = true;
        return startup;
    }
    channel->listen();
    if (!link.isEmpty())
        platform::DynamicLinks::instance().deliver(link);

    // An empty option gives a null pointer, which leaves the current device in place. An unknown
    // kind is logged, yet a device with the default platform is still installed.
    if (const QString *kind = given.devicePlatform.isEmpty() ? nullptr : &given.devicePlatform) {
        platform::Device::Options options;
        options.dataFolder = dataFolder;
        if (*kind == QLatin1String("android"))
            options.platform = platform::PlatformKind::Android;
        else if (*kind == QLatin1String("ios"))
            options.platform = platform::PlatformKind::IOS;
        else if (*kind == QLatin1String("other"))
            options.platform = platform::PlatformKind::Other;
        else
            qCCritical(lcAccount).noquote() << "--device-platform wants android, ios or other, not" << *kind;
        // setInstance() gets a raw pointer, so the static owner keeps the device alive after this
        // function returns.
        static std::unique_ptr<platform::Device> device;
        device = std::make_unique<platform::Device>(options);
        platform::Device::setInstance(device.get());
    }

    if (!given.facebookTestUser.isEmpty())
        platform::DesktopFacebookLogin::setDefaultTestUser(given.facebookTestUser);

    platform::HttpClient::setInstance(
        new platform::HttpClient(platform::HttpClient::Options(), QCoreApplication::instance()));

    // Starts from the current defaults so that the login tracker is the one setting that changes.
    net::SignalRController::Options options = net::SignalRController::defaultOptions();
    options.loginTracker = trackingLoginTracker();
    net::SignalRController::setDefaultOptions(options);
    return startup;
}

} // namespace pavonex::account

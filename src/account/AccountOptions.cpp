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
#include <optional>

namespace pavonex::account {

using platform::lcAccount;

namespace {

std::optional<QString> valueOf(const QStringList &arguments, const QString &name)
{
    std::optional<QString> found;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == name && i + 1 < arguments.size())
            found = arguments[++i];
        else if (arguments[i].startsWith(name + QLatin1Char('=')))
            found = arguments[i].mid(name.size() + 1);
    }
    return found;
}

} // namespace

QStringList accountOptionsHelp()
{
    return {QStringLiteral("--facebook-test-user NAME  sign in at the Facebook test provider as NAME"),
            QStringLiteral("--device-platform KIND     android, ios or other: the platform the device reports"),
            QStringLiteral("pavonex://...              a dynamic link, handed to the running client if any")};
}

AccountStartup startAccountServices(const QStringList &arguments)
{
    AccountStartup startup;
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);

    QString link;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (platform::DynamicLinks::isAppLink(arguments[i]))
            link = arguments[i];
    }
    auto *channel = new platform::LinkChannel(platform::LinkChannel::nameFor(dataFolder), QCoreApplication::instance());
    if (!link.isEmpty() && channel->handOver(link)) {
        qCDebug(lcAccount) << "Dynamic link handed to the running client";
        startup.handedOver = true;
        return startup;
    }
    channel->listen();
    if (!link.isEmpty())
        platform::DynamicLinks::instance().deliver(link);

    if (const auto kind = valueOf(arguments, QStringLiteral("--device-platform"))) {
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
        static std::unique_ptr<platform::Device> device;
        device = std::make_unique<platform::Device>(options);
        platform::Device::setInstance(device.get());
    }

    if (const auto name = valueOf(arguments, QStringLiteral("--facebook-test-user")))
        platform::DesktopFacebookLogin::setDefaultTestUser(*name);

    platform::HttpClient::setInstance(new platform::HttpClient(platform::HttpClient::Options(),
                                                               QCoreApplication::instance()));

    net::SignalRController::Options options = net::SignalRController::defaultOptions();
    options.loginTracker = trackingLoginTracker();
    net::SignalRController::setDefaultOptions(options);
    return startup;
}

} // namespace pavonex::account

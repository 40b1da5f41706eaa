/*
 * Records the attribution settings and the start as plain members and log lines, calling no SDK,
 * while campaign and channel are read from the preference store at each call.
 */
#include "platform/attribution/InstallAttribution.h"

#include "platform/log/LogCategories.h"
#include "platform/prefs/PreferenceStore.h"

namespace pavonex::platform {

namespace {

InstallAttribution *installedAttribution = nullptr;

} // namespace

InstallAttribution::InstallAttribution(PreferenceStore &store) : store_(store) {}

InstallAttribution &InstallAttribution::instance()
{
    // An installed object wins; the fallback is built at the first call that finds none and then
    // lives until the program ends.
    if (installedAttribution)
        return *installedAttribution;
    static InstallAttribution fallback(PreferenceStore::instance());
    return fallback;
}

void InstallAttribution::setInstance(InstallAttribution *attribution)
{
    // Only the pointer is kept, so the caller's object must outlive its installation; passing
    // nullptr brings the fallback back.
    installedAttribution = attribution;
}

void InstallAttribution::configure(const QString &devKey, const QString &appId,
                                   const QString &callbackReceiver)
{
    devKey_ = devKey;
    appId_ = appId;
    callbackReceiver_ = callbackReceiver;
    configured_ = true;
    qCDebug(lcPlatform).noquote() << "Install attribution configured for" << appId << "with callbacks to"
                                  << callbackReceiver << "(no attribution SDK on this platform)";
}

void InstallAttribution::start()
{
    // A start before configure is reported but not refused: started_ becomes true either way.
    if (!configured_)
        qCCritical(lcPlatform) << "Install attribution started before it was configured";
    started_ = true;
    qCDebug(lcPlatform) << "Install attribution started";
}

QString InstallAttribution::campaign() const
{
    return store_.GetString(kCampaignKey);
}

QString InstallAttribution::channel() const
{
    return store_.GetString(kChannelKey);
}

} // namespace pavonex::platform

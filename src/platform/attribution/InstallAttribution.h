#pragma once

// The install-attribution SDK layer. On a phone the SDK learns under which campaign and channel
// the app was installed and writes them into the preference store ("campaign" and the channel
// key below). This machine has no such SDK: configure() and start() record what they were given
// and log a debug line, and the readers return what the store holds (empty when absent).

#include <QString>

namespace pavonex::platform {

class PreferenceStore;

class InstallAttribution
{
public:
    // Preference keys written by the attribution side outside this program.
    static inline const QString kCampaignKey = QStringLiteral("campaign");
    static inline const QString kChannelKey = QStringLiteral("attribution_channel");

    explicit InstallAttribution(PreferenceStore &store);

    static InstallAttribution &instance();
    static void setInstance(InstallAttribution *attribution);

    // The developer key is a secret of the SDK account: it is never logged.
    void configure(const QString &devKey, const QString &appId, const QString &callbackReceiver);
    void start();

    bool isConfigured() const { return configured_; }
    bool isStarted() const { return started_; }
    QString appId() const { return appId_; }
    QString callbackReceiver() const { return callbackReceiver_; }

    QString campaign() const;
    QString channel() const;

private:
    PreferenceStore &store_;
    bool configured_ = false;
    bool started_ = false;
    QString devKey_;
    QString appId_;
    QString callbackReceiver_;
};

} // namespace pavonex::platform

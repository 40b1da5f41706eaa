#pragma once

// Reports to the tracking endpoint ("INSTALL", "LOGIN", "PAYMENT"), the install check of the
// first run, and the reading of the first dynamic link of an installation, whose campaign,
// source and partner every later report carries.
//
// Reports are fire and forget: a failure is logged and dropped, nothing the user sees depends on
// them.

#include "net/link/LoginTracking.h"
#include "platform/clock/Routine.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <vector>

namespace pavonex::platform {
class ClockScope;
class Device;
class PreferenceStore;
enum class PlatformKind;
} // namespace pavonex::platform

namespace pavonex::account {

inline const QString kTrackingApp = QStringLiteral("PAVONEX");
inline const QString kFirstRunTrackingKey = QStringLiteral("first_run_tracking");
inline const QString kFirstRunLinkKey = QStringLiteral("first_run_dlink");
inline const QString kLinkCampaignKey = QStringLiteral("ventra_utm_campaign");
inline const QString kLinkSourceKey = QStringLiteral("ventra_utm_source");
inline const QString kLinkPartnerKey = QStringLiteral("ventra_partner");

// 1 Android, 2 iOS, 0 any other platform.
int trackingPlatformCode(platform::PlatformKind kind);

// The report's address on the given base; every value percent-encoded.
QUrl trackingUrl(const QString &baseUrl, const QString &app, const QString &action, const QString &uid,
                 std::int64_t revenue, const QString &did, int os, const QString &campaign,
                 const QString &source);

// The routine that sends one report when it runs (creating it sends nothing), on the tracking
// address of the app settings and the platform of the given device.
platform::Routine PostTracking(QString app, QString action, QString uid, std::int64_t revenue, QString did,
                               QString campaign, QString source, platform::PlatformKind platform);

// The hub link's login tracker: runs the "LOGIN" report on the link's clock scope.
net::LoginTracker trackingLoginTracker();

// The install check of the entry screen: once per installation stores "first_run_tracking" and,
// on a phone, runs the "INSTALL" report on scope.
void PLXTracking(platform::PreferenceStore &store, platform::Device &device, platform::ClockScope &scope,
                 const QString &campaign, const QString &source);

// One key/value pair of a link's query as the first-link reader takes it.
struct LinkPair
{
    QString key;
    QString value;
};

// The query of a link split as the reader does: no query part -> nothing; pairs at "&", each at
// "=" (first part key, second value, unchanged, no percent-decoding); pairs without "=" skipped.
// Bounded: a link longer than kMaxLinkLength is not read at all.
std::vector<LinkPair> splitLinkQuery(const QString &link);
inline constexpr qsizetype kMaxLinkLength = 4096;
// Values stored from a link are at most this long (longer ones are cut) and free of control
// characters (dropped).
inline constexpr qsizetype kMaxLinkValueLength = 256;

// The dynamic-link handler: logs the link, and only for the first link of an installation stores
// "first_run_dlink" and, on a phone, the link's "utm_campaign", "utm_source" and "partner".
void OnDynamicLink(platform::PreferenceStore &store, platform::PlatformKind platform, const QString &link);
void ProcessDeeplink(platform::PreferenceStore &store, const QString &link);

} // namespace pavonex::account

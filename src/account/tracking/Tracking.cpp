/*
 * Sends usage reports, each a single fetch of a URL that carries the whole report in its query,
 * and keeps two checks that let work through once per installation. A report runs from trackingUrl
 * through the PostTracking coroutine, which a ClockScope drives. A link runs from OnDynamicLink
 * through ProcessDeeplink and splitLinkQuery into the PreferenceStore, its values cleaned and cut
 * on the way. Both checks ask only whether their key exists, and the key is saved before the work
 * begins, so a failed report or a link without useful values is not tried again.
 */
#include "account/tracking/Tracking.h"

#include "net/link/SignalRController.h"
#include "platform/clock/FrameClock.h"
#include "platform/device/Device.h"
#include "platform/http/HttpClient.h"
#include "platform/log/LogCategories.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/settings/AppSettings.h"

namespace pavonex::account {

using platform::lcAccount;

// There is no default label, so a compiler can warn when a new kind lacks a case; until it gets
// one, the final return gives it 0.
int trackingPlatformCode(platform::PlatformKind kind)
{
    switch (kind) {
    case platform::PlatformKind::Android:
        return 1;
    case platform::PlatformKind::IOS:
        return 2;
    case platform::PlatformKind::Other:
        break;
    }
    return 0;
}

// An install on iOS, for example, gives event=INSTALL, revenue=0, os=2 and an empty uid; empty
// values are passed on like the others.
QUrl trackingUrl(const QString &baseUrl, const QString &app, const QString &action, const QString &uid,
                 std::int64_t revenue, const QString &did, int os, const QString &campaign,
                 const QString &source)
{
    return platform::buildUrl(baseUrl, QStringLiteral("/api/tracking/app"),
                              {{QStringLiteral("uid"), uid},
                               {QStringLiteral("app_code"), app},
                               {QStringLiteral("event"), action},
                               {QStringLiteral("device_id"), did},
                               {QStringLiteral("revenue"), QString::number(revenue)},
                               {QStringLiteral("os"), QString::number(os)},
                               {QStringLiteral("utm_campaign"), campaign},
                               {QStringLiteral("utm_source"), source}});
}

// The strings are taken by value because the coroutine outlives the call: the callers pass
// temporaries, and references to them would dangle once the routine runs or resumes.
platform::Routine PostTracking(QString app, QString action, QString uid, std::int64_t revenue, QString did,
                               QString campaign, QString source, platform::PlatformKind platform)
{
    const QUrl url = trackingUrl(platform::AppSettings::instance().trackingBaseUrl, app, action, uid, revenue,
                                 did, trackingPlatformCode(platform), campaign, source);
    qCDebug(lcAccount).noquote() << "Post tracking: " + url.toString(QUrl::FullyEncoded);
    const platform::HttpResult result = co_await platform::HttpClient::instance().fetch(url);
    if (!result.ok) {
        qCCritical(lcAccount).noquote() << "Post tracking error: " + result.errorText;
        co_return;
    }
    // At most 512 bytes of the answer reach the log. The cut counts bytes, so a character split at
    // the end shows as a replacement character.
    qCDebug(lcAccount).noquote() << "Post tracking success: " + QString::fromUtf8(result.body.left(512));
}

// The lambda captures nothing, so it depends on no object's lifetime; the link's scope and
// platform are looked up at the time of each report.
net::LoginTracker trackingLoginTracker()
{
    return [](net::SignalRController &link, const net::TrackingReport &report) {
        link.clockScope().start(PostTracking(report.app, report.action, report.uid, report.revenue,
                                             report.did, report.campaign, report.source,
                                             link.device().platform()));
    };
}

void PLXTracking(platform::PreferenceStore &store, platform::Device &device, platform::ClockScope &scope,
                 const QString &campaign, const QString &source)
{
    if (store.HasKey(kFirstRunTrackingKey)) {
        qCDebug(lcAccount) << "Not first run";
        return;
    }
    qCDebug(lcAccount) << "First run tracking";
    // Saved before the platform test, so a desktop is marked as well, and before the request, so a
    // crash during it cannot lead to a second install report.
    store.SetInt(kFirstRunTrackingKey, 1);
    store.Save();
    if (!device.isMobile())
        return;
    scope.start(PostTracking(kTrackingApp, QStringLiteral("INSTALL"), QString(), 0, device.uniqueIdentifier(),
                             campaign, source, device.platform()));
}

std::vector<LinkPair> splitLinkQuery(const QString &link)
{
    std::vector<LinkPair> pairs;
    if (link.size() > kMaxLinkLength)
        return pairs;
    const qsizetype mark = link.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return pairs;
    QString query = link.mid(mark + 1);
    // A fragment is not part of the query.
    if (const qsizetype hash = query.indexOf(QLatin1Char('#')); hash >= 0)
        query.truncate(hash);
    // An empty query splits into one empty piece, which the size test below drops.
    for (const QString &pair : query.split(QLatin1Char('&'))) {
        const QStringList parts = pair.split(QLatin1Char('='));
        if (parts.size() < 2)
            continue;
        pairs.push_back({parts[0], parts[1]});
    }
    return pairs;
}

namespace {

// Without control and format characters, at most limit characters long.
QString printable(const QString &value, qsizetype limit)
{
    QString clean;
    clean.reserve(qMin(value.size(), limit));
    for (const QChar c : value) {
        // A line break would split a log line in two, and format characters such as direction
        // overrides would change how it reads.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            continue;
        // Tested after the skip, so dropped characters do not use up the limit.
        if (clean.size() >= limit)
            break;
        clean.append(c);
    }
    return clean;
}

QString storable(const QString &value)
{
    return printable(value, kMaxLinkValueLength);
}

// The link as a log line shows it.
QString shown(const QString &link)
{
    // Allows 512 characters, twice the length of a stored value.
    QString text = printable(link, 2 * kMaxLinkValueLength);
    if (text.size() < link.size())
        text += QStringLiteral("…");
    return text;
}

} // namespace

void OnDynamicLink(platform::PreferenceStore &store, platform::PlatformKind platform, const QString &link)
{
    qCDebug(lcAccount).noquote() << QStringLiteral("Received dynamic link %1").arg(shown(link));
    if (store.HasKey(kFirstRunLinkKey)) {
        qCDebug(lcAccount) << "Not first received dlink";
        return;
    }
    // Set before the platform test: on a desktop too, the first link uses up the one chance.
    store.SetInt(kFirstRunLinkKey, 1);
    store.Save();
    if (platform == platform::PlatformKind::Other)
        return;
    ProcessDeeplink(store, link);
}

// Has no first-link check of its own; OnDynamicLink makes it. Each call overwrites the stored
// values its link names and leaves the others as they were.
void ProcessDeeplink(platform::PreferenceStore &store, const QString &link)
{
    qCDebug(lcAccount).noquote() << "Deep link: " + shown(link);
    // splitLinkQuery has the same limit but returns nothing silently; testing here as well puts
    // the reason in the log.
    if (link.size() > kMaxLinkLength) {
        qCCritical(lcAccount) << "Deep link too long, not read:" << link.size() << "characters";
        return;
    }
    if (!link.contains(QLatin1Char('?')))
        return;
    // Keys must match exactly, including case. When a key comes twice, the later pair wins:
    // "partner=a&partner=b" stores "b".
    for (const LinkPair &pair : splitLinkQuery(link)) {
        if (pair.key == QLatin1String("utm_campaign"))
            store.SetString(kLinkCampaignKey, storable(pair.value));
        else if (pair.key == QLatin1String("utm_source"))
            store.SetString(kLinkSourceKey, storable(pair.value));
        else if (pair.key == QLatin1String("partner"))
            store.SetString(kLinkPartnerKey, storable(pair.value));
    }
    store.Save();
}

} // namespace pavonex::account

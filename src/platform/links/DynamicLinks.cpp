/*
 * Hands app links to a single handler, or queues them until there is one. deliver() filters by
 * scheme and length, then calls handler_ directly or appends to waiting_, which setHandler()
 * drains oldest first. Neither member is locked, so calls belong on one thread.
 */
#include "platform/links/DynamicLinks.h"

#include "platform/log/LogCategories.h"

#include <QMetaObject>
#include <QUrl>

namespace pavonex::platform {

DynamicLinks &DynamicLinks::instance()
{
    // Never deleted, so no destructor runs during static teardown.
    static DynamicLinks *service = new DynamicLinks();
    return *service;
}

void DynamicLinks::checkDependencies(std::function<void(const QString &)> done)
{
    // Queued, so done runs from the event loop after this call returns.
    QMetaObject::invokeMethod(
        this, [done = std::move(done)] { done(QStringLiteral("available")); }, Qt::QueuedConnection);
}

void DynamicLinks::setHandler(std::function<void(const QString &)> handler)
{
    handler_ = std::move(handler);
    while (handler_ && !waiting_.isEmpty()) {
        const QString link = waiting_.takeFirst();
        handler_(link);
    }
}

bool DynamicLinks::isAppLink(const QString &text)
{
    return text.startsWith(QLatin1String("pavonex://"), Qt::CaseInsensitive);
}

bool DynamicLinks::deliver(const QString &link)
{
    if (!isAppLink(link) || link.size() > kMaxLinkLength) {
        qCWarning(lcPlatform).noquote()
            << "Dropped a link that is not the app's:" << link.left(64).toHtmlEscaped() << "(" << link.size()
            << "characters)";
        return false;
    }
    if (handler_) {
        handler_(link);
        return true;
    }
    // With eight waiting, a ninth is refused and the older ones stay.
    if (waiting_.size() >= kMaxWaiting) {
        qCWarning(lcPlatform) << "Dropped a link: too many waiting for the entry screen";
        return false;
    }
    waiting_.append(link);
    return true;
}

} // namespace pavonex::platform
